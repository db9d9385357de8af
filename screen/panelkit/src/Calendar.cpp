// The calendar of reservations: its rows of days, the bars of reservations and logs in
// them, the glyphs of its numbers, and the dragging of a reservation's bar.
#include <algorithm>
#include <set>

#include "ReservationRules.h"
#include "ScreenDefReader.h"
#include "ScreenItems.h"
#include "ScreenWnd.h"
#include "platform/ui/pictures.h"

namespace {

// Width in pixels of the date label at the left of each row. The time axis starts right of it, so
// TimeToX and XToTime work relative to this offset and their callers add or subtract it.
constexpr int kLabelWidth = 111;
constexpr int64_t kMaxLength = 86340;  // 23 hours 59 minutes

CTime DayOf(CTime t) { return CTimeRect::GetYMD(t); }

// Takes the date from the first argument and the time of day from the second, which lets a daily
// window move to another date unchanged.
CTime OnDate(CTime date, CTime time) {
  return CTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
               time.GetSecond());
}

// Whole calendar days from the date of a to the date of b.
int DaysBetween(CTime a, CTime b) {
  // Half a day is added before dividing, away from zero, because a local day lasts 23 or 25 hours
  // when daylight saving changes. A 23-hour gap gives (82800 + 43200) / 86400 = 1, where plain
  // division would give 0.
  const int64_t s = (DayOf(b) - DayOf(a)).GetTotalSeconds();
  return static_cast<int>((s + (s >= 0 ? 43200 : -43200)) / 86400);
}

bool SameDay(CTime a, CTime b) { return DayOf(a) == DayOf(b); }

HCURSOR LibraryCursor(UINT id) { return ::LoadCursor("PanelKit", MAKEINTRESOURCE(id)); }

void Frame(CDibPicture* surface, const RECT& r, COLORREF c) {
  // The four one-pixel edges lie inside r, whose right and bottom are exclusive.
  FillBlend(surface, RECT{r.left, r.top, r.right, r.top + 1}, c, 256, true);
  FillBlend(surface, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c, 256, true);
  FillBlend(surface, RECT{r.left, r.top, r.left + 1, r.bottom}, c, 256, true);
  FillBlend(surface, RECT{r.right - 1, r.top, r.right, r.bottom}, c, 256, true);
}

}  // namespace

// ---- Glyphs ----------------------------------------------------------------------------------

CGBmpText::CGBmpText(const CString& prefix) {
  for (int code = 0; code < 256; ++code) {
    CString name;
    // Codes other than digits and the slash keep an empty name, so they all try the same file, the
    // prefix followed by ".bmp". A code whose image fails to load keeps a null entry, which Draw
    // shows as a box.
    if (code >= '0' && code <= '9') name = CString(static_cast<char>(code));
    if (code == '/') name = "slash";
    auto image = std::make_unique<CMaskImage>();
    if (image->Load(prefix + name + ".bmp")) glyphs_[code] = std::move(image);
  }
}

void CGBmpText::Draw(CDibPicture* surface, COLORREF colour, const CString& text, RECT box,
                     int hAlign, int vAlign) {
  // The whole text is measured first, since AlignBox needs the total size. A missing glyph counts
  // as 16 by 16, the same size as the frame drawn in its place below, so measuring and drawing
  // agree.
  int width = 0, height = 0;
  for (unsigned char c : text) {
    const CMaskImage* g = glyphs_[c].get();
    width += g ? g->Width() : 16;
    height = std::max(height, g ? g->Height() : 16);
  }
  POINT p = AlignBox(width, height, box, hAlign, vAlign);
  // Reading the characters as unsigned char keeps codes above 127 from becoming negative indexes
  // into glyphs_.
  for (unsigned char c : text) {
    if (CMaskImage* g = glyphs_[c].get()) {
      g->SetColor(colour);
      g->Draw(surface, p.x, p.y);
      p.x += g->Width();
    } else {
      Frame(surface, RECT{p.x, p.y, p.x + 16, p.y + 16}, colour);
      p.x += 16;
    }
  }
}

// ---- CGItemCal -------------------------------------------------------------------------------

CGItemCal::CGItemCal(CGMainScreen* screen, CScreenDefReader* reader) : CGItem(screen) {
  owner_ = this;
  // Steps back from today to the configured first day of the week. GetDayOfWeek counts from 1 for
  // Sunday, so the setting is compared with a number from 0 to 6.
  CTime d = DayOf(CTime::GetCurrentTime());
  while (d.GetDayOfWeek() - 1 != screen->GetCalendarBeginWeek()) d = AddDays(d, -1);
  // range_ describes the first row only; AssignDays derives the other rows by shifting it. It
  // starts as one whole day, midnight to midnight.
  range_ = CTimeRect(d, AddDays(d, 1));
  CStringArray w;
  int view = 0;
  while (ReadLine(reader, &w, &view)) {
    if (w[0] == "BMPTEXT") {
      glyphs_ = std::make_unique<CGBmpText>(GetPictureFolder() + w[1]);
    } else if (w[0] == "BMPWEEK") {
      const CString path = GetPictureFolder() + w[1];
      // The entry is added before loading, so a picture that fails still occupies its place and
      // later ones stay matched to their weekdays. The order of the BMPWEEK lines therefore
      // matters: the first belongs to Sunday.
      weekImages_.push_back(std::make_unique<CMaskImage>());
      if (!weekImages_.back()->Load(path)) ScreenMessage(path, "Error");
    }
  }
  Create(screen->Background(), 0, 0, 10, 10);
  if (!defaultToolTip_.IsEmpty()) SetToolTip(defaultToolTip_);
}

