/*
 * Gives an MFC DAO style record set over SQLite. Open collects the bound members, has build turn a
 * table, query or SELECT into SQL, and has load_rows read every row's values and, where the tables
 * can be named, the rowids that identify it. Sets with such keys can be edited, and unless they
 * are snapshots they read rows again after the data changed; the others only show what was read.
 * Moves, finds and seeks settle on a row number, row_values supplies its cells, and load_members
 * copies them to the bound members. AddNew or Edit must come before Update, which writes through
 * to the tables; a successful move drops a pending edit.
 */
#include "platform/dao/recordset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

#include "internal.h"
#include "platform/dao/jetsql.h"
#include "platform/text.h"

using namespace platform::dao;

namespace {

constexpr int64_t kNoRow = INT64_MIN;    // a key part for an outer-joined row that is missing
constexpr uint64_t kStale = UINT64_MAX;  // the stamp of values never read or known old

// build fills name and expr. For a set with keys read_meta adds type, table, origin, otable and
// not_null once the statement is prepared; for one without keys build fills type, origin and
// otable itself and table stays -1. A column whose table is -1, such as a computed one, is refused
// by update_add and update_edit with error 3164.
struct RsColumn {
  std::string name;  // the name the caller uses
  std::string expr;  // its expression in the SELECT
  FieldType type = FieldType::kUnknown;
  int table = -1;      // base table it comes from (sets with keys)
  std::string origin;  // its column in that table
  std::string otable;  // the table SQLite says it comes from
  bool not_null = false;
};

// The SELECTs of the set refer to a table by its alias, the INSERT, UPDATE and DELETE statements
// by its name. nullable marks a table whose row may be missing from a joined row. counter is empty
// when the table has no counter column.
struct RsTable {
  std::string name, alias;
  bool nullable = false;
  std::string counter;
  std::shared_ptr<const TableInfo> info;  // kept, so that a schema read again leaves it valid
};

// Blocks and RowArena draw from one pool, so a pooled block must have exactly this size; RowArena
// frees longer ones instead of giving them back.
constexpr size_t kChunkBytes = 64 * 1024;

// Blocks of rows that closed sets gave back, for the next set of the thread to fill: a
// set opened again and again (a list shown again, a search run again) touches no fresh
// memory.
class ChunkPool {
 public:
  // The bytes come as the last owner left them, or uninitialised when new, so a taker must write
  // an element before reading it.
  static std::unique_ptr<char[]> take() {
    if (free_.empty()) return std::unique_ptr<char[]>(new char[kChunkBytes]);
    auto c = std::move(free_.back());
    free_.pop_back();
    return c;
  }
  // A block beyond the limit is not stored and is freed as the parameter goes out of scope.
  static void give(std::unique_ptr<char[]> c) {
    if (free_.size() < kKept) free_.push_back(std::move(c));
  }

 private:
  static constexpr size_t kKept = 128;  // 8 MiB a thread at most
  // Per thread, so no lock is needed. A block joins the pool of the thread that destroys its set,
  // which need not be the one that took it.
  static inline thread_local std::vector<std::unique_ptr<char[]>> free_;
};

// An array kept in blocks from the pool, so that it never moves as it grows; `group`
// elements that belong together (a row's keys) never straddle two blocks.
template <typename T>
class Blocks {
 public:
  Blocks() = default;
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks() {
    for (auto& b : blocks_) ChunkPool::give(std::move(b));
  }

  // Empties the array (keeping its blocks) for groups of `group` elements.
  void reset(size_t group) {
    size_ = 0;
    // Rounds a block's capacity down to a whole number of groups. For three int64_t keys a row,
    // 65536 / 8 = 8192 elements become 2730 * 3 = 8190, so row 2730 starts a new block and
    // &keys[row * nk] can be read as nk values in a run. A group of 0, from a set without keys,
    // counts as 1.
    per_block_ =
        (kChunkBytes / sizeof(T)) / std::max<size_t>(group, 1) * std::max<size_t>(group, 1);
  }
  size_t size() const { return size_; }
  // There is no bounds check; i must be below size(). References stay good while the array grows,
  // since only the vector of block pointers is ever moved, and update_edit relies on that.
  T& operator[](size_t i) {
    return reinterpret_cast<T*>(blocks_[i / per_block_].get())[i % per_block_];
  }
  const T& operator[](size_t i) const {
    return reinterpret_cast<const T*>(blocks_[i / per_block_].get())[i % per_block_];
  }
  // Takes a block only when the next element falls past the ones held, so after a reset the old
  // blocks fill first. Elements are assigned into raw bytes and no constructor or destructor runs,
  // which suits the integers and pointers kept here.
  void push_back(T v) {
    if (size_ / per_block_ == blocks_.size()) blocks_.push_back(ChunkPool::take());
    (*this)[size_++] = v;
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t size_ = 0;
  size_t per_block_ = kChunkBytes / sizeof(T);
};

// The rows of a set as they were read: the cells of each row one after another, in
// blocks of bytes that a Requery fills again.
class RowArena {
 public:
  RowArena() = default;
  RowArena(const RowArena&) = delete;
  RowArena& operator=(const RowArena&) = delete;
  ~RowArena() {
    // Blocks of the common size go back to the pool; a chunk made for one long row is freed with
    // the vector.
    for (Chunk& c : chunks_)
      if (c.size == kChunkBytes) ChunkPool::give(std::move(c.bytes));
  }

  // Forgets the rows and keeps the room.
  void clear() {
    // Chunks stay allocated and are filled again from the first one, so row pointers and decoded
    // positions from before mean nothing after this.
    rows_.reset(1);
    chunk_ = 0;
    used_ = 0;
  }
  size_t size() const { return rows_.size(); }

  // Adds the columns [first, first + n) of the statement's current row.
  void append(sqlite3_stmt* s, int first, int n) {
    // Works in two passes: the first notes type, value or pointer and adds up the size, the second
    // writes, so the row gets one unbroken stretch. A cell is a type byte, then 8 bytes for a
    // number, or a 4-byte length and the bytes for text and blobs, or nothing for NULL. The row
    // (7, 'ab', NULL) takes 9 + 7 + 1 = 17 bytes.
    cells_.resize(static_cast<size_t>(n));
    size_t bytes = 0;
    for (int c = 0; c < n; ++c) {
      Cell& cell = cells_[static_cast<size_t>(c)];
      sqlite3_value* v = sqlite3_column_value(s, first + c);
      cell.type = sqlite3_value_type(v);
      switch (cell.type) {
        case SQLITE_INTEGER:
          cell.i = sqlite3_value_int64(v);
          bytes += 9;
          break;
        case SQLITE_FLOAT:
          cell.d = sqlite3_value_double(v);
          bytes += 9;
          break;
        case SQLITE_TEXT:
          // The text is asked for before its length: the call may convert the value to UTF-8, and
          // the byte count must be that of the converted text. The pointer belongs to SQLite and
          // is good only until the statement moves on, so the bytes are copied below before append
          // returns.
          cell.p = reinterpret_cast<const char*>(sqlite3_value_text(v));
          cell.n = static_cast<uint32_t>(sqlite3_value_bytes(v));
          bytes += 5 + cell.n;
          break;
        case SQLITE_BLOB:
          cell.p = static_cast<const char*>(sqlite3_value_blob(v));
          cell.n = static_cast<uint32_t>(sqlite3_value_bytes(v));
          bytes += 5 + cell.n;
          break;
        default: bytes += 1; break;
      }
    }
    // Asked for once the whole size is known, because a row must not be split between two chunks:
    // decode walks it with a single pointer.
    char* out = room(bytes);
    rows_.push_back(out);
    for (const Cell& cell : cells_) {
      *out++ = static_cast<char>(cell.type);
      switch (cell.type) {
        case SQLITE_INTEGER:
          // Copied with memcpy because a cell starts wherever the one before it ended, so the 8
          // bytes are usually not aligned for an int64_t.
          std::memcpy(out, &cell.i, 8);
          out += 8;
          break;
        case SQLITE_FLOAT:
          std::memcpy(out, &cell.d, 8);
          out += 8;
          break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
          std::memcpy(out, &cell.n, 4);
          // SQLite hands out a null pointer for an empty blob, and memcpy must not be given one
          // even for zero bytes.
          if (cell.n) std::memcpy(out + 4, cell.p, cell.n);
          out += 4 + cell.n;
          break;
        default: break;
      }
    }
  }

  // Row `row` into `out` (n values), reusing the room `out` already has.
  void decode(size_t row, size_t n, std::vector<Value>& out) const {
    // Row must be below size() and n must be the column count the row was appended with, since the
    // bytes carry no count of their own. Resizing to the same n keeps the Value objects, so their
    // strings keep their capacity from row to row.
    out.resize(n);
    const char* in = rows_[row];
    for (Value& v : out) {
      // Mirrors the layout append writes; a change to one needs the same change in the other. Each
      // case sets kind and the field that goes with it, and a number leaves earlier text in v.s,
      // so readers must look at kind first.
      const int type = *in++;
      switch (type) {
        case SQLITE_INTEGER:
          v.kind = Value::Kind::kInteger;
          std::memcpy(&v.i, in, 8);
          in += 8;
          break;
        case SQLITE_FLOAT:
          v.kind = Value::Kind::kReal;
          std::memcpy(&v.d, in, 8);
          in += 8;
          break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          uint32_t len = 0;
          std::memcpy(&len, in, 4);
          v.kind = type == SQLITE_TEXT ? Value::Kind::kText : Value::Kind::kBlob;
          v.s.assign(in + 4, len);
          in += 4 + len;
          break;
        }
        default:
          v.kind = Value::Kind::kNull;
          v.s.clear();
          break;
      }
    }
  }

 private:
  // What the first pass of append learned about a column. p points into SQLite's memory and must
  // not be used after append returns.
  struct Cell {
    int type;
    int64_t i;
    double d;
    const char* p;
    uint32_t n;
  };
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    size_t size;
  };

  // Returns n bytes in a row and advances the fill position. With 60000 bytes used, a row of 10000
  // does not fit in 65536, so it goes to the start of the next chunk and the last 5536 bytes stay
  // unused.
  char* room(size_t n) {
    if (chunk_ < chunks_.size() && used_ + n <= chunks_[chunk_].size) {
      char* p = chunks_[chunk_].bytes.get() + used_;
      used_ += n;
      return p;
    }
    // An empty chunk that is merely too small is kept as the current one and replaced below; only
    // one that already holds rows is stepped past.
    if (chunk_ < chunks_.size() && used_ > 0) ++chunk_;  // the next chunk, kept or new
    used_ = 0;
    if (chunk_ == chunks_.size()) chunks_.push_back({nullptr, 0});
    Chunk& c = chunks_[chunk_];
    // Replaces the memory of a new chunk, or of one left from an earlier filling that is too
    // short. No row of the present filling points into it yet, so nothing dangles.
    if (c.size < n) {
      if (n <= kChunkBytes) {
        c.bytes = ChunkPool::take();
        c.size = kChunkBytes;
      } else {
        c.bytes.reset(new char[n]);  // a row longer than a block has one of its own size
        c.size = n;
      }
    }
    used_ = n;
    return c.bytes.get();
  }

  // rows_ points into the chunks' bytes. The vector may move its Chunk records as it grows, but
  // the bytes they own stay put, which keeps those pointers good.
  std::vector<Chunk> chunks_;
  Blocks<const char*> rows_;     // where each row starts
  size_t chunk_ = 0, used_ = 0;  // the chunk being filled, and how much of it is used
  std::vector<Cell> cells_;
};

// The word must end there: a letter or digit after it rules it out, so "Selection" is not taken
// for SELECT while "SELECT[" is. Leading blanks are skipped and case does not matter.
bool starts_with_word(const std::string& s, const char* w) {
  std::string t = trim(s);
  size_t n = std::strlen(w);
  return t.size() >= n && platform::text::equal_nocase(t.substr(0, n), w) &&
         (t.size() == n || !std::isalnum(static_cast<unsigned char>(t[n])));
}

// Splits a bound or asked-for name into (table, column): "[t].[c]", "t.c", "[t.c]",
// "[c]", "c". A single bracketed name with a dot gives both the whole and the parts.
struct NameParts {
  std::string whole;  // unquoted whole name ("t.c" for "[t.c]" and "[t].[c]")
  std::string table;  // "" when unqualified
  std::string column;
};

// Cuts the text into parts at dots outside brackets and quotes, then takes the last two as table
// and column: "a.b.c" gives table b, column c. A lone part is cut at its first dot, so "[t.c]" and
// "[t].[c]" both end as t and c with the whole "t.c". An opening bracket or quote without its
// partner runs to the end of the text.
NameParts split_name(const std::string& raw) {
  std::string s = trim(raw);
  NameParts p;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '[') {
      size_t j = s.find(']', i + 1);
      if (j == std::string::npos) j = s.size();
      parts.push_back(s.substr(i + 1, j - i - 1));
      i = j + 1;
    } else if (s[i] == '"') {
      size_t j = s.find('"', i + 1);
      if (j == std::string::npos) j = s.size();
      parts.push_back(s.substr(i + 1, j - i - 1));
      i = j + 1;
    } else if (s[i] == '.') {
      ++i;
    } else {
      size_t j = s.find('.', i);
      if (j == std::string::npos) j = s.size();
      parts.push_back(trim(s.substr(i, j - i)));
      i = j;
    }
  }
  if (parts.size() >= 2) {
    p.table = parts[parts.size() - 2];
    p.column = parts.back();
  } else if (parts.size() == 1) {
    p.column = parts[0];
    size_t dot = parts[0].find('.');
    if (dot != std::string::npos) {
      p.table = parts[0].substr(0, dot);
      p.column = parts[0].substr(dot + 1);
    }
  }
  // Rebuilt from the parts without quotes, so differently quoted spellings of one name compare
  // equal against RsColumn::name.
  p.whole = p.table.empty() ? p.column : p.table + "." + p.column;
  return p;
}

// The raw bytes of the numbers serve both as hash key in where_is and as the bookmark handed to
// callers. Two tables give 16 bytes. kNoRow goes in like an ordinary number, so a joined row with
// a missing partner still has a bookmark of its own.
std::string key_bytes(const int64_t* k, size_t n) {
  return std::string(reinterpret_cast<const char*>(k), n * sizeof(int64_t));
}

}  // namespace

// Ties a member of the derived class to a column. member is a plain pointer, so the object it
// points into must live as long as the set is open. null is kept apart from the member, because a
// pseudo-null is itself a possible value of the member's type; col is set by build.
struct CDaoRecordset::Binding {
  std::string name;
  CDaoFieldExchange::Kind kind;
  void* member;
  int col = -1;
  bool null = false;
  bool dirty = false;
  Value old;  // member value at AddNew / Edit
};

