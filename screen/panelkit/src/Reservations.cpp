/*
 * Turns stored plan fields (a date or weekday mask plus start and end times of day) into concrete
 * time intervals and judges them for validity, collisions and closeness to the clock. A plan is
 * either a single date or a weekly pattern, and nearly every method branches on IsSinglePlan.
 * Weekly plans become real intervals only when GetInPeriodTime lays them over a range.
 * ChkOverlapProgPair builds interval lists that way and compares them through
 * CTimeRect::GetOverlap, whose half-open rule therefore decides what counts as a collision.
 */
#include "panelkit/Reservations.h"

#include <algorithm>

#include "ReservationRules.h"
#include "platform/controls/message_box.h"

namespace {

CTime DateOf(CTime t) { return CTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0); }

CTime OnDate(CTime date, int hour, int minute, int second) {
  return CTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, minute, second);
}

// The message box is modal, so a failing IsProper does not return until the user dismisses it.
void Complain(const char* text) {
  ::MessageBox(nullptr, text, platform::ui::app_title().c_str(), MB_OK);
}

const char* const kWeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

// Steps the calendar day rather than adding 86400 seconds, so the local time of day survives a
// clock change. It relies on CTime normalising a day outside the month: day 31 + 1 rolls into the
// next month, and day 1 - 1 into the previous one.
CTime AddDays(CTime t, int days) {
  return CTime(t.GetYear(), t.GetMonth(), t.GetDay() + days, t.GetHour(), t.GetMinute(),
               t.GetSecond());
}

// ---- CTimeRect -----------------------------------------------------------------------------

CTimeRect::CTimeRect() : Begin(CTime::GetCurrentTime()), End(Begin) {}

// Stores the intersection of a and b in this object, which stays unchanged when there is none.
// Intervals that merely touch do not overlap: 10:00-11:00 and 11:00-12:00 give end == begin and
// return false.
bool CTimeRect::GetOverlap(const CTimeRect& a, const CTimeRect& b) {
  // Both ends are computed before either member is written, so a or b may be this object itself.
  const CTime begin = std::max(a.Begin, b.Begin), end = std::min(a.End, b.End);
  if (end <= begin) return false;
  Begin = begin;
  End = end;
  return true;
}

// Empty means zero length at the current moment, not a zero time; such an interval overlaps
// nothing.
void CTimeRect::SetRectEmpty() { Begin = End = CTime::GetCurrentTime(); }

CTime CTimeRect::CenterPoint() const {
  return Begin + CTimeSpan((End - Begin).GetTotalSeconds() / 2);
}

CTimeRect& CTimeRect::operator+=(const CTimeSpan& d) {
  Begin += d;
  End += d;
  return *this;
}

CTimeRect& CTimeRect::operator-=(const CTimeSpan& d) {
  Begin -= d;
  End -= d;
  return *this;
}

CString CTimeRect::GetStr() const { return CTime2Str(Begin) + " - " + CTime2Str(End); }

CString CTimeRect::CTime2Str(CTime t) { return t.Format("%y,%m/%d(%a) %H:%M:%S"); }

CTime CTimeRect::GetYMD(CTime t) { return DateOf(t); }

CTime CTimeRect::GetYMDH(CTime t) { return OnDate(t, t.GetHour(), 0, 0); }

// Compares dates only, so a time earlier today is not yet a past day.
bool CTimeRect::IsPastDay(CTime t) { return GetYMD(t) < GetYMD(CTime::GetCurrentTime()); }

bool CTimeRect::IsPast(CTime t) { return t < CTime::GetCurrentTime(); }

// ---- CGProg --------------------------------------------------------------------------------

