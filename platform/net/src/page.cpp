// The page reader (libxml2's HTML parser, forgiving of any input) and the line layout.
#include "platform/net/page.h"

#include <libxml/HTMLparser.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "escape.h"
#include "platform/net/internet.h"

namespace platform::net {

namespace {

// Turns the HTML of a page into plain text with links, breaks that text into lines for a given
// width, and finds the link under a point. read_page parses the document and walks its tree twice:
// first for the title and base address, then to feed text and breaks to a Writer, which settles
// blanks and newlines and records links as byte ranges of the text. lay_out measures the text in
// cells and gives each link a list of rectangles at the link's own index, which is what link_at
// returns. A layout holds offsets into the text, so it fits only the page it was made from.
constexpr size_t kMaxDocument = 64 * 1024 * 1024;

bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// What an element is to the reader.
enum ElementKind : unsigned {
  // The values are bits because one element can be several things at once: li is kBlock and kItem,
  // pre is kParagraph and kPre, title is kSkipped and kTitle. Callers test them with &, not with
  // ==.
  kOther = 0,
  kSkipped = 1 << 0,    // not shown, nor anything inside it
  kBlock = 1 << 1,      // on lines of its own
  kParagraph = 1 << 2,  // with an empty line before and after
  kPre = 1 << 3,
  kBreak = 1 << 4,
  kItem = 1 << 5,
  kCell = 1 << 6,
  kImage = 1 << 7,
  kAnchor = 1 << 8,
  kTitle = 1 << 9,
  kBase = 1 << 10,
};

// The table is built once, on the first call, and is only read afterwards. Names are compared
// exactly, in lower case, which is how libxml2's HTML parser stores the names it knows. Nodes that
// are not elements, and names not in the table, are kOther and add no break of their own.
unsigned kind_of(const xmlNode* n) {
  static const std::unordered_map<std::string_view, unsigned> kinds = [] {
    std::unordered_map<std::string_view, unsigned> m;
    for (const char* name : {"head", "script", "style", "template", "iframe", "frame", "frameset",
                             "object", "embed", "applet", "select", "textarea", "input", "map",
                             "svg", "math", "canvas", "audio", "video"})
      m[name] = kSkipped;
    for (const char* name : {"address",  "article", "aside",  "center",  "dd",     "div", "dt",
                             "fieldset", "figure",  "footer", "form",    "header", "li",  "main",
                             "nav",      "section", "tr",     "caption", "body",   "html"})
      m[name] = kBlock;
    for (const char* name :
         {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "table", "blockquote", "hr"})
      m[name] = kParagraph;
    m["pre"] = kParagraph | kPre;
    // Adds to the kBlock set by the loop above, so it has to come after that loop; a plain
    // assignment would take the item off its own line.
    m["li"] |= kItem;
    m["br"] = kBreak;
    m["td"] = m["th"] = kCell;
    m["img"] = kImage;
    m["a"] = kAnchor;
    m["title"] = kSkipped | kTitle;
    m["base"] = kBase;
    return m;
  }();
  if (n->type != XML_ELEMENT_NODE || !n->name) return kOther;
  auto it = kinds.find(reinterpret_cast<const char*>(n->name));
  return it == kinds.end() ? kOther : it->second;
}

// A missing attribute and an empty one both come back as an empty string. xmlGetProp hands over a
// copy, which has to be given back with xmlFree.
std::string attribute(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// Blanks collapsed to one, none at either end.
std::string collapse(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (is_space(static_cast<unsigned char>(c))) {
      // The blank is only remembered here and written before the next visible character, so blanks
      // at the end are never written; while out is empty it is not even remembered. "  a \n b "
      // becomes "a b".
      blank = !out.empty();
    } else {
      if (blank) out.push_back(' ');
      blank = false;
      out.push_back(c);
    }
  }
  return out;
}

void silent_error(void*, const char*, ...) {}
void silent_structured_error(void*, xmlErrorPtr) {}

// The walk visits every node once on the way down (`enter`, which answers whether to go
// into its children) and once on the way up (`leave`), without recursion, so a deeply
// nested document cannot exhaust the stack.
template <typename Enter, typename Leave>
void walk(xmlNode* root, Enter enter, Leave leave) {
  xmlNode* n = root;
  while (n) {
    // Children are entered only when enter agrees, but leave runs for the node either way, so a
    // leave callback has to cope with nodes that were refused.
    if (enter(n) && n->children) {
      n = n->children;
      continue;
    }
    while (n) {
      leave(n);
      // Tested before n->next is looked at, so the walk never strays to a sibling or parent of
      // root.
      if (n == root) return;
      if (n->next) {
        n = n->next;
        break;
      }
      n = n->parent;
    }
  }
}

class Writer {
 public:
  std::string text;
  std::vector<PageLink> links;

