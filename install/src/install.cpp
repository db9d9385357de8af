/*
 * Turns the tables into a laid-out home, one kind of thing at a time over all the tables given.
 * The order carries dependencies: folders are resolved through the drive table, and databases are
 * made where the registry values just written point. The helpers each walk the tables for one
 * step, append a summary to a shared text and return whether it worked; the main routine logs that
 * and folds it into one result. A failing item clears the result but the run goes on, while a home
 * that cannot be made ends it at once. Existing things are looked for before anything is made,
 * which is what allows a repeated run.
 */
#include "install/install.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/com/com.h"
#include "platform/dao/dao.h"
#include "platform/dao/recordset.h"
#include "platform/home.h"
#include "platform/paths.h"

namespace install {

namespace {

const char* HiveName(HKEY hive) {
  if (hive == HKEY_CURRENT_USER) return "HKCU";
  if (hive == HKEY_LOCAL_MACHINE) return "HKLM";
  if (hive == HKEY_CLASSES_ROOT) return "HKCR";
  return "?";
}

// The stored bytes of a row's value.
bool Encode(const RegistryRow& row, const std::string& text, std::string& data) {
  // Only a REG_DWORD text can be refused; the other types take any text.
  switch (row.type) {
    case REG_DWORD: {
      char* end = nullptr;
      // Base 0 lets the prefix choose the notation: "320" and "0x140" give the same number, while
      // a leading 0 alone means octal, so "010" gives 8.
      const unsigned long v = std::strtoul(text.c_str(), &end, 0);
      // The number must use up the whole text, so "12x" is refused. An empty text also leaves
      // `end` at the terminator and needs its own test.
      if (text.empty() || *end) return false;
      // Least significant byte first, whatever the host's order: 320 (0x140) is stored as 40 01 00
      // 00.
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
      return true;
    }
    case REG_MULTI_SZ: {
      size_t start = 0;
      // Each text gets its own terminator and one more closes the list: "a\nb" becomes a, 0, b, 0,
      // 0. An empty text skips the loop and stores the closing terminator alone.
      while (start <= text.size() && !text.empty()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        data.append(text, start, end - start);
        data.push_back('\0');
        start = end + 1;
      }
      data.push_back('\0');
      return true;
    }
    default:
      data = text;
      data.push_back('\0');
      return true;
  }
}

void Say(std::ostream* log, const std::string& line) {
  if (log) *log << line << '\n';
}

std::vector<std::string> SplitFields(std::string_view list) {
  std::vector<std::string> out;
  // `<=` keeps the last piece, even an empty one. "package ID,order" has its comma at 10 and size
  // 16: the first pass takes 0 to 10, the second 11 to 16, and `at` = 17 ends the loop. Blanks are
  // kept, since field names may contain them.
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    out.emplace_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

// Adds each required row the file does not hold yet.
void AddRequiredRows(CDaoDatabase& db, const DatabaseFile& f, int& added) {
  for (const RequiredRow& row : f.rows) {
    CDaoRecordset present(&db);
    present.Open(dbOpenSnapshot, row.present, dbReadOnly);
    // A snapshot that is at its end right after opening holds no rows, so the required row is
    // absent.
    const bool there = !present.IsEOF();
    present.Close();
    if (!there) {
      // dbFailOnError turns a refused statement into an exception, which CreateDatabases catches
      // and reports for this file.
      db.Execute(row.add, dbFailOnError);
      ++added;
    }
  }
}

// Makes each database file that is missing, with its tables; adds the rows every file
// must hold, also to files that are kept.
bool CreateDatabases(std::span<const Table* const> tables, std::string& detail) {
  bool ok = true;
  for (const Table* table : tables) {
    for (const DatabaseFile& f : table->databases) {
      std::optional<std::string> where;
      for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        where = platform::registry::Key::open(hive, "Software\\Kova Corporation\\Zentaro\\database")
                    .get_string(f.value);
        // A value that is present ends the search even when it is empty, so an empty user value is
        // reported as not set and the machine's value is not consulted.
        if (where) break;
      }
      if (!where || where->empty()) {
        detail += std::string(f.value) + " is not set; ";
        ok = false;
        continue;
      }
      const auto native = platform::path::to_native(*where);
      std::error_code ec;
      // Decided once, before Create makes the file: the choice between opening and creating, the
      // cleanup after a failure and the message all depend on the state found here.
      const bool kept = native && fs::exists(*native, ec);
      int added = 0;
      try {
        CDaoDatabase db;
        if (kept) {
          // A kept file with no required rows is not opened at all, which is why the Close below
          // first asks IsOpen.
          if (!f.rows.empty()) db.Open(where->c_str());
        } else {
          db.Create(where->c_str());
          // Tables come first because the stored queries and relations name them.
          for (const char* statement : f.schema) db.Execute(statement, dbFailOnError);
          for (const StoredQuery& q : f.queries) {
            CDaoQueryDef def(&db);
            def.Create(q.name, q.sql);
            def.Append();
          }
          for (const Relation& r : f.relations) {
            CDaoRelationInfo info;
            info.m_strName = r.name;
            info.m_strTable = r.table;
            info.m_strForeignTable = r.foreign_table;
            info.m_lAttributes = r.attributes;
            const auto one = SplitFields(r.fields), many = SplitFields(r.foreign_fields);
            // Fields are paired by position: the first name of the "one" side goes with the first
            // of the foreign side, and so on.
            for (size_t i = 0; i < one.size() && i < many.size(); ++i)
              info.m_fields.push_back({one[i].c_str(), many[i].c_str()});
            db.CreateRelation(info);
          }
        }
        if (!f.rows.empty()) AddRequiredRows(db, f, added);
        if (db.IsOpen()) db.Close();
        detail += *where + (kept ? " kept" : " made");
        if (kept && added) detail += " (" + std::to_string(added) + " rows added)";
        detail += "; ";
      } catch (const CDaoException& e) {
        // No half-made file is left to be kept later.
        if (native && !kept) fs::remove(*native, ec);
        detail += *where + ": " + e.what() + "; ";
        ok = false;
      }
    }
  }
  return ok;
}

// Records the built server libraries in the class store; libraries not built yet are
// left out.
bool RegisterServers(std::span<const Table* const> tables, const Context& c, std::string& detail) {
  bool ok = true;
  int registered = 0, missing = 0;
  for (const Table* table : tables) {
    for (const ServerLibrary& s : table->servers) {
      const std::string path = c.expand(s.path);
      std::error_code ec;
      // A library that is not there is counted, not treated as a failure, so a partly built suite
      // can still be installed.
      if (!fs::exists(path, ec)) {
        ++missing;
        continue;
      }
      const HRESULT hr = platform::com::register_server_library(path);
      if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        detail += path + " refused (" + code + "); ";
        ok = false;
      } else {
        ++registered;
      }
    }
  }
  detail +=
      std::to_string(registered) + " registered, " + std::to_string(missing) + " not built yet";
  return ok;
}

// Links every built program into the install folder under its Windows file name, so
// that an "InstalledPath" leads to it. Programs not built yet are left out; a file
// already there is kept.
bool LinkPrograms(std::span<const Table* const> tables, const Context& c, std::string& detail) {
  int linked = 0, present = 0, missing = 0;
  bool ok = true;
  for (const Table* table : tables) {
    for (const Program& p : table->programs) {
      const fs::path target = c.expand(p.built);
      const fs::path link = c.install_native / p.file;
      std::error_code ec;
      // symlink_status looks at the link itself, so a link whose program has since gone still
      // counts as present and is not made again.
      if (fs::exists(fs::symlink_status(link, ec))) {
        ++present;
      } else if (!fs::exists(target, ec)) {
        ++missing;
      } else {
        fs::create_symlink(target, link, ec);
        if (ec) {
          ok = false;
          detail += "cannot link " + link.string() + ": " + ec.message() + "; ";
        } else {
          ++linked;
        }
      }
    }
  }
  detail += std::to_string(linked) + " linked, " + std::to_string(present) + " already there, " +
            std::to_string(missing) + " not built yet";
  return ok;
}

// `ok` can only fall: a later success does not hide an earlier failure.
void Step(std::ostream* log, const char* what, bool done, const std::string& detail, bool& ok) {
  Say(log, std::string(what) + ": " + (done ? "" : "FAILED: ") + detail);
  ok = ok && done;
}

}  // namespace

