/*
 * Carries the DAO workspace, database, table definition and query definition classes on SQLite.
 * Caller SQL is translated from Jet, prepared once per database and run through Stmt, which turns
 * prepare and step failures into CDaoException with a DAO error number. Databases of one workspace
 * that open one file in the same shareable mode use one connection, so transaction depth is kept
 * in the workspace, the connection and the database, and the three must move together. Table and
 * query descriptions are cached, so a schema change has to be followed by schema_changed. A
 * process-wide epoch lets generation() skip asking SQLite while no statement has started or ended.
 */
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "internal.h"
#include "platform/dao/counters.h"
#include "platform/dao/dao.h"
#include "platform/dao/jetsql.h"
#include "platform/home.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace platform::dao;

// ---------------------------------------------------------------- errors

CDaoException::CDaoException(long error, std::string description) : m_scode(dao_scode(error)) {
  m_ErrorInfo.m_lErrorCode = error;
  m_ErrorInfo.m_strSource = "DAO.Database";
  m_ErrorInfo.m_strDescription = std::move(description);
}

// Leaves by exception in every case. The switch in throw_sqlite relies on this: its cases have no
// break and would otherwise fall into the next error number.
void dao_throw(long error, std::string description) {
  throw CDaoException(error, std::move(description));
}

namespace platform::dao {

std::string lower(const std::string& s) { return text::to_lower_ascii(s); }
bool name_equal(const std::string& a, const std::string& b) { return text::equal_nocase(a, b); }
std::string trim(const std::string& s) {
  // For "  a b \r\n" a is 2 and b is 4, which gives substr(2, 3), "a b". Text of blanks alone has
  // to return early, because substr would throw on npos.
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// With a connection the message and extended code are those of its latest failure, so this must be
// called before another call on db replaces them. Without one, rc alone supplies both.
void throw_sqlite(sqlite3* db, int rc, const std::string& what) {
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  std::string m = msg ? msg : "";
  std::string text = what.empty() ? m : what + ": " + m;
  const int ext = db ? sqlite3_extended_errcode(db) : rc;
  // The low byte is the primary code. A broken UNIQUE rule arrives as 2067, and 2067 & 0xFF is 19,
  // SQLITE_CONSTRAINT; ext then tells a duplicate key from a missing value.
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
      if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY ||
          ext == SQLITE_CONSTRAINT_ROWID)
        dao_throw(dao_error::kDuplicateKey, text);
      if (ext == SQLITE_CONSTRAINT_NOTNULL) dao_throw(dao_error::kNullNotAllowed, text);
      dao_throw(dao_error::kReserved, text);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: dao_throw(dao_error::kLocked, text);
    case SQLITE_READONLY: dao_throw(dao_error::kReadOnly, text);
    case SQLITE_CANTOPEN: dao_throw(dao_error::kFileNotFound, text);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: dao_throw(dao_error::kBadFormat, text);
    case SQLITE_AUTH: dao_throw(3129, text);  // not a statement of the database language
    // SQLite uses this one code for many faults, so only the message can tell them apart. rfind(x,
    // 0) == 0 tests for a prefix. A message that fits none of the tests ends as kReserved.
    case SQLITE_ERROR:
      if (m.rfind("no such table", 0) == 0) dao_throw(dao_error::kNoSuchTable, text);
      if (m.rfind("no such column", 0) == 0) dao_throw(dao_error::kUnknownName, text);
      if (m.rfind("no such function", 0) == 0) dao_throw(3085, text);
      if (m.find("syntax error") != std::string::npos || m.rfind("near ", 0) == 0 ||
          m.rfind("unrecognized token", 0) == 0 || m.rfind("incomplete input", 0) == 0)
        dao_throw(dao_error::kSyntax, text);
      if (m.find("ambiguous column") != std::string::npos) dao_throw(3079, text);
      // This text is not SQLite's own: sql_like sets it for a malformed pattern. The two wordings
      // have to stay in step.
      if (m.find("Invalid pattern") != std::string::npos) dao_throw(dao_error::kSyntax, text);
      dao_throw(dao_error::kReserved, text);
    default: dao_throw(dao_error::kReserved, text);
  }
}

// ---------------------------------------------------------------- statements

namespace {
// Running totals for statement_counts. Relaxed order is enough, since no other data is published
// through them.
std::atomic<uint64_t> g_prepared{0};
std::atomic<uint64_t> g_run{0};
// Moves whenever a statement starts or ends anywhere in the process: the data a
// connection sees (its own changes, what others committed) can change only then.
std::atomic<uint64_t> g_epoch{0};
}  // namespace

StatementCounts statement_counts() {
  return {g_prepared.load(std::memory_order_relaxed), g_run.load(std::memory_order_relaxed)};
}

// Compiles exactly one statement. SQLite stops after the first and points tail at the rest, which
// may hold only white space: "SELECT 1; DELETE FROM t" leaves " DELETE FROM t" and is refused.
Stmt::Stmt(sqlite3* db, const std::string& sql) : db_(db) {
  g_prepared.fetch_add(1, std::memory_order_relaxed);
  const char* tail = nullptr;
  // The length counts the closing NUL, which spares SQLite a copy of the text.
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size() + 1), &s_, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s_);
    s_ = nullptr;
    throw_sqlite(db, rc, "");
  }
  if (tail) {
    for (const char* p = tail; *p; ++p) {
      if (!std::isspace(static_cast<unsigned char>(*p))) {
        // The destructor does not run for an object whose constructor throws, so the handle has to
        // be released by hand on this path.
        sqlite3_finalize(s_);
        s_ = nullptr;
        dao_throw(dao_error::kTextAfterEnd, "Characters found after end of SQL statement");
      }
    }
  }
  // For blank text SQLite reports SQLITE_OK with a null handle, so success alone does not prove
  // that there is a statement.
  if (!s_) dao_throw(dao_error::kSyntax, "Syntax error: empty statement");
}

// Finalizing a null handle does nothing, so an object whose statement was moved away can be
// destroyed as usual.
Stmt::~Stmt() { sqlite3_finalize(s_); }

Stmt& Stmt::operator=(Stmt&& o) noexcept {
  // Without the self test, assigning an object to itself would finalize the handle and then go on
  // using it. The source is left with a null handle, so one object alone finalizes the statement.
  if (this != &o) {
    sqlite3_finalize(s_);
    db_ = o.db_;
    s_ = o.s_;
    o.s_ = nullptr;
  }
  return *this;
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy text and bytes at once, which the
// callers need: they pass temporaries such as Value::text(name) that are gone before step runs.
void Stmt::bind(int index, const Value& v) {
  switch (v.kind) {
    case Value::Kind::kNull: sqlite3_bind_null(s_, index); break;
    case Value::Kind::kInteger: sqlite3_bind_int64(s_, index, v.i); break;
    case Value::Kind::kReal: sqlite3_bind_double(s_, index, v.d); break;
    case Value::Kind::kText:
      sqlite3_bind_text(s_, index, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
      break;
    case Value::Kind::kBlob:
      sqlite3_bind_blob(s_, index, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
      break;
  }
}

// Returns true while there is a row. A statement is busy from its first step until it ends or is
// reset, so a run counts once: a SELECT with three rows takes four steps, adds 1 to g_run and 2 to
// g_epoch, for its start and its end.
bool Stmt::step() {
  if (!sqlite3_stmt_busy(s_)) {
    g_run.fetch_add(1, std::memory_order_relaxed);
    g_epoch.fetch_add(1, std::memory_order_relaxed);
  }
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  g_epoch.fetch_add(1, std::memory_order_relaxed);
  if (rc == SQLITE_DONE) return false;
  // The failed statement is reset so that a kept one can run again. sqlite3_reset reports the same
  // error once more, so the message is still there for throw_sqlite.
  sqlite3_reset(s_);
  throw_sqlite(db_, rc, "");
}

// SQLite's own reset keeps the bound values. Clearing them keeps a reused statement from running
// with the values of its previous user.
void Stmt::reset() {
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

// Fills an existing Value so that its string can reuse its buffer from row to row. Members that do
// not belong to the new kind may keep old contents, so kind has to be looked at first.
void Stmt::column_into(int i, Value& out) const {
  switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER:
      out.kind = Value::Kind::kInteger;
      out.i = sqlite3_column_int64(s_, i);
      return;
    case SQLITE_FLOAT:
      out.kind = Value::Kind::kReal;
      out.d = sqlite3_column_double(s_, i);
      return;
    case SQLITE_TEXT: {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
      out.kind = Value::Kind::kText;
      // The byte count is asked for after the text pointer, so that it belongs to the UTF-8 form
      // just fetched. Taking the count also keeps text with embedded NULs whole.
      out.s.assign(p, static_cast<size_t>(sqlite3_column_bytes(s_, i)));
      return;
    }
    case SQLITE_BLOB: {
      const char* p = static_cast<const char*>(sqlite3_column_blob(s_, i));
      out.kind = Value::Kind::kBlob;
      out.s.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s_, i)));
      return;
    }
    default: out.kind = Value::Kind::kNull; out.s.clear();
  }
}

