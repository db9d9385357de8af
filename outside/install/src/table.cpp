// What the installation step sets up for the stand-ins of the outside components: the
// object servers the suite creates by class, the label tool and the preset dialog library.
#include "install/table.h"

namespace {

using namespace install;

// The label tool's stand-in, where the label maker looks for the label tool first.
const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\PhotoTag", "ExePath", REG_SZ,
     "${BIN}/PhotoTag"},
    // The preset dialog library the FM tuner loads.
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\DIvozora\\Common", "StationPicker", REG_SZ,
     "${INSTALL}\\StationPicker.dll"},
};

constexpr ServerLibrary kServers[] = {
    {"${LIB}/libDeviceStatus.so"},
    {"${LIB}/libUILibrary.so"},
    {"${LIB}/libMixerDevice.so"},
};

// The preset dialog library, where the tuner looks for its bare name: the install folder.
constexpr Program kPrograms[] = {{"StationPicker.dll", "${LIB}/libStationPicker.so"}};

}  // namespace

namespace install::tables {

const Table& outside() {
  static const Table table{"outside", {}, kRegistry, kPrograms, {}, kServers};
  return table;
}

}  // namespace install::tables
