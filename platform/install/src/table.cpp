// What the installation step sets up. Each part of the suite adds its rows here.
#include "platform/install.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/com/com.h"
#include "platform/dao/dao.h"
#include "platform/paths.h"

namespace platform::install {

namespace {

constexpr Folder kFolders[] = {
    {"${INSTALL}"},
    {"${INSTALL}\\Thumb"},
    {"${INSTALL}\\Database"},
};

#define ZENTARO_KEY "Software\\Kova Corporation\\Zentaro\\"

const RegistryRow kRegistry[] = {
    // The install folder, read by every program and by the path migration tool.
    {HKEY_CURRENT_USER, ZENTARO_KEY "general", "path", REG_SZ, "${INSTALL}"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "general", "path", REG_SZ, "${INSTALL}"},
    // Where the programs are: the suite starts its programs through these.
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "Orvex", "InstalledPath", REG_SZ, "${INSTALL}\\Orvex.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "MD", "InstalledPath", REG_SZ, "${INSTALL}\\DeckPlayer.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "Analyzer", "InstalledPath", REG_SZ,
     "${INSTALL}\\BandMeter.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "Auralight", "InstalledPath", REG_SZ,
     "${INSTALL}\\Auralight.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "PlaybackPrefs", "InstalledPath", REG_SZ,
     "${INSTALL}\\PlaybackPrefs.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "VIDEO CD", "InstalledPath", REG_SZ,
     "${INSTALL}\\ClipTheater.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "Launcher", "InstalledPath", REG_SZ,
     "${INSTALL}\\Springboard.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "DriveAudit", "InstalledPath", REG_SZ,
     "${INSTALL}\\DriveAudit.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "database", "InstalledPath", REG_SZ,
     "${INSTALL}\\ShelfView.dll"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "CD Changer", "PortHub path", REG_SZ,
     "${INSTALL}\\PortHub.exe"},
    // The peripheral database (units and the media in their positions).
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "database", "DatabaseFile2", REG_SZ,
     "${INSTALL}\\Database\\AVDBStock.mdb"},
};

#undef ZENTARO_KEY

constexpr Program kPrograms[] = {
    {"Orvex.exe", "${BIN}/Orvex"},
    {"DeckPlayer.exe", "${BIN}/DeckPlayer"},
    {"BandMeter.exe", "${BIN}/BandMeter"},
    {"Auralight.exe", "${BIN}/Auralight"},
    {"PlaybackPrefs.exe", "${BIN}/PlaybackPrefs"},
    {"ClipTheater.exe", "${BIN}/ClipTheater"},
    {"Springboard.exe", "${BIN}/Springboard"},
    {"DriveAudit.exe", "${BIN}/DriveAudit"},
    {"PortHub.exe", "${BIN}/PortHub"},
    {"ShelfView.dll", "${LIB}/libShelfView.so"},
};

// The peripheral database: a unit is one (type, subtype); a location one position of a
// unit. Both keys are unique, so a second row for a unit or a position is refused
// with the duplicate-key code instead of hiding behind the first.
constexpr const char* kStockSchema[] = {
    "CREATE TABLE [unit] ([type] SHORT NOT NULL, [subtype] TEXT(255) NOT NULL, [name] TEXT(255), "
    "[max media] LONG DEFAULT 0)",
    "CREATE UNIQUE INDEX [PrimaryKey] ON [unit] ([type], [subtype])",
    "CREATE TABLE [physloc] ([type] SHORT NOT NULL, [subtype] TEXT(255) NOT NULL, [medium #] LONG NOT NULL, "
    "[medium key] TEXT(255))",
    "CREATE UNIQUE INDEX [PrimaryKey] ON [physloc] ([type], [subtype], [medium #])",
    "CREATE INDEX [medium key] ON [physloc] ([medium key])",
};

constexpr DatabaseFile kDatabaseFiles[] = {
    {"DatabaseFile2", kStockSchema},
};

constexpr ServerLibrary kServers[] = {
    {"${LIB}/libDeviceCatalog.so"},
    // Stand-ins for the outside objects.
    {"${LIB}/libDeviceStatus.so"},
    {"${LIB}/libUILibrary.so"},
};

// Makes each catalogue database file that is missing, with its tables.
bool CreateDatabases(const Context& c, std::string& detail) {
  bool ok = true;
  for (const DatabaseFile& f : database_files()) {
    std::optional<std::string> where;
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      where = platform::registry::Key::open(hive, "Software\\Kova Corporation\\Zentaro\\database")
                  .get_string(f.value);
      if (where) break;
    }
    if (!where || where->empty()) {
      detail += std::string(f.value) + " is not set; ";
      ok = false;
      continue;
    }
    const auto native = platform::path::to_native(*where);
    std::error_code ec;
    if (native && fs::exists(*native, ec)) {
      detail += *where + " kept; ";
      continue;
    }
    try {
      CDaoDatabase db;
      db.Create(where->c_str());
      for (const char* statement : f.schema) db.Execute(statement, dbFailOnError);
      db.Close();
      detail += *where + " made; ";
    } catch (const CDaoException& e) {
      if (native) fs::remove(*native, ec);  // no half-made file is left to be kept later
      detail += *where + ": " + e.what() + "; ";
      ok = false;
    }
  }
  return ok;
}

// Records the built server libraries in the class store; libraries not built yet are
// left out.
bool RegisterServers(const Context& c, std::string& detail) {
  bool ok = true;
  int registered = 0, missing = 0;
  for (const ServerLibrary& s : server_libraries()) {
    const std::string path = c.expand(s.path);
    std::error_code ec;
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
  detail += std::to_string(registered) + " registered, " + std::to_string(missing) + " not built yet";
  return ok;
}

// Links every built program into the install folder under its Windows file name, so
// that an "InstalledPath" leads to it. Programs not built yet are left out; a file
// already there is kept.
bool LinkPrograms(const Context& c, std::string& detail) {
  int linked = 0, present = 0, missing = 0;
  bool ok = true;
  for (const Program& p : programs()) {
    const fs::path target = c.expand(p.built);
    const fs::path link = c.install_native / p.file;
    std::error_code ec;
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
  detail += std::to_string(linked) + " linked, " + std::to_string(present) + " already there, " +
            std::to_string(missing) + " not built yet";
  return ok;
}

const Hook kHooks[] = {
    {"link the built programs into the install folder", LinkPrograms},
    {"make the empty catalogue databases", CreateDatabases},
    {"register the catalogue servers", RegisterServers},
};

}  // namespace

std::span<const Folder> folders() { return kFolders; }
std::span<const RegistryRow> registry_rows() { return kRegistry; }
std::span<const Program> programs() { return kPrograms; }
std::span<const DatabaseFile> database_files() { return kDatabaseFiles; }
std::span<const ServerLibrary> server_libraries() { return kServers; }
std::span<const Hook> hooks() { return kHooks; }

}  // namespace platform::install
