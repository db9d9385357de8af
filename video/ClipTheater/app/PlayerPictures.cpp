// The pictures the player draws rather than ships: its icon, the mute mark, the mode
// buttons' marks and the idle picture.
#include "PlayerLook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/resource_file.h"

namespace {

using Pixel = std::function<uint32_t(double x, double y)>;

// `size` x `size` pixels of a picture drawn on a 32 x 32 grid (sampled at pixel centres).
std::vector<uint32_t> Sample(int width, int height, double grid_w, double grid_h, const Pixel& at) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] =
          at((x + 0.5) * grid_w / width, (y + 0.5) * grid_h / height);
  return pixels;
}

std::string Bmp(int width, int height, double grid_w, double grid_h, const Pixel& at) {
  const std::vector<uint32_t> pixels = Sample(width, height, grid_w, grid_h, at);
  return platform::res::icon_bmp(width, height, pixels.data());
}

// The program icon on a 32 x 32 grid: a silver disc with a dark hub ring and a blue play
// mark over it.
uint32_t IconPixel(double x, double y) {
  if (x >= 12 && x < 24 && y >= 9 && y < 23 && std::abs(y - 16) <= (24 - x) * 7.0 / 12)
    return 0xFF2050A0;
  const double r = std::hypot(x - 15, y - 16);
  if (r >= 14.5 || r < 2.5) return 0;  // outside the disc, and its hole
  if (r >= 13.5 || r < 5) return 0xFF505860;
  return r < 9 ? 0xFFD8DCE4 : 0xFFB8BEC8;
}

// The mute mark on a 16 x 16 grid over the display panel's colour: a speaker in the LCD's
// green and a red cross beside it.
uint32_t MutePixel(double x, double y) {
  const double cross = std::min(std::abs((x - 12) - (y - 8)), std::abs((x - 12) + (y - 8)));
  if (x >= 9 && x < 15 && y >= 5 && y < 11 && cross < 1.1) return 0xFFFF3030;
  if (x >= 2 && x < 5 && y >= 6 && y < 10) return 0xFF00FF00;
  if (x >= 5 && x < 9 && std::abs(y - 8) < 2 + (x - 5)) return 0xFF00FF00;
  return 0xFF28281E;
}

// The mode buttons' marks on a 16 x 16 grid: a triangle pointing up (fold the panel away)
// or down (unfold it); the rest lets the button show.
uint32_t ModePixel(double x, double y, bool up) {
  const double from_tip = up ? y - 5 : 11 - y;
  if (from_tip < 0 || from_tip >= 6) return 0;
  return std::abs(x - 8) <= from_tip ? 0xFF000000 : 0;
}

// The idle picture on a 4:3 grid of 176 x 132: a dark screen, lighter towards its middle,
// with the outline of a disc in the centre.
uint32_t MonitorPixel(double x, double y) {
  const double r = std::hypot(x - 88, y - 66);
  if ((r >= 38 && r < 40) || (r >= 8 && r < 10)) return 0xFF8890A0;
  const double glow = std::max(0.0, 1 - std::hypot((x - 88) / 110, (y - 66) / 82));
  const auto c = static_cast<uint32_t>(24 + 40 * glow);
  return 0xFF000000 | c << 16 | (c + 4) << 8 | (c + 16);
}

}  // namespace

namespace cliptheater {

std::string ProgramIconData() {
  std::vector<platform::res::IconImage> icon;
  for (int size : {32, 16}) icon.push_back({0, 0, Bmp(size, size, 32, 32, IconPixel)});
  return platform::res::encode_icon(icon);
}

std::string PictureBitmap(unsigned id) {
  if (id == kBitmapMute) return Bmp(16, 16, 16, 16, MutePixel);
  const bool up = id == kBitmapToSimple;
  return Bmp(16, 16, 16, 16, [up](double x, double y) { return ModePixel(x, y, up); });
}

std::string MonitorPictureBmp() { return Bmp(176, 132, 176, 132, MonitorPixel); }

}  // namespace cliptheater