// All that belongs to one opening of the set. Open and Close replace the whole object instead of
// resetting fields, so a new field needs only a default initialiser to start fresh.
struct CDaoRecordset::Impl {
  DatabaseState* db = nullptr;
  std::shared_ptr<DatabaseState> hold;  // a closed or destroyed database gives 3420, not a crash
  int type = dbOpenDynaset;
  int options = 0;
  bool read_only = false;
  // True when a row can be named by the rowids of the tables it comes from. Such sets can be read
  // again row by row and, unless they are snapshots or read-only, updated.
  bool keyed = false;
  std::string name, sql_text;
  std::string from, where, order;  // keyed sets
  // Output names of a query over several tables and the expressions they stand for:
  // a filter, sort or find names the query's columns, as Jet reads them.
  std::vector<std::pair<std::string, std::string>> outputs;
  std::string to_outputs(const std::string& text) const;
  std::string static_sql;  // sets without keys
  std::vector<RsColumn> cols;
  std::vector<RsTable> tables;
  std::vector<JoinEquality> joins;
  // The number of tables in a set with keys, and so the count of key numbers per row; 0 otherwise.
  // Every SELECT over a set with keys puts these first, so column i of cols is statement column nk
  // + i.
  size_t nk = 0;

  Blocks<int64_t> keys;  // nk per row
  size_t width = 0;      // values per row
  // Counts deleted rows too. Rows keep their number until load_rows runs again, so positions and
  // the where_is map survive a deletion.
  long nrows = 0;
  // 0 for a row that is there, 1 for one deleted through this set, 2 for one that was found gone
  // when it was read again.
  std::vector<uint8_t> deleted;
  // The values of every row are read with the set (one pass over the data) into `arena`;
  // the row the set comes to is decoded into `decoded`.
  RowArena arena;
  uint64_t arena_stamp = kStale;  // the data generation they belong to
  std::vector<Value> decoded;
  long decoded_row = -1;
  // Rows to read again whatever the generation (Move(0), edited through the set).
  std::vector<uint8_t> reread;
  // A set that is not a snapshot reads its rows again when the data changed since: a page
  // of rows at a time.
  static constexpr long kPageRows = 256;
  struct Page {
    long first = -1;            // its first row (a multiple of kPageRows); -1 when unused
    uint64_t stamp = kStale;    // the data generation its values were read at
    uint64_t used = 0;          // when it was last used: the least recently used goes
    std::vector<Value> vals;    // `width` per row
    std::vector<uint8_t> have;  // rows whose values were read at `stamp`
  };
  // Together they cover at most 4 * 256 = 1024 rows; moving to a fifth page drops the one used
  // longest ago.
  std::array<Page, 4> pages;
  uint64_t page_clock = 0;
  std::vector<std::pair<int64_t, long>> page_keys;  // scratch of fetch_page
  std::vector<int64_t> tuple;                       // scratch of fetch_page
  // The values of row `row` as they are now, read again if need be; nullptr for a row
  // that is gone. They stay where they are until the set reads another row.
  const Value* row_values(long row);
  const Value* page_values(long row, uint64_t generation);
  const Page* page_holding(long row) const {
    for (const Page& p : pages)
      if (p.first >= 0 && row >= p.first && row < p.first + kPageRows) return &p;
    return nullptr;
  }
  // The const_cast is allowed because the page belongs to this non-const object; it only saves
  // writing the search twice.
  Page* page_holding(long row) { return const_cast<Page*>(std::as_const(*this).page_holding(row)); }
  Page& page_for(long row);
  void fetch_page(Page& p);
  bool fetch_row(long row, Value* out);
  // Makes the next look at `row` read its values again.
  void forget(long row) {
    // Both marks are needed. reread turns row_values away from the arena, whose copy is old, and
    // it stays set until the next load_rows; have is cleared so that a page holding the row
    // fetches it once more and then serves it again.
    if (static_rows()) return;
    reread[static_cast<size_t>(row)] = 1;
    if (Page* p = page_holding(row)) p->have[static_cast<size_t>(row - p->first)] = 0;
  }
  // Runs `write`, statements of this set that change rows. Any change to the data makes
  // every set read its rows again; but where nothing changed other than rows this set can
  // name (the ones written and those its triggers touched), this set's values read before
  // stay good and only those rows are read again.
  void write_through(const std::function<void()>& write);
  // Forgets the rows whose row of table `t` is `rowid`.
  void forget_base_row(size_t t, int64_t rowid);
  // A row number from 0, or -1 before the first row and nrows after the last. In an empty set bof
  // and eof are both true.
  long pos = -1;
  bool bof = true, eof = true;
  // One more than the highest row reached. GetRecordCount reports from it until MoveLast sets
  // counted_all, so a dynaset's count grows as the caller moves on.
  long visited = 0;
  bool counted_all = false;
  // Statements for reading rows again, got from the database when first needed. They contain
  // neither the sort nor the filter, so they stay right when set_index changes the order.
  std::shared_ptr<Stmt> fetch, by_range;
  std::vector<std::shared_ptr<Stmt>> by_list;  // per table: the rows whose keys of it are listed
  std::string fetch_sql;
  // Column types and origins depend on the SELECT's columns, not on its rows, so one reading
  // serves the later runs of load_rows.
  bool meta_done = false;
  bool rowid_order = false;  // one table in rowid order: a find can stop at its first hit
  // From a row's key bytes to its number, built by build_map when a find, seek or bookmark first
  // needs it.
  std::unordered_map<std::string, long> where_is;
  bool map_valid = false;

  short edit_mode = dbEditNone;
  // One value per column while an AddNew or Edit is pending, empty otherwise. Only columns flagged
  // in buf_dirty are written by Update.
  std::vector<Value> buf;
  std::vector<uint8_t> buf_dirty;
  // Counter numbers handed out during the pending AddNew, by table, so that reading the counter
  // twice gives the same number and the INSERT uses it.
  std::map<int, int64_t> reserved;
  std::string last_modified;

  std::string index_name;
  std::vector<std::pair<std::string, bool>> index_cols;
  bool pessimistic = true;
  std::vector<Binding> bindings;

  // The number the database carried when the set was opened. When the database's number has moved
  // on, the set counts as closed even if a handle is there.
  uint64_t open_id = 0;
  void check_open() const {
    if (!db || !db->db || db->open_id != open_id)
      dao_throw(dao_error::kObjectClosed,
                "Object invalid or no longer set: the record set is closed");
  }
  // The position may rest on a deleted row, because remove leaves it there; so being on a row and
  // having a record are tested one after the other.
  void need_current() const {
    check_open();
    if (!current()) dao_throw(dao_error::kNoCurrentRecord, "No current record");
    if (deleted[static_cast<size_t>(pos)])
      dao_throw(dao_error::kRecordDeleted, "Record is deleted");
  }
  void build(const std::string& source, const std::string& filter, const std::string& sort);
  void load_rows();
  void read_meta(sqlite3_stmt* st);
  bool refresh(long row) { return row_values(row) != nullptr; }  // false when the row is gone
  void go(long target, int dir);
  int column_of(const std::string& name) const;
  Value value(int col);
  int64_t reserve_counter(int table);
  void update_add();
  void update_edit();
  void remove();
  std::vector<int> one_sided() const;
  void append_row(const std::vector<int64_t>& key);
  long find(long kind, const std::string& criteria);
  bool seek(const std::string& op, const std::vector<Value>& keys);
  void set_index(const std::string& name);

  long size() const { return nrows; }
  // Says only that the position is on a row. The row may be deleted; callers that need its values
  // check that as well.
  bool current() const { return !bof && !eof && pos >= 0 && pos < size(); }
  // Snapshots have keys but keep the values read at the start, just as sets without keys do;
  // neither looks at the data generation.
  bool static_rows() const { return !keyed || type == dbOpenSnapshot; }

  std::string key_cols() const {
    std::string s;
    for (size_t t = 0; t < nk; ++t) {
      if (t) s += ", ";
      s += quote_ident(tables[t].alias) + ".rowid";
    }
    return s;
  }
  std::string col_list() const {
    std::string s;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (i) s += ", ";
      s += cols[i].expr;
    }
    // A SELECT needs at least one expression, and the key columns in front end with a comma, so an
    // empty list becomes NULL.
    return s.empty() ? "NULL" : s;
  }
  // Uses IS because the key of a missing outer-joined row is bound as NULL, and "= NULL" would
  // match nothing. For two tables and first_param 1 it gives "a".rowid IS ?1 AND "b".rowid IS ?2.
  std::string key_match(int first_param) const {
    std::string s;
    for (size_t t = 0; t < nk; ++t) {
      if (t) s += " AND ";
      s += quote_ident(tables[t].alias) + ".rowid IS ?" +
           std::to_string(first_param + static_cast<int>(t));
    }
    return s;
  }
  // Binds in the order key_match numbered the parameters, so both must get the same first_param.
  // kNoRow is turned back into NULL here.
  void bind_key(Stmt& st, long row, int first_param) const {
    for (size_t t = 0; t < nk; ++t) {
      int64_t k = keys[static_cast<size_t>(row) * nk + t];
      st.bind(first_param + static_cast<int>(t), k == kNoRow ? Value::null() : Value::integer(k));
    }
  }
  // A set with keys uses its rowids, which mean the same row after a Requery. One without keys has
  // only the row number, so its bookmark names a position.
  std::string bookmark_of(long row) const {
    if (keyed) return key_bytes(&keys[static_cast<size_t>(row) * nk], nk);
    int64_t r = row;
    return key_bytes(&r, 1);
  }
  void build_map() {
    if (map_valid) return;
    where_is.clear();
    where_is.reserve(static_cast<size_t>(size()) * 2);
    // emplace keeps the first entry, so where two rows have the same keys a bookmark leads to the
    // earlier one.
    for (long r = 0; r < size(); ++r) where_is.emplace(bookmark_of(r), r);
    map_valid = true;
  }
};

// ---------------------------------------------------------------- field exchange

void CDaoFieldExchange::exchange(LPCSTR name, Kind kind, void* member) {
  // Only records name, kind and address; values are moved later from the bindings list without
  // calling DoFieldExchange again. Calls made for another field type than outputColumn add
  // nothing. Open must have put the new Impl in place before this runs.
  if (m_nFieldType != outputColumn || op != Op::kCollect) return;
  m_prs->impl_->bindings.push_back({name ? name : "", kind, member});
  ++index_;
}

namespace {

// Moves one value between a bound member and a Value. The casts trust the kind, so the DFX
// function that recorded the address must have named the member's real type.
struct Exchanger {
  // Sets a member from a value (a NULL value gives the pseudo-null).
  static void load(CDaoFieldExchange::Kind k, void* m, const Value& v) {
    using K = CDaoFieldExchange::Kind;
    const bool n = v.is_null();
    switch (k) {
      case K::kShort:
        *static_cast<SHORT*>(m) = n ? DAO_PSEUDO_NULL_SHORT : static_cast<SHORT>(v.as_integer());
        break;
      case K::kLong:
        *static_cast<LONG*>(m) = n ? DAO_PSEUDO_NULL_LONG : static_cast<LONG>(v.as_integer());
        break;
      case K::kByte:
        *static_cast<BYTE*>(m) = n ? DAO_PSEUDO_NULL_BYTE : static_cast<BYTE>(v.as_integer());
        break;
      case K::kBool:
        *static_cast<BOOL*>(m) = n ? DAO_PSEUDO_NULL_BOOL : (v.as_integer() != 0);
        break;
      case K::kSingle:
        *static_cast<float*>(m) =
            n ? static_cast<float>(DAO_PSEUDO_NULL_DOUBLE) : static_cast<float>(v.as_real());
        break;
      case K::kDouble: *static_cast<double*>(m) = n ? DAO_PSEUDO_NULL_DOUBLE : v.as_real(); break;
      case K::kText:
        if (n)
          static_cast<CString*>(m)->clear();
        else if (v.kind == Value::Kind::kText)
          static_cast<std::string&>(*static_cast<CString*>(m)) = v.s;
        else
          *static_cast<CString*>(m) = CString(v.as_text());
        break;
      case K::kDateTime: {
        auto* d = static_cast<COleDateTime*>(m);
        if (n) {
          *d = COleDateTime();
          // The status is what marks the date as NULL, so it is set after the assignment, which
          // would otherwise overwrite it.
          d->SetStatus(COleDateTime::null);
        } else {
          *d = COleDateTime(static_cast<DATE>(v.as_real()));
        }
        break;
      }
    }
  }
  // The value a member holds.
  static Value store(CDaoFieldExchange::Kind k, const void* m) {
    using K = CDaoFieldExchange::Kind;
    switch (k) {
      case K::kShort: return Value::integer(*static_cast<const SHORT*>(m));
      case K::kLong: return Value::integer(*static_cast<const LONG*>(m));
      case K::kByte: return Value::integer(*static_cast<const BYTE*>(m));
      case K::kBool: {
        BOOL b = *static_cast<const BOOL*>(m);
        // True is stored as -1, false as 0. The pseudo-null gives 2, a value neither of them has,
        // so Update can tell a member set from NULL to true or false as changed.
        return Value::integer(b == DAO_PSEUDO_NULL_BOOL ? 2 : (b ? -1 : 0));
      }
      case K::kSingle: return Value::real(*static_cast<const float*>(m));
      case K::kDouble: return Value::real(*static_cast<const double*>(m));
      case K::kText: return Value::text(*static_cast<const CString*>(m));
      case K::kDateTime: {
        const auto* d = static_cast<const COleDateTime*>(m);
        // A date whose status is null or invalid is stored as NULL, whatever number it holds.
        if (d->GetStatus() != COleDateTime::valid) return Value::null();
        return Value::real(static_cast<DATE>(*d));
      }
    }
    return Value::null();
  }
};

}  // namespace

