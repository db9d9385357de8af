// The browser control's page: an HTML document read as text with links (nothing of it is
// run), and that text set in lines of a given width, so the links have rectangles a
// click can hit. The cell is fixed (8 x 16 pixels, two cells for a wide character)
// until the control draws with fonts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/types.h"

namespace platform::net {

constexpr int kPageCellWidth = 8;
constexpr int kPageLineHeight = 16;

struct PageLink {
  std::string url;   // resolved against the page's address; always http or https
  size_t begin = 0;  // the link's text is text[begin, end)
  size_t end = 0;
};

struct Page {
  std::string title;
  std::string text;  // UTF-8; blocks on lines of their own, separated by "\n"
  std::vector<PageLink> links;
};

// Reads `html` (any bytes) as the page at `address`. `charset` is the one the server
// named (may be empty; the document's own declaration is used then). Scripts, styles
// and embedded objects are left out; an image shows its alternative text in brackets;
// a link whose address is not http or https is plain text.
Page read_page(std::string_view html, std::string_view address, std::string_view charset = {});

struct PageLine {
  size_t begin = 0, end = 0;  // the line's bytes of Page::text
};

struct PageLayout {
  int width = 0;  // 0: lines are not wrapped
  std::vector<PageLine> lines;
  std::vector<std::vector<RECT>> link_rects;  // per link, a rectangle per line it is on
  int height = 0;
};

// Sets the text in lines of at most `width` pixels, broken after blanks (a word too
// long for a line is broken anywhere).
PageLayout lay_out(const Page& page, int width);
// The link under a point, or -1.
int link_at(const PageLayout& layout, POINT point);

}  // namespace platform::net
