// What the installation step sets up for the suite's filters: their libraries in the
// class store, so that players create them by class id and graphs find their setup data.
#include "install/table.h"

namespace {

using namespace install;

constexpr ServerLibrary kServers[] = {
    {"${LIB}/libeffects.so"},
    {"${LIB}/libClarityFilter.so"},
    {"${LIB}/libWaveGauge.so"},
};

}  // namespace

namespace install::tables {

const Table& filters() {
  static const Table table{"filters", {}, {}, {}, {}, kServers};
  return table;
}

}  // namespace install::tables
