// The calendar's buttons (scroll, change, new reservation, today, trash), the slot buttons
// and the calendar balloon.
#include <algorithm>

#include "ReservationRules.h"
#include "ScreenDefReader.h"
#include "ScreenItems.h"
#include "ScreenWnd.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/text.h"

namespace {

// Reports a failed load in a message and returns false. The constructors below ignore the result,
// so a missing picture does not stop the rest of the definition from being read.
bool LoadInto(CMaskImage& image, const CString& path) {
  if (image.Load(path)) return true;
  ScreenMessage(path, "Error");
  return false;
}

// Gives the item the icon's size in each of the three named views, replacing the 10 x 10 it is
// created with.
void SizeViews(CGItem* item, const CMaskImage& icon) {
  for (int v = 0; v < 3; ++v) item->GetViewEntry(v)->SetSize(icon.Width(), icon.Height());
}

// Swaps the background picture while the pointer is over a button. Each call with true on entering
// needs its call with false on leaving, or the alternate picture stays.
void ShowAlternate(CGMainScreen* screen, bool alternate) {
  if (CGItemBg* bg = screen->Background()) bg->SetNormalPicture(!alternate);
}

}  // namespace

// ---- CGItemScroll ----------------------------------------------------------------------------

CGItemScroll::CGItemScroll(CGMainScreen* screen, CScreenDefReader* reader) : CGItem(screen) {
  owner_ = this;
  Create(screen->Background(), 0, 0, 10, 10);
  animation_.Create(this, 0, 0, 10, 10);
  CStringArray w;
  int view = 0;
  const CString folder = GetPictureFolder();
  while (ReadLine(reader, &w, &view)) {
    if (w[0] == "KIND") {
      // 0 goes back in time and 1 goes forward; the scrolling methods do nothing while kind_ is
      // negative.
      if (w[1] == "UP") kind_ = 0;
      if (w[1] == "DOWN") kind_ = 1;
    } else if (w[0] == "ICON") {
      icon_ = std::make_unique<CMaskImage>();
      LoadInto(*icon_, folder + w[1]);
      SizeViews(this, *icon_);
    } else if (w[0] == "ICONANIME") {
      if (!animation_.AddFrame(folder + w[1])) ScreenMessage(folder + w[1], "Error");
    } else if (w[0] == "ANIMEORDER") {
      animation_.SetOrder(w[1]);
    } else if (w[0] == "ANIMESPEED") {
      int ms = -1;
      ReadInt(w[1], &ms);
      animation_.SetSpeed(ms);
    } else if (w[0] == "ONPERIODICDRAGTIME") {
      int ms = -1;
      ReadInt(w[1], &ms);
      SetPeriodicDragTime(static_cast<DWORD>(ms));
    }
  }
  if (!defaultToolTip_.IsEmpty()) SetToolTip(defaultToolTip_);
}

CGItemScroll::~CGItemScroll() = default;

CGItemCal* CGItemScroll::GetCalendar() const { return screen_->Calendar(); }

// Chooses the picture and also drives the animation: mode 1 runs it and returns its current frame,
// any other mode stops it and returns the still icon. The result is null when no ICON line was
// read, so Draw checks it.
CMaskImage* CGItemScroll::GetImage(int mode) {
  const bool was = animating_;
  animating_ = false;
  CMaskImage* picture = icon_.get();
  if (mode == 1) {
    animating_ = true;
    picture = animation_.GetCurrentFrame();
  }
  animation_.Run(animating_);
  // Rewinds only on the change from moving to still, so the next hover starts at the first frame.
  if (was && !animating_) animation_.SetPosition(0);
  return picture;
}

// Asks the calendar whether the day one step away is allowed. The null output makes this a
// question only; the calendar's first day is not set.
bool CGItemScroll::CanScroll() const {
  CGItemCal* cal = GetCalendar();
  if (!cal || kind_ < 0) return false;
  CTime t;
  cal->GetFirstDay(&t);
  return cal->ClampFirstDay(AddDays(t, kind_ == 0 ? -1 : 1), nullptr);
}

