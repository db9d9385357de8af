// Window classes, creation and destruction, relations, state, properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui.h"

namespace {

// Drives real windows of one logging class through creation, state changes, focus and destruction,
// and compares the messages they receive with exact expected lists. The window procedure has no
// fixture argument, so it reaches the test's list through this global pointer. The fixture points
// it at its own vector before a test and resets it to null afterwards. Tests that check a later
// step clear the vector first, so the comparison also fails on any extra logged message.
std::vector<std::string>* g_log;

LRESULT log_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // GetWindowText below can ask the window itself with these messages, so they go straight to the
  // default handling; otherwise the procedure could call itself without end.
  if (msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH) return DefWindowProc(h, msg, w, l);
  char t[32];
  GetWindowText(h, t, sizeof t);
  auto note = [&](const char* what) {
    // With no fixture active the pointer is null and the message is handled without being
    // recorded.
    if (g_log) g_log->push_back(std::string(what) + " " + t);
  };
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
      note("create");
      // The parameter is only a marker compared with 1, never dereferenced. Returning -1 from
      // WM_CREATE makes CreateWindowEx give up the window and return null.
      if (cs->lpCreateParams == reinterpret_cast<void*>(1)) return -1;  // refuses to be made
      return 0;
    }
    case WM_DESTROY: note("destroy"); return 0;
    case WM_NCDESTROY: note("ncdestroy"); return 0;
    case WM_ENABLE: note(w ? "enable" : "disable"); return 0;
    case WM_SHOWWINDOW: note(w ? "show" : "hide"); return 0;
    // The activation state is in the low word only; the high word carries the minimized flag, so
    // comparing all of w could go wrong.
    case WM_ACTIVATE: note(LOWORD(w) == WA_INACTIVE ? "deactivate" : "activate"); return 0;
    case WM_SETFOCUS: note("setfocus"); return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    WNDCLASS wc;
    wc.lpfnWndProc = log_proc;
    wc.lpszClassName = "Logged";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override { g_log = nullptr; }
  // The id travels in the menu argument, which holds the control id for a WS_CHILD window. The
  // fixed rectangle is what later checks count from: top 20 plus height 50 gives bottom 70.
  HWND make(const char* title, DWORD style = 0, HWND parent = nullptr, int id = 0,
            void* param = nullptr) {
    return CreateWindowEx(0, "Logged", title, style, 10, 20, 100, 50, parent,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
  }
  std::vector<std::string> log;
};

TEST_F(Windows, ClassesRegisterOnceAndUnknownClassesFail) {
  WNDCLASS wc;
  wc.lpfnWndProc = log_proc;
  // Differs from the fixture's "Logged" only in case, so the clash shows that class names are
  // compared without regard to case.
  wc.lpszClassName = "LOGGED";
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  HWND h = make("a");
  EXPECT_FALSE(UnregisterClass("Logged"));  // still has a window
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("Logged"));
}

TEST_F(Windows, HandlesAre32BitAndDieWithTheWindow) {
  HWND a = make("a"), b = make("b");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  DWORD v = HandleToDword(a);
  EXPECT_EQ(DwordToHandle(v), a);
  // The top 12 bits of a handle hold the process slot and the low 20 the window's index:
  // 0x00300001 is index 1 in slot 3.
  EXPECT_EQ(v >> 20, platform::ui::process_slot());
  EXPECT_GT(v, 0xFFFFu);  // never a reserved value such as HWND_BROADCAST
  EXPECT_TRUE(IsWindow(a));
  DestroyWindow(a);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_FALSE(IsWindow(HWND_BROADCAST));
  EXPECT_FALSE(IsWindow(DwordToHandle(v + 1000)));
  DestroyWindow(b);
}

TEST_F(Windows, CreateRefusedByTheProcedureGivesNoWindow) {
  EXPECT_EQ(make("refused", 0, nullptr, 0, reinterpret_cast<void*>(1)), nullptr);
  // A refused window still gets both destruction messages, so a procedure can release there
  // whatever it set up before refusing. Its title is still readable at that point.
  EXPECT_EQ(log,
            (std::vector<std::string>{"create refused", "destroy refused", "ncdestroy refused"}));
}

