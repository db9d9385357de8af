// What one part of the suite asks the installation step to set up: its folders, the
// registry values its programs read, its programs, its database files and its server
// libraries. Each subsystem keeps its own table beside its code; the installation
// program runs every table it is built with.
//
// Texts may use ${HOME} (the home, native), ${C} (the native folder of drive C:),
// ${INSTALL} (the install folder as a Windows path), ${INSTALL_NATIVE} (the same,
// native), ${BIN} (the folder of the built programs, native) and ${LIB} (the folder of
// the built libraries, native).
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace install {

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

// A program of the suite: the Windows file name its "InstalledPath" names, and the
// built program (or library) that file is linked to once it exists.
struct Program {
  const char* file;   // "Orvex.exe"
  const char* built;  // "${BIN}/Orvex"
};

// A database file: made where the registry value `value` of section "database" points
// (current user first, then local machine), with its tables and indexes from the Jet
// statements of `schema`; `queries` are then stored as the file's named queries (Jet
// SELECT text) and `relations` kept by the file (cascades of a key to the rows that
// name it). A file already there is kept. `rows` are rows the file must hold: each is
// added when its `present` query finds none, in a new file and in one an earlier
// installation made alike.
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
struct RequiredRow {
  const char* present;  // "SELECT [user ID] FROM [user] WHERE [name] IS NULL"
  const char* add;      // "INSERT INTO [user] ([name]) VALUES (NULL)"
};
struct DatabaseFile {
  const char* value;  // "DatabaseFile2"
  std::span<const char* const> schema;
  std::span<const StoredQuery> queries = {};
  std::span<const Relation> relations = {};
  std::span<const RequiredRow> rows = {};
};

// An in-process server library to register in the class store (when it is built).
struct ServerLibrary {
  const char* path;  // "${LIB}/libDeviceCatalog.so"
};

// A further step, run after every table's folders, values, programs, databases and
// servers. Returns false on failure; `detail` says what it did or why it failed.
struct Hook {
  const char* what;
  std::function<bool(const Context&, std::string& detail)> run;
};

struct Table {
  const char* owner;  // "catalog"
  std::span<const Folder> folders = {};
  std::span<const RegistryRow> registry = {};
  std::span<const Program> programs = {};
  std::span<const DatabaseFile> databases = {};
  std::span<const ServerLibrary> servers = {};
  std::span<const Hook> hooks = {};
};

}  // namespace install
