// Property sheets: pages made when first shown, modified pages and Apply, OK and Cancel
// over the pages that exist, a page that refuses to be left, the modeless sheet inside a
// mini frame telling its owner, the layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/classlib/ddx.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/sheet.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/input.h"
#include "testkit/golden.h"

using platform::ui::user_click;
using platform::ui::user_key;

namespace {

constexpr int kPageEdit = 1001, kPageCheck = 1002;

DialogTemplate page_template(const char* caption, int cx, int cy) {
  DialogTemplate t;
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.cx = cx;
  t.cy = cy;
  t.items = {
      {kPageEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, 0, 7, 7, 100, 12},
      {kPageCheck, "Button", "Option", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 25, 80, 10},
  };
  return t;
}

std::vector<std::string> g_log;

// A page that logs its steps, marks itself modified when its check box changes, and
// exchanges its edit as a number in 0..100.
class LogPage : public CPropertyPage {
 public:
  LogPage(const char* name, DialogTemplate t) : CPropertyPage(std::move(t)), name_(name) {}
  int value = 0;
  BOOL cancel_allowed = TRUE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kPageEdit, value);
    DDV_MinMaxInt(pDX, value, 0, 100);
  }
  BOOL OnInitDialog() override {
    g_log.push_back(name_ + " init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    g_log.push_back(name_ + " active");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnApply() override {
    g_log.push_back(name_ + " apply " + std::to_string(value));
    return CPropertyPage::OnApply();
  }
  void OnReset() override { g_log.push_back(name_ + " reset"); }
  BOOL OnQueryCancel() override { return cancel_allowed; }
  void OnChange() { SetModified(); }
  DECLARE_MESSAGE_MAP()

 private:
  std::string name_;
};

BEGIN_MESSAGE_MAP(LogPage, CPropertyPage)
ON_BN_CLICKED(kPageCheck, &LogPage::OnChange)
END_MESSAGE_MAP()

struct Sheets : testing::Test {
  void SetUp() override {
    g_log.clear();
    platform::ui::clear_message_box_calls();
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  }
  void TearDown() override { platform::ui::set_message_box_hook(nullptr); }
  LogPage one{"one", page_template("One", 150, 80)};
  LogPage two{"two", page_template("Two", 180, 60)};
  LogPage three{"three", page_template("Three", 120, 100)};
};

// Handles what the user's input queued.
void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

bool enabled(CWnd& sheet, int id) { return IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, id)); }

constexpr UINT kDrive = WM_APP + 1;

// A sheet that runs the test's steps once its loop runs.
class DrivenSheet : public CPropertySheet {
 public:
  using CPropertySheet::CPropertySheet;
  std::function<void(DrivenSheet&)> drive;

 protected:
  BOOL OnInitDialog() override {
    BOOL r = CPropertySheet::OnInitDialog();
    PostMessage(kDrive);
    return r;
  }
  LRESULT OnDrive(WPARAM, LPARAM) {
    if (drive) drive(*this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DrivenSheet, CPropertySheet)
ON_MESSAGE(kDrive, &DrivenSheet::OnDrive)
END_MESSAGE_MAP()

TEST_F(Sheets, ApplyRunsThePagesThatExistAndFollowsTheModifiedMark) {
  DrivenSheet sheet("Options", nullptr, 1);  // opens on page 2
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  sheet.AddPage(&three);
  bool apply_before = true, apply_after_change = false, apply_after_apply = true;
  sheet.drive = [&](DrivenSheet& s) {
    apply_before = enabled(s, ID_APPLY_NOW);
    EXPECT_EQ(s.GetActivePage(), &two);
    ::SetDlgItemText(two.m_hWnd, kPageEdit, "42");
    user_click(::GetDlgItem(two.m_hWnd, kPageCheck));  // the user changes page 2
    EXPECT_TRUE(two.IsModified());
    apply_after_change = enabled(s, ID_APPLY_NOW);
    user_click(::GetDlgItem(s.m_hWnd, ID_APPLY_NOW));  // only page 2 exists: only it applies
    apply_after_apply = enabled(s, ID_APPLY_NOW);
    EXPECT_FALSE(two.IsModified());
    g_log.push_back("--");
    EXPECT_TRUE(s.SetActivePage(0));  // page 1 made; page 3 never
    user_click(::GetDlgItem(s.m_hWnd, IDOK));
  };
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_FALSE(apply_before);
  EXPECT_TRUE(apply_after_change);
  EXPECT_FALSE(apply_after_apply);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"two init", "two active", "two apply 42", "--", "one init",
                                      "one active", "one apply 0", "two apply 42"}));
  EXPECT_EQ(one.m_hWnd, nullptr);  // the pages' windows went with the sheet
  EXPECT_EQ(three.m_hWnd, nullptr);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
}