// This and the functions after it differ only in the kind they record, which must match the type
// of the reference. The last argument is ignored.
void DFX_Short(CDaoFieldExchange* pFX, LPCSTR name, SHORT& value, DWORD) {
  pFX->exchange(name, CDaoFieldExchange::Kind::kShort, &value);
}
void DFX_Long(CDaoFieldExchange* pFX, LPCSTR name, LONG& value, DWORD) {
  pFX->exchange(name, CDaoFieldExchange::Kind::kLong, &value);
}
void DFX_Byte(CDaoFieldExchange* pFX, LPCSTR name, BYTE& value, DWORD) {
  pFX->exchange(name, CDaoFieldExchange::Kind::kByte, &value);
}
void DFX_Bool(CDaoFieldExchange* pFX, LPCSTR name, BOOL& value, DWORD) {
  pFX->exchange(name, CDaoFieldExchange::Kind::kBool, &value);
}
void DFX_Single(CDaoFieldExchange* pFX, LPCSTR name, float& value, DWORD) {
  pFX->exchange(name, CDaoFieldExchange::Kind::kSingle, &value);
}
void DFX_Double(CDaoFieldExchange* pFX, LPCSTR name, double& value, DWORD) {
  pFX->exchange(name, CDaoFieldExchange::Kind::kDouble, &value);
}
void DFX_Text(CDaoFieldExchange* pFX, LPCSTR name, CString& value, int nPreAllocSize, DWORD) {
  // The size only reserves room in the string so that loading rows need not grow it; longer text
  // is not cut.
  if (pFX->op == CDaoFieldExchange::Op::kCollect && nPreAllocSize > 0)
    value.reserve(static_cast<size_t>(nPreAllocSize));
  pFX->exchange(name, CDaoFieldExchange::Kind::kText, &value);
}
void DFX_DateTime(CDaoFieldExchange* pFX, LPCSTR name, COleDateTime& value, DWORD) {
  pFX->exchange(name, CDaoFieldExchange::Kind::kDateTime, &value);
}

// ---------------------------------------------------------------- values and variants

namespace {

// The declared column type decides the variant's type, and the kind of the stored value is used
// only where no case covers the declared type. NULL is handled first, so the conversions below
// need not think of it.
COleVariant to_variant(const Value& v, FieldType t) {
  if (v.is_null()) {
    COleVariant n;
    n.vt = VT_NULL;
    return n;
  }
  switch (t) {
    case FieldType::kBoolean:
      // A variant boolean is -1 or 0, so another non-zero number in the table still comes out as a
      // proper true.
      return COleVariant(static_cast<SHORT>(v.as_integer() != 0 ? -1 : 0), VT_BOOL);
    case FieldType::kByte: return COleVariant(static_cast<BYTE>(v.as_integer()));
    case FieldType::kInteger: return COleVariant(static_cast<SHORT>(v.as_integer()));
    case FieldType::kLong: return COleVariant(static_cast<LONG>(v.as_integer()));
    case FieldType::kSingle: return COleVariant(static_cast<FLOAT>(v.as_real()));
    case FieldType::kDouble:
    case FieldType::kCurrency: return COleVariant(v.as_real());
    case FieldType::kDate: return COleVariant(v.as_real(), VT_DATE);
    case FieldType::kText:
    case FieldType::kMemo: return COleVariant(v.as_text().c_str());
    case FieldType::kBinary:
      return COleVariant(reinterpret_cast<const BYTE*>(v.s.data()), v.s.size());
    default: break;
  }
  switch (v.kind) {
    case Value::Kind::kInteger:
      // A 32-bit variant cannot hold a larger number, so 3000000000 goes out as the double 3e9;
      // beyond 2^53 a double no longer holds every integer exactly.
      if (v.i >= INT32_MIN && v.i <= INT32_MAX) return COleVariant(static_cast<LONG>(v.i));
      return COleVariant(static_cast<double>(v.i));
    case Value::Kind::kReal: return COleVariant(v.d);
    case Value::Kind::kText: return COleVariant(v.s.c_str());
    case Value::Kind::kBlob:
      return COleVariant(reinterpret_cast<const BYTE*>(v.s.data()), v.s.size());
    default: return COleVariant();
  }
}

// Narrower integers widen to one integer kind and floats to one real kind. A type with no case
// here throws instead of being stored as something else.
Value from_variant(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return Value::null();
    case VT_I2: return Value::integer(v.iVal);
    case VT_I4:
    case VT_INT: return Value::integer(v.lVal);
    case VT_UI1: return Value::integer(v.bVal);
    case VT_I1: return Value::integer(v.cVal);
    case VT_UI2: return Value::integer(v.uiVal);
    case VT_UI4:
    case VT_UINT: return Value::integer(v.ulVal);
    case VT_BOOL: return Value::integer(v.boolVal ? -1 : 0);
    case VT_R4: return Value::real(v.fltVal);
    // A date in a VARIANT is a double in the same union, so both types are read through dblVal.
    case VT_R8:
    case VT_DATE: return Value::real(v.dblVal);
    case VT_BSTR: return Value::text(platform::com::variant_to_utf8(v));
    case VT_ARRAY | VT_UI1: {
      void* data = nullptr;
      // These bounds give a length of 0 if the calls below leave them alone. Bounds 0 and 15 give
      // 15 - 0 + 1 = 16 bytes, and a lower bound other than 0 works the same way.
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(v.parray, 1, &lo);
      SafeArrayGetUBound(v.parray, 1, &hi);
      std::string bytes;
      if (SafeArrayAccessData(v.parray, &data) == S_OK) {
        bytes.assign(static_cast<const char*>(data), static_cast<size_t>(hi - lo + 1));
        SafeArrayUnaccessData(v.parray);
      }
      return Value::blob(bytes);
    }
    default: break;
  }
  // A variant that refers to another one is followed to the value it holds.
  if (v.vt & VT_BYREF && v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal)
    return from_variant(*v.pvarVal);
  dao_throw(dao_error::kInvalidArgument, "Invalid argument: a value of this type cannot be stored");
}

// Bookmarks travel as byte arrays; a variant with text or a number is refused before it is looked
// up.
std::string bytes_of(const VARIANT& v) {
  Value b = from_variant(v);
  if (b.kind != Value::Kind::kBlob) dao_throw(3159, "Not a valid bookmark");
  return b.s;
}

}  // namespace

// ---------------------------------------------------------------- the record set

CDaoRecordset::CDaoRecordset(CDaoDatabase* pDatabase)
    : m_pDatabase(pDatabase), impl_(std::make_unique<Impl>()) {}

CDaoRecordset::~CDaoRecordset() {
  // An exception leaving a destructor would end the program, so whatever Close throws is dropped.
  try {
    Close();
  } catch (...) {
  }
}

// Both defaults are there to be overridden: a derived class names its source here and binds its
// members in DoFieldExchange. With the empty source Open needs one as an argument.
CString CDaoRecordset::GetDefaultSQL() { return ""; }
void CDaoRecordset::DoFieldExchange(CDaoFieldExchange*) {}

// The same test as check_open, but it answers instead of throwing, so it can be asked of a set
// that was closed.
BOOL CDaoRecordset::IsOpen() const {
  return impl_->db != nullptr && impl_->db->db != nullptr && impl_->db->open_id == impl_->open_id;
}

// ---------------------------------------------------------------- building the set