// The strings are copies. SQLite's own pointers last only until the next step, reset or finalize,
// while the Value returned here may outlive the statement.
Value Stmt::column(int i) const {
  switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(s_, i));
    case SQLITE_FLOAT: return Value::real(sqlite3_column_double(s_, i));
    case SQLITE_TEXT:
      return Value::text(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s_, i)),
                                     static_cast<size_t>(sqlite3_column_bytes(s_, i))));
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(s_, i);
      return Value::blob(std::string(static_cast<const char*>(p),
                                     static_cast<size_t>(sqlite3_column_bytes(s_, i))));
    }
    default: return Value::null();
  }
}

// ---------------------------------------------------------------- values

int64_t Value::as_integer() const {
  switch (kind) {
    case Kind::kInteger: return i;
    // The cast cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
    case Kind::kReal: return static_cast<int64_t>(d);
    case Kind::kText:
    // Reads leading digits and stops at the first other character: "12abc" gives 12, "abc" gives
    // 0, and "1e3" gives 1, although as_real reads that same text as 1000.
    case Kind::kBlob: return std::strtoll(s.c_str(), nullptr, 10);
    default: return 0;
  }
}

double Value::as_real() const {
  switch (kind) {
    case Kind::kInteger: return static_cast<double>(i);
    case Kind::kReal: return d;
    case Kind::kText:
    case Kind::kBlob: return std::strtod(s.c_str(), nullptr);
    default: return 0;
  }
}

std::string Value::as_text() const {
  switch (kind) {
    case Kind::kInteger: return std::to_string(i);
    case Kind::kReal: {
      char buf[40];
      // Fifteen significant digits hide binary rounding: 0.1 prints as "0.1", and 3.0 prints as
      // "3", just like the integer 3. The longest result, with sign, point and exponent, is well
      // within 40 characters.
      std::snprintf(buf, sizeof buf, "%.15g", d);
      return buf;
    }
    case Kind::kText:
    case Kind::kBlob: return s;
    default: return "";
  }
}

// Compares the stored form, not the SQL meaning. The integer 3 and the real 3.0 differ, NULL
// equals NULL, and text compares byte by byte, so "Abc" and "abc" differ although a NOCASE column
// treats them as the same.
bool Value::operator==(const Value& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case Kind::kNull: return true;
    case Kind::kInteger: return i == o.i;
    case Kind::kReal: return d == o.d;
    default: return s == o.s;
  }
}

// Looks for known words anywhere in the declared type, in any letter case; the first hit wins, so
// the order of the tests matters. SMALLINT and TINYINT contain INT and must be tested before it,
// and REAL4 must come before REAL. TEXT(50) gives kText; a type with no known word gives kUnknown.
FieldType field_type_of(const std::string& decl) {
  std::string u = text::to_upper_ascii(decl);
  auto has = [&](const char* w) { return u.find(w) != std::string::npos; };
  if (u.empty()) return FieldType::kUnknown;
  if (has("BIT") || has("YESNO") || has("LOGICAL") || has("BOOL")) return FieldType::kBoolean;
  if (has("DATE") || has("TIME")) return FieldType::kDate;
  if (has("SHORT") || has("SMALLINT") || has("INTEGER2")) return FieldType::kInteger;
  if (has("BYTE") || has("TINYINT")) return FieldType::kByte;
  if (has("CURRENCY") || has("MONEY")) return FieldType::kCurrency;
  if (has("SINGLE") || has("REAL4")) return FieldType::kSingle;
  if (has("INT") || has("LONG") || has("COUNTER")) return FieldType::kLong;
  if (has("DOUB") || has("FLOA") || has("REAL") || has("NUMERIC") || has("DECIMAL"))
    return FieldType::kDouble;
  if (has("BINARY") || has("BLOB") || has("OLE")) return FieldType::kBinary;
  if (has("MEMO")) return FieldType::kMemo;
  if (has("TEXT") || has("CHAR") || has("CLOB")) return FieldType::kText;
  return FieldType::kUnknown;
}

// BINARY and BLOB columns share kBinary, so both are reported as dbLongBinary. An unknown type
// gives 0.
short dao_type_number(FieldType t) {
  switch (t) {
    case FieldType::kBoolean: return dbBoolean;
    case FieldType::kByte: return dbByte;
    case FieldType::kInteger: return dbInteger;
    case FieldType::kLong: return dbLong;
    case FieldType::kCurrency: return dbCurrency;
    case FieldType::kSingle: return dbSingle;
    case FieldType::kDouble: return dbDouble;
    case FieldType::kDate: return dbDate;
    case FieldType::kText: return dbText;
    case FieldType::kBinary: return dbLongBinary;
    case FieldType::kMemo: return dbMemo;
    default: return 0;
  }
}

// ---------------------------------------------------------------- database state

void DatabaseState::exec_internal(const std::string& sql) {
  Trusted t(this);
  Stmt st(db, sql);
  while (st.step()) {
  }
}

// Gives a number that changes when the data seen through this connection may have changed, so
// equal numbers mean that values already read can be kept. While g_epoch stands still the kept
// number is returned without a call to SQLite.
uint64_t DatabaseState::generation() {
  // The epoch is read before SQLite is asked. If another thread's statement moves it in between,
  // the older epoch is the one kept, and the next call asks again.
  const uint64_t epoch = g_epoch.load(std::memory_order_relaxed);
  if (epoch == generation_epoch) return generation_value;
  unsigned int version = 0;
  sqlite3_file_control(db, nullptr, SQLITE_FCNTL_DATA_VERSION, &version);
  // Three sources are mixed: rows changed through this connection, the version of the file's data,
  // and the workspace's rollbacks, which undo rows without lowering the first count. The factor
  // keeps the parts from trading places: 5 changes at version 2 give 5000017, 2 changes at version
  // 5 give 2000011.
  uint64_t g = static_cast<uint64_t>(sqlite3_total_changes64(db));
  g = g * 1000003u + version;
  g = g * 1000003u + (workspace ? workspace->rollback_epoch : 0);
  generation_value = g == UINT64_MAX ? 0 : g;  // UINT64_MAX marks values never read
  generation_epoch = epoch;
  return generation_value;
}

