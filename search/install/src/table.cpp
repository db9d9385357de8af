// What the installation step sets up for the search window: the sizes of its window (the
// default client area holds the fixed layout of the sources column and its three buttons;
// the minimum window still shows them), and the library beside the programs.
#include "install/table.h"

namespace {

using namespace install;

#define SEEKPANE_KEY "Software\\Kova Corporation\\Zentaro\\SeekPane"

const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, SEEKPANE_KEY, "SeekPaneDefWidth", REG_DWORD, "640"},
    {HKEY_LOCAL_MACHINE, SEEKPANE_KEY, "SeekPaneDefHeight", REG_DWORD, "420"},
    {HKEY_LOCAL_MACHINE, SEEKPANE_KEY, "SeekPaneMinWidth", REG_DWORD, "400"},
    {HKEY_LOCAL_MACHINE, SEEKPANE_KEY, "SeekPaneMinHeight", REG_DWORD, "440"},
};

#undef SEEKPANE_KEY

constexpr Program kPrograms[] = {
    {"SeekPane.dll", "${LIB}/libSeekPane.so"},
};

}  // namespace

namespace install::tables {

const Table& search() {
  static const Table table{"search", {}, kRegistry, kPrograms};
  return table;
}

}  // namespace install::tables
