// The DAO database model over SQLite: engine, workspace, database, table and query
// definitions, record sets with field exchange, and the engine's exceptions.
//
// A Jet database is one SQLite file (WAL journal, so one process writes while others
// read). Every SQL, filter, sort and criteria text is Jet SQL and goes through
// translate_jet (jetsql.h). Nothing ever compiles more than one statement.
//
// Threads: a workspace and everything opened in it are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <platform/cstring.h>
#include <platform/types.h>

#include "platform/dao/errors.h"
#include "platform/dao/value.h"

// Record-set types.
constexpr int dbOpenTable = 1;
constexpr int dbOpenDynaset = 2;
constexpr int dbOpenSnapshot = 4;
constexpr int AFX_DAO_USE_DEFAULT_TYPE = -1;

// Options of Open and Execute.
constexpr int dbDenyWrite = 1;
constexpr int dbDenyRead = 2;
constexpr int dbReadOnly = 4;
constexpr int dbAppendOnly = 8;
constexpr int dbInconsistent = 16;
constexpr int dbConsistent = 32;
constexpr int dbSQLPassThrough = 64;
constexpr int dbFailOnError = 128;
constexpr int dbForwardOnly = 256;
constexpr int dbSeeChanges = 512;

// Edit modes (GetEditMode).
constexpr short dbEditNone = 0;
constexpr short dbEditInProgress = 1;
constexpr short dbEditAdd = 2;

// Find kinds (CDaoRecordset::Find).
constexpr long AFX_DAO_NEXT = 1;
constexpr long AFX_DAO_PREV = -1;
constexpr long AFX_DAO_FIRST = INT32_MIN;
constexpr long AFX_DAO_LAST = INT32_MAX;

// Field types (dbBoolean ... dbMemo) for table definitions.
constexpr short dbBoolean = 1;
constexpr short dbByte = 2;
constexpr short dbInteger = 3;
constexpr short dbLong = 4;
constexpr short dbCurrency = 5;
constexpr short dbSingle = 6;
constexpr short dbDouble = 7;
constexpr short dbDate = 8;
constexpr short dbText = 10;
constexpr short dbLongBinary = 11;
constexpr short dbMemo = 12;

// Relation attributes.
constexpr long dbRelationUnique = 1;
constexpr long dbRelationDontEnforce = 2;
constexpr long dbRelationUpdateCascade = 256;
constexpr long dbRelationDeleteCascade = 4096;

// Locking modes.
constexpr BOOL AFX_DAO_PESSIMISTIC = TRUE;

// GetTableDefInfo / GetQueryDefInfo detail levels.
constexpr DWORD AFX_DAO_PRIMARY_INFO = 1;
constexpr DWORD AFX_DAO_SECONDARY_INFO = 2;
constexpr DWORD AFX_DAO_ALL_INFO = 3;

namespace platform::dao {
struct WorkspaceState;
struct DatabaseState;
struct RecordsetState;
}  // namespace platform::dao

// The engine's lifetime. Each open database holds the engine; AfxDaoInit adds a
// holder and AfxDaoTerm drops one. The engine ends only when nothing holds it, so a
// module that "terminates the engine" never pulls it from under another user.
void AfxDaoInit();
void AfxDaoTerm();
// Number of holders (open databases plus AfxDaoInit calls not yet ended).
int AfxDaoEngineUsers();

class CDaoDatabase;

// A workspace: the scope of transactions. Databases opened without a workspace join
// the default one. BeginTrans/CommitTrans/Rollback cover every database open in the
// workspace, nest (each inner level is a savepoint on every database), and a database
// opened inside a transaction joins it at the current level. The outermost level takes
// the write lock of every database that may be written at once, waiting (see
// SetLockWait) while another process's transaction holds it: a transaction that has
// begun never fails later because another program writes the same file. Databases of
// one workspace opened on the same file in the same mode (not exclusively) share one
// connection to it: they see each other's work before it is committed.
class CDaoWorkspace {
 public:
  CDaoWorkspace();
  ~CDaoWorkspace();
  CDaoWorkspace(const CDaoWorkspace&) = delete;
  CDaoWorkspace& operator=(const CDaoWorkspace&) = delete;