std::string Context::expand(std::string_view text) const {
  // The closing brace is part of each name, so "${INSTALL}" cannot match the start of
  // "${INSTALL_NATIVE}" and the order of the entries does not matter. With `bin` = /opt/z/bin,
  // "${LIB}/x.so" becomes /opt/z/lib/x.so.
  const std::pair<const char*, std::string> names[] = {
      {"${HOME}", home.string()},
      {"${C}", drive_c.string()},
      {"${INSTALL_NATIVE}", install_native.string()},
      {"${INSTALL}", kInstallFolder},
      {"${BIN}", bin.string()},
      {"${LIB}", (bin.parent_path() / "lib").string()},
  };
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    if (text[pos] == '$') {
      for (const auto& [name, value] : names) {
        if (text.substr(pos).starts_with(name)) {
          // The inserted value is not scanned again, so a "${" inside a path is not expanded.
          out += value;
          pos += std::string_view(name).size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[pos++]);
  }
  return out;
}

Context make_context(const fs::path& bin) {
  Context c;
  c.home = platform::home_dir();
  c.drive_c = c.home / "c";
  std::string rest = std::string(kInstallFolder).substr(3);  // after "C:\"
  for (char& ch : rest)
    if (ch == '\\') ch = '/';
  c.install_native = c.drive_c / rest;
  if (bin.empty()) {
    std::error_code ec;
    // On Linux this link names the running executable, so its parent is the folder the programs
    // are taken from.
    c.bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  } else {
    c.bin = bin;
  }
  return c;
}

bool install(std::span<const Table* const> tables, const Context& c, std::ostream* log) {
  bool ok = true;
  std::error_code ec;

  // The home and the drive table.
  try {
    platform::ensure_home();
  } catch (const std::exception& e) {
    Say(log, std::string("cannot make the home ") + c.home.string() + ": " + e.what());
    return false;
  }
  Say(log, "home " + c.home.string());
  fs::create_directories(c.drive_c, ec);
  const std::pair<char, fs::path> drives[] = {{'C', c.drive_c}, {'Z', fs::path("/")}};
  for (const auto& [letter, target] : drives) {
    // The link itself is tested, so a drive whose target is missing is still kept as the user set
    // it.
    const bool link_exists =
        fs::exists(fs::symlink_status(c.home / "drives" / (std::string(1, letter) + ":"), ec));
    if (link_exists) {
      Say(log, std::string("drive ") + letter + ": kept -> " +
                   platform::path::drive_root(letter).value_or("?").string());
    } else if (platform::path::set_drive(letter, target)) {
      Say(log, std::string("drive ") + letter + ": -> " + target.string());
    } else {
      Say(log, std::string("drive ") + letter + ": cannot be set");
      ok = false;
    }
  }

  // Folders.
  for (const Table* table : tables) {
    for (const Folder& f : table->folders) {
      const std::string win = c.expand(f.path);
      // Resolved through the drive table, so a C: that the user mapped elsewhere gets its folders
      // there.
      auto native = platform::path::to_native(win);
      if (!native) {
        Say(log, "folder " + win + ": not on a drive of the table");
        ok = false;
        continue;
      }
      const bool existed = fs::is_directory(*native, ec);
      if (!existed) fs::create_directories(*native, ec);
      // The folder's final state decides, not the error code, which the next call overwrites.
      if (!fs::is_directory(*native, ec)) {
        Say(log, "folder " + win + ": cannot be made");
        ok = false;
      } else {
        Say(log, "folder " + win + (existed ? " kept" : " made") + " (" + native->string() + ")");
      }
    }
  }

  // Registry values, and the steps after them (server registration writes the class
  // store). The installer may write the machine's hive even where the store keeps it
  // read-only for the programs.
  const bool machine_was_writable = platform::registry::machine_writable();
  platform::registry::set_machine_writable(true);
  for (const Table* table : tables) {
    for (const RegistryRow& row : table->registry) {
      const std::string where =
          std::string(HiveName(row.hive)) + "\\" + row.key + " \"" + row.name + "\"";
      const std::string text = c.expand(row.value);
      std::string data;
      // Encoding comes before the key is created, so a bad row does not leave an empty key behind.
      if (!Encode(row, text, data)) {
        Say(log, where + ": bad value in the table: " + text);
        ok = false;
        continue;
      }
      auto key = platform::registry::Key::create(row.hive, row.key);
      if (!key) {
        Say(log, where + ": cannot open the key (error " + std::to_string(key.error()) + ")");
        ok = false;
        continue;
      }
      // Presence alone counts; neither type nor data is compared with the row.
      if (auto existing = key.get(row.name)) {
        Say(log, where + " kept");
        continue;
      }
      const LONG e = key.set(row.name, row.type, data);
      if (e != ERROR_SUCCESS) {
        Say(log, where + ": cannot be set (error " + std::to_string(e) + ")");
        ok = false;
      } else {
        Say(log, where + " = " + text);
      }
    }
  }

  // The steps over every table's rows, then the tables' further steps.
  std::string detail;
  // The helpers append to `detail`, so it is cleared before each further step.
  bool done = LinkPrograms(tables, c, detail);
  Step(log, "link the built programs into the install folder", done, detail, ok);
  detail.clear();
  done = CreateDatabases(tables, detail);
  Step(log, "make the empty databases", done, detail, ok);
  detail.clear();
  done = RegisterServers(tables, c, detail);
  Step(log, "register the server libraries", done, detail, ok);
  for (const Table* table : tables) {
    for (const Hook& hook : table->hooks) {
      detail.clear();
      // `detail` is passed by reference and the hook finishes before Step's body runs, so Step
      // logs the text the hook has written.
      Step(log, hook.what, hook.run(c, detail), detail, ok);
    }
  }
  // Put back only after the hooks, which may write the machine's hive too; a process that calls
  // this as a library then continues with its own setting.
  platform::registry::set_machine_writable(machine_was_writable);
  return ok;
}

bool install(const Context& c, std::ostream* log) { return install(all_tables(), c, log); }

bool install(std::ostream* log) { return install(make_context(), log); }

}  // namespace install