  // With pre set, newlines and blanks are kept as they come, and a tab or form feed becomes one
  // blank. Otherwise a run of blanks, even one split over several calls, shrinks to a single
  // pending blank.
  void chars(std::string_view s, bool pre) {
    for (char ch : s) {
      auto c = static_cast<unsigned char>(ch);
      if (pre) {
        // Dropping the carriage return makes CR LF count as one line break.
        if (c == '\r') continue;
        if (c == '\n') {
          hard_break();
          continue;
        }
        flush_space();
        put(c == '\t' || c == '\f' ? ' ' : ch);
      } else if (is_space(c)) {
        pending_space_ = true;
      } else {
        flush_space();
        put(ch);
      }
    }
  }
  // Ends the line being written (nothing when none is).
  void line_break() {
    if (!line_start_) put_newline();
    pending_space_ = false;
  }
  // A line break that always counts (an empty line when the line is empty).
  void hard_break() {
    if (!text.empty()) put_newline();
    pending_space_ = false;
  }
  // Ends the line and leaves one empty line after it.
  void paragraph() {
    line_break();
    // After line_break the text is empty or ends in a newline, so a newline just before that one
    // means the empty line is already there. "a" grows to "a\n\n", and a second call adds nothing;
    // nested paragraph elements therefore share one empty line.
    if (!text.empty() && !(text.size() >= 2 && text[text.size() - 2] == '\n')) put_newline();
  }
  // Asks for a blank without writing it: cells "a" and "b" give "a b", though both the end of one
  // and the start of the next ask, and a row neither starts nor ends with a blank.
  void separator() { pending_space_ = true; }

  // Closes a link still open first, so ranges never overlap and the open link is always the last
  // in the list. Its begin stays npos until a visible character is written.
  void open_link(std::string url) {
    close_link();
    links.push_back(PageLink{std::move(url), std::string::npos, std::string::npos});
    open_ = static_cast<int>(links.size()) - 1;
  }
  void close_link() {
    if (open_ < 0) return;
    PageLink& l = links[static_cast<size_t>(open_)];
    // Popping the last entry is right only because the open link is always the last one.
    if (l.begin == std::string::npos) {
      links.pop_back();  // no text: nothing to click
    } else {
      l.end = text.size();
      while (l.end > l.begin && (text[l.end - 1] == '\n' || text[l.end - 1] == ' ')) --l.end;
    }
    open_ = -1;
  }

  // Has to run once, after the walk and before text and links are taken. It leaves each link with
  // begin < end <= text.size(), which lay_out relies on.
  void finish() {
    close_link();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (auto& l : links) l.end = std::min(l.end, text.size());
    links.erase(std::remove_if(links.begin(), links.end(),
                               [](const PageLink& l) { return l.begin >= l.end; }),
                links.end());
  }

 private:
  void flush_space() {
    // A pending blank at the start of a line is dropped, so lines outside pre text are not
    // indented by the white space of the source.
    if (pending_space_ && !line_start_) put(' ');
    pending_space_ = false;
  }
  void put(char c) {
    // The link starts at its first character that is not a blank, so the blank between the
    // preceding word and the link stays outside it.
    if (open_ >= 0 && links[static_cast<size_t>(open_)].begin == std::string::npos && c != ' ')
      links[static_cast<size_t>(open_)].begin = text.size();
    text.push_back(c);
    line_start_ = false;
  }
  void put_newline() {
    text.push_back('\n');
    line_start_ = true;
  }

  bool line_start_ = true;
  bool pending_space_ = false;
  // Index in links of the link being written, or -1. An index stays good when the vector grows,
  // where a pointer would not.
  int open_ = -1;
};

// The address of a link, when it is an http or https address.
std::string resolve(const std::string& href, const std::string& base) {
  std::string cleaned;
  size_t a = 0, b = href.size();
  while (a < b && static_cast<unsigned char>(href[a]) <= 0x20) ++a;
  while (b > a && static_cast<unsigned char>(href[b - 1]) <= 0x20) --b;
  // Tabs and line breaks are dropped even from the middle, so an address wrapped over two lines in
  // the source still works as one.
  for (size_t i = a; i < b; ++i)
    if (href[i] != '\t' && href[i] != '\n' && href[i] != '\r') cleaned.push_back(href[i]);
  std::string escaped = escape_unsafe(cleaned);
  xmlChar* built =
      xmlBuildURI(reinterpret_cast<const xmlChar*>(escaped.c_str()),
                  base.empty() ? nullptr : reinterpret_cast<const xmlChar*>(base.c_str()));
  if (!built) return {};
  std::string url(reinterpret_cast<const char*>(built));
  xmlFree(built);
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url.c_str(), service, server, object, port)) return {};
  if (service != AFX_INET_SERVICE_HTTP && service != AFX_INET_SERVICE_HTTPS) return {};
  return url;
}

