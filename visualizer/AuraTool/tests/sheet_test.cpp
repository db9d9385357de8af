// The settings sheet as the user drives it: what each page shows from the registry, what
// clicks and slider moves change, and what OK, Apply and Cancel write and post (a window of
// this test stands in for the running visualizer). Pictures of the four pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "SettingSheet.h"
#include "common/RegistryKey.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/input.h"
#include "platform/ui.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "stand_in.h"
#include "testkit/golden.h"
#include "testkit/home.h"

using platform::ui::user_click;
using platform::ui::user_key;

namespace {

CRegistryKey User(const char* section) {
  return CRegistryKey(kZentaroMaker, "Zentaro\\Auralight", section);
}
DWORD UserDword(const char* section, const char* name) {
  DWORD v = 0xDEAD;
  User(section).ReadDword(name, v);
  return v;
}

constexpr UINT kDrive = WM_APP + 1;

// The sheet running the test's steps once its loop runs.
class DrivenSheet : public auratool::CSettingPropertySheet {
 public:
  std::function<void(DrivenSheet&)> drive;

 protected:
  BOOL OnInitDialog() override {
    const BOOL r = CSettingPropertySheet::OnInitDialog();
    PostMessage(kDrive);
    return r;
  }
  LRESULT OnDrive(WPARAM, LPARAM) {
    if (drive) drive(*this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DrivenSheet, auratool::CSettingPropertySheet)
ON_MESSAGE(kDrive, &DrivenSheet::OnDrive)
END_MESSAGE_MAP()

class AuraToolSheet : public testing::Test {
 protected:
  void SetUp() override { User("").WriteDword("hWnd", visualizer_.handle()); }
  int reloads() { return visualizer_.take("WM_ZEVUVEZ_RELOADSETTING"); }

  testkit::TempHome home_;
  auratool::test::StandIn visualizer_;
};

HWND Item(CWnd& page, int id) { return ::GetDlgItem(page.m_hWnd, id); }
bool Checked(CWnd& page, int id) { return ::IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED; }
std::string Text(CWnd& page, int id) {
  char text[32] = {};
  ::GetDlgItemText(page.m_hWnd, id, text, sizeof text);
  return text;
}
// A key for a control, handled as the running loop would.
void Key(HWND control, UINT vk) {
  user_key(control, vk);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}
int SliderPos(CWnd& page, int id) { return int(::SendMessage(Item(page, id), TBM_GETPOS, 0, 0)); }

TEST_F(AuraToolSheet, OkWithoutChangesWritesEveryPageAndAStoredSevenBack) {
  User("").WriteDword("nDrawLayer", 7);
  User("").WriteDword("nMode", 1);
  DrivenSheet sheet;
  bool nothingShown = false;
  sheet.drive = [&](DrivenSheet& s) {
    nothingShown = Checked(s.m_mode, 1012);
    user_click(::GetDlgItem(s.m_hWnd, IDOK));  // the other pages are never made
  };
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(nothingShown);
  EXPECT_EQ(UserDword("", "nDrawLayer"), 7u);
  EXPECT_EQ(UserDword("", "nMode"), 0u);
  EXPECT_EQ(UserDword("Layer1A", "nCrossFadeInterval"), 2u);
  EXPECT_EQ(UserDword("Layer1B", "nZoomPercentage"), 50u);
  EXPECT_EQ(UserDword("Layer2", "nDecreaseIntensityPerFrame"), 245u);
  EXPECT_EQ(UserDword("Layer2", "nAnalyzerType"), 0u);
  EXPECT_EQ(reloads(), 1);
}

TEST_F(AuraToolSheet, ClicksAndSlidersChangeThePagesApplyWritesAndCancelKeepsTheRest) {
  User("").WriteDword("nDrawLayer", 7);
  User("Layer1B").WriteDword("nRotateAnglePerFrame", DWORD(-10));
  User("Layer2").WriteDword("nRotateAnglePerFrame", 10);
  DrivenSheet sheet;
  sheet.drive = [&](DrivenSheet& s) {
    // the mode page: a click on the shown "Nothing" changes 7 to 0
    user_click(Item(s.m_mode, 1012));
    EXPECT_EQ(s.m_mode.m_values.nDrawLayer, 0u);
    EXPECT_TRUE(s.m_mode.IsModified());

    // the picture layer page from an empty section: interval 2, every box cleared
    ASSERT_TRUE(s.SetActivePage(1));
    EXPECT_EQ(Text(s.m_picture, 1048), "2");
    EXPECT_EQ(SliderPos(s.m_picture, 1047), 2);
    for (int box : {1033, 1034, 1035}) EXPECT_FALSE(Checked(s.m_picture, box)) << box;
    EXPECT_TRUE(Checked(s.m_picture, 1036));  // grey
    user_click(Item(s.m_picture, 1033));
    user_click(Item(s.m_picture, 1020));  // sepia
    Key(Item(s.m_picture, 1047), VK_END);
    EXPECT_EQ(Text(s.m_picture, 1048), "16");

    // the image layer page: all three boxes set; the angle −10 at the slider's left end
    ASSERT_TRUE(s.SetActivePage(2));
    for (int box : {1037, 1038, 1039}) EXPECT_TRUE(Checked(s.m_image, box)) << box;
    EXPECT_EQ(SliderPos(s.m_image, 1050), 0);
    EXPECT_EQ(Text(s.m_image, 1051), "-10");
    Key(Item(s.m_image, 1050), VK_RIGHT);  // one step: −9
    EXPECT_EQ(Text(s.m_image, 1051), "-9");

    // the graphic layer page: the angle 10 at the right end
    ASSERT_TRUE(s.SetActivePage(3));
    EXPECT_EQ(SliderPos(s.m_graphic, 1007), 20);
    EXPECT_EQ(Text(s.m_graphic, 1049), "10");
    EXPECT_TRUE(Checked(s.m_graphic, 1016));  // level
    user_click(Item(s.m_graphic, 1018));      // wave

    user_click(::GetDlgItem(s.m_hWnd, ID_APPLY_NOW));
    EXPECT_EQ(reloads(), 1);
    EXPECT_EQ(UserDword("", "nDrawLayer"), 0u);
    EXPECT_EQ(UserDword("Layer1A", "bCrossFade"), 1u);
    EXPECT_EQ(UserDword("Layer1A", "nChangeColorKind"), 1u);
    EXPECT_EQ(UserDword("Layer1A", "nCrossFadeInterval"), 16u);
    EXPECT_EQ(UserDword("Layer1B", "nRotateAnglePerFrame"), DWORD(-9));
    EXPECT_EQ(UserDword("Layer2", "nAnalyzerType"), 2u);

    // a change after Apply, then Cancel: not written
    user_click(Item(s.m_graphic, 1064));
    user_click(::GetDlgItem(s.m_hWnd, IDCANCEL));
  };
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(UserDword("Layer2", "nAnalyzerType"), 2u);
  EXPECT_EQ(reloads(), 0);
}

TEST_F(AuraToolSheet, PagesLookAsDrawn) {
  DrivenSheet sheet;
  sheet.drive = [&](DrivenSheet& s) {
    const char* names[] = {"sheet_mode.png", "sheet_picture.png", "sheet_image.png",
                           "sheet_graphic.png"};
    for (int page = 0; page < 4; ++page) {
      ASSERT_TRUE(s.SetActivePage(page));
      ::RedrawWindow(s.m_hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      platform::gdi::Surface shot;
      ASSERT_TRUE(platform::ui::capture_window(s.m_hWnd, shot));
      testkit::expect_golden(shot, std::filesystem::path(AURATOOL_GOLDENS) / names[page]);
    }
    user_click(::GetDlgItem(s.m_hWnd, IDCANCEL));
  };
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

}  // namespace
