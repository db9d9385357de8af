// Dialog data exchange: values into the controls and back, and the checks that refuse
// a value with their message and leave the dialog open on the control at fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classlib/ddx.h"
#include "platform/classlib/dialog.h"
#include "platform/controls/input.h"
#include "sample_dialog.h"

using platform::ui::user_click;
using platform::ui::user_type;

namespace {

class DataDialog : public CDialog {
 public:
  DataDialog() : CDialog(sample()) {}
  CString m_strName = "Disc";
  int m_nCheck = 1;
  int m_nRadio = 2;
  int m_nList = -1;
  // What the test does once the dialog is up (the dialog is modal).
  std::function<void(DataDialog&)> drive;
  // Exchange the edit as a number in 1..200 instead of as a name.
  bool as_number = false;
  int m_nNumber = 5;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    if (as_number) {
      DDX_Text(pDX, kEdit, m_nNumber);
      DDV_MinMaxInt(pDX, m_nNumber, 1, 200);
    } else {
      DDX_Text(pDX, kEdit, m_strName);
      DDV_MaxChars(pDX, m_strName, 64);
    }
    DDX_Check(pDX, kCheck, m_nCheck);
    DDX_Radio(pDX, kRadio1, m_nRadio);
    DDX_LBIndex(pDX, kList, m_nList);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (drive) drive(*this);
    return TRUE;
  }
};

struct Ddx : testing::Test {
  void SetUp() override {
    platform::ui::clear_message_box_calls();
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  }
  void TearDown() override { platform::ui::set_message_box_hook(nullptr); }
  static std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& c : platform::ui::message_box_calls()) out.push_back(c.text);
    return out;
  }
};

TEST_F(Ddx, ValuesGoIntoTheControlsAndComeBackOnOK) {
  DataDialog d;
  d.drive = [](DataDialog& dlg) {
    CString shown;
    dlg.GetDlgItemText(kEdit, shown);
    EXPECT_EQ(shown, "Disc");
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadio3), BST_CHECKED);
    EXPECT_EQ(dlg.SendDlgItemMessage(kEdit, EM_GETLIMITTEXT), 64);  // the limit reached the edit
    user_type(dlg.GetDlgItem(kEdit)->m_hWnd, "My ");
    user_click(dlg.GetDlgItem(kCheck)->m_hWnd);
    user_click(dlg.GetDlgItem(kRadio1)->m_hWnd);
    user_click(dlg.GetDlgItem(IDOK)->m_hWnd);
  };
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.m_strName, "My Disc");
  EXPECT_EQ(d.m_nCheck, 0);
  EXPECT_EQ(d.m_nRadio, 0);
  EXPECT_EQ(d.m_nList, -1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(Ddx, TextsAreLimitedInCp932Bytes) {
  // 32 kana are 64 bytes in CP932 (96 in UTF-8): accepted; one byte more is refused.
  std::string kana;
  for (int i = 0; i < 32; ++i) kana += "あ";
  struct Case {
    std::string text;
    bool accepted;
  };
  for (const Case& c : {Case{kana, true}, Case{kana + "x", false}, Case{std::string(64, 'a'), true},
                        Case{std::string(65, 'a'), false}}) {
    SCOPED_TRACE(c.text.size());
    platform::ui::clear_message_box_calls();
    DataDialog d;
    BOOL saved = -1;
    HWND focus_after = nullptr;
    HWND edit = nullptr;
    d.drive = [&](DataDialog& dlg) {
      edit = ::GetDlgItem(dlg.m_hWnd, kEdit);
      // Set as a program would: the edit's own limit stops typing, not a program's text.
      ::SetDlgItemText(dlg.m_hWnd, kEdit, c.text.c_str());
      saved = dlg.UpdateData(TRUE);
      focus_after = ::GetFocus();
      dlg.EndDialog(IDCANCEL);
    };
    d.DoModal();
    EXPECT_EQ(saved, c.accepted ? TRUE : FALSE);
    if (c.accepted) {
      EXPECT_EQ(d.m_strName, c.text);
      EXPECT_TRUE(messages().empty());
    } else {
      EXPECT_EQ(d.m_strName, c.text);  // exchanged before it was checked
      EXPECT_EQ(messages(), std::vector<std::string>{"Enter no more than 64 characters."});
      EXPECT_EQ(focus_after, edit);  // back on the field at fault
    }
  }
}

TEST_F(Ddx, NumbersAreParsedAndCheckedAgainstTheirRange) {
  struct Case {
    const char* text;
    bool accepted;
    int value;
    const char* message;
  };
  const Case cases[] = {
      {"1", true, 1, nullptr},
      {" 200 ", true, 200, nullptr},
      // Out of range: exchanged, then refused.
      {"0", false, 0, "Please enter an integer between 1 and 200."},
      {"201", false, 201, "Please enter an integer between 1 and 200."},
      // Not a number: nothing exchanged.
      {"12abc", false, 5, "Please enter an integer."},
      {"", false, 5, "Please enter an integer."},
      {"99999999999", false, 5, "Please enter an integer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform::ui::clear_message_box_calls();
    DataDialog d;
    d.as_number = true;
    bool still_open = false;
    HWND edit = nullptr;
    HWND focus = nullptr;
    d.drive = [&](DataDialog& dlg) {
      edit = ::GetDlgItem(dlg.m_hWnd, kEdit);
      ::SetWindowText(edit, c.text);
      // OK: the dialog ends only when the data is good.
      user_click(::GetDlgItem(dlg.m_hWnd, IDOK));
      still_open = true;
      focus = ::GetFocus();
      if (!c.accepted) dlg.EndDialog(IDCANCEL);
    };
    INT_PTR r = d.DoModal();
    EXPECT_TRUE(still_open);
    EXPECT_EQ(r, c.accepted ? IDOK : IDCANCEL);
    EXPECT_EQ(d.m_nNumber, c.value);
    if (c.accepted) {
      EXPECT_TRUE(messages().empty());
    } else {
      EXPECT_EQ(messages(), std::vector<std::string>{c.message});
      EXPECT_EQ(focus, edit);  // back on the field at fault
    }
  }
}

}  // namespace
