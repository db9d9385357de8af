// The control wrappers over a dialog's controls: bound with DDX_Control, driven through
// their members, their scroll notices reaching the dialog's typed handlers with the
// wrapper as the scroll bar; a control asked for as its own class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/controls.h"
#include "platform/classlib/ddx.h"
#include "platform/classlib/dialog.h"
#include "platform/controls/input.h"

namespace {

// Builds one dialog template in memory and uses it in two ways. ControlsDialog binds a wrapper
// member to each control during data exchange, and the first test sets values through those
// members and reads them back. The second test sets it beside a plain CDialog with no bound
// members, where asking for a control by class has to produce a temporary object. The ids tie
// template, binding and lookup together, so they must be distinct. Both tests create the dialogs
// modeless, so they destroy them themselves.
enum {
  kSlider = 10,
  kSpin = 11,
  kBuddy = 12,
  kProgress = 13,
  kTab = 14,
  kList = 15,
  kCombo = 16,
  kCheck = 17
};

// The spin control has UDS_SETBUDDYINT but not UDS_AUTOBUDDY, so it writes its position into the
// edit only after SetBuddy has joined them. The list and combo have no sort style, so entries keep
// the order in which they are added.
DialogTemplate controls_template() {
  DialogTemplate t;
  t.caption = "Controls";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 220;
  t.cy = 140;
  t.items = {
      {kSlider, TRACKBAR_CLASS, "", TBS_AUTOTICKS | WS_TABSTOP, 0, 5, 5, 100, 20},
      {kBuddy, "Edit", "", ES_NUMBER | WS_TABSTOP, 0, 5, 30, 40, 12},
      {kSpin, UPDOWN_CLASS, "", UDS_SETBUDDYINT | UDS_ARROWKEYS, 0, 45, 30, 10, 12},
      {kProgress, PROGRESS_CLASS, "", 0, 0, 5, 50, 100, 8},
      {kTab, WC_TABCONTROL, "", 0, 0, 110, 5, 100, 40},
      {kList, "ListBox", "", LBS_NOTIFY | WS_TABSTOP, 0, 5, 62, 60, 40},
      {kCombo, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 70, 62, 60, 60},
      {kCheck, "Button", "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 140, 62, 60, 10},
  };
  return t;
}

class ControlsDialog : public CDialog {
 public:
  ControlsDialog() : CDialog(controls_template()) {}
  CSliderCtrl m_slider;
  CSpinButtonCtrl m_spin;
  CEdit m_buddy;
  CProgressCtrl m_progress;
  CTabCtrl m_tab;
  CListBox m_list;
  CComboBox m_combo;
  CButton m_check;
  std::vector<std::string> scrolls;

 protected:
  // Runs while Create initialises the dialog. Until then the wrappers have no window, so a test
  // must create the dialog before using them.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kSlider, m_slider);
    DDX_Control(pDX, kSpin, m_spin);
    DDX_Control(pDX, kBuddy, m_buddy);
    DDX_Control(pDX, kProgress, m_progress);
    DDX_Control(pDX, kTab, m_tab);
    DDX_Control(pDX, kList, m_list);
    DDX_Control(pDX, kCombo, m_combo);
    DDX_Control(pDX, kCheck, m_check);
  }
  // The bar is really the slider's wrapper. The cast serves only to compare addresses; nothing may
  // be called on it as a CScrollBar. A page to the right is recorded as "slider 3".
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    std::string who = bar == reinterpret_cast<CScrollBar*>(&m_slider) ? "slider" : "other";
    scrolls.push_back(who + " " + std::to_string(code));
  }
  DECLARE_MESSAGE_MAP()
};