TEST_F(Sheets, APageWithBadDataIsNotLeftAndCancelAsksTheShownPage) {
  DrivenSheet sheet("Options");
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  sheet.drive = [&](DrivenSheet& s) {
    EXPECT_EQ(::GetDlgItem(s.m_hWnd, ID_APPLY_NOW), nullptr);
    HWND tab = s.GetTabControl()->m_hWnd;
    EXPECT_EQ(::SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    ::SetDlgItemText(one.m_hWnd, kPageEdit, "300");
    EXPECT_FALSE(s.SetActivePage(1));  // refused with the range message
    user_key(tab, VK_RIGHT);           // so is the user's move to the next tab
    pump();
    EXPECT_EQ(s.GetActiveIndex(), 0);
    EXPECT_EQ(::SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    s.PressButton(PSBTN_OK);  // and OK: the sheet stays
    EXPECT_TRUE(IsWindow(s.m_hWnd));
    ::SetDlgItemText(one.m_hWnd, kPageEdit, "50");
    user_key(tab, VK_RIGHT);
    pump();
    EXPECT_EQ(s.GetActivePage(), &two);
    EXPECT_FALSE(IsWindowVisible(one.m_hWnd));
    two.cancel_allowed = FALSE;
    s.PressButton(PSBTN_CANCEL);  // the shown page keeps the sheet open
    EXPECT_TRUE(IsWindow(s.m_hWnd));
    two.cancel_allowed = TRUE;
    s.SendMessage(WM_CLOSE);  // the close box cancels
  };
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(g_log, (std::vector<std::string>{"one init", "one active", "two init", "two active",
                                             "one reset", "two reset"}));
  std::vector<std::string> texts;
  for (const auto& c : platform::ui::message_box_calls()) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>(3, "Please enter an integer between 0 and 100.")));
}

// The owner of a modeless sheet: counts the registered message the sheet posts.
UINT modified_message() {
  static const UINT m = RegisterWindowMessage("WM_PREFSSHEET_MODIFIED");
  return m;
}
const UINT kModified = modified_message();

class Owner : public CWnd {
 public:
  std::vector<WPARAM> told;

 protected:
  LRESULT OnModified(WPARAM w, LPARAM) {
    told.push_back(w);
    g_log.push_back("owner told " + std::to_string(w));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_REGISTERED_MESSAGE(kModified, &Owner::OnModified)
END_MESSAGE_MAP()

// An options sheet: its own Apply presses the sheet's and tells the frame's owner.
class OptionSheet : public CPropertySheet {
 public:
  using CPropertySheet::CPropertySheet;
  CWnd* frame = nullptr;
  void Apply() {
    PressButton(PSBTN_APPLYNOW);
    ::PostMessage(::GetParent(frame->m_hWnd), kModified, 2, 0);
  }
};

TEST_F(Sheets, AModelessSheetInAMiniFrameTellsItsOwner) {
  Owner owner;
  ASSERT_TRUE(
      owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  CMiniFrameWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "Options", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                             CRect(10, 10, 20, 20), &owner));
  OptionSheet sheet;
  sheet.frame = &frame;
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  ASSERT_TRUE(sheet.Create(&frame, WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(::GetParent(sheet.m_hWnd), frame.m_hWnd);
  // No standard buttons: the owner's code presses them.
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW})
    EXPECT_FALSE(IsWindowVisible(::GetDlgItem(sheet.m_hWnd, id)));
  ::SetDlgItemText(one.m_hWnd, kPageEdit, "7");
  sheet.Apply();
  pump();
  EXPECT_EQ(owner.told, std::vector<WPARAM>{2});
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"one init", "one active", "one apply 7", "owner told 2"}));
  EXPECT_TRUE(IsWindow(sheet.m_hWnd));  // Apply leaves it open
  frame.DestroyWindow();
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(one.m_hWnd, nullptr);
}

