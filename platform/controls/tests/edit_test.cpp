// The edit control driven by the user's keys and mouse: the caret's keys move and extend
// the selection, Delete and Backspace remove, one level of undo puts back the last change
// (a run of typing or of deleting counts as one); the view follows the caret sideways in a
// single line and by lines, with the edit's own bar, in a multi-line edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "platform/controls/edit.h"
#include "platform/controls/input.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/golden.h"

namespace {

std::vector<WORD> g_codes;

LRESULT parent_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COMMAND) g_codes.push_back(HIWORD(w));
  return DefWindowProc(h, msg, w, l);
}

class EditKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = parent_proc;
      wc.lpszClassName = "EditKeysParent";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    g_codes.clear();
    parent_ = CreateWindowEx(0, "EditKeysParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                             nullptr, nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(parent_); }

  HWND edit(DWORD style, const char* text, int cx = 200, int cy = 60) {
    HWND e = CreateWindowEx(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, parent_,
                            nullptr, nullptr);
    SetFocus(e);
    return e;
  }
  static void pump() {
    MSG m;
    for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  static void keys(HWND e, std::initializer_list<UINT> k) {
    platform::ui::user_keys(e, k);
    pump();
  }
  static void type(HWND e, const char32_t* s) {
    for (; *s; ++s) platform::ui::user_char(e, *s);
    pump();
  }
  static std::string text(HWND e) {
    char buf[256];
    GetWindowText(e, buf, sizeof buf);
    return buf;
  }
  static std::pair<DWORD, DWORD> sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }

  // Where character `pos` is drawn, in the edit's client and on the screen.
  static POINT at(HWND e, size_t pos) {
    auto r = static_cast<DWORD>(SendMessage(e, EM_POSFROMCHAR, pos, 0));
    return POINT{static_cast<int16_t>(LOWORD(r)), static_cast<int16_t>(HIWORD(r))};
  }
  static POINT screen(HWND e, POINT p) {
    ClientToScreen(e, &p);
    return p;
  }
  static POINT caret() {
    POINT p{-1, -1};
    GetCaretPos(&p);
    return p;
  }

  platform::ScopedVirtualClock clock_;
  HWND parent_ = nullptr;
};

TEST_F(EditKeys, TheCaretsKeysMoveAndExtendTheSelectionByWholeCharacters) {
  HWND e = edit(ES_MULTILINE, "ab\r\n日本x");
  SendMessage(e, EM_SETSEL, 0, 0);
  struct Step {
    std::initializer_list<UINT> keys;
    DWORD a, b;
  } steps[] = {
      {{VK_END}, 2, 2},             // the line's end, before "\r\n"
      {{VK_RIGHT}, 4, 4},           // "\r\n" is one step
      {{VK_RIGHT}, 7, 7},           // "日" is three bytes
      {{VK_SHIFT, VK_END}, 7, 11},  // Shift extends to the line's end
      {{VK_SHIFT, VK_LEFT}, 7, 10},
      {{VK_LEFT}, 7, 7},  // a selection collapses to its start
      {{VK_HOME}, 4, 4},
      {{VK_LEFT}, 2, 2},
      {{VK_RIGHT, VK_RIGHT}, 7, 7},
  };
  for (const Step& s : steps) {
    keys(e, s.keys);  // pressed in order, let go in reverse
    EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{s.a, s.b})) << *s.keys.begin();
  }
  // Delete takes the character after the caret, whole
  SendMessage(e, EM_SETSEL, 4, 4);
  g_codes.clear();
  keys(e, {VK_DELETE});
  EXPECT_EQ(text(e), "ab\r\n本x");
  EXPECT_EQ(g_codes, (std::vector<WORD>{EN_CHANGE}));
  SendMessage(e, EM_SETSEL, -1, 0);
  keys(e, {VK_DELETE});  // nothing after the caret: nothing changes
  EXPECT_EQ(text(e), "ab\r\n本x");
}