// For the few transaction texts that recur, such as "COMMIT" or "SAVEPOINT zws2". The statements
// are kept on the connection, not the database, so databases that share a connection share them
// too.
void DatabaseState::exec_control(const std::string& sql) {
  Trusted t(this);
  std::shared_ptr<Stmt>* kept = conn->control.find(sql);
  // Holding a shared pointer, not a reference into the cache, keeps the statement alive through
  // the run even if the cache lets go of it.
  std::shared_ptr<Stmt> st = kept ? *kept : conn->control.put(sql, std::make_shared<Stmt>(db, sql));
  while (st->step()) {
  }
  st->reset();
}

// Gives the one kept statement for this text, rewound and without bindings, since an earlier user
// may have left it in mid-run after an exception. A caller must therefore be done with a text
// before the same text is asked for again: the second request rewinds the first.
std::shared_ptr<Stmt> DatabaseState::cached(const std::string& sql) {
  if (std::shared_ptr<Stmt>* kept = stmts.find(sql)) {
    (*kept)->reset();
    return *kept;
  }
  return stmts.put(sql, std::make_shared<Stmt>(db, sql));
}

std::string DatabaseState::translate(std::string_view jet, JetContext context) {
  // The context goes in front of the key, because one text can translate differently as a filter
  // and as a sort. The text x has the key "1x" as an expression and "2x" as a sort.
  std::string key(1, static_cast<char>('0' + static_cast<int>(context)));
  key.append(jet);
  if (std::string* kept = translations.find(key)) return *kept;
  return translations.put(key, translate_jet(jet, context));
}

// Gives a stored query in translated and parsed form, or null when there is none by that name. An
// entry is kept only after translation succeeds, so a failing text fails anew each time. Holders
// of the pointer keep their copy when the map drops its own.
std::shared_ptr<DatabaseState::Query> DatabaseState::query(const std::string& name) {
  const std::string key = lower(name);
  auto it = queries.find(key);
  if (it != queries.end()) return it->second;
  auto sql = query_sql(name);
  if (!sql) return nullptr;
  auto q = std::make_shared<Query>();
  q->translated = translate_jet(*sql, JetContext::kStatement);
  q->parsed = parse_select(q->translated);
  queries.emplace(key, q);
  return q;
}

// The pointer is borrowed from the cache and must not be used after schema_changed. Code that
// needs the description for longer should hold the result of table_shared.
const TableInfo* DatabaseState::table(const std::string& name) { return table_shared(name).get(); }

// Describes a table from SQLite's schema: stored spelling, columns, counter and unique keys.
// Misses are remembered in not_tables as well as hits in tables, so code that creates a table must
// call schema_changed, or the new table could stay unknown.
std::shared_ptr<const TableInfo> DatabaseState::table_shared(const std::string& name) {
  std::string key = lower(name);
  auto it = tables.find(key);
  if (it != tables.end()) return it->second;
  if (not_tables.count(key)) return nullptr;
  auto made = std::make_shared<TableInfo>();
  TableInfo& info = *made;
  {
    Stmt s(db,
           "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    s.bind(1, Value::text(name));
    if (!s.step()) {
      not_tables.insert(key);
      return nullptr;
    }
    // From here on the schema's own spelling is used, so asking for "UNIT" gives "unit" if the
    // table was created under that name.
    info.name = s.column(0).as_text();
    const std::string create_sql = text::to_upper_ascii(s.column(1).as_text());
    info.autoincrement = create_sql.find("AUTOINCREMENT") != std::string::npos;
  }
  {
    Stmt s(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
    s.bind(1, Value::text(info.name));
    int pk_count = 0;
    while (s.step()) {
      ColumnInfo c{s.column(0).as_text(), s.column(1).as_text(), s.column(2).as_integer() != 0,
                   s.column(3).as_integer() != 0};
      pk_count += c.primary;
      info.columns.push_back(c);
    }
    for (const ColumnInfo& c : info.columns) {
      if (c.primary) info.unique_keys.push_back({c.name});
      // In SQLite a single primary key column declared exactly INTEGER is another name for the
      // rowid and gets its value by itself. With LONG as its type, or as part of a key of several
      // columns, it would not.
      if (c.primary && pk_count == 1 && text::to_upper_ascii(c.decl_type) == "INTEGER")
        info.counter = c.name;
    }
  }
  {
    // Unique indexes include those SQLite makes for UNIQUE constraints. The columns of one index
    // form one key together: an index on (a, b) adds {a, b}, since neither column need be unique
    // alone.
    Stmt s(db, "SELECT il.name FROM pragma_index_list(?1) AS il WHERE il.\"unique\" = 1");
    s.bind(1, Value::text(info.name));
    std::vector<std::string> names;
    while (s.step()) names.push_back(s.column(0).as_text());
    for (const std::string& n : names) {
      Stmt c(db, "SELECT name FROM pragma_index_info(?1)");
      c.bind(1, Value::text(n));
      std::vector<std::string> cols;
      while (c.step()) cols.push_back(c.column(0).as_text());
      info.unique_keys.push_back(cols);
    }
  }
  tables.emplace(key, made);
  return made;
}

std::optional<std::string> DatabaseState::query_sql(const std::string& name) {
  {
    // A file gets this table only when a first query is appended. Without the test, preparing the
    // SELECT below would fail with "no such table" in a file that has no stored queries.
    auto has = cached("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'MSysZQueries'");
    const bool any = has->step();
    has->reset();
    if (!any) return std::nullopt;
  }
  auto s = cached("SELECT SQL FROM MSysZQueries WHERE Name = ?1 COLLATE NOCASE");
  s->bind(1, Value::text(name));
  std::optional<std::string> sql;
  if (s->step()) sql = s->column(0).as_text();
  // The text has been copied out by now. Leaving a kept SELECT on its row would hold its read lock
  // on the file until the statement was next used.
  s->reset();
  return sql;
}

}  // namespace platform::dao

// ---------------------------------------------------------------- engine

namespace {

// Guards both counters, which are read together as one sum.
std::mutex g_engine_mu;
int g_engine_inits = 0;  // AfxDaoInit calls not yet ended by AfxDaoTerm
int g_engine_open = 0;   // open databases

void engine_hold() {
  std::lock_guard<std::mutex> l(g_engine_mu);
  if (g_engine_inits + g_engine_open == 0) sqlite3_initialize();
  ++g_engine_open;
}

// Only the count goes down; SQLite itself stays initialized. The test keeps the count from falling
// below zero.
void engine_release() {
  std::lock_guard<std::mutex> l(g_engine_mu);
  if (g_engine_open > 0) --g_engine_open;
}

// SQLite runs "name LIKE 'a*'" as like('a*', name), so the pattern is the first argument. A NULL
// on either side gives NULL, which a WHERE clause treats as no match.
void sql_like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc == 3) {
    sqlite3_result_error(ctx, "LIKE ... ESCAPE is not part of the database language", -1);
    return;
  }
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  int pn = sqlite3_value_bytes(argv[0]);
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  int tn = sqlite3_value_bytes(argv[1]);
  int r = jet_like(std::string_view(p, static_cast<size_t>(pn)),
                   std::string_view(t, static_cast<size_t>(tn)));
  if (r < 0) {
    sqlite3_result_error(ctx, "Invalid pattern string in LIKE", -1);
    return;
  }
  sqlite3_result_int(ctx, r);
}