  // The process's default workspace.
  static CDaoWorkspace* GetDefault();

  void Create(LPCSTR name = "", LPCSTR user = "", LPCSTR password = "");
  void Open(LPCSTR name = nullptr);
  void Close();
  BOOL IsOpen() const;
  CString GetName() const;

  void BeginTrans();
  void CommitTrans();  // 3034 without a transaction
  void Rollback();     // 3034 without a transaction
  int GetTransactionDepth() const;

  short GetDatabaseCount() const;

  platform::dao::WorkspaceState* state() const { return state_.get(); }
  std::shared_ptr<platform::dao::WorkspaceState> shared_state() const { return state_; }

 private:
  std::shared_ptr<platform::dao::WorkspaceState> state_;
  CString name_;
  bool open_ = true;
};

struct CDaoTableDefInfo {
  CString m_strName;
  BOOL m_bUpdatable = TRUE;
  long m_lAttributes = 0;
  long m_lRecordCount = -1;  // AFX_DAO_ALL_INFO only
};

struct CDaoQueryDefInfo {
  CString m_strName;
  short m_nType = 0;  // 0 = select
  BOOL m_bUpdatable = TRUE;
  CString m_strSQL;
};

struct CDaoFieldInfo {
  CString m_strName;
  short m_nType = 0;  // dbBoolean ... dbMemo
  long m_lSize = 0;
  BOOL m_bRequired = FALSE;
  BOOL m_bAutoIncrement = FALSE;
};

struct CDaoIndexFieldInfo {
  CString m_strName;
  BOOL m_bDescending = FALSE;
};

struct CDaoIndexInfo {
  CString m_strName;
  std::vector<CDaoIndexFieldInfo> m_fields;
  BOOL m_bPrimary = FALSE;
  BOOL m_bUnique = FALSE;
};

struct CDaoRelationFieldInfo {
  CString m_strName;         // field of the primary table
  CString m_strForeignName;  // field of the foreign table
};

struct CDaoRelationInfo {
  CString m_strName;
  CString m_strTable;         // primary ("one") table
  CString m_strForeignTable;  // foreign ("many") table
  long m_lAttributes = 0;     // dbRelationUpdateCascade | dbRelationDeleteCascade
  std::vector<CDaoRelationFieldInfo> m_fields;
};

class CDaoDatabase {
 public:
  explicit CDaoDatabase(CDaoWorkspace* workspace = nullptr);
  virtual ~CDaoDatabase();
  CDaoDatabase(const CDaoDatabase&) = delete;
  CDaoDatabase& operator=(const CDaoDatabase&) = delete;

  // Makes a new, empty database file (3022-like 3000 error when it exists) and opens it.
  void Create(LPCSTR path);
  // Opens an existing file: 3024 missing, 3045 in use (exclusive elsewhere),
  // 3343 not a database. A path with a drive letter ("D:\x.mdb") is mapped through the
  // drive table.
  void Open(LPCSTR path, BOOL exclusive = FALSE, BOOL readOnly = FALSE, LPCSTR connect = "");
  void Close();
  BOOL IsOpen() const;

  CString GetName() const;     // the path as given to Open
  CString GetVersion() const;  // "4.0"
  CString GetConnect() const { return ""; }
  BOOL CanTransact() const;
  BOOL CanUpdate() const;

  // How long an operation waits for a lock that another connection holds before it
  // fails with 3218 (default 5000 ms; SQLite waits by itself, in real time).
  void SetLockWait(int milliseconds);

