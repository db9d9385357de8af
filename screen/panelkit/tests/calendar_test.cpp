#include <gtest/gtest.h>

#include "ScreenItems.h"
#include "ScreenWnd.h"
#include "clock_zone.h"
#include "screen_fixture.h"
#include "testkit/home.h"

namespace {

using namespace panelkit_test;

// The test screen's calendar lies at (100, 60) in the view "TIMER", 399 pixels wide: its
// time area of 288 pixels has 5 minutes a pixel over the whole day. Rows are 24 high, 34
// apart, the first 14 below its top; "now" is Wednesday 16 December 2026, 09:00.
class Calendar : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<Host>(home_.path());
    host_->screen->SetViewMode(2);
  }
  static int X(int hour, int minute) { return 100 + 111 + (hour * 60 + minute) / 5; }
  static int Y(int row) { return 60 + 14 + 34 * row + 12; }
  TestScreen& screen() { return *host_->screen; }

  Zone zone_{"Asia/Tokyo"};
  Now now_{CTime(2026, 12, 16, 9, 0, 0)};
  testkit::TempHome home_;
  std::unique_ptr<Host> host_;
};

TEST_F(Calendar, AWeekFromSundayInSevenRows) {
  CGItemCal* cal = screen().Calendar();
  ASSERT_EQ(cal->Days().size(), 7u);
  CTime first;
  cal->GetFirstDay(&first);
  EXPECT_EQ(first, CTime(2026, 12, 13, 0, 0, 0));
  EXPECT_EQ(cal->Days()[3]->DayState(), 1);
  EXPECT_EQ(cal->Days()[2]->DayState(), 0);
  EXPECT_EQ(cal->HourNumbers(), (std::vector<int>{0, 6, 12, 18, 24}));
  screen().ChangeCalendarDrawTimeRect(CTime(2026, 1, 1, 9, 0, 0), CTime(2026, 1, 1, 12, 0, 0));
  EXPECT_EQ(cal->HourNumbers(), (std::vector<int>{9, 10, 11, 12}));
  screen().ChangeCalendarDrawTimeRect(CTime(2026, 1, 1, 7, 30, 0), CTime(2026, 1, 1, 19, 0, 0));
  EXPECT_EQ(cal->HourNumbers(), (std::vector<int>{8, 12, 19}));
  // A window running past midnight is refused and changes nothing.
  screen().ChangeCalendarDrawTimeRect(CTime(2026, 1, 1, 18, 0, 0), CTime(2026, 1, 1, 2, 0, 0));
  EXPECT_EQ(cal->HourNumbers(), (std::vector<int>{8, 12, 19}));
  EXPECT_FALSE(screen().SetScheduleDrawDay(CTime(1998, 12, 31, 12, 0, 0)));
  EXPECT_TRUE(screen().SetScheduleDrawDay(CTime(2027, 2, 3, 12, 0, 0)));
  cal->GetFirstDay(&first);
  EXPECT_EQ(first, CTime(2027, 2, 3, 0, 0, 0));
}

TEST_F(Calendar, RowsFitTheHeight) {
  for (auto [height, rows] : {std::pair{242, 6u}, std::pair{243, 7u}, std::pair{38, 0u}}) {
    testkit::TempHome other;
    Host host(other.path(), "BG\nEND\nCALENDAR\n\tSIZE\t399," + std::to_string(height) + "\nEND\n");
    host.screen->SetViewMode(0);
    EXPECT_EQ(host.screen->Calendar()->Days().size(), rows) << height;
  }
}

