// The page reader: what of a document is shown and how, which links are kept and where
// they lead, encodings, and the line layout that places the links.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/page.h"

using platform::net::lay_out;
using platform::net::link_at;
using platform::net::Page;
using platform::net::read_page;

namespace {

// The page lies in /shop/ and has a query, so relative, rooted, parent and fragment links each
// resolve to a different address.
const char* const kAddress = "http://store.zentaro.test/shop/result.asp?q=1";

TEST(PageReader, ShowsTheTextOfADocumentAndNothingItWouldRun) {
  // Runs of blanks collapse except inside <pre>, paragraphs are set apart by an empty line, and
  // table cells by a space. Entities are decoded to plain characters, so "&lt;tag&gt;" is shown
  // and not read as markup. An image stands as its alt text in brackets, and one without alt text
  // leaves nothing.
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>One  two\nthree</p><p>Four</p>", "One two three\n\nFour"},
      {"<div>A<br>B</div>C", "A\nB\nC"},
      {"<script>document.write('no')</script><style>p{color:red}</style>Shown<noscript> "
       "too</noscript>",
       "Shown too"},
      {"<body onload=\"steal()\"><iframe "
       "src=\"http://x.test/\">inner</iframe>Kept<object>obj</object></body>",
       "Kept"},
      {"<ul><li>a</li><li>b</li></ul>after", "* a\n* b\n\nafter"},
      {"<pre>x  y\n  z</pre>", "x  y\n  z"},
      {"&lt;tag&gt; &amp; &#x65E5;&#26412;", "<tag> & \xE6\x97\xA5\xE6\x9C\xAC"},
      {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "1 2\n3"},
      {"<a href=\"/buy\"><img src=\"b.gif\" alt=\" Buy  now \"></a><img src=\"spacer.gif\">",
       "[Buy now]"},
      {"<html><head><title>Ignored here</title></head><body>   </body></html>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(read_page(c.html, kAddress).text, c.text);
  }
  EXPECT_EQ(read_page("<title> The \n Store </title>x", kAddress).title, "The Store");
}

TEST(PageReader, KeepsOnlyHttpLinksResolvedAgainstThePage) {
  // "Spaced" combines several steps: the blanks and newline around the address are trimmed, ".."
  // leads from /shop/ to the root, and the inner space becomes %20. An anchor without an address,
  // or without any text to click, yields no link.
  Page p = read_page(
      "<a href=\"product.asp?sku=7\">Relative</a>"
      "<a href=\"/top.html\">Rooted</a>"
      "<a href=\"https://secure.zentaro.test/x\">Secure</a>"
      "<a href=\"javascript:steal()\">Script</a>"
      "<a href=\"mailto:shop@zentaro.test\">Mail</a>"
      "<a href=\"ftp://files.zentaro.test/a\">Files</a>"
      "<a href=\"  ../list.asp?key=Night Drive\n\">Spaced</a>"
      "<a href=\"#top\">Top</a>"
      "<a>No address</a><a href=\"/empty\"></a>",
      kAddress);
  struct Want {
    const char* url;
    const char* text;
  } want[] = {
      {"http://store.zentaro.test/shop/product.asp?sku=7", "Relative"},
      {"http://store.zentaro.test/top.html", "Rooted"},
      {"https://secure.zentaro.test/x", "Secure"},
      {"http://store.zentaro.test/list.asp?key=Night%20Drive", "Spaced"},
      {"http://store.zentaro.test/shop/result.asp?q=1#top", "Top"},
  };
  ASSERT_EQ(p.links.size(), std::size(want));
  // `begin` and `end` are byte offsets into the page's text, with `end` one past the last byte, so
  // the substring is exactly what the link shows.
  for (size_t i = 0; i < p.links.size(); ++i) {
    EXPECT_EQ(p.links[i].url, want[i].url);
    EXPECT_EQ(p.text.substr(p.links[i].begin, p.links[i].end - p.links[i].begin), want[i].text);
  }
  EXPECT_NE(p.text.find("Script"), std::string::npos);  // shown, not followable

  // A <base> address takes the place of the page's own when links are resolved.
  Page based = read_page(
      "<head><base href=\"http://other.zentaro.test/dir/\"></head><a href=\"a.html\">A</a>",
      kAddress);
  ASSERT_EQ(based.links.size(), 1u);
  EXPECT_EQ(based.links[0].url, "http://other.zentaro.test/dir/a.html");
}

TEST(PageReader, ReadsTheEncodingTheServerOrThePageNames) {
  const std::string nihon = "\x93\xFA\x96\x7B";  // "日本" in Shift_JIS
  const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC";
  // The two ways of naming an encoding are tried apart: here by the argument, next by the page's
  // <meta> with no argument given. The resulting text is UTF-8 in both cases.
  EXPECT_EQ(read_page("<p>" + nihon + "</p>", kAddress, "Shift_JIS").text, utf8);
  EXPECT_EQ(read_page("<head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=Shift_JIS\"></head><p>" +
                          nihon + "</p>",
                      kAddress)
                .text,
            utf8);
  // A name that is no encoding is ignored rather than failing the page.
  EXPECT_EQ(read_page("<p>plain</p>", kAddress, "no-such-charset").text, "plain");
}

TEST(PageReader, LaysOutLinesAndPlacesLinksOnThem) {
  // 10 cells a line: "Buy the " | "second " | "album now" with the link over two lines.
  Page p = read_page("Buy the <a href=\"/2\">second album</a> now", kAddress);
  auto layout = lay_out(p, 80);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(p.text.substr(layout.lines[0].begin, layout.lines[0].end - layout.lines[0].begin),
            "Buy the ");
  EXPECT_EQ(p.text.substr(layout.lines[1].begin, layout.lines[1].end - layout.lines[1].begin),
            "second ");
  EXPECT_EQ(p.text.substr(layout.lines[2].begin, layout.lines[2].end - layout.lines[2].begin),
            "album now");
  EXPECT_EQ(layout.height, 48);
  ASSERT_EQ(layout.link_rects.size(), 1u);
  // A link has one rectangle for each line it touches, and both lead to the same link index.
  ASSERT_EQ(layout.link_rects[0].size(), 2u);
  const RECT& a = layout.link_rects[0][0];
  const RECT& b = layout.link_rects[0][1];
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.right, 48);  // "second" (the blank after it is not the link's)
  EXPECT_EQ(a.top, 16);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, 40);  // "album"
  EXPECT_EQ(b.top, 32);
  // y = 20 falls in the second line (16 to 31) and x = 4 in "second". The next point is on the
  // third line but past "album", which ends at 40; the last is on the first line, which has no
  // link.
  EXPECT_EQ(link_at(layout, POINT{4, 20}), 0);
  EXPECT_EQ(link_at(layout, POINT{44, 36}), -1);
  EXPECT_EQ(link_at(layout, POINT{4, 4}), -1);

  // A wide character takes two cells, and is not split from the line it fills.
  Page wide_page = read_page("<a href=\"/x\">\xE6\x97\xA5\xE6\x9C\xAC</a> \xE6\x97\xA5", kAddress);
  // The text needs two cells for each character and one for the blank, seven in all or 56 wide.
  // Only six cells fit in 48, so the last character moves to a second line, while the link takes
  // four cells, or 32.
  auto wide = lay_out(wide_page, 48);
  ASSERT_EQ(wide.lines.size(), 2u);
  EXPECT_EQ(wide.link_rects[0][0].right, 32);
  EXPECT_EQ(lay_out(wide_page, 0).lines.size(), 1u);  // unwrapped: one line per block
}

