// The playlist window's test catalogue: an installed home whose content database gets its
// packages, contents and positions with plain SQL on the real file, and whose peripheral
// catalogue gets its units through its own objects; the recorder program put where the
// bar and the MD player are looked for; and the bits of the registry the tests set.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalog/avdb.h"
#include "catalog/avdbstock.h"
#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/com/com.h"
#include "platform/home.h"
#include "platform/paths.h"
#include "testkit/home.h"

namespace shelfview_test {

namespace fs = std::filesystem;

inline std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// One content of a package as the tests seed it.
struct Seed {
  std::string name;
  std::string format = "WAVE";
  double seconds = 60;  // < 0: no length
  std::string location = "Music\\a.wav";
  std::string key = "";
  std::string memo = "";
};

class Catalogue {
 public:
  Catalogue() {
    install::install();
    CString windows;
    CDatabaseSettings().ReadString("DatabaseFile", windows);
    path_ = platform::path::to_native(windows.c_str())->string();
    CoInitialize(nullptr);
  }
  ~Catalogue() {
    CloseRoot();
    if (stock_) {
      stock_->Close();
      stock_->Release();
    }
    if (db_) sqlite3_close(db_);
  }
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // The catalogue root, as the bar opens it.
  IAVDBRoot* Root() {
    if (!root_) {
      CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                       reinterpret_cast<void**>(&root_));
      root_->Open(nullptr, FALSE, FALSE);
    }
    return root_;
  }
  void CloseRoot() {
    if (root_) root_->Release();
    root_ = nullptr;
  }

  void Sql(const std::string& sql) {
    Db();
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n%s\n", sql.c_str(), error);
      std::abort();
    }
  }
  long LastId() { return static_cast<long>(sqlite3_last_insert_rowid(db_)); }
  long Scalar(const std::string& sql) {
    Db();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    long v = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
  }
  std::string Text(const std::string& sql) {
    Db();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    std::string v = "(none)";
    if (st && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      v = t ? reinterpret_cast<const char*>(t) : "(null)";
    }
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
  long Package(const std::string& name, const std::string& kind = "My Select",
               const std::string& creator = "", const std::string& memo = "", double seconds = 0) {
    Sql("INSERT INTO package (name, [package kind ID], [length (sec)], memo, creator) VALUES (" +
        Quoted(name) + ", " + std::to_string(Kind(kind)) + ", " + std::to_string(seconds) + ", " +
        (memo.empty() ? "NULL" : Quoted(memo)) + ", " +
        (creator.empty() ? "NULL" : Quoted(creator)) + ")");
    return LastId();
  }
  // A content at the next position of `package`.
  long Content(long package, const Seed& s) {
    Sql("INSERT INTO contents (name, [format ID], [length (sec)], memo, location, [medium key]) "
        "VALUES (" +
        Quoted(s.name) + ", " + std::to_string(Format(s.format)) + ", " +
        (s.seconds < 0 ? std::string("NULL") : std::to_string(s.seconds)) + ", " +
        (s.memo.empty() ? "NULL" : Quoted(s.memo)) + ", " + Quoted(s.location) + ", " +
        (s.key.empty() ? "NULL" : Quoted(s.key)) + ")");
    const long id = LastId();
    Position(package, id);
    return id;
  }
  void Position(long package, long content) {
    const long next =
        Scalar("SELECT IFNULL(MAX([order]), 0) + 1 FROM [order] WHERE [package ID] = " +
               std::to_string(package));
    Sql("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (" +
        std::to_string(package) + ", " + std::to_string(next) + ", " + std::to_string(content) +
        ")");
  }
  // A package of `count` contents named "<prefix> 1".. in one transaction.
  long BigPackage(const std::string& name, int count) {
    const long package = Package(name);
    const long format = Format("WAVE");
    Sql("BEGIN");
    for (int i = 1; i <= count; ++i) {
      Sql("INSERT INTO contents (name, [format ID], [length (sec)], location, [medium key]) "
          "VALUES ('Track " +
          std::to_string(i) + "', " + std::to_string(format) + ", " + std::to_string(60 + i) +
          ", 'Music\\t" + std::to_string(i) + ".wav', 'KEY" + std::to_string(i % 7) + "')");
      Sql("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (" +
          std::to_string(package) + ", " + std::to_string(i) + ", " + std::to_string(LastId()) +
          ")");
    }
    Sql("COMMIT");
    return package;
  }
  // Records that the medium with `key` lies in position `number` of unit `subtype`.
  void Medium(short type, const std::string& subtype, long capacity, long number,
              const std::string& key) {
    Stock();
    IAVDBStockShortcut* s = nullptr;
    stock_->CreateStockShortcut(&s);
    s->RegisterMedium(type, subtype.c_str(), subtype.c_str(), capacity, number, key.c_str());
    s->Release();
  }
  // The capacity of unit `subtype` in the peripheral catalogue (-1: no such unit).
  long Capacity(const std::string& subtype) {
    Stock();
    IAVDBStockUnit* unit = nullptr;
    stock_->CreateStockUnit(&unit);
    long capacity = -1;
    for (short type : {1, 2})
      if (SUCCEEDED(unit->Open(type, subtype.c_str(), AVDB_OPEN_READONLY))) {
        LONG m = -1;
        unit->GetMaxMedia(&m);
        capacity = m;
        break;
      }
    unit->Release();
    return capacity;
  }

  const std::string& path() const { return path_; }

 private:
  void Db() {
    if (!db_) sqlite3_open(path_.c_str(), &db_);
  }
  void Stock() {
    if (stock_) return;
    CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBStockRoot::kIID,
                     reinterpret_cast<void**>(&stock_));
    stock_->Open(nullptr, FALSE, FALSE);
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  IAVDBRoot* root_ = nullptr;
  IAVDBStockRoot* stock_ = nullptr;
};

// The recorder put in the bar's and the MD player's place, in a folder whose name has
// blanks; "InstalledPath" of "Orvex" and "MD" name it.
inline void InstallRecorder() {
  const fs::path native = *platform::path::to_native("C:\\Program Files\\Test Programs\\Bar Stand");
  fs::create_directories(native);
  const fs::path recorder = testkit::bin_dir() / "shelfview_recorder";
  for (const char* name : {"Orvex.exe", "DeckPlayer.exe"}) {
    std::error_code ec;
    fs::remove(native / name, ec);
    fs::create_symlink(recorder, native / name);
  }
  CSectionSettings("Orvex").WriteString("InstalledPath",
                                        "C:\\Program Files\\Test Programs\\Bar Stand\\Orvex.exe");
  CSectionSettings("MD").WriteString("InstalledPath",
                                     "C:\\Program Files\\Test Programs\\Bar Stand\\DeckPlayer.exe");
}

// The recorder's lines so far.
inline std::vector<std::string> RecordedStarts() {
  std::vector<std::string> lines;
  std::ifstream in(platform::home_dir() / "shelfview_recorder.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void ForgetStarts() {
  std::error_code ec;
  fs::remove(platform::home_dir() / "shelfview_recorder.log", ec);
}

// Waits (real time: the recorder is another process) until `count` starts are recorded.
inline std::vector<std::string> WaitForStarts(
    size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> lines = RecordedStarts();
  while (lines.size() < count && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lines = RecordedStarts();
  }
  return lines;
}

inline const std::string kBarPath = "C:\\Program Files\\Test Programs\\Bar Stand\\Orvex.exe";
inline const std::string kMdPath = "C:\\Program Files\\Test Programs\\Bar Stand\\DeckPlayer.exe";

}  // namespace shelfview_test