TEST_F(Windows, DestroyReachesOwnedWindowsAndChildren) {
  HWND top = make("top");
  HWND child = make("child", WS_CHILD, top, 7);
  HWND grand = make("grand", WS_CHILD, child, 8);
  HWND popup = make("popup", WS_POPUP, top);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(popup), top);  // the owner
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
  EXPECT_EQ(GetWindow(top, GW_CHILD), child);
  EXPECT_TRUE(IsChild(top, grand));
  // Ownership does not count as descent: the popup is owned by top but is not its child.
  EXPECT_FALSE(IsChild(top, popup));
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetAncestor(grand, GA_ROOT), top);
  log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  // The owned popup is finished completely before its owner starts. Within the tree WM_DESTROY
  // runs from parent to child, while WM_NCDESTROY runs back up, so a parent gets its last message
  // after its children.
  EXPECT_EQ(log, (std::vector<std::string>{"destroy popup", "ncdestroy popup", "destroy top",
                                           "destroy child", "destroy grand", "ncdestroy grand",
                                           "ncdestroy child", "ncdestroy top"}));
  for (HWND h : {top, child, grand, popup}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, TextStyleRectangleAndState) {
  HWND h = make("title", WS_CAPTION);
  char buf[8];
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "title");
  EXPECT_TRUE(SetWindowText(h, "日本語のタイトル"));
  // Lengths are in bytes: eight characters of three UTF-8 bytes each make 24.
  EXPECT_EQ(GetWindowTextLength(h), 24);
  // The 8-byte buffer leaves 7 for text. Two characters take 6 bytes and a third would need 9, so
  // the copy stops at 6.
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 6);  // cut on a character boundary
  EXPECT_STREQ(buf, "日本");
  char cls[16];
  EXPECT_EQ(GetClassName(h, cls, sizeof cls), 6);
  EXPECT_STREQ(cls, "Logged");
  RECT r;
  ASSERT_TRUE(GetWindowRect(h, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 70);
  HWND child = make("c", WS_CHILD | WS_VISIBLE, h, 3);
  ASSERT_TRUE(GetWindowRect(child, &r));
  // screen coordinates of a child, inside its parent's frame (a caption's frame: the dialog frame)
  EXPECT_EQ(r.left, 10 + GetSystemMetrics(SM_CXDLGFRAME) + 10);
  GetClientRect(h, &r);
  // A client rectangle starts at zero, so right is the width: 100 less the frame on both sides.
  EXPECT_EQ(r.right, 100 - 2 * GetSystemMetrics(SM_CXDLGFRAME));
  MoveWindow(h, 0, 0, 30, 40, TRUE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 40);
  log.clear();
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(IsWindowVisible(child));  // hidden with its parent
  // The result is the earlier visibility, not success: false here because h was hidden, true for
  // the minimize call below.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(h, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(h));
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_TRUE(IsWindowEnabled(h));
  // Returns whether the window was disabled before the call, hence false now and true on the
  // repeat.
  EXPECT_FALSE(EnableWindow(h, FALSE));
  EXPECT_TRUE(EnableWindow(h, FALSE));  // already disabled: no message
  EXPECT_FALSE(IsWindowEnabled(h));
  EXPECT_TRUE(EnableWindow(h, TRUE));
  // One entry for each real change: minimizing, restoring and the repeated disable add nothing,
  // and the child logs nothing when its parent appears.
  EXPECT_EQ(log, (std::vector<std::string>{"show 日本語のタイトル", "disable 日本語のタイトル",
                                           "enable 日本語のタイトル"}));
  // WS_CAPTION is made of two bits, so the masked value is compared with the whole constant
  // instead of being tested for non-zero.
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & static_cast<LONG>(WS_CAPTION),
            static_cast<LONG>(WS_CAPTION));
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  DestroyWindow(h);
}

TEST_F(Windows, PropertiesFocusActivationAndFind) {
  HWND a = make("first"), b = make("second");
  int data = 5;
  EXPECT_TRUE(SetProp(a, "Key", &data));
  EXPECT_EQ(GetProp(a, "Key"), &data);
  EXPECT_EQ(GetProp(b, "Key"), nullptr);
  // Removing a property hands back the stored pointer; the data stays the caller's.
  EXPECT_EQ(RemoveProp(a, "Key"), &data);
  EXPECT_EQ(GetProp(a, "Key"), nullptr);
  EXPECT_EQ(FindWindow("Logged", "second"), b);
  EXPECT_EQ(FindWindow(nullptr, "first"), a);
  // A null argument matches anything. Both windows fit here, and the test fixes the one made first
  // as the answer.
  EXPECT_EQ(FindWindow("Logged", nullptr), a);
  EXPECT_EQ(FindWindow("Other", "first"), nullptr);
  log.clear();
  SetActiveWindow(a);
  SetActiveWindow(b);
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(GetActiveWindow(), b);
  // The window losing activation is told before the one gaining it. Activation brings no
  // "setfocus" of its own here, since log_proc answers WM_ACTIVATE without the default handling;
  // the single entry comes from SetFocus.
  EXPECT_EQ(log, (std::vector<std::string>{"activate first", "deactivate first", "activate second",
                                           "setfocus first"}));
  DestroyWindow(a);
  // Focus is not passed on to the remaining window when its holder is destroyed.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(FindWindow(nullptr, "first"), nullptr);
  DestroyWindow(b);
}

TEST_F(Windows, SubclassingThroughTheProcedureSlot) {
  HWND h = make("sub");
  // Static because a lambda must capture nothing to become a plain procedure pointer. It has to be
  // filled before the slot is replaced, or the lambda would forward to itself.
  static WNDPROC old;
  old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_WNDPROC));
  SetWindowLongPtr(h, GWLP_WNDPROC,
                   reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM a, LPARAM b) -> LRESULT {
                     if (m == WM_USER) return 77;
                     return CallWindowProc(old, w, m, a, b);
                   }));
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 77);
  // Not WM_USER, so it passes through the old procedure to the default handling, which gives the
  // length of "sub".
  EXPECT_EQ(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0), 3);
  DestroyWindow(h);
}

}  // namespace