void CGProg::SetTime(CTime begin, CTime end) {
  // A weekly plan keeps its weekday mask and takes only the times of day. Seconds and the end's
  // date are never stored; GetEndTime works out the end day again.
  if (IsSinglePlan()) {
    Year = static_cast<uint16_t>(begin.GetYear());
    Month = static_cast<uint8_t>(begin.GetMonth());
    DayOrWeekMask = static_cast<uint8_t>(begin.GetDay());
  }
  BeginHour = static_cast<uint8_t>(begin.GetHour());
  BeginMinute = static_cast<uint8_t>(begin.GetMinute());
  EndHour = static_cast<uint8_t>(end.GetHour());
  EndMinute = static_cast<uint8_t>(end.GetMinute());
}

CTime CGProg::GetBeginTime() const {
  if (IsSinglePlan()) return CTime(Year, Month, DayOrWeekMask, BeginHour, BeginMinute, 0);
  // A weekly plan has no date of its own, so a fixed day carries its time of day; only the hour
  // and minute mean anything to callers.
  return CTime(1971, 1, 1, BeginHour, BeginMinute, 0);
}

CTime CGProg::GetEndTime() const {
  const CTime b = GetBeginTime();
  CTime e = OnDate(b, EndHour, EndMinute, 0);
  // An end not later than the begin belongs to the next day: 23:30 to 00:15 lasts 45 minutes, and
  // equal times give a full day.
  if (b >= e) e = AddDays(e, 1);
  return e;
}

void CGProg::GetTime(CTime* begin, CTime* end) const {
  if (begin) *begin = GetBeginTime();
  if (end) *end = GetEndTime();
}

CTimeRect CGProg::GetTime() const { return CTimeRect(GetBeginTime(), GetEndTime()); }

CString CGProg::GetStrPattern() const {
  if (IsSinglePlan()) return GetBeginTime().Format("%Y/%m/%d");
  // Bit 7 names no weekday, so it is masked off before testing for all seven days.
  if ((DayOrWeekMask & 0x7F) == 0x7F) return "毎日";
  CString text = "毎週 ";
  for (int d = 0; d < 7; ++d)
    if (DayOrWeekMask & (1 << d)) text += kWeekdayNames[d];
  return text;
}

CString CGProg::GetStrTime() const {
  return GetBeginTime().Format("%H:%M") + " - " + GetEndTime().Format("%H:%M");
}

CString CGProg::GetStr() const {
  CString first = CString::Formatted("%s SlotNo[%02d]", "", SlotNo);
  return CString::Formatted("%s Time[%s]", first.c_str(), GetTime().GetStr().c_str());
}

void CGProg::SetWeekly(int mask) {
  Year = 0;
  Month = 0;
  DayOrWeekMask = static_cast<uint8_t>(mask & 0xFF);
}

// Values 0 to 6 are a weekday index with 0 for Sunday; any other value is a mask that matches if
// it shares a bit with the plan's. So 6 asks for Saturday, while 0x41 asks for Sunday or Saturday.
bool CGProg::IsWeekly(int d) const {
  if (d >= 0 && d <= 6) return (DayOrWeekMask >> d) & 1;
  return (d & DayOrWeekMask) != 0;
}

bool CGProg::SetKind(int kind) {
  switch (kind) {
    case 0: OperationCode = 1, SourceCode = 1; return true;
    case 1: OperationCode = 1, SourceCode = 2; return true;
    case 2: OperationCode = 1, SourceCode = 3; return true;
    // SourceCode keeps its old value here; GetKind recognises this kind by OperationCode alone.
    case 3: OperationCode = 3; return true;
    case 4: OperationCode = 2, SourceCode = 3; return true;
    default: return false;
  }
}

