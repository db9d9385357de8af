// Inside state of the DAO layer, shared by its source files.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dao/dao.h"
#include "platform/dao/jetsql.h"
#include "platform/dao/value.h"

namespace platform::dao {

// Throws the CDaoException for an SQLite failure `rc` on `db`.
[[noreturn]] void throw_sqlite(sqlite3* db, int rc, const std::string& what);

// A prepared statement that finalizes itself.
class Stmt {
 public:
  Stmt() = default;
  // Prepares exactly one statement: anything after it (other than blanks) is refused
  // with 3142.
  Stmt(sqlite3* db, const std::string& sql);
  ~Stmt();
  Stmt(Stmt&& o) noexcept : db_(o.db_), s_(o.s_) { o.s_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }
  void bind(int index, const Value& v);
  bool step();  // true for a row; throws on failure
  void reset();
  Value column(int index) const;
  // Reads column `index` into `out`, reusing the room `out` already has for text.
  void column_into(int index, Value& out) const;
  int column_count() const { return sqlite3_column_count(s_); }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* s_ = nullptr;
};

struct ColumnInfo {
  std::string name;
  std::string decl_type;
  bool not_null = false;
  bool primary = false;
};

struct TableInfo {
  std::string name;
  std::vector<ColumnInfo> columns;
  std::string counter;  // the AutoNumber column (an INTEGER PRIMARY KEY), or ""
  bool autoincrement = false;
  std::vector<std::vector<std::string>> unique_keys;  // column sets that are unique
};

FieldType field_type_of(const std::string& decl_type);

// The parts of a SELECT that the layer needs, from the translated (SQLite) text.
struct SelectItem {
  std::string expr;    // as written
  std::string alias;   // AS name, or ""
  std::string table;   // "t" of an item "t"."c", or ""
  std::string column;  // "c" of an item "t"."c" or "c", or ""
  bool star = false;
};

struct TableRef {
  std::string name;       // table or query name
  std::string alias;      // the name it goes by in the statement
  bool nullable = false;  // on the outer side of a LEFT/RIGHT join
};

struct JoinEquality {
  std::string left_table, left_column, right_table, right_column;
};

struct ParsedSelect {
  bool ok = false;      // the text is a SELECT this parser understands
  bool simple = false;  // rows stand for base rows: no DISTINCT, GROUP BY, HAVING, UNION, LIMIT
  bool distinct = false;
  std::vector<SelectItem> items;
  std::string from, where, group, having, order;
  std::vector<TableRef> tables;
  std::vector<JoinEquality> joins;

  // Output name of item k (alias, else the column, else the expression); a column
  // name that occurs twice is named "t.c".
  std::string output_name(size_t k) const;
};

// A map of at most `capacity` entries that drops the least recently used one when full.
template <typename V>
class Lru {
 public:
  explicit Lru(size_t capacity) : capacity_(capacity) {}
  Lru(Lru&&) = default;  // the index points into the list's nodes, which move along
  Lru& operator=(Lru&&) = default;
  Lru(const Lru&) = delete;
  Lru& operator=(const Lru&) = delete;

