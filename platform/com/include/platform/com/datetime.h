// The class library's date-time value: a DATE (days since 30 December 1899, the time of
// day as the fraction; before that day the fraction still counts forward from midnight,
// so -1.25 is 29 December 1899 06:00) and a status word (valid 0, invalid 1, null 2).
// Valid dates run from 1 January 100 to 31 December 9999; times resolve to the second.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/com/variant.h"
#include "platform/cstring.h"

class COleDateTimeSpan;

class COleDateTime {
 public:
  enum DateTimeStatus : int32_t { valid = 0, invalid = 1, null = 2 };

  // The current local date and time (from the process's clock), to the second.
  static COleDateTime GetCurrentTime();

  COleDateTime() = default;  // 0.0, valid
  COleDateTime(DATE dt) : m_dt(dt) { CheckRange(); }
  // From a variant convertible to a date; invalid when it is not.
  COleDateTime(const VARIANT& v);
  // From seconds since 1970 UTC, in local time.
  explicit COleDateTime(time_t t);
  COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
  }

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }
  operator DATE() const { return m_dt; }

  // Sets the value and returns 0; on a date or time out of range the status becomes
  // invalid and 1 is returned.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  int SetTime(int hour, int minute, int second) {
    return SetDateTime(1899, 12, 30, hour, minute, second);
  }

  // Parts of the value; -1 unless the status is valid. Day of week 1 = Sunday.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;
  int GetDayOfYear() const;

  // strftime-style text (%Y %m %d %H %M %S %y %b %B %a %A %j %p %I %c %x %X %%...).
  // "" for a null value, "Invalid DateTime" for an invalid one.
  CString Format(const char* format) const;
  // "YYYY/MM/DD HH:MM:SS"; the date alone when the time is midnight, the time alone
  // when the day is 30 December 1899.
  CString Format() const;

  // Broken-down form (tm_year from 1900, tm_mon from 0, tm_wday, tm_yday); false
  // unless valid.
  bool GetAsTm(struct tm& out) const;

  COleDateTime& operator=(DATE dt) {
    m_dt = dt;
    m_status = valid;
    CheckRange();
    return *this;
  }

  bool operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
  bool operator!=(const COleDateTime& o) const { return !(*this == o); }
  bool operator<(const COleDateTime& o) const;
  bool operator>(const COleDateTime& o) const { return o < *this; }
  bool operator<=(const COleDateTime& o) const { return !(o < *this); }
  bool operator>=(const COleDateTime& o) const { return !(*this < o); }

  COleDateTime operator+(const COleDateTimeSpan& span) const;
  COleDateTime operator-(const COleDateTimeSpan& span) const;
  COleDateTimeSpan operator-(const COleDateTime& other) const;

  DATE m_dt = 0.0;
  DateTimeStatus m_status = valid;

 private:
  void CheckRange();
};

// A length of time in days (fraction = time of day).
class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus : int32_t { valid = 0, invalid = 1, null = 2 };
  COleDateTimeSpan() = default;
  COleDateTimeSpan(double days) : m_span(days) {}
  COleDateTimeSpan(LONG days, int hours, int minutes, int seconds)
      : m_span(days + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0) {}

  DateTimeSpanStatus GetStatus() const { return m_status; }
  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const { return m_span * 24; }
  double GetTotalMinutes() const { return m_span * 1440; }
  double GetTotalSeconds() const { return m_span * 86400; }
  // Whole parts, rounded to the second.
  LONG GetDays() const;
  LONG GetHours() const;
  LONG GetMinutes() const;
  LONG GetSeconds() const;

  double m_span = 0.0;
  DateTimeSpanStatus m_status = valid;
};

namespace platform::com {
// Days since 30 December 1899 for a calendar date (no range check).
int64_t days_from_date(int year, int month, int day);
// DATE for a valid date and time, false when any part is out of range.
bool date_from_parts(int year, int month, int day, int hour, int minute, int second, DATE* out);
}  // namespace platform::com
