// The settings utility's small dialogs and its main dialog as the user drives them: what
// they open with, that an unchanged dialog writes nothing, what a slider move writes, and
// the restart notice when the visualizer runs (a window of this test stands in for it).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AuraToolDlg.h"
#include "AuraToolResources.h"
#include "common/IconSheet.h"
#include "common/RegistryKey.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/input.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "stand_in.h"
#include "testkit/golden.h"
#include "testkit/home.h"

using namespace auratool;
using platform::ui::user_click;

namespace {

constexpr UINT kDrive = WM_APP + 3;

// A dialog running the test's steps once its loop runs.
template <class Dialog>
class Driven : public Dialog {
 public:
  std::function<void(Driven&)> drive;

 protected:
  BOOL OnInitDialog() override {
    // The base class fills the controls first. The message is posted, not sent, so the steps wait
    // for the message loop, where a click on OK or Cancel can end the dialog.
    const BOOL r = Dialog::OnInitDialog();
    ::PostMessage(this->m_hWnd, kDrive, 0, 0);
    return r;
  }
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg != kDrive) return Dialog::WindowProc(msg, wparam, lparam);
    // The steps have to close the dialog themselves, or DoModal would not return to the test.
    if (drive) drive(*this);
    return 0;
  }
};

CRegistryKey User(const char* section) {
  return CRegistryKey(kZentaroMaker, "Zentaro\\Auralight", section);
}
DWORD UserDword(const char* section, const char* name) {
  // 0xDEAD stays in place when the value is missing, so a test can tell "never written" from a
  // stored 0.
  DWORD v = 0xDEAD;
  User(section).ReadDword(name, v);
  return v;
}

// A key for a control, handled as the running loop would.
void Key(HWND control, UINT vk) {
  platform::ui::user_key(control, vk);
  MSG m;
  // The key's messages are still queued at this point. Handling them here means a slider has
  // already moved when the next step reads it or clicks OK.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}
HWND Item(CWnd& d, int id) { return ::GetDlgItem(d.m_hWnd, id); }
int Pos(CWnd& d, int id) { return int(::SendMessage(Item(d, id), TBM_GETPOS, 0, 0)); }

class AuraToolDialogs : public testing::Test {
 protected:
  void SetUp() override {
    // Takes the place of real message boxes: the text is recorded and answer_ is returned, so no
    // box waits for a user. answer_ is read at the time of the call, and a test may change it
    // between two boxes.
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& c) {
      boxes_.push_back(c.text);
      return answer_;
    });
  }
  // The hook captures this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { platform::ui::set_message_box_hook(nullptr); }
  // A window handle stored under "hWnd" is how the utility finds a running visualizer. Tests that
  // don't call this expect no restart notice.
  void VisualizerRuns() { User("").WriteDword("hWnd", visualizer_.handle()); }

  testkit::TempHome home_;
  auratool::test::StandIn visualizer_;
  std::vector<std::string> boxes_;
  int answer_ = IDOK;
};

const std::string kRestart = "Please restart \"Auralight.\"";

TEST_F(AuraToolDialogs, TheResolutionWritesOnlyAChangedSize) {
  VisualizerRuns();
  struct Case {
    DWORD width, height;
    int position;
    bool written;  // confirming at once writes 320 x 240
  };
  // The first three sizes have a slider position of their own: 320 / 80 - 2 = 2, 240 / 80 - 2 = 1,
  // 160 / 80 - 2 = 0. The last gives 6, which is outside 0..2, so the slider opens at 2 and OK
  // replaces the size with the one that position stands for.
  for (const Case& c : {Case{320, 240, 2, false}, Case{240, 180, 1, false},
                        Case{160, 120, 0, false}, Case{640, 480, 2, true}}) {
    User("").WriteDword("nImageWidth", c.width);
    User("").WriteDword("nImageHeight", c.height);
    boxes_.clear();
    // No slider position is -1, so the check below also fails if the steps never ran.
    int opened = -1;
    Driven<CResolutionDlg> dlg;
    dlg.drive = [&](auto& d) {
      opened = Pos(d, 1003);
      user_click(Item(d, IDOK));
    };
    dlg.DoModal();
    EXPECT_EQ(opened, c.position) << c.width;
    EXPECT_EQ(UserDword("", "nImageWidth"), c.written ? 320u : c.width);
    EXPECT_EQ(UserDword("", "nImageHeight"), c.written ? 240u : c.height);
    EXPECT_EQ(boxes_.size(), c.written ? 1u : 0u);
  }
  // a move to the left end: the smallest size, then the notice
  boxes_.clear();
  Driven<CResolutionDlg> dlg;
  dlg.drive = [&](auto& d) {
    // The loop left 320 x 240 stored, position 2, so moving to position 0 is a real change.
    Key(Item(d, 1003), VK_HOME);
    user_click(Item(d, IDOK));
  };
  dlg.DoModal();
  EXPECT_EQ(UserDword("", "nImageWidth"), 160u);
  EXPECT_EQ(UserDword("", "nImageHeight"), 120u);
  EXPECT_EQ(boxes_, std::vector<std::string>{kRestart});
}