void CGItemScroll::ScrollOneDay() {
  CGItemCal* cal = GetCalendar();
  if (!cal || kind_ < 0) return;
  CTime t;
  cal->GetFirstDay(&t);
  t = AddDays(t, kind_ == 0 ? -1 : 1);
  // The return value is ignored on purpose of using t: whatever day the calendar writes back there
  // becomes the first day.
  cal->ClampFirstDay(t, &t);
  cal->SetFirstDay(t, nullptr);
}

void CGItemScroll::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  CMaskImage* picture = nullptr;
  COLORREF colour = GetNormalColor();
  // CanScroll is asked at each paint, so the arrow turns gray at the calendar's limit without
  // being told.
  if (!dropTarget_ || !CanScroll()) {
    picture = GetImage(0);
    colour = GetGrayColor();
  } else {
    switch (DrawState()) {
      case 1: picture = GetImage(1); break;
      case 2:
        picture = GetImage(1);
        colour = GetSelectColor();
        break;
      default: picture = GetImage(0);
    }
  }
  if (picture) {
    // The colour belongs to the picture, so it is set again before each draw.
    picture->SetColor(colour);
    picture->Draw(surface, x, y);
  }
  CItem::Draw(surface, x, y, clip);
}

// A click goes on to the next first day of a week, where a drag or the wheel moves one day. With
// weeks starting on Sunday (0) and Wednesday shown first, down takes four steps to Sunday and up
// takes three.
void CGItemScroll::OnClick(UINT flags, int x, int y) {
  CGItemCal* cal = GetCalendar();
  if (!cal || kind_ < 0) return;
  CTime t;
  cal->GetFirstDay(&t);
  const int step = kind_ == 0 ? -1 : 1;
  for (int i = 0; i < 7; ++i) {
    t = AddDays(t, step);
    // GetDayOfWeek counts Sunday as 1 and the week setting is compared from 0, hence the -1.
    // Stepping comes before this test, so a calendar already at a week start moves a full seven
    // days.
    if (t.GetDayOfWeek() - 1 == screen_->GetCalendarBeginWeek()) break;
  }
  cal->ClampFirstDay(t, &t);
  cal->SetFirstDay(t, nullptr);
}

// Lets the user hold a dragged reservation or device over the arrow to reach days not in view.
// Anything else held there is ignored.
void CGItemScroll::OnPeriodicDragTime(CItem* held) {
  if (held && (held->IsClass("CGItemCalDay") || held->IsClass("CGItemDevice"))) ScrollOneDay();
}

void CGItemScroll::OnMouseWheel(UINT flags, short distance) {
  if (screen_->GetViewMode() != 2) return;
  // Each arrow answers only its own wheel direction, so if both receive the same turn the calendar
  // moves once, not back and forth.
  if ((kind_ == 0 && distance > 0) || (kind_ == 1 && distance < 0)) ScrollOneDay();
}

// ---- CGItemChange ----------------------------------------------------------------------------

CGItemChange::CGItemChange(CGMainScreen* screen, CScreenDefReader* reader) : CGItem(screen) {
  owner_ = this;
  CStringArray w;
  int view = 0;
  while (ReadLine(reader, &w, &view)) {
    if (w[0] == "ICON") {
      icon_ = std::make_unique<CMaskImage>();
      LoadInto(*icon_, GetPictureFolder() + w[1]);
      SizeViews(this, *icon_);
    }
  }
  Create(screen->Background(), 0, 0, 10, 10);
  if (!defaultToolTip_.IsEmpty()) SetToolTip(defaultToolTip_);
}

CGItemChange::~CGItemChange() = default;

void CGItemChange::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  // GetSelectProg with null only asks whether a reservation is selected; without one there is
  // nothing to change and the button is gray.
  const COLORREF colour =
      screen_->GetSelectProg(nullptr) && dropTarget_ ? GetNormalColor() : GetGrayColor();
  if (icon_) {
    icon_->SetColor(colour);
    icon_->Draw(surface, x, y);
  }
  CItem::Draw(surface, x, y, clip);
}

