// Any bytes as a template file: reading never fails badly, and the blocks it yields can be
// measured and written whatever their numbers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "labels/label_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  label_template t;
  if (!t.load_bytes(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  for (auto block : {label_block::package, label_block::artist, label_block::contents}) {
    CString face, style;
    int font_size = 0;
    float pitch = 0;
    COLORREF text = 0, back = 0;
    int transparent = 0;
    t.get_default_font(block, face, style, font_size, pitch);
    t.set_font(block, face, style, font_size, pitch);
    t.get_default_colors(block, text, back, transparent);
    t.set_colors(block, text, back, transparent);
  }
  std::FILE* sink = std::fopen("/dev/null", "ab");
  if (!sink) return 0;
  t.write_package_text(sink, "title");
  t.write_creator_text(sink, "creator");
  for (int line : {0, 1, 7, 100, 2147483647}) {
    t.write_contents_line(sink, line, "name");
    t.write_order_line(sink, line, "1");
    t.write_duration_line(sink, line, "03'20\"");
  }
  std::fclose(sink);
  return 0;
}