// A sheet whose pages are its members: they are destroyed before the sheet's own
// destructor runs.
class MemberSheet : public CPropertySheet {
 public:
  MemberSheet() : CPropertySheet("Members") {
    AddPage(&first);
    AddPage(&second);
  }
  LogPage first{"first", page_template("First", 150, 80)};
  LogPage second{"second", page_template("Second", 150, 80)};
};

TEST_F(Sheets, APageThatGoesBeforeItsSheetLeavesIt) {
  {
    MemberSheet members;
    ASSERT_TRUE(members.Create(nullptr, WS_POPUP | WS_CAPTION));
    EXPECT_EQ(members.GetActivePage(), &members.first);
  }  // the members go first, then the sheet, which must not reach them any more

  DrivenSheet sheet("Options");
  auto* gone = new LogPage("gone", page_template("Gone", 150, 80));
  sheet.AddPage(gone);
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  ASSERT_TRUE(sheet.Create(nullptr, WS_POPUP | WS_CAPTION));
  ASSERT_EQ(sheet.GetActivePage(), gone);
  CWnd* tabs = sheet.GetTabControl();
  ASSERT_NE(tabs, nullptr);
  delete gone;  // the shown page
  EXPECT_EQ(sheet.GetPageCount(), 2);
  EXPECT_EQ(sheet.GetPage(0), &one);
  EXPECT_EQ(sheet.GetPageIndex(&two), 1);
  EXPECT_EQ(::SendMessage(tabs->m_hWnd, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActivePage(), &two);
  EXPECT_EQ(two.GetSheet(), &sheet);
}

TEST_F(Sheets, PagesShareTheLargestAreaUnderOneRowOfTabsAndTheButtonsFollow) {
  DrivenSheet sheet("Layout");
  sheet.AddPage(&one);    // 150 x 80
  sheet.AddPage(&three);  // 120 x 100
  RECT page{}, tab{}, ok{}, cancel{}, apply{}, client{};
  sheet.drive = [&](DrivenSheet& s) {
    ::GetWindowRect(one.m_hWnd, &page);
    ::GetWindowRect(::GetDlgItem(s.m_hWnd, AFX_IDC_TAB_CONTROL), &tab);
    ::GetWindowRect(::GetDlgItem(s.m_hWnd, IDOK), &ok);
    ::GetWindowRect(::GetDlgItem(s.m_hWnd, IDCANCEL), &cancel);
    ::GetWindowRect(::GetDlgItem(s.m_hWnd, ID_APPLY_NOW), &apply);
    ::GetClientRect(s.m_hWnd, &client);
    ::MapWindowPoints(s.m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT want{0, 0, 150, 100};  // the largest width and height of the pages
    ::MapDialogRect(s.m_hWnd, &want);
    EXPECT_EQ(page.right - page.left, want.right);
    EXPECT_EQ(page.bottom - page.top, want.bottom);
    ::SetDlgItemText(one.m_hWnd, kPageEdit, "12");
    user_click(::GetDlgItem(one.m_hWnd, kPageCheck));  // Apply comes alive
    ::UpdateWindow(s.m_hWnd);
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(s.m_hWnd, shot));
    testkit::expect_golden(shot, std::filesystem::path(ZENTARO_CLASSLIB_GOLDENS) / "sheet.png");
    s.EndDialog(IDCANCEL);
  };
  sheet.DoModal();
  // The page inside the tab control, under its strip of tabs.
  EXPECT_GT(page.left, tab.left);
  EXPECT_GT(page.top - tab.top, 2 * (page.left - tab.left));
  EXPECT_LT(page.right, tab.right);
  EXPECT_LT(page.bottom, tab.bottom);
  // One row of buttons under the tab control, in order, the last at its right edge.
  EXPECT_GT(ok.top, tab.bottom);
  EXPECT_EQ(ok.top, cancel.top);
  EXPECT_EQ(cancel.top, apply.top);
  EXPECT_LT(ok.right, cancel.left);
  EXPECT_LT(cancel.right, apply.left);
  EXPECT_EQ(apply.right, tab.right);
  // The same margin around the tab control and under the buttons.
  // (Dialog units map to pixels one coordinate at a time: a pixel either way.)
  EXPECT_NEAR(tab.left - client.left, client.right - tab.right, 1);
  EXPECT_NEAR(client.bottom - apply.bottom, tab.left - client.left, 1);
}

}  // namespace