// SQLite calls this for each action while it compiles a statement. Transactions and savepoints in
// caller SQL are refused because they would change the state of the connection behind the depths
// that the workspace keeps. A refusal surfaces as SQLITE_AUTH, which throw_sqlite reports as 3129.
int authorize(void* user, int action, const char* arg1, const char* arg2, const char*,
              const char*) {
  if (static_cast<const Connection*>(user)->trusted) return SQLITE_OK;
  if (action == SQLITE_PRAGMA && arg1) {
    // Reading the schema's own description is harmless.
    for (const char* ok : {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo"})
      if (std::strcmp(arg1, ok) == 0) return SQLITE_OK;
  }
  switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA: return SQLITE_DENY;
    default: return SQLITE_OK;
  }
}

// Only a path that starts with a drive letter and a colon, such as C:\data\x.mdb, is converted.
// Other paths, and those that to_native has no answer for, are used as given; null becomes the
// empty text, which Create and Open refuse.
std::string native_path(const char* path) {
  std::string p = path ? path : "";
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    if (auto n = platform::path::to_native(p)) return n->string();
  }
  return p;
}

// Waits for a lock held by another connection: SQLite retries by itself for this long.
constexpr int kBusyTimeoutMs = 5000;

std::atomic<uint64_t> g_open_ids{0};

// The open connection of workspace `ws` that a database on `file` opened in this mode
// shares, or nullptr.
std::shared_ptr<Connection> shared_connection(const WorkspaceState& ws, const std::string& file,
                                              bool read_only) {
  // The access mode belongs to the SQLite handle, so a read-only and a writable database on one
  // file get separate connections, and an exclusive one is not shared. The file name must be in
  // the form canonical_file gives, as that is what is compared.
  for (const DatabaseState* o : ws.databases)
    if (o->conn && o->db && !o->conn->exclusive && o->conn->read_only == read_only &&
        o->conn->file == file)
      return o->conn;
  return nullptr;
}

// Resolves links and ".." so that two spellings of one path, such as a/../x.mdb and x.mdb, compare
// equal. If that fails, the text itself serves as the name.
std::string canonical_file(const std::string& file) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(file, ec);
  return ec ? file : c.string();
}

// Opens a connection of its own for d and sets it up before caller SQL can reach it: name rules,
// Jet's LIKE and the authorizer first, then locks and journal. On failure the handle is closed,
// d.db is null and the error is thrown.
void open_connection(DatabaseState& d, const std::string& file, bool create) {
  d.open_id = ++g_open_ids;
  d.conn = std::make_shared<Connection>();
  d.conn->read_only = d.read_only;
  d.conn->exclusive = d.exclusive;
  // One thread uses a connection at a time (see dao.h), so SQLite need not lock it.
  int flags = SQLITE_OPEN_NOMUTEX | (d.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  if (create) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The message is copied first because it belongs to the handle. SQLite usually gives a handle
    // even when opening fails, and it still has to be closed.
    std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    if (rc == SQLITE_CANTOPEN)
      dao_throw(dao_error::kFileNotFound, "Could not find file '" + file + "'");
    dao_throw(dao_error::kReserved, msg);
  }
  d.db = db;
  d.conn->db = db;
  // Makes failures arrive with their detailed code, such as 2067 for a UNIQUE rule, which is why
  // throw_sqlite masks rc.
  sqlite3_extended_result_codes(db, 1);
  // A double-quoted name is always a name: an unknown column must be an error, never
  // a text literal.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Replaces SQLite's built-in function behind the LIKE operator. The form with three arguments is
  // replaced too, so that ESCAPE gives an error instead of falling back to SQLite's own pattern
  // language.
  sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sql_like,
                          nullptr, nullptr);
  sqlite3_create_function(db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sql_like,
                          nullptr, nullptr);
  // SQLite keeps the bare Connection pointer for the authorizer and for the hook below. The object
  // stays at one address, and Close closes the handle before it lets the object go.
  sqlite3_set_authorizer(db, authorize, d.conn.get());
  sqlite3_update_hook(
      db,
      [](void* c, int op, const char*, const char* table, sqlite3_int64 rowid) {
        // Rows are recorded only while someone has set a log. The hook runs in the middle of a
        // change, when SQLite does not allow the connection to be modified.
        if (auto* log = static_cast<Connection*>(c)->changes) log->push_back({op, table, rowid});
      },
      d.conn.get());
  try {
    // At open a lock means the file is in someone's exclusive use: answer at once.
    sqlite3_busy_timeout(db, 200);
    // Must come before the first read: in this mode SQLite does not give back the locks it takes,
    // so the one from the probe below is already held.
    if (d.exclusive) d.exec_internal("PRAGMA locking_mode = EXCLUSIVE");
    {
      Trusted t(&d);
      // SQLite opens lazily and does not look into the file until the first statement. This read
      // makes a lock or a file in another format show now and not at the caller's first query.
      Stmt probe(db, "SELECT count(*) FROM sqlite_master");
      probe.step();
    }
    if (!d.read_only) {
      // With a write-ahead log readers can go on while another connection writes. Switching needs
      // write access, hence the test.
      d.exec_internal("PRAGMA journal_mode = WAL");
      // With WAL this setting can lose the last commits in a power failure but does not damage the
      // file.
      d.exec_internal("PRAGMA synchronous = NORMAL");
    }
    if (d.exclusive) {
      // An empty transaction is enough to claim the file: under exclusive locking the lock stays
      // after COMMIT, so others are shut out from now on and not from the first write.
      d.exec_internal("BEGIN EXCLUSIVE");
      d.exec_internal("COMMIT");
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    d.conn->file = canonical_file(file);
  } catch (CDaoException& e) {
    // Unwinding has already destroyed the statements of the try block, so sqlite3_close finds none
    // open and can free the handle.
    sqlite3_close(db);
    d.db = nullptr;
    d.conn.reset();
    if (e.GetErrorCode() == dao_error::kLocked)
      dao_throw(dao_error::kFileInUse, "Could not use '" + file + "'; file already in use");
    throw;
  }
}

}  // namespace

void AfxDaoInit() {
  std::lock_guard<std::mutex> l(g_engine_mu);
  if (g_engine_inits + g_engine_open == 0) sqlite3_initialize();
  ++g_engine_inits;
}

// Ends one AfxDaoInit; the open databases keep their own hold, so this never closes
// a connection that someone else in the process is using.
void AfxDaoTerm() {
  std::lock_guard<std::mutex> l(g_engine_mu);
  if (g_engine_inits > 0) --g_engine_inits;
}

int AfxDaoEngineUsers() {
  std::lock_guard<std::mutex> l(g_engine_mu);
  return g_engine_inits + g_engine_open;
}

// ---------------------------------------------------------------- workspace

namespace {

// Opens transaction level `level` on one database. The outermost level is the engine's
// own transaction; on a connection that may write it begins IMMEDIATE, taking the write
// lock at once and waiting for another process's transaction as long as the lock wait
// allows. A deferred transaction would take that lock only at its first write, after it
// has read, and SQLite does not wait there (the other writer may have changed what was
// read): the write would fail at once with "locked". Inner levels are savepoints.
void begin_level(DatabaseState* d, int level) {
  // The name is built from the level, so level 2 is "zws2". commit_level and rollback_to build the
  // same name and must be changed with it.
  if (level > 1) {
    d->exec_control("SAVEPOINT zws" + std::to_string(level));
    return;
  }
  // A file without write permission can be opened for writing and still end up read-only, so
  // SQLite is asked as well. BEGIN IMMEDIATE would fail there.
  const bool writes = !d->read_only && sqlite3_db_readonly(d->db, "main") == 0;
  d->exec_control(writes ? "BEGIN IMMEDIATE" : "BEGIN");
}

// Releasing an inner level only folds its changes into the level around it. Nothing is final until
// level 1 runs COMMIT.
void commit_level(DatabaseState* d, int level) {
  d->exec_control(level > 1 ? "RELEASE zws" + std::to_string(level) : std::string("COMMIT"));
}

void rollback_to(DatabaseState* d, int level) {
  // The outermost level is the engine's transaction (SQLite may have ended it already,
  // after a failure it cannot undo piecemeal).
  if (level == 1) {
    // Autocommit is on when no transaction is open, and a ROLLBACK would then be an error.
    if (!sqlite3_get_autocommit(d->db)) d->exec_control("ROLLBACK");
    return;
  }
  // ROLLBACK TO undoes the changes but leaves the savepoint standing. The RELEASE removes it, so
  // that the next transaction at this level starts with a fresh one.
  d->exec_control("ROLLBACK TO zws" + std::to_string(level));
  d->exec_control("RELEASE zws" + std::to_string(level));
}
}  // namespace