// One character outside the allowed set, or more than 40 in all, gives an empty name, which
// read_page takes as no charset given.
std::string clean_charset(std::string_view cs) {
  std::string out;
  for (char c : cs) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':')
      out.push_back(c);
    else
      return {};
  }
  return out.size() <= 40 ? out : std::string();
}

// A code point that takes two cells.
bool wide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

// The length in bytes (at least 1, within `left`) and the cells of the character at `p`.
void measure(const char* p, size_t left, size_t* length, int* cells) {
  auto c = static_cast<unsigned char>(p[0]);
  // The top bits of the first byte tell the length: 110 is two bytes, 1110 three, 11110 four. A
  // stray continuation byte falls through to 1, so the caller always moves forward.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (n > left) n = 1;
  // The mask keeps the payload bits of the first byte, 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. E4 B8 AD starts as 4, then becomes 0x138 and 0x4E2D, which is wide and takes two cells.
  uint32_t cp = n == 1 ? c : c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    auto cc = static_cast<unsigned char>(p[i]);
    if ((cc & 0xC0) != 0x80) {
      n = 1;
      cp = c;
      break;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  *length = n;
  *cells = n > 1 && wide(cp) ? 2 : 1;
}

int cells_between(const std::string& text, size_t from, size_t to) {
  int cells = 0;
  while (from < to) {
    size_t n;
    int c;
    measure(text.data() + from, to - from, &n, &c);
    cells += c;
    from += n;
  }
  return cells;
}

}  // namespace

Page read_page(std::string_view html, std::string_view address, std::string_view charset) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  // Parser diagnostics are for no one: a page is shown as well as it can be read.
  xmlSetGenericErrorFunc(nullptr, silent_error);
  // libxml2 keeps its error handlers per thread, so they are set on each call and not in the
  // once-only block above.
  xmlSetStructuredErrorFunc(nullptr, silent_structured_error);

  Page page;
  if (html.empty()) return page;
  // Input past kMaxDocument is cut off, not refused; the limit also makes the size fit an int.
  int size = static_cast<int>(std::min(html.size(), kMaxDocument));
  const int options =
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  std::string encoding = clean_charset(charset);
  htmlDocPtr doc = nullptr;
  // A charset passed by the caller wins over what the document says of itself; without one, or
  // when this gives no document, the parser finds the encoding on its own.
  if (!encoding.empty())
    doc = htmlReadMemory(html.data(), size, nullptr, encoding.c_str(), options);
  if (!doc) doc = htmlReadMemory(html.data(), size, nullptr, nullptr, options);
  if (!doc) return page;
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) {
    xmlFreeDoc(doc);
    return page;
  }

  // The title and the base address come first, wherever they are.
  std::string base(address);
  bool have_title = false, have_base = false;
  walk(
      root,
      [&](xmlNode* n) {
        unsigned kind = kind_of(n);
        if (!have_title && (kind & kTitle)) {
          xmlChar* t = xmlNodeGetContent(n);
          if (t) page.title = collapse(reinterpret_cast<const char*>(t));
          xmlFree(t);
          have_title = true;
        } else if (!have_base && (kind & kBase)) {
          std::string href = attribute(n, "href");
          if (!href.empty()) {
            if (std::string b = resolve(href, base); !b.empty()) base = b;
            // The first base with an href settles the matter even when it does not resolve; the
            // page's own address then stays the base.
            have_base = true;
          }
        }
        return true;
      },
      [](xmlNode*) {});

  Writer w;
  // Depth of open pre elements, a count and not a flag so that leaving an inner one does not end
  // the outer one.
  int pre = 0;
  walk(
      root,
      [&](xmlNode* n) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
          if (n->content) w.chars(reinterpret_cast<const char*>(n->content), pre > 0);
          return false;
        }
        if (n->type != XML_ELEMENT_NODE) return false;
        unsigned kind = kind_of(n);
        if (kind & kSkipped) return false;
        if (kind & kParagraph) w.paragraph();
        if (kind & kBlock) w.line_break();
        if (kind & kPre) ++pre;
        if (kind & kBreak) w.hard_break();
        // Passed as pre text so that the blank after the star is written at once and not left
        // pending.
        if (kind & kItem) w.chars("* ", true);
        if (kind & kCell) w.separator();
        if (kind & kImage) {
          std::string alt = collapse(attribute(n, "alt"));
          if (!alt.empty()) w.chars("[" + alt + "]", false);
        }
        if (kind & kAnchor) {
          std::string href = attribute(n, "href");
          // An anchor without a usable address opens no link, and its text is written as ordinary
          // text.
          if (std::string url = href.empty() ? std::string() : resolve(href, base); !url.empty())
            w.open_link(std::move(url));
        }
        return true;
      },
      [&](xmlNode* n) {
        unsigned kind = kind_of(n);
        if (n->type != XML_ELEMENT_NODE || (kind & kSkipped)) return;
        if (kind & kAnchor) w.close_link();
        if ((kind & kPre) && pre > 0) --pre;
        if (kind & kCell) w.separator();
        if (kind & kBlock) w.line_break();
        if (kind & kParagraph) w.paragraph();
      });
  xmlFreeDoc(doc);
  w.finish();
  page.text = std::move(w.text);
  page.links = std::move(w.links);
  return page;
}