namespace {

// Replaces each unqualified name in a translated filter or sort that is an output
// column of the query with that column's expression, so that a name two joined tables
// share ("package ID") or an alias ("LengthPSec") means the query's column.
std::string replace_output_names(const std::string& text,
                                 const std::vector<std::pair<std::string, std::string>>& outputs) {
  // Walks the text once, copying string literals and numbers as they are and looking up quoted and
  // bare names. With LengthPSec standing for (a.len / a.sec), "LengthPSec > 5" becomes "(a.len /
  // a.sec) > 5". The inserted expression is not scanned again, so a name inside it cannot be
  // replaced a second time.
  if (outputs.empty()) return text;
  std::string out;
  size_t i = 0;
  auto lookup = [&](const std::string& n) -> const std::string* {
    for (const auto& [name, expr] : outputs)
      if (name_equal(name, n)) return &expr;
    return nullptr;
  };
  // True for a name that must be left alone: one with a dot beside it is already qualified or is a
  // qualifier, and one with a parenthesis after it is a function call. Blanks between are skipped.
  auto beside_dot = [&](size_t begin, size_t end) {
    size_t a = begin;
    while (a > 0 && text[a - 1] == ' ') --a;
    size_t b = end;
    while (b < text.size() && text[b] == ' ') ++b;
    return (a > 0 && text[a - 1] == '.') || (b < text.size() && text[b] == '.') ||
           (b < text.size() && text[b] == '(');
  };
  while (i < text.size()) {
    const char c = text[i];
    // A literal is copied whole, or a word inside it that happens to be a column name would be
    // replaced.
    if (c == '\'') {
      const size_t j = scan_quoted(text, i).end;
      out.append(text, i, j - i);
      i = j;
    } else if (c == '"') {
      std::string n;
      const size_t j = scan_quoted(text, i, &n).end;
      const std::string* expr = beside_dot(i, j) ? nullptr : lookup(n);
      if (expr)
        out += *expr;
      else
        out.append(text, i, j - i);
      i = j;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
        ++j;
      const std::string w = text.substr(i, j - i);
      const std::string* expr = beside_dot(i, j) ? nullptr : lookup(w);
      if (expr)
        out += *expr;
      else
        out += w;
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // Letters are taken along with the digits, so the e of "1e5" is not read as a name.
      size_t j = i;
      while (j < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '.'))
        ++j;
      out.append(text, i, j - i);
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// The parentheses keep an OR on either side from binding to the AND: "a OR b" with "c" must become
// "(a OR b) AND (c)".
std::string combine_where(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return "(" + a + ") AND (" + b + ")";
}

}  // namespace

std::string CDaoRecordset::Impl::to_outputs(const std::string& text) const {
  return replace_output_names(text, outputs);
}

// Turns the source into the pieces load_rows needs: from, where, order and cols for a set with
// keys, static_sql otherwise. It reads no rows. The bindings must be collected first, since they
// decide which columns are selected, and type must be set, since it decides the order.
void CDaoRecordset::Impl::build(const std::string& source_raw, const std::string& filter_jet,
                                const std::string& sort_jet) {
  const std::string source = trim(source_raw);
  const std::string filter =
      trim(filter_jet).empty() ? "" : db->translate(filter_jet, JetContext::kExpression);
  const std::string sort =
      trim(sort_jet).empty() ? "" : db->translate(sort_jet, JetContext::kOrderBy);
  const bool is_sql = starts_with_word(source, "SELECT");
  for (const char* action :
       {"INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER", "TRANSFORM", "PARAMETERS"})
    if (starts_with_word(source, action))
      dao_throw(3219, "Invalid operation: a record set opens a table, a query or a SELECT");

  ParsedSelect p;
  std::string query_name;
  std::string translated;
  std::shared_ptr<const TableInfo> table;
  // The name and text reported to callers are the source as given, not its translation.
  sql_text = source;
  if (is_sql) {
    translated = db->translate(source, JetContext::kStatement);
    p = parse_select(translated);
    name = source;
  } else {
    name = unquote_name(source);
    // A table is looked for before a query, so where both have the name the table is opened.
    table = db->table_shared(name);
    if (!table) {
      auto q = db->query(name);
      if (!q)
        dao_throw(dao_error::kNoSuchTable, "Cannot find the input table or query '" + name + "'");
      query_name = name;
      translated = q->translated;
      p = q->parsed;
    }
  }
  if (type == dbOpenTable && !table)
    dao_throw(3219, "Invalid operation: a table-type record set opens a table");

  cols.clear();
  outputs.clear();
  tables.clear();
  joins.clear();
  if (table) {
    keyed = true;
    tables.push_back({table->name, table->name, false, table->counter, table});
    from = quote_ident(table->name);
    where = filter;
    order = sort;
    // With no sort asked for, rows are put in rowid order and the flag says so, which lets find
    // ask for the next match instead of gathering them all. A table-type set gets its order at the
    // end of build.
    if (order.empty() && type != dbOpenTable) {
      order = quote_ident(table->name) + ".rowid";
      rowid_order = true;
    }
    const std::string q = quote_ident(table->name) + ".";
    // Without bindings the set has every column of the table; with them it has just the bound
    // columns, in binding order, and a column not bound cannot be reached by name.
    if (bindings.empty()) {
      for (const ColumnInfo& c : table->columns) cols.push_back({c.name, q + quote_ident(c.name)});
    } else {
      for (Binding& b : bindings) {
        NameParts np = split_name(b.name);
        const ColumnInfo* hit = nullptr;
        for (const ColumnInfo& c : table->columns)
          if (name_equal(c.name, np.column) &&
              (np.table.empty() || name_equal(np.table, table->name)))
            hit = &c;
        // A second look with the whole name, for a column whose own name contains a dot: "[a.b]"
        // was split into table a and column b, and fits no table a.
        if (!hit)
          for (const ColumnInfo& c : table->columns)
            if (name_equal(c.name, np.whole)) hit = &c;
        if (!hit)
          dao_throw(dao_error::kItemNotFound, "Item not found in this collection: " + b.name);
        b.col = static_cast<int>(cols.size());
        cols.push_back({np.whole, q + quote_ident(hit->name)});
      }
    }
  } else {
    // The set gets keys only if the SELECT was parsed, is simple and names base tables alone. A
    // query over another query fails the check below and is opened without keys, so it cannot be
    // updated.
    bool all_tables = p.ok && p.simple;
    if (all_tables)
      for (const TableRef& r : p.tables)
        if (!db->table(r.name)) all_tables = false;
    keyed = all_tables;
    if (keyed) {
      for (const TableRef& r : p.tables) {
        auto info = db->table_shared(r.name);
        tables.push_back({info->name, r.alias, r.nullable, info->counter, info});
      }
      joins = p.joins;
      from = p.from;
      outputs.clear();
      if (tables.size() > 1)
        for (size_t k = 0; k < p.items.size(); ++k)
          if (!p.items[k].star && (!p.items[k].alias.empty() || !p.items[k].table.empty()))
            outputs.emplace_back(p.output_name(k), "(" + p.items[k].expr + ")");
      where = combine_where(p.where, replace_output_names(filter, outputs));
      // A sort given by the caller takes the place of the query's own ORDER BY; the filter, in
      // contrast, is added to the query's WHERE.
      order = sort.empty() ? p.order : replace_output_names(sort, outputs);
      if (bindings.empty()) {
        for (size_t k = 0; k < p.items.size(); ++k) {
          const SelectItem& it = p.items[k];
          if (!it.star) {
            cols.push_back({p.output_name(k), it.expr});
            continue;
          }
          // A star is expanded here because every column needs its own expression. "t.*" takes the
          // columns of that alias only; a bare "*" over several tables names them "alias.column",
          // over one table just "column".
          for (const RsTable& t : tables) {
            if (!it.table.empty() && !name_equal(it.table, t.alias)) continue;
            for (const ColumnInfo& c : t.info->columns)
              cols.push_back(
                  {it.table.empty() && tables.size() > 1 ? t.alias + "." + c.name : c.name,
                   quote_ident(t.alias) + "." + quote_ident(c.name)});
          }
        }
        // Names that now occur twice (a star beside a named column) take their table.
        for (size_t i = 0; i < cols.size(); ++i)
          for (size_t j = i + 1; j < cols.size(); ++j)
            if (name_equal(cols[i].name, cols[j].name)) {
              // Only the later of the two is renamed, and only if its expression names a table: a
              // second "ID" from B.ID becomes "B.ID" and the first keeps its name.
              NameParts a = split_name(cols[j].expr);
              if (!a.table.empty()) cols[j].name = a.table + "." + a.column;
            }
      } else {
        for (Binding& b : bindings) {
          NameParts np = split_name(b.name);
          std::string expr;
          // The bound name is compared with the output name, whole or, when unqualified, by
          // column, and then with the item's own table and column. The first item that fits gives
          // the expression.
          for (size_t k = 0; k < p.items.size() && expr.empty(); ++k) {
            if (p.items[k].star) continue;
            const std::string out = p.output_name(k);
            if (name_equal(out, np.whole) || (np.table.empty() && name_equal(out, np.column)) ||
                (!np.table.empty() && name_equal(p.items[k].table, np.table) &&
                 name_equal(p.items[k].column, np.column)))
              expr = p.items[k].expr;
          }
          // A bound name that is not among the query's items is taken as a column of its tables.
          // If no such column exists, the error comes when load_rows prepares the statement.
          if (expr.empty())
            expr = np.table.empty() ? quote_ident(np.column)
                                    : quote_ident(np.table) + "." + quote_ident(np.column);
          b.col = static_cast<int>(cols.size());
          cols.push_back({np.whole, expr});
        }
      }
    } else {
      std::string base =
          query_name.empty() ? translated : "SELECT * FROM " + quote_ident(query_name);
      // The base is wrapped in an outer SELECT, so that filter and sort see its output columns and
      // cannot disturb its own clauses.
      if (!filter.empty() || !sort.empty()) {
        base = "SELECT * FROM (" + base + ")";
        if (!filter.empty()) base += " WHERE (" + filter + ")";
        if (!sort.empty()) base += " ORDER BY " + sort;
      }
      static_sql = base;
      // Prepared now only to learn the columns; load_rows asks for the same text again and runs
      // it.
      auto kept = db->cached(static_sql);
      Stmt& st = *kept;
      for (int i = 0; i < st.column_count(); ++i) {
        RsColumn c;
        c.name = sqlite3_column_name(st.get(), i);
        const char* decl = sqlite3_column_decltype(st.get(), i);
        const char* ot = sqlite3_column_table_name(st.get(), i);
        const char* oc = sqlite3_column_origin_name(st.get(), i);
        c.type = field_type_of(decl ? decl : "");
        c.otable = ot ? ot : "";
        c.origin = oc ? oc : "";
        cols.push_back(c);
      }
      // Same-named columns of different tables are named "table.column".
      for (size_t i = 0; i < cols.size(); ++i)
        for (size_t j = 0; j < cols.size(); ++j)
          if (i != j && name_equal(cols[i].name, cols[j].name) && !cols[i].otable.empty() &&
              !name_equal(cols[i].otable, cols[j].otable)) {
            cols[i].name = cols[i].otable + "." + cols[i].name;
            break;
          }
      for (Binding& b : bindings) {
        NameParts np = split_name(b.name);
        int hit = -1;
        // Tries three readings in turn and stops at the first hit: the full output name, then the
        // column it comes from with its table, then the bare column name. The loops stop once hit
        // is 0 or more, so an earlier reading wins.
        for (size_t i = 0; i < cols.size() && hit < 0; ++i)
          if (name_equal(cols[i].name, np.whole)) hit = static_cast<int>(i);
        for (size_t i = 0; i < cols.size() && hit < 0; ++i) {
          const char* ot = sqlite3_column_table_name(st.get(), static_cast<int>(i));
          const char* oc = sqlite3_column_origin_name(st.get(), static_cast<int>(i));
          if (oc && name_equal(oc, np.column) &&
              (np.table.empty() || (ot && name_equal(ot, np.table))))
            hit = static_cast<int>(i);
        }
        for (size_t i = 0; i < cols.size() && hit < 0; ++i)
          if (name_equal(cols[i].name, np.column)) hit = static_cast<int>(i);
        if (hit < 0)
          dao_throw(dao_error::kItemNotFound, "Item not found in this collection: " + b.name);
        b.col = hit;
      }
    }
  }
  nk = keyed ? tables.size() : 0;
  // A table-type set is ordered by the current index, or by rowid while none is set. Right after
  // Open there is none, because the Impl is new.
  if (keyed && type == dbOpenTable) {
    std::string o;
    for (const auto& [c, desc] : index_cols)
      o += (o.empty() ? "" : ", ") + quote_ident(c) + (desc ? " DESC" : "");
    order = o.empty() ? quote_ident(tables[0].name) + ".rowid" : o;
  }
}

// Needs a prepared statement that starts with the nk key columns, which is why column i is read at
// nk + i. It works before the first step.
void CDaoRecordset::Impl::read_meta(sqlite3_stmt* stp) {
  // Types and origins of the columns, from SQLite's own view of the statement.
  for (size_t i = 0; i < cols.size(); ++i) {
    const int k = static_cast<int>(nk + i);
    const char* decl = sqlite3_column_decltype(stp, k);
    const char* ot = sqlite3_column_table_name(stp, k);
    const char* oc = sqlite3_column_origin_name(stp, k);
    cols[i].type = field_type_of(decl ? decl : "");
    // A computed column has no origin. Its table stays -1, so it can be read but not written.
    if (!ot || !oc) continue;
    // The alias of a table that appears once; the first use otherwise.
    for (size_t t = 0; t < tables.size(); ++t) {
      if (name_equal(tables[t].name, ot)) {
        NameParts np = split_name(cols[i].expr);
        // SQLite reports the table's name, not the alias. When a table is joined with itself, the
        // alias in the expression decides: for "b"."x" with aliases a and b of one table, t = 0 is
        // passed over because a later table has the alias b.
        if (!np.table.empty() && !name_equal(np.table, tables[t].alias) && tables.size() > 1) {
          bool other = false;
          for (size_t u = t + 1; u < tables.size(); ++u)
            if (name_equal(tables[u].alias, np.table)) other = true;
          if (other) continue;
        }
        cols[i].table = static_cast<int>(t);
        cols[i].origin = oc;
        cols[i].otable = ot;
        // The counter is reported as a Long whatever type its declaration gives.
        if (name_equal(oc, tables[t].counter)) cols[i].type = FieldType::kLong;
        for (const ColumnInfo& c : tables[t].info->columns)
          if (name_equal(c.name, oc)) cols[i].not_null = c.not_null;
        break;
      }
    }
  }
}

// Runs the set's SELECT and puts it on its first row, or at bof and eof together when there is
// none. Row numbers and pages from before are void afterwards, so all that is indexed by row is
// reset here. The members are not touched; callers follow with load_members.
void CDaoRecordset::Impl::load_rows() {
  keys.reset(nk);
  nrows = 0;
  width = cols.size();
  deleted.clear();
  reread.clear();
  map_valid = false;
  arena.clear();
  decoded_row = -1;
  for (Page& p : pages) p.first = -1;
  if (keyed) {
    std::string sql = "SELECT " + key_cols() + ", " + col_list() + " FROM " + from;
    if (!where.empty()) sql += " WHERE " + where;
    if (!order.empty()) sql += " ORDER BY " + order;
    auto kept = db->cached(sql);
    Stmt& st = *kept;
    sqlite3_stmt* s = st.get();
    // The statement must be prepared before its columns can be described, and by_list needs its nk
    // places before fetch_page looks into it.
    if (!meta_done) {
      read_meta(s);
      by_list.assign(nk, nullptr);
      meta_done = true;
    }
    while (st.step()) {
      for (size_t t = 0; t < nk; ++t) {
        // An outer join gives NULL for the rowid of a missing partner, and an integer array needs
        // a marker for that.
        sqlite3_value* k = sqlite3_column_value(s, static_cast<int>(t));
        keys.push_back(sqlite3_value_type(k) == SQLITE_NULL ? kNoRow : sqlite3_value_int64(k));
      }
      arena.append(s, static_cast<int>(nk), static_cast<int>(width));
      ++nrows;
    }
    // The statement is shared through the database's cache, so it is put back for its next user
    // here.
    st.reset();
    // Only the keys are asked for, without the set's filter. A row edited so that it no longer
    // meets the filter therefore stays in the set until the next load_rows.
    fetch_sql =
        "SELECT " + key_cols() + ", " + col_list() + " FROM " + from + " WHERE " + key_match(1);
  } else {
    auto kept = db->cached(static_sql);
    Stmt& st = *kept;
    const int nc = st.column_count();
    while (st.step()) {
      arena.append(st.get(), 0, nc);
      ++nrows;
    }
    st.reset();
  }
  // The values belong to the data as the read just made saw it.
  arena_stamp = db->generation();
  deleted.assign(static_cast<size_t>(nrows), 0);
  reread.assign(static_cast<size_t>(nrows), 0);
  counted_all = false;
  if (nrows == 0) {
    // Like the values in the other branch, these keep to the rule that current() is true exactly
    // when there is a row under pos.
    pos = -1;
    bof = eof = true;
    visited = 0;
  } else {
    pos = 0;
    bof = eof = false;
    visited = 1;
  }
}

// The single way to a row's values; nullptr means the row is gone. Snapshots and sets without keys
// decode from the arena. Other sets do so only while the data generation is the arena's and the
// row is neither marked for rereading nor added after the arena was filled; otherwise a page
// serves it. The caller must copy what it wants to keep past the next call.
const Value* CDaoRecordset::Impl::row_values(long row) {
  if (deleted[static_cast<size_t>(row)]) return nullptr;
  if (!static_rows()) {
    const uint64_t g = db->generation();
    if (g != arena_stamp || static_cast<size_t>(row) >= arena.size() ||
        reread[static_cast<size_t>(row)])
      return page_values(row, g);
  }
  if (decoded_row != row) {
    arena.decode(static_cast<size_t>(row), width, decoded);
    decoded_row = row;
  }
  return decoded.data();
}

// Serves a row that the arena cannot. A page with another stamp is refilled, either in one query
// or, while the arena is still good, row by row on demand. A row that even its own keys no longer
// find is marked deleted, which spares later calls the query.
const Value* CDaoRecordset::Impl::page_values(long row, uint64_t generation) {
  Page& p = page_for(row);
  if (p.stamp != generation) {
    if (arena_stamp == generation) {
      // The rows read with the set are still good: only those written since are read again,
      // each by itself.
      std::fill(p.have.begin(), p.have.end(), 0);
      p.stamp = generation;
    } else {
      fetch_page(p);
    }
  }
  const size_t i = static_cast<size_t>(row - p.first);
  Value* values = p.vals.data() + i * width;
  if (p.have[i]) return values;
  // Not among the page's rows (added since, or its join changed): by its keys alone.
  if (fetch_row(row, values)) {
    p.have[i] = 1;
    return values;
  }
  deleted[static_cast<size_t>(row)] = 2;
  return nullptr;
}

CDaoRecordset::Impl::Page& CDaoRecordset::Impl::page_for(long row) {
  // Rounds down to a multiple of 256: row 300 gives 300 - 44 = 256, so that page covers rows 256
  // to 511.
  const long first = row - row % kPageRows;
  Page* page = nullptr;
  for (Page& p : pages) {
    if (p.first == first) {
      page = &p;
      break;
    }
  }
  if (!page) {
    // Takes a page not in use, or else the one with the lowest clock value, which was used longest
    // ago.
    page = &pages[0];
    for (Page& p : pages)
      if (p.first < 0 || p.used < page->used) page = &p;
    page->first = first;
    // The stale stamp makes page_values fill the page; without it the former page's values could
    // pass for these rows.
    page->stamp = kStale;
    page->have.assign(static_cast<size_t>(kPageRows), 0);
  }
  // Room for the rows the set has now (a set grows when rows are added through it).
  const size_t rows = static_cast<size_t>(std::min(kPageRows, nrows - first));
  if (page->vals.size() < rows * width) page->vals.resize(rows * width);
  page->used = ++page_clock;
  return *page;
}

// Reads one row by its complete key into out, which must have room for width values. It returns
// false, leaving out alone, when no such joined row exists any more.
bool CDaoRecordset::Impl::fetch_row(long row, Value* out) {
  if (!fetch) fetch = db->cached(fetch_sql);
  Stmt& f = *fetch;
  f.reset();
  // Parameter 1 is where key_match(1) started in load_rows when fetch_sql was put together.
  bind_key(f, row, 1);
  const bool found = f.step();
  if (found)
    for (size_t i = 0; i < width; ++i) f.column_into(static_cast<int>(nk + i), out[i]);
  f.reset();
  return found;
}

// Refills a page with one query, by range or by list, and sets have for each row it finds. Rows it
// misses are not declared gone here; page_values asks for them singly.
void CDaoRecordset::Impl::fetch_page(Page& p) {
  std::fill(p.have.begin(), p.have.end(), 0);
  const long end = std::min(p.first + kPageRows, nrows);
  // The page's rows are picked by their keys of one table that every row has: the one
  // with the most different keys among them, so that few other rows come along.
  // page_keys: (key, row) in key order.
  int best = -1;
  size_t best_distinct = 0;
  for (size_t t = 0; t < nk; ++t) {
    // A row whose partner in such a table is missing has no key there and would not be found by
    // it.
    if (tables[t].nullable) continue;
    tuple.clear();
    for (long r = p.first; r < end; ++r) {
      const int64_t k = keys[static_cast<size_t>(r) * nk + t];
      if (!deleted[static_cast<size_t>(r)] && k != kNoRow) tuple.push_back(k);
    }
    // Counts the different keys. If 256 joined rows hold 256 keys of one table and 10 of the
    // other, the first is chosen: asking by the 10 could bring many joined rows that are not on
    // this page.
    std::sort(tuple.begin(), tuple.end());
    const size_t distinct =
        static_cast<size_t>(std::unique(tuple.begin(), tuple.end()) - tuple.begin());
    if (distinct > best_distinct) {
      best = static_cast<int>(t);
      best_distinct = distinct;
    }
  }
  // best stays -1 when no row of the page has a usable key, for instance when all are deleted;
  // there is then nothing to ask for, and front() below would have no element.
  if (best >= 0) {
    const size_t t = static_cast<size_t>(best);
    page_keys.clear();
    for (long r = p.first; r < end; ++r) {
      const int64_t k = keys[static_cast<size_t>(r) * nk + t];
      if (!deleted[static_cast<size_t>(r)] && k != kNoRow) page_keys.emplace_back(k, r);
    }
    std::sort(page_keys.begin(), page_keys.end());
    // The range is used when its span is below twice the number of keys plus 64. With 100 keys the
    // limit is 264, so keys 1000 to 1263 are read as a run and 1000 to 1264 by list. The
    // subtraction is unsigned because the distance between two int64_t can overflow a signed one.
    const int64_t lo = page_keys.front().first, hi = page_keys.back().first;
    const std::string rowid = quote_ident(tables[t].alias) + ".rowid";
    Stmt* st = nullptr;
    // One table whose rows lie close together: read them as one run of the table.
    // Otherwise: by the list of the page's keys.
    if (nk == 1 &&
        static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) < 2 * page_keys.size() + 64) {
      if (!by_range)
        by_range = db->cached("SELECT " + key_cols() + ", " + col_list() + " FROM " + from +
                              " WHERE " + rowid + " BETWEEN ?1 AND ?2");
      st = by_range.get();
      st->reset();
      sqlite3_bind_int64(st->get(), 1, lo);
      sqlite3_bind_int64(st->get(), 2, hi);
    } else {
      if (!by_list[t]) {
        std::string sql = "SELECT " + key_cols() + ", " + col_list() + " FROM " + from + " WHERE " +
                          rowid + " IN (";
        // The text always has 256 parameters, so one prepared statement fits a page of any length.
        for (long i = 1; i <= kPageRows; ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
        by_list[t] = db->cached(sql + ")");
      }
      st = by_list[t].get();
      st->reset();
      // Each different key is bound once. Whatever the parameters after the last one hold, rows
      // they bring have no entry in page_keys and drop out below.
      int n = 0;
      for (size_t i = 0; i < page_keys.size(); ++i)
        if (i == 0 || page_keys[i].first != page_keys[i - 1].first)
          sqlite3_bind_int64(st->get(), ++n, page_keys[i].first);
    }
    sqlite3_stmt* s = st->get();
    tuple.resize(nk);
    while (st->step()) {
      for (size_t k = 0; k < nk; ++k)
        tuple[k] = sqlite3_column_type(s, static_cast<int>(k)) == SQLITE_NULL
                       ? kNoRow
                       : sqlite3_column_int64(s, static_cast<int>(k));
      // Finds the page's rows with this key. The comparison looks at the key alone, so the 0
      // paired with it plays no part.
      auto range =
          std::equal_range(page_keys.begin(), page_keys.end(), std::make_pair(tuple[t], 0L),
                           [](const auto& a, const auto& b) { return a.first < b.first; });
      for (auto it = range.first; it != range.second; ++it) {
        const long r = it->second;
        // In a join several rows share the key of table t, so the remaining keys must agree too
        // before the values are taken for row r.
        if (!std::equal(tuple.begin(), tuple.end(), &keys[static_cast<size_t>(r) * nk])) continue;
        Value* out = p.vals.data() + static_cast<size_t>(r - p.first) * width;
        for (size_t i = 0; i < width; ++i) st->column_into(static_cast<int>(nk + i), out[i]);
        p.have[static_cast<size_t>(r - p.first)] = 1;
      }
    }
    st->reset();
  }
  // The generation the page's values belong to: reading began a read of the file, which
  // takes in what other connections committed before it.
  p.stamp = db->generation();
}

namespace {
// Asks SQLite for the version number of the main database's contents, which a commit changes. It
// stays 0 if the call does not fill it in.
unsigned data_version(sqlite3* db) {
  unsigned version = 0;
  sqlite3_file_control(db, nullptr, SQLITE_FCNTL_DATA_VERSION, &version);
  return version;
}
}  // namespace

// Each early return after the write leaves the stamps as they were; they then differ from the new
// generation, so every row is read again. That is the fallback whenever the changes cannot be
// fully accounted for, and a new case that is not understood should return as well.
void CDaoRecordset::Impl::write_through(const std::function<void()>& write) {
  if (static_rows()) return write();
  Connection& c = *db->conn;
  if (c.changes) return write();  // a write inside another set's: that one decides
  const uint64_t before = db->generation();
  const unsigned version = data_version(db->db);
  const int64_t counted = sqlite3_total_changes64(db->db);
  std::vector<Connection::RowChange> changes;
  // The list is a local variable, so the pointer must be cleared on the way out, by exception too,
  // or a later change would be recorded into a list that no longer exists.
  c.changes = &changes;
  try {
    write();
  } catch (...) {
    c.changes = nullptr;
    throw;
  }
  c.changes = nullptr;
  // The file's version moves once for a commit of our own (outside a transaction); any
  // other move is another connection's commit.
  if (data_version(db->db) - version != (sqlite3_get_autocommit(db->db) ? 1u : 0u)) return;
  // Rows removed without a word to the hook (a whole table emptied at once).
  if (sqlite3_total_changes64(db->db) - counted != static_cast<int64_t>(changes.size())) return;
  for (const Connection::RowChange& change : changes) {
    bool named = false;
    for (size_t t = 0; t < nk; ++t) {
      if (!name_equal(tables[t].name, change.table)) continue;
      named = true;
      // A row added to a table of a join can join rows of the set that had none.
      if (change.op == SQLITE_INSERT && nk > 1) return;
      // A row inserted into the set's only table changes no row already read, so there is nothing
      // to forget.
      if (change.op != SQLITE_INSERT) forget_base_row(t, change.rowid);
    }
    // A table the set reads some other way (in its filter, say): nothing is known.
    if (!named && (lower(from + " " + where + " " + col_list()).find(lower(change.table)) !=
                   std::string::npos))
      return;
  }
  const uint64_t after = db->generation();
  // Only values that were current just before the write are carried over to the new generation. A
  // page that was already behind keeps its old stamp and is filled again.
  for (Page& p : pages)
    if (p.stamp == before) p.stamp = after;
  if (arena_stamp == before) arena_stamp = after;
}

void CDaoRecordset::Impl::forget_base_row(size_t t, int64_t rowid) {
  // In a join one base row can be part of many rows of the set, so without the shortcut below all
  // rows are searched and each match is marked.
  auto key = [&](long r) { return keys[static_cast<size_t>(r) * nk + t]; };
  if (nk == 1 && current() && key(pos) == rowid) return forget(pos);  // its keys are unique
  for (long r = 0; r < nrows; ++r)
    if (key(r) == rowid) forget(r);
}

// Comes to rest on the first row from target, in steps of dir, that still exists. With row 3 of 0
// to 4 gone, go(3, +1) ends on 4 and go(3, -1) on 2. Running off the end gives eof, off the start
// bof. With dir 0 only target is tried, and if it is gone the position becomes bof.
void CDaoRecordset::Impl::go(long target, int dir) {
  const long n = size();
  while (target >= 0 && target < n) {
    if (refresh(target)) {
      pos = target;
      bof = eof = false;
      visited = std::max(visited, target + 1);
      return;
    }
    if (dir == 0) break;
    target += dir;
  }
  if (target >= n) {
    pos = n;
    eof = true;
    bof = n == 0;
  } else {
    pos = -1;
    bof = true;
    eof = n == 0;
  }
}

// Looks first for the output name, then for the column of origin, where a qualifier may be the
// table or its alias, and last, for a qualified name, for the column part alone. The order
// matters: an alias that equals some other column's origin must win. Returns -1 when nothing fits.
int CDaoRecordset::Impl::column_of(const std::string& raw) const {
  NameParts np = split_name(raw);
  for (size_t i = 0; i < cols.size(); ++i)
    if (name_equal(cols[i].name, np.whole)) return static_cast<int>(i);
  for (size_t i = 0; i < cols.size(); ++i) {
    const RsColumn& c = cols[i];
    if (c.origin.empty() || !name_equal(c.origin, np.column)) continue;
    if (np.table.empty() || name_equal(c.otable, np.table) ||
        (c.table >= 0 && name_equal(tables[static_cast<size_t>(c.table)].alias, np.table)))
      return static_cast<int>(i);
  }
  if (np.table.empty()) return -1;
  for (size_t i = 0; i < cols.size(); ++i)
    if (name_equal(cols[i].name, np.column)) return static_cast<int>(i);
  return -1;
}

// While an edit is pending the answer comes from the buffer, otherwise from the current row.
// Members changed but not yet passed through Update are not seen here.
Value CDaoRecordset::Impl::value(int col) {
  check_open();
  if (col < 0 || static_cast<size_t>(col) >= cols.size())
    dao_throw(dao_error::kItemNotFound, "Item not found in this collection");
  if (edit_mode != dbEditNone) {
    const RsColumn& c = cols[static_cast<size_t>(col)];
    // Reading an untouched counter during AddNew reserves its number at once, so a caller can use
    // it for related records before Update. buf_dirty stays 0; update_add adds the number from
    // reserved.
    if (edit_mode == dbEditAdd && c.table >= 0 && !buf_dirty[static_cast<size_t>(col)] &&
        !tables[static_cast<size_t>(c.table)].counter.empty() &&
        name_equal(c.origin, tables[static_cast<size_t>(c.table)].counter))
      buf[static_cast<size_t>(col)] = Value::integer(reserve_counter(c.table));
    return buf[static_cast<size_t>(col)];
  }
  need_current();
  const Value* row = row_values(pos);
  if (!row) dao_throw(dao_error::kRecordDeleted, "Record is deleted");
  return row[col];
}

// Hands out one number per table for the pending edit. With autoincrement the table's sequence
// moves at once, so a cancelled AddNew leaves a gap; otherwise the next number after the highest
// rowid is only computed, 1 for an empty table.
int64_t CDaoRecordset::Impl::reserve_counter(int t) {
  auto it = reserved.find(t);
  if (it != reserved.end()) return it->second;
  const RsTable& tb = tables[static_cast<size_t>(t)];
  const std::string max_rowid = "(SELECT ifnull(max(rowid), 0) FROM " + quote_ident(tb.name) + ")";
  int64_t id = 0;
  if (tb.info->autoincrement) {
    // One statement each, so two processes never get the same number.
    auto upp = db->cached("UPDATE sqlite_sequence SET seq = max(seq, " + max_rowid +
                          ") + 1 WHERE name = ?1 RETURNING seq");
    Stmt& up = *upp;
    up.bind(1, Value::text(tb.name));
    // With a stored sequence of 7 and a highest rowid of 9 this gives max(7, 9) + 1 = 10. The loop
    // steps the statement to its end so that it is complete before it is reset.
    if (up.step()) {
      id = up.column(0).as_integer();
      while (up.step()) {
      }
      up.reset();
    } else {
      // The table has no row in sqlite_sequence yet, so the UPDATE returned nothing; this makes
      // the row with the number being handed out.
      Stmt ins(db->db, "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, " + max_rowid +
                           " + 1 RETURNING seq");
      ins.bind(1, Value::text(tb.name));
      ins.step();
      id = ins.column(0).as_integer();
      while (ins.step()) {
      }
    }
  } else {
    Stmt s(db->db, "SELECT " + max_rowid + " + 1");
    s.step();
    id = s.column(0).as_integer();
  }
  reserved[t] = id;
  return id;
}

// Flags the tables whose join columns include a whole unique key, so that a row of the other table
// meets at most one of theirs. With orders.customer = customers.id and id the counter, customers
// is flagged and orders is not. update_add inserts the flagged ones first, and remove spares them.
std::vector<int> CDaoRecordset::Impl::one_sided() const {
  std::vector<int> one(tables.size(), 0);
  auto idx = [&](const std::string& alias) {
    for (size_t t = 0; t < tables.size(); ++t)
      if (name_equal(tables[t].alias, alias)) return static_cast<int>(t);
    return -1;
  };
  // Columns of each table that join it to each other table.
  std::map<std::pair<int, int>, std::vector<std::string>> sides;
  for (const JoinEquality& j : joins) {
    int a = idx(j.left_table), b = idx(j.right_table);
    if (a < 0 || b < 0 || a == b) continue;
    // Each equality is entered from both ends; several equalities between two tables add up, so a
    // key of two columns can be covered by two of them.
    sides[{a, b}].push_back(j.left_column);
    sides[{b, a}].push_back(j.right_column);
  }
  for (const auto& side : sides) {
    const std::pair<int, int>& ab = side.first;
    const std::vector<std::string>& columns = side.second;
    // Being the "one" side of an optional (outer-joined) row does not protect a table.
    if (tables[static_cast<size_t>(ab.second)].nullable) continue;
    const TableInfo* info = tables[static_cast<size_t>(ab.first)].info.get();
    // Every column of the key must be among the join columns; an empty key covers nothing, or it
    // would make any table unique.
    auto covered = [&](const std::vector<std::string>& key) {
      for (const std::string& k : key) {
        bool in = false;
        for (const std::string& c : columns) in = in || name_equal(c, k);
        if (!in) return false;
      }
      return !key.empty();
    };
    bool unique = !info->counter.empty() && covered({info->counter});
    for (const auto& key : info->unique_keys) unique = unique || covered(key);
    if (unique) one[static_cast<size_t>(ab.first)] = 1;
  }
  return one;
}

// Puts a new row at the end of the set, whatever its sort order. key must have nk numbers. The
// flag arrays grow before forget is called, since it writes to the new row's entry.
void CDaoRecordset::Impl::append_row(const std::vector<int64_t>& key) {
  for (int64_t k : key) keys.push_back(k);
  ++nrows;
  deleted.push_back(0);
  reread.push_back(0);
  forget(nrows - 1);
  if (map_valid) where_is.emplace(bookmark_of(size() - 1), size() - 1);
  // Its values are read when the set first comes to it.
}

// Sorts the filled columns by table, inserts one row per table concerned, and then adds the joined
// result to the set. It relies on write_through being around it and on buf and reserved still
// being there, so end_edit must come afterwards.
void CDaoRecordset::Impl::update_add() {
  std::map<int, std::vector<std::pair<std::string, Value>>> per;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (!buf_dirty[i]) continue;
    if (cols[i].table < 0) dao_throw(3164, "Field '" + cols[i].name + "' cannot be updated");
    per[cols[i].table].emplace_back(cols[i].origin, buf[i]);
  }
  // Indexing creates an empty entry, so a table of which only the counter was read gets its row
  // too. With nothing set at all, the first table gets a row of defaults.
  for (const auto& [t, id] : reserved) per[t];
  if (per.empty()) per[0];
  const std::vector<int> one = one_sided();
  std::vector<int> order_;
  // The "one" sides go first, because a row on the "many" side may need a value, such as a new
  // counter, from the row it refers to.
  for (const auto& [t, f] : per)
    if (one[static_cast<size_t>(t)]) order_.push_back(t);
  for (const auto& [t, f] : per)
    if (!one[static_cast<size_t>(t)]) order_.push_back(t);

  auto idx = [&](const std::string& alias) {
    for (size_t t = 0; t < tables.size(); ++t)
      if (name_equal(tables[t].alias, alias)) return static_cast<int>(t);
    return -1;
  };
  std::map<int, int64_t> new_rowid;
  std::map<std::pair<int, std::string>, Value> written;  // (table, lower column) -> value
  for (int t : order_) {
    auto fields = per[t];
    const RsTable& tb = tables[static_cast<size_t>(t)];
    auto has = [&](const std::string& c) {
      for (const auto& f : fields)
        if (name_equal(f.first, c)) return true;
      return false;
    };
    auto r = reserved.find(t);
    // A counter value set by the caller takes precedence over the reserved number.
    if (r != reserved.end() && !has(tb.counter))
      fields.emplace_back(tb.counter, Value::integer(r->second));
    // A join column takes the value of its partner in a row inserted before.
    for (const JoinEquality& j : joins) {
      for (int side = 0; side < 2; ++side) {
        const int me = idx(side ? j.right_table : j.left_table),
                  other = idx(side ? j.left_table : j.right_table);
        const std::string& my_col = side ? j.right_column : j.left_column;
        const std::string& other_col = side ? j.left_column : j.right_column;
        // Fills my_col only when the equality concerns this table, the partner was inserted a
        // moment ago and the caller gave no value. If customers got id 12, orders.customer becomes
        // 12 without being set.
        if (me != t || other < 0 || !new_rowid.count(other) || has(my_col)) continue;
        auto w = written.find({other, lower(other_col)});
        if (w != written.end()) fields.emplace_back(my_col, w->second);
      }
    }
    std::string sql = "INSERT INTO " + quote_ident(tb.name);
    if (fields.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names, params;
      for (size_t i = 0; i < fields.size(); ++i) {
        names += (i ? ", " : "") + quote_ident(fields[i].first);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
      }
      sql += " (" + names + ") VALUES (" + params + ")";
    }
    auto insp = db->cached(sql);
    Stmt& ins = *insp;
    for (size_t i = 0; i < fields.size(); ++i) ins.bind(static_cast<int>(i + 1), fields[i].second);
    ins.step();
    ins.reset();
    // Must be read before any other insert on this connection, since SQLite keeps only the latest
    // rowid.
    const int64_t rowid = sqlite3_last_insert_rowid(db->db);
    new_rowid[t] = rowid;
    for (const auto& f : fields) written[{t, lower(f.first)}] = f.second;
    // Recorded even if the number was not reserved, so that a table inserted later can still take
    // it through the join.
    if (!tb.counter.empty()) written[{t, lower(tb.counter)}] = Value::integer(rowid);
  }
  if (nk == 1) {
    std::vector<int64_t> key{new_rowid.begin()->second};
    append_row(key);
    last_modified = bookmark_of(size() - 1);
    return;
  }
  // Where the new row stands in the join.
  std::string sql = "SELECT " + key_cols() + " FROM " + from + " WHERE ";
  // Looks for the joined row that contains every row just inserted. The set's filter is left out,
  // so the new record joins the set even if it does not meet the filter.
  int n = 0;
  for (const auto& [t, rowid] : new_rowid)
    sql += std::string(n++ ? " AND " : "") + quote_ident(tables[static_cast<size_t>(t)].alias) +
           ".rowid = " + std::to_string(rowid);
  Stmt find(db->db, sql + " LIMIT 1");
  std::vector<int64_t> key(nk, kNoRow);
  if (find.step()) {
    for (size_t t = 0; t < nk; ++t) {
      Value v = find.column(static_cast<int>(t));
      key[t] = v.is_null() ? kNoRow : v.as_integer();
    }
    append_row(key);
    last_modified = bookmark_of(size() - 1);
  } else {
    // The new rows do not show up in the join, so the set gets no row; last_modified still names
    // them, with kNoRow for the tables not written.
    for (const auto& [t, rowid] : new_rowid) key[static_cast<size_t>(t)] = rowid;
    last_modified = key_bytes(key.data(), nk);
  }
}

// Writes the changed columns of the current row, one statement per table. A table whose
// outer-joined row is missing gets an INSERT instead, and the row's key is completed with the new
// rowid.
void CDaoRecordset::Impl::update_edit() {
  need_current();
  std::map<int, std::vector<std::pair<std::string, Value>>> per;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (!buf_dirty[i]) continue;
    if (cols[i].table < 0) dao_throw(3164, "Field '" + cols[i].name + "' cannot be updated");
    per[cols[i].table].emplace_back(cols[i].origin, buf[i]);
  }
  for (auto& [t, fields] : per) {
    const RsTable& tb = tables[static_cast<size_t>(t)];
    // A reference into keys, so that assigning the new rowid below updates the row itself; the
    // block storage keeps it good throughout.
    int64_t& key = keys[static_cast<size_t>(pos) * nk + static_cast<size_t>(t)];
    if (key != kNoRow) {
      std::string sql = "UPDATE " + quote_ident(tb.name) + " SET ";
      for (size_t i = 0; i < fields.size(); ++i)
        sql += (i ? ", " : "") + quote_ident(fields[i].first) + " = ?" + std::to_string(i + 1);
      sql += " WHERE rowid = ?" + std::to_string(fields.size() + 1);
      auto upp = db->cached(sql);
      Stmt& up = *upp;
      for (size_t i = 0; i < fields.size(); ++i) up.bind(static_cast<int>(i + 1), fields[i].second);
      up.bind(static_cast<int>(fields.size() + 1), Value::integer(key));
      up.step();
      up.reset();
      continue;
    }
    // The outer-joined row is missing: make it, joined to this row's partners.
    for (const JoinEquality& j : joins) {
      for (int side = 0; side < 2; ++side) {
        const std::string& me = side ? j.right_table : j.left_table;
        if (!name_equal(me, tb.alias)) continue;
        const std::string& my_col = side ? j.right_column : j.left_column;
        const std::string partner = quote_ident(side ? j.left_table : j.right_table) + "." +
                                    quote_ident(side ? j.left_column : j.right_column);
        // Reads from the present joined row the value on the other side of the equality. If
        // notes.order = orders.id and the row shows order 5 without a note, the new note gets
        // order = 5.
        Stmt ev(db->db, "SELECT " + partner + " FROM " + from + " WHERE " + key_match(1));
        bind_key(ev, pos, 1);
        if (ev.step()) fields.emplace_back(my_col, ev.column(0));
      }
    }
    std::string names, params;
    for (size_t i = 0; i < fields.size(); ++i) {
      names += (i ? ", " : "") + quote_ident(fields[i].first);
      params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    Stmt ins(db->db,
             "INSERT INTO " + quote_ident(tb.name) + " (" + names + ") VALUES (" + params + ")");
    for (size_t i = 0; i < fields.size(); ++i) ins.bind(static_cast<int>(i + 1), fields[i].second);
    ins.step();
    key = sqlite3_last_insert_rowid(db->db);
    // The row's key changed from kNoRow to a rowid, and with it its bookmark, so the map would
    // find it under the old bytes.
    map_valid = false;
  }
  forget(pos);
  last_modified = bookmark_of(pos);
}

// In a join only the "many" side rows are deleted: removing an order line must not remove the
// article other lines refer to. Tables that are optional in the join are spared too, and if that
// leaves none, the first table is used.
void CDaoRecordset::Impl::remove() {
  need_current();
  std::vector<int> targets;
  if (nk == 1) {
    targets.push_back(0);
  } else {
    const std::vector<int> one = one_sided();
    for (size_t t = 0; t < nk; ++t)
      if (!one[t] && !tables[t].nullable) targets.push_back(static_cast<int>(t));
    if (targets.empty()) targets.push_back(0);
  }
  for (int t : targets) {
    const int64_t key = keys[static_cast<size_t>(pos) * nk + static_cast<size_t>(t)];
    if (key == kNoRow) continue;
    auto delp = db->cached("DELETE FROM " + quote_ident(tables[static_cast<size_t>(t)].name) +
                           " WHERE rowid = ?1");
    Stmt& del = *delp;
    del.bind(1, Value::integer(key));
    del.step();
    del.reset();
  }
  // The row keeps its number and stays under the position, marked deleted; the caller has to move
  // on before a record is current again.
  deleted[static_cast<size_t>(pos)] = 1;
}

// Moves to the matching row and returns its number, or returns -1 with the position unchanged. The
// bound members are left to the caller. Matches come from a query, but only rows the set already
// has count, and those found gone are passed over.
long CDaoRecordset::Impl::find(long kind, const std::string& criteria) {
  check_open();
  if (type == dbOpenTable)
    dao_throw(dao_error::kNotSupported, "Operation is not supported for this type of object");
  const std::string crit = to_outputs(db->translate(criteria, JetContext::kExpression));
  if (trim(crit).empty())
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: empty criteria");
  std::vector<long> hits;
  if (keyed && rowid_order && nk == 1) {
    // Rows stand in rowid order: ask for the next hit in the direction of the find.
    const bool down = kind == AFX_DAO_LAST || kind == AFX_DAO_PREV;
    if (kind != AFX_DAO_FIRST && kind != AFX_DAO_LAST && kind != AFX_DAO_NEXT &&
        kind != AFX_DAO_PREV)
      dao_throw(dao_error::kInvalidArgument, "Invalid argument: find kind");
    // NEXT from a row, or PREV from one, starts beside it. NEXT at bof and PREV at eof start at
    // the far end like FIRST and LAST, while NEXT at eof and PREV at bof have nowhere to go.
    const bool from_current = (kind == AFX_DAO_NEXT && !bof) || (kind == AFX_DAO_PREV && !eof);
    if ((kind == AFX_DAO_NEXT && eof) || (kind == AFX_DAO_PREV && bof)) return -1;
    int64_t bound = from_current && pos >= 0 && pos < size() ? keys[static_cast<size_t>(pos)] : 0;
    bool bounded = from_current && pos >= 0 && pos < size();
    const std::string rid = quote_ident(tables[0].alias) + ".rowid";
    const std::string base = "SELECT " + rid + " FROM " + from + " WHERE " +
                             (where.empty() ? "" : "(" + where + ") AND ") + "(" + crit + ")";
    Stmt st(db->db, base + " AND " + rid + (down ? " < ?1" : " > ?1") + " ORDER BY " + rid +
                        (down ? " DESC" : "") + " LIMIT 1");
    build_map();
    // A match the set does not have, or that is gone, becomes the new bound and the query is asked
    // again. From rowid 12 with matches 5, 20 and 31, NEXT gets 20; if 20 is not in the set, the
    // next question is for rowids above 20 and gives 31. The counter puts an end to the loop.
    for (int guard = 0; guard < 1000000; ++guard) {
      st.reset();
      st.bind(1, Value::integer(bounded ? bound : (down ? INT64_MAX : INT64_MIN)));
      if (!st.step()) return -1;
      bound = st.column(0).as_integer();
      bounded = true;
      auto it = where_is.find(key_bytes(&bound, 1));
      if (it == where_is.end() || !refresh(it->second)) continue;
      pos = it->second;
      bof = eof = false;
      visited = std::max(visited, pos + 1);
      return pos;
    }
    return -1;
  }
  if (keyed) {
    std::string sql = "SELECT " + key_cols() + " FROM " + from + " WHERE " +
                      (where.empty() ? "" : "(" + where + ") AND ") + "(" + crit + ")";
    Stmt st(db->db, sql);
    build_map();
    std::vector<int64_t> k(nk);
    while (st.step()) {
      for (size_t t = 0; t < nk; ++t) {
        sqlite3_stmt* s = st.get();
        k[t] = sqlite3_column_type(s, static_cast<int>(t)) == SQLITE_NULL
                   ? kNoRow
                   : sqlite3_column_int64(s, static_cast<int>(t));
      }
      // Rows that meet the criteria but were added after the set was read have no entry and are
      // left out.
      auto it = where_is.find(key_bytes(k.data(), nk));
      if (it != where_is.end()) hits.push_back(it->second);
    }
  } else {
    // zo counts the query's rows from 0, as the arena does. The filter is applied outside the
    // numbering, or the matches would be numbered instead of the rows.
    Stmt st(db->db, "SELECT zo FROM (SELECT row_number() OVER () - 1 AS zo, * FROM (" + static_sql +
                        ")) WHERE " + crit);
    while (st.step()) hits.push_back(static_cast<long>(st.column(0).as_integer()));
  }
  std::sort(hits.begin(), hits.end());
  const long n = size();
  // bof counts as -1 and eof as n, so NEXT from bof takes the first match and PREV from eof the
  // last. With matches 2, 5 and 9 and the position on 5, NEXT leaves 9, PREV leaves 2, and LAST
  // tries 9, 5, 2.
  const long cur = bof ? -1 : (eof ? n : pos);
  std::vector<long> order_;
  if (kind == AFX_DAO_FIRST)
    order_ = hits;
  else if (kind == AFX_DAO_LAST)
    order_.assign(hits.rbegin(), hits.rend());
  else if (kind == AFX_DAO_NEXT) {
    for (long h : hits)
      if (h > cur) order_.push_back(h);
  } else if (kind == AFX_DAO_PREV) {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
      if (*it < cur) order_.push_back(*it);
  } else {
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: find kind");
  }
  for (long h : order_) {
    if (refresh(h)) {
      pos = h;
      bof = eof = false;
      visited = std::max(visited, h + 1);
      return h;
    }
  }
  return -1;
}

// Resolves the index to its columns, makes them the order of the set and reads it again, which
// puts it on its first row. An empty name goes back to rowid order. Nothing is changed until the
// name is resolved, so an unknown index leaves the set as it was.
void CDaoRecordset::Impl::set_index(const std::string& index) {
  check_open();
  if (type != dbOpenTable)
    dao_throw(dao_error::kNotSupported, "Operation is not supported for this type of object");
  const RsTable& tb = tables[0];
  std::vector<std::pair<std::string, bool>> columns;
  if (!index.empty()) {
    std::string found;
    Stmt list(db->db, "SELECT name FROM pragma_index_list(?1)");
    list.bind(1, Value::text(tb.name));
    while (list.step()) {
      std::string n = list.column(0).as_text();
      // The name that sqlite_index_name gives for this table wins wherever it stands in the list;
      // the plain name is taken only while nothing else was found.
      if (name_equal(n, sqlite_index_name(tb.name, index)) ||
          (found.empty() && name_equal(n, index)))
        found = n;
    }
    if (!found.empty()) {
      Stmt info(db->db,
                "SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno");
      info.bind(1, Value::text(found));
      while (info.step())
        columns.emplace_back(info.column(0).as_text(), info.column(1).as_integer() != 0);
    } else if (name_equal(index, "PrimaryKey")) {
      // The table's declared primary key (its counter, when that is the key).
      for (const ColumnInfo& c : tb.info->columns)
        if (c.primary) columns.emplace_back(c.name, false);
    }
  }
  if (!index.empty() && columns.empty())
    dao_throw(3015, "'" + index + "' isn't an index in this table");
  index_cols = columns;
  index_name = index;
  std::string o;
  for (const auto& [c, desc] : index_cols)
    o += (o.empty() ? "" : ", ") + quote_ident(c) + (desc ? " DESC" : "");
  order = o.empty() ? quote_ident(tb.name) + ".rowid" : o;
  load_rows();
}

// Goes to the nearest row that meets the comparison in index order. Keys may be given for the
// leading columns only. A miss leaves the set at eof, so the caller has no current record
// afterwards.
bool CDaoRecordset::Impl::seek(const std::string& op, const std::vector<Value>& k) {
  check_open();
  if (type != dbOpenTable)
    dao_throw(dao_error::kNotSupported, "Operation is not supported for this type of object");
  if (index_cols.empty()) dao_throw(3019, "Operation invalid without a current index");
  if (k.empty() || k.size() > index_cols.size())
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: keys");
  if (op != "=" && op != "<" && op != "<=" && op != ">" && op != ">=")
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: comparison '" + op + "'");
  // For "<" and "<=" the order is reversed, so that LIMIT 1 takes the largest match. With values
  // 3, 5 and 8, ">=" 5 gives 5, ">" 5 gives 8 and "<" 8 gives 5. op goes into the SQL text, which
  // is why only the five known operators get past the check above.
  const bool down = op[0] == '<';
  std::string lhs, rhs, ord;
  for (size_t i = 0; i < k.size(); ++i) {
    lhs += (i ? ", " : "") + quote_ident(index_cols[i].first);
    rhs += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  for (const auto& [c, desc] : index_cols) ord += quote_ident(c) + (down ? " DESC, " : ", ");
  ord += std::string("rowid") + (down ? " DESC" : "");
  Stmt st(db->db, "SELECT rowid FROM " + quote_ident(tables[0].name) + " WHERE (" + lhs + ") " +
                      op + " (" + rhs + ") ORDER BY " + ord + " LIMIT 1");
  for (size_t i = 0; i < k.size(); ++i) st.bind(static_cast<int>(i + 1), k[i]);
  if (st.step()) {
    int64_t rowid = st.column(0).as_integer();
    // The query looks at the table, not at the set, so it can find a row the set has not read. The
    // set is then loaded again and the row looked up once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
      build_map();
      auto it = where_is.find(key_bytes(&rowid, 1));
      if (it != where_is.end()) {
        go(it->second, 0);
        if (!bof && !eof) return true;
      }
      load_rows();  // a row added since the set was read
    }
  }
  pos = size();
  eof = true;
  bof = size() == 0;
  return false;
}

// ---------------------------------------------------------------- public operations

void CDaoRecordset::Open(int nOpenType, LPCSTR lpszSQL, int nOptions) {
  // A set may be opened again without closing it first. The steps have a fixed order: bindings are
  // collected before build uses them, build comes before load_rows, and the members are loaded
  // once there is a row.
  if (IsOpen()) Close();
  if (!m_pDatabase)
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: the record set has no database");
  DatabaseState* d = m_pDatabase->state();
  if (!d->db)
    dao_throw(dao_error::kObjectClosed, "Object invalid or no longer set: the database is closed");
  const int type = nOpenType == AFX_DAO_USE_DEFAULT_TYPE ? m_nDefaultType : nOpenType;
  if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot)
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: record-set type");
  if (type == dbOpenTable && (!m_strFilter.empty() || !m_strSort.empty()))
    dao_throw(dao_error::kInvalidArgument,
              "Invalid argument: a table-type record set takes no filter or sort");
  // A source given here goes before the one the derived class names.
  std::string source = lpszSQL && *lpszSQL ? std::string(lpszSQL) : std::string(GetDefaultSQL());
  if (trim(source).empty())
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: no source for the record set");