CDaoWorkspace::CDaoWorkspace()
    : state_(std::make_shared<WorkspaceState>()), name_("#Default Workspace#") {}
CDaoWorkspace::~CDaoWorkspace() = default;

CDaoWorkspace* CDaoWorkspace::GetDefault() {
  static CDaoWorkspace* ws = new CDaoWorkspace();  // lives as long as the process
  return ws;
}

void CDaoWorkspace::Create(LPCSTR name, LPCSTR, LPCSTR) {
  name_ = name ? name : "";
  open_ = true;
}
void CDaoWorkspace::Open(LPCSTR name) {
  if (name && *name) name_ = name;
  open_ = true;
}
// Each Rollback lowers the depth by one even when it reports an error, so a depth of 2 takes two
// calls. The databases of the workspace stay open.
void CDaoWorkspace::Close() {
  while (state_->depth > 0) Rollback();
  open_ = false;
}
BOOL CDaoWorkspace::IsOpen() const { return open_; }
CString CDaoWorkspace::GetName() const { return name_; }
int CDaoWorkspace::GetTransactionDepth() const { return state_->depth; }
short CDaoWorkspace::GetDatabaseCount() const {
  return static_cast<short>(state_->databases.size());
}

// Begins the next level once per connection. If A and B share one, A begins level 1 and sets the
// connection's depth to 1; B finds it there and only notes its own depth. If one connection fails,
// those already begun are rolled back, so the level exists everywhere or nowhere.
void CDaoWorkspace::BeginTrans() {
  const int level = state_->depth + 1;
  std::vector<DatabaseState*> began;  // one database of each connection that began the level
  try {
    for (DatabaseState* d : state_->databases) {
      if (d->conn->depth < level) {
        begin_level(d, level);
        d->conn->depth = level;
        began.push_back(d);
      }
      d->depth = level;
    }
  } catch (...) {
    for (DatabaseState* d : began) {
      rollback_to(d, level);
      d->conn->depth = level - 1;
    }
    for (DatabaseState* d : state_->databases)
      if (d->depth == level) d->depth = level - 1;
    throw;
  }
  // Raised only after all connections have begun, so a failure leaves the workspace at its former
  // level.
  state_->depth = level;
}

void CDaoWorkspace::CommitTrans() {
  if (state_->depth == 0)
    dao_throw(dao_error::kNoTransaction,
              "You tried to commit or rollback a transaction without first beginning one");
  const int level = state_->depth;
  // Every database commits its level; one that cannot (a lock held past the time-out)
  // leaves the transaction open at this level so the caller can still roll back.
  std::vector<DatabaseState*> pending;
  for (DatabaseState* d : state_->databases)
    if (d->depth >= level) pending.push_back(d);
  // If one commit throws, the databases already done have a lower depth and the workspace keeps
  // its own. With A committed and B failed at level 1, A stands at 0 and B at 1, so a later
  // Rollback or CommitTrans skips A and acts on B.
  for (DatabaseState* d : pending) {
    // Databases that share a connection commit once: the first lowers the connection's depth, and
    // the others then only lower their own.
    if (d->conn->depth >= level) {
      commit_level(d, level);
      d->conn->depth = level - 1;
    }
    d->depth = level - 1;
  }
  state_->depth = level - 1;
}

// Goes through all databases even if one fails, so that the depths agree again before the first
// error is thrown at the end.
void CDaoWorkspace::Rollback() {
  if (state_->depth == 0)
    dao_throw(dao_error::kNoTransaction,
              "You tried to commit or rollback a transaction without first beginning one");
  const int level = state_->depth;
  std::string first_error;
  for (DatabaseState* d : state_->databases) {
    if (d->depth < level) continue;
    if (d->conn->depth >= level) {
      try {
        rollback_to(d, level);
      } catch (CDaoException& e) {
        if (first_error.empty()) first_error = e.what();
      }
      d->conn->depth = level - 1;
    }
    d->depth = level - 1;
    // The transaction may have held a CREATE or DROP that is now undone, which would leave the
    // cached descriptions wrong.
    d->schema_changed();
  }
  state_->depth = level - 1;
  // SQLite's count of changed rows does not go back on a rollback, so this step is what makes
  // generation() give a new number.
  ++state_->rollback_epoch;
  // Has to follow the line above. generation() looks at rollback_epoch only when g_epoch has
  // moved, and a call between the two could otherwise keep the old number.
  g_epoch.fetch_add(1, std::memory_order_relaxed);
  if (!first_error.empty()) dao_throw(dao_error::kReserved, first_error);
}

// ---------------------------------------------------------------- database

CDaoDatabase::CDaoDatabase(CDaoWorkspace* workspace)
    : m_pWorkspace(workspace ? workspace : CDaoWorkspace::GetDefault()),
      state_(std::make_shared<DatabaseState>()) {}

CDaoDatabase::~CDaoDatabase() {
  try {
    // An exception that left the destructor would end the process, so failures are dropped here. A
    // caller that wants to see them has to call Close itself.
    Close();
  } catch (...) {
  }
}

static void join_workspace(CDaoDatabase* self, DatabaseState* d) {
  auto ws = self->m_pWorkspace->shared_state();
  d->workspace = ws;
  // A database opened inside a transaction joins it at the current level.
  for (int level = 1; level <= ws->depth; ++level) {
    // At depth 2 a new connection runs its BEGIN and then SAVEPOINT zws2, while a shared one is
    // already at 2 and only d's own depth is set.
    if (d->conn->depth < level) {
      begin_level(d, level);
      d->conn->depth = level;
    }
    d->depth = level;
  }
  // The list holds bare pointers, so Close must take d out before its state goes away.
  ws->databases.push_back(d);
  engine_hold();
  d->engine_held = true;
}

void CDaoDatabase::Create(LPCSTR path) {
  if (IsOpen()) Close();
  std::string file = native_path(path);
  std::error_code ec;
  if (file.empty()) dao_throw(dao_error::kInvalidArgument, "Invalid argument: empty database name");
  if (fs::exists(file, ec)) dao_throw(3204, "Database '" + file + "' already exists");
  // A new file is readable by its user alone from the start.
  const int made = platform::create_private_file(file);
  // Another process may have made the file since the test above, so the answer of the creating
  // call is checked as well.
  if (made == EEXIST) dao_throw(3204, "Database '" + file + "' already exists");
  DatabaseState& d = *state_;
  // A fresh state drops whatever an earlier opening left behind, such as flags and cached
  // descriptions. It must come after Close, which needs the old connection.
  d = DatabaseState{};
  d.name = path;
  try {
    open_connection(d, file, true);
  } catch (...) {
    // Removes the file only if this call created it; otherwise it is not this call's to delete.
    if (made == 0) fs::remove(file, ec);
    throw;
  }
  join_workspace(this, &d);
}