TEST_F(Calendar, BarsAcrossMidnightAndShortOnes) {
  ASSERT_TRUE(screen().SetProgram(
      Single(1, CTime(2026, 12, 17, 23, 30, 0), CTime(2026, 12, 18, 0, 30, 0))));
  ASSERT_TRUE(screen().SetProgram(
      Single(2, CTime(2026, 12, 19, 10, 0, 0), CTime(2026, 12, 19, 10, 10, 0))));
  const auto& days = screen().Calendar()->Days();
  ASSERT_EQ(days[4]->Bars().size(), 1u);
  ASSERT_EQ(days[5]->Bars().size(), 1u);
  EXPECT_EQ(days[4]->Bars()[0]->GetRect().right, 111 + 288);
  EXPECT_EQ(days[5]->Bars()[0]->GetRect().left, 111);
  // Ten minutes are drawn as thirty, in the ladder's shape.
  const RECT ladder = days[6]->Bars()[0]->GetRect();
  EXPECT_EQ(ladder.right - ladder.left, 6);
  EXPECT_TRUE(CGMainScreen::IsLadder(days[6]->Bars()[0]->GetTimeRect()));
  // A weekly reservation shows no bars on past days.
  ASSERT_TRUE(screen().SetProgram(Weekly(3, 0x7F, 12, 0, 13, 0)));
  EXPECT_EQ(days[1]->Bars().size(), 0u);
  EXPECT_EQ(days[3]->Bars().size(), 1u);
}

TEST_F(Calendar, ABarDraggedByItsBodyKeepsItsLengthAroundThePointer) {
  ASSERT_TRUE(
      screen().SetProgram(Single(1, CTime(2026, 12, 17, 10, 0, 0), CTime(2026, 12, 17, 11, 0, 0))));
  // The bar's middle is the body; 14:00 under the pointer puts the middle there.
  host_->drag(X(10, 30), Y(4), X(14, 0), Y(4));
  CGProg p;
  ASSERT_TRUE(screen().GetProgram(1, &p));
  EXPECT_EQ(p.GetStrTime(), "13:30 - 14:30");
  ASSERT_FALSE(screen().events.empty());
  EXPECT_EQ(screen().events.back().what, "change");
  // The end edge stretched into the past of its own begin is refused: nothing changes.
  screen().events.clear();
  host_->drag(X(14, 30) - 1, Y(4), X(12, 0), Y(4));
  ASSERT_TRUE(screen().GetProgram(1, &p));
  EXPECT_EQ(p.GetStrTime(), "13:30 - 14:30");
  EXPECT_TRUE(screen().events.empty());
  // The host may refuse a change.
  screen().acceptChange = false;
  host_->drag(X(14, 0), Y(4), X(16, 0), Y(4));
  ASSERT_TRUE(screen().GetProgram(1, &p));
  EXPECT_EQ(p.GetStrTime(), "13:30 - 14:30");
}

TEST_F(Calendar, ADeviceDroppedOnTheCalendarAsksForAReservation) {
  host_->drag(15, 25, X(15, 0), Y(5));
  ASSERT_FALSE(screen().events.empty());
  const Event& e = screen().events.back();
  EXPECT_EQ(e.what, "caldrop");
  EXPECT_EQ(e.name, "CD/DVD");
  EXPECT_EQ(e.begin, CTime(2026, 12, 18, 15, 0, 0));
  EXPECT_EQ(e.end, CTime(2026, 12, 18, 15, 30, 0));
  // Dropped on the new-reservation button it asks for a new one, whatever the slots.
  screen().events.clear();
  host_->drag(15, 25, 225, 325);
  ASSERT_FALSE(screen().events.empty());
  EXPECT_EQ(screen().events.back().what, "newdrop");
}

TEST_F(Calendar, TheTrashDeletesOnlyWhatTheHostLetsGo) {
  ASSERT_TRUE(
      screen().SetProgram(Single(1, CTime(2026, 12, 17, 10, 0, 0), CTime(2026, 12, 17, 11, 0, 0))));
  host_->click(165, 325);  // nothing selected: nothing happens
  EXPECT_TRUE(screen().events.empty());
  ASSERT_TRUE(screen().SetSelectSlot(1));
  screen().acceptDelete = false;
  host_->click(165, 325);
  EXPECT_TRUE(screen().GetProgram(1, nullptr));
  screen().acceptDelete = true;
  host_->click(165, 325);
  EXPECT_FALSE(screen().GetProgram(1, nullptr));
  EXPECT_EQ(screen().GetSelectSlot(), -1);
}