  auto fresh = std::make_unique<Impl>();
  // The new Impl must be in place before DoFieldExchange runs, because exchange adds the bindings
  // to the set's current one.
  impl_.swap(fresh);
  try {
    CDaoFieldExchange fx;
    fx.m_prs = this;
    fx.op = CDaoFieldExchange::Op::kCollect;
    DoFieldExchange(&fx);
    impl_->db = d;
    // Shares ownership, so the state the raw pointer db refers to outlives the database object.
    impl_->hold = m_pDatabase->shared_state();
    impl_->open_id = d->open_id;
    impl_->type = type;
    impl_->options = nOptions;
    impl_->read_only = (nOptions & dbReadOnly) != 0;
    impl_->build(source, type == dbOpenTable ? "" : std::string(m_strFilter),
                 type == dbOpenTable ? "" : std::string(m_strSort));
    impl_->load_rows();
  } catch (...) {
    // A failed opening leaves an empty Impl, so IsOpen says no and no half-built set can be used.
    impl_ = std::make_unique<Impl>();
    throw;
  }
  load_members();
}

void CDaoRecordset::Open(CDaoQueryDef* pQueryDef, int nOpenType, int nOptions) {
  if (!pQueryDef || !pQueryDef->IsOpen())
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: query definition");
  // Opens the definition by name; the brackets keep a name with blanks or one that starts like a
  // statement from being read as SQL.
  Open(nOpenType, ("[" + std::string(pQueryDef->GetName()) + "]").c_str(), nOptions);
}