// The calendar owns its rows through raw pointers and deletes them here and in LayoutDays.
CGItemCal::~CGItemCal() {
  drag_.reset();
  for (CGItemCalDay* d : days_) delete d;
  days_.clear();
}

void CGItemCal::GetClassNameList(CStringArray* list) const {
  CItem::GetClassNameList(list);
  list->push_back("CGItemCal");
}

void CGItemCal::OnCreate() { LayoutDays(); }
void CGItemCal::OnRectChange() { LayoutDays(); }
void CGItemCal::OnColorChange() { Invalidate(nullptr, false); }

void CGItemCal::OnViewChange(int view) {
  ApplyView(view);
  Invalidate(nullptr, false);
}

// Throws away every row and builds as many as fit, so row pointers kept from before a size change
// are no longer valid. The new rows get their days from AssignDays at the end.
void CGItemCal::LayoutDays() {
  for (CGItemCalDay* d : days_) delete d;
  days_.clear();
  const int h = Height(), w = Width();
  // The first 14 pixels are left for the hour numbers; rows are 24 high with gaps of 10. A height
  // of 243 gives seven rows, the last from 218 to 242, while at 242 that row is dropped.
  for (int top = 14; top < h - 24; top += 34) {
    auto* row = new CGItemCalDay(this);
    row->Create(this, 0, 0, 10, 10);
    row->SetRect(0, top, w, top + 24);
    days_.push_back(row);
  }
  AssignDays();
}

// Row i shows the first row's window moved on by i days. SetTimeRect also rebuilds the row's bars,
// so calling this with range_ unchanged serves to refresh them from the program and log lists.
void CGItemCal::AssignDays() {
  for (size_t i = 0; i < days_.size(); ++i) {
    const int n = static_cast<int>(i);
    days_[i]->SetTimeRect(CTimeRect(AddDays(range_.Begin, n), AddDays(range_.End, n)));
  }
}

// Sets which hours of the day the rows show. Only the times of day in window count; its dates are
// replaced by the date of the first row.
bool CGItemCal::SetDrawTimeRect(const CTimeRect& window) {
  const CTime d = DayOf(range_.Begin);
  const CTime begin = OnDate(d, window.Begin);
  CTime end = OnDate(d, window.End);
  // An end of exactly 00:00:00 means the midnight that closes the day, so 18:00 to 0:00 covers six
  // hours.
  if (window.End.GetHour() == 0 && window.End.GetMinute() == 0 && window.End.GetSecond() == 0)
    end = AddDays(end, 1);
  // A window running past midnight, such as 22:00 to 2:00, is refused and the old one stays.
  if (begin >= end) return false;
  range_ = CTimeRect(begin, end);
  AssignDays();
  Invalidate(nullptr, false);
  return true;
}

// Tells whether t may be the first day shown. If bound is given it receives t itself when allowed,
// or else the nearest allowed day, which a caller can pass back in and have accepted.
bool CGItemCal::ClampFirstDay(CTime t, CTime* bound) const {
  const CTime d = DayOf(t);
  const CTime lower(1999, 1, 1, 0, 0, 0);
  if (lower > d) {
    if (bound) *bound = lower;
    return false;
  }
  // Times are 64-bit: the last week is the one before 1 January of the year after next.
  const CTime upper = AddDays(CTime(CTime::GetCurrentTime().GetYear() + 2, 1, 1, 0, 0, 0), -7);
  // The upper limit itself is allowed. During 2024 it is 25 December 2025, seven days before 1
  // January 2026.
  if (upper < d) {
    if (bound) *bound = upper;
    return false;
  }
  if (bound) *bound = t;
  return true;
}

bool CGItemCal::SetFirstDay(CTime t, CTime* bound) {
  if (!ClampFirstDay(t, bound)) return false;
  // The span is 1 when the window ends at midnight of the next day and 0 when it ends within the
  // same day. Carrying it over keeps the displayed hours the same after the date moves.
  const int span = DaysBetween(range_.Begin, range_.End);
  const CTime day = DayOf(t);
  range_ = CTimeRect(OnDate(day, range_.Begin), OnDate(AddDays(day, span), range_.End));
  AssignDays();
  Invalidate(nullptr, false);
  return true;
}