// OnHScroll is not virtual, so this entry is what makes WM_HSCROLL reach it.
BEGIN_MESSAGE_MAP(ControlsDialog, CDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

TEST(ControlWrappers, MembersDriveTheirControls) {
  ControlsDialog d;
  ASSERT_TRUE(d.Create());
  // Shows that the binding took: the handle maps to the member itself, not to a temporary object.
  ASSERT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(d.m_hWnd, kSlider)), &d.m_slider);

  d.m_slider.SetRange(0, 16);
  d.m_slider.SetPageSize(3);
  EXPECT_EQ(d.m_slider.GetRangeMax(), 16);
  EXPECT_EQ(d.m_slider.GetPageSize(), 3);
  platform::ui::user_key(d.m_slider.m_hWnd, VK_NEXT);  // Page Down
  MSG m;
  // No modal loop runs here, so the test dispatches queued messages itself. PeekMessage returns
  // FALSE once the queue is empty, which ends the loop.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // One page of 3 from the start of the range, 0, gives 3.
  EXPECT_EQ(d.m_slider.GetPos(), 3);
  ASSERT_FALSE(d.scrolls.empty());
  // Checks the first notice alone, as a trackbar may send others after it, such as the end of
  // tracking.
  EXPECT_EQ(d.scrolls.front(), "slider " + std::to_string(SB_PAGERIGHT));

  d.m_spin.SetBuddy(&d.m_buddy);
  EXPECT_EQ(d.m_spin.GetBuddy(), &d.m_buddy);
  d.m_spin.SetRange32(1, 200);
  // The position reaches the edit as text because the buddy was set above.
  d.m_spin.SetPos(2);
  CString text;
  d.m_buddy.GetWindowText(text);
  EXPECT_EQ(text, "2");
  int lo = 0, hi = 0;
  d.m_spin.GetRange32(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 200);

  d.m_progress.SetRange32(0, 10);
  d.m_progress.SetStep(4);
  d.m_progress.StepIt();
  d.m_progress.StepIt();
  // Two steps of 4 from 0, still inside the range of 10, so the bar does not wrap.
  EXPECT_EQ(d.m_progress.GetPos(), 8);

  d.m_tab.InsertItem(0, "Mode");
  d.m_tab.InsertItem(1, "Picture");
  d.m_tab.SetCurSel(1);
  EXPECT_EQ(d.m_tab.GetItemCount(), 2);
  EXPECT_EQ(d.m_tab.GetCurSel(), 1);

  d.m_list.AddString("beta");
  // Inserting at 0 moves "beta" to index 1, so the item data set next belongs to "beta".
  d.m_list.InsertString(0, "alpha");
  d.m_list.SetItemData(1, 77);
  // SelectString matches by prefix, so "be" is enough.
  EXPECT_EQ(d.m_list.SelectString(-1, "be"), 1);
  d.m_list.GetText(d.m_list.GetCurSel(), text);
  EXPECT_EQ(text, "beta");
  EXPECT_EQ(d.m_list.GetItemData(1), 77u);

  d.m_combo.AddString("COM1");
  d.m_combo.AddString("COM2");
  EXPECT_EQ(d.m_combo.FindStringExact(-1, "com2"), 1);  // without regard to case
  d.m_combo.SetCurSel(1);
  d.m_combo.GetLBText(d.m_combo.GetCurSel(), text);
  EXPECT_EQ(text, "COM2");

  d.m_check.SetCheck(BST_CHECKED);
  // Read through the dialog by id, which shows that the wrapper changed the real control.
  EXPECT_EQ(d.IsDlgButtonChecked(kCheck), BST_CHECKED);
  d.m_buddy.LimitText(4);
  EXPECT_EQ(d.m_buddy.GetLimitText(), 4u);
  d.DestroyWindow();
  EXPECT_EQ(d.m_slider.m_hWnd, nullptr);
}

// A control asked for as its own class is an object of that class: the member that owns
// it, else a temporary one of that class, gone at the next idle time like every
// temporary object.
TEST(ControlWrappers, AControlAskedForAsItsClassIsAnObjectOfThatClass) {
  ControlsDialog bound;
  ASSERT_TRUE(bound.Create());
  EXPECT_EQ(bound.GetDlgItemAs<CComboBox>(kCombo), &bound.m_combo);
  EXPECT_EQ(bound.GetDlgItemAs<CSliderCtrl>(kSlider), &bound.m_slider);

  CDialog plain(controls_template());
  ASSERT_TRUE(plain.Create());
  // Asked for first as a plain CWnd, so the typed request that follows must not hand back this
  // object merely because the handle already has one.
  CWnd* window = plain.GetDlgItem(kCombo);
  auto* combo = plain.GetDlgItemAs<CComboBox>(kCombo);
  ASSERT_NE(combo, nullptr);
  // Going through CWnd* makes the cast test the object's real type, which a mere pointer
  // conversion inside GetDlgItemAs would not satisfy.
  EXPECT_NE(dynamic_cast<CComboBox*>(static_cast<CWnd*>(combo)), nullptr);
  EXPECT_EQ(combo->m_hWnd, window->m_hWnd);
  // Until the temporaries are deleted, asking again gives the same object.
  EXPECT_EQ(plain.GetDlgItemAs<CComboBox>(kCombo), combo);
  combo->AddString("COM3");
  combo->SetCurSel(0);
  EXPECT_EQ(combo->GetCount(), 1);
  CString text;
  plain.GetDlgItemText(kCombo, text);
  EXPECT_EQ(text, "COM3");
  auto* edit = plain.GetDlgItemAs<CEdit>(kBuddy);
  ASSERT_NE(dynamic_cast<CEdit*>(static_cast<CWnd*>(edit)), nullptr);
  edit->LimitText(3);
  EXPECT_EQ(edit->GetLimitText(), 3u);
  EXPECT_EQ(plain.GetDlgItemAs<CEdit>(999), nullptr);

  // From here on window, combo and edit point to deleted objects, so the checks below ask for the
  // control afresh.
  CWnd::DeleteTempMap();
  // Gone: the control's next answer is a new temporary object, the control untouched.
  EXPECT_TRUE(::IsWindow(plain.GetDlgItemAs<CComboBox>(kCombo)->m_hWnd));
  // The entry added through the old object is still counted, because it is held by the control's
  // window.
  EXPECT_EQ(plain.GetDlgItemAs<CComboBox>(kCombo)->GetCount(), 1);
  plain.DestroyWindow();
  bound.DestroyWindow();
}

}  // namespace
