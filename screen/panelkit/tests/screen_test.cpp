#include "panelkit/MainScreen.h"

#include <gtest/gtest.h>

#include "ScreenItems.h"
#include "ScreenWnd.h"
#include "clock_zone.h"
#include "platform/controls/message_box.h"
#include "screen_fixture.h"
#include "testkit/home.h"

namespace {

using namespace panelkit_test;

CGItemDevice* Device(CGMainScreen& s, const char* name) {
  return dynamic_cast<CGItemDevice*>(s.CGItemName2pCGItem(name));
}

TEST(MainScreen, BuiltFromTheFileInViewThree) {
  testkit::TempHome home;
  Host host(home.path());
  CGMainScreen& s = *host.screen;
  EXPECT_EQ(s.GetViewMode(), 3);
  EXPECT_EQ(s.Devices().size(), 3u);
  EXPECT_EQ(s.Slots().size(), 3u);
  EXPECT_NE(s.Calendar(), nullptr);
  EXPECT_EQ(s.ProgramMargin(), 180);
  EXPECT_EQ(CGMainScreen::ViewName2No("LUNCHER"), 1);
  EXPECT_EQ(CGMainScreen::ViewName2No("audio"), -1);
  // Sizes come from the first animation frame of each set.
  s.SetViewMode(1);
  const RECT r = Device(s, "CD/DVD")->GetRect();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 300);
  EXPECT_EQ(r.right - r.left, 30);
  EXPECT_EQ(r.bottom - r.top, 24);
  // The slot formats given after the buttons reach them; the earlier line was overridden.
  const ToolRecord* tip = host.screen->ScreenWindow()->ToolTips().Record(s.Slots()[0]->ToolTipId());
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text, "Slot 3");
}

TEST(MainScreen, OneLineSettings) {
  testkit::TempHome home;
  const struct {
    const char* text;
    COLORREF select;
    int margin;
  } cases[] = {
      {"BG\nEND\nCOLOR\tSELECT\t255,0\n", RGB(255, 0, 255), 0},
      {"BG\nEND\nCOLOR\tSELECT\t256,513,-1\nPROGRAMMARGIN\t60\n", RGB(0, 1, 255), 60},
      {"BG\nEND\nCOLOR\tFRAME\t1,2,3\nPROGRAMMARGIN\tsoon\n", RGB(0, 255, 255), 0},
  };
  for (const auto& c : cases) {
    Host host(home.path(), c.text);
    EXPECT_EQ(host.screen->GetSelectColor(), c.select) << c.text;
    EXPECT_EQ(host.screen->ProgramMargin(), c.margin) << c.text;
  }
}

TEST(MainScreen, MissingFileIsReportedAndLeavesNoWindow) {
  testkit::TempHome home;
  platform::ui::clear_message_box_calls();
  CString file = (home.path() / "none.ini").string().c_str();
  CGMainScreen s(nullptr, nullptr, CRect(0, 0, 10, 10), &file, nullptr);
  ASSERT_EQ(platform::ui::message_box_calls().size(), 1u);
  EXPECT_EQ(platform::ui::message_box_calls()[0].text, "File Error " + file);
  EXPECT_EQ(s.GetpCWnd(), nullptr);
  EXPECT_EQ(s.GetViewMode(), 0);
  // Questions about devices the file does not define answer -1 and change nothing.
  s.SetStateMD(2);
  EXPECT_EQ(s.GetStateMD(), -1);
  EXPECT_FALSE(s.GetStateSpeakerMute());
  s.SetStateConnect("CD/DVD", "MD");
  EXPECT_FALSE(s.SetProgDefaultTime("MD", CTimeSpan(60)));
}

