// A contents table as the playlist window reads it back from the clipboard's text.
#pragma once

#include <string_view>
#include <vector>

namespace shelfview {

// The rows of a contents table's text after its header: each line ended by "\r\n" (text
// after the last one is never read), with the contents id at its start as atol reads it.
struct ContentsTableRow {
  std::string_view line;
  long contentsId = 0;
};
std::vector<ContentsTableRow> ReadContentsTableRows(std::string_view text);

}  // namespace shelfview
