// What the installation step sets up for the volume and mixer objects: their libraries in
// the class store, so that the panel and the players create them by class or ProgID.
#include "install/table.h"

namespace {

using namespace install;

constexpr ServerLibrary kServers[] = {
    {"${LIB}/libFaderHub.so"},
    {"${LIB}/libLevelPanel.so"},
};

}  // namespace

namespace install::tables {

const Table& audio() {
  static const Table table{"audio", {}, {}, {}, {}, kServers};
  return table;
}

}  // namespace install::tables
