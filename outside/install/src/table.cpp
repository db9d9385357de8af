// What the installation step sets up for the stand-ins of the outside components: the
// object servers the suite creates by class.
#include "install/table.h"

namespace {

using namespace install;

constexpr ServerLibrary kServers[] = {
    {"${LIB}/libDeviceStatus.so"},
    {"${LIB}/libUILibrary.so"},
    {"${LIB}/libMixerDevice.so"},
};

}  // namespace

namespace install::tables {

const Table& outside() {
  static const Table table{"outside", {}, {}, {}, {}, kServers};
  return table;
}

}  // namespace install::tables