void CDaoDatabase::Open(LPCSTR path, BOOL exclusive, BOOL readOnly, LPCSTR) {
  if (IsOpen()) Close();
  std::string file = native_path(path);
  std::error_code ec;
  // Opening never creates a file. A missing path, a directory and an empty name all end in the
  // same error.
  if (file.empty() || !fs::is_regular_file(file, ec))
    dao_throw(dao_error::kFileNotFound, "Could not find file '" + file + "'");
  DatabaseState& d = *state_;
  d = DatabaseState{};
  d.name = path;
  d.read_only = readOnly != FALSE;
  d.exclusive = exclusive != FALSE;
  std::shared_ptr<Connection> shared;
  if (!d.exclusive)
    shared = shared_connection(*m_pWorkspace->state(), canonical_file(file), d.read_only);
  if (shared) {
    // Even on a shared connection each opening gets its own number, so a database that is closed
    // and opened again can be told from its former self.
    d.open_id = ++g_open_ids;
    d.conn = shared;
    d.db = shared->db;
  } else {
    open_connection(d, file, false);
  }
  join_workspace(this, &d);
}

// Order matters: leave the workspace list so that transactions no longer visit d, drop the cached
// statements, then close the handle if no other database uses it. Closing a closed database does
// nothing.
void CDaoDatabase::Close() {
  DatabaseState& d = *state_;
  if (!d.db) return;
  if (d.workspace) {
    auto& list = d.workspace->databases;
    list.erase(std::remove(list.begin(), list.end(), &d), list.end());
  }
  d.schema_changed();  // finalizes the kept statements
  // The last database on a connection closes it; work of a transaction still open on it
  // is not kept. Others sharing the connection go on with it and its transaction.
  if (d.conn.use_count() == 1) {
    if (d.conn->depth > 0) {
      try {
        // A plain ROLLBACK ends the transaction with all its savepoints at once, whatever the
        // depth.
        d.exec_internal("ROLLBACK");
      } catch (...) {
      }
    }
    // Kept statements must be finalized before the close, or SQLite would hold the connection open
    // on their account.
    d.conn->control.clear();
    // The v2 form accepts statements that are still in use elsewhere and frees the connection when
    // the last of them is finalized.
    sqlite3_close_v2(d.db);
    d.conn->db = nullptr;
  }
  d.conn.reset();
  d.db = nullptr;
  d.depth = 0;
  if (d.engine_held) engine_release();
  d.engine_held = false;
}

BOOL CDaoDatabase::IsOpen() const { return state_->db != nullptr; }

// The gate for methods that need an open database: it gives the state or throws kObjectClosed.
// Some methods call it for that check alone and ignore the result.
static DatabaseState& open_state(const CDaoDatabase* db) {
  if (!db->state()->db)
    dao_throw(dao_error::kObjectClosed, "Object invalid or no longer set: the database is closed");
  return *db->state();
}

CString CDaoDatabase::GetName() const { return open_state(this).name; }
CString CDaoDatabase::GetVersion() const {
  open_state(this);
  return "4.0";
}
BOOL CDaoDatabase::CanTransact() const {
  open_state(this);
  return TRUE;
}
BOOL CDaoDatabase::CanUpdate() const { return !open_state(this).read_only; }
long CDaoDatabase::GetRecordsAffected() const { return state_->records_affected; }

void CDaoDatabase::SetLockWait(int milliseconds) {
  // A negative wait counts as 0, which makes a locked file fail at once. The setting belongs to
  // the connection, so databases that share it are affected too.
  sqlite3_busy_timeout(open_state(this).db, milliseconds < 0 ? 0 : milliseconds);
}

// Runs a statement that gives no rows to the caller. The statement is kept by its translated text,
// so a repeated call skips both translation and compiling.
void CDaoDatabase::Execute(LPCSTR sql, int) {
  DatabaseState& d = open_state(this);
  if (!sql) dao_throw(dao_error::kInvalidArgument, "Invalid argument: no statement");
  const std::string s = d.translate(sql, JetContext::kStatement);
  std::shared_ptr<Stmt> kept = d.cached(s);
  Stmt& st = *kept;
  // Read-only with result columns means a SELECT. Both parts are needed: a write that returns
  // columns must still run.
  if (sqlite3_stmt_readonly(st.get()) && st.column_count() > 0)
    dao_throw(3065, "Cannot execute a select query");
  if (d.read_only && !sqlite3_stmt_readonly(st.get()))
    dao_throw(dao_error::kReadOnly, "Cannot update. Database or object is read-only");
  while (st.step()) {
  }
  st.reset();
  // SQLite counts only the rows the statement changed itself. Rows changed by triggers, such as
  // the cascades made in CreateRelation, are not included.
  d.records_affected = sqlite3_changes(d.db);
  // Takes the first word: "CREATE TABLE t" gives "CREATE". With no separator find_first_of returns
  // npos and substr takes the whole text.
  const std::string first =
      platform::text::to_upper_ascii(s.substr(0, s.find_first_of(" \t\r\n(")));
  if (first == "CREATE" || first == "DROP" || first == "ALTER") d.schema_changed();
}

// Table definitions, queries and relations ------------------------------------

namespace {

std::vector<std::string> user_tables(DatabaseState& d) {
  // Names are compared with substr because LIKE on this connection follows Jet's pattern language.
  // The fixed order gives GetTableDefInfo the same index for a table from call to call while the
  // tables stay the same.
  Stmt s(d.db,
         "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
         "AND substr(name, 1, 4) <> 'MSys' ORDER BY name");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.column(0).as_text());
  return out;
}

std::vector<std::pair<std::string, std::string>> query_list(DatabaseState& d) {
  std::vector<std::pair<std::string, std::string>> out;
  {
    Stmt has(d.db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'MSysZQueries'");
    if (!has.step()) return out;
  }
  Stmt s(d.db, "SELECT Name, SQL FROM MSysZQueries ORDER BY Name");
  while (s.step()) out.emplace_back(s.column(0).as_text(), s.column(1).as_text());
  return out;
}

void fill_table_info(DatabaseState& d, const std::string& name, CDaoTableDefInfo& info,
                     DWORD opts) {
  info = CDaoTableDefInfo{};
  info.m_strName = name;
  info.m_bUpdatable = !d.read_only;
  // Counting has to walk the table, so it is done only when the caller asks for the secondary
  // information.
  if (opts & AFX_DAO_SECONDARY_INFO) {
    Stmt s(d.db, "SELECT count(*) FROM " + quote_ident(name));
    s.step();
    info.m_lRecordCount = static_cast<long>(s.column(0).as_integer());
  }
}

}  // namespace

short CDaoDatabase::GetTableDefCount() {
  return static_cast<short>(user_tables(open_state(this)).size());
}

void CDaoDatabase::GetTableDefInfo(int index, CDaoTableDefInfo& info, DWORD opts) {
  DatabaseState& d = open_state(this);
  auto names = user_tables(d);
  if (index < 0 || static_cast<size_t>(index) >= names.size())
    dao_throw(dao_error::kItemNotFound, "Item not found in this collection");
  fill_table_info(d, names[static_cast<size_t>(index)], info, opts);
}

void CDaoDatabase::GetTableDefInfo(LPCSTR name, CDaoTableDefInfo& info, DWORD opts) {
  DatabaseState& d = open_state(this);
  const TableInfo* t = d.table(name ? name : "");
  if (!t)
    dao_throw(dao_error::kItemNotFound,
              std::string("Item not found in this collection: ") + (name ? name : ""));
  fill_table_info(d, t->name, info, opts);
}

short CDaoDatabase::GetQueryDefCount() {
  return static_cast<short>(query_list(open_state(this)).size());
}