// Inverse of SetKind, but it also tells apart combinations SetKind cannot produce (5 to 8). Those
// and -1 leave the text empty, and IsProper rejects them.
int CGProg::GetKind(CString* text) const {
  int kind = -1;
  if (OperationCode == 3)
    kind = 3;
  else if (OperationCode == 1 && SourceCode == 1)
    kind = 0;
  else if (OperationCode == 1 && SourceCode == 2)
    kind = 1;
  else if (OperationCode == 1 && SourceCode == 3)
    kind = 2;
  else if (OperationCode == 2 && SourceCode == 3)
    kind = 4;
  else if (OperationCode == 1 && SourceCode == 7)
    kind = 5;
  else if (OperationCode == 2 && SourceCode == 1)
    kind = 6;
  else if (OperationCode == 2 && SourceCode == 2)
    kind = 7;
  else if (OperationCode == 2 && SourceCode == 7)
    kind = 8;
  if (text) {
    static const char* const kTexts[5] = {"CD再生", "MD再生", "FM音声受信", "パーソナルタイマー",
                                          "FM⇒MD録音"};
    text->Empty();
    if (kind >= 0 && kind <= 4) *text = kTexts[kind];
  }
  return kind;
}

// Stops at the first broken rule, so at most one message appears per call.
bool CGProg::IsProper() const {
  if (SlotNo < 1 || SlotNo > 8) {
    Complain("Unknow Error! CGProg\nスロット番号が不正");
    return false;
  }
  if (XrlMailFlag && GetKind(nullptr) != 3) {
    Complain("Unknow Error! CGProg\nXRL以外にXRLメールフラグが設定されている");
    return false;
  }
  const int kind = GetKind(nullptr);
  if (kind < 0 || kind > 4) {
    Complain("Unknow Error! CGProg\n予約種類が不正");
    return false;
  }
  // A weekly plan must run on at least one weekday (bit 7 names none).
  if (!IsSinglePlan() && (DayOrWeekMask & 0x7F) == 0) {
    Complain("Unknow Error! CGProg\n曜日が設定されていない");
    return false;
  }
  return true;
}

// ---- CGProgLog -----------------------------------------------------------------------------

void CGProgLog::GetLogTime(CTime* begin, CTime* end) const {
  if (begin) *begin = LogBegin;
  if (end) *end = LogEnd;
}

CString CGProgLog::GetLogStrState() const {
  if (LogState == 0) return "実行済み";
  if (LogState == 1) return "実行エラー";
  return "";
}

CString CGProgLog::GetLogBeginDay() const { return LogBegin.Format("%Y/%m/%d"); }

CString CGProgLog::GetLogStrTime() const {
  return LogBegin.Format("%H:%M") + " - " + LogEnd.Format("%H:%M");
}

CString CGProgLog::GetLogStr() const {
  CString first = CString::Formatted("%s SlotNo[%02d]", "", SlotNo);
  return CString::Formatted("%s Time[%s]", first.c_str(),
                            CTimeRect(LogBegin, LogEnd).GetStr().c_str());
}

bool CGProgLog::IsProper() const {
  if (!CGProg::IsProper()) return false;
  if (LogBegin >= LogEnd) {
    Complain("Unknow Error! CGProgLog\n開始終了時刻の順序が不正");
    return false;
  }
  // The limit is exclusive: 23:59:59 passes, exactly 24 hours does not.
  if ((LogEnd - LogBegin).GetTotalSeconds() >= 86400) {
    Complain("Unknow Error! CGProgLog\n開始から終了までの時間が規定値を超えている");
    return false;
  }
  return true;
}

// ---- Rules ---------------------------------------------------------------------------------

CTimeRect CGProgLog2CTimeRect(const CGProgLog& log) { return CTimeRect(log.LogBegin, log.LogEnd); }