void CGItemChange::OnMouseEnter(UINT flags, int x, int y, CItem* capture) {
  ShowAlternate(screen_, true);
  CItemButton::OnMouseEnter(flags, x, y, capture);
}

void CGItemChange::OnMouseLeave(CItem* capture) {
  ShowAlternate(screen_, false);
  CItemButton::OnMouseLeave(capture);
}

void CGItemChange::OnClick(UINT flags, int x, int y) {
  CGProg p;
  // The host gets a copy by value, so nothing it does to that copy is stored. The drop below
  // differs: it passes a pointer and saves the result.
  if (screen_->GetSelectProg(&p)) screen_->OnChange_Click(p);
}

void CGItemChange::OnDrop(UINT flags, int x, int y, CItem* dragged) {
  if (!dragged || !dragged->IsClass("CGItemCalDay")) return;
  CGItemCal* cal = screen_->Calendar();
  if (!cal || !cal->GetDrag()) return;
  // Works on a copy of the drag's grabbed reservation, not on current, which the balloon shows.
  // The host may edit the copy through the pointer, and it is stored only if the host returns
  // true.
  CGProg p = cal->GetDrag()->grabbed;
  if (screen_->OnChange_DropOut(name_, &p)) screen_->SetProgram(p);
}

// ---- New reservation, today, trash -------------------------------------------------------------

CGItemIconButton::CGItemIconButton(CGMainScreen* screen, CScreenDefReader* reader, bool animated)
    : CGItem(screen) {
  owner_ = this;
  Create(screen->Background(), 0, 0, 10, 10);
  // Only the trash asks for an animation. For the other buttons animation_ stays null and the
  // ICONANIME, ANIMEORDER and ANIMESPEED lines are skipped.
  if (animated) {
    animation_ = std::make_unique<CItemAnime>();
    animation_->Create(this, 0, 0, 10, 10);
  }
  CStringArray w;
  int view = 0;
  const CString folder = GetPictureFolder();
  while (ReadLine(reader, &w, &view)) {
    if (w[0] == "ICON") {
      LoadInto(icon_, folder + w[1]);
      SizeViews(this, icon_);
    } else if (animation_ && w[0] == "ICONANIME") {
      if (!animation_->AddFrame(folder + w[1])) ScreenMessage(folder + w[1], "Error");
    } else if (animation_ && w[0] == "ANIMEORDER") {
      animation_->SetOrder(w[1]);
    } else if (animation_ && w[0] == "ANIMESPEED") {
      int ms = -1;
      ReadInt(w[1], &ms);
      animation_->SetSpeed(ms);
    }
  }
  if (!defaultToolTip_.IsEmpty()) SetToolTip(defaultToolTip_);
}

CGItemIconButton::~CGItemIconButton() = default;

void CGItemIconButton::OnViewChange(int view) { ApplyView(view); }

CGItemNewmake::CGItemNewmake(CGMainScreen* screen, CScreenDefReader* reader)
    : CGItemIconButton(screen, reader, false) {}

void CGItemNewmake::GetClassNameList(CStringArray* list) const {
  CItemButton::GetClassNameList(list);
  list->push_back("CGItemNewmake");
}

void CGItemNewmake::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  // Normal colour needs a free slot for the new reservation. The slots are asked at each paint, so
  // the button turns gray once they are full.
  const bool normal = dropTarget_ && screen_->GetEmptySlotNo() >= 0;
  icon_.SetColor(normal ? GetNormalColor() : GetGrayColor());
  icon_.Draw(surface, x, y);
  CItem::Draw(surface, x, y, clip);
}

void CGItemNewmake::OnMouseEnter(UINT flags, int x, int y, CItem* capture) {
  ShowAlternate(screen_, true);
  CItemButton::OnMouseEnter(flags, x, y, capture);
}

void CGItemNewmake::OnMouseLeave(CItem* capture) {
  ShowAlternate(screen_, false);
  CItemButton::OnMouseLeave(capture);
}

void CGItemNewmake::OnClick(UINT flags, int x, int y) {
  screen_->OnNewmake_Click(name_, flags, CPoint(x, y));
}