void CDaoDatabase::GetQueryDefInfo(int index, CDaoQueryDefInfo& info, DWORD) {
  auto list = query_list(open_state(this));
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    dao_throw(dao_error::kItemNotFound, "Item not found in this collection");
  info = CDaoQueryDefInfo{};
  info.m_strName = list[static_cast<size_t>(index)].first;
  info.m_strSQL = list[static_cast<size_t>(index)].second;
}

void CDaoDatabase::GetQueryDefInfo(LPCSTR name, CDaoQueryDefInfo& info, DWORD) {
  DatabaseState& d = open_state(this);
  auto sql = d.query_sql(name ? name : "");
  if (!sql)
    dao_throw(dao_error::kItemNotFound,
              std::string("Item not found in this collection: ") + (name ? name : ""));
  info = CDaoQueryDefInfo{};
  info.m_strName = name;
  info.m_strSQL = *sql;
}

void CDaoDatabase::DeleteTableDef(LPCSTR name) {
  DatabaseState& d = open_state(this);
  const TableInfo* t = d.table(name ? name : "");
  if (!t)
    dao_throw(dao_error::kNoSuchTable,
              std::string("Cannot find table '") + (name ? name : "") + "'");
  // The name is copied because t points into the cache that schema_changed is about to drop.
  std::string n = t->name;
  d.exec_internal("DROP TABLE " + quote_ident(n));
  d.schema_changed();
}

void CDaoDatabase::DeleteQueryDef(LPCSTR name) {
  DatabaseState& d = open_state(this);
  if (!d.query_sql(name ? name : ""))
    dao_throw(dao_error::kNoSuchTable, std::string("Cannot find query '") + name + "'");
  Stmt del(d.db, "DELETE FROM MSysZQueries WHERE Name = ?1 COLLATE NOCASE");
  del.bind(1, Value::text(name));
  del.step();
  // A query lives in two places, its row in MSysZQueries and a view of the same name. IF EXISTS is
  // needed because Append makes a view only for a text that parses as a SELECT.
  d.exec_internal("DROP VIEW IF EXISTS " + quote_ident(name));
  d.schema_changed();
}

void CDaoDatabase::CreateRelation(LPCSTR name, LPCSTR table, LPCSTR foreignTable, long attributes,
                                  LPCSTR field, LPCSTR foreignField) {
  CDaoRelationInfo r;
  r.m_strName = name;
  r.m_strTable = table;
  r.m_strForeignTable = foreignTable;
  r.m_lAttributes = attributes;
  r.m_fields.push_back({field, foreignField});
  CreateRelation(r);
}

// Builds the trigger texts from the field pairs. For unit.id and part.unit_id, match_old is
// "part"."unit_id" = OLD."id", set_new is "unit_id" = NEW."id" and changed is NEW."id" IS NOT
// OLD."id". Without a cascade attribute nothing is created.
void CDaoDatabase::CreateRelation(const CDaoRelationInfo& r) {
  DatabaseState& d = open_state(this);
  if (r.m_fields.empty() || r.m_strName.empty())
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: a relation needs a name and fields");
  if (!d.table(r.m_strTable) || !d.table(r.m_strForeignTable))
    dao_throw(dao_error::kNoSuchTable, "Cannot find the tables of relation '" + r.m_strName + "'");
  const std::string one = quote_ident(r.m_strTable), many = quote_ident(r.m_strForeignTable);
  std::string match_old, set_new, changed;
  for (size_t i = 0; i < r.m_fields.size(); ++i) {
    const std::string pf = quote_ident(r.m_fields[i].m_strName),
                      ff = quote_ident(r.m_fields[i].m_strForeignName);
    if (i) {
      // With several fields a foreign row must match on all of them, hence AND, while a change in
      // one is enough to start the cascade, hence OR.
      match_old += " AND ";
      set_new += ", ";
      changed += " OR ";
    }
    match_old += many + "." + ff + " = OLD." + pf;
    set_new += ff + " = NEW." + pf;
    // IS NOT also works with NULL. With <> a change from or to NULL would give NULL, and the
    // trigger would not fire.
    changed += "NEW." + pf + " IS NOT OLD." + pf;
  }
  // Relations are kept as triggers: a cascade follows the primary row; nothing refuses
  // a foreign row without a primary row.
  if (r.m_lAttributes & dbRelationUpdateCascade) {
    d.exec_internal("CREATE TRIGGER " + quote_ident("rel " + r.m_strName + " update") +
                    " AFTER UPDATE ON " + one + " WHEN " + changed + " BEGIN UPDATE " + many +
                    " SET " + set_new + " WHERE " + match_old + "; END");
  }
  if (r.m_lAttributes & dbRelationDeleteCascade) {
    d.exec_internal("CREATE TRIGGER " + quote_ident("rel " + r.m_strName + " delete") +
                    " AFTER DELETE ON " + one + " BEGIN DELETE FROM " + many + " WHERE " +
                    match_old + "; END");
  }
}

// ---------------------------------------------------------------- table definitions

CDaoTableDef::CDaoTableDef(CDaoDatabase* database) : m_pDatabase(database) {}
CDaoTableDef::~CDaoTableDef() = default;

// Only starts a definition in memory. CreateField then collects the fields and Append writes the
// table; until then appended_ is false and CreateIndex refuses to work.
void CDaoTableDef::Create(LPCSTR name) {
  open_state(m_pDatabase);
  name_ = name ? name : "";
  fields_.clear();
  open_ = true;
  appended_ = false;
}

void CDaoTableDef::Open(LPCSTR name) {
  DatabaseState& d = open_state(m_pDatabase);
  const TableInfo* t = d.table(name ? name : "");
  if (!t)
    dao_throw(dao_error::kNoSuchTable,
              std::string("Cannot find table '") + (name ? name : "") + "'");
  name_ = t->name;
  open_ = true;
  // The table exists already, so CreateField is refused from here on and CreateIndex is allowed.
  appended_ = true;
}

void CDaoTableDef::Close() { open_ = false; }

void CDaoTableDef::CreateField(LPCSTR name, short type, long size, long attributes) {
  CDaoFieldInfo f;
  f.m_strName = name;
  f.m_nType = type;
  f.m_lSize = size;
  f.m_bAutoIncrement = (attributes & 16) != 0;  // dbAutoIncrField
  CreateField(f);
}

void CDaoTableDef::CreateField(const CDaoFieldInfo& f) {
  if (!open_ || appended_)
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: fields are made before Append");
  fields_.push_back(f);
}

void CDaoTableDef::Append() {
  DatabaseState& d = open_state(m_pDatabase);
  if (!open_ || appended_ || fields_.empty())
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: a new table needs fields");
  std::string sql = "CREATE TABLE " + quote_ident(name_) + " (";
  for (size_t i = 0; i < fields_.size(); ++i) {
    const CDaoFieldInfo& f = fields_[i];
    if (i) sql += ", ";
    sql += quote_ident(f.m_strName) + " ";
    // SQLite accepts AUTOINCREMENT only with exactly INTEGER PRIMARY KEY, so the given type and
    // the required flag are passed over. A second such field would make a second primary key,
    // which SQLite refuses.
    if (f.m_bAutoIncrement) {
      sql += "INTEGER PRIMARY KEY AUTOINCREMENT";
      continue;
    }
    // The type words matter when the table is read back, because field_type_of goes by them: SHORT
    // comes back as dbInteger, while INTEGER would come back as dbLong.
    switch (f.m_nType) {
      case dbBoolean: sql += "BIT"; break;
      case dbByte: sql += "BYTE"; break;
      case dbInteger: sql += "SHORT"; break;
      case dbLong: sql += "LONG"; break;
      case dbCurrency: sql += "CURRENCY"; break;
      case dbSingle: sql += "SINGLE"; break;
      case dbDouble: sql += "DOUBLE"; break;
      case dbDate: sql += "DATETIME"; break;
      case dbText:
        // A size of 0 or less becomes TEXT(255). SQLite keeps the number in the declaration but
        // does not cut or refuse longer text.
        sql += "TEXT(" + std::to_string(f.m_lSize > 0 ? f.m_lSize : 255) + ") COLLATE NOCASE";
        break;
      case dbLongBinary: sql += "BLOB"; break;
      case dbMemo: sql += "TEXT COLLATE NOCASE"; break;
      default: dao_throw(dao_error::kInvalidArgument, "Invalid argument: field type");
    }
    if (f.m_bRequired) sql += " NOT NULL";
  }
  sql += ")";
  d.exec_internal(sql);
  d.schema_changed();
  appended_ = true;
}