  V* find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }
  V& put(const std::string& key, V value) {
    if (V* old = find(key)) return *old = std::move(value);
    if (index_.size() >= capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(key, std::move(value));
    index_.emplace(order_.front().first, order_.begin());
    return order_.front().second;
  }
  void clear() {
    index_.clear();
    order_.clear();
  }

 private:
  size_t capacity_;
  std::list<std::pair<std::string, V>> order_;  // most recently used first
  std::unordered_map<std::string_view, typename std::list<std::pair<std::string, V>>::iterator>
      index_;
};

// An SQLite connection. The databases of one workspace opened on the same file in the same
// mode share one: they share its transaction, as the workspace promises, and a transaction
// that takes the file's write lock never waits for a sibling of its own.
struct Connection {
  sqlite3* db = nullptr;
  std::string file;  // the file's canonical path
  bool read_only = false;
  bool exclusive = false;  // opened for this database alone: never shared
  bool trusted = false;    // the layer's own statements (transactions) pass the authorizer
  int depth = 0;           // transaction levels open on the connection
  Lru<std::shared_ptr<Stmt>> control{16};  // transaction statements, compiled once
  // The rows changed on this connection (by the statement and the triggers it fires) while a
  // record set writes through itself; nullptr the rest of the time.
  struct RowChange {
    int op;  // SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE
    std::string table;
    int64_t rowid;
  };
  std::vector<RowChange>* changes = nullptr;
};

struct WorkspaceState {
  std::vector<DatabaseState*> databases;
  int depth = 0;
  uint64_t rollback_epoch = 0;
};

struct DatabaseState {
  std::shared_ptr<Connection> conn;
  sqlite3* db = nullptr;  // conn->db while open
  std::string name;
  bool read_only = false;
  bool exclusive = false;
  int depth = 0;  // transaction levels of the workspace this database is in
  long records_affected = 0;
  std::shared_ptr<WorkspaceState> workspace;
  // What was read about the schema; a record set keeps the descriptions of its tables.
  std::map<std::string, std::shared_ptr<const TableInfo>> tables;  // by lower-case name
  std::set<std::string> not_tables;  // lower-case names known not to be tables
  struct Query {
    std::string translated;
    ParsedSelect parsed;
  };
  std::map<std::string, std::shared_ptr<Query>> queries;  // stored queries by lower-case name
  // Statements are compiled once and Jet texts translated once: the programs run the
  // same texts again and again.
  Lru<std::shared_ptr<Stmt>> stmts{160};
  Lru<std::string> translations{160};  // by context and Jet text
  bool engine_held = false;
  uint64_t open_id = 0;  // changes with every open, so sets of an earlier open are closed

  const TableInfo* table(const std::string& name);  // nullptr when not a table
  std::shared_ptr<const TableInfo> table_shared(const std::string& name);
  // A statement compiled once, reset and unbound. Use it to the end (or reset it) before
  // anything else can run it.
  std::shared_ptr<Stmt> cached(const std::string& sql);
  // translate_jet, remembered.
  std::string translate(std::string_view jet, JetContext context);
  // The stored query `name`, translated and parsed; nullptr when there is none.
  std::shared_ptr<Query> query(const std::string& name);
  // Forgets what was read about the schema (after DDL or a rollback).
  void schema_changed() {
    tables.clear();
    not_tables.clear();
    queries.clear();
    stmts.clear();
  }
  std::optional<std::string> query_sql(const std::string& name);
  // Runs a statement of the layer's own (DDL, pragmas), past the authorizer.
  void exec_internal(const std::string& sql);
  // Runs a transaction statement of the layer's own, compiled once per connection.
  void exec_control(const std::string& sql);
  // A number that changes whenever the data this connection sees may have changed.
  uint64_t generation();
  uint64_t generation_epoch = UINT64_MAX, generation_value = 0;
};

// Scope in which the connection's own statements (savepoints) are allowed.
class Trusted {
 public:
  explicit Trusted(DatabaseState* d) : c_(d->conn.get()), old_(c_->trusted) { c_->trusted = true; }
  ~Trusted() { c_->trusted = old_; }

 private:
  Connection* c_;
  bool old_;
};

ParsedSelect parse_select(const std::string& sqlite_sql);

// Translated SELECT of a stored query with every output column named as Jet names it.
std::string view_sql(const ParsedSelect& p);

bool name_equal(const std::string& a, const std::string& b);
std::string lower(const std::string& s);
// `s` without the blanks (space, tab, CR, LF) at either end.
std::string trim(const std::string& s);

// A quoted text of SQL that opens at `open` (with ' or "), a quote doubled inside standing
// for itself: `end` is just past the closing quote, or the end of `s` when the text is
// not closed. `unquoted`, when given, receives what stands between the quotes.
struct QuotedText {
  size_t end;
  bool closed;
};
QuotedText scan_quoted(std::string_view s, size_t open, std::string* unquoted = nullptr);

}  // namespace platform::dao
