// Pictures for the tests that show video: the encoder program's own decoding of a clip's
// picture, a player's window to show it in, and the distance between what a window
// shows and that picture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/ui/paint.h"
#include "platform/ui/windows.h"
#include "testkit/generated_media.h"

namespace mediatest {

// Picture `n` of a clip as the encoder program decodes it: BGRA, top row first. The raw
// picture is written into `dir`.
inline std::string encoder_picture(const std::filesystem::path& dir,
                                   const std::filesystem::path& clip, int n) {
  const std::filesystem::path raw = dir / ("picture" + std::to_string(n) + ".bgra");
  EXPECT_TRUE(
      testkit::ffmpeg({"-i", clip.string(), "-vf", "select=eq(n\\," + std::to_string(n) + ")",
                       "-frames:v", "1", "-pix_fmt", "bgra", "-f", "rawvideo", raw.string()}));
  std::ifstream in(raw, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline LRESULT plain_window_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DefWindowProc(h, m, w, l);
}

// A player's top-level window (400x300 at 40,30) that owns a video window.
inline HWND make_player_window() {
  static const bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = plain_window_proc;
    wc.lpszClassName = "MediaTestPlayer";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowEx(0, "MediaTestPlayer", "player", WS_POPUP | WS_VISIBLE, 40, 30, 400, 300,
                        nullptr, nullptr, nullptr);
}

inline platform::gdi::Surface capture(HWND hwnd) {
  platform::gdi::Surface s;
  EXPECT_TRUE(platform::ui::capture_window(hwnd, s));
  return s;
}

// The largest difference of a colour channel between `want` (BGRA, w x h) and the pixels
// got(x0 + x * scale, y0 + y * scale); 256 when the picture does not fit.
inline int worst_difference(const platform::gdi::Surface& got, const std::string& want, int w,
                            int h, int x0 = 0, int y0 = 0, int scale = 1) {
  if (want.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return 256;
  if (x0 + (w - 1) * scale >= got.width || y0 + (h - 1) * scale >= got.height) return 256;
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t px = got.at(x0 + x * scale, y0 + y * scale);
      for (int c = 0; c < 3; ++c) {
        const int a = static_cast<int>((px >> (8 * c)) & 0xFF);
        const int b = static_cast<uint8_t>(want[static_cast<size_t>((y * w + x) * 4 + c)]);
        worst = std::max(worst, std::abs(a - b));
      }
    }
  return worst;
}

// `want` (BGRA, w x h) scaled to W x H as a picture is shown at another size: each pixel
// the bilinear blend of the four pixels around its centre's place in `want`, the edge
// pixels standing for what lies beyond the edges.
inline std::string scaled_bilinear(const std::string& want, int w, int h, int W, int H) {
  std::string out(static_cast<size_t>(W) * static_cast<size_t>(H) * 4, '\0');
  auto at = [&](int x, int y, int c) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return static_cast<double>(
        static_cast<uint8_t>(want[static_cast<size_t>((y * w + x) * 4 + c)]));
  };
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const double sx = (X + 0.5) * w / W - 0.5, sy = (Y + 0.5) * h / H - 0.5;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      for (int c = 0; c < 3; ++c) {
        const double v = (at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx) * (1 - fy) +
                         (at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx) * fy;
        out[static_cast<size_t>((Y * W + X) * 4 + c)] = static_cast<char>(std::lround(v));
      }
    }
  return out;
}

}  // namespace mediatest
