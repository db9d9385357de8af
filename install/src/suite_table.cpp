// What the installation step sets up for the suite as a whole: the install folder, the
// values every program reads, and the programs of the parts that are not built yet
// (each part's rows move to its own table once the part is built).
#include "install/table.h"

namespace {

using namespace install;

constexpr Folder kFolders[] = {
    {"${INSTALL}"},
};

#define ZENTARO_KEY "Software\\Kova Corporation\\Zentaro\\"
// Where a program of the suite is: "InstalledPath" of its section.
#define INSTALLED_PATH(section, file) \
  { HKEY_LOCAL_MACHINE, ZENTARO_KEY section, "InstalledPath", REG_SZ, "${INSTALL}\\" file }

const RegistryRow kSuiteRegistry[] = {
    // The install folder, read by every program and by the path migration tool.
    {HKEY_CURRENT_USER, ZENTARO_KEY "general", "path", REG_SZ, "${INSTALL}"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "general", "path", REG_SZ, "${INSTALL}"},
    // Where the programs are: the suite starts its programs through these.
    INSTALLED_PATH("MD", "DeckPlayer.exe"),
    INSTALLED_PATH("Analyzer", "BandMeter.exe"),
    INSTALLED_PATH("Auralight", "Auralight.exe"),
    INSTALLED_PATH("PlaybackPrefs", "PlaybackPrefs.exe"),
    INSTALLED_PATH("VIDEO CD", "ClipTheater.exe"),
    INSTALLED_PATH("Launcher", "Springboard.exe"),
    INSTALLED_PATH("DriveAudit", "DriveAudit.exe"),
};

#undef INSTALLED_PATH
#undef ZENTARO_KEY

// clang-format off
constexpr Program kPrograms[] = {
    {"DeckPlayer.exe", "${BIN}/DeckPlayer"},
    {"BandMeter.exe", "${BIN}/BandMeter"},
    {"Auralight.exe", "${BIN}/Auralight"},
    {"AuraTool.exe", "${BIN}/AuraTool"},
    {"PlaybackPrefs.exe", "${BIN}/PlaybackPrefs"},
    {"ClipTheater.exe", "${BIN}/ClipTheater"},
    {"Springboard.exe", "${BIN}/Springboard"},
    {"DriveAudit.exe", "${BIN}/DriveAudit"},
};
// clang-format on

}  // namespace

namespace install::tables {

const Table& suite() {
  static const Table table{"suite", kFolders, kSuiteRegistry, kPrograms};
  return table;
}

}  // namespace install::tables
