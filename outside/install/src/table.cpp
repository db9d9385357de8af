// What the installation step sets up for the stand-ins of the outside components: the
// object servers the suite creates by class, and the label tool.
#include "install/table.h"

namespace {

using namespace install;

// The label tool's stand-in, where the label maker looks for the label tool first.
const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\PhotoTag", "ExePath", REG_SZ,
     "${BIN}/PhotoTag"},
};

constexpr ServerLibrary kServers[] = {
    {"${LIB}/libDeviceStatus.so"},
    {"${LIB}/libUILibrary.so"},
    {"${LIB}/libMixerDevice.so"},
};

}  // namespace

namespace install::tables {

const Table& outside() {
  static const Table table{"outside", {}, kRegistry, {}, {}, kServers};
  return table;
}

}  // namespace install::tables