// Accepts devices only, and hands the host the dropped device's name, where a click hands over the
// button's own name.
void CGItemNewmake::OnDrop(UINT flags, int x, int y, CItem* dragged) {
  if (dragged && dragged->IsClass("CGItemDevice"))
    screen_->OnNewmake_DropOut(DeviceNameOf(dragged));
}

CGItemToday::CGItemToday(CGMainScreen* screen, CScreenDefReader* reader)
    : CGItemIconButton(screen, reader, false) {}

void CGItemToday::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  icon_.SetColor(dropTarget_ ? GetNormalColor() : GetGrayColor());
  icon_.Draw(surface, x, y);
  CItem::Draw(surface, x, y, clip);
}

void CGItemToday::OnMouseEnter(UINT flags, int x, int y, CItem* capture) {
  ShowAlternate(screen_, true);
  CItemButton::OnMouseEnter(flags, x, y, capture);
}

void CGItemToday::OnMouseLeave(CItem* capture) {
  ShowAlternate(screen_, false);
  CItemButton::OnMouseLeave(capture);
}

void CGItemToday::OnClick(UINT flags, int x, int y) {
  if (CGItemCal* cal = screen_->Calendar()) cal->ShowThisWeek();
}

void CGItemToday::OnViewChange(int view) {
  ApplyView(view);
  Invalidate(nullptr, false);
}

CGItemTrash::CGItemTrash(CGMainScreen* screen, CScreenDefReader* reader)
    : CGItemIconButton(screen, reader, true) {}

void CGItemTrash::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  COLORREF colour = GetGrayColor();
  bool animate = false;
  // Outside this case the trash is gray and still, even under the pointer, since there is no
  // selected reservation to delete.
  if (dropTarget_ && screen_->GetSelectProg(nullptr)) {
    const int state = DrawState();
    colour = state == 2 ? GetSelectColor() : GetNormalColor();
    animate = state == 1 || state == 2;
  }
  CMaskImage* picture = &icon_;
  const bool was = animating_;
  animating_ = animate;
  // Used without a null check because this class's constructor always asks its base for an
  // animation.
  animation_->Run(animate);
  if (animate) picture = animation_->GetCurrentFrame();
  if (was && !animate) animation_->SetPosition(0);
  if (picture) {
    picture->SetColor(colour);
    picture->Draw(surface, x, y);
  }
  CItem::Draw(surface, x, y, clip);
}

void CGItemTrash::OnClick(UINT flags, int x, int y) {
  CGProg p;
  if (!screen_->GetSelectProg(&p)) return;
  // The host can refuse by returning false. The slot number is read after the host's call, so a
  // host that alters it through the pointer changes which slot is deleted.
  if (screen_->OnCalendar_ProgDelete(&p)) screen_->DeleteProgram(p.GetSlotNo());
}

// Deletes the reservation being dragged, whichever one is selected; a click deletes the selected
// one.
void CGItemTrash::OnDrop(UINT flags, int x, int y, CItem* dragged) {
  if (!dragged || !dragged->IsClass("CGItemCalDay")) return;
  CGItemCal* cal = screen_->Calendar();
  if (!cal || !cal->GetDrag()) return;
  CGProg p = cal->GetDrag()->grabbed;
  if (screen_->OnCalendar_ProgDelete(&p)) screen_->DeleteProgram(p.GetSlotNo());
}

// ---- Slot buttons ----------------------------------------------------------------------------

CGItemSlot::CGItemSlot(CGMainScreen* screen, CScreenDefReader* reader) : CGItem(screen) {
  owner_ = this;
  Create(screen->Background(), 0, 0, 10, 10);
  CStringArray w;
  int view = 0;
  while (ReadLine(reader, &w, &view)) {
    if (w[0] == "ICON") {
      LoadInto(icon_, GetPictureFolder() + w[1]);
      SizeViews(this, icon_);
    } else if (w[0] == "SLOTNO") {
      ReadInt(w[1], &slotNo_);
    }
  }
}

