/*
 * Compares drawn surfaces with PNG pictures kept on disk, or rewrites those pictures when the
 * environment asks for it. A finished surface is judged directly. For one that is still being
 * drawn, a polling loop captures it until it matches or settles, and then passes the last capture
 * to the same comparison. Only that comparison writes files.
 */
#include "testkit/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/image.h"

namespace testkit {

bool updating_goldens() {
  const char* update = std::getenv("ZENTARO_UPDATE_GOLDENS");
  return update && std::string(update) == "1";
}

void expect_golden(const platform::gdi::Surface& s, const std::filesystem::path& path) {
  if (updating_goldens()) {
    ASSERT_EQ(platform::gdi::write_png(path.string(), s), platform::gdi::kImageOk) << path;
    return;
  }
  platform::gdi::Surface golden;
  ASSERT_EQ(platform::gdi::decode_image(path.string(), golden), platform::gdi::kImageOk)
      << "no golden " << path << " (make it with ZENTARO_UPDATE_GOLDENS=1)";
  // Called only on a mismatch. "menu.png" leaves its picture beside it as "menu.actual.png".
  auto keep_actual = [&] {
    auto actual = path;
    actual.replace_extension(".actual.png");
    platform::gdi::write_png(actual.string(), s);
    return actual;
  };
  if (golden.width != s.width || golden.height != s.height) {
    ADD_FAILURE() << path.filename() << ": " << s.width << "x" << s.height
                  << " against the golden's " << golden.width << "x" << golden.height
                  << "; picture in " << keep_actual();
    return;
  }
  int differ = 0, first = -1;
  // Only the low 24 bits of a pixel count, so a difference in the top byte passes.
  for (size_t i = 0; i < s.pixels.size(); ++i)
    if ((s.pixels[i] & 0xFFFFFF) != (golden.pixels[i] & 0xFFFFFF)) {
      if (first < 0) first = int(i);
      ++differ;
    }
  // The index becomes a position by row: with a width of 320, index 645 is reported as (5, 2).
  if (differ)
    ADD_FAILURE() << path.filename() << ": " << differ << " pixels differ, the first at ("
                  << first % s.width << ", " << first / s.width << "); picture in "
                  << keep_actual();
}

void expect_golden_when_drawn(const std::function<bool(platform::gdi::Surface&)>& capture,
                              const std::filesystem::path& path,
                              std::chrono::milliseconds timeout) {
  platform::gdi::Surface golden, picture, last;
  const bool have_golden =
      !updating_goldens() &&
      platform::gdi::decode_image(path.string(), golden) == platform::gdi::kImageOk;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool captured = false;
  // Without a golden, two repeats of the picture before, so three equal captures in a row, count
  // as finished drawing.
  int same = 0;
  for (;;) {
    if (capture(picture)) {
      captured = true;
      if (have_golden) {
        if (picture.width == golden.width && picture.height == golden.height) {
          bool equal = true;
          for (size_t i = 0; equal && i < picture.pixels.size(); ++i)
            equal = (picture.pixels[i] & 0xFFFFFF) == (golden.pixels[i] & 0xFFFFFF);
          if (equal) break;
        }
      } else {
        same = !picture.pixels.empty() && picture.width == last.width &&
                       picture.height == last.height && picture.pixels == last.pixels
                   ? same + 1
                   : 0;
        last = picture;
        if (same >= 2) break;
      }
    }
    // Tested after the capture, so even a zero timeout gets one try.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(captured) << path.filename() << ": nothing to capture in " << timeout.count()
                        << " ms";
  // After a timeout this reports how the last picture differs.
  expect_golden(picture, path);
}

}  // namespace testkit
