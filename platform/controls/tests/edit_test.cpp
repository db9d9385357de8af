// The edit control driven by the user's keys: the caret's keys move and extend the
// selection, Delete and Backspace remove, and one level of undo puts back the last change
// (a run of typing or of deleting counts as one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/edit.h"
#include "platform/controls/input.h"
#include "platform/ui.h"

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
    parent_ = CreateWindowEx(0, "EditKeysParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(parent_); }

  HWND edit(DWORD style, const char* text) {
    HWND e = CreateWindowEx(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 60, parent_, nullptr, nullptr);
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

  HWND parent_ = nullptr;
};

TEST_F(EditKeys, TheCaretsKeysMoveAndExtendTheSelectionByWholeCharacters) {
  HWND e = edit(ES_MULTILINE, "ab\r\n日本x");
  SendMessage(e, EM_SETSEL, 0, 0);
  struct Step {
    std::initializer_list<UINT> keys;
    DWORD a, b;
  } steps[] = {
      {{VK_END}, 2, 2},               // the line's end, before "\r\n"
      {{VK_RIGHT}, 4, 4},             // "\r\n" is one step
      {{VK_RIGHT}, 7, 7},             // "日" is three bytes
      {{VK_SHIFT, VK_END}, 7, 11},    // Shift extends to the line's end
      {{VK_SHIFT, VK_LEFT}, 7, 10},
      {{VK_LEFT}, 7, 7},              // a selection collapses to its start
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
      {"backspaces", [](HWND h) { for (int i = 0; i < 3; ++i) platform::ui::user_char(h, U'\b'); pump(); }, "hello wo"},
      {"typing over a selection",
       [](HWND h) {
         SendMessage(h, EM_SETSEL, 0, 5);
         platform::ui::user_char(h, U'J');
         platform::ui::user_char(h, U'o');
         pump();
       },
       "Jo world"},
      {"a replacement", [](HWND h) { SendMessage(h, EM_SETSEL, 0, 0); SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(">> ")); }, ">> hello world"},
      {"a cut", [](HWND h) { SendMessage(h, EM_SETSEL, 5, 11); SendMessage(h, WM_CUT, 0, 0); }, "hello"},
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

}  // namespace
