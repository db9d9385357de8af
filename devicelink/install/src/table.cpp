// What the installation step sets up for the device link: where the port server is, for
// the clients that start it.
#include "install/table.h"

namespace {

using namespace install;

const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\CD Changer", "PortHub path", REG_SZ,
     "${INSTALL}\\PortHub.exe"},
};

constexpr Program kPrograms[] = {
    {"PortHub.exe", "${BIN}/PortHub"},
};

}  // namespace

namespace install::tables {

const Table& devicelink() {
  static const Table table{"devicelink", {}, kRegistry, kPrograms};
  return table;
}

}  // namespace install::tables