void CGItemCal::ShowWeekOf(CTime t) {
  CTime d = DayOf(t);
  // The step count is capped at seven, enough to meet any weekday, so the loop ends even if the
  // setting matches none.
  for (int i = 0; i < 7 && d.GetDayOfWeek() - 1 != screen_->GetCalendarBeginWeek(); ++i)
    d = AddDays(d, -1);
  // If d is out of range, this call moves nothing but replaces d with the nearest allowed day, and
  // the second call then goes there. If d was accepted, the second call just sets the same day
  // again.
  SetFirstDay(d, &d);
  SetFirstDay(d, nullptr);
}

void CGItemCal::ShowThisWeek() { ShowWeekOf(CTime::GetCurrentTime()); }

void CGItemCal::GetFirstDay(CTime* out) const { *out = DayOf(range_.Begin); }

// Picks the hours to label, in ascending order and from 0 to 24, where 24 stands for the midnight
// that ends the day.
std::vector<int> CGItemCal::HourNumbers() const {
  const CTime b = range_.Begin, e = range_.End;
  // A window that starts within an hour is labelled from the next full hour, so 8:30 gives 9.
  const int h0 = b.GetHour() + (b.GetMinute() || b.GetSecond() ? 1 : 0);
  int h1 = e.GetHour();
  bool listH1 = true;
  const bool onHour = e.GetMinute() == 0 && e.GetSecond() == 0;
  if (h1 == 0) {
    if (onHour)
      h1 = 24;
    else
      listH1 = false;
  }
  std::set<int> list{h0};
  if (listH1) list.insert(h1);
  // Windows of up to five hours get a number at each full hour.
  if ((e - b).GetTotalSeconds() <= 5 * 3600 && h0 < h1)
    for (int h = h0; h < h1; ++h) list.insert(h);
  // 6, 12 and 18 are added only if neither they nor a neighbouring hour is listed, which keeps
  // numbers from crowding. A window from 5:00 to midnight gives 5, 12, 18 and 24; 6 is left out
  // beside 5.
  for (int h : {6, 12, 18})
    if (!list.count(h - 1) && !list.count(h) && !list.count(h + 1)) list.insert(h);
  std::vector<int> out;
  // Drops hours outside the window. For 10:30 to 10:45 the first hour is 11 and the last 10, so
  // nothing remains.
  for (int h : list)
    if (h >= h0 && h <= h1) out.push_back(h);
  return out;
}

void CGItemCal::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  // Drawing is confined to the part of the current clip that lies inside the calendar, and the old
  // clip is put back at the end for whatever is drawn next.
  const RECT saved = surface->GetClip();
  RECT mine{x, y, x + Width(), y + Height()};
  RECT narrowed{};
  IntersectRect(&narrowed, &saved, &mine);
  surface->SetClipRect(narrowed);
  if (!days_.empty() && glyphs_) {
    // The numbers use the first row's scale; this holds for the rows below because they share its
    // width and hours.
    CGItemCalDay* first = days_.front();
    const CTime date = DayOf(first->GetTimeRect().Begin);
    for (int h : HourNumbers()) {
      // CTime has no hour 24, so that label is placed at midnight of the next day.
      const CTime at = h == 24 ? AddDays(date, 1)
                               : CTime(date.GetYear(), date.GetMonth(), date.GetDay(), h, 0, 0);
      // The number's box is centred on the hour. Where it would reach the right edge, as 24 does,
      // the calendar's full width is used as the box instead, so the number isn't cut off.
      const int hx = kLabelWidth + first->TimeToX(at);
      const CString text = CString::Formatted("%d", h);
      if (hx + 16 < Width())
        glyphs_->Draw(surface, GetNormalColor(), text, RECT{x + hx - 16, y, x + hx + 16, y + 14}, 0,
                      2);
      else
        glyphs_->Draw(surface, GetNormalColor(), text, RECT{x, y, x + Width(), y + 14}, 2, 2);
    }
  }
  CItem::Draw(surface, x, y, clip);
  surface->SetClipRect(saved);
}

// Weekday counts from 0 for Sunday. The result is null when the screen definition gave fewer
// pictures, so callers must test it.
CMaskImage* CGItemCal::WeekImage(int weekday) const {
  if (weekday < 0 || weekday >= static_cast<int>(weekImages_.size())) return nullptr;
  return weekImages_[static_cast<size_t>(weekday)].get();
}

// A point in the gap under a row belongs to the row above: with rows at 14 and 48, y from 38 to 47
// still finds the first. Above the first row or below the last the result is null.
CGItemCalDay* CGItemCal::DayAtY(int y) const {
  if (days_.empty() || y < days_.front()->GetRect().top || y >= days_.back()->GetRect().bottom)
    return nullptr;
  CGItemCalDay* found = nullptr;
  for (CGItemCalDay* d : days_)
    if (d->GetRect().top <= y) found = d;
  return found;
}

