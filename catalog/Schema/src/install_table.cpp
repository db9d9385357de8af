// What the installation step sets up for the catalogue: its folders, where its database
// files are, the files themselves (from the schema), and its server libraries.
#include <catalog/schemafiles.h>

namespace {

using namespace install;

constexpr Folder kFolders[] = {
    {"${INSTALL}\\Thumb"},
    {"${INSTALL}\\Database"},
};

const RegistryRow kRegistry[] = {
    // The peripheral database (units and the media in their positions).
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\database", "DatabaseFile2", REG_SZ,
     "${INSTALL}\\Database\\AVDBStock.mdb"},
    // The content database (the catalogue of packages and contents).
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\database", "DatabaseFile", REG_SZ,
     "${INSTALL}\\Database\\AVDB.mdb"},
    // The folder of the thumbnail pictures (made above), which the backup copies too.
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\database", "ThumbFolder", REG_SZ,
     "${INSTALL}\\Thumb"},
};

constexpr ServerLibrary kServers[] = {
    {"${LIB}/libDeviceCatalog.so"},
    {"${LIB}/libCatalogFacade.so"},
    {"${LIB}/libCatalogCore.so"},
};

}  // namespace

namespace install::tables {

const Table& catalog() {
  static const Table table{
      "catalog", kFolders, kRegistry, {}, ::catalog::schema::InstallDatabases(), kServers};
  return table;
}

}  // namespace install::tables
