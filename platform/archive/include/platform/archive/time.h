// The class library's time types: CTime, seconds since 1970-01-01 00:00 UTC shown in
// local time (the C runtime's conversions and the TZ setting), and CTimeSpan, signed
// seconds. "Now" comes from the platform clock, so tests run it on the virtual clock.
// Archives store a CTime as 32-bit seconds (archive.h).
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/cstring.h"
#include "platform/types.h"

class CTimeSpan {
 public:
  CTimeSpan() = default;
  CTimeSpan(int64_t seconds) : span_(seconds) {}
  CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : span_(((int64_t{days} * 24 + hours) * 60 + minutes) * 60 + seconds) {}

  int64_t GetTotalSeconds() const { return span_; }
  int64_t GetTotalMinutes() const { return span_ / 60; }
  int64_t GetTotalHours() const { return span_ / 3600; }
  LONG GetDays() const { return static_cast<LONG>(span_ / 86400); }
  int GetHours() const { return static_cast<int>(span_ / 3600 % 24); }
  int GetMinutes() const { return static_cast<int>(span_ / 60 % 60); }
  int GetSeconds() const { return static_cast<int>(span_ % 60); }

  // "%D" days, "%H" hours (00-23), "%M" minutes, "%S" seconds, "%%" a percent sign.
  CString Format(const char* format) const;

  CTimeSpan operator+(CTimeSpan o) const { return span_ + o.span_; }
  CTimeSpan operator-(CTimeSpan o) const { return span_ - o.span_; }
  CTimeSpan operator-() const { return -span_; }
  CTimeSpan& operator+=(CTimeSpan o) {
    span_ += o.span_;
    return *this;
  }
  CTimeSpan& operator-=(CTimeSpan o) {
    span_ -= o.span_;
    return *this;
  }
  auto operator<=>(const CTimeSpan&) const = default;

 private:
  int64_t span_ = 0;
};

class CTime {
 public:
  CTime() = default;
  CTime(time_t t) : time_(t) {}
  // Local date and time; `dst` -1 lets the runtime decide whether daylight saving
  // applies. Out-of-range parts are carried over as mktime does.
  CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);

  // The platform clock's "now", in whole seconds.
  static CTime GetCurrentTime();

  time_t GetTime() const { return time_; }
  // Local time parts.
  int GetYear() const;
  int GetMonth() const;  // 1-12
  int GetDay() const;    // 1-31
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday ... 7 = Saturday
  // strftime of the local time ("%Y%m%d%H%M%S").
  CString Format(const char* format) const;
  // strftime of the time in UTC.
  CString FormatGmt(const char* format) const;

  CTime operator+(CTimeSpan d) const { return time_ + d.GetTotalSeconds(); }
  CTime operator-(CTimeSpan d) const { return time_ - d.GetTotalSeconds(); }
  CTimeSpan operator-(CTime o) const { return static_cast<int64_t>(time_ - o.time_); }
  CTime& operator+=(CTimeSpan d) {
    time_ += d.GetTotalSeconds();
    return *this;
  }
  CTime& operator-=(CTimeSpan d) {
    time_ -= d.GetTotalSeconds();
    return *this;
  }
  auto operator<=>(const CTime&) const = default;

 private:
  std::tm local() const;
  time_t time_ = 0;
};
