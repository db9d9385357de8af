// The search window's test catalogue: an installed home whose content database gets its
// packages, contents, positions, artists, plays and thumbnails with plain SQL on the real
// file, and whose peripheral catalogue gets the changer slots through its own objects.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalog/avdb.h"
#include "catalog/avdbstock.h"
#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/com/com.h"
#include "platform/paths.h"

namespace seekpane_test {

// Builds the data a test searches: rows go into the installed content database as SQL text, with
// strings quoted here by doubling each apostrophe, and media go into the stock catalogue through
// its COM objects. The constructor installs the home and finds the database path; each store is
// opened on first use and closed by the destructor. Kinds, formats and artist names are looked up
// and inserted only when absent, so tests pass plain names. Make a package first, since contents,
// plays, counts and thumbnails refer to its ID.
inline std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Owns a raw SQLite handle and a counted COM pointer, both let go in the destructor, so hand it
// around by pointer or reference, not by copy.
class Catalogue {
 public:
  Catalogue() {
    // Must run first: the setting read next and the database file it names belong to the installed
    // home.
    install::install();
    CString windows;
    CDatabaseSettings().ReadString("DatabaseFile", windows);
    // The setting holds a Windows path, while SQLite needs the native one.
    path_ = platform::path::to_native(windows.c_str())->string();
    CoInitialize(nullptr);
  }
  ~Catalogue() {
    if (stock_) {
      stock_->Close();
      stock_->Release();
    }
    if (db_) sqlite3_close(db_);
  }

  // A failing statement prints itself and ends the whole test program, so callers need no error
  // check and no test runs on half-filled data.
  void Sql(const std::string& sql) {
    if (!db_) sqlite3_open(path_.c_str(), &db_);
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n%s\n", sql.c_str(), error);
      std::abort();
    }
  }
  // Only meaningful straight after an insert made through this object, because any later insert
  // replaces the value.
  long LastId() { return static_cast<long>(sqlite3_last_insert_rowid(db_)); }
  // Gives -1 when there is no row or the statement cannot be prepared, and 0 for NULL. The lookups
  // below therefore treat only a value above 0 as a found ID.
  long Scalar(const std::string& sql) {
    if (!db_) sqlite3_open(path_.c_str(), &db_);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    long v = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
  }

