// The Video CD window's arithmetic, menus and keypad entry, without a window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls/menu.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "testkit/home.h"
#include "video/MovieLayout.h"
#include "video/ScreenLayout.h"
#include "video/ScreenPane.h"

using namespace screenpane;
using platform::registry::Key;

namespace {

// Pins down the window's calculations with fixed numbers and exact results: packed times, the
// bottom strip, picture sizes, dragging, hit testing, click mapping and keypad entry. Most cases
// sit on both sides of a limit or on a value that rounds down, so a changed constant or rounding
// shows up at once. The menu tests load the registered menu, let ComposeMenu adapt it to a state
// and to registry settings, and compare the outcome as a line of text.
TEST(ScreenLayout, PackedTimesCountUnitsOf13Milliseconds) {
  // 61500 ms is 1 minute, 1 second and 500 ms; 500 / 13 rounds down to 38, kept in the top byte.
  // Seconds, minutes and a constant 1 follow below it.
  const DWORD packed = MsToTMSF(61500);
  EXPECT_EQ(packed >> 24, 38u);
  EXPECT_EQ(packed >> 16 & 0xFF, 1u);
  EXPECT_EQ(packed >> 8 & 0xFF, 1u);
  EXPECT_EQ(packed & 0xFF, 1u);
  // 38 * 13 is 494, so the round trip loses 6 ms.
  EXPECT_EQ(TMSFToMs(packed), 61494);
  EXPECT_EQ(MsToTMSF(0), 1u);
  EXPECT_EQ(MsToTMSF(59999), 76u << 24 | 59u << 16 | 1u);
  EXPECT_EQ(TMSFToMs(0xFFFFFFFF), -1) << "the end";
}

TEST(ScreenLayout, TheBottomStripShowsMoreControlsAsTheWindowWidens) {
  // Width → the controls given a size, beyond "CFG", its label and the Menu pair.
  const struct {
    int width;
    std::vector<int> shown;
  } cases[] = {
      {249, {}},
      {250, {kSceneLabel, kSceneCombo}},
      {338, {kSceneLabel, kSceneCombo}},
      {339, {kSceneLabel, kSceneCombo, kAudioLabel, kAudioCombo}},
      {378, {kSceneLabel, kSceneCombo, kAudioLabel, kAudioCombo}},
      {379, {kSceneLabel, kSceneCombo, kAudioLabel, kAudioCombo, kReturnButton}},
  };
  for (const auto& c : cases) {
    std::vector<int> shown;
    for (const PlacedControl& p : PanelLayout(c.width, 300, c.width - 8)) {
      // A control without room keeps its place in the result with an empty rectangle, which is why
      // fixed indexes work further down.
      if (p.rect.IsRectEmpty()) continue;
      if (p.id != kCfgButton && p.id != kConfigLabel && p.id != kMenuLabel && p.id != kMenuCombo)
        shown.push_back(p.id);
    }
    EXPECT_EQ(shown, c.shown) << "width " << c.width;
  }
  const auto all = PanelLayout(400, 300, 392);
  EXPECT_EQ(all[0].rect, CRect(4, 275, 24, 295));     // "CFG"
  EXPECT_EQ(all[3].rect, CRect(113, 274, 149, 295));  // Menu combo
  EXPECT_EQ(all[8].rect, CRect(331, 274, 371, 295));  // RETURN2 at the client's right less 61
}

TEST(ScreenLayout, AspectSizesKeepWithinTheTrackingWidths) {
  EXPECT_EQ(AspectPictureSize(4, 3, 240, 202, 1280), CSize(320, 240));
  EXPECT_EQ(AspectPictureSize(16, 9, 180, 202, 1280), CSize(320, 180));
  // 100 high would be 133 wide; the width is raised to 170, which is 202 less 32, and the height
  // follows as 127.
  EXPECT_EQ(AspectPictureSize(4, 3, 100, 202, 1280), CSize(170, 127)) << "never narrower than 170";
  EXPECT_EQ(AspectPictureSize(16, 9, 60, 202, 1280), CSize(170, 95));
  // 900 high would be 1600 wide; the limit is 1032 less 32, so 1000 by 562.
  EXPECT_EQ(AspectPictureSize(16, 9, 900, 202, 1032), CSize(1000, 562))
      << "as wide as the screen allows";
}

TEST(ScreenLayout, DraggingKeepsTheProportionWithShiftAndAMinimumHeightWithout) {
  // The frame takes 32 across and 57 down. Dragged to a picture width of 176, half of 352, the
  // height becomes 120, half of 240.
  const RECT reference{0, 0, 384, 297};  // picture 352 by 240
  RECT r{10, 10, 10 + 32 + 176, 10 + 50};
  ApplySizing(&r, true, reference, false);
  EXPECT_EQ(r.bottom, 10 + 57 + 120);
  r = {10, 10, 10 + 32 + 176, 10 + 50};
  ApplySizing(&r, true, reference, true);
  EXPECT_EQ(r.bottom, 10 + 57 + 120 + 24) << "the panel's rows come on top";
  r = {10, 10, 300, 40};
  // Without the proportion the dragged height stands unless it is too low: 30 is raised to 78.
  ApplySizing(&r, false, reference, false);
  EXPECT_EQ(r.bottom, 10 + 78);
  r = {10, 10, 300, 40};
  // 30 is less than the 32 the frame needs, so nothing is adjusted, not even up to the minimum
  // height.
  ApplySizing(&r, true, RECT{0, 0, 30, 50}, false);
  EXPECT_EQ(r.bottom, 40) << "a reference without a picture area keeps the drag";
}

TEST(ScreenLayout, HitTestingDragsByTheFrameAndSizesAtTheCorner) {
  // The sizing corner is the last 12 pixels each way: 484 - 12 = 472 and 397 - 12 = 385. With the
  // panel open it moves 24 lower, so 483, 396 no longer sizes.
  const RECT saved{100, 100, 484, 397};
  const struct {
    POINT p;
    bool panel;
    LRESULT hit;
  } cases[] = {
      {{483, 396}, false, HTBOTTOMRIGHT},
      {{472, 385}, false, HTBOTTOMRIGHT},
      {{471, 385}, false, HTCAPTION},
      {{483, 420}, true, HTBOTTOMRIGHT},
      {{483, 396}, true, HTCAPTION},
      {{105, 105}, false, HTCAPTION},
      {{200, 200}, false, 0},
      {{200, 360}, false, HTCAPTION},
      {{200, 360}, true, 0},
      {{600, 200}, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HitTest(c.p, saved, c.panel), c.hit) << c.p.x << "," << c.p.y << " panel " << c.panel;
}

TEST(ScreenLayout, ClicksMapToTheAreaSpaceOfTheLists) {
  POINT out{};
  // Areas use a 256 by 256 space whatever the picture's size: 182 of 364 and 128 of 256 are both
  // halfway, giving 128.
  ASSERT_TRUE(ToAreaSpace({182, 128}, 384, 297, false, &out));  // picture 364 by 256
  EXPECT_EQ(out.x, 128);
  EXPECT_EQ(out.y, 128);
  ASSERT_TRUE(ToAreaSpace({640, 0}, 1280, 720, true, &out));
  EXPECT_EQ(out.x, 128);
  EXPECT_FALSE(ToAreaSpace({1, 1}, 20, 100, false, &out));
  EXPECT_EQ(VideoRect(400, 300, false), CRect(13, 7, 387, 266));
  EXPECT_EQ(VideoRect(1280, 720, true), CRect(0, 1, 1280, 718));
}

TEST(ScreenLayout, KeypadEntryTakesOneDigitOrTwoAfterTheTwoDigitKey) {
  // A zero means no number yet. After -1 two digits are joined, so 0 and 5 give 5, and the next
  // press is a single digit again. A second -1 drops the 4 already entered.
  const struct {
    std::vector<int> presses;  // -1 is ">10"
    std::vector<int> selected;
  } cases[] = {
      {{0}, {10}},
      {{7}, {7}},
      {{-1, 1, 2}, {0, 0, 12}},
      {{-1, 0, 5, 3}, {0, 0, 5, 3}},
      {{-1, 4, -1, 1, 9}, {0, 0, 0, 0, 19}},
  };
  for (const auto& c : cases) {
    CKeypadEntry entry;
    std::vector<int> got;
    for (int d : c.presses) got.push_back(entry.Press(d));
    EXPECT_EQ(got, c.selected);
  }
}

// The commands of a menu and its popups, in order, "*" after a checked one.
std::string Layout(HMENU menu) {
  std::string out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // Popups are handled first because they have no command id of their own; their contents go in
    // brackets.
    if (HMENU sub = GetSubMenu(menu, i)) {
      out += "[" + Layout(sub) + "]";
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    out += std::to_string(id);
    if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) out += "*";
    out += " ";
  }
  return out;
}

class ScreenMenu : public ::testing::Test {
 protected:
  // The language is shared by the whole process, so the Japanese case must not leak into later
  // tests.
  void TearDown() override { platform::res::set_language(LANGID_ENGLISH_US); }
  std::string Compose(int which, MenuState state) {
    // ComposeMenu changes the menu it is given, so each call loads a new one. The text is taken
    // before DestroyMenu, which also destroys the popup.
    HMENU menu = LoadMenu(kModule, 638);
    HMENU sub = GetSubMenu(menu, which);
    ComposeMenu(sub, which, state);
    std::string layout = Layout(sub);
    DestroyMenu(menu);
    return layout;
  }
  testkit::TempHome home_;
};

TEST_F(ScreenMenu, SizeItemsFollowTheStateAndCheckMarksTheSettings) {
  EXPECT_EQ(Compose(0, {}), "1423 33172 33173 [33180 33181 33179 33182 ]");
  EXPECT_EQ(Compose(0, {.full_screen = true, .at_natural_size = true}),
            "33184 [33180 33181 33179 33182 ]");
  std::string machine(20, '\0');
  machine[12] = 1;
  // Settings stay in force for the expectations after them, so the order of these steps matters.
  Key::create(HKEY_LOCAL_MACHINE, moviepane::kBarKey).set("Geometry", REG_BINARY, machine);
  Key::create(HKEY_CURRENT_USER, moviepane::kBarKey).set_dword("iWLX", 1);
  Key::create(HKEY_CURRENT_USER, moviepane::kVideoWindowKey).set_dword("enable_effects", 1);
  EXPECT_EQ(Compose(1, {}), "33187 33188* 33189* 33190* ");
  // 20 bytes were stored for the machine, but the user's copy has 48.
  EXPECT_EQ(Key::open(HKEY_CURRENT_USER, moviepane::kBarKey).get("Geometry")->data.size(), 48u)
      << "the machine's value copied for the user";
  // In Japanese the CFG menu carries the same commands, so its marks and removals work.
  Key::create(HKEY_LOCAL_MACHINE, moviepane::kGeneralKey).set_dword("EnableQuorvel", 0);
  // With EnableQuorvel at 0 its entry is gone from both menus: 33189 here and 33179 in the nested
  // popup.
  platform::res::set_language(LANGID_JAPANESE);
  EXPECT_EQ(Compose(1, {}), "33187 33188* 33190* ");
  EXPECT_EQ(Compose(0, {.at_natural_size = true}), "33172 33173 [33180 33181* 33182* ]");
}

}  // namespace