CGItemSlot::~CGItemSlot() = default;

// Finds the reservation through the screen's table and copies it out, since its index may not hold
// after the table changes. A null out only asks whether the slot is used.
bool CGItemSlot::GetProg(CGProg* out) const {
  const int i = screen_->SlotNo2TblProgNo(slotNo_);
  if (i < 0) return false;
  if (out) *out = screen_->Programs()[static_cast<size_t>(i)];
  return true;
}

// Keeps both formats so that the hint can be built again when the slot is filled or emptied.
void CGItemSlot::SetToolHintFormats(const CString& empty, const CString& used) {
  formats_[0] = empty;
  formats_[1] = used;
  UpdateToolHint();
}

// The hint is fixed text made from the slot's state at this moment; call this again after the
// reservation changes.
void CGItemSlot::UpdateToolHint() {
  CGProg p;
  if (GetProg(&p)) {
    CString kind;
    p.GetKind(&kind);
    SetToolTip(FormatWithNumberAndText(formats_[1], slotNo_, &kind));
  } else {
    SetToolTip(FormatWithNumberAndText(formats_[0], slotNo_, nullptr));
  }
}

// An empty slot stays gray even when it is the selected one.
void CGItemSlot::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  COLORREF colour = GetGrayColor();
  if (GetProg(nullptr))
    colour = screen_->GetSelectSlot() == slotNo_ ? GetSelectColor() : GetNormalColor();
  icon_.SetColor(colour);
  icon_.Draw(surface, x, y);
  CItem::Draw(surface, x, y, clip);
}

void CGItemSlot::OnMouseEnter(UINT flags, int x, int y, CItem* capture) {
  ShowAlternate(screen_, true);
  CItemButton::OnMouseEnter(flags, x, y, capture);
}

void CGItemSlot::OnMouseLeave(CItem* capture) {
  ShowAlternate(screen_, false);
  CItemButton::OnMouseLeave(capture);
}

// Selection happens on the press, before the base class handles it, so the new slot is already
// selected when the base code runs.
void CGItemSlot::OnLButtonDown(UINT flags, int x, int y) {
  screen_->SetSelectSlot(slotNo_);
  screen_->AllRedraw(false);
  screen_->SlotBtnOrderNormalize();
  CItemButton::OnLButtonDown(flags, x, y);
}

// Gives a single reservation's own date, even a past one. A weekly one is searched forward from
// now. False means an empty slot or a pattern with no weekday.
bool CGItemSlot::NextRunDay(CTime now, CTime* day) const {
  CGProg p;
  if (!GetProg(&p)) return false;
  if (p.IsSinglePlan()) {
    *day = CTimeRect::GetYMD(p.GetBeginTime());
    return true;
  }
  CTime t = now;
  const CTime begin = p.GetBeginTime();
  const CTime todayAtBegin(now.GetYear(), now.GetMonth(), now.GetDay(), begin.GetHour(),
                           begin.GetMinute(), 0);
  // Today counts only while its start is still ahead. For Mondays at 07:00, at 06:59 on Monday the
  // answer is today; at 07:00 the search starts on Tuesday and takes six steps to next Monday.
  if (p.IsWeekly(t.GetDayOfWeek() - 1) && now >= todayAtBegin) t = AddDays(t, 1);
  // A pattern without a weekday never runs: the search ends after a week.
  for (int i = 0; i < 7 && !p.IsWeekly(t.GetDayOfWeek() - 1); ++i) t = AddDays(t, 1);
  // The loop also ends after seven steps without a match, so the weekday has to be tested once
  // more.
  if (!p.IsWeekly(t.GetDayOfWeek() - 1)) return false;
  *day = CTimeRect::GetYMD(t);
  return true;
}

void CGItemSlot::OnClick(UINT flags, int x, int y) {
  screen_->SetSelectSlot(slotNo_);
  screen_->AllRedraw(false);
  screen_->SlotBtnOrderNormalize();
  CTime day;
  // For an empty slot there is no day to show, and the calendar stays where it is.
  if (NextRunDay(CTime::GetCurrentTime(), &day))
    if (CGItemCal* cal = screen_->Calendar()) cal->ShowWeekOf(day);
}

