// Record sets: table, dynaset and snapshot, with field exchange (DFX) binding.
//
// Kinds:
//  - table (dbOpenTable): every row of one table, in the order of the current index
//    (SetCurrentIndex) or of the primary key; Seek on the current index; no filter,
//    sort or Find (3001 / 3251).
//  - dynaset (dbOpenDynaset): a keyset. The rows (their base-table keys) are fixed at
//    open; values are read again when the data changed since they were read. Rows
//    deleted by anyone are skipped by the Move operations; a row added through the set
//    joins it at the end. Over a stored query or a SELECT of joined tables, edits,
//    inserts and deletes reach the base tables (see Update and Delete).
//  - snapshot (dbOpenSnapshot): a static copy, read-only.
// A SELECT with DISTINCT, GROUP BY, HAVING or UNION gives a read-only set whatever
// the kind asked for.
//
// The source is a table name, a stored-query name or a SELECT; m_strFilter and
// m_strSort (Jet SQL without WHERE / ORDER BY) restrict and order it. With a stored
// query or a SELECT, the filter and sort may name the base tables' columns
// ("[package].[name] = 'x'").
//
// Binding: DoFieldExchange calls DFX_Short/Long/Double/Bool/Byte/Text/DateTime with a
// column name ("[type]", "[package].[name]", "[contents.name]"; matched without regard
// to case). After every move the bound members hold the current row. A NULL column
// leaves its member at the "pseudo-null" value below with the field's NULL status set.
// After AddNew every bound member is pseudo-null; at Update a bound field is written
// when its member changed since AddNew/Edit (or SetFieldDirty/SetFieldNull said so).
//
// Counters: during AddNew, reading a table's AutoNumber column (GetFieldValue) reserves
// and returns the value the new row will get.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <platform/com/datetime.h>
#include <platform/com/variant.h>

#include "platform/dao/dao.h"

// The member values that stand for NULL after AddNew, SetFieldNull or a NULL column.
constexpr SHORT DAO_PSEUDO_NULL_SHORT = INT16_MIN;
constexpr LONG DAO_PSEUDO_NULL_LONG = INT32_MIN;
constexpr BYTE DAO_PSEUDO_NULL_BYTE = 255;
constexpr double DAO_PSEUDO_NULL_DOUBLE = -9.123e19;
constexpr BOOL DAO_PSEUDO_NULL_BOOL = 2;
// Texts become "" and date-times get the null status.

class CDaoRecordset;

class CDaoFieldExchange {
 public:
  enum FieldType { none = 0, outputColumn = 1, param = 2 };
  void SetFieldType(UINT type) { m_nFieldType = type; }
  BOOL IsValidOperation() const { return TRUE; }

  UINT m_nFieldType = outputColumn;
  CDaoRecordset* m_prs = nullptr;

  // Inside: what the exchange does now.
  enum class Op { kCollect, kLoad, kStore, kSetNull };
  enum class Kind { kShort, kLong, kDouble, kBool, kByte, kText, kDateTime, kSingle };
  Op op = Op::kCollect;
  void exchange(LPCSTR name, Kind kind, void* member);

 private:
  int index_ = 0;
  friend class CDaoRecordset;
};

void DFX_Short(CDaoFieldExchange* pFX, LPCSTR name, SHORT& value, DWORD dwBindOptions = 0);
void DFX_Long(CDaoFieldExchange* pFX, LPCSTR name, LONG& value, DWORD dwBindOptions = 0);
void DFX_Byte(CDaoFieldExchange* pFX, LPCSTR name, BYTE& value, DWORD dwBindOptions = 0);
void DFX_Bool(CDaoFieldExchange* pFX, LPCSTR name, BOOL& value, DWORD dwBindOptions = 0);
void DFX_Single(CDaoFieldExchange* pFX, LPCSTR name, float& value, DWORD dwBindOptions = 0);
void DFX_Double(CDaoFieldExchange* pFX, LPCSTR name, double& value, DWORD dwBindOptions = 0);
void DFX_Text(CDaoFieldExchange* pFX, LPCSTR name, CString& value, int nPreAllocSize = 255,
              DWORD dwBindOptions = 0);
void DFX_DateTime(CDaoFieldExchange* pFX, LPCSTR name, COleDateTime& value,
                  DWORD dwBindOptions = 0);

class CDaoRecordset {
 public:
  explicit CDaoRecordset(CDaoDatabase* pDatabase = nullptr);
  virtual ~CDaoRecordset();
  CDaoRecordset(const CDaoRecordset&) = delete;
  CDaoRecordset& operator=(const CDaoRecordset&) = delete;

  // The source used when Open gets no SQL ("[unit]", "[Contents query]").
  virtual CString GetDefaultSQL();
  // Binds the members (DFX_*); the default binds nothing (every column of the source
  // is then reachable through GetFieldValue).
  virtual void DoFieldExchange(CDaoFieldExchange* pFX);

