#include "ContentsTable.h"

#include <cstdlib>
#include <string>

namespace shelfview {

std::vector<ContentsTableRow> ReadContentsTableRows(std::string_view text) {
  std::vector<ContentsTableRow> rows;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) break;
    ContentsTableRow row;
    row.line = text.substr(start, end - start);
    // As atol reads it: leading blanks, a sign and the digits (a number too large for a long
    // reads as the largest one).
    const std::string line(row.line);
    row.contentsId = std::strtol(line.c_str(), nullptr, 10);
    rows.push_back(row);
    start = end + 2;
  }
  return rows;
}

}  // namespace shelfview
