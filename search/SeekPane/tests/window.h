// The search window in the test's own process (headless): opened through its export with
// an owner window of the test, driven by the user's mouse and keys or by its commands, and
// the answers of its dialogs and message boxes given the way a user gives them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../src/SeekPaneDlg.h"
#include "../src/resource.h"
#include "catalog/avdb.h"
#include "fixture.h"
#include "platform/classlib/menu.h"
#include "platform/controls/input.h"
#include "platform/controls/listview.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"
#include "search/SeekPane.h"
#include "testkit/home.h"

namespace seekpane_test {

using seekpane::CSeekPaneDlg;

inline void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (SeekPaneFilterMsg(&m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// Acts in a dialog from inside its own loop, as the user would: looks for a window with
// the caption on a timer and runs `act` on it once.
class DialogUser {
 public:
  DialogUser(std::string caption, std::function<void(HWND)> act)
      : caption_(std::move(caption)), act_(std::move(act)) {
    WNDCLASS wc{};
    wc.lpszClassName = "SeekPaneDialogUser";
    wc.lpfnWndProc = &DialogUser::Proc;
    RegisterClass(&wc);
    wnd_ = CreateWindowEx(0, "SeekPaneDialogUser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                          nullptr);
    SetWindowLongPtr(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(wnd_, 1, 5, nullptr);
  }
  ~DialogUser() { DestroyWindow(wnd_); }
  bool acted() const { return acted_; }

 private:
  static LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<DialogUser*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (msg != WM_TIMER || !self || self->acted_) return DefWindowProc(h, msg, w, l);
    HWND d = FindWindow(nullptr, self->caption_.c_str());
    if (!d || !IsWindowVisible(d)) return 0;
    KillTimer(h, 1);
    self->acted_ = true;
    self->act_(d);
    return 0;
  }
  std::string caption_;
  std::function<void(HWND)> act_;
  HWND wnd_ = nullptr;
  bool acted_ = false;
};

class SearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cat = std::make_unique<Catalogue>();
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER,
                                           IAVDBRoot::kIID, reinterpret_cast<void**>(&root))));
    ASSERT_TRUE(SUCCEEDED(root->Open(nullptr, FALSE, FALSE)));
    WNDCLASS wc{};
    wc.lpszClassName = "SeekPaneTestOwner";
    wc.lpfnWndProc = &SearchWindowTest::OwnerProc;
    RegisterClass(&wc);
    owner = CreateWindowEx(0, "SeekPaneTestOwner", "Owner", WS_OVERLAPPEDWINDOW, 300, 200, 200, 100,
                           nullptr, nullptr, nullptr);
    platform::ui::clear_message_box_calls();
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& c) {
      boxes.push_back(c.text);
      return box_answer;
    });
    Posted().clear();
  }
  void TearDown() override {
    if (dlg() && dlg()->m_hWnd) ::SendMessage(dlg()->m_hWnd, WM_CLOSE, 0, 0);
    Pump();
    platform::ui::set_message_box_hook(nullptr);
    if (owner) DestroyWindow(owner);
    if (root) root->Release();
  }

  void Open(int mode = 0) {
    SeekPaneFunc(root, 0, owner, mode);
    Pump();
    ASSERT_NE(dlg(), nullptr);
  }
  static CSeekPaneDlg* dlg() { return seekpane::G().searchWnd; }
  HWND Item(int id) { return ::GetDlgItem(dlg()->m_hWnd, id); }
  void Command(UINT id) {
    ::SendMessage(dlg()->m_hWnd, WM_COMMAND, id, 0);
    Pump();
  }

  // The texts of a list's rows, columns joined by "|".
  static std::vector<std::string> Rows(CListCtrl& list, int columns = 5) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) {
      std::string r;
      for (int c = 0; c < columns; ++c) r += (c ? "|" : "") + list.GetItemText(i, c);
      rows.push_back(r);
    }
    return rows;
  }
  static std::vector<DWORD> Values(CListCtrl& list) {
    std::vector<DWORD> v;
    for (int i = 0; i < list.GetItemCount(); ++i)
      v.push_back(static_cast<DWORD>(list.GetItemData(i)));
    return v;
  }

  // A user's click on row `row` of a list (with Ctrl to add to the selection), or right
  // in its middle.
  void ClickRow(CListCtrl& list, int row, bool ctrl = false, UINT down = WM_LBUTTONDOWN,
                UINT up = WM_LBUTTONUP) {
    list.EnsureVisible(row, FALSE);
    Pump();
    RECT r;
    ASSERT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
    POINT p{r.left + 8, (r.top + r.bottom) / 2};
    ClientToScreen(list.m_hWnd, &p);
    if (ctrl) platform::ui::user_key_stroke(list.m_hWnd, VK_CONTROL, true);
    platform::ui::user_mouse(p, down);
    platform::ui::user_mouse(p, up);
    if (ctrl) platform::ui::user_key_stroke(list.m_hWnd, VK_CONTROL, false);
    Pump();
  }
  void DoubleClickRow(CListCtrl& list, int row) {
    ClickRow(list, row);
    ClickRow(list, row);
  }
  // Selects exactly the rows given (none: nothing) as a user's clicks do.
  void Select(CListCtrl& list, std::initializer_list<int> rows) {
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, 0, LVIS_SELECTED);
    bool first = true;
    for (int row : rows) {
      ClickRow(list, row, !first);
      first = false;
    }
  }

  // Registered messages that reached the owner: (message, wParam).
  struct Post {
    UINT msg;
    WPARAM w;
  };
  static std::vector<Post>& Posted() {
    static std::vector<Post> p;
    return p;
  }
  static LRESULT OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg >= 0xC000) Posted().push_back({msg, w});
    return DefWindowProc(h, msg, w, l);
  }
  static size_t CountPosted(const char* name) {
    const UINT m = RegisterWindowMessageA(name);
    size_t n = 0;
    for (const Post& p : Posted()) n += p.msg == m;
    return n;
  }

  // Each test runs in a process of its own with a fresh home (the test kit's main), under
  // which the library registered its messages as it loaded.
  std::unique_ptr<Catalogue> cat;
  IAVDBRoot* root = nullptr;
  HWND owner = nullptr;
  std::vector<std::string> boxes;
  int box_answer = IDOK;
};

}  // namespace seekpane_test
