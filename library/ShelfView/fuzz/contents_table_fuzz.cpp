// Any text on the clipboard, read back as the rows of a contents table: every row is a
// whole line of the text (no line end inside it), the rows and their line ends give back
// the text up to its last line end, and each id is what atol reads at the line's start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ContentsTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto rows = shelfview::ReadContentsTableRows(text);
  std::string joined;
  for (const auto& row : rows) {
    if (row.line.find("\r\n") != std::string_view::npos) std::abort();
    if (row.line.data() < text.data() || row.line.data() + row.line.size() > text.data() + size)
      std::abort();
    const std::string line(row.line);
    if (row.contentsId != std::atol(line.c_str())) std::abort();
    joined.append(row.line);
    joined += "\r\n";
  }
  const size_t last = text.rfind("\r\n");
  const std::string_view read =
      last == std::string_view::npos ? text.substr(0, 0) : text.substr(0, last + 2);
  if (joined != read) std::abort();
  return 0;
}
