// Dialogs as a person meets them on a desktop with a window manager: shown by the X11
// presenter, looked at through the X server's own pictures, driven by XTest's pointer and
// keys. A click on a radio inside a group box selects it; a drop-down combo's text is
// replaced by typing after a click and edited with the caret's keys; a dialog opens over
// its owner and on the work area; Tab in a property sheet walks the tabs, the page and the
// buttons and leaves the page drawn; Tab into a field chooses its text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/classlib/sheet.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/display/presenter.h"
#include "platform/ui.h"
#include "platform/ui/extension.h"
#include "platform/ui_dialog.h"
#include "testkit/desktop.h"
#include "testkit/xvfb.h"

namespace {

enum { kGroup = 100, kFirst = 101, kSecond = 102, kCombo = 103, kEdit = 104, kCheck = 105 };

// Runs this thread's messages as a program's loop does (filters, then the modeless
// dialogs' keys, then dispatch).
void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (platform::ui::run_message_filters(&m) || platform::ui::run_modeless_dialog_hook(&m))
      continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// This thread's messages run and the presenter caught up, twice (input that came in the
// first round is taken in the second, and what it drew reaches the server).
bool settle() {
  pump();
  bool ok = platform::display::presenter_sync();
  pump();
  return platform::display::presenter_sync() && ok;
}

INT_PTR plain_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

POINT centre_of(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class OnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testkit::shared_desktop().display().empty());
    ASSERT_EQ(platform::display::start_presenter(platform::display::Backend::x11,
                                                 testkit::shared_desktop().display().c_str()),
              platform::display::Backend::x11);
  }
  void TearDown() override {
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    settle();
    platform::display::stop_presenter();
  }
  // Waits until the window is on the server where the window layer has it, with the
  // keyboard focus the window manager gives it (a user clicks once a window has come up).
  bool shown(HWND h, bool focused = true) {
    return testkit::wait_until(
        [&] {
          const unsigned long xid = platform::display::x11_window_of(h);
          int x = 0, y = 0, w = 0, hh = 0;
          RECT r;
          GetWindowRect(h, &r);
          return xid && x_.geometry(xid, &x, &y, &w, &hh) && x == r.left && y == r.top &&
                 w == r.right - r.left && (!focused || x_.focused() == xid);
        },
        std::chrono::seconds(10), [] { settle(); });
  }
  // What the window layer and the X server say of a window, for a failure's message.
  std::string seen(HWND h) {
    char title[64] = {};
    GetWindowText(h, title, sizeof title);
    RECT r{};
    GetWindowRect(h, &r);
    const unsigned long xid = platform::display::x11_window_of(h);
    int x = 0, y = 0, w = 0, hh = 0;
    const bool on_x = xid && x_.geometry(xid, &x, &y, &w, &hh);
    std::string s = "\"" + std::string(title) + "\" at (" + std::to_string(r.left) + "," +
                    std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
                    std::to_string(r.bottom - r.top) + ")";
    s += on_x ? ", on X at (" + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(w) + "x" + std::to_string(hh) + ")"
              : ", not on X";
    if (!IsWindowVisible(h)) s += ", hidden";
    if (on_x && !x_.viewable(xid)) s += ", not viewable";
    for (const std::string& state :
         xid ? x_.atoms_of(xid, "_NET_WM_STATE") : std::vector<std::string>{})
      s += ", " + state;
    if (GetActiveWindow() == h) s += ", active";
    if (xid && x_.focused() == xid) s += ", X focus";
    return s;
  }
  HWND keep(HWND h) {
    windows_.push_back(h);
    return h;
  }
  void click(HWND h) {
    POINT p = centre_of(h);
    x_.click(p.x, p.y);
    settle();
  }
  // Runs this thread's messages until `done` holds (the window manager may hold a click a
  // moment before it reaches the window).
  static bool soon(const std::function<bool()>& done) {
    return testkit::wait_until(done, std::chrono::seconds(5), [] { settle(); });
  }

  testkit::XClient x_{testkit::shared_desktop().display()};
  std::vector<HWND> windows_;
};

