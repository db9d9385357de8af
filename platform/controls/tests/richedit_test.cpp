// The rich edit control: the metrics a program measures with it, a page of Japanese and
// ASCII text wrapped at the control's width, a marked link found again by a click at its
// position (also after scrolling), copying the plain text, formats by selection.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/clipboard.h"
#include "platform/controls/richedit.h"
#include "platform/gdi.h"
#include "platform/muldiv.h"
#include "platform/ui.h"
#include "testkit/golden.h"

namespace {

const char* kFace = "ＭＳ ゴシック";

HWND make_view(int width, int height) {
  HWND h = CreateWindowEx(0, RICHEDIT_CLASS, "", WS_POPUP | WS_VISIBLE | ES_READONLY, 20, 20, width,
                          height, nullptr, nullptr, nullptr);
  CHARFORMAT cf;
  cf.dwMask = CFM_FACE | CFM_SIZE;
  cf.yHeight = 10 * 20;
  std::strcpy(cf.szFaceName, kFace);
  SendMessage(h, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  return h;
}

POINT pos(HWND h, LONG ch) {
  POINT p{-1, -1};
  SendMessage(h, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), ch);
  return p;
}

// The font's height and the width of its blank, as drawing measures them.
void font_metrics(int* height, int* blank) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = CreateFont(-MulDiv(200, 96, 1440), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                       0, 0, kFace);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SIZE s;
  GetTextExtentPoint32(dc, " ", 1, &s);
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  *height = tm.tmHeight;
  *blank = s.cx;
}

// Measured as the saved-data window measures its view: three empty lines and two blanks.
TEST(RichEdit, ProbeTextGivesTheLineHeightAndTheBlankWidth) {
  HWND h = make_view(300, 100);
  SetWindowText(h, "\r\n\r\n\r\n  ");
  int height, blank;
  font_metrics(&height, &blank);
  POINT p0 = pos(h, 0), p6 = pos(h, 6), p7 = pos(h, 7);
  EXPECT_EQ(p0.x, 0);
  EXPECT_EQ(p0.y, 0);
  EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, 6, 0), 3);
  EXPECT_EQ((p6.y - p0.y) / 3, height);
  EXPECT_EQ(p7.x - p6.x, blank);
  EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessage(h, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p0), 9), -1);  // past the end
  DestroyWindow(h);
}

const char* kPage =
    "ＦＭ文字多重放送のお知らせ\r\n"
    "本日の番組表は http://www.example.jp/fm/today.html でご覧になれます。"
    "お問い合わせは info@example.jp までどうぞ。\r\n"
    "\r\n"
    "Weather: sunny in the morning, cloudy later; 降水確率は午後から３０％です。"
    "The traffic report follows at 7:30.";

TEST(RichEdit, PageOfJapaneseAndAsciiWrapsAtTheWidthOfThirtyOneBlanks) {
  int height, blank;
  font_metrics(&height, &blank);
  int width = 31 * blank + 39;
  HWND h = make_view(width, 10 * height);
  SetWindowText(h, kPage);
  LRESULT lines = SendMessage(h, EM_GETLINECOUNT, 0, 0);
  EXPECT_EQ(lines, 9);
  // every line starts at the left edge
  for (LRESULT li = 0; li < lines; ++li) {
    LONG first = static_cast<LONG>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(li), 0));
    ASSERT_GE(first, 0);
    EXPECT_EQ(pos(h, first).x, 0);
    EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, static_cast<WPARAM>(first), 0), li);
  }
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(lines), 0), -1);
  UpdateWindow(h);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(h, shot));
  testkit::expect_golden(shot,
                         std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "richedit_page.png");
  DestroyWindow(h);
}

TEST(RichEdit, MarkedLinkIsFoundAgainByAClickAtItsPositionAlsoAfterScrolling) {
  int height, blank;
  font_metrics(&height, &blank);
  HWND h = make_view(31 * blank + 39, 3 * height);
  const std::string text = "一行目\r\n二行目\r\n三行目\r\nsee http://example.jp/a here\r\n五行目";
  SetWindowText(h, text.c_str());
  // the URL: characters 19 to 38 (CR LF counts as two)
  LONG url = 19, url_end = 38;
  SendMessage(h, EM_HIDESELECTION, TRUE, 0);
  CHARRANGE r{url, url_end};
  SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  CHARFORMAT link;
  link.dwMask = CFM_UNDERLINE | CFM_COLOR;
  link.dwEffects = CFE_UNDERLINE;
  link.crTextColor = RGB(0, 0, 255);
  SendMessage(h, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&link));
  CHARFORMAT got;
  SendMessage(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
  EXPECT_TRUE(got.dwEffects & CFE_UNDERLINE);
  EXPECT_EQ(got.crTextColor, RGB(0, 0, 255));
  EXPECT_STREQ(got.szFaceName, kFace);
  EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, static_cast<WPARAM>(url), 0), 3);

  POINT at = pos(h, url);
  EXPECT_EQ(at.y, 3 * height);
  POINT inside{at.x + 2, at.y + height / 2};
  EXPECT_EQ(SendMessage(h, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&inside)), url);
  // scrolled down by two lines, the link is two lines higher and still found there
  SendMessage(h, EM_LINESCROLL, 0, 2);
  EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  POINT scrolled = pos(h, url);
  EXPECT_EQ(scrolled.y, at.y - 2 * height);
  inside.y -= 2 * height;
  EXPECT_EQ(SendMessage(h, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&inside)), url);
  UpdateWindow(h);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(h, shot));
  testkit::expect_golden(shot,
                         std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "richedit_link.png");
  // scrolling stops at the last line and at the first
  SendMessage(h, EM_LINESCROLL, 0, 100);
  EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
  SendMessage(h, EM_LINESCROLL, 0, -100);
  EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  // copy: the selection's plain text
  SendMessage(h, WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto copied = GetClipboardBytes(CF_TEXT);
  CloseClipboard();
  ASSERT_TRUE(copied);
  EXPECT_STREQ(reinterpret_cast<const char*>(copied->data()), "http://example.jp/a");
  // the rest of the text kept the default format
  SendMessage(h, EM_SETSEL, 0, 1);
  SendMessage(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
  EXPECT_FALSE(got.dwEffects & CFE_UNDERLINE);
  EXPECT_TRUE(got.dwEffects & CFE_AUTOCOLOR);
  DestroyWindow(h);
}

}  // namespace