void CGItemSlot::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  // 46 is the Delete key. Requiring the selected slot means that, of several slot buttons
  // receiving the key, only that one deletes.
  if (ch == 46 && slotNo_ == screen_->GetSelectSlot()) {
    CGProg p;
    if (GetProg(&p) && screen_->OnCalendar_ProgDelete(&p)) screen_->DeleteProgram(p.GetSlotNo());
  }
  CItem::OnKeyDown(ch, repeat, flags);
}

void CGItemSlot::OnViewChange(int view) {
  ApplyView(view);
  Invalidate(nullptr, false);
}

// ---- Balloon ---------------------------------------------------------------------------------

CGItemCalBalloon::CGItemCalBalloon(CGMainScreen* screen, CScreenDefReader* reader)
    : CGItem(screen) {
  owner_ = this;
  CItem* root = screen->Background();
  // Covers the whole background so that a balloon can be drawn anywhere; PlaceBalloon uses this
  // size as the limits of the screen.
  Create(root, 0, 0, root->Width(), root->Height());
  CStringArray w;
  int view = 0;
  const CString folder = GetPictureFolder();
  while (ReadLine(reader, &w, &view)) {
    if (w[0] == "FRAME" && (w[1] == "L" || w[1] == "R") &&
        (w[2] == "SURFACE" || w[2] == "SHADOW")) {
      // Frame 0 is the usual one and frame 1 the one drawn when PlaceBalloon flips the balloon.
      Frame& f = frames_[w[1] == "L" ? 0 : 1];
      auto& slot = w[2] == "SURFACE" ? f.surface : f.shadow;
      slot = std::make_unique<CMaskImage>();
      LoadInto(*slot, folder + w[3]);
    } else if (w[0] == "ICON") {
      // The order matters: DrawBalloon indexes kindIcons_ with the number from GetKind.
      static const char* const kKinds[5] = {"CDDVD", "MD", "FM", "XRL", "FMMD"};
      for (int k = 0; k < 5; ++k)
        if (w[1] == kKinds[k]) {
          kindIcons_[k] = std::make_unique<CMaskImage>();
          LoadInto(*kindIcons_[k], folder + w[2]);
        }
    }
  }
  // The item lies over the whole screen, so it must leave the mouse to the items beneath it.
  SetTakesInput(false);
  LOGFONT lf;
  // A negative height asks for characters 11 pixels high, which fits the 12-pixel line step in
  // DrawBalloon.
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = 0x34;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "ＭＳ ゴシック");
  font_ = CreateFontIndirect(&lf);
}

CGItemCalBalloon::~CGItemCalBalloon() {
  if (font_) DeleteObject(font_);
}

// Puts the balloon above the anchor, which sits 15 pixels in from its left edge, or from its right
// edge when flipped. With a 150 x 60 frame on a 640 x 480 screen, the point 600,300 gives left
// 585, which would overrun, so it flips to 465 with top 240.
void CGItemCalBalloon::PlaceBalloon(int x, int y, int* left, int* top, bool* flipped) const {
  // Both directions use the left frame's size, so the right frame's pictures need the same size.
  const int W = frames_[0].surface ? frames_[0].surface->Width() : 0;
  const int H = frames_[0].surface ? frames_[0].surface->Height() : 0;
  *left = x - 15;
  *flipped = false;
  if (W + *left >= Width()) {
    *left = x - W + 15;
    *flipped = true;
  }
  *left = std::max(*left, 0);
  *top = std::max(y - H, 0);
  // Flipping is not enough close to the right edge: in the same example x = 630 gives 495, and 645
  // passes 640, so left becomes 490.
  if (W + *left >= Width()) *left = Width() - W;
  if (H + *top >= Height()) *top = Height() - H;
}

void CGItemCalBalloon::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  // Cleared first, so that after a paint without a balloon the record does not describe an earlier
  // one.
  lastMode_ = -1;
  lastLines_.clear();
  if (!DrawDrag(surface)) DrawHover(surface);
  CItem::Draw(surface, x, y, clip);
}