TEST(MainScreen, ASecondBackgroundReplacesTheFirst) {
  testkit::TempHome home;
  Host host(
      home.path(),
      "BG\nEND\nDEVICE\n\tNAME\t\"MD\"\n\tS\tICON\t\"dev.bmp\"\nEND\nBG\n\tBMP\t\"bg.bmp\"\nEND\n");
  HWND second = host.window();
  ASSERT_TRUE(::IsWindow(second));
  // One screen window only: the first is gone, and the device lives on in the second.
  int windows = 0;
  for (HWND w = ::GetWindow(host.parent.m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    ++windows;
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(Device(*host.screen, "MD")->GetWindow(), host.screen->ScreenWindow());
  EXPECT_EQ(Device(*host.screen, "MD")->GetParentItem(), host.screen->Background());
}

TEST(MainScreen, DeviceClicksAndDropsReachTheHost) {
  testkit::TempHome home;
  Host host(home.path());
  host.screen->SetViewMode(1);
  host.click(15, 305);
  ASSERT_EQ(host.screen->events.size(), 1u);
  EXPECT_EQ(host.screen->events[0].what, "click");
  EXPECT_EQ(host.screen->events[0].name, "CD/DVD");
  EXPECT_EQ(host.screen->events[0].point.x, 15);
  host.screen->events.clear();
  // CD/DVD may go onto MD in states 0 and 1 of both.
  host.drag(15, 305, 65, 305);
  ASSERT_EQ(host.screen->events.size(), 1u);
  EXPECT_EQ(host.screen->events[0].name, "MD<CD/DVD");
  host.screen->events.clear();
  host.screen->SetStateMD(2);
  host.drag(15, 305, 65, 305);
  EXPECT_TRUE(host.screen->events.empty());
  // A device without drag lines does not move: a press and a move past the zone is a click.
  host.drag(65, 305, 15, 305);
  EXPECT_TRUE(host.screen->events.empty());
}

TEST(MainScreen, ToolHintsTakeTheFirstMatchingRule) {
  testkit::TempHome home;
  Host host(home.path());
  CGMainScreen& s = *host.screen;
  CScreenToolTip& tips = s.ScreenWindow()->ToolTips();
  CGItemDevice* cd = Device(s, "CD/DVD");
  s.SetViewMode(1);
  EXPECT_EQ(tips.Record(cd->ToolTipId())->text, "CD idle");
  // "%s" takes the state text, every other conversion is copied as it stands.
  s.SetStateCDDVD(3);
  EXPECT_EQ(tips.Record(cd->ToolTipId())->text, "CD  %d");
  EXPECT_EQ(FormatWithText("%s/%s %% %n", "a"), "a/%s % %n");
  const CString x("x");
  EXPECT_EQ(FormatWithNumberAndText("%s%d:%s%s", 7, &x), "%s7:x%s");
}

TEST(MainScreen, DeviceLookFollowsStateAndPointer) {
  testkit::TempHome home;
  Host host(home.path());
  CGMainScreen& s = *host.screen;
  s.SetViewMode(1);
  CGItemDevice* md = Device(s, "MD");
  // At rest in state 0 the icon is gray; state 5 animates and shows the alternate label.
  COLORREF colour = 0;
  bool alternate = false;
  EXPECT_NE(md->GetNameLabel(nullptr, &alternate), nullptr);
  EXPECT_FALSE(alternate);
  s.SetStateMD(5);
  CMaskImage* label = md->GetNameLabel(nullptr, &alternate);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(alternate);
  EXPECT_EQ(label->Width(), 24);
  (void)colour;
  // Painted: the alternate label in red with a black shadow 2 pixels right and down.
  s.AllRedraw(true);
  CDibPicture* surface = s.ScreenWindow()->Surface();
  RECT r{};
  md->GetNameLabel(&r, nullptr);
  EXPECT_EQ(surface->GetPixelColor(r.left, r.top), RGB(255, 0, 0));
  EXPECT_EQ(surface->GetPixelColor(r.right + 1, r.bottom + 1), RGB(0, 0, 0));
  // Hovering animates the icon in the normal colour: its left half (frame 0) is white.
  host.move(61, 301);
  s.AllRedraw(true);
  EXPECT_TRUE(md->IsAnimating());
  EXPECT_EQ(surface->GetPixelColor(61, 301), RGB(255, 255, 255));
  EXPECT_NE(surface->GetPixelColor(85, 301), RGB(255, 255, 255));
}

TEST(MainScreen, ReservationTable) {
  Zone zone("Asia/Tokyo");
  Now now(CTime(2026, 12, 16, 9, 0, 0));
  testkit::TempHome home;
  Host host(home.path());
  CGMainScreen& s = *host.screen;
  platform::ui::clear_message_box_calls();
  const CTime d(2026, 12, 20, 0, 0, 0);
  auto at = [&d](int h, int m) { return d + CTimeSpan(h * 3600 + m * 60); };
  ASSERT_TRUE(s.SetProgram(Single(1, at(10, 0), at(11, 0))));
  // Too close for the margin of 180 seconds: refused with code -2, checked as -5.
  EXPECT_FALSE(s.SetProgram(Single(2, at(11, 2), at(12, 0))));
  ASSERT_EQ(platform::ui::message_box_calls().size(), 1u);
  EXPECT_EQ(platform::ui::message_box_calls()[0].text,
            "Unknow Error!\n予約時間がダブっています。code=-2");
  EXPECT_EQ(s.ChkCGProgSet(Single(2, at(11, 2), at(12, 0))), -5);
  EXPECT_EQ(s.ChkCGProgSet(Single(2, at(10, 30), at(12, 0))), -6);
  EXPECT_TRUE(s.SetProgram(Single(2, at(11, 3), at(12, 0))));
  // The same slot replaces its record even where the two overlap.
  EXPECT_TRUE(s.SetProgram(Single(1, at(10, 30), at(10, 50))));
  EXPECT_EQ(s.Programs().size(), 2u);
  // Start-time codes against the virtual now (09:00 on the 16th).
  const CTime today(2026, 12, 16, 0, 0, 0);
  EXPECT_EQ(
      s.ChkCGProgSet(Single(3, today + CTimeSpan(9 * 3600 + 240), today + CTimeSpan(10 * 3600))),
      1);
  EXPECT_EQ(
      s.ChkCGProgSet(Single(3, today + CTimeSpan(9 * 3600 + 120), today + CTimeSpan(10 * 3600))),
      -4);
  EXPECT_EQ(s.ChkCGProgSet(Single(3, today + CTimeSpan(8 * 3600), today + CTimeSpan(10 * 3600))),
            -2);
  // The first free slot is the number written in the first free button (3, then 1, 2).
  EXPECT_EQ(s.GetEmptySlotNo(), 3);
  EXPECT_TRUE(s.SetProgram(Single(3, at(15, 0), at(16, 0))));
  EXPECT_EQ(s.GetEmptySlotNo(), -1);
  // Deleting the selected slot clears the selection; another slot keeps it.
  EXPECT_TRUE(s.SetSelectSlot(2));
  EXPECT_TRUE(s.DeleteProgram(1));
  EXPECT_EQ(s.GetSelectSlot(), 2);
  EXPECT_TRUE(s.DeleteProgram(2));
  EXPECT_EQ(s.GetSelectSlot(), -1);
  EXPECT_FALSE(s.DeleteProgram(2));
  EXPECT_FALSE(s.SetSelectSlot(7));
}

TEST(MainScreen, LaddersAndEasing) {
  const CTime d(2001, 4, 4, 0, 0, 0);
  EXPECT_TRUE(CGMainScreen::IsLadder(CTimeRect(d + CTimeSpan(36000), d + CTimeSpan(36000 + 1799))));
  EXPECT_FALSE(CGMainScreen::IsLadder(CTimeRect(d + CTimeSpan(36000), d + CTimeSpan(37800))));
  EXPECT_FALSE(CGMainScreen::IsLadder(CTimeRect(d + CTimeSpan(85800), d + CTimeSpan(87000))));
  EXPECT_EQ(CGMainScreen::Ease(0, 100, 35, 70, 0), 50);
  EXPECT_EQ(CGMainScreen::Ease(0, 100, 35, 70, -1), 75);
  EXPECT_EQ(CGMainScreen::Ease(0, 100, 35, 70, 1), 25);
  EXPECT_EQ(CGMainScreen::Ease(100, 0, 35, 70, -1), 25);
  EXPECT_EQ(CGMainScreen::Ease(7, 7, 3, 70, -1), 7);
}

TEST(MainScreen, ConnectionAndDubbingLines) {
  testkit::TempHome home;
  Host host(home.path());
  CGMainScreen& s = *host.screen;
  s.SetViewMode(2);
  s.SetStateConnect("CD/DVD", "MD");
  s.SetStateDubbing("CD/DVD", "MD");
  s.SetStateDubbing("CD/DVD", "MD");
  CGItemLineLayer* layer = s.LineLayer();
  ASSERT_EQ(layer->Lines().size(), 2u);
  // Built at the view-0 places: CD/DVD at (20,20), MD at (200,20), 30 x 24 each.
  const auto& dots = layer->Lines()[0]->dots;
  ASSERT_FALSE(dots.empty());
  for (size_t i = 1; i < dots.size(); ++i) EXPECT_EQ(dots[i].x - dots[i - 1].x, 15);
  EXPECT_EQ(s.GetViewMode(), 2);
  EXPECT_EQ(layer->GetTimer(), 300);
  s.SetStateDubbingEnd();
  EXPECT_EQ(layer->Lines().size(), 1u);
  EXPECT_EQ(layer->Lines()[0]->kind, 1);
  EXPECT_EQ(layer->GetTimer(), -1);
  std::vector<POINT> p = LinePoints(0, 0, 3, 4);
  EXPECT_EQ(p.size(), 6u);
  EXPECT_EQ(p.back().x, 3);
  EXPECT_EQ(p.back().y, 4);
}

}  // namespace