  long Kind(const std::string& kind) {
    long id = Scalar("SELECT [package kind ID] FROM pkgkind WHERE kind = " + Quoted(kind));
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
  long Package(const std::string& name, const std::string& kind = "CD Audio", double seconds = 0,
               const std::string& memo = "", const std::string& creator = "") {
    // Resolved before the package is inserted, because it may insert a row of its own, and the ID
    // returned at the end must be the package's.
    const long k = Kind(kind);
    Sql("INSERT INTO package (name, [package kind ID], [length (sec)], memo, creator) VALUES (" +
        Quoted(name) + ", " + std::to_string(k) + ", " + std::to_string(seconds) + ", " +
        Quoted(memo) + ", " + (creator.empty() ? "NULL" : Quoted(creator)) + ")");
    return LastId();
  }
  // A content at the next position of `package`.
  long Content(long package, const std::string& name, const std::string& format = "WAVE",
               double seconds = 60, const std::string& memo = "", const std::string& location = "",
               const std::string& key = "") {
    const long f = Format(format);
    Sql("INSERT INTO contents (name, [format ID], [length (sec)], memo, location, [medium key]) "
        "VALUES (" +
        Quoted(name) + ", " + std::to_string(f) + ", " + std::to_string(seconds) + ", " +
        Quoted(memo) + ", " + Quoted(location) + ", " + (key.empty() ? "NULL" : Quoted(key)) + ")");
    // Saved before the position is written, since that insert changes the last row ID.
    const long id = LastId();
    Position(package, id);
    return id;
  }
  void Position(long package, long content) {
    // One more than the highest position of this package. IFNULL turns the NULL of an empty
    // package into 0, so the first content gets 1, the next 2. The same content may be given
    // several positions.
    const long next =
        Scalar("SELECT IFNULL(MAX([order]), 0) + 1 FROM [order] WHERE [package ID] = " +
               std::to_string(package));
    Sql("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (" +
        std::to_string(package) + ", " + std::to_string(next) + ", " + std::to_string(content) +
        ")");
  }
  // Kind and name are separate tables, each reused if the text is already there, so two contents
  // by the same artist share one name row.
  void Artist(long content, const std::string& kind, const std::string& name) {
    long k = Scalar("SELECT [artist kind ID] FROM artkind WHERE kind = " + Quoted(kind));
    if (k <= 0) {
      Sql("INSERT INTO artkind (kind) VALUES (" + Quoted(kind) + ")");
      k = LastId();
    }
    long n = Scalar("SELECT [artist name ID] FROM artname WHERE name = " + Quoted(name));
    if (n <= 0) {
      Sql("INSERT INTO artname (name) VALUES (" + Quoted(name) + ")");
      n = LastId();
    }
    Sql("INSERT INTO artist ([contents ID], [artist kind ID], [artist name ID]) VALUES (" +
        std::to_string(content) + ", " + std::to_string(k) + ", " + std::to_string(n) + ")");
  }
  // A play of the position `order` of `package`, `day` days into 2001.
  void Play(long package, int order, double day, double seconds) {
    // The date is a day number in which 36892 is the first of January 2001, so a `day` of 0.5
    // means noon on that day. Plays are booked to user 1.
    Sql("INSERT INTO history ([package ID], [order], [user ID], [play date&time], "
        "[length (sec)]) VALUES (" +
        std::to_string(package) + ", " + std::to_string(order) + ", 1, " +
        std::to_string(36892.0 + day) + ", " + std::to_string(seconds) + ")");
  }
  // Writes the counter alone. Play does not raise it and this adds no history, so a test needing
  // both calls both.
  void Count(long package, int order, int count) {
    Sql("INSERT INTO playcount ([package ID], [order], [user ID], [count]) VALUES (" +
        std::to_string(package) + ", " + std::to_string(order) + ", 1, " + std::to_string(count) +
        ")");
  }
  void Thumb(long package, const std::string& file, bool derived) {
    Sql("INSERT INTO pkgthumb ([package ID], filename, derived) VALUES (" +
        std::to_string(package) + ", " + Quoted(file) + ", " + (derived ? "1" : "0") + ")");
  }
  // Records that the medium with `key` lies in slot `slot` of changer `changer`.
  void ChangerSlot(int changer, int slot, const std::string& key) { Medium(2, changer, slot, key); }
  // Records the medium as type 1 in the only slot of a one-slot drive; changers go through Medium
  // with type 2.
  void DriveMedium(const std::string& drive, const std::string& key) {
    Stock();
    IAVDBStockShortcut* s = nullptr;
    stock_->CreateStockShortcut(&s);
    s->RegisterMedium(1, drive.c_str(), "CD-ROM Drive", 1, 1, key.c_str());
    s->Release();
  }

 private:
  // Does nothing once the catalogue is open. Creating the object relies on the CoInitialize in the
  // constructor.
  void Stock() {
    if (stock_) return;
    CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBStockRoot::kIID,
                     reinterpret_cast<void**>(&stock_));
    stock_->Open(nullptr, FALSE, FALSE);
  }
  void Medium(short type, int changer, int slot, const std::string& key) {
    Stock();
    IAVDBStockShortcut* s = nullptr;
    stock_->CreateStockShortcut(&s);
    // The unit is named from the number, so changer 1 is "CD1".
    const std::string unit = "CD" + std::to_string(changer);
    s->RegisterMedium(type, unit.c_str(), "Changer", 200, slot, key.c_str());
    s->Release();
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  IAVDBStockRoot* stock_ = nullptr;
};

}  // namespace seekpane_test