// Dropping the Impl releases its statements and gives its blocks back to the pool. Closing a
// closed set does no harm.
void CDaoRecordset::Close() { impl_ = std::make_unique<Impl>(); }

BOOL CDaoRecordset::IsBOF() const {
  impl_->check_open();
  return impl_->bof;
}
BOOL CDaoRecordset::IsEOF() const {
  impl_->check_open();
  return impl_->eof;
}
// Answers FALSE for a closed set or one without a current row, where the other queries of state
// throw.
BOOL CDaoRecordset::IsDeleted() const {
  return impl_->db && impl_->current() && impl_->deleted[static_cast<size_t>(impl_->pos)] != 0;
}

void CDaoRecordset::load_members() {
  Impl& m = *impl_;
  // Without a live row the members keep their contents, so after a move to eof they still show the
  // record before it.
  if (!m.current() || m.deleted[static_cast<size_t>(m.pos)]) return;
  const Value* row = m.row_values(m.pos);
  if (!row) return;
  for (Binding& b : m.bindings) {
    const Value& v = row[static_cast<size_t>(b.col)];
    Exchanger::load(b.kind, b.member, v);
    b.null = v.is_null();
    b.dirty = false;
  }
}

// Remembers what the members held, so Update can write just those that differ. It must follow the
// loading of the members, or the loaded values themselves would look like changes.
void CDaoRecordset::snapshot_members() {
  for (Binding& b : impl_->bindings) {
    b.old = Exchanger::store(b.kind, b.member);
    b.dirty = false;
  }
}