TEST_F(Calendar, ASlotShowsTheWeekOfItsNextRun) {
  ASSERT_TRUE(screen().SetProgram(Weekly(1, 1 << 1, 10, 0, 11, 0)));  // Mondays 10:00
  CGItemSlot* slot = screen().Slots()[1];                             // slot 1
  ASSERT_EQ(slot->SlotNo(), 1);
  CTime day;
  ASSERT_TRUE(slot->NextRunDay(CTime(2026, 12, 21, 9, 0, 0), &day));
  EXPECT_EQ(day, CTime(2026, 12, 21, 0, 0, 0));
  ASSERT_TRUE(slot->NextRunDay(CTime(2026, 12, 21, 10, 0, 0), &day));
  EXPECT_EQ(day, CTime(2026, 12, 28, 0, 0, 0));
  // Tool tips: the slot and, when used, the kind.
  const ToolRecord* tip = screen().ScreenWindow()->ToolTips().Record(slot->ToolTipId());
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text, "Slot 1: CD再生");
}

TEST_F(Calendar, TheBalloonFlipsAtTheRightAndStaysOnTheScreen) {
  CGItemCalBalloon* balloon = nullptr;
  std::vector<CGItem*> items;
  screen().GetTblpCGItem(&items);
  for (CGItem* i : items)
    if (auto* b = dynamic_cast<CGItemCalBalloon*>(i)) balloon = b;
  ASSERT_NE(balloon, nullptr);
  const struct {
    int x, y;
    int left, top;
    bool flipped;
  } cases[] = {
      {100, 200, 85, 150, false},  // to the right of the anchor, above it
      {600, 200, 475, 150, true},  // near the right edge: flipped to the anchor's left
      {100, 10, 85, 0, false},     // near the top
      {5, 500, 0, 430, false},     // below the bottom: moved up to end at it
  };
  for (const auto& c : cases) {
    int left = 0, top = 0;
    bool flipped = false;
    balloon->PlaceBalloon(c.x, c.y, &left, &top, &flipped);
    EXPECT_EQ(left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(top, c.top) << c.x << "," << c.y;
    EXPECT_EQ(flipped, c.flipped) << c.x << "," << c.y;
  }
}

TEST_F(Calendar, ADeviceOverThePastExplainsWhyInTheBalloon) {
  // Dragging the CD icon over 08:00 today (in the past) previews the refusal.
  host_->move(15, 25);
  host_->down(15, 25);
  host_->move(X(8, 0), Y(3), MK_LBUTTON);
  host_->move(X(8, 0), Y(3), MK_LBUTTON);
  screen().AllRedraw(true);
  CGItemCalBalloon* balloon = nullptr;
  std::vector<CGItem*> items;
  screen().GetTblpCGItem(&items);
  for (CGItem* i : items)
    if (auto* b = dynamic_cast<CGItemCalBalloon*>(i)) balloon = b;
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->LastMode(), 8);
  EXPECT_EQ(balloon->LastLines(), (std::vector<CString>{"過去への設定は", "出来ません"}));
  // Over a free time tomorrow it shows the reservation the drop would make.
  host_->move(X(15, 0), Y(4), MK_LBUTTON);
  screen().AllRedraw(true);
  EXPECT_EQ(balloon->LastMode(), 0);
  EXPECT_EQ(balloon->LastLines(),
            (std::vector<CString>{"予約設定", "2026/12/17", "15:00 - 15:30"}));
  host_->up(X(15, 0), Y(4));
}

TEST_F(Calendar, ScrollButtonsMoveByWeeksWithinTheLimits) {
  CGItemCal* cal = screen().Calendar();
  host_->click(135, 325);  // "DOWN": a week on
  CTime first;
  cal->GetFirstDay(&first);
  EXPECT_EQ(first, CTime(2026, 12, 20, 0, 0, 0));
  host_->click(105, 325);  // "UP": back again
  cal->GetFirstDay(&first);
  EXPECT_EQ(first, CTime(2026, 12, 13, 0, 0, 0));
  // At the last week allowed (the one before 1 January of the year after next) a click
  // leaves the first day at the bound.
  ASSERT_TRUE(screen().SetScheduleDrawDay(CTime(2027, 12, 25, 0, 0, 0)));
  host_->click(135, 325);
  cal->GetFirstDay(&first);
  EXPECT_EQ(first, CTime(2027, 12, 25, 0, 0, 0));
}

}  // namespace
