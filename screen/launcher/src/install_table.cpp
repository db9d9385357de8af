// What the installation step sets up for the launcher: the folder of its definition files
// and where it finds them, the players of the suite it shows, and its files.
#include "Artwork.h"
#include "install/table.h"

namespace {

using namespace install;

#define LAUNCHER_KEY "Software\\Kova Corporation\\Zentaro\\launcher"

constexpr Folder kFolders[] = {
    {"${INSTALL}\\SpringboardINI"},
};

const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, LAUNCHER_KEY, "inifolder", REG_SZ, "${INSTALL}\\SpringboardINI\\"},
    // Both players are the suite's own; the DVD player and the jukebox are outside
    // programs, which set their values when they are installed.
    {HKEY_LOCAL_MACHINE, LAUNCHER_KEY, "VideoCD", REG_DWORD, "1"},
    {HKEY_LOCAL_MACHINE, LAUNCHER_KEY, "MD", REG_DWORD, "1"},
};

#undef LAUNCHER_KEY

const Hook kHooks[] = {
    {"lay out the launcher's definition files and pictures",
     [](const Context& c, std::string& detail) {
       return springboard::WriteArtwork(c.install_native, &detail);
     }},
};

}  // namespace

namespace install::tables {

const Table& screen() {
  static const Table table{"screen", kFolders, kRegistry, {}, {}, {}, kHooks};
  return table;
}

}  // namespace install::tables