TEST_F(EditKeys, UndoPutsBackTheLastChangeAndUndoingAgainRedoesIt) {
  HWND e = edit(0, "");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  type(e, U"hello");
  type(e, U" world");  // one run of typing
  ASSERT_EQ(text(e), "hello world");
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  keys(e, {VK_CONTROL, 'Z'});
  EXPECT_EQ(text(e), "");
  keys(e, {VK_CONTROL, 'Z'});  // undo of the undo
  EXPECT_EQ(text(e), "hello world");

  // each kind of change is one step back, with the selection it had
  struct Change {
    const char* what;
    void (*make)(HWND);
    const char* after;
  } changes[] = {
      {"backspaces",
       [](HWND h) {
         for (int i = 0; i < 3; ++i) platform::ui::user_char(h, U'\b');
         pump();
       },
       "hello wo"},
      {"typing over a selection",
       [](HWND h) {
         SendMessage(h, EM_SETSEL, 0, 5);
         platform::ui::user_char(h, U'J');
         platform::ui::user_char(h, U'o');
         pump();
       },
       "Jo world"},
      {"a replacement",
       [](HWND h) {
         SendMessage(h, EM_SETSEL, 0, 0);
         SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(">> "));
       },
       ">> hello world"},
      {"a cut",
       [](HWND h) {
         SendMessage(h, EM_SETSEL, 5, 11);
         SendMessage(h, WM_CUT, 0, 0);
       },
       "hello"},
  };
  for (const Change& c : changes) {
    SetWindowText(e, "hello world");
    SendMessage(e, EM_SETSEL, -1, 0);
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0)) << c.what;  // new text: nothing to undo
    c.make(e);
    EXPECT_EQ(text(e), c.after) << c.what;
    auto before = sel(e);
    g_codes.clear();
    EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0)) << c.what;
    EXPECT_EQ(text(e), "hello world") << c.what;
    EXPECT_EQ(g_codes, (std::vector<WORD>{EN_CHANGE})) << c.what;
    SendMessage(e, WM_UNDO, 0, 0);
    EXPECT_EQ(text(e), c.after) << c.what;
    EXPECT_EQ(sel(e), before) << c.what;
  }
  // a replacement that may not be undone empties the undo; so does EM_EMPTYUNDOBUFFER
  SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!"));
  EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0));
  type(e, U"?");
  SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  // a read-only field is not changed by undo
  type(e, U"x");
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  std::string was = text(e);
  EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0));
  EXPECT_EQ(text(e), was);
}

TEST_F(EditKeys, ASingleLineScrollsSidewaysToKeepTheCaretInView) {
  const std::string words = "The quick brown fox jumps over the lazy dog";
  HWND e = edit(ES_AUTOHSCROLL, words.c_str(), 60, 20);
  RECT rc;
  GetClientRect(e, &rc);
  auto in_view = [&](const char* what) {
    POINT c = caret();
    EXPECT_GE(c.x, 0) << what;
    EXPECT_LT(c.x, rc.right) << what;
    POINT want = at(e, sel(e).second);
    EXPECT_EQ(c.x, want.x) << what;
    EXPECT_EQ(c.y, want.y) << what;  // the caret is drawn at the selection's active end
  };
  in_view("at the start");
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  keys(e, {VK_END});
  in_view("at the end");
  auto first = SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 10);  // the first characters went out at the left
  EXPECT_LT(at(e, 0).x, 0);
  type(e, U"s!");
  in_view("typed at the end");
  keys(e, {VK_HOME});
  in_view("back home");
  EXPECT_EQ(at(e, 0).x, 1);
  // a click puts the caret at the nearest character boundary
  POINT c4 = at(e, 4), c5 = at(e, 5);
  platform::ui::user_mouse(screen(e, POINT{c4.x + 1, 5}), WM_LBUTTONDOWN);
  platform::ui::user_mouse(screen(e, POINT{c4.x + 1, 5}), WM_LBUTTONUP);
  pump();
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{4, 4}));
  platform::ui::user_mouse(screen(e, POINT{c5.x - 1, 5}), WM_LBUTTONDOWN);
  platform::ui::user_mouse(screen(e, POINT{c5.x - 1, 5}), WM_LBUTTONUP);
  pump();
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{5, 5}));
  // a drag past the right edge selects on and scrolls the text with it
  platform::ui::user_drag(screen(e, at(e, 4)), screen(e, POINT{rc.right + 40, 5}), 30);
  pump();
  EXPECT_EQ(sel(e).first, 4u);
  EXPECT_GT(sel(e).second, 10u);
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  in_view("dragged");
  EXPECT_EQ(GetCapture(), nullptr);  // let go with the button
  // losing the focus takes the caret away; getting it back brings it
  SetFocus(parent_);
  EXPECT_FALSE(GetCaretPos(&c4));
  SetFocus(e);
  in_view("focused again");
}

