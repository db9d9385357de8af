/*
 * Checks reservation records, their texts and validity, and the rules for overlaps and start
 * times. The parameterised tests run once per time zone, with the fixture holding the zone while
 * the body builds its local times. Tests that depend on the present first pin the clock with a Now
 * object. A last test runs in Berlin only, because it needs a clock change.
 */
#include "panelkit/Reservations.h"

#include <gtest/gtest.h>

#include "ReservationRules.h"
#include "clock_zone.h"
#include "platform/controls/message_box.h"

namespace {

using panelkit_test::Now;
using panelkit_test::Single;
using panelkit_test::Weekly;
using panelkit_test::Zone;

// Both zones: one without daylight saving, one with it.
class Reservations : public ::testing::TestWithParam<const char*> {
 protected:
  Zone zone_{GetParam()};
};

TEST_P(Reservations, EndsOnTheNextDayWhenNotAfterTheBegin) {
  const CGProg p = Single(1, CTime(1999, 12, 31, 23, 0, 0), CTime(1999, 12, 31, 1, 0, 0));
  EXPECT_EQ(p.GetEndTime(), CTime(2000, 1, 1, 1, 0, 0));
  const CGProg day = Single(1, CTime(2001, 5, 3, 10, 0, 0), CTime(2001, 5, 3, 10, 0, 0));
  // Equal begin and end times mean a whole day, not an empty reservation.
  EXPECT_EQ(day.GetTime().GetSpan().GetTotalSeconds(), 86400);
  EXPECT_EQ(day.GetStrPattern(), "2001/05/03");
  EXPECT_EQ(day.GetStrTime(), "10:00 - 10:00");
}

TEST_P(Reservations, PatternTexts) {
  EXPECT_EQ(Weekly(1, 0x7F, 9, 0, 10, 0).GetStrPattern(), "毎日");
  // Bit 0 is Sunday and bit 6 Saturday, so 0x41 names those two days. With all seven bits set the
  // text changes to the one for every day.
  EXPECT_EQ(Weekly(1, 0x41, 9, 0, 10, 0).GetStrPattern(), "毎週 日土");
  EXPECT_EQ(Weekly(1, 0x02, 9, 0, 10, 0).GetStrPattern(), "毎週 月");
  CString kind;
  EXPECT_EQ(Single(1, CTime(2001, 1, 1, 1, 0, 0), CTime(2001, 1, 1, 2, 0, 0), 4).GetKind(&kind), 4);
  EXPECT_EQ(kind, "FM⇒MD録音");
  CGProg odd;
  odd.OperationCode = 2;
  odd.SourceCode = 7;
  // This pair of codes has no text. kind still holds the text of the call above, so the empty
  // result shows that GetKind clears it.
  EXPECT_EQ(odd.GetKind(&kind), 8);
  EXPECT_EQ(kind, "");
}

TEST_P(Reservations, SetTimeKeepsAWeeklyMask) {
  CGProg p = Weekly(2, 0x41, 9, 0, 10, 0);
  p.SetTime(CTime(2003, 3, 17, 13, 5, 0), CTime(2003, 3, 17, 14, 0, 0));
  EXPECT_FALSE(p.IsSinglePlan());
  EXPECT_EQ(p.GetWeekly(), 0x41);
  EXPECT_EQ(p.GetStrTime(), "13:05 - 14:00");
  CGProg single = Single(2, CTime(2003, 3, 17, 9, 0, 0), CTime(2003, 3, 17, 10, 0, 0));
  // For a single plan GetWeekly gives the day of the month, and IsWeekly tests its bits all the
  // same. Only IsSinglePlan tells which meaning applies.
  EXPECT_EQ(single.GetWeekly(), 17);
  EXPECT_TRUE(single.IsWeekly(0));  // bit 0 of 17
}

TEST_P(Reservations, MarginOf180Seconds) {
  const CTime d(2005, 6, 1, 0, 0, 0);
  const CGProg a = Single(1, CTime(2005, 6, 1, 10, 0, 0), CTime(2005, 6, 1, 11, 0, 0));
  const struct {
    int minute_hour, minute;
    int expected;
  } cases[] = {{11, 3, 0}, {11, 2, -2}, {10, 59, -1}};
  for (const auto& c : cases) {
    const CGProg b =
        Single(2, CTime(2005, 6, 1, c.minute_hour, c.minute, 0), CTime(2005, 6, 1, 12, 0, 0));
    EXPECT_EQ(ChkOverlapProgPair(a, b, CTimeSpan(180)), c.expected)
        << c.minute_hour << ":" << c.minute;
  }
  (void)d;
}

TEST_P(Reservations, WeeklyAgainstSingleAndWeekly) {
  // Saturday 23:00-01:00 reaches into Sunday 3 June 2007.
  const CGProg sat = Weekly(1, 1 << 6, 23, 0, 1, 0);
  std::vector<CTimeRect> out;
  ASSERT_TRUE(GetInPeriodTime(
      sat, CTimeRect(CTime(2007, 6, 3, 0, 0, 0), CTime(2007, 6, 4, 0, 0, 0)), &out));
  ASSERT_EQ(out.size(), 1u);
  // The occurrence comes back whole: its begin on Saturday is not cut to the start of the period
  // asked for.
  EXPECT_EQ(out[0].Begin, CTime(2007, 6, 2, 23, 0, 0));
  EXPECT_EQ(out[0].End, CTime(2007, 6, 3, 1, 0, 0));
  const CGProg sunday = Single(2, CTime(2007, 6, 3, 0, 30, 0), CTime(2007, 6, 3, 2, 0, 0));
  EXPECT_EQ(ChkOverlapProgPair(sunday, sat, CTimeSpan(0)), -1);
  // The spill past midnight also counts between two weekly plans: Sunday 00:30 collides with
  // Saturday's end at 01:00, while the Monday plan below does not.
  EXPECT_EQ(ChkOverlapProgPair(Weekly(3, 1 << 0, 0, 30, 2, 0), sat, CTimeSpan(0)), -1);
  EXPECT_EQ(ChkOverlapProgPair(Weekly(3, 1 << 1, 0, 30, 2, 0), sat, CTimeSpan(0)), 0);
}

TEST_P(Reservations, StartTimeCodes) {
  Now now(CTime(2006, 10, 10, 12, 0, 0));
  const struct {
    int minutes;
    int expected;
  } cases[] = {{-1, -1}, {2, -3}, {4, 1}, {6, 0}};
  for (const auto& c : cases) {
    const CTime b = CTime(2006, 10, 10, 12, 0, 0) + CTimeSpan(c.minutes * 60);
    EXPECT_EQ(ChkProgStartTime(Single(1, b, b + CTimeSpan(600))), c.expected) << c.minutes;
  }
  // The begin decides, not the end. With now in 2006, the last hour of 2007 is accepted although
  // it ends in 2008, and a begin at the first moment of 2008 gives -2.
  EXPECT_EQ(ChkProgStartTime(Single(1, CTime(2007, 12, 31, 23, 0, 0), CTime(2008, 1, 1, 0, 0, 0))),
            0);
  EXPECT_EQ(ChkProgStartTime(Single(1, CTime(2008, 1, 1, 0, 0, 0), CTime(2008, 1, 1, 1, 0, 0))),
            -2);
  // A weekly plan has no date of its own, so neither the past nor the year limit applies to it.
  EXPECT_EQ(ChkProgStartTime(Weekly(1, 1, 0, 0, 1, 0)), 0);
}

TEST_P(Reservations, BeyondTheYear2038) {
  // Times are 64-bit: a reservation in 2041 is judged by the year after next as any other.
  Now now(CTime(2040, 3, 1, 12, 0, 0));
  EXPECT_EQ(ChkProgStartTime(Single(1, CTime(2041, 6, 1, 9, 0, 0), CTime(2041, 6, 1, 10, 0, 0))),
            0);
  EXPECT_EQ(ChkProgStartTime(Single(1, CTime(2042, 1, 1, 9, 0, 0), CTime(2042, 1, 1, 10, 0, 0))),
            -2);
}

TEST_P(Reservations, RangesAndCentre) {
  CTimeRect r(CTime(2001, 1, 1, 10, 0, 0), CTime(2001, 1, 1, 10, 0, 3));
  // Half of three seconds is cut to one whole second.
  EXPECT_EQ(r.CenterPoint(), CTime(2001, 1, 1, 10, 0, 1));
  EXPECT_FALSE(r.TimeInRect(r.End));
  CTimeRect o = r;
  // Ranges that only touch at 10:00 do not overlap, since the end is outside the range. On failure
  // o must keep its earlier begin.
  EXPECT_FALSE(o.GetOverlap(CTimeRect(CTime(2001, 1, 1, 9, 0, 0), CTime(2001, 1, 1, 10, 0, 0)),
                            CTimeRect(CTime(2001, 1, 1, 10, 0, 0), CTime(2001, 1, 1, 11, 0, 0))));
  EXPECT_EQ(o.Begin, r.Begin);
}

TEST_P(Reservations, ProperRecords) {
  platform::ui::clear_message_box_calls();
  CGProg p = Single(9, CTime(2001, 1, 1, 1, 0, 0), CTime(2001, 1, 1, 2, 0, 0));
  p.OperationCode = 9;
  EXPECT_FALSE(p.IsProper());
  // The slot number and the operation code are both 9, yet one box is expected, and it names the
  // slot.
  ASSERT_EQ(platform::ui::message_box_calls().size(), 1u);
  EXPECT_EQ(platform::ui::message_box_calls()[0].text, "Unknow Error! CGProg\nスロット番号が不正");
  // A weekly mask naming no weekday is refused.
  EXPECT_FALSE(Weekly(1, 0x80, 9, 0, 10, 0).IsProper());
  // Bit 7 stands for no weekday. It is not enough alone, but does no harm beside bit 0.
  EXPECT_TRUE(Weekly(1, 0x81, 9, 0, 10, 0).IsProper());
  CGProgLog log;
  // Assigning through the base reference fills only the reservation part; the log time is set
  // separately. Below, a log of 24 hours is refused and one of five minutes accepted.
  static_cast<CGProg&>(log) = Single(1, CTime(2001, 1, 1, 1, 0, 0), CTime(2001, 1, 1, 2, 0, 0));
  log.SetLogTime(CTimeRect(CTime(2001, 1, 1, 1, 0, 0), CTime(2001, 1, 2, 1, 0, 0)));
  EXPECT_FALSE(log.IsProper());
  log.SetLogTime(CTimeRect(CTime(2001, 1, 1, 1, 0, 0), CTime(2001, 1, 1, 1, 5, 0)));
  EXPECT_TRUE(log.IsProper());
  EXPECT_EQ(log.GetLogStrTime(), "01:00 - 01:05");
}

INSTANTIATE_TEST_SUITE_P(Zones, Reservations, ::testing::Values("Asia/Tokyo", "Europe/Berlin"));

TEST(ReservationsAcrossDaylightSaving, WeeklyOccurrencesKeepTheirTimeOfDay) {
  Zone zone("Europe/Berlin");
  // Every day at 10:00-11:00, over the week in which summer time starts (26 March 2006).
  const CGProg daily = Weekly(1, 0x7F, 10, 0, 11, 0);
  std::vector<CTimeRect> out;
  ASSERT_TRUE(GetInPeriodTime(
      daily, CTimeRect(CTime(2006, 3, 24, 0, 0, 0), CTime(2006, 3, 29, 0, 0, 0)), &out));
  // The period holds 24 to 28 March. Stepping by 86400 seconds would fail here: 26 March has 23
  // hours, so 10:00 on the 25th would lead to 11:00 on the 26th.
  ASSERT_EQ(out.size(), 5u);
  for (const CTimeRect& o : out) {
    EXPECT_EQ(o.Begin.GetHour(), 10) << o.GetStr();
    EXPECT_EQ(o.End.GetHour(), 11) << o.GetStr();
  }
}

}  // namespace