PageLayout lay_out(const Page& page, int width) {
  PageLayout layout;
  layout.width = width > 0 ? width : 0;
  const std::string& text = page.text;
  // A width of 0 or less turns wrapping off; a width narrower than one cell still allows one, so
  // every line can take something.
  const int max_cells = width > 0 ? std::max(1, width / kPageCellWidth) : INT_MAX;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    if (start == end) layout.lines.push_back({start, end});
    size_t pos = start;
    while (pos < end) {
      int cells = 0;
      size_t i = pos, last_break = std::string::npos;
      while (i < end) {
        size_t n;
        int c;
        measure(text.data() + i, end - i, &n, &c);
        // The test i > pos lets the first character in even when it is too wide, say a two-cell
        // one with max_cells 1; without it the outer loop would never advance.
        if (cells + c > max_cells && i > pos) break;
        cells += c;
        i += n;
        if (text[i - 1] == ' ') last_break = i;
      }
      // Goes back to just after the last blank, which stays at the end of its line. With 5 cells,
      // "aaa bbb" stops at offset 5 and goes back to 4, giving "aaa " and "bbb". A word longer
      // than the line is cut where it stopped.
      if (i < end && last_break != std::string::npos) i = last_break;
      layout.lines.push_back({pos, i});
      pos = i;
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (text.empty()) layout.lines.clear();
  layout.height = static_cast<int>(layout.lines.size()) * kPageLineHeight;

  layout.link_rects.resize(page.links.size());
  for (size_t li = 0; li < page.links.size(); ++li) {
    const PageLink& link = page.links[li];
    // Finds the first line that ends after the link begins. The binary search works because lines
    // are in text order, so their ends never decrease.
    auto first = std::upper_bound(layout.lines.begin(), layout.lines.end(), link.begin,
                                  [](size_t pos, const PageLine& l) { return pos < l.end; });
    for (auto it = first; it != layout.lines.end() && it->begin < link.end; ++it) {
      size_t lo = std::max(link.begin, it->begin), hi = std::min(link.end, it->end);
      while (hi > lo && text[hi - 1] == ' ') --hi;  // the blank a line was broken after
      if (lo >= hi) continue;
      int row = static_cast<int>(it - layout.lines.begin());
      RECT r;
      // Both edges are measured from the text, not from byte counts, since a character may take
      // several bytes and one or two cells.
      r.left = cells_between(text, it->begin, lo) * kPageCellWidth;
      r.right = r.left + cells_between(text, lo, hi) * kPageCellWidth;
      r.top = row * kPageLineHeight;
      r.bottom = r.top + kPageLineHeight;
      layout.link_rects[li].push_back(r);
    }
  }
  return layout;
}

// Right and bottom edges are outside a rectangle, so a point on the border of two rows belongs to
// the lower one. Returns an index into the page's links, or -1.
int link_at(const PageLayout& layout, POINT p) {
  for (size_t i = 0; i < layout.link_rects.size(); ++i)
    for (const RECT& r : layout.link_rects[i])
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
        return static_cast<int>(i);
  return -1;
}

}  // namespace platform::net
