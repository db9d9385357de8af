/*
 * Converts between calendar fields, time_t and DATE, a double whose whole part counts days from 30
 * December 1899 and whose fraction is the time of day. Below day 0 the fraction still runs
 * forward, so -1.25 is 06:00 on 29 December 1899. Calendar output therefore goes through split,
 * while arithmetic and ordering go through to_linear. GetAsTm checks the status first, and the
 * field getters and Format build on it.
 */
#include "platform/com/datetime.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "platform/clock.h"

namespace {

constexpr double kMinDate = -657434.0;  // 1 January 100
constexpr double kMaxDate = 2958465.0;  // 31 December 9999 (plus the last day's time)

// Days since 1970-01-01 for a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01, y becomes 1969,
  // era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of days_from_civil: it peels off the 400-year era, the year within it and the
// March-based month, then moves January and February back into the following calendar year. The
// adjustment for negative z makes the division round down, so doe stays non-negative.
void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

const int64_t kEpochOffset = days_from_civil(1899, 12, 30);  // DATE 0 in days since 1970

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, because it indexes the table; date_from_parts tests the month before it
// calls this.
int days_in_month(int y, int m) {
  static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : n[m - 1];
}

// Calendar day (days since 1899-12-30) and second of the day of a DATE, rounded to the
// nearest second.
void split(DATE dt, int64_t& day, int& second) {
  // Truncation, not floor, keeps the stored day number for negative dates: -1.25 gives day -1 and
  // 21600 seconds.
  double whole = std::trunc(dt);
  day = static_cast<int64_t>(whole);
  double frac = std::fabs(dt - whole);
  int64_t s = std::llround(frac * 86400.0);
  // A fraction such as 0.999999 rounds up to 86400 seconds, which is midnight of the next day.
  // Counting the day up is also right below zero, since the time runs forward there too.
  if (s >= 86400) {
    s -= 86400;
    ++day;
  }
  second = static_cast<int>(s);
}

// DATE as a point on a straight line of days (the fraction always forward), for
// arithmetic and ordering across the 1899 boundary.
double to_linear(DATE dt) {
  double whole = std::trunc(dt);
  return whole + std::fabs(dt - whole);
}

// Undoes to_linear: -0.75 has floor -1 and fraction 0.25, which gives the DATE -1.25.
DATE from_linear(double x) {
  double day = std::floor(x);
  double frac = x - day;
  return day >= 0 ? day + frac : day - frac;
}

}  // namespace

namespace platform::com {

int64_t days_from_date(int year, int month, int day) {
  return days_from_civil(year, month, day) - kEpochOffset;
}

bool date_from_parts(int year, int month, int day, int hour, int minute, int second, DATE* out) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return false;
  // The time moves a negative day further from zero: 06:00 on day -1 is -1 - 0.25. *out is written
  // only when all fields are in range.
  double days = static_cast<double>(days_from_date(year, month, day));
  double time = (hour * 3600 + minute * 60 + second) / 86400.0;
  *out = days >= 0 ? days + time : days - time;
  return true;
}

}  // namespace platform::com

COleDateTime COleDateTime::GetCurrentTime() {
  int64_t us = platform::clock().wall_us();
  // Rounds down for times before 1970 as well: -1 microsecond belongs to second -1, where plain
  // division would give 0.
  time_t secs = static_cast<time_t>(us >= 0 ? us / 1000000 : (us - 999999) / 1000000);
  return COleDateTime(secs);
}

COleDateTime::COleDateTime(time_t t) {
  struct tm lt {};
  if (!localtime_r(&t, &lt)) {
    m_status = invalid;
    return;
  }
  SetDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

COleDateTime::COleDateTime(const VARIANT& v) {
  if (v.vt == VT_DATE) {
    m_dt = v.date;
    CheckRange();
    return;
  }
  if (v.vt == VT_NULL) {
    m_status = null;
    return;
  }
  VARIANT t;
  VariantInit(&t);
  // `t` needs no VariantClear afterwards, since a VT_DATE owns nothing.
  if (FAILED(VariantChangeType(&t, &v, 0, VT_DATE))) {
    m_status = invalid;
    return;
  }
  m_dt = t.date;
  CheckRange();
}

void COleDateTime::CheckRange() {
  m_status = (m_dt >= kMinDate && m_dt < kMaxDate + 1.0 && !std::isnan(m_dt)) ? valid : invalid;
}

// Returns 0 on success and 1 when a field is out of range; the value is then reset to 0.0 and the
// status is invalid.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  DATE dt;
  if (!platform::com::date_from_parts(year, month, day, hour, minute, second, &dt)) {
    m_dt = 0.0;
    m_status = invalid;
    return 1;
  }
  m_dt = dt;
  m_status = valid;
  return 0;
}

