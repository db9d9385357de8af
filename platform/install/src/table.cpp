// What the installation step sets up. Each part of the suite adds its rows here.
#include "platform/install.h"

#include <system_error>

namespace platform::install {

namespace {

constexpr Folder kFolders[] = {
    {"${INSTALL}"},
    {"${INSTALL}\\Thumb"},
};

#define ZENTARO_KEY "Software\\Kova Corporation\\Zentaro\\"

const RegistryRow kRegistry[] = {
    // The install folder, read by every program and by the path migration tool.
    {HKEY_CURRENT_USER, ZENTARO_KEY "general", "path", REG_SZ, "${INSTALL}"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "general", "path", REG_SZ, "${INSTALL}"},
    // Where the programs are: the suite starts its programs through these.
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "Orvex", "InstalledPath", REG_SZ, "${INSTALL}\\Orvex.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "MD", "InstalledPath", REG_SZ, "${INSTALL}\\DeckPlayer.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "Analyzer", "InstalledPath", REG_SZ,
     "${INSTALL}\\BandMeter.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "Auralight", "InstalledPath", REG_SZ,
     "${INSTALL}\\Auralight.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "PlaybackPrefs", "InstalledPath", REG_SZ,
     "${INSTALL}\\PlaybackPrefs.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "VIDEO CD", "InstalledPath", REG_SZ,
     "${INSTALL}\\ClipTheater.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "Launcher", "InstalledPath", REG_SZ,
     "${INSTALL}\\Springboard.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "DriveAudit", "InstalledPath", REG_SZ,
     "${INSTALL}\\DriveAudit.exe"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "database", "InstalledPath", REG_SZ,
     "${INSTALL}\\ShelfView.dll"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "CD Changer", "PortHub path", REG_SZ,
     "${INSTALL}\\PortHub.exe"},
};

#undef ZENTARO_KEY

constexpr Program kPrograms[] = {
    {"Orvex.exe", "${BIN}/Orvex"},
    {"DeckPlayer.exe", "${BIN}/DeckPlayer"},
    {"BandMeter.exe", "${BIN}/BandMeter"},
    {"Auralight.exe", "${BIN}/Auralight"},
    {"PlaybackPrefs.exe", "${BIN}/PlaybackPrefs"},
    {"ClipTheater.exe", "${BIN}/ClipTheater"},
    {"Springboard.exe", "${BIN}/Springboard"},
    {"DriveAudit.exe", "${BIN}/DriveAudit"},
    {"PortHub.exe", "${BIN}/PortHub"},
    {"ShelfView.dll", "${LIB}/libShelfView.so"},
};

// Links every built program into the install folder under its Windows file name, so
// that an "InstalledPath" leads to it. Programs not built yet are left out; a file
// already there is kept.
bool LinkPrograms(const Context& c, std::string& detail) {
  int linked = 0, present = 0, missing = 0;
  bool ok = true;
  for (const Program& p : programs()) {
    const fs::path target = c.expand(p.built);
    const fs::path link = c.install_native / p.file;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(link, ec))) {
      ++present;
    } else if (!fs::exists(target, ec)) {
      ++missing;
    } else {
      fs::create_symlink(target, link, ec);
      if (ec) {
        ok = false;
        detail += "cannot link " + link.string() + ": " + ec.message() + "; ";
      } else {
        ++linked;
      }
    }
  }
  detail += std::to_string(linked) + " linked, " + std::to_string(present) + " already there, " +
            std::to_string(missing) + " not built yet";
  return ok;
}

const Hook kHooks[] = {
    {"link the built programs into the install folder", LinkPrograms},
};

}  // namespace

std::span<const Folder> folders() { return kFolders; }
std::span<const RegistryRow> registry_rows() { return kRegistry; }
std::span<const Program> programs() { return kPrograms; }
std::span<const Hook> hooks() { return kHooks; }

}  // namespace platform::install