bool GetInPeriodTime(const CGProg& prog, const CTimeRect& range, std::vector<CTimeRect>* out) {
  out->clear();
  const CTimeRect t = prog.GetTime();
  if (prog.IsSinglePlan()) {
    CTimeRect o;
    // The overlap serves only as a test; the plan's full interval is stored, not the part clipped
    // to the range.
    if (o.GetOverlap(t, range)) out->push_back(t);
    return !out->empty();
  }
  const CTime date = DateOf(range.Begin);
  // The occurrence of the day before the range's first day, which may run into it; each
  // later one a calendar day on, so daylight saving does not move the times of day.
  for (int day = -1;; ++day) {
    const CTime d = AddDays(date, day);
    CTime b = OnDate(d, t.Begin.GetHour(), t.Begin.GetMinute(), t.Begin.GetSecond());
    CTime e = OnDate(d, t.End.GetHour(), t.End.GetMinute(), t.End.GetSecond());
    if (e <= b) e = AddDays(e, 1);
    // This is the loop's only exit, so it must come before the weekday test; otherwise a plan with
    // no matching day would never end.
    if (b >= range.End) break;
    const CTimeRect occ(b, e);
    CTimeRect o;
    // GetDayOfWeek counts from 1 for Sunday, while the mask's bits start at 0. The weekday is that
    // of the start, so a Monday plan from 23:00 to 01:00 still counts as Monday's after midnight.
    if (prog.IsWeekly(b.GetDayOfWeek() - 1) && o.GetOverlap(occ, range)) out->push_back(occ);
  }
  return !out->empty();
}

namespace {

bool AnyOverlap(const std::vector<CTimeRect>& a, const std::vector<CTimeRect>& b) {
  for (const CTimeRect& x : a)
    for (const CTimeRect& y : b) {
      CTimeRect o;
      if (o.GetOverlap(x, y)) return true;
    }
  return false;
}

}  // namespace

int ChkOverlapProgPair(const CGProg& a, const CGProg& b, CTimeSpan margin) {
  std::vector<CTimeRect> A, B;
  if (a.IsSinglePlan() && b.IsSinglePlan()) {
    A.push_back(a.GetTime());
    B.push_back(b.GetTime());
  } else if (a.IsSinglePlan() || b.IsSinglePlan()) {
    const CGProg& s = a.IsSinglePlan() ? a : b;
    const CGProg& w = a.IsSinglePlan() ? b : a;
    A.push_back(s.GetTime());
    CTimeRect r = s.GetTime();
    // A day is added around the single plan so that weekly occurrences near it, not just those
    // overlapping it, reach the margin test below.
    r.InflateRect(CTimeSpan(86400));
    GetInPeriodTime(w, r, &B);
  } else {
    const CTime start(1971, 1, 1, 0, 0, 0);
    // Seven consecutive days hold each weekday once, enough to compare two repeating patterns. An
    // occurrence running in from the day before is included too, so a Thursday plan past midnight
    // meets a Friday one.
    const CTimeRect week(start, AddDays(start, 7));
    GetInPeriodTime(a, week, &A);
    GetInPeriodTime(b, week, &B);
  }
  if (AnyOverlap(A, B)) return -1;
  const int64_t m = margin.GetTotalSeconds();
  // Each side takes half the margin, rounded up. With 120 seconds both grow by 60, so a 60-second
  // gap now overlaps, while a gap of exactly 120 only touches and passes.
  const CTimeSpan h(m / 2 + m % 2);
  for (CTimeRect& r : A) r.InflateRect(h);
  for (CTimeRect& r : B) r.InflateRect(h);
  if (AnyOverlap(A, B)) return -2;
  return 0;
}

int ChkProgStartTime(const CGProg& prog) {
  if (!prog.IsSinglePlan()) return 0;
  const CTime now = CTime::GetCurrentTime();
  const CTime b = prog.GetBeginTime();
  if (CTimeRect::IsPast(b)) return -1;
  // Times are 64-bit here: the limit is 1 January of the year after next, with no cap.
  if (b >= CTime(now.GetYear() + 2, 1, 1, 0, 0, 0)) return -2;
  // The narrower limit must be tested first: a start 100 seconds ahead gives -3, 200 seconds gives
  // 1, and exactly 300 gives 0.
  if (b < now + CTimeSpan(180)) return -3;
  if (b < now + CTimeSpan(300)) return 1;
  return 0;
}
