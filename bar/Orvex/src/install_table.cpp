// What the installation step sets up for the launcher bar: where the program is, the link
// to it, and the three default jacket pictures in the install folder, which the bar shows
// for a package of its own, a disc and an empty queue when the settings name none.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "install/table.h"
#include "platform/resource_file.h"

namespace {

using namespace install;

const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\Orvex", "InstalledPath", REG_SZ,
     "${INSTALL}\\Orvex.exe"},
};

constexpr Program kPrograms[] = {
    {"Orvex.exe", "${BIN}/Orvex"},
};

using Pixel = uint32_t (*)(double x, double y);

// A jacket on a 64 x 64 grid.
std::string Picture(Pixel at) {
  constexpr int kSize = 64;
  std::vector<uint32_t> pixels(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      pixels[static_cast<size_t>(y * kSize + x)] = at(x + 0.5, y + 0.5);
  return platform::res::icon_bmp(kSize, kSize, pixels.data());
}

// A package of the user's own: three cases stacked on a blue ground.
uint32_t PackagePixel(double x, double y) {
  for (int i = 0; i < 3; ++i) {
    const double left = 10 + i * 6, top = 30 - i * 8;
    if (x >= left && x < left + 30 && y >= top && y < top + 26)
      return (x < left + 2 || y < top + 2) ? 0xFFE8ECF4
                                           : 0xFF3A5A9A + static_cast<uint32_t>(i * 0x101010);
  }
  return 0xFF18284A;
}

// A disc: a silver disc with its hole on a dark ground.
uint32_t DiscPixel(double x, double y) {
  const double r = std::hypot(x - 32, y - 32);
  if (r < 4 || r >= 28) return 0xFF202428;
  if (r < 9) return 0xFF8890A0;
  return r < 18 ? 0xFFD8DCE4 : 0xFFB8BEC8;
}

// Nothing loaded: an empty dark jacket with a faint frame.
uint32_t EmptyPixel(double x, double y) {
  const bool frame =
      (x >= 6 && x < 58 && y >= 6 && y < 58) && !(x >= 8 && x < 56 && y >= 8 && y < 56);
  return frame ? 0xFF505860 : 0xFF202428;
}

bool WriteJackets(const Context& context, std::string& detail) {
  const struct {
    const char* file;
    Pixel at;
  } kPictures[] = {
      {"upackage.bmp", PackagePixel}, {"ucdrom.bmp", DiscPixel}, {"nopackage.bmp", EmptyPixel}};
  int made = 0;
  for (const auto& p : kPictures) {
    const std::filesystem::path file = context.install_native / p.file;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) continue;
    std::ofstream out(file, std::ios::binary);
    const std::string bytes = Picture(p.at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      detail = "cannot write " + file.string();
      return false;
    }
    ++made;
  }
  detail = std::to_string(made) + " made";
  return true;
}

const Hook kHooks[] = {
    {"write the bar's default jacket pictures", WriteJackets},
};

}  // namespace

namespace install::tables {

const Table& bar() {
  static const Table table{"bar", {}, kRegistry, kPrograms, {}, {}, kHooks};
  return table;
}

}  // namespace install::tables