TEST_F(OnDesktop, AClickOnARadioInAGroupBoxSelectsIt) {
  DialogTemplate t;
  t.caption = "Mode";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
  t.cx = 160;
  t.cy = 80;
  // the group box comes first, so it lies over the radios it frames
  t.items = {
      {kGroup, "Button", "Mode", BS_GROUPBOX, 0, 5, 5, 150, 60},
      {kFirst, "Button", "First", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 15, 20, 60, 12},
      {kSecond, "Button", "Second", BS_AUTORADIOBUTTON, 0, 15, 40, 60, 12},
  };
  HWND dlg = keep(CreateDialogIndirectParam(&t, nullptr, plain_proc, 0));
  ASSERT_TRUE(dlg);
  CheckRadioButton(dlg, kFirst, kSecond, kFirst);
  ASSERT_TRUE(shown(dlg));
  click(GetDlgItem(dlg, kSecond));
  EXPECT_TRUE(soon([&] { return IsDlgButtonChecked(dlg, kSecond) == BST_CHECKED; }));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kFirst), BST_UNCHECKED);
  click(GetDlgItem(dlg, kFirst));
  EXPECT_TRUE(soon([&] { return IsDlgButtonChecked(dlg, kFirst) == BST_CHECKED; }));
}

TEST_F(OnDesktop, ADropDownComboTakesTypingAfterAClickAndTheCaretKeys) {
  DialogTemplate t;
  t.caption = "Name";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
  t.cx = 160;
  t.cy = 60;
  t.items = {
      {kEdit, "Edit", "", WS_TABSTOP | ES_AUTOHSCROLL, 0, 5, 5, 60, 12},
      {kCombo, "ComboBox", "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 0, 5, 25, 100, 60},
  };
  HWND dlg = keep(CreateDialogIndirectParam(&t, nullptr, plain_proc, 0));
  ASSERT_TRUE(dlg);
  HWND combo = GetDlgItem(dlg, kCombo);
  for (const char* s : {"one", "two", "three", "four", "five", "six", "seven", "eight"})
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SetWindowText(combo, "old text");
  ASSERT_TRUE(shown(dlg));
  // the closed box carries no scroll bar: its client area is as wide as the box
  RECT client, window;
  GetClientRect(combo, &client);
  GetWindowRect(combo, &window);
  EXPECT_EQ(client.right, window.right - window.left);

  // a click on the field, then typing: the text is replaced
  RECT r;
  GetWindowRect(combo, &r);
  x_.click(r.left + 12, r.top + 6);
  ASSERT_TRUE(soon([&] { return GetFocus() == combo; }));
  char text[64];
  auto field = [&] {
    GetWindowText(combo, text, sizeof text);
    return std::string(text);
  };
  x_.type("new");
  EXPECT_TRUE(soon([&] { return field() == "new"; })) << field();
  // Home, Delete, End and Left, BackSpace: the caret's keys edit the field
  x_.press_keysym("Home");
  x_.press_keysym("Delete");
  x_.press_keysym("End");
  x_.press_keysym("Left");
  x_.press_keysym("BackSpace");
  EXPECT_TRUE(soon([&] { return field() == "w"; })) << field();
  // a later click places the caret where it lands: typing goes in there
  x_.click(r.left + 4 + 1, r.top + 6);  // before the first character
  settle();
  x_.type("a");
  EXPECT_TRUE(soon([&] { return field() == "aw"; })) << field();

  // the open list has the scroll bar, beside its items
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = nullptr;
  ASSERT_TRUE(soon([&] {
    list = FindWindowA("ComboLBox", nullptr);
    return list && IsWindowVisible(list);
  })) << "list "
      << list << ", dropped " << SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0);
  EXPECT_TRUE(GetWindowLongPtr(list, GWL_STYLE) & WS_VSCROLL);
  SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(OnDesktop, ADialogOpensOverItsOwnerAndOnTheWorkArea) {
  HWND owner = keep(CreateWindowEx(0, "#32770", "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300,
                                   200, 400, 300, nullptr, nullptr, nullptr));
  ASSERT_TRUE(owner);
  ASSERT_TRUE(shown(owner, false)) << seen(owner);
  POINT origin{0, 0};
  ClientToScreen(owner, &origin);

  DialogTemplate t;
  t.caption = "At zero";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  t.cx = 100;
  t.cy = 40;
  // a (0,0) template: its client area starts at the owner's; opened at once after its
  // owner, it is the active window and has the keyboard once both have come up
  HWND at_zero = keep(CreateDialogIndirectParam(&t, owner, plain_proc, 0));
  ASSERT_TRUE(at_zero);
  ASSERT_TRUE(shown(at_zero) && soon([&] { return GetActiveWindow() == at_zero; }))
      << seen(at_zero) << "; " << seen(owner);
  POINT client{0, 0};
  ClientToScreen(at_zero, &client);
  EXPECT_EQ(client.x, origin.x) << seen(at_zero) << "; " << seen(owner);
  EXPECT_EQ(client.y, origin.y) << seen(at_zero) << "; " << seen(owner);
  // only the active one of the two shows an active caption
  auto caption_colour = [&](HWND h) {
    platform::gdi::Surface shot;
    if (!x_.screenshot(platform::display::x11_window_of(h), shot) || shot.width < 80 ||
        shot.height < 9)
      return 0u;
    return shot.at(shot.width - 80, 8) & 0xFFFFFFu;
  };
  auto rgb = [](COLORREF c) {
    return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  };
  const uint32_t active = rgb(GetSysColor(COLOR_ACTIVECAPTION));
  const uint32_t inactive = rgb(GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_TRUE(soon([&] {
    return caption_colour(at_zero) == active && caption_colour(owner) == inactive;
  })) << std::hex
      << "captions: the dialog's " << caption_colour(at_zero) << ", the owner's "
      << caption_colour(owner) << " (active " << active << ", inactive " << inactive << "); "
      << seen(at_zero) << "; " << seen(owner);

  // centred over the owner
  t.caption = "Centred";
  t.style |= DS_CENTER;
  HWND centred = keep(CreateDialogIndirectParam(&t, owner, plain_proc, 0));
  ASSERT_TRUE(centred);
  ASSERT_TRUE(shown(centred, false)) << seen(centred);
  RECT o, c;
  GetWindowRect(owner, &o);
  GetWindowRect(centred, &c);
  EXPECT_LE(std::abs((o.left + o.right) - (c.left + c.right)), 1)
      << seen(centred) << "; " << seen(owner);
  EXPECT_LE(std::abs((o.top + o.bottom) - (c.top + c.bottom)), 1)
      << seen(centred) << "; " << seen(owner);

  // without an owner a (0,0) template keeps its caption on the screen, and so does one
  // whose owner lies at the bottom right corner
  t.caption = "Alone";
  t.style &= ~DS_CENTER;
  HWND alone = keep(CreateDialogIndirectParam(&t, nullptr, plain_proc, 0));
  ASSERT_TRUE(alone);
  ASSERT_TRUE(shown(alone, false)) << seen(alone);
  RECT a;
  GetWindowRect(alone, &a);
  EXPECT_GE(a.left, 0) << seen(alone);
  EXPECT_GE(a.top, 0) << seen(alone);
  SetWindowPos(owner, nullptr, 1180, 950, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(shown(owner, false)) << seen(owner);
  t.caption = "Off";
  t.x = 80;
  t.y = 40;
  HWND off = keep(CreateDialogIndirectParam(&t, owner, plain_proc, 0));
  ASSERT_TRUE(off);
  ASSERT_TRUE(shown(off, false)) << seen(off);
  RECT f;
  GetWindowRect(off, &f);
  EXPECT_LE(f.right, 1280) << seen(off) << "; " << seen(owner);
  EXPECT_LE(f.bottom, 1024) << seen(off) << "; " << seen(owner);
}

// A page of a few controls for the sheet.
DialogTemplate page(const char* title) {
  DialogTemplate t;
  t.caption = title;
  t.style = WS_CHILD | DS_CONTROL;
  t.cx = 200;
  t.cy = 100;
  t.items = {
      {kCheck, "Button", "Remember", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 10, 80, 12},
      {kEdit, "Edit", "value", WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 30, 80, 12},
      {kGroup, "Button", "Kind", BS_GROUPBOX, 0, 100, 5, 90, 60},
      {kFirst, "Button", "First", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 110, 20, 60, 12},
      {kSecond, "Button", "Second", BS_AUTORADIOBUTTON, 0, 110, 40, 60, 12},
  };
  return t;
}

TEST_F(OnDesktop, TabInASheetWalksTabsAndPageAndLeavesThePageDrawn) {
  CPropertyPage one(page("One")), two(page("Two"));
  CPropertySheet sheet("Sheet");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  ASSERT_TRUE(sheet.Create(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
  keep(sheet.m_hWnd);
  ::ShowWindow(sheet.m_hWnd, SW_SHOW);
  ASSERT_TRUE(shown(sheet.m_hWnd));
  HWND tab = ::GetDlgItem(sheet.m_hWnd, AFX_IDC_TAB_CONTROL);
  ASSERT_TRUE(tab);
  // the first tab as the user clicks it gives the focus to the tab control
  RECT tr;
  GetWindowRect(tab, &tr);
  x_.click(tr.left + 12, tr.top + 8);
  ASSERT_TRUE(soon([&] { return GetFocus() == tab; }));

  const unsigned long xid = platform::display::x11_window_of(sheet.m_hWnd);
  RECT pr, wr;
  GetWindowRect(one.m_hWnd, &pr);
  GetWindowRect(sheet.m_hWnd, &wr);
  auto page_picture = [&] {
    platform::gdi::Surface whole, part;
    EXPECT_TRUE(x_.screenshot(xid, whole));
    part.width = pr.right - pr.left;
    part.height = pr.bottom - pr.top;
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x)
        part.pixels.push_back(whole.at(pr.left - wr.left + x, pr.top - wr.top + y));
    return part;
  };
  const platform::gdi::Surface before = page_picture();

  // Tab: into the page, through its controls, and round to the tabs (a modeless sheet has
  // no buttons)
  std::vector<HWND> order;
  for (int i = 0; i < 5; ++i) {
    HWND was = GetFocus();
    x_.press_keysym("Tab");
    soon([&] { return GetFocus() != was; });
    order.push_back(GetFocus());
  }
  EXPECT_EQ(order[0], one.GetDlgItem(kCheck)->m_hWnd);
  EXPECT_EQ(order[1], one.GetDlgItem(kEdit)->m_hWnd);
  EXPECT_EQ(order[2], one.GetDlgItem(kFirst)->m_hWnd);
  EXPECT_EQ(order[3], tab);
  EXPECT_EQ(order[4], one.GetDlgItem(kCheck)->m_hWnd);

  // the page still shows its controls: only the focus marks differ
  const platform::gdi::Surface after = page_picture();
  const long changed = testkit::differing_pixels(before, after);
  EXPECT_GE(changed, 0);
  EXPECT_LT(changed, 400) << "the page was painted over";
  if (changed >= 400) {
    testkit::save_png(before, "sheet_before.png");
    testkit::save_png(after, "sheet_after.png");
  }
  // a click on a radio of the page, through its group box
  click(one.GetDlgItem(kSecond)->m_hWnd);
  EXPECT_TRUE(soon([&] { return one.IsDlgButtonChecked(kSecond) == BST_CHECKED; }));
}

TEST_F(OnDesktop, TabIntoAFieldChoosesItsTextSoTypingReplacesIt) {
  DialogTemplate t;
  t.caption = "Folder";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
  t.cx = 160;
  t.cy = 60;
  t.items = {
      {kCheck, "Button", "Remember", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 5, 5, 80, 12},
      {kEdit, "Edit", "C:\\Program Files\\Backup", WS_TABSTOP | ES_AUTOHSCROLL, 0, 5, 25, 140, 12},
  };
  HWND dlg = keep(CreateDialogIndirectParam(&t, nullptr, plain_proc, 0));
  ASSERT_TRUE(dlg);
  ASSERT_TRUE(shown(dlg));
  HWND check = GetDlgItem(dlg, kCheck), edit = GetDlgItem(dlg, kEdit);
  ASSERT_TRUE(soon([&] { return GetFocus() == check; }));
  char text[64];
  auto field = [&] {
    GetWindowText(edit, text, sizeof text);
    return std::string(text);
  };
  // Tab from the check box into the field, then typing: the whole text is replaced
  x_.press_keysym("Tab");
  ASSERT_TRUE(soon([&] { return GetFocus() == edit; })) << GetFocus();
  x_.type("d");
  EXPECT_TRUE(soon([&] { return field() == "d"; })) << field();
  // Shift+Tab out and Tab back in: chosen again
  x_.chord({"Shift_L", "Tab"});
  ASSERT_TRUE(soon([&] { return GetFocus() == check; })) << GetFocus();
  x_.press_keysym("Tab");
  ASSERT_TRUE(soon([&] { return GetFocus() == edit; })) << GetFocus();
  x_.type("e");
  EXPECT_TRUE(soon([&] { return field() == "e"; })) << field();
  // a click places the caret where it lands, choosing nothing
  RECT r;
  GetWindowRect(edit, &r);
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(check), TRUE);
  x_.click(r.right - 4, (r.top + r.bottom) / 2);
  ASSERT_TRUE(soon([&] { return GetFocus() == edit; }));
  x_.type("f");
  EXPECT_TRUE(soon([&] { return field() == "ef"; })) << field();
}

}  // namespace
