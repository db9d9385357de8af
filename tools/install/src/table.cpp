// What the installation step sets up for the maintenance tools: the backup program in the
// install folder under its Windows name.
#include "install/table.h"

namespace {

using namespace install;

constexpr Program kPrograms[] = {
    {"SafeCopy.exe", "${BIN}/SafeCopy"},
};

}  // namespace

namespace install::tables {

const Table& tools() {
  static const Table table{"tools", {}, {}, kPrograms};
  return table;
}

}  // namespace install::tables
