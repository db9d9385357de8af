// A fixed time zone and a virtual "now" for the tests of times.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "panelkit/Reservations.h"
#include "platform/clock.h"

namespace panelkit_test {

class Zone {
 public:
  explicit Zone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// "Now" is the given local time for as long as it lives.
class Now {
 public:
  explicit Now(CTime t) : clock_(1'000'000, int64_t{t.GetTime()} * 1'000'000) {
    platform::set_clock(&clock_);
  }
  ~Now() { platform::set_clock(nullptr); }
  platform::VirtualClock& clock() { return clock_; }

 private:
  platform::VirtualClock clock_;
};

inline CGProg Single(int slot, CTime begin, CTime end, int kind = 0) {
  CGProg p;
  p.SetSlotNo(slot);
  p.SetKind(kind);
  p.SetTime(begin, end);
  return p;
}

inline CGProg Weekly(int slot, int mask, int bh, int bm, int eh, int em, int kind = 0) {
  CGProg p;
  p.SetSlotNo(slot);
  p.SetKind(kind);
  p.SetWeekly(mask);
  p.SetTime(CTime(2000, 1, 1, bh, bm, 0), CTime(2000, 1, 1, eh, em, 0));
  return p;
}

}  // namespace panelkit_test
