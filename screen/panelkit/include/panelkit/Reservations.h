// Time ranges, timer reservations and execution logs of the reservation screen, passed by
// value across the library's boundary. Times are local calendar times of one second.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/archive/time.h"
#include "platform/cstring.h"

// A half-open range: TimeInRect takes Begin as inside and End as outside, so a range ending at
// 10:00 and one starting at 10:00 share no instant. Neither the constructor nor the setters put
// the two ends in order.
class CTimeRect {
 public:
  CTimeRect();
  CTimeRect(CTime begin, CTime end) : Begin(begin), End(end) {}
  CTimeRect(const CTimeRect&) = default;
  CTimeRect& operator=(const CTimeRect&) = default;
  virtual ~CTimeRect() = default;

  CTime GetBegin() const { return Begin; }
  void SetBegin(CTime t) { Begin = t; }
  CTime GetEnd() const { return End; }
  void SetEnd(CTime t) { End = t; }
  CTimeSpan GetSpan() const { return End - Begin; }
  // The intersection into this range; false (this unchanged) when they do not overlap.
  bool GetOverlap(const CTimeRect& a, const CTimeRect& b);
  bool IsRectEmpty() const { return Begin == End; }
  void SetRectEmpty();
  // Moves both ends, so the span grows by twice d: 10:00 to 11:00 inflated by five minutes becomes
  // 9:55 to 11:05.
  void InflateRect(CTimeSpan d) {
    Begin -= d;
    End += d;
  }
  CTime CenterPoint() const;
  bool TimeInRect(CTime t) const { return Begin <= t && t < End; }
  CTimeRect operator+(CTimeSpan d) const { return CTimeRect(Begin + d, End + d); }
  CTimeRect operator-(CTimeSpan d) const { return CTimeRect(Begin - d, End - d); }
  CTimeRect& operator+=(const CTimeSpan& d);
  CTimeRect& operator-=(const CTimeSpan& d);
  CString GetStr() const;
  static CString CTime2Str(CTime t);
  static CTime GetYMD(CTime t);
  static CTime GetYMDH(CTime t);
  static bool IsPastDay(CTime t);
  static bool IsPast(CTime t);

  CTime Begin;
  CTime End;
};

// The same local date a number of calendar days later (midnight stays midnight across a
// change of daylight saving).
CTime AddDays(CTime t, int days);

// One reservation, either for a single date or repeated weekly; IsSinglePlan tells which, and must
// be asked before DayOrWeekMask is read.
class CGProg {
 public:
  CGProg() = default;
  CGProg(const CGProg&) = default;
  CGProg& operator=(const CGProg&) = default;
  virtual ~CGProg() = default;

  int GetSlotNo() const { return SlotNo; }
  void SetSlotNo(int n) { SlotNo = n; }
  void SetTime(CTime begin, CTime end);
  CTime GetBeginTime() const;
  CTime GetEndTime() const;
  void GetTime(CTime* begin, CTime* end) const;
  CTimeRect GetTime() const;
  CString GetStrPattern() const;
  CString GetStrTime() const;
  CString GetStr() const;
  void SetWeekly(int mask);
  int GetWeekly() const { return DayOrWeekMask; }
  bool IsWeekly(int d) const;
  // Weekly only when Year and Month are both zero and DayOrWeekMask is not. A default-made
  // reservation, all zero, therefore counts as single.
  bool IsSinglePlan() const { return Year != 0 || Month != 0 || DayOrWeekMask == 0; }
  bool SetKind(int kind);
  int GetKind(CString* text) const;
  bool IsXRLMail() const { return XrlMailFlag; }
  bool IsProper() const;

  // Stays -1 until a slot number is given.
  int32_t SlotNo = -1;
  int32_t Reserved1 = 0;
  int32_t OperationCode = 0;
  uint8_t BeginHour = 0;
  uint8_t BeginMinute = 0;
  uint8_t EndHour = 0;
  uint8_t EndMinute = 0;
  uint16_t Year = 0;
  uint8_t Month = 0;
  // Day of the month for a dated reservation, weekday mask for a weekly one.
  uint8_t DayOrWeekMask = 0;
  int32_t Reserved2 = 0;
  int32_t SourceCode = 0;
  int32_t Reserved3[3] = {0, 0, 0};
  bool XrlMailFlag = false;
};

// Being a CGProg, a log can go wherever a reservation is read, as the balloon does to pick its
// kind icon.
class CGProgLog : public CGProg {
 public:
  CGProgLog() = default;
  CGProgLog(const CGProgLog&) = default;
  CGProgLog& operator=(const CGProgLog&) = default;
  ~CGProgLog() override = default;

  int GetLogState() const { return LogState; }
  // Sets only the logged times; the reservation times inherited from CGProg stay as they are.
  void SetLogTime(const CTimeRect& r) {
    LogBegin = r.Begin;
    LogEnd = r.End;
  }
  void GetLogTime(CTime* begin, CTime* end) const;
  CString GetLogStrState() const;
  CString GetLogBeginDay() const;
  CString GetLogStrTime() const;
  CString GetLogStr() const;
  // Hides CGProg::IsProper, which is not virtual: a call through a CGProg pointer or reference
  // runs the base check even on a log.
  bool IsProper() const;

  int32_t LogState = -1;
  CTime LogBegin;
  CTime LogEnd;
};