bool COleDateTime::GetAsTm(struct tm& out) const {
  if (m_status != valid) return false;
  int64_t day;
  int second;
  split(m_dt, day, second);
  int y, m, d;
  civil_from_days(day + kEpochOffset, y, m, d);
  out = {};
  out.tm_year = y - 1900;
  out.tm_mon = m - 1;
  out.tm_mday = d;
  out.tm_hour = second / 3600;
  out.tm_min = second / 60 % 60;
  out.tm_sec = second % 60;
  // The second modulo keeps the weekday in 0 to 6 for negative days; day -7 gives 6, also a
  // Saturday.
  out.tm_wday = static_cast<int>(((day + 6) % 7 + 7) % 7);  // DATE 0 was a Saturday
  out.tm_yday = static_cast<int>(days_from_civil(y, m, d) - days_from_civil(y, 1, 1));
  out.tm_isdst = -1;
  return true;
}

// This getter and those below return -1 unless the status is valid.
int COleDateTime::GetYear() const {
  struct tm t;
  return GetAsTm(t) ? t.tm_year + 1900 : -1;
}
int COleDateTime::GetMonth() const {
  struct tm t;
  return GetAsTm(t) ? t.tm_mon + 1 : -1;
}
int COleDateTime::GetDay() const {
  struct tm t;
  return GetAsTm(t) ? t.tm_mday : -1;
}
int COleDateTime::GetHour() const {
  struct tm t;
  return GetAsTm(t) ? t.tm_hour : -1;
}
int COleDateTime::GetMinute() const {
  struct tm t;
  return GetAsTm(t) ? t.tm_min : -1;
}
int COleDateTime::GetSecond() const {
  struct tm t;
  return GetAsTm(t) ? t.tm_sec : -1;
}
// 1 is Sunday and 7 is Saturday.
int COleDateTime::GetDayOfWeek() const {
  struct tm t;
  return GetAsTm(t) ? t.tm_wday + 1 : -1;
}
int COleDateTime::GetDayOfYear() const {
  struct tm t;
  return GetAsTm(t) ? t.tm_yday + 1 : -1;
}

CString COleDateTime::Format(const char* format) const {
  if (m_status == null) return CString();
  struct tm t;
  if (!GetAsTm(t)) return CString("Invalid DateTime");
  if (!format || !*format) return CString();
  std::vector<char> buf(256);
  for (;;) {
    size_t n = std::strftime(buf.data(), buf.size(), format, &t);
    // strftime returns 0 both for a buffer that is too small and for an empty result, so the size
    // limit is what ends the loop when the format really produces nothing.
    if (n > 0 || buf.size() > 64 * 1024) return CString(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}

CString COleDateTime::Format() const {
  if (m_status != valid) return Format("");
  int64_t day;
  int second;
  split(m_dt, day, second);
  // Midnight shows the date alone and day 0 the time alone. The order matters for DATE 0.0, which
  // prints as 1899/12/30.
  if (second == 0) return Format("%Y/%m/%d");
  if (day == 0) return Format("%H:%M:%S");
  return Format("%Y/%m/%d %H:%M:%S");
}

// Raw doubles would sort wrongly below zero: -1.75 is 18:00 and -1.25 is 06:00 of the same day.
bool COleDateTime::operator<(const COleDateTime& o) const {
  return to_linear(m_dt) < to_linear(o.m_dt);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
  COleDateTime r;
  if (m_status != valid || span.GetStatus() != COleDateTimeSpan::valid) {
    // A null date stays null whatever the span's status; other unusable operands give invalid.
    r.m_status = m_status == null ? null : invalid;
    return r;
  }
  r = from_linear(to_linear(m_dt) + span.m_span);
  return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const {
  return *this + COleDateTimeSpan(-span.m_span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
  COleDateTimeSpan s;
  if (m_status != valid || other.m_status != valid) {
    s.m_status = COleDateTimeSpan::invalid;
    return s;
  }
  s.m_span = to_linear(m_dt) - to_linear(other.m_dt);
  return s;
}

namespace {
// Rounding the whole span once keeps its parts consistent: 1.5 days is 129600 seconds, read as 1
// day and 12 hours. Negative spans give parts that are negative or zero.
int64_t span_seconds(double span) { return std::llround(span * 86400.0); }
}  // namespace

LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(span_seconds(m_span) / 86400); }
LONG COleDateTimeSpan::GetHours() const {
  return static_cast<LONG>(span_seconds(m_span) / 3600 % 24);
}
LONG COleDateTimeSpan::GetMinutes() const {
  return static_cast<LONG>(span_seconds(m_span) / 60 % 60);
}
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(span_seconds(m_span) % 60); }
