// The installation step: lays out ZENTARO_HOME the way the original installer laid out a
// machine. It makes the home, the drive table (C: is the installation tree under the
// home, Z: is /), the suite's folders, the registry values the programs read, and runs
// the steps of the hook list (linking built programs into the install folder, and what
// later parts of the suite add: empty databases, COM registrations, ...).
//
// Everything is data: the tables live in src/table.cpp, where each part of the suite adds
// its rows. Texts may use ${HOME} (the home, native), ${C} (the native folder of drive
// C:), ${INSTALL} (the install folder as a Windows path), ${INSTALL_NATIVE} (the same,
// native) and ${BIN} (the folder of the built programs and libraries, native).
//
// Running it again changes nothing that exists: a value, folder or drive already present
// (perhaps set by the user) is kept.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace platform::install {

namespace fs = std::filesystem;

// The install folder, as the programs see it.
inline constexpr const char* kInstallFolder = "C:\\Program Files\\Kova\\Zentaro";

// Where things are for this run.
struct Context {
  fs::path home;            // ZENTARO_HOME
  fs::path drive_c;         // native folder of C:
  fs::path install_native;  // native folder of kInstallFolder
  fs::path bin;             // built programs and libraries
  // Replaces the ${...} names above; an unknown name is left as it stands.
  std::string expand(std::string_view text) const;
};

// A folder to make, as a Windows path (under C:).
struct Folder {
  const char* path;
};

// A registry value to set when missing. For REG_DWORD the value is a decimal or 0x
// number; for REG_MULTI_SZ the texts are separated by '\n'.
struct RegistryRow {
  HKEY hive;
  const char* key;
  const char* name;
  DWORD type;
  const char* value;
};

// A program of the suite: the Windows file name its "InstalledPath" names, and the name
// of the built program (or library) that file is linked to once it exists.
struct Program {
  const char* file;   // "Orvex.exe"
  const char* built;  // "Orvex"
};

// An empty database file of the catalogue: made where the registry value `value` of
// section "database" points (current user first, then local machine), with its tables
// and indexes from the Jet statements of `schema`. A file already there is kept.
// `queries` are then stored as the file's named queries (Jet SELECT text) and
// `relations` kept by the file (cascades of a key to the rows that name it).
struct StoredQuery {
  const char* name;  // "Contents query"
  const char* sql;
};
struct Relation {
  const char* name;
  const char* table;          // the "one" side
  const char* foreign_table;  // the rows that follow it
  long attributes;            // dbRelationUpdateCascade | dbRelationDeleteCascade
  const char* fields;         // "package ID,order" (names without brackets, comma-separated)
  const char* foreign_fields;
};
struct DatabaseFile {
  const char* value;  // "DatabaseFile2"
  std::span<const char* const> schema;
  std::span<const StoredQuery> queries = {};
  std::span<const Relation> relations = {};
};

// An in-process server library to register in the class store (when it is built).
struct ServerLibrary {
  const char* path;  // "${LIB}/libDeviceCatalog.so"
};

// A further step. Returns false on failure; `detail` says what it did or why it failed.
struct Hook {
  const char* what;
  std::function<bool(const Context&, std::string& detail)> run;
};

std::span<const Folder> folders();
std::span<const RegistryRow> registry_rows();
std::span<const Program> programs();
std::span<const DatabaseFile> database_files();
std::span<const ServerLibrary> server_libraries();
std::span<const Hook> hooks();

// The context for the current ZENTARO_HOME; `bin` defaults to the folder of the running
// program.
Context make_context(const fs::path& bin = {});

// Runs the whole step. Writes one line per thing it set up (or kept) to `log` when given.
// True when every step succeeded.
bool install(const Context& context, std::ostream* log = nullptr);
bool install(std::ostream* log = nullptr);

}  // namespace platform::install
