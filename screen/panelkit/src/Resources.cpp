// The library's own resources: the two cursors of the calendar (a hand for moving a bar,
// a pair of triangles for stretching one).
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/resource_file.h"

namespace {

constexpr unsigned kCursorMove = 1004;
constexpr unsigned kCursorStretch = 1006;

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// A hand: an outlined palm with four fingers, on a 32 x 32 grid.
uint32_t HandPixel(int x, int y) {
  const bool palm = x >= 9 && x < 23 && y >= 14 && y < 26;
  bool finger = false;
  for (int f = 0; f < 4; ++f) {
    const int fx = 9 + f * 4 - (f == 0 ? 0 : 0);
    if (x >= fx && x < fx + 3 && y >= 5 + (f == 0 || f == 3 ? 3 : 0) && y < 15) finger = true;
  }
  const bool thumb = x >= 5 && x < 9 && y >= 15 && y < 20;
  if (!(palm || finger || thumb)) return 0;
  auto inside = [](int px, int py) {
    bool in = px >= 9 && px < 23 && py >= 14 && py < 26;
    for (int f = 0; f < 4; ++f) {
      const int fx = 9 + f * 4;
      if (px >= fx && px < fx + 3 && py >= 5 + (f == 0 || f == 3 ? 3 : 0) && py < 15) in = true;
    }
    if (px >= 5 && px < 9 && py >= 15 && py < 20) in = true;
    return in;
  };
  const bool edge =
      !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
  return edge ? kBlack : kWhite;
}

// Two triangles pointing left and right, joined by a bar, centred on (15, 16).
uint32_t StretchPixel(int x, int y) {
  const int dy = std::abs(y - 16);
  const bool left = x >= 3 && x < 11 && dy <= x - 3;
  const bool right = x > 19 && x <= 27 && dy <= 27 - x;
  const bool bar = x >= 11 && x <= 19 && dy <= 1;
  if (!(left || right || bar)) return 0;
  const bool edge = (left && dy == x - 3) || (right && dy == 27 - x) || (bar && dy == 1);
  return edge ? kWhite : kBlack;
}

std::string Cursor(uint32_t (*shape)(int, int), int hot_x, int hot_y) {
  std::vector<uint32_t> pixels(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) pixels[static_cast<size_t>(y) * 32 + x] = shape(x, y);
  return platform::res::encode_icon(
      {{hot_x, hot_y, platform::res::icon_bmp(32, 32, pixels.data())}});
}

}  // namespace

namespace panelkit {

void RegisterResources() {
  namespace res = platform::res;
  res::add_resource("PanelKit", res::kCursor, LANGID_ENGLISH_US, kCursorMove,
                    Cursor(HandPixel, 15, 15));
  res::add_resource("PanelKit", res::kCursor, LANGID_ENGLISH_US, kCursorStretch,
                    Cursor(StretchPixel, 15, 16));
}

}  // namespace panelkit
