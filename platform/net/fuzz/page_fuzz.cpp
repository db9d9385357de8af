// The page reader and its layout over any bytes: no crash, no read outside the input, and
// every link placed inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the encoding the server names and the width of the lines.
  static const char* const kCharsets[] = {"",       "Shift_JIS",  "UTF-8",
                                          "EUC-JP", "ISO-8859-1", "x-unknown"};
  int choice = size ? data[0] : 0;
  std::string_view html(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
  auto page = platform::net::read_page(html, "http://fuzz.zentaro.test/dir/page.html?q=1",
                                       kCharsets[choice % 6]);
  for (const auto& link : page.links)
    if (link.begin >= link.end || link.end > page.text.size()) std::abort();
  auto layout = platform::net::lay_out(page, (choice / 6) * 16);
  for (const auto& line : layout.lines)
    if (line.begin > line.end || line.end > page.text.size()) std::abort();
  for (const auto& rects : layout.link_rects)
    for (const RECT& r : rects)
      platform::net::link_at(layout, POINT{(r.left + r.right) / 2, r.top + 1});
  return 0;
}