// Coordinates are relative to the calendar. A point on the date label gives a time before the
// start of the row's window, since XToTime doesn't limit its result.
bool CGItemCal::TimeAtPoint(int x, int y, CTime* out) const {
  CGItemCalDay* row = DayAtY(y);
  if (!row) return false;
  row->XToTime(out, x - kLabelWidth);
  return true;
}

// Finds where a time would appear, even slightly outside the days shown. The day before the first
// row uses the first row, and one to four days after the last uses the last, so x may then lie
// outside the row. Other times return false and leave out untouched.
bool CGItemCal::TimeToPoint(CTime t, POINT* out) const {
  if (days_.empty()) return false;
  CGItemCalDay* row = nullptr;
  for (CGItemCalDay* d : days_)
    if (SameDay(d->GetTimeRect().Begin, t)) row = d;
  if (!row && DaysBetween(days_.front()->GetTimeRect().Begin, t) == -1) row = days_.front();
  if (!row) {
    const int after = DaysBetween(days_.back()->GetTimeRect().Begin, t);
    if (after >= 1 && after <= 4) row = days_.back();
  }
  if (!row) return false;
  *out = POINT{kLabelWidth + row->TimeToX(t), row->GetRect().top};
  return true;
}

// Takes a point relative to the calendar and turns it into window coordinates for the hit test,
// which yields the row and a point local to it. The class name check is what makes the cast to
// CGItemCalDay valid. rowTop is relative to the calendar.
bool CGItemCal::GetProgAtPoint(int x, int y, CGProg* out, int* rowTop) const {
  CScreenWnd* window = screen_->ScreenWindow();
  if (!window) return false;
  const RECT a = GetAbsRect();
  CItem* hit = nullptr;
  POINT local{};
  window->HitTest(a.left + x, a.top + y, nullptr, nullptr, &hit, &local);
  if (!hit || !hit->IsClass("CGItemCalDay")) return false;
  auto* row = static_cast<CGItemCalDay*>(hit);
  if (!row->GetProgAt(local.x, out)) return false;
  if (rowTop) *rowTop = row->GetRect().top;
  return true;
}

// Works like GetProgAtPoint, but fails where a reservation's bar covers the log, because GetLogAt
// prefers reservations.
bool CGItemCal::GetLogAtPoint(int x, int y, CGProgLog* out, int* rowTop) const {
  CScreenWnd* window = screen_->ScreenWindow();
  if (!window) return false;
  const RECT a = GetAbsRect();
  CItem* hit = nullptr;
  POINT local{};
  window->HitTest(a.left + x, a.top + y, nullptr, nullptr, &hit, &local);
  if (!hit || !hit->IsClass("CGItemCalDay")) return false;
  auto* row = static_cast<CGItemCalDay*>(hit);
  if (!row->GetLogAt(local.x, out)) return false;
  if (rowTop) *rowTop = row->GetRect().top;
  return true;
}

// Only one drag can run at a time; a second request gets null. The calendar owns the returned
// object, and the pointer is dead after EndDrag.
CGCalDrag* CGItemCal::BeginDrag(const CGProg& grabbed, const CTimeRect& range, int part,
                                const CGProg& current, bool active) {
  if (drag_) return nullptr;
  drag_ = std::make_unique<CGCalDrag>(CGCalDrag{grabbed, range, part, current, active});
  return drag_.get();
}

void CGItemCal::EndDrag() { drag_.reset(); }

int CGItemCal::GetDragSlotNo() const { return drag_ ? drag_->current.GetSlotNo() : -1; }

// Works out the times a reservation would have if dropped at this point, stores them in out and
// returns the verdict of ChkCGProgSet. It returns -1, with out unchanged, if the position can't be
// used. Each call starts from the range recorded when the drag began, so rounding doesn't add up
// over many mouse moves.
int CGItemCal::TrackDrag(int x, int y, CGProg* out) {
  if (!drag_) return -1;
  CTime t;
  if (!TimeAtPoint(x, y, &t)) return -1;
  const CGProg& g = drag_->grabbed;
  const CTime b = drag_->range.Begin, e = drag_->range.End;
  CTimeRect r(b, e);
  switch (drag_->part) {
    case 0:
      // Part 0 moves the start and keeps the end. For a program where IsXRLMail holds, the
      // original times are kept here and in part 2.
      if (!g.IsXRLMail()) {
        if (e <= t) return -1;
        r = CTimeRect(t, e);
        // A reservation that isn't a single plan must keep its start on the same day of the month.
        if (!g.IsSinglePlan() && t.GetDay() != b.GetDay()) return -1;
        if (r.GetSpan().GetTotalSeconds() >= kMaxLength)
          r = CTimeRect(e - CTimeSpan(kMaxLength), e);
      }
      break;
    case 1: {
      // Part 1 moves the whole bar, centred on the cursor: a one-hour reservation with the cursor
      // at 20:00 becomes 19:30 to 20:30. The end is computed from the full length, so an odd
      // number of seconds isn't lost in the halving.
      const CTimeSpan length = e - b;
      const CTimeSpan half(length.GetTotalSeconds() / 2);
      r = CTimeRect(t - half, t - half + length);
      if (!g.IsSinglePlan() && r.Begin.GetDay() != b.GetDay()) return -1;
      break;
    }
    case 2:
      if (!g.IsXRLMail()) {
        if (b >= t) return -1;
        r = CTimeRect(b, t);
        // The start stays fixed, and a length of kMaxLength or more is cut to exactly that.
        if (r.GetSpan().GetTotalSeconds() >= kMaxLength)
          r = CTimeRect(b, b + CTimeSpan(kMaxLength));
      }
      break;
    default: return -1;
  }
  out->SetTime(r.Begin, r.End);
  return screen_->ChkCGProgSet(*out);
}

