// The class library's dialog object over a dialog of module resources; string tables and
// the class library's formatting.
#include <gtest/gtest.h>

#include <string>

#include "platform/controls/input.h"
#include "platform/resources.h"
#include "platform/ui_dialog.h"
#include "sample_dialog.h"

using platform::ui::user_type;

namespace {

class NameDialog : public CDialog {
 public:
  NameDialog() : CDialog("TestModule", 300) {}
  std::string name;
  int inits = 0;

 protected:
  BOOL OnInitDialog() override {
    ++inits;
    ::SetDlgItemText(m_hWnd, kEdit, "preset");
    user_type(GetDlgItem(kEdit)->m_hWnd, "!");
    ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
    return TRUE;
  }
  void OnCancel() override {
    char buf[32];
    ::GetDlgItemText(m_hWnd, kEdit, buf, sizeof buf);
    name = buf;
    EndDialog(IDCANCEL);
  }
};

TEST(ClassDialogs, ClassDialogFromModuleResourcesClosesThroughCancel) {
  platform::res::add_dialog("TestModule", LANGID_ENGLISH_US, 300, sample());
  NameDialog d;
  EXPECT_EQ(d.DoModal(), IDCANCEL);
  EXPECT_EQ(d.inits, 1);
  EXPECT_EQ(d.name, "!preset");  // typed at the caret, which a new text puts at the start
  CDialog missing("TestModule", 999);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST(Resources, StringsByModuleAndLanguageWithEnglishFallback) {
  static platform::res::StringTable en(
      "ResTest", LANGID_ENGLISH_US,
      {{21101, "Port Server"}, {33, "Select Package"}, {5, "%1 not found"}});
  static platform::res::StringTable ja("ResTest", LANGID_JAPANESE, {{21101, "ポートサーバー"}});
  char buf[64];
  EXPECT_EQ(LoadString("ResTest", 33, buf, sizeof buf), 14);
  EXPECT_STREQ(buf, "Select Package");
  SetLastError(0);
  EXPECT_EQ(LoadString("ResTest", 34, buf, sizeof buf), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadString("OtherModule", 33, buf, sizeof buf), 0);
  platform::res::set_language(LANGID_JAPANESE);
  EXPECT_GT(LoadString("ResTest", 21101, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "ポートサーバー");
  EXPECT_EQ(LoadString("ResTest", 21101, buf, 8), 6);        // cut on a character boundary
  EXPECT_GT(LoadString("ResTest", 33, buf, sizeof buf), 0);  // English where no Japanese is given
  EXPECT_STREQ(buf, "Select Package");
  platform::res::set_language(LANGID_ENGLISH_US);
  // the current module: the program's, or the library's while it runs
  platform::res::set_program_module("Program");
  EXPECT_EQ(LoadString(nullptr, 33, buf, sizeof buf), 0);
  {
    platform::res::ModuleScope scope("ResTest");
    EXPECT_GT(LoadString(nullptr, 33, buf, sizeof buf), 0);
    CString s;
    AfxFormatString1(s, 5, "Disc");
    EXPECT_EQ(s, "Disc not found");
  }
  EXPECT_EQ(platform::res::current_module(), "Program");
}

}  // namespace