void CDaoRecordset::set_members_null() {
  for (Binding& b : impl_->bindings) {
    Exchanger::load(b.kind, b.member, Value::null());
    b.null = true;
    b.dirty = false;
  }
}

namespace {
// Drops the pending edit without writing it. The reserved counters go too, so the next AddNew asks
// for new ones.
void end_edit(CDaoRecordset::Impl& m) {
  m.edit_mode = dbEditNone;
  m.reserved.clear();
  m.buf.clear();
  m.buf_dirty.clear();
}
}  // namespace

void CDaoRecordset::MoveNext() {
  Impl& m = *impl_;
  m.check_open();
  if (m.eof) dao_throw(dao_error::kNoCurrentRecord, "No current record");
  end_edit(m);
  // From bof the next row is row 0. Deleted rows are stepped over by go, and moving past the last
  // row gives eof without an error; only a further call throws.
  m.go(m.bof ? 0 : m.pos + 1, +1);
  load_members();
}

void CDaoRecordset::MovePrev() {
  Impl& m = *impl_;
  m.check_open();
  if (m.bof) dao_throw(dao_error::kNoCurrentRecord, "No current record");
  end_edit(m);
  // The mirror of MoveNext: from eof the previous row is the last one, and running off the start
  // gives bof.
  m.go(m.eof ? m.size() - 1 : m.pos - 1, -1);
  load_members();
}

void CDaoRecordset::MoveFirst() {
  Impl& m = *impl_;
  m.check_open();
  if (m.size() == 0) dao_throw(dao_error::kNoCurrentRecord, "No current record");
  end_edit(m);
  m.go(0, +1);
  load_members();
}

void CDaoRecordset::MoveLast() {
  Impl& m = *impl_;
  m.check_open();
  if (m.size() == 0) dao_throw(dao_error::kNoCurrentRecord, "No current record");
  end_edit(m);
  // From here on GetRecordCount covers the entire set.
  m.counted_all = true;
  m.go(m.size() - 1, -1);
  load_members();
}

void CDaoRecordset::Move(long lRows) {
  Impl& m = *impl_;
  m.check_open();
  if (!m.current()) dao_throw(dao_error::kNoCurrentRecord, "No current record");
  end_edit(m);
  if (lRows == 0) {
    // Move(0) reads the current record again. After the check, forget discards the values held and
    // the second refresh fetches them, even if the data generation did not change.
    if (!m.refresh(m.pos)) dao_throw(dao_error::kRecordDeleted, "Record is deleted");
    m.forget(m.pos);
    m.refresh(m.pos);
  } else {
    m.go(m.pos + lRows, lRows > 0 ? 1 : -1);
  }
  load_members();
}

BOOL CDaoRecordset::Find(long lFindType, LPCSTR criteria) {
  Impl& m = *impl_;
  m.check_open();
  if (!criteria) dao_throw(dao_error::kInvalidArgument, "Invalid argument: criteria");
  // A search that fails returns before end_edit, so a pending edit survives it.
  long hit = m.find(lFindType, criteria);
  if (hit < 0) return FALSE;
  end_edit(m);
  load_members();
  return TRUE;
}
BOOL CDaoRecordset::FindNext(LPCSTR c) { return Find(AFX_DAO_NEXT, c); }
BOOL CDaoRecordset::FindPrev(LPCSTR c) { return Find(AFX_DAO_PREV, c); }
BOOL CDaoRecordset::FindFirst(LPCSTR c) { return Find(AFX_DAO_FIRST, c); }
BOOL CDaoRecordset::FindLast(LPCSTR c) { return Find(AFX_DAO_LAST, c); }

long CDaoRecordset::GetAbsolutePosition() {
  Impl& m = *impl_;
  m.check_open();
  return m.current() ? m.pos : -1;
}

void CDaoRecordset::SetAbsolutePosition(long p) {
  Impl& m = *impl_;
  m.check_open();
  if (p < 0 || p >= m.size()) dao_throw(dao_error::kInvalidArgument, "Invalid argument: position");
  end_edit(m);
  // Positions count from 0 and include deleted rows; if the row asked for is gone, the next one
  // that is there is taken.
  m.go(p, +1);
  load_members();
}

long CDaoRecordset::GetRecordCount() {
  Impl& m = *impl_;
  m.check_open();
  // A dynaset or snapshot counts only as far as it has been visited: with 100 rows it says 1 after
  // Open and 100 after MoveLast. A table-type set counts all at once. Deleted rows are left out of
  // the sum.
  long limit = (m.type == dbOpenTable || m.counted_all) ? m.size() : std::min(m.visited, m.size());
  long n = 0;
  for (long r = 0; r < limit; ++r) n += m.deleted[static_cast<size_t>(r)] == 0;
  return n;
}

float CDaoRecordset::GetPercentPosition() {
  Impl& m = *impl_;
  m.check_open();
  if (!m.current() || m.size() == 0) return 0.0f;
  // Row 25 of 100 gives 25. The last row stays below 100, since the row number is one less than
  // the size.
  return static_cast<float>(100.0 * static_cast<double>(m.pos) / static_cast<double>(m.size()));
}

void CDaoRecordset::SetPercentPosition(float f) {
  Impl& m = *impl_;
  m.check_open();
  if (f < 0.0f || f > 100.0f)
    dao_throw(dao_error::kInvalidArgument, "Invalid argument: percent position");
  if (m.size() == 0) dao_throw(dao_error::kNoCurrentRecord, "No current record");
  // 50 percent of 7 rows is floor(3.5) = row 3. 100 percent gives the size itself, one past the
  // end, so it is held to the last row below.
  long target = static_cast<long>(std::floor(f / 100.0 * static_cast<double>(m.size())));
  end_edit(m);
  m.go(std::min(target, m.size() - 1), +1);
  load_members();
}

COleVariant CDaoRecordset::GetBookmark() {
  Impl& m = *impl_;
  m.need_current();
  std::string b = m.bookmark_of(m.pos);
  return COleVariant(reinterpret_cast<const BYTE*>(b.data()), b.size());
}

void CDaoRecordset::SetBookmark(COleVariant varBookmark) {
  Impl& m = *impl_;
  m.check_open();
  std::string b = bytes_of(varBookmark);
  varBookmark.Clear();
  m.build_map();
  auto it = m.where_is.find(b);
  if (it == m.where_is.end()) dao_throw(3159, "Not a valid bookmark");
  end_edit(m);
  // Only the very row will do, so go gets direction 0; if it is gone there is no current row and
  // the error follows.
  m.go(it->second, 0);
  if (!m.current()) dao_throw(dao_error::kRecordDeleted, "Record is deleted");
  load_members();
}

COleVariant CDaoRecordset::GetLastModifiedBookmark() {
  Impl& m = *impl_;
  m.check_open();
  if (m.last_modified.empty()) dao_throw(dao_error::kNoCurrentRecord, "No current record");
  return COleVariant(reinterpret_cast<const BYTE*>(m.last_modified.data()), m.last_modified.size());
}

void CDaoRecordset::Requery() {
  Impl& m = *impl_;
  m.check_open();
  // Runs the SQL made at Open once more. A filter or sort string changed since then has no effect
  // until the set is opened again.
  end_edit(m);
  m.load_rows();
  load_members();
}

void CDaoRecordset::SetCurrentIndex(LPCSTR lpszIndex) {
  impl_->set_index(lpszIndex ? lpszIndex : "");
  load_members();
}

CString CDaoRecordset::GetCurrentIndex() {
  impl_->check_open();
  return impl_->index_name;
}

BOOL CDaoRecordset::Seek(LPCSTR cmp, COleVariant* k1, COleVariant* k2, COleVariant* k3) {
  std::vector<Value> keys;
  // The keys end at the first null pointer; k3 is not looked at when k2 is missing.
  for (COleVariant* k : {k1, k2, k3}) {
    if (!k) break;
    keys.push_back(from_variant(*k));
  }
  // The pending edit is dropped before the search, so it is lost even if nothing is found.
  end_edit(*impl_);
  BOOL found = impl_->seek(cmp ? cmp : "", keys);
  if (found) load_members();
  return found;
}