bool CGItemCalBalloon::DrawDrag(CDibPicture* surface) {
  CGItemCal* cal = screen_->Calendar();
  if (!cal || !cal->GetDrag() || !cal->GetDrag()->active) return false;
  const CGCalDrag& drag = *cal->GetDrag();
  // A copy, because its times are overwritten further down for display.
  CGProg prog = drag.current;
  CTimeRect range = prog.GetTime();
  // A weekly reservation has no date of its own, so its occurrence on the dragged day is looked
  // up. Only one beginning that day is taken; if there is none, the range from GetTime stays.
  if (!prog.IsSinglePlan()) {
    const CTime day = CTimeRect::GetYMD(drag.range.Begin);
    std::vector<CTimeRect> occurrences;
    GetInPeriodTime(prog, CTimeRect(day, AddDays(day, 1)), &occurrences);
    for (const CTimeRect& o : occurrences)
      if (CTimeRect::GetYMD(o.Begin) == day) {
        range = o;
        break;
      }
  }
  CTime anchor = range.CenterPoint();
  // While an edge is dragged the balloon points half an hour (1800 seconds) inside that edge.
  if (drag.part == 0) anchor = range.Begin + CTimeSpan(1800);
  if (drag.part == 2) anchor = range.End - CTimeSpan(1800);
  // For a short reservation that point falls outside: 10:00 to 10:20 with part 0 gives 10:30, so
  // the centre, 10:10, is used.
  if (!range.TimeInRect(anchor)) anchor = range.CenterPoint();
  POINT p{};
  if (!cal->TimeToPoint(anchor, &p)) return false;
  const RECT a = cal->GetAbsRect();
  p.x += a.left;
  p.y += a.top;
  int mode = drag.part >= 0 ? 1 : 0;
  // A refusal from the screen's check replaces the normal text with its reason: overlap, too small
  // a gap to the next reservation, too near a start, or a time in the past. Other results keep
  // mode 0 or 1.
  switch (screen_->ChkCGProgSet(prog)) {
    case -6: mode = 3; break;
    case -5: mode = 4; break;
    case -4: mode = 7; break;
    case -2: mode = 8; break;
    default: break;
  }
  // Comes after the switch so that this message wins over the others: such a reservation's times
  // cannot be changed by its edges.
  if (prog.IsXRLMail() && (drag.part == 0 || drag.part == 2)) mode = 5;
  // Done after the check, which has to see the reservation as it was dragged.
  prog.SetTime(range.Begin, range.End);
  DrawBalloon(surface, p, mode, &prog, nullptr);
  return true;
}

bool CGItemCalBalloon::DrawHover(CDibPicture* surface) {
  CGItemCal* cal = screen_->Calendar();
  CScreenWnd* window = screen_->ScreenWindow();
  // While an item holds the mouse, such as during a drag, no hover balloon appears.
  if (!cal || !window || window->CaptureItem()) return false;
  const MouseRecord m = window->LastMouse();
  if (!m.inWindow) return false;
  CItem* hit = nullptr;
  // Hit testing first keeps the balloon away when another item lies over the calendar at this
  // point.
  window->HitTest(m.x, m.y, nullptr, nullptr, &hit, nullptr);
  if (!CGMainScreen::IsCalendarCItem(hit)) return false;
  const RECT a = cal->GetAbsRect();
  CGProg prog;
  CGProgLog log;
  int rowTop = 0;
  // A reservation wins over a log at the same point. The balloon follows the pointer sideways but
  // stays at the top of the row.
  if (cal->GetProgAtPoint(m.x - a.left, m.y - a.top, &prog, &rowTop)) {
    DrawBalloon(surface, POINT{m.x, a.top + rowTop}, 2, &prog, nullptr);
    return true;
  }
  if (cal->GetLogAtPoint(m.x - a.left, m.y - a.top, &log, &rowTop)) {
    // The log is passed twice: as a reservation for its kind icon, and as a log for its texts.
    DrawBalloon(surface, POINT{m.x, a.top + rowTop}, 6, &log, &log);
    return true;
  }
  return false;
}