// ---- CGCalBar --------------------------------------------------------------------------------

CGCalBar::~CGCalBar() {
  // Only reservation bars registered a drag region; a log bar carries id 0 and must not remove a
  // region it doesn't own.
  if (!isLog_ && row_) row_->RemoveDragRegion(region_);
}

// A reservation bar's position is read from the row's drag region, a log bar's from its own rect_.
RECT CGCalBar::GetRect() const { return isLog_ ? rect_ : row_->GetDragRegion(region_).area; }

// The bar stores an index into the screen's list, not a program, so the bars must be rebuilt after
// entries are added, removed or reordered. An index outside the list gives a default CGProg.
CGProg CGCalBar::GetProg() const {
  const auto& progs = row_->Calendar()->Screen()->Programs();
  return index_ >= 0 && index_ < static_cast<int>(progs.size()) ? progs[static_cast<size_t>(index_)]
                                                                : CGProg();
}

CGProgLog CGCalBar::GetLog() const {
  const auto& logs = row_->Calendar()->Screen()->Logs();
  return index_ >= 0 && index_ < static_cast<int>(logs.size()) ? logs[static_cast<size_t>(index_)]
                                                               : CGProgLog();
}

// Comparison is by slot number, so the bars of a repeating reservation on other days count as
// dragged too.
bool CGCalBar::IsDragged() const {
  const CGCalDrag* drag = row_->Calendar()->GetDrag();
  return !isLog_ && drag && GetProg().GetSlotNo() == row_->Calendar()->GetDragSlotNo();
}

// Returns 0 for the start edge, 2 for the end edge, 1 for the middle and -1 for a miss or a log;
// TrackDrag uses the same numbers.
int CGCalBar::HitPart(int x, int y) const {
  if (isLog_) return -1;
  const RECT r = GetRect();
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return -1;
  const int mid = r.left + (r.right - r.left) / 2;
  // The two middle pixels are tested before the six-pixel edges, so even a narrow bar can be moved
  // as a whole. In a bar 8 pixels wide, offsets 3 and 4 give 1, offsets 0 to 2 and 5 give 0, and 6
  // and 7 give 2.
  if (mid - 1 <= x && x < mid + 1) return 1;
  if (x - r.left < 6) return 0;
  if (r.right - x < 6) return 2;
  return 1;
}

