// CTime and CTimeSpan in fixed time zones, and "now" on the virtual clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/archive/time.h"
#include "platform/clock.h"

namespace {

// Changes the zone of the whole process, and it stays in force until the next call, so each test
// that depends on local time sets its own.
void zone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

}  // namespace

TEST(Time, FormatsLocalTimeInAFixedZone) {
  // POSIX zone texts count westward, so JST-9 is nine hours ahead of UTC.
  zone("JST-9");
  const CTime t(2001, 2, 3, 4, 5, 6);
  EXPECT_EQ(t.GetTime(), 981140706);  // 2001-02-02 19:05:06 UTC
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"%Y%m%d%H%M%S", "20010203040506"},
      {"%Y/%m/%d %H:%M", "2001/02/03 04:05"},
      {"%y,%m/%d(%a) %H:%M:%S", "01,02/03(Sat) 04:05:06"},
      {"%H:%M", "04:05"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(t.Format(c.format), c.text) << c.format;
  EXPECT_EQ(t.FormatGmt("%Y%m%d%H%M%S"), "20010202190506");
  EXPECT_EQ(t.GetDayOfWeek(), 7);  // Saturday
  EXPECT_EQ(t.GetYear() * 10000 + t.GetMonth() * 100 + t.GetDay(), 20010203);

  zone("UTC0");
  // Only the conversion changes: t holds seconds since 1970, and Format looks up the zone again on
  // each call.
  EXPECT_EQ(t.Format("%Y%m%d%H%M%S"), "20010202190506");  // the same moment, another zone
  EXPECT_EQ(t.GetHour(), 19);
}

TEST(Time, DaylightSavingIsDecidedByTheRuntime) {
  // One hour ahead of UTC, and two from the last Sunday of March to the last Sunday of October.
  zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const CTime summer(2023, 7, 1, 12, 0, 0);  // flag -1: summer time applies
  const CTime winter(2023, 1, 1, 12, 0, 0);
  // Noon minus two hours in July; the January line below takes off only one.
  EXPECT_EQ(summer.FormatGmt("%H"), "10");
  EXPECT_EQ(winter.FormatGmt("%H"), "11");
  EXPECT_EQ(summer.GetHour(), 12);
  // Parts out of range carry over: the 32nd of January is the 1st of February.
  EXPECT_EQ(CTime(2023, 1, 32, 0, 0, 0).Format("%m%d"), "0201");
}

TEST(Time, SpansAndArithmetic) {
  const CTimeSpan span(2, 3, 4, 5);
  EXPECT_EQ(span.GetTotalSeconds(), 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
  EXPECT_EQ(span.GetDays(), 2);
  EXPECT_EQ(span.GetHours(), 3);
  EXPECT_EQ(span.GetMinutes(), 4);
  EXPECT_EQ(span.GetSeconds(), 5);
  EXPECT_EQ(span.Format("%D days %H:%M:%S %%"), "2 days 03:04:05 %");
  const CTime a(static_cast<time_t>(1000)), b = a + CTimeSpan(1800);
  // Spans keep their sign: 1000 - 2800 is -1800.
  EXPECT_EQ((a - b).GetTotalSeconds(), -1800);
  EXPECT_EQ(b - a, CTimeSpan(1800));
  EXPECT_LT(a, b);
  CTime c = b;
  // The four-part form takes days, hours, minutes and seconds, so this is 30 minutes, the same
  // 1800 seconds as above.
  c -= CTimeSpan(0, 0, 30, 0);
  EXPECT_EQ(c, a);
}

TEST(Time, NowComesFromThePlatformClock) {
  // Must be in place before the first reading; its destructor restores the real clock.
  platform::ScopedVirtualClock clock;
  const CTime before = CTime::GetCurrentTime();
  EXPECT_EQ(before.GetTime(), platform::clock().wall_us() / 1000000);
  // The clock advances in milliseconds, so 90'000 is the 90 seconds expected below.
  clock->advance(90'000);
  EXPECT_EQ(CTime::GetCurrentTime() - before, CTimeSpan(90));
}