TEST_F(EditKeys, AMultiLineEditScrollsByLinesWithItsOwnBar) {
  std::string t;
  for (int i = 0; i < 10; ++i) t += "line " + std::to_string(i) + (i < 9 ? "\r\n" : "");
  HWND e = edit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, t.c_str(), 120, 50);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 3, 0), 24);  // "line n\r\n" is 8 bytes
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 25, 0), 3);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 25, 0), 6);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 10, 0), -1);
  int line_h = at(e, 8).y - at(e, 0).y;
  ASSERT_GT(line_h, 0);
  RECT rc;
  GetClientRect(e, &rc);
  int shown = rc.bottom / line_h;
  ASSERT_GE(shown, 2);
  ASSERT_LT(shown, 10);
  auto bar = [&] {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(e, SB_VERT, &si);
    return std::tuple{si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos};
  };
  EXPECT_EQ(bar(), std::tuple(0, 9, shown, 0));
  struct Step {
    const char* what;
    std::function<void()> act;
    int first;
  };
  const Step steps[] = {
      {"EM_LINESCROLL down two", [&] { SendMessage(e, EM_LINESCROLL, 0, 2); }, 2},
      {"EM_LINESCROLL past the end stops with the last page full",
       [&] { SendMessage(e, EM_LINESCROLL, 0, 100); }, 10 - shown},
      {"the bar's line up", [&] { SendMessage(e, WM_VSCROLL, SB_LINEUP, 0); }, 9 - shown},
      {"the bar's top", [&] { SendMessage(e, WM_VSCROLL, SB_TOP, 0); }, 0},
      {"the bar's page down", [&] { SendMessage(e, WM_VSCROLL, SB_PAGEDOWN, 0); }, shown},
      {"the wheel a notch towards the user",
       [&] { SendMessage(e, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0); },
       std::min(shown + 3, 10 - shown)},
      {"EM_LINESCROLL up past the start", [&] { SendMessage(e, EM_LINESCROLL, 0, -100); }, 0},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), s.first) << s.what;
    EXPECT_EQ(bar(), std::tuple(0, 9, shown, s.first)) << s.what;
    EXPECT_EQ(at(e, 0).y, -s.first * line_h) << s.what;
  }
  // the caret going down past the last line shown scrolls the view after it
  SendMessage(e, EM_SETSEL, 2, 2);
  for (int i = 0; i < shown; ++i) keys(e, {VK_DOWN});
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), shown);
  EXPECT_EQ(sel(e).second,
            static_cast<DWORD>(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(shown), 0)) + 2);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  EXPECT_EQ(caret().y, (shown - 1) * line_h);
  // a page down moves the caret and the view by a page less a line
  keys(e, {VK_NEXT});
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0),
            std::min(2 * shown - 1, 9));
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), std::min(shown, 10 - shown));
  // a drag from one line into the next selects across the break; Enter makes a new line
  SendMessage(e, WM_VSCROLL, SB_TOP, 0);
  platform::ui::user_drag(screen(e, at(e, 2)), screen(e, at(e, 10)), 3);
  pump();
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{2, 10}));
  SendMessage(e, EM_SETSEL, 5, 5);
  type(e, U"\r");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 11);
  EXPECT_EQ(text(e).substr(0, 10), "line \r\n0\r\n");
  EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{7, 7}));
}

TEST_F(EditKeys, AMultiLineEditWrapsBetweenWordsAndPaintsASelectionOverTwoLines) {
  HWND e = edit(ES_MULTILINE | WS_VSCROLL | WS_BORDER,
                "The quick brown fox jumps over the lazy dog.\r\nSecond line", 150, 64);
  HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                          "MS Shell Dlg");
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // the first sentence wraps between words: every line starts a word
  auto lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GE(lines, 3);
  std::string t = text(e);
  for (LRESULT i = 1; i < lines; ++i) {
    auto start = static_cast<size_t>(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
    EXPECT_TRUE(start == 0 || t[start - 1] == ' ' || t[start - 1] == '\n')
        << "line " << i << " starts at " << start;
  }
  // "brown ... over" is selected over the wrap
  SendMessage(e, EM_SETSEL, 10, 30);
  ASSERT_NE(SendMessage(e, EM_LINEFROMCHAR, 10, 0), SendMessage(e, EM_LINEFROMCHAR, 30, 0));
  UpdateWindow(parent_);
  pump();
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(e, shot));
  testkit::expect_golden(
      shot, std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "edit_multiline_selection.png");
  DeleteObject(font);
}

}  // namespace
