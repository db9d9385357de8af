/*
 * Turns moments and spans into calendar parts and text. A CTime is held as seconds in time_; its
 * getters and Format go through local(), which converts afresh on each call and so follows the
 * zone in force, while FormatGmt converts to UTC. Both of those formatters end in format_tm,
 * whereas CTimeSpan::Format expands its few codes itself.
 */
#include "platform/archive/time.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"

namespace {

CString format_tm(const std::tm& tm, const char* format) {
  if (!format || !*format) return {};
  std::string buf(128, '\0');
  // strftime answers 0 both for a buffer that is too small and for an empty result, so the tries
  // are bounded: 128, 512, 2048 and so on up to 131072 bytes, then an empty text.
  for (int tries = 0; tries < 6; ++tries) {
    const size_t n = std::strftime(buf.data(), buf.size(), format, &tm);
    if (n > 0) return CString(buf.substr(0, n));
    buf.resize(buf.size() * 4);  // too small, or an empty result: try once more with room
  }
  return {};
}

}  // namespace

CString CTimeSpan::Format(const char* format) const {
  CString out;
  if (!format) return out;
  char part[32];
  for (const char* p = format; *p; ++p) {
    // A lone % at the end is copied as it stands; testing p[1] first keeps the ++p below from
    // stepping onto the terminator.
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'D': std::snprintf(part, sizeof part, "%ld", static_cast<long>(GetDays())); break;
      case 'H': std::snprintf(part, sizeof part, "%02d", GetHours()); break;
      case 'M': std::snprintf(part, sizeof part, "%02d", GetMinutes()); break;
      case 'S': std::snprintf(part, sizeof part, "%02d", GetSeconds()); break;
      case '%': std::snprintf(part, sizeof part, "%%"); break;
      default: std::snprintf(part, sizeof part, "%%%c", *p); break;
    }
    out += part;
  }
  return out;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = dst;
  time_ = std::mktime(&tm);
}

CTime CTime::GetCurrentTime() {
  const int64_t us = platform::clock().wall_us();
  // Rounds down before 1970 too: -1 microsecond gives second -1, where plain division would give
  // 0.
  return static_cast<time_t>(us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000));
}

std::tm CTime::local() const {
  std::tm tm{};
  tzset();  // follow a TZ changed since the last conversion
  localtime_r(&time_, &tm);
  return tm;
}

int CTime::GetYear() const { return local().tm_year + 1900; }
int CTime::GetMonth() const { return local().tm_mon + 1; }
int CTime::GetDay() const { return local().tm_mday; }
int CTime::GetHour() const { return local().tm_hour; }
int CTime::GetMinute() const { return local().tm_min; }
int CTime::GetSecond() const { return local().tm_sec; }
int CTime::GetDayOfWeek() const { return local().tm_wday + 1; }

CString CTime::Format(const char* format) const { return format_tm(local(), format); }

CString CTime::FormatGmt(const char* format) const {
  std::tm tm{};
  gmtime_r(&time_, &tm);
  return format_tm(tm, format);
}