BOOL CDaoRecordset::Seek(LPCSTR cmp, COleVariant* pKeyArray, WORD nKeys) {
  std::vector<Value> keys;
  // A null array gives no keys, which seek refuses.
  for (WORD i = 0; pKeyArray && i < nKeys; ++i) keys.push_back(from_variant(pKeyArray[i]));
  end_edit(*impl_);
  BOOL found = impl_->seek(cmp ? cmp : "", keys);
  if (found) load_members();
  return found;
}

void CDaoRecordset::AddNew() {
  Impl& m = *impl_;
  m.check_open();
  if (!CanAppend())
    dao_throw(dao_error::kReadOnly, "Cannot update. Database or object is read-only");
  end_edit(m);
  m.edit_mode = dbEditAdd;
  // All columns start as NULL but not dirty. Those never set are left out of the INSERT, so the
  // table's own defaults apply to them.
  m.buf.assign(m.cols.size(), Value::null());
  m.buf_dirty.assign(m.cols.size(), 0);
  // Members get their pseudo-nulls first and are remembered after that, so any member given a
  // value counts as changed. The set's position does not move.
  set_members_null();
  snapshot_members();
}

void CDaoRecordset::Edit() {
  Impl& m = *impl_;
  m.need_current();
  if (!CanUpdate())
    dao_throw(dao_error::kReadOnly, "Cannot update. Database or object is read-only");
  const Value* row = m.row_values(m.pos);
  if (!row) dao_throw(dao_error::kRecordDeleted, "Record is deleted");
  end_edit(m);
  m.edit_mode = dbEditInProgress;
  // A copy, because row points into storage that the next reading of a row may reuse.
  m.buf.assign(row, row + m.width);
  m.buf_dirty.assign(m.cols.size(), 0);
  // Loads the record again, so a member changed before Edit is reset and does not count as part of
  // the edit.
  load_members();
  snapshot_members();
}

namespace {
// Finds what a member of this kind holds when it is NULL by loading a NULL and storing it back.
// Number kinds can use raw aligned bytes; a CString must be a constructed object.
Value pseudo_null_of(CDaoFieldExchange::Kind k) {
  alignas(16) unsigned char storage[64];
  switch (k) {
    case CDaoFieldExchange::Kind::kText: {
      CString s;
      Exchanger::load(k, &s, Value::null());
      return Exchanger::store(k, &s);
    }
    case CDaoFieldExchange::Kind::kDateTime: return Value::null();
    default: Exchanger::load(k, storage, Value::null()); return Exchanger::store(k, storage);
  }
}
}  // namespace

void CDaoRecordset::Update() {
  Impl& m = *impl_;
  m.check_open();
  if (m.edit_mode == dbEditNone)
    dao_throw(dao_error::kNoEdit, "Update or CancelUpdate without AddNew or Edit");
  // Bound members that changed (or were marked) go into the edit buffer.
  for (Binding& b : m.bindings) {
    // A bound member that changed overwrites what SetFieldValue put in the buffer for the same
    // column. One that did not change leaves the buffer alone unless it was marked dirty.
    Value cur = Exchanger::store(b.kind, b.member);
    const bool changed = !(cur == b.old);
    // A changed member holds a real value, so its NULL flag goes; it stays only if the flag was
    // set and the member contains the pseudo-null.
    if (changed && !(b.null && cur == pseudo_null_of(b.kind))) b.null = false;
    if (changed || b.dirty) {
      m.buf[static_cast<size_t>(b.col)] = b.null ? Value::null() : cur;
      m.buf_dirty[static_cast<size_t>(b.col)] = 1;
    }
  }
  if (m.read_only || m.db->read_only)
    dao_throw(dao_error::kReadOnly, "Cannot update. Database or object is read-only");
  if (m.edit_mode == dbEditAdd)
    m.write_through([&] { m.update_add(); });
  else
    m.write_through([&] { m.update_edit(); });
  // Reached only if the write succeeded. After an exception the edit is still pending, and the
  // caller can correct a value and call Update again or cancel.
  end_edit(m);
  // After AddNew the set is still on the record it was on before; GetLastModifiedBookmark leads to
  // the new one.
  if (m.current()) m.refresh(m.pos);
  load_members();
}

void CDaoRecordset::CancelUpdate() {
  Impl& m = *impl_;
  m.check_open();
  if (m.edit_mode == dbEditNone)
    dao_throw(dao_error::kNoEdit, "Update or CancelUpdate without AddNew or Edit");
  end_edit(m);
  // Puts the current record's values back into the members that were changed.
  load_members();
}

void CDaoRecordset::Delete() {
  Impl& m = *impl_;
  m.need_current();
  if (!CanUpdate())
    dao_throw(dao_error::kReadOnly, "Cannot update. Database or object is read-only");
  end_edit(m);
  // Neither the position nor the members move; they go on showing the deleted record until the
  // caller moves.
  m.write_through([&] { m.remove(); });
}

short CDaoRecordset::GetEditMode() {
  impl_->check_open();
  return impl_->edit_mode;
}

BOOL CDaoRecordset::CanUpdate() const {
  const Impl& m = *impl_;
  // Without keys there is no rowid to write to, and a snapshot does not follow changes, so neither
  // can be edited. The test for an open set comes first because m.db is null in a closed one.
  return IsOpen() && m.keyed && m.type != dbOpenSnapshot && !m.read_only && !m.db->read_only;
}
BOOL CDaoRecordset::CanAppend() const { return CanUpdate(); }
BOOL CDaoRecordset::CanBookmark() const { return IsOpen(); }
BOOL CDaoRecordset::CanRestart() const { return IsOpen(); }
BOOL CDaoRecordset::CanScroll() const { return IsOpen(); }
BOOL CDaoRecordset::CanTransact() const { return IsOpen(); }

short CDaoRecordset::GetType() const {
  impl_->check_open();
  return static_cast<short>(impl_->type);
}
CString CDaoRecordset::GetName() const {
  impl_->check_open();
  return impl_->name;
}
CString CDaoRecordset::GetSQL() const {
  impl_->check_open();
  return impl_->sql_text;
}
BOOL CDaoRecordset::GetLockingMode() const {
  impl_->check_open();
  return impl_->pessimistic;
}
void CDaoRecordset::SetLockingMode(BOOL b) {
  impl_->check_open();
  impl_->pessimistic = b != FALSE;
}

int CDaoRecordset::FieldIndex(LPCSTR name) {
  impl_->check_open();
  int c = impl_->column_of(name ? name : "");
  if (c < 0)
    dao_throw(dao_error::kItemNotFound,
              std::string("Item not found in this collection: ") + (name ? name : ""));
  return c;
}

Value CDaoRecordset::GetValue(int nIndex) { return impl_->value(nIndex); }

COleVariant CDaoRecordset::GetFieldValue(LPCSTR name) { return GetFieldValue(FieldIndex(name)); }
COleVariant CDaoRecordset::GetFieldValue(int nIndex) {
  Value v = impl_->value(nIndex);
  // value has thrown by now if the index is out of range, so cols can be indexed without a further
  // check.
  return to_variant(v, impl_->cols[static_cast<size_t>(nIndex)].type);
}
void CDaoRecordset::GetFieldValue(LPCSTR name, COleVariant& out) { out = GetFieldValue(name); }
void CDaoRecordset::GetFieldValue(int nIndex, COleVariant& out) { out = GetFieldValue(nIndex); }

namespace {
// The one way into the edit buffer for the SetFieldValue functions. It demands a pending AddNew or
// Edit and marks the column, so the value is written even if it equals the old one.
void set_buffer(CDaoRecordset::Impl& m, int col, Value v) {
  m.check_open();
  if (m.edit_mode == dbEditNone)
    dao_throw(dao_error::kNoEdit, "Update or CancelUpdate without AddNew or Edit");
  if (col < 0 || static_cast<size_t>(col) >= m.cols.size())
    dao_throw(dao_error::kItemNotFound, "Item not found in this collection");
  // Booleans are stored as -1 and 0, so a caller's 1 becomes -1 and compares equal to values
  // written through bound members.
  if (m.cols[static_cast<size_t>(col)].type == FieldType::kBoolean &&
      v.kind == Value::Kind::kInteger)
    v = Value::integer(v.i ? -1 : 0);
  m.buf[static_cast<size_t>(col)] = std::move(v);
  m.buf_dirty[static_cast<size_t>(col)] = 1;
}
}  // namespace

void CDaoRecordset::SetFieldValue(LPCSTR name, const COleVariant& v) {
  set_buffer(*impl_, FieldIndex(name), from_variant(v));
}
void CDaoRecordset::SetFieldValue(int i, const COleVariant& v) {
  set_buffer(*impl_, i, from_variant(v));
}
void CDaoRecordset::SetFieldValue(LPCSTR name, LPCSTR v) {
  // A null pointer stores empty text, not NULL; SetFieldValueNull is the call for that.
  set_buffer(*impl_, FieldIndex(name), Value::text(v ? v : ""));
}
void CDaoRecordset::SetFieldValue(int i, LPCSTR v) {
  set_buffer(*impl_, i, Value::text(v ? v : ""));
}
void CDaoRecordset::SetFieldValueNull(LPCSTR name) {
  set_buffer(*impl_, FieldIndex(name), Value::null());
}
void CDaoRecordset::SetFieldValueNull(int i) { set_buffer(*impl_, i, Value::null()); }

short CDaoRecordset::GetFieldCount() {
  impl_->check_open();
  return static_cast<short>(impl_->cols.size());
}

void CDaoRecordset::GetFieldInfo(int i, CDaoFieldInfo& info, DWORD) {
  Impl& m = *impl_;
  m.check_open();
  if (i < 0 || static_cast<size_t>(i) >= m.cols.size())
    dao_throw(dao_error::kItemNotFound, "Item not found in this collection");
  const RsColumn& c = m.cols[static_cast<size_t>(i)];
  info = CDaoFieldInfo{};
  info.m_strName = c.name;
  info.m_nType = dao_type_number(c.type);
  info.m_bRequired = c.not_null;
  // True only for a column that comes straight from a table and is its counter; the table is
  // tested first, as a computed column has none to look up.
  info.m_bAutoIncrement =
      c.table >= 0 && name_equal(c.origin, m.tables[static_cast<size_t>(c.table)].counter);
}
void CDaoRecordset::GetFieldInfo(LPCSTR name, CDaoFieldInfo& info, DWORD o) {
  GetFieldInfo(FieldIndex(name), info, o);
}

// Bound fields are identified by the address of the member, so callers must pass the same variable
// they gave to the DFX function.
CDaoRecordset::Binding& CDaoRecordset::binding_of(void* pv) {
  for (Binding& b : impl_->bindings)
    if (b.member == pv) return b;
  dao_throw(dao_error::kInvalidArgument, "Invalid argument: not a bound field");
}

BOOL CDaoRecordset::IsFieldDirty(void* pv) {
  impl_->check_open();
  // Dirty means marked by hand or, while an edit is pending, different from what was remembered at
  // its start. A null pv asks whether any bound field is dirty.
  auto dirty = [&](Binding& b) {
    return b.dirty ||
           (impl_->edit_mode != dbEditNone && !(Exchanger::store(b.kind, b.member) == b.old));
  };
  if (pv) return dirty(binding_of(pv));
  for (Binding& b : impl_->bindings)
    if (dirty(b)) return TRUE;
  return FALSE;
}

BOOL CDaoRecordset::IsFieldNull(void* pv) {
  impl_->check_open();
  auto null = [&](Binding& b) {
    // A member changed during the edit counts as not NULL at once, although its flag is only
    // brought up to date in Update. A null pv asks whether all bound fields are NULL.
    if (impl_->edit_mode != dbEditNone && !(Exchanger::store(b.kind, b.member) == b.old))
      return false;
    return b.null;
  };
  if (pv) return null(binding_of(pv));
  for (Binding& b : impl_->bindings)
    if (!null(b)) return FALSE;
  return TRUE;
}

BOOL CDaoRecordset::IsFieldNullable(void* pv) {
  impl_->check_open();
  // Rests on the NOT NULL declaration read_meta found; a computed column, or a set without keys,
  // counts as nullable. A null pv asks whether all bound fields are.
  if (pv) return !impl_->cols[static_cast<size_t>(binding_of(pv).col)].not_null;
  for (Binding& b : impl_->bindings)
    if (impl_->cols[static_cast<size_t>(b.col)].not_null) return FALSE;
  return TRUE;
}

void CDaoRecordset::SetFieldDirty(void* pv, BOOL bDirty) {
  impl_->check_open();
  if (pv)
    binding_of(pv).dirty = bDirty != FALSE;
  else
    for (Binding& b : impl_->bindings) b.dirty = bDirty != FALSE;
}

void CDaoRecordset::SetFieldNull(void* pv, BOOL bNull) {
  impl_->check_open();
  auto set = [&](Binding& b) {
    b.null = bNull != FALSE;
    b.dirty = true;
    if (b.null) {
      Exchanger::load(b.kind, b.member, Value::null());
      // The pseudo-null becomes the remembered value, so the member does not look changed; Update
      // then finds it dirty and NULL and writes NULL. If the caller assigns a value afterwards, it
      // differs and the NULL flag is dropped.
      b.old = Exchanger::store(b.kind, b.member);
    }
  };
  if (pv)
    set(binding_of(pv));
  else
    for (Binding& b : impl_->bindings) set(b);
}

// Sets have no parameters here, so this and the functions below refuse any index or name with the
// same error.
COleVariant CDaoRecordset::GetParamValue(int) {
  dao_throw(dao_error::kItemNotFound, "Item not found in this collection: no parameters");
}
COleVariant CDaoRecordset::GetParamValue(LPCSTR) {
  dao_throw(dao_error::kItemNotFound, "Item not found in this collection: no parameters");
}
void CDaoRecordset::SetParamValue(int, const COleVariant&) {
  dao_throw(dao_error::kItemNotFound, "Item not found in this collection: no parameters");
}
void CDaoRecordset::SetParamValue(LPCSTR, const COleVariant&) {
  dao_throw(dao_error::kItemNotFound, "Item not found in this collection: no parameters");
}
void CDaoRecordset::SetParamValueNull(int) {
  dao_throw(dao_error::kItemNotFound, "Item not found in this collection: no parameters");
}
void CDaoRecordset::SetParamValueNull(LPCSTR) {
  dao_throw(dao_error::kItemNotFound, "Item not found in this collection: no parameters");
}