void CGItemCalBalloon::DrawBalloon(CDibPicture* surface, POINT anchor, int mode, const CGProg* prog,
                                   const CGProgLog* log) {
  if (!frames_[0].surface) return;
  int left = 0, top = 0;
  bool flipped = false;
  PlaceBalloon(anchor.x, anchor.y, &left, &top, &flipped);
  const Frame& frame = frames_[flipped ? 1 : 0];
  const COLORREF normal = GetNormalColor();
  HDC dc = surface->GetDC();
  // The previous font must be selected back at the end, because font_ is deleted with this item
  // while the surface may live on.
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, normal);
  if (frame.shadow) {
    // Colour and blend level are set on copies, leaving the stored frames as loaded. The shadow is
    // drawn first, at half the face's level, so that the face covers it.
    CMaskImage shadow = *frame.shadow;
    shadow.SetColor(ContrastColor(normal));
    shadow.SetBlendLevel(128);
    shadow.Draw(surface, left, top);
  }
  if (frame.surface) {
    CMaskImage face = *frame.surface;
    face.SetColor(normal);
    face.SetBlendLevel(256);
    face.Draw(surface, left, top);
  }
  std::vector<CString> lines;
  // Offsets and line step for the message texts only; the reservation and log texts use the fixed
  // layout below.
  int dx = 0, dy = 0, h = 0;
  switch (mode) {
    case 0:
    case 1:
      lines = {mode == 0 ? "予約設定" : "予約変更", prog->GetStrPattern(), prog->GetStrTime()};
      break;
    case 2:
      lines = {CString::Formatted("予約番号#%d", prog->GetSlotNo()), prog->GetStrPattern(),
               prog->GetStrTime()};
      break;
    case 6: lines = {log->GetLogStrState(), log->GetLogBeginDay(), log->GetLogStrTime()}; break;
    // Two-line messages start lower and are spaced wider than three-line ones: here lines begin 8
    // and 23 pixels down, against 3, 15 and 27 for mode 4.
    case 3: lines = {"他の予約がすでに", "設定されています"}, dx = 10, dy = 8, h = 15; break;
    case 4:
      lines = {"連続した予約との間", "には３分間の空きが", "必要です"}, dx = 10, dy = 3, h = 12;
      break;
    case 5:
      lines = {"パーソナルタイマー", "は予約時間を変更で", "きません"}, dx = 10, dy = 3, h = 12;
      break;
    case 7: lines = {"開始まで３分以上の", "間が必要です"}, dx = 10, dy = 8, h = 15; break;
    case 8: lines = {"過去への設定は", "出来ません"}, dx = 15, dy = 8, h = 15; break;
    default: break;
  }
  const RECT clip = surface->GetClip();
  // Keeps DrawText inside the surface's clip, since it draws through the device context.
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  if (mode == 0 || mode == 1 || mode == 2 || mode == 6) {
    const int kind = prog->GetKind(nullptr);
    // The range test comes before the index; a kind without a loaded icon is shown as text only.
    if (kind >= 0 && kind < 5 && kindIcons_[kind]) {
      kindIcons_[kind]->SetColor(normal);
      kindIcons_[kind]->Draw(surface, left + 5, top + 5);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      // Lines start 3, 15 and 27 pixels down, to the right of the icon. DT_NOCLIP lets a text
      // longer than the 100-pixel box run on.
      const int t = 3 + 12 * static_cast<int>(i);
      RECT box{left + 32, top + t, left + 132, top + t + 20};
      DrawText(dc, lines[i].c_str(), -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    }
  } else {
    for (size_t i = 0; i < lines.size(); ++i) {
      const int t = top + dy + h * static_cast<int>(i);
      RECT box{left + dx, t, left + dx + 200, t + 200};
      DrawText(dc, lines[i].c_str(), -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    }
  }
  // Without this the clip would remain on the surface's context and cut off later text.
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, old);
  lastMode_ = mode;
  lastLines_ = lines;
}