// x and y are the bar's place on the surface; only the size is taken from GetRect. An alpha of -1
// stands for opaque.
void CGCalBar::Draw(CDibPicture* surface, int x, int y) {
  const RECT r = GetRect();
  const RECT at{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
  CGMainScreen* screen = row_->Calendar()->Screen();
  COLORREF colour = screen->GetColor();
  int alpha = -1;
  if (isLog_) {
    colour = screen->GetGrayColor();
    if (GetLog().GetLogState() != 0) alpha = 200;
  } else if (IsDragged()) {
    colour = screen->GetSelectColor();
    alpha = 150;
  } else if (GetProg().GetSlotNo() == screen->GetSelectSlot()) {
    colour = screen->GetSelectColor();
  }
  DrawBarShape(surface, at, colour, alpha, CGMainScreen::IsLadder(range_));
}

void CGCalBar::DrawBarShape(CDibPicture* surface, RECT r, COLORREF colour, int alpha, bool ladder) {
  if (!ladder) {
    FillBlend(surface, r, colour, alpha < 0 ? 256 : alpha, true);
    return;
  }
  const int a = alpha < 0 ? 256 : alpha;
  FillBlend(surface, RECT{r.left, r.top, r.left + 2, r.bottom}, colour, a, true);
  FillBlend(surface, RECT{r.right - 2, r.top, r.right, r.bottom}, colour, a, true);
  FillBlend(surface, RECT{r.left, r.top, r.right, r.top + 1}, colour, a, true);
  FillBlend(surface, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour, a, true);
  // Rungs are two pixels high and repeat every four. A bar 24 high gets five, at offsets 3, 7, 11,
  // 15 and 19.
  for (int y = r.top + 3; y < r.bottom - 2; y += 4)
    FillBlend(surface, RECT{r.left + 2, y, r.right, y + 2}, colour, a, true);
}

// ---- CGItemCalDay ----------------------------------------------------------------------------

CGItemCalDay::CGItemCalDay(CGItemCal* calendar) : calendar_(calendar) {
  const CTime today = DayOf(CTime::GetCurrentTime());
  range_ = CTimeRect(today, AddDays(today, 1));
}

// The bars go first, while the row is still whole, because their destructors call RemoveDragRegion
// on it.
CGItemCalDay::~CGItemCalDay() { bars_.clear(); }

void CGItemCalDay::GetClassNameList(CStringArray* list) const {
  CItem::GetClassNameList(list);
  list->push_back("CGItemCalDay");
}

bool CGItemCalDay::SetTimeRect(const CTimeRect& range) {
  range_ = range;
  const CTime today = DayOf(CTime::GetCurrentTime()), day = DayOf(range.Begin);
  // 0 is a past day, 1 today and 2 a future day. The state is computed only here, so it changes
  // after midnight only once the range is set again.
  dayState_ = today > day ? 0 : (today < day ? 2 : 1);
  RebuildBars();
  return true;
}

// Gives the distance from the right edge of the date label, not limited to the row. In a row 591
// wide showing a whole day, the axis has 480 pixels and 6:00 gives 21600 * 480 / 86400 = 120.
int CGItemCalDay::TimeToX(CTime t) const {
  const int64_t span = (range_.End - range_.Begin).GetTotalSeconds();
  if (span == 0) return 0;
  return static_cast<int>((t - range_.Begin).GetTotalSeconds() * (Width() - kLabelWidth) / span);
}

void CGItemCalDay::XToTime(CTime* out, int x) const {
  const int w = Width() - kLabelWidth;
  const int64_t span = (range_.End - range_.Begin).GetTotalSeconds();
  *out = range_.Begin + CTimeSpan(w > 0 ? span * x / w : 0);
}

// Clips r to the row's window and gives a bar as high as the row, in row coordinates. Without
// overlap it returns false and leaves out alone.
bool CGItemCalDay::TimeRectToBarRect(RECT* out, const CTimeRect& r) const {
  CTimeRect ov;
  if (!ov.GetOverlap(r, range_)) return false;
  const int left = kLabelWidth + TimeToX(ov.Begin);
  int right = kLabelWidth + TimeToX(ov.End);
  // A ladder bar has a fixed width of 30 minutes from its first visible moment, whatever its real
  // length; on a 480-pixel axis for a full day that is 10 pixels.
  if (CGMainScreen::IsLadder(r)) right = kLabelWidth + TimeToX(ov.Begin + CTimeSpan(1800));
  *out = RECT{left, 0, right, Height()};
  return true;
}

bool CGItemCalDay::GetOccurrences(const CGProg& prog, std::vector<CTimeRect>* out) const {
  GetInPeriodTime(prog, range_, out);
  // For repeating reservations, occurrences that began in the past are removed; a single plan
  // stays visible on its past day.
  if (!prog.IsSinglePlan())
    out->erase(std::remove_if(out->begin(), out->end(),
                              [](const CTimeRect& r) { return CTimeRect::IsPast(r.Begin); }),
               out->end());
  return !out->empty();
}

void CGItemCalDay::RebuildBars() {
  // Old bars must go before new ones are made, since destroying them takes their drag regions off
  // the row.
  bars_.clear();
  CGMainScreen* screen = calendar_->Screen();
  const auto& progs = screen->Programs();
  for (size_t i = 0; i < progs.size(); ++i) {
    std::vector<CTimeRect> occurrences;
    GetOccurrences(progs[i], &occurrences);
    for (const CTimeRect& o : occurrences) {
      RECT r{};
      if (!TimeRectToBarRect(&r, o)) continue;
      const int id = AddDragRegion(r, RECT{-2, -3, 2, 3});
      bars_.push_back(std::make_unique<CGCalBar>(this, false, static_cast<int>(i), id, r, o));
    }
  }
  const auto& logs = screen->Logs();
  for (size_t k = 0; k < logs.size(); ++k) {
    const CTimeRect t = CGProgLog2CTimeRect(logs[k]);
    CTimeRect ov;
    RECT r{};
    if (ov.GetOverlap(t, range_) && TimeRectToBarRect(&r, t))
      bars_.push_back(std::make_unique<CGCalBar>(this, true, static_cast<int>(k), 0, r, t));
  }
  Invalidate(nullptr, false);
}

// Tests at half the row's height, so only x matters. A reservation is returned as soon as it is
// found, and a log only if no reservation lies at x. The result is an index into bars_, or -1.
int CGItemCalDay::BarAtX(int x) const {
  int log = -1;
  for (size_t i = bars_.size(); i-- > 0;) {
    const RECT r = bars_[i]->GetRect();
    const int y = Height() / 2;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
    if (!bars_[i]->IsLog()) return static_cast<int>(i);
    log = static_cast<int>(i);
  }
  return log;
}

bool CGItemCalDay::GetProgAt(int x, CGProg* out) const {
  const int i = BarAtX(x);
  if (i < 0 || bars_[static_cast<size_t>(i)]->IsLog()) return false;
  if (out) *out = bars_[static_cast<size_t>(i)]->GetProg();
  return true;
}

bool CGItemCalDay::GetLogAt(int x, CGProgLog* out) const {
  const int i = BarAtX(x);
  if (i < 0 || !bars_[static_cast<size_t>(i)]->IsLog()) return false;
  if (out) *out = bars_[static_cast<size_t>(i)]->GetLog();
  return true;
}

// Logs are skipped because they share region id 0, which says nothing about which bar was meant.
CGCalBar* CGItemCalDay::BarByRegion(int id) const {
  for (const auto& b : bars_)
    if (!b->IsLog() && b->Region() == id) return b.get();
  return nullptr;
}

void CGItemCalDay::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  CGMainScreen* screen = calendar_->Screen();
  const COLORREF f = dayState_ == 0 ? screen->GetGrayColor() : screen->GetColor();
  const int w = Width(), h = Height();
  Frame(surface, RECT{x, y, x + w, y + h}, f);
  Frame(surface, RECT{x, y, x + kLabelWidth, y + h}, f);
  if (dayState_ == 1)
    FillBlend(surface, RECT{x, y, x + 8, y + h}, screen->GetSelectColor(), 256, true);
  if (CGBmpText* glyphs = calendar_->Glyphs()) {
    const CTime d = range_.Begin;
    glyphs->Draw(surface, f, CString::Formatted("%d/%d", d.GetMonth(), d.GetDay()),
                 RECT{x + 13, y, x + kLabelWidth, y + h}, 1, 0);
  }
  if (CMaskImage* week = calendar_->WeekImage(range_.Begin.GetDayOfWeek() - 1)) {
    week->SetColor(f);
    week->DrawAligned(surface, RECT{x, y, x + kLabelWidth, y + h}, 2, 0);
  }
  // Logs are drawn in the first pass and reservations in the second, so reservations lie on top,
  // matching the preference in BarAtX.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& b : bars_)
      if (b->IsLog() == (pass == 0)) {
        const RECT r = b->GetRect();
        b->Draw(surface, x + r.left, y + r.top);
      }
  // Each row draws the part of the dragged reservation that falls on its own day, so the preview
  // can move between rows although one row holds the mouse.
  if (CGCalDrag* drag = calendar_->GetDrag(); drag && drag->active) {
    std::vector<CTimeRect> occurrences;
    GetOccurrences(drag->current, &occurrences);
    for (const CTimeRect& o : occurrences) {
      RECT r{};
      if (!TimeRectToBarRect(&r, o)) continue;
      OffsetRect(&r, x, y);
      CGCalBar::DrawBarShape(surface, r, screen->GetSelectColor(), 150, CGMainScreen::IsLadder(o));
    }
  }
  CItem::Draw(surface, x, y, clip);
}