TEST_F(AuraToolDialogs, TheResponsivenessOpensAtTheStoredBandAndWritesAfterAMove) {
  // Stored as an unsigned DWORD with the bits of -200; the slider has to show it signed again.
  User("").WriteDword("nTriggerFreqThresholdValue", DWORD(-200));
  // The bands start at indexes 3, 6, 12 and 24, so 12 opens the slider at position 2.
  User("").WriteDword("nTriggerFreqIndexMin", 12);
  // unchanged: nothing written, no notice
  Driven<CResponsivenessDlg> unchanged;
  int threshold = 0, band = 0;
  unchanged.drive = [&](auto& d) {
    threshold = Pos(d, 1014);
    band = Pos(d, 1015);
    user_click(Item(d, IDOK));
  };
  unchanged.DoModal();
  EXPECT_EQ(threshold, -200);
  EXPECT_EQ(band, 2);
  // The upper index was never stored, so finding it still missing proves that OK wrote nothing.
  EXPECT_EQ(UserDword("", "nTriggerFreqIndexMax"), 0xDEADu);
  // the band moved to its lowest: both indexes and the threshold written; no visualizer,
  // no notice
  Driven<CResponsivenessDlg> moved;
  moved.drive = [&](auto& d) {
    Key(Item(d, 1015), VK_HOME);
    user_click(Item(d, IDOK));
  };
  moved.DoModal();
  // Position 0 is the band 3 to 11. The upper index now exists although only the slider for the
  // band moved.
  EXPECT_EQ(UserDword("", "nTriggerFreqIndexMin"), 3u);
  EXPECT_EQ(UserDword("", "nTriggerFreqIndexMax"), 11u);
  EXPECT_EQ(UserDword("", "nTriggerFreqThresholdValue"), DWORD(-200));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(AuraToolDialogs, TheColoursFollowTheSlidersAndCancelWritesNothing) {
  VisualizerRuns();
  // Colours keep red in the lowest byte: 0x0090FF is red 0xFF, green 0x90 and blue 0x00, as the
  // three sliders show.
  User("Layer2").WriteDword("DrawWaveLeftColor", 0x0090FF);
  Driven<CAnalyzerColorDlg> cancelled;
  cancelled.drive = [&](auto& d) {
    EXPECT_EQ(Pos(d, 1024), 0xFF);  // wave L red
    EXPECT_EQ(Pos(d, 1025), 0x90);
    EXPECT_EQ(Pos(d, 1026), 0x00);
    // Makes a real change before Cancel; without it the test could not tell a dropped change from
    // none.
    Key(Item(d, 1026), VK_END);
    user_click(Item(d, IDCANCEL));
  };
  cancelled.DoModal();
  EXPECT_EQ(UserDword("Layer2", "DrawWaveLeftColor"), 0x0090FFu);
  // Cancel does not even write the default of a colour that was missing.
  EXPECT_EQ(UserDword("Layer2", "DrawLevelColor"), 0xDEADu);

  Driven<CAnalyzerColorDlg> dlg;
  dlg.drive = [&](auto& d) {
    Key(Item(d, 1026), VK_END);  // wave L blue to 255
    Key(Item(d, 1005), VK_END);  // level red to 255
    ::RedrawWindow(d.m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The redraw above paints before it returns (RDW_UPDATENOW), so the picture shows the moved
    // sliders.
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(d.m_hWnd, shot));
    testkit::expect_golden(shot, std::filesystem::path(AURATOOL_GOLDENS) / "analyzer_color.png");
    user_click(Item(d, IDOK));
  };
  dlg.DoModal();
  // Only the blue byte changed: 0x0090FF became 0xFF90FF. The level colour was missing, started as
  // black and got red 255, which is 0x0000FF.
  EXPECT_EQ(UserDword("Layer2", "DrawWaveLeftColor"), 0xFF90FFu);
  EXPECT_EQ(UserDword("Layer2", "DrawLevelColor"), 0x0000FFu);
  EXPECT_EQ(UserDword("Layer2", "DrawTextColor"), 0u);  // every colour is written
  EXPECT_EQ(boxes_, std::vector<std::string>{kRestart});
}

TEST_F(AuraToolDialogs, SetDefaultAsksFirstAndNoticesARunningVisualizer) {
  VisualizerRuns();
  User("Layer1B").WriteDword("nZoomPercentage", 80);
  // The first question is answered with Cancel; the steps switch the answer to OK before the
  // second click.
  answer_ = IDCANCEL;
  Driven<CAuraToolDlg> main;
  main.drive = [&](auto& d) {
    user_click(Item(d, kDefaultButton));  // Cancel
    answer_ = IDOK;
    user_click(Item(d, kDefaultButton));  // OK, with nothing installed
    ::RedrawWindow(d.m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(d.m_hWnd, shot));
    testkit::expect_golden(shot, std::filesystem::path(AURATOOL_GOLDENS) / "main.png");
    user_click(Item(d, kQuitButton));
  };
  main.DoModal();
  // With no installed values to copy, even the confirmed reset leaves the user's 80.
  EXPECT_EQ(UserDword("Layer1B", "nZoomPercentage"), 80u);
  // The cancelled question is followed directly by the second one; only the confirmed reset adds
  // the notice.
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Set Auralight's settings to default.",
                                              "Set Auralight's settings to default.", kRestart}));
}

}  // namespace

TEST_F(AuraToolDialogs, TheMainDialogCarriesTheProgramsIcon) {
  Driven<CAuraToolDlg> main;
  main.drive = [&](auto& d) {
    EXPECT_NE(::SendMessage(d.m_hWnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessage(d.m_hWnd, WM_GETICON, ICON_SMALL, 0), 0);
    user_click(Item(d, kQuitButton));
  };
  main.DoModal();
  const platform::gdi::Surface sheet = IconSheet(auratool::kModule, auratool::kIconId);
  // Checked first, so that an icon that failed to load is not reported as a difference between
  // pictures.
  ASSERT_FALSE(sheet.pixels.empty());
  testkit::expect_golden(sheet, std::filesystem::path(AURATOOL_GOLDENS) / "icon.png");
}
