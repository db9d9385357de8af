// What the installation step sets up for the playlist window library: where the bar finds
// it, the library linked into the install folder, and the picture the window shows for a
// package without a cover ("blank147.bmp" in the thumbnail folder, which is set when
// missing).
#include <filesystem>
#include <string>
#include <system_error>

#include "common/RegistryKey.h"
#include "install/table.h"
#include "platform/image.h"
#include "platform/paths.h"

namespace {

using namespace install;

const RegistryRow kRegistry[] = {
    // The bar loads the library from here.
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\database", "InstalledPath", REG_SZ,
     "${INSTALL}\\ShelfView.dll"},
};

constexpr Program kPrograms[] = {
    {"ShelfView.dll", "${LIB}/libShelfView.so"},
};

// The placeholder: a blank card of 147 pixels a side with a thin grey edge.
platform::gdi::Surface BlankCover() {
  constexpr int kSide = 147;
  platform::gdi::Surface s;
  s.width = s.height = kSide;
  s.pixels.assign(static_cast<size_t>(kSide * kSide), 0xFFFFFFFFu);
  for (int i = 0; i < kSide; ++i)
    for (int at : {i, (kSide - 1) * kSide + i, i * kSide, i * kSide + kSide - 1})
      s.pixels[static_cast<size_t>(at)] = 0xFFC0C0C0u;
  return s;
}

bool PlaceBlankCover(const Context& c, std::string& detail) {
  namespace fs = std::filesystem;
  CDatabaseSettings settings;
  CString folder;
  if (!settings.ReadString("ThumbFolder", folder)) {
    folder = CString(c.expand("${INSTALL}\\Thumb"));
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\database", 0,
                        nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      detail = "\"ThumbFolder\" cannot be set";
      return false;
    }
    const LONG e =
        RegSetValueExA(key, "ThumbFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
    if (e != ERROR_SUCCESS) {
      detail = "\"ThumbFolder\" cannot be set";
      return false;
    }
  }
  const auto native = platform::path::to_native(std::string(folder));
  if (!native) {
    detail = "the thumbnail folder " + folder + " is on no drive";
    return false;
  }
  std::error_code ec;
  fs::create_directories(*native, ec);
  const fs::path blank = *native / "blank147.bmp";
  if (fs::exists(blank, ec)) {
    detail = blank.string() + " kept";
    return true;
  }
  if (platform::gdi::write_bmp(blank.string(), BlankCover(), 24) != 0) {
    detail = blank.string() + " cannot be written";
    return false;
  }
  detail = blank.string();
  return true;
}

const Hook kHooks[] = {
    {"put the blank cover in the thumbnail folder", PlaceBlankCover},
};

}  // namespace

namespace install::tables {

const Table& library() {
  static const Table table{"library", {}, kRegistry, kPrograms, {}, {}, kHooks};
  return table;
}

}  // namespace install::tables
