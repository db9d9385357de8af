#include "testkit/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
  for (size_t i = 0; i < s.pixels.size(); ++i)
    if ((s.pixels[i] & 0xFFFFFF) != (golden.pixels[i] & 0xFFFFFF)) {
      if (first < 0) first = int(i);
      ++differ;
    }
  if (differ)
    ADD_FAILURE() << path.filename() << ": " << differ << " pixels differ, the first at ("
                  << first % s.width << ", " << first / s.width << "); picture in "
                  << keep_actual();
}

}  // namespace testkit