  virtual void Open(int nOpenType = AFX_DAO_USE_DEFAULT_TYPE, LPCSTR lpszSQL = nullptr,
                    int nOptions = 0);
  virtual void Open(CDaoQueryDef* pQueryDef, int nOpenType = dbOpenDynaset, int nOptions = 0);
  virtual void Close();
  BOOL IsOpen() const;

  // Position.
  BOOL IsBOF() const;
  BOOL IsEOF() const;
  BOOL IsDeleted() const;
  void MoveNext();
  void MovePrev();
  void MoveFirst();
  void MoveLast();
  void Move(long lRows);  // Move(0) reads the current row again
  BOOL FindNext(LPCSTR criteria);
  BOOL FindPrev(LPCSTR criteria);
  BOOL FindFirst(LPCSTR criteria);
  BOOL FindLast(LPCSTR criteria);
  // AFX_DAO_NEXT (1), AFX_DAO_PREV (-1), AFX_DAO_FIRST (LONG_MIN), AFX_DAO_LAST (LONG_MAX).
  BOOL Find(long lFindType, LPCSTR criteria);
  long GetAbsolutePosition();
  void SetAbsolutePosition(long lPosition);
  float GetPercentPosition();
  void SetPercentPosition(float fPosition);
  // Rows visited so far (dynaset, snapshot) until MoveLast; every row for a table.
  long GetRecordCount();
  // A bookmark is a byte array (VT_ARRAY | VT_UI1).
  COleVariant GetBookmark();
  void SetBookmark(COleVariant varBookmark);
  COleVariant GetLastModifiedBookmark();
  void Requery();

  // Table-type index and seek. comparison: "=", "<", "<=", ">", ">=".
  void SetCurrentIndex(LPCSTR lpszIndex);
  CString GetCurrentIndex();
  BOOL Seek(LPCSTR lpszComparison, COleVariant* pKey1, COleVariant* pKey2 = nullptr,
            COleVariant* pKey3 = nullptr);
  BOOL Seek(LPCSTR lpszComparison, COleVariant* pKeyArray, WORD nKeys);

  // Editing.
  void AddNew();
  void Edit();
  void Update();
  void CancelUpdate();
  void Delete();
  short GetEditMode();

  // Capabilities and description.
  BOOL CanAppend() const;
  BOOL CanBookmark() const;
  BOOL CanRestart() const;
  BOOL CanScroll() const;
  BOOL CanTransact() const;
  BOOL CanUpdate() const;
  short GetType() const;
  CString GetName() const;
  CString GetSQL() const;
  BOOL GetLockingMode() const;
  void SetLockingMode(BOOL bPessimistic);

  // Fields by name or index (the bound columns, or every column of the source).
  COleVariant GetFieldValue(LPCSTR lpszName);
  COleVariant GetFieldValue(int nIndex);
  void GetFieldValue(LPCSTR lpszName, COleVariant& varValue);
  void GetFieldValue(int nIndex, COleVariant& varValue);
  void SetFieldValue(LPCSTR lpszName, const COleVariant& varValue);
  void SetFieldValue(int nIndex, const COleVariant& varValue);
  void SetFieldValue(LPCSTR lpszName, LPCSTR lpszValue);
  void SetFieldValue(int nIndex, LPCSTR lpszValue);
  void SetFieldValueNull(LPCSTR lpszName);
  void SetFieldValueNull(int nIndex);
  short GetFieldCount();
  void GetFieldInfo(int nIndex, CDaoFieldInfo& info, DWORD dwInfoOptions = AFX_DAO_PRIMARY_INFO);
  void GetFieldInfo(LPCSTR lpszName, CDaoFieldInfo& info,
                    DWORD dwInfoOptions = AFX_DAO_PRIMARY_INFO);

  // Bound-field state; pv is the address of a bound member, or nullptr for all.
  BOOL IsFieldDirty(void* pv);
  BOOL IsFieldNull(void* pv);
  BOOL IsFieldNullable(void* pv);
  void SetFieldDirty(void* pv, BOOL bDirty = TRUE);
  void SetFieldNull(void* pv, BOOL bNull = TRUE);

  // No record set of this layer takes parameters: these give 3265.
  COleVariant GetParamValue(int nIndex);
  COleVariant GetParamValue(LPCSTR lpszName);
  void SetParamValue(int nIndex, const COleVariant& var);
  void SetParamValue(LPCSTR lpszName, const COleVariant& var);
  void SetParamValueNull(int nIndex);
  void SetParamValueNull(LPCSTR lpszName);

  CDaoDatabase* m_pDatabase;
  CString m_strFilter;
  CString m_strSort;
  int m_nFields = 0;
  int m_nParams = 0;
  int m_nDefaultType = dbOpenDynaset;

  // Inside form of a field value (for the layer's own use and tests).
  platform::dao::Value GetValue(int nIndex);
  int FieldIndex(LPCSTR lpszName);  // 3265 when there is no such field

  struct Binding;  // inside state
  struct Impl;

 private:
  friend class CDaoFieldExchange;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<CDaoDatabase> own_db_;
  void load_members();
  void snapshot_members();
  void set_members_null();
  Binding& binding_of(void* pv);
};
