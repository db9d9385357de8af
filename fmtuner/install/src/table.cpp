// What the installation step sets up for the FM tuner: where the program is, and its files
// in a folder of the suite's home (preset, area and bookmark files, saved data, the keyword
// history and the folder text exports start in; bare names would follow whatever folder the
// program was started in). The area file is written from the built-in areas, so that a
// first start finds it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fmtuner/Preset.h"
#include "install/table.h"
#include "platform/text.h"

namespace {

using namespace install;

constexpr Folder kFolders[] = {{"${INSTALL}\\FM"}, {"${INSTALL}\\FM\\CaptureData"}};

#define FM_KEY "Software\\Kova Corporation\\Zentaro\\FM"
#define COMMON_KEY "Software\\Kova Corporation\\DIvozora\\Common"

const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, FM_KEY, "InstalledPath", REG_SZ, "${INSTALL}\\RadioDesk.exe"},
    {HKEY_LOCAL_MACHINE, COMMON_KEY, "MyPresetFile", REG_SZ, "${INSTALL}\\FM\\MyPresetFile.txt"},
    {HKEY_LOCAL_MACHINE, COMMON_KEY, "AreaDataFile", REG_SZ, "${INSTALL}\\FM\\AreaDataFile.txt"},
    {HKEY_LOCAL_MACHINE, FM_KEY, "MyBookmarkFile", REG_SZ, "${INSTALL}\\FM\\MyBookmarkFile.txt"},
    {HKEY_LOCAL_MACHINE, FM_KEY, "CaptureDataDirPath", REG_SZ, "${INSTALL}\\FM\\CaptureData"},
    // Joined to a file name without a separator: they end in one.
    {HKEY_LOCAL_MACHINE, FM_KEY, "SerachKeyFilePath", REG_SZ, "${INSTALL}\\FM\\"},
    {HKEY_LOCAL_MACHINE, FM_KEY, "SerachFilePath", REG_SZ, "${INSTALL}\\FM\\"},
};

#undef FM_KEY
#undef COMMON_KEY

constexpr Program kPrograms[] = {{"RadioDesk.exe", "${BIN}/RadioDesk"}};

// The built-in areas as an area file: a header line per area, then one line per station,
// its own frequency first.
std::string AreaFileText() {
  CAreaPresetList areas;
  BuildDefaultAreas(areas);
  std::string text;
  for (const CAreaPreset& area : areas) {
    text += "[Area name] ";
    text += area.GetName();
    text += ", " + std::to_string(area.GetNumber()) + "\r\n";
    for (const CPreset& p : area.Presets()) {
      if (p.GetName().empty() || p.GetFrequencyCount() == 0) continue;
      std::string line = p.GetName();
      auto add = [&](float mhz) {
        char number[16];
        std::snprintf(number, sizeof number, ",%.1f", static_cast<double>(mhz));
        line += number;
      };
      add(p.GetFrequencyAt(p.GetPrimaryIndex()));
      for (int i = 0; i < p.GetFrequencyCount(); ++i)
        if (i != p.GetPrimaryIndex()) add(p.GetFrequencyAt(i));
      text += line + "\r\n";
    }
  }
  return platform::text::utf8_to_cp932(text);
}

bool WriteAreaFile(const Context& context, std::string& detail) {
  const std::filesystem::path path = context.install_native / "FM" / "AreaDataFile.txt";
  detail = path.string();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;  // a user's own stays
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << AreaFileText();
  return static_cast<bool>(out);
}

const Hook kHooks[] = {{"write the FM tuner's area file", WriteAreaFile}};

}  // namespace

namespace install::tables {

const Table& fmtuner() {
  static const Table table{"fmtuner", kFolders, kRegistry, kPrograms, {}, {}, kHooks};
  return table;
}

}  // namespace install::tables
