// The bar's test catalogue: an installed home whose content database gets packages,
// contents, positions and pictures with plain SQL on the real SQLite file, and whose
// peripheral catalogue records where media lie through its own objects.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/avdb.h"
#include "catalog/avdbstock.h"
#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/com/com.h"
#include "platform/paths.h"

namespace bartest {

// Makes an SQL string literal by doubling each single quote inside it, so it's becomes 'it''s'. An
// empty string gives '', which is an empty text and not NULL.
inline std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// One row for Content. The defaults let a test set just the fields it cares about; an empty key is
// stored as NULL.
struct Seed {
  std::string name;
  std::string format = "WAVE";
  double seconds = 60;
  std::string location = "M:\\a.wav";
  std::string key = "";
};

// Both the SQLite connection and the stock object are opened on first use and then kept until
// destruction, so a test that needs just one never opens the other.
class Catalogue {
 public:
  // `installFirst`: the home is installed first (else it is one a program already uses).
  explicit Catalogue(bool installFirst = true) {
    if (installFirst) install::install();
    CString windows;
    CDatabaseSettings().ReadString("DatabaseFile", windows);
    // Only the path is kept here; the database file itself is opened by the first Sql, Scalar or
    // Rows call.
    path_ = platform::path::to_native(windows.c_str())->string();
  }
  ~Catalogue() {
    if (stock_) {
      stock_->Close();
      stock_->Release();
    }
    if (db_) sqlite3_close(db_);
  }
  // The object owns a raw connection and a COM reference, so a copy would close and release both a
  // second time.
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  void Sql(const std::string& sql) {
    Db();
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n%s\n", sql.c_str(), error);
      // A failed statement ends the whole test process, so no test goes on with half its data.
      std::abort();
    }
  }
  long LastId() { return static_cast<long>(sqlite3_last_insert_rowid(db_)); }
  long Scalar(const std::string& sql) {
    Db();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    // -1 stands for no row, and also for a query that does not prepare. A NULL in the first column
    // reads as 0.
    long v = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
  }
  // The rows of a query, each row's columns joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    Db();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    std::vector<std::string> rows;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        // NULL and empty text both come out empty: the columns 3, NULL, x give "3||x".
        row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }
  long Kind(const std::string& kind) {
    long id = Scalar("SELECT [package kind ID] FROM pkgkind WHERE kind = " + Quoted(kind));
    // Finds or creates: Scalar's -1 for a missing kind fails this test, so the row is inserted and
    // its new ID returned.
    if (id > 0) return id;
    Sql("INSERT INTO pkgkind (kind) VALUES (" + Quoted(kind) + ")");
    return LastId();
  }
  long Format(const std::string& format) {
    long id = Scalar("SELECT [format ID] FROM format WHERE format = " + Quoted(format));
    if (id > 0) return id;
    Sql("INSERT INTO format (format) VALUES (" + Quoted(format) + ")");
    return LastId();
  }
  long Package(const std::string& name, const std::string& kind = "My Select") {
    // Kind runs while the statement text is being built, so any insert it makes comes before this
    // one and LastId still gives the package's ID.
    Sql("INSERT INTO package (name, [package kind ID], [length (sec)]) VALUES (" + Quoted(name) +
        ", " + std::to_string(Kind(kind)) + ", 0)");
    return LastId();
  }
  long Content(long package, const Seed& s) {
    Sql("INSERT INTO contents (name, [format ID], [length (sec)], location, [medium key]) "
        "VALUES (" +
        Quoted(s.name) + ", " + std::to_string(Format(s.format)) + ", " +
        std::to_string(s.seconds) + ", " + Quoted(s.location) + ", " +
        (s.key.empty() ? "NULL" : Quoted(s.key)) + ")");
    // Must be read before the insert into [order] below, which changes the last row ID.
    const long id = LastId();
    // Appends after the highest position in the package: positions 1, 2 and 5 give 6, and an empty
    // package gives 1 because IFNULL turns the missing maximum into 0.
    const long next =
        Scalar("SELECT IFNULL(MAX([order]), 0) + 1 FROM [order] WHERE [package ID] = " +
               std::to_string(package));
    Sql("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (" +
        std::to_string(package) + ", " + std::to_string(next) + ", " + std::to_string(id) + ")");
    return id;
  }
  void Thumbnail(long package, const std::string& file, bool derived) {
    Sql("INSERT INTO pkgthumb ([package ID], [format ID], derived, filename, replicated) VALUES (" +
        std::to_string(package) + ", " + std::to_string(Format("BMP")) + ", " +
        (derived ? "1" : "0") + ", " + Quoted(file) + ", 0)");
  }
  // Records that the medium with `key` lies in position `number` of unit `subtype`.
  void Medium(short type, const std::string& subtype, const std::string& name, long capacity,
              long number, const std::string& key) {
    Stock();
    IAVDBStockShortcut* s = nullptr;
    stock_->CreateStockShortcut(&s);
    s->RegisterMedium(type, subtype.c_str(), name.c_str(), capacity, number, key.c_str());
    // The shortcut is needed for this one registration only; stock_ stays open for later calls.
    s->Release();
  }

 private:
  void Db() {
    if (!db_) {
      sqlite3_open(path_.c_str(), &db_);
      // Waits up to 5000 ms for a lock held by another connection to the same file before a
      // statement fails as busy.
      sqlite3_busy_timeout(db_, 5000);
    }
  }
  void Stock() {
    if (stock_) return;
    CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBStockRoot::kIID,
                     reinterpret_cast<void**>(&stock_));
    stock_->Open(nullptr, FALSE, FALSE);
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  IAVDBStockRoot* stock_ = nullptr;
};

}  // namespace bartest