  // Runs one statement of Jet SQL; GetRecordsAffected gives the rows it changed.
  void Execute(LPCSTR sql, int options = dbFailOnError);
  long GetRecordsAffected() const;

  // Table, query and relation definitions.
  short GetTableDefCount();
  void GetTableDefInfo(int index, CDaoTableDefInfo& info, DWORD infoOptions = AFX_DAO_PRIMARY_INFO);
  void GetTableDefInfo(LPCSTR name, CDaoTableDefInfo& info,
                       DWORD infoOptions = AFX_DAO_PRIMARY_INFO);
  short GetQueryDefCount();
  void GetQueryDefInfo(int index, CDaoQueryDefInfo& info, DWORD infoOptions = AFX_DAO_PRIMARY_INFO);
  void GetQueryDefInfo(LPCSTR name, CDaoQueryDefInfo& info,
                       DWORD infoOptions = AFX_DAO_PRIMARY_INFO);
  void DeleteTableDef(LPCSTR name);
  void DeleteQueryDef(LPCSTR name);
  // A relation: its cascades become triggers (nothing else is enforced).
  void CreateRelation(const CDaoRelationInfo& relation);
  void CreateRelation(LPCSTR name, LPCSTR table, LPCSTR foreignTable, long attributes, LPCSTR field,
                      LPCSTR foreignField);

  CDaoWorkspace* m_pWorkspace;

  platform::dao::DatabaseState* state() const { return state_.get(); }
  std::shared_ptr<platform::dao::DatabaseState> shared_state() const { return state_; }

 private:
  std::shared_ptr<platform::dao::DatabaseState> state_;
};

// Closes a database if it is open and lets it go; never throws (for an owner's end).
void dao_close_quietly(std::unique_ptr<CDaoDatabase>& db);

// A table definition: create a table field by field, add indexes, append it.
class CDaoTableDef {
 public:
  explicit CDaoTableDef(CDaoDatabase* database);
  ~CDaoTableDef();

  void Create(LPCSTR name);
  void Open(LPCSTR name);  // an existing table (3078 when missing)
  void Close();
  BOOL IsOpen() const { return open_; }
  CString GetName() const { return name_; }

  // Before Append: fields and indexes of the new table. A dbLong field with
  // m_bAutoIncrement is the table's counter (AutoNumber).
  void CreateField(const CDaoFieldInfo& field);
  void CreateField(LPCSTR name, short type, long size, long attributes = 0);
  void Append();
  // After Append or Open: a named index (unique, primary) over some fields.
  void CreateIndex(const CDaoIndexInfo& index);

  short GetFieldCount();
  void GetFieldInfo(int index, CDaoFieldInfo& info, DWORD infoOptions = AFX_DAO_PRIMARY_INFO);
  short GetIndexCount();
  void GetIndexInfo(int index, CDaoIndexInfo& info, DWORD infoOptions = AFX_DAO_PRIMARY_INFO);

  CDaoDatabase* m_pDatabase;

 private:
  CString name_;
  bool open_ = false;
  bool appended_ = false;
  std::vector<CDaoFieldInfo> fields_;
};

// A stored query. It is kept as its Jet text (so a record set over it can filter on
// the base tables' columns and write through its joins) and also as an SQLite view
// (so other statements can select from it by name).
class CDaoQueryDef {
 public:
  explicit CDaoQueryDef(CDaoDatabase* database);
  ~CDaoQueryDef();

  void Create(LPCSTR name, LPCSTR sql);
  void Append();
  void Open(LPCSTR name);  // 3078 when missing
  void Close();
  BOOL IsOpen() const { return open_; }
  CString GetName() const { return name_; }
  CString GetSQL() const { return sql_; }
  void SetSQL(LPCSTR sql);
  // An action query's statement.
  void Execute(int options = dbFailOnError);

  CDaoDatabase* m_pDatabase;

 private:
  CString name_;
  CString sql_;
  bool open_ = false;
  bool appended_ = false;
};