void CGItemCalDay::OnMouseMove(UINT flags, int x, int y, CItem* capture) {
  CGMainScreen* screen = calendar_->Screen();
  // While another item has captured the mouse, the row leaves the cursor alone and passes the move
  // to the base class.
  if (capture && capture != this) {
    CItem::OnMouseMove(flags, x, y, capture);
    return;
  }
  if (capture != this) {
    const int i = BarAtX(x);
    if (i >= 0 && !bars_[static_cast<size_t>(i)]->IsLog()) {
      ResetCursor();
      const int part = bars_[static_cast<size_t>(i)]->HitPart(x, y);
      ::SetCursor(LibraryCursor(part == 1 ? 1004 : 1006));
    } else if (i < 0) {
      ResetCursor();
    }
  } else if (IsDragging() && calendar_->GetDrag()) {
    CGCalDrag* drag = calendar_->GetDrag();
    // TrackDrag expects calendar coordinates, hence the row's offset, and writes the new times
    // straight into the drag's current program.
    const int r = calendar_->TrackDrag(x + rect_.left, y + rect_.top, &drag->current);
    if (r < 0) {
      SetCursor(::LoadCursor(nullptr, IDC_NO));
      // With -1 there is no usable position, so the preview is hidden and a release changes
      // nothing. Other negative results come from ChkCGProgSet: the preview stays visible under
      // the "no" cursor, and OnEndDrag checks again before saving.
      drag->active = r != -1;
    } else {
      drag->active = true;
      ResetCursor();
      ::SetCursor(LibraryCursor(drag->part == 1 ? 1004 : 1006));
    }
  }
  // The whole screen is redrawn because the preview may have left one row and entered another.
  screen->AllRedraw(false);
  CItem::OnMouseMove(flags, x, y, capture);
}