void CDaoTableDef::CreateIndex(const CDaoIndexInfo& index) {
  DatabaseState& d = open_state(m_pDatabase);
  if (!appended_)
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: Append the table first");
  if (index.m_fields.empty())
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: an index needs fields");
  // SQLite cannot add a primary key to an existing table, so an index marked primary is made as a
  // unique index.
  std::string sql =
      std::string("CREATE ") + (index.m_bUnique || index.m_bPrimary ? "UNIQUE " : "") + "INDEX " +
      quote_ident(sqlite_index_name(name_, index.m_strName)) + " ON " + quote_ident(name_) + " (";
  for (size_t i = 0; i < index.m_fields.size(); ++i) {
    if (i) sql += ", ";
    sql +=
        quote_ident(index.m_fields[i].m_strName) + (index.m_fields[i].m_bDescending ? " DESC" : "");
  }
  sql += ")";
  d.exec_internal(sql);
  d.schema_changed();
}

short CDaoTableDef::GetFieldCount() {
  const TableInfo* t = open_state(m_pDatabase).table(name_);
  // A table that has been defined but not yet appended is not in the schema and gives 0.
  return t ? static_cast<short>(t->columns.size()) : 0;
}

void CDaoTableDef::GetFieldInfo(int index, CDaoFieldInfo& info, DWORD) {
  const TableInfo* t = open_state(m_pDatabase).table(name_);
  if (!t || index < 0 || static_cast<size_t>(index) >= t->columns.size())
    dao_throw(dao_error::kItemNotFound, "Item not found in this collection");
  const ColumnInfo& c = t->columns[static_cast<size_t>(index)];
  info = CDaoFieldInfo{};
  info.m_strName = c.name;
  // The counter is found by its key alone, so a lone INTEGER primary key counts as auto-increment
  // even if it was declared without that word.
  info.m_bAutoIncrement = c.name == t->counter;
  info.m_nType = info.m_bAutoIncrement ? dbLong : dao_type_number(field_type_of(c.decl_type));
  info.m_bRequired = c.not_null;
}

short CDaoTableDef::GetIndexCount() {
  DatabaseState& d = open_state(m_pDatabase);
  Stmt s(d.db, "SELECT count(*) FROM pragma_index_list(?1)");
  s.bind(1, Value::text(name_));
  s.step();
  return static_cast<short>(s.column(0).as_integer());
}

void CDaoTableDef::GetIndexInfo(int index, CDaoIndexInfo& info, DWORD) {
  DatabaseState& d = open_state(m_pDatabase);
  // Sorting by name fixes which index a number stands for. A negative or too large number matches
  // no row, so the loop runs out and the error at the end is thrown.
  Stmt s(d.db, "SELECT name, \"unique\", origin FROM pragma_index_list(?1) ORDER BY name");
  s.bind(1, Value::text(name_));
  int i = 0;
  while (s.step()) {
    if (i++ != index) continue;
    info = CDaoIndexInfo{};
    std::string n = s.column(0).as_text();
    const std::string prefix = name_ + ".";
    // Undoes sqlite_index_name: on table unit, "unit.name" becomes "name". Indexes that SQLite
    // made itself lack the prefix and keep their full name.
    info.m_strName = n.rfind(prefix, 0) == 0 ? n.substr(prefix.size()) : n;
    info.m_bUnique = s.column(1).as_integer() != 0;
    info.m_bPrimary = s.column(2).as_text() == "pk";
    Stmt c(d.db, "SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1");
    c.bind(1, Value::text(n));
    while (c.step())
      info.m_fields.push_back({c.column(0).as_text(), c.column(1).as_integer() != 0});
    return;
  }
  dao_throw(dao_error::kItemNotFound, "Item not found in this collection");
}

// ---------------------------------------------------------------- query definitions

CDaoQueryDef::CDaoQueryDef(CDaoDatabase* database) : m_pDatabase(database) {}
CDaoQueryDef::~CDaoQueryDef() = default;

void CDaoQueryDef::Create(LPCSTR name, LPCSTR sql) {
  open_state(m_pDatabase);
  name_ = name ? name : "";
  sql_ = sql ? sql : "";
  open_ = true;
  appended_ = false;
}

void CDaoQueryDef::SetSQL(LPCSTR sql) { sql_ = sql ? sql : ""; }

void CDaoQueryDef::Append() {
  DatabaseState& d = open_state(m_pDatabase);
  if (!open_ || appended_ || name_.empty())
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: query name");
  // Translating and parsing come before the first write, so a malformed text throws while the
  // database is still untouched.
  std::string translated = translate_jet(sql_, JetContext::kStatement);
  ParsedSelect p = parse_select(translated);
  d.exec_internal(
      "CREATE TABLE IF NOT EXISTS MSysZQueries (Name TEXT PRIMARY KEY COLLATE NOCASE, SQL TEXT NOT "
      "NULL)");
  // Queries and tables share one set of names, since a record set's source may be either.
  if (d.query_sql(name_) || d.table(name_))
    dao_throw(3012, "Object '" + name_ + "' already exists");
  // A SELECT also becomes a view, so that other statements can use the query like a table. Other
  // texts are only stored.
  if (p.ok) {
    Trusted t(&d);
    Stmt v(d.db, "CREATE VIEW " + quote_ident(name_) + " AS " + view_sql(p));
    v.step();
  }
  Stmt ins(d.db, "INSERT INTO MSysZQueries (Name, SQL) VALUES (?1, ?2)");
  ins.bind(1, Value::text(name_));
  // The Jet text is stored as given, not its translation: query() translates it when it is read,
  // and GetSQL-style callers get back what was written.
  ins.bind(2, Value::text(sql_));
  ins.step();
  d.schema_changed();
  appended_ = true;
}

void CDaoQueryDef::Open(LPCSTR name) {
  DatabaseState& d = open_state(m_pDatabase);
  auto sql = d.query_sql(name ? name : "");
  if (!sql)
    dao_throw(dao_error::kNoSuchTable,
              std::string("Cannot find query '") + (name ? name : "") + "'");
  name_ = name;
  sql_ = *sql;
  open_ = true;
  appended_ = true;
}

void CDaoQueryDef::Close() { open_ = false; }

void CDaoQueryDef::Execute(int options) {
  if (!open_) dao_throw(dao_error::kObjectClosed, "Object invalid or no longer set");
  // Goes through the database's own Execute, so a stored SELECT is refused there with 3065.
  m_pDatabase->Execute(sql_.c_str(), options);
}

// Ends with db null whatever happens. Errors from closing are dropped, so this suits clean-up
// paths where nobody can act on them.
void dao_close_quietly(std::unique_ptr<CDaoDatabase>& db) {
  if (!db) return;
  try {
    if (db->IsOpen()) db->Close();
  } catch (...) {
  }
  db.reset();
}
