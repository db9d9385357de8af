// What the installation step sets up for the label maker: its template folder, which the
// label maker finds in the machine's settings only.
#include "install/table.h"

namespace {

using namespace install;

constexpr Folder kFolders[] = {{"${INSTALL}\\Labels"}};

const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath", "Labels",
     REG_SZ, "${INSTALL}\\Labels"},
};

}  // namespace

namespace install::tables {

const Table& labels() {
  static const Table table{"labels", kFolders, kRegistry};
  return table;
}

}  // namespace install::tables