void CGItemCalDay::OnMouseLeave(CItem* capture) {
  // During a drag the mouse may leave the row while it is still captured, and the drag cursor must
  // then stay.
  if (!GetCaptureItem()) ResetCursor();
  calendar_->Screen()->AllRedraw(false);
}

void CGItemCalDay::OnLButtonDblClk(UINT flags, int x, int y) {
  CGMainScreen* screen = calendar_->Screen();
  const int i = BarAtX(x);
  if (i >= 0) {
    CGCalBar* bar = bars_[static_cast<size_t>(i)].get();
    if (bar->IsLog()) {
      screen->OnCalendar_LogLButtonDblClk(bar->GetLog());
    } else {
      // The handler works on a copy, and changes it makes to that copy are not written back here.
      CGProg copy = bar->GetProg();
      screen->OnCalendar_ProgLButtonDblClk(&copy);
    }
  } else if (x >= kLabelWidth) {
    CTime t;
    // On an empty part of the time axis the handler gets the time under the cursor; on the date
    // label it gets midnight of the row's day.
    XToTime(&t, x - kLabelWidth);
    screen->OnCalendar_DayLButtonDblClk(t);
  } else {
    screen->OnCalendar_DayLButtonDblClk(DayOf(range_.Begin));
  }
  CItem::OnLButtonDblClk(flags, x, y);
}

void CGItemCalDay::OnLButtonDown(UINT flags, int x, int y) {
  const int i = BarAtX(x);
  if (i >= 0 && !bars_[static_cast<size_t>(i)]->IsLog()) {
    CGMainScreen* screen = calendar_->Screen();
    // Pressing on a reservation selects its slot, which then recolours that reservation's bars on
    // each row.
    screen->SetSelectSlot(bars_[static_cast<size_t>(i)]->GetProg().GetSlotNo());
    screen->AllRedraw(false);
  }
  CItem::OnLButtonDown(flags, x, y);
}

void CGItemCalDay::OnRButtonDown(UINT flags, int x, int y) {
  const int i = BarAtX(x);
  if (i >= 0) {
    CGCalBar* bar = bars_[static_cast<size_t>(i)].get();
    if (bar->IsLog())
      calendar_->Screen()->OnCalendar_LogRButtonDown(bar->GetLog());
    else
      calendar_->Screen()->OnCalendar_ProgRButtonDown(bar->GetProg());
  }
  CItem::OnRButtonDown(flags, x, y);
}

void CGItemCalDay::OnRButtonUp(UINT flags, int x, int y) {
  const int i = BarAtX(x);
  if (i >= 0) {
    CGCalBar* bar = bars_[static_cast<size_t>(i)].get();
    if (bar->IsLog())
      calendar_->Screen()->OnCalendar_LogRButtonUp(bar->GetLog());
    else
      calendar_->Screen()->OnCalendar_ProgRButtonUp(bar->GetProg());
  }
  CItem::OnRButtonUp(flags, x, y);
}

void CGItemCalDay::OnBeginDrag(DragRegion region) {
  CGCalBar* bar = BarByRegion(region.id);
  if (!bar) return;
  // The grabbed part is decided by where the button went down, not by where the mouse has since
  // moved.
  const int part = bar->HitPart(press_.x, press_.y);
  const CGProg prog = bar->GetProg();
  // The drag starts inactive and becomes active once TrackDrag accepts a position, so releasing
  // before that leaves the reservation as it was.
  calendar_->BeginDrag(prog, bar->GetTimeRect(), part, prog, false);
}

void CGItemCalDay::OnEndDrag(int x, int y) {
  ResetCursor();
  CGMainScreen* screen = calendar_->Screen();
  CGItemCal* calendar = calendar_;
  if (CGCalDrag* drag = calendar->GetDrag(); drag && drag->active) {
    CGProg c = drag->current;
    // The order matters: the times must pass the check, then OnCalendar_ProgChange can still
    // refuse, and only then is the program stored.
    if (screen->ChkCGProgSet(c) >= 0 && screen->OnCalendar_ProgChange(&c)) screen->SetProgram(c);
  }
  // The drag ends before the bars are rebuilt. The rebuild happens whether or not the change was
  // accepted, so the bars again follow the stored programs.
  calendar->EndDrag();
  calendar->AssignDays();
}

void CGItemCalDay::OnDrop(UINT flags, int x, int y, CItem* dragged) {
  // Only a dragged device is accepted; the class name check guards the cast below.
  if (!dragged || !dragged->IsClass("CGItemDevice")) return;
  auto* device = static_cast<CGItemDevice*>(dragged);
  CTime begin;
  // The drop position gives the start time, and the device's default length gives the end. The
  // screen decides what to do with them; nothing is stored here.
  if (!calendar_->TimeAtPoint(rect_.left + x, rect_.top + y, &begin)) return;
  calendar_->Screen()->OnCalendar_DropOut(device->GetName(), begin,
                                          begin + device->GetDefaultLength());
}