TEST(PageReader, MalformedDocumentsAreReadAsWellAsTheyCanBe) {
  // Nesting far past what the parser keeps ends the page early; a usual depth is read.
  std::string deep, usual;
  for (int i = 0; i < 100'000; ++i) deep += "<div><span>";
  deep += "bottom";
  for (int i = 0; i < 100; ++i) usual += "<div><span>";
  usual += "bottom";
  // `text` need only occur somewhere in the result, and an empty one makes no claim about what is
  // shown. The case with a zero byte gives its length explicitly, since a plain literal would end
  // at the zero.
  struct Case {
    std::string html;
    std::string text;
  } cases[] = {
      {"<p>open <b>bold <i>both</p> after", "open bold both\n\nafter"},
      {"</a></p></div>stray<a href=\"/x\">ok", "strayok"},
      {std::string("nul\0byte", 8), "nul"},
      {"<a href=\"/1\">one<a href=\"/2\">two</a>", "onetwo"},
      {"<!-- unterminated comment", ""},
      {"<<<>>><p<p>>", ""},
      {deep, ""},
      {usual, "bottom"},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters because the deeply nested document is over a megabyte long and would
    // flood the trace.
    SCOPED_TRACE(c.html.substr(0, 40));
    Page p = read_page(c.html, kAddress);
    if (!c.text.empty()) {
      EXPECT_NE(p.text.find(c.text), std::string::npos) << p.text;
    }
    // Links left open or nested wrongly must still end within the text, since callers cut the text
    // with these offsets.
    for (const auto& l : p.links) EXPECT_LE(l.end, p.text.size());
    // There is no result to compare: laying out whatever was read simply has to finish.
    lay_out(p, 120);
  }
}

}  // namespace
