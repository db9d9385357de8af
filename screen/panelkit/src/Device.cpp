// Device icons, their drag and drop, the drag frame and the connection lines.
#include <algorithm>
#include <climits>
#include <cmath>

#include "ReservationRules.h"
#include "ScreenDefReader.h"
#include "ScreenItems.h"
#include "ScreenWnd.h"
#include "platform/ui/pictures.h"

// An empty string stands for null and for an item of another class. The class check has to come
// first because the static_cast itself verifies nothing.
CString DeviceNameOf(CItem* item) {
  if (!item || !item->IsClass("CGItemDevice")) return "";
  return static_cast<CGItemDevice*>(item)->GetName();
}

// Replaces the first %s, turns %% into %, and copies everything else unchanged. With the text
// "CD", "%s 50%% %s" becomes "CD 50% %s". The format is never handed to a printf function, so a
// stray specifier in it cannot read a missing argument.
CString FormatWithText(const CString& format, const CString& text) {
  CString out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    // A percent sign that ends the string has no follower to test, so it is copied as it stands.
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 's' && !used) {
        out += text;
        used = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// The number has to come before the text: %s is replaced only once %d has been. With 3 and "MD",
// "%d: %s" gives "3: MD", while "%s %d" gives "%s 3". A null text leaves %s in the output.
CString FormatWithNumberAndText(const CString& format, int number, const CString* text) {
  CString out;
  bool numberUsed = false, textUsed = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char c = format[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (c == 'd' && !numberUsed) {
        out += std::to_string(number);
        numberUsed = true;
        ++i;
        continue;
      }
      if (c == 's' && numberUsed && text && !textUsed) {
        out += *text;
        textUsed = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

namespace {

// The list is searched for unsigned values, so a negative state is converted first and becomes a
// very large number.
bool Contains(const NumberList& list, int v) {
  return std::find(list.begin(), list.end(), static_cast<unsigned>(v)) != list.end();
}

// The wildcard -1 matches any view in UpdateToolHint, so an unknown word needs a different value,
// INT_MIN, to be told apart from it.
int ViewWord(const CString& w) {
  if (w == "ALL") return -1;
  if (w == "A") return 0;
  if (w == "L") return 1;
  if (w == "T") return 2;
  return INT_MIN;
}

}  // namespace

// ---- CGItemDevice --------------------------------------------------------------------------

CGItemDevice::CGItemDevice(CGMainScreen* screen, CScreenDefReader* reader) : CGItem(screen) {
  // ApplyView shows and places the item through owner_ and does nothing while it is null.
  owner_ = this;
  // The 10 by 10 size is only a start; ApplyView later sets the rectangle read for the view.
  // Create also supplies the window, without which SetToolTip fails.
  Create(screen->Background(), 0, 0, 10, 10);
  for (DeviceIconSet& s : sets_) s.animation.Create(this, 0, 0, 10, 10);
  ReadDefinition(reader);
  // Runs after ReadDefinition, since the default text is picked up there while the lines are read.
  if (!defaultToolTip_.IsEmpty()) SetToolTip(defaultToolTip_);
}

CGItemDevice::~CGItemDevice() = default;

// ReadLine consumes the keys shared by all items and returns only the others, so this loop sees
// just the device's own lines. Lines starting with L fill set 0 and those starting with S fill set
// 1.
void CGItemDevice::ReadDefinition(CScreenDefReader* reader) {
  CStringArray w;
  int view = 0;
  const CString folder = GetPictureFolder();
  // A picture that fails to load is reported, and reading goes on with the next line.
  auto load = [&folder](CMaskImage& image, const CString& word) {
    if (!image.Load(folder + word)) ScreenMessage(folder + word, "Error");
  };
  while (ReadLine(reader, &w, &view)) {
    if (w[0] == "L" || w[0] == "S") {
      DeviceIconSet& s = sets_[w[0] == "L" ? 0 : 1];
      if (w[1] == "ICON") {
        load(s.icon, w[2]);
      } else if (w[1] == "ICONANIME") {
        if (!s.animation.AddFrame(folder + w[2])) {
          ScreenMessage(folder + w[2], "Error");
        } else if (s.animation.FrameCount() == 1) {
          // The first frame gives the item its size: an L frame for view 0, an S frame for views 1
          // and 2. A SIZE line writes the same entry, so whichever comes later in the definition
          // wins.
          const CMaskImage* f = s.animation.GetFrame(0);
          if (w[0] == "L") {
            views_[0].SetSize(f->Width(), f->Height());
          } else {
            views_[1].SetSize(f->Width(), f->Height());
            views_[2].SetSize(f->Width(), f->Height());
          }
        }
      } else if (w[1] == "ANIMEORDER") {
        s.animation.SetOrder(w[2]);
      } else if (w[1] == "ANIMESPEED") {
        int ms = -1;
        // A word that is not a number leaves ms at -1, and that value goes to SetSpeed.
        ReadInt(w[2], &ms);
        s.animation.SetSpeed(ms);
      } else if (w[1] == "MUTEICON") {
        load(s.muteIcon, w[2]);
      } else if (w[1] == "DEVICENAME") {
        // File order matters, because GetNameLabel picks labels by index. The entry is added
        // before loading, so a failed load still keeps its place and later labels do not shift.
        s.labels.push_back(std::make_unique<CMaskImage>());
        load(*s.labels.back(), w[2]);
      } else if (w[1] == "STATE") {
        // The position in this list is the state number that GetStateImage looks up for the
        // speaker.
        s.states.push_back(std::make_unique<CMaskImage>());
        load(*s.states.back(), w[2]);
      }
    } else if (w[0] == "TOOLHINT") {
      auto hint = std::make_unique<DeviceToolHint>();
      hint->format = w[2];
      CStringArray tokens;
      // The list is cut at commas and each piece at its colon. "A:1,L" gives the pairs (0, 1) and
      // (1, -1), that is, view 0 in state 1 and view 1 in any state.
      CScreenDefReader::SplitWords(w[1], &tokens, "\n\t,");
      for (const CString& token : tokens) {
        CStringArray parts;
        CScreenDefReader::SplitWords(token, &parts, "\n\t:");
        if (parts.empty()) continue;
        const int v = ViewWord(parts[0]);
        if (v == INT_MIN) continue;  // a view word the screen does not have names nothing
        int state = -1;
        if (parts.size() > 1) ReadInt(parts[1], &state);
        hint->pairs.emplace_back(v, state);
      }
      hints_.push_back(std::move(hint));
    } else if (w[0] == "DRAG") {
      auto rule = std::make_unique<DeviceDragRule>();
      rule->target = w[1];
      rule->ownStates.AppendNumbers(w[2], "\n\t,");
      rule->targetStates.AppendNumbers(w[3], "\n\t,");
      rules_.push_back(std::move(rule));
      // The empty area accepts a press anywhere on the icon. The drag starts when the pointer
      // leaves the zone around the press point: after a press at x 30 the zone runs from 20 to 39,
      // and x 40 begins the drag.
      AddDragRegion(RECT{}, RECT{-10, -10, 10, 10});
    }
  }
}

void CGItemDevice::GetClassNameList(CStringArray* list) const {
  CItemButton::GetClassNameList(list);
  list->push_back("CGItemDevice");
}

// Views 0 and 3 use the L pictures; any other view uses the S pictures.
int CGItemDevice::CurrentSet() const {
  const int v = screen_->GetViewMode();
  return v == 0 || v == 3 ? 0 : 1;
}

// Choosing a picture also starts or stops the animation, so Look calls it even where it discards
// the result. Mode 0 is the still icon, 1 the current frame, 2 the mute icon; other modes stop the
// animation and return null.
CMaskImage* CGItemDevice::GetImage(int mode) {
  DeviceIconSet& s = sets_[CurrentSet()];
  if (mode == 1) {
    animating_ = true;
    // Both sets run together, so a change of view finds the other set's animation already moving.
    for (DeviceIconSet& each : sets_) each.animation.Run(true);
    return s.animation.GetCurrentFrame();
  }
  const bool was = animating_;
  animating_ = false;
  for (DeviceIconSet& each : sets_) {
    each.animation.Run(false);
    // Rewinds only on the change from moving to still, so the next run begins at the first
    // position.
    if (was) each.animation.SetPosition(0);
  }
  if (mode == 0) return &s.icon;
  if (mode == 2) return &s.muteIcon;
  return nullptr;
}

// Decides by priority: first whether the device can take the current drop, then the button state,
// and last the name and device state. Null means that no icon is drawn, though Draw still paints
// the label and state picture.
CMaskImage* CGItemDevice::Look(COLORREF* colour) {
  const COLORREF normal = GetNormalColor(), select = GetSelectColor(), gray = GetGrayColor();
  *colour = normal;
  // While a device is being dragged, OnBeginDrag clears this flag on items that cannot take it.
  // They are greyed whatever their button state, until OnEndDrag sets the flag again.
  if (!dropTarget_) {
    *colour = gray;
    return GetImage(name_ == "SPEAKER" && mute_ ? 2 : 0);
  }
  // The values come from CItemButton: 1 is the pointer over the icon, 2 pressed, 3 dragging. With
  // 0 the look depends on the device's own state.
  const int button = DrawState();
  if (button == 1) return GetImage(1);
  if (button == 2 || button == 3) {
    *colour = select;
    if (button == 3 && (name_ == "OPT IN" || name_ == "OPT OUT")) {
      // Called only to stop the animation; the null returned next leaves the icon out.
      GetImage(0);
      return nullptr;
    }
    return GetImage(1);
  }
  if (name_ == "CD/DVD" || name_ == "MD") {
    if (state_ == 0) {
      *colour = gray;
      return GetImage(0);
    }
    if (state_ == 1 || state_ == 3) return GetImage(0);
    // State 6 counts for "MD" alone. A "CD/DVD" in state 6 falls through to the null below and
    // shows no icon.
    if (state_ == 2 || state_ == 4 || state_ == 5 || (state_ == 6 && name_ == "MD"))
      return GetImage(1);
    GetImage(0);
    return nullptr;
  }
  if (name_ == "FM TUNER") {
    if (state_ == 0) return GetImage(0);
    if (state_ == 1 || state_ == 2) return GetImage(1);
    GetImage(0);
    return nullptr;
  }
  if (name_ == "SOUND CHIP" || name_ == "OPT IN" || name_ == "OPT OUT") return GetImage(0);
  if (name_ == "SPEAKER") return GetImage(mute_ ? 2 : 0);
  if (name_ == "XRL") {
    if (state_ == 0) {
      *colour = gray;
      return GetImage(0);
    }
    // States other than 0 and 1 fall out of this block to the end of the method, which stops the
    // animation and draws no icon.
    if (state_ == 1) return GetImage(0);
  }
  GetImage(0);
  return nullptr;
}

// Centres the label under the icon, in the parent's coordinates. An icon at left 100 and 48 wide
// with a label 60 wide gives left 100 + (24 - 30) = 94 and right 154. Either output pointer may be
// null.
CMaskImage* CGItemDevice::GetNameLabel(RECT* out, bool* alternate) {
  DeviceIconSet& s = sets_[CurrentSet()];
  // Only "MD" in state 5 or 6 uses the second label, which Draw paints in its own colours.
  const size_t index = name_ == "MD" && (state_ == 5 || state_ == 6) ? 1 : 0;
  if (alternate) *alternate = index == 1;
  // Null when the definition gave too few labels, so callers have to test the result before they
  // use the rectangle.
  if (s.labels.size() <= index) return nullptr;
  CMaskImage* label = s.labels[index].get();
  if (out) {
    const int left = rect_.left + (Width() / 2 - label->Width() / 2);
    *out = RECT{left, rect_.bottom, left + label->Width(), rect_.bottom + label->Height()};
  }
  return label;
}

// Only two names have a state picture. "SOUND CHIP" shows its first one, under the label, in state
// 1 alone; "SPEAKER" uses its state as an index and places the picture to the right of the icon.
CMaskImage* CGItemDevice::GetStateImage(RECT* out) {
  DeviceIconSet& s = sets_[CurrentSet()];
  CMaskImage* picture = nullptr;
  RECT r{};
  if (name_ == "SOUND CHIP") {
    if (state_ != 1 || s.states.empty()) return nullptr;
    picture = s.states[0].get();
    RECT label{};
    if (GetNameLabel(&label, nullptr)) {
      const int left = label.left + ((label.right - label.left) / 2 - picture->Width() / 2);
      r = RECT{left, label.bottom, left + picture->Width(), label.bottom + picture->Height()};
    } else {
      // Without a label the picture takes the label's place under the icon.
      const int left = rect_.left + (Width() / 2 - picture->Width() / 2);
      r = RECT{left, rect_.bottom, left + picture->Width(), rect_.bottom + picture->Height()};
    }
  } else if (name_ == "SPEAKER") {
    // Checks both ends before indexing, because SetState stores any number without a test.
    if (state_ < 0 || static_cast<size_t>(state_) >= s.states.size()) return nullptr;
    picture = s.states[static_cast<size_t>(state_)].get();
    // Centres the picture on the icon's height: top 50, height 40 and a picture 16 high give 50 +
    // (20 - 8) = 62.
    const int top = rect_.top + (Height() / 2 - picture->Height() / 2);
    r = RECT{rect_.right, top, rect_.right + picture->Width(), top + picture->Height()};
  } else {
    return nullptr;
  }
  if (out) *out = r;
  return picture;
}

void CGItemDevice::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  COLORREF colour = GetNormalColor();
  if (CMaskImage* picture = Look(&colour)) {
    picture->SetColor(colour);
    picture->Draw(surface, x, y);
  }
  // Labels and state pictures are placed in the parent's coordinates.
  const int ox = x - rect_.left, oy = y - rect_.top;
  RECT r{};
  bool alternate = false;
  if (CMaskImage* label = GetNameLabel(&r, &alternate)) {
    if (alternate) {
      // The second label is painted twice from the same image, first black and shifted by 2 as a
      // shadow, then red in its true place. The colour therefore has to be set before each pass.
      label->SetColor(RGB(0, 0, 0));
      label->Draw(surface, ox + r.left + 2, oy + r.top + 2);
      label->SetColor(RGB(255, 0, 0));
    } else {
      label->SetColor(colour);
    }
    label->Draw(surface, ox + r.left, oy + r.top);
  }
  if (CMaskImage* state = GetStateImage(&r)) {
    state->SetColor(colour);
    state->Draw(surface, ox + r.left, oy + r.top);
  }
  // Goes past CItemButton::Draw on purpose: that method would paint a frame or edge over the icon,
  // and only the children are still to be drawn.
  CItem::Draw(surface, x, y, clip);
}

// State and text have to be stored before the hint is updated, since UpdateToolHint matches on the
// state and inserts the text.
void CGItemDevice::SetState(int state, const CString& text) {
  state_ = state;
  stateText_ = text;
  UpdateToolHint();
  screen_->AllRedraw(false);
}

void CGItemDevice::SetMute(bool mute) {
  mute_ = mute;
  UpdateToolHint();
  screen_->AllRedraw(false);
}

// Covers both sets and not just the visible one, so the level still holds after a change of view.
void CGItemDevice::SetBlendLevel(int level) {
  for (DeviceIconSet& s : sets_) {
    s.icon.SetBlendLevel(level);
    s.muteIcon.SetBlendLevel(level);
    s.animation.SetBlendLevel(level);
    for (auto& l : s.labels) l->SetBlendLevel(level);
    for (auto& p : s.states) p->SetBlendLevel(level);
  }
  Invalidate(nullptr, false);
}

// The hint is chosen again here because its pairs name views as well as states.
void CGItemDevice::OnViewChange(int view) {
  ApplyView(view);
  UpdateToolHint();
  Invalidate(nullptr, false);
}

// The first matching hint in file order wins, and -1 in a pair matches anything. A hint for "A:1"
// must therefore stand before one for "ALL", or it is never reached. With no match the previous
// tool tip stays.
void CGItemDevice::UpdateToolHint() {
  const int view = screen_->GetViewMode();
  for (const auto& hint : hints_)
    for (const auto& [v, s] : hint->pairs)
      if ((v < 0 || v == view) && (s < 0 || s == state_)) {
        SetToolTip(FormatWithText(hint->format, stateText_));
        return;
      }
}

void CGItemDevice::OnMouseEnter(UINT flags, int x, int y, CItem* capture) {
  screen_->PlayWav(screen_->SoundMouseOver());
  // The background shows its darker copy while the pointer is over a device; OnMouseLeave brings
  // the normal one back.
  if (CGItemBg* bg = screen_->Background()) bg->SetNormalPicture(false);
  CItemButton::OnMouseEnter(flags, x, y, capture);
}

void CGItemDevice::OnMouseLeave(CItem* capture) {
  if (CGItemBg* bg = screen_->Background()) bg->SetNormalPicture(true);
  CItemButton::OnMouseLeave(capture);
}

void CGItemDevice::OnLButtonDown(UINT flags, int x, int y) {
  screen_->AllRedraw(false);
  CItemButton::OnLButtonDown(flags, x, y);
}

void CGItemDevice::OnLButtonUp(UINT flags, int x, int y) {
  screen_->AllRedraw(false);
  CItemButton::OnLButtonUp(flags, x, y);
}

// CItemButton::OnLButtonUp calls this for a press and release inside the icon that did not become
// a drag. The local point is turned into root coordinates for the screen.
void CGItemDevice::OnClick(UINT flags, int x, int y) {
  screen_->PlayWav(screen_->SoundClick());
  const RECT a = GetAbsRect();
  screen_->OnClick(name_, flags, CPoint(a.left + x, a.top + y));
}

void CGItemDevice::OnLButtonDblClk(UINT flags, int x, int y) {
  const RECT a = GetAbsRect();
  screen_->OnLButtonDblClk(name_, flags, CPoint(a.left + x, a.top + y));
}

void CGItemDevice::OnRButtonDown(UINT flags, int x, int y) {
  const RECT a = GetAbsRect();
  screen_->OnRButtonDown(name_, flags, CPoint(a.left + x, a.top + y));
  CItemButton::OnRButtonDown(flags, x, y);
}

void CGItemDevice::OnRButtonUp(UINT flags, int x, int y) {
  const RECT a = GetAbsRect();
  screen_->OnRButtonUp(name_, flags, CPoint(a.left + x, a.top + y));
  CItemButton::OnRButtonUp(flags, x, y);
}

// Asked of the dragged device, with the target as argument. The point matters only for the
// calendar; the other targets are judged by states or by a free slot.
bool CGItemDevice::CanDropOn(CItem* target, int x, int y) {
  if (!target) return false;
  if (target->IsClass("CGItemDevice")) {
    auto* t = static_cast<CGItemDevice*>(target);
    // One rule has to fit as a whole: the target's name, this device's state and the target's
    // state. Parts of different rules do not combine.
    for (const auto& rule : rules_)
      if (rule->target == t->GetName() && Contains(rule->ownStates, state_) &&
          Contains(rule->targetStates, t->GetState()))
        return true;
    return false;
  }
  if (target->IsClass("CGItemNewmake")) return screen_->GetEmptySlotNo() >= 0;
  if (CGMainScreen::IsCalendarCItem(target)) return MakeProgAt(x, y, nullptr) == 0;
  return false;
}

// Builds the entry that a drop at this point would make. The result is 0 when it fits, -1 when the
// point is not on the calendar, -2 when it has no time there, -3 with no free slot, -4 on an
// overlap and -5 when the start time is refused.
int CGItemDevice::MakeProgAt(int x, int y, CGProg* out) {
  CScreenWnd* window = screen_->ScreenWindow();
  CGItemCal* cal = screen_->Calendar();
  if (!window || !cal) return -1;
  CItem* hit = nullptr;
  window->HitTest(x, y, nullptr, nullptr, &hit, nullptr);
  if (!CGMainScreen::IsCalendarCItem(hit)) return -1;
  const RECT a = cal->GetAbsRect();
  CTime t;
  if (!cal->TimeAtPoint(x - a.left, y - a.top, &t)) return -2;
  const int slot = screen_->GetEmptySlotNo();
  if (slot < 0) return -3;
  CGProg p;
  p.SetSlotNo(slot);
  p.SetTime(t, t + defaultLength_);
  // A device with none of these four names leaves the kind that CGProg starts with.
  if (name_ == "CD/DVD") p.SetKind(0);
  if (name_ == "MD") p.SetKind(1);
  if (name_ == "FM TUNER") p.SetKind(2);
  if (name_ == "XRL") p.SetKind(3);
  // Filled in before the last two checks, so the caller also gets the entry with -4 and -5. For
  // the earlier codes it is left untouched.
  if (out) *out = p;
  if (screen_->ChkOverlapProg(p) != 0) return -4;
  if (ChkProgStartTime(p) < 0) return -5;
  return 0;
}

void CGItemDevice::OnBeginDrag(DragRegion region) {
  screen_->PlayWav(screen_->SoundDragDrop());
  if (CGItemDragFrame* frame = screen_->DragFrame()) {
    frame->SetDragImage(sets_[CurrentSet()].animation);
    const MouseRecord m = GetLastMouse();
    // Subtracting the press point keeps the grabbed spot under the pointer. With the pointer at
    // (210, 120) and a press at (10, 20), the image goes to (200, 100).
    frame->MoveDragImage(CPoint(m.x - press_.x, m.y - press_.y));
    frame->SetVisible(true);
    frame->Invalidate(nullptr, false);
  }
  std::vector<CGItem*> items;
  screen_->GetTblpCGItem(&items);
  // No real drop point exists yet, so INT_MIN is passed for both coordinates. Look reads the
  // resulting flag to grey out items that cannot take this device.
  for (CGItem* item : items) item->SetDropTarget(CanDropOn(item->Owner(), INT_MIN, INT_MIN));
  screen_->AllRedraw(false);
}

void CGItemDevice::OnMouseMove(UINT flags, int x, int y, CItem* capture) {
  // The move that starts a drag is not handled here, because the base call at the end is what
  // starts it. Image, cursor and calendar follow from the next move on.
  if (IsDragging()) {
    const RECT a = GetAbsRect();
    const int px = a.left + x, py = a.top + y;
    if (CGItemDragFrame* frame = screen_->DragFrame())
      frame->MoveDragImage(CPoint(px - press_.x, py - press_.y));
    CItem* hit = nullptr;
    if (screen_->ScreenWindow())
      screen_->ScreenWindow()->HitTest(px, py, nullptr, nullptr, &hit, nullptr);
    // OnDrop uses the same test, so the cursor and the drop on a device follow the same rules.
    if (CanDropOn(hit, px, py))
      ResetCursor();
    else
      SetCursor(::LoadCursor(nullptr, IDC_NO));
    if (CGItemCal* cal = screen_->Calendar()) {
      // The earlier preview is withdrawn on each move before a new one is placed, so none remains
      // once the pointer leaves the calendar.
      cal->EndDrag();
      CGProg p;
      const int r = MakeProgAt(px, py, &p);
      // Codes -4 and -5 still show a preview, since MakeProgAt has filled p by then; with -1 to -3
      // it is still blank.
      if (r == 0 || r == -4 || r == -5) cal->BeginDrag(p, CTimeRect(), -1, p, true);
    }
  }
  CItemButton::OnMouseMove(flags, x, y, capture);
}

// Runs on the target, while the rules belong to the dragged device, so that one is asked. The
// screen gets the target's name first and the source's name last.
void CGItemDevice::OnDrop(UINT flags, int x, int y, CItem* dragged) {
  if (!dragged || !dragged->IsClass("CGItemDevice")) return;
  auto* d = static_cast<CGItemDevice*>(dragged);
  const RECT a = GetAbsRect();
  const CPoint p(a.left + x, a.top + y);
  if (d->CanDropOn(this, p.x, p.y)) screen_->OnDropOut(name_, flags, p, d->GetName());
}

// Undoes what OnBeginDrag and OnMouseMove set up: the image, the drop flags, the cursor and the
// calendar preview. Without the flags reset, greyed items would stay grey.
void CGItemDevice::OnEndDrag(int x, int y) {
  if (CGItemDragFrame* frame = screen_->DragFrame()) frame->ClearDragImage();
  std::vector<CGItem*> items;
  screen_->GetTblpCGItem(&items);
  for (CGItem* item : items) item->SetDropTarget(true);
  ResetCursor();
  if (CGItemCal* cal = screen_->Calendar()) cal->EndDrag();
  screen_->AllRedraw(false);
}

// ---- CGItemDragFrame -----------------------------------------------------------------------

CGItemDragFrame::CGItemDragFrame(CGMainScreen* screen, CScreenDefReader* reader) : CGItem(screen) {
  owner_ = this;
  CItem* root = screen->Background();
  // Covers the whole background, so the dragged image can be drawn anywhere on the screen.
  Create(root, 0, 0, root->Width(), root->Height());
  CStringArray w;
  int view = 0;
  while (ReadLine(reader, &w, &view)) {
  }
  // The frame lies over the other items, so ChildFromPoint has to pass it by to reach the item
  // under the pointer.
  SetTakesInput(false);
}

CGItemDragFrame::~CGItemDragFrame() = default;

// The frame holds its own animation object, which ClearDragImage can drop without touching the
// device's.
void CGItemDragFrame::SetDragImage(const CItemAnime& source) {
  image_ = std::make_unique<CItemAnime>();
  image_->CopyFrom(source);
}

void CGItemDragFrame::MoveDragImage(CPoint p) {
  position_ = POINT{p.x, p.y};
  Invalidate(nullptr, false);
}

bool CGItemDragFrame::ClearDragImage() {
  const bool had = image_ != nullptr;
  image_.reset();
  Invalidate(nullptr, false);
  return had;
}

void CGItemDragFrame::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  if (image_) {
    if (CMaskImage* frame = image_->GetCurrentFrame()) {
      // Colour and blend level are set on a copy, so the frame kept in the animation stays
      // unchanged.
      CMaskImage copy = *frame;
      copy.SetColor(GetNormalColor());
      copy.SetBlendLevel(128);
      copy.Draw(surface, x + position_.x, y + position_.y);
    }
  }
  CItem::Draw(surface, x, y, clip);
}

// ---- Connection lines ------------------------------------------------------------------------

std::vector<POINT> LinePoints(int x0, int y0, int x1, int y1) {
  std::vector<POINT> points{POINT{x0, y0}};
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  // The squares are computed as doubles because an int could overflow. The length is cut to a
  // whole number and gives one step per unit: (0, 0) to (30, 40) has 50 steps, and step 25 is (15,
  // 20). Equal ends give 0 steps, so the loop never divides by zero.
  const int n = static_cast<int>(std::sqrt(double(dx) * dx + double(dy) * dy));
  const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  for (int k = 1; k <= n; ++k)
    points.push_back(POINT{x0 + sx * (k * dx / n), y0 + sy * (k * dy / n)});
  return points;
}

CGItemLineLayer::CGItemLineLayer(CGMainScreen* screen, CScreenDefReader* reader) : CGItem(screen) {
  owner_ = this;
  CItem* root = screen->Background();
  Create(root, 0, 0, root->Width(), root->Height());
  CStringArray w;
  int view = 0;
  while (ReadLine(reader, &w, &view)) {
    if (w[0] == "LINEPOINT") {
      const CString path = GetPictureFolder() + w[1];
      hasDot_ = true;
      if (!dot_.Load(path)) ScreenMessage(path, "Error");
    }
  }
  // Lines cross the devices' surroundings, and the layer must not take the clicks meant for items
  // below it.
  SetTakesInput(false);
}

CGItemLineLayer::~CGItemLineLayer() = default;

// Direction counts: a line from one device to another does not match the line back.
int CGItemLineLayer::FindLine(int kind, const CString& from, const CString& to) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i]->kind == kind && lines_[i]->from == from && lines_[i]->to == to)
      return static_cast<int>(i);
  return -1;
}

// Item rectangles depend on the view, so the screen is switched to view 0 for measuring and back
// afterwards. An early return in between would leave the user in the wrong view. If either name is
// unknown, the line comes back without dots.
std::unique_ptr<DeviceLine> CGItemLineLayer::Build(int kind, const CString& from,
                                                   const CString& to) {
  auto line = std::make_unique<DeviceLine>();
  line->kind = kind;
  line->from = from;
  line->to = to;
  const int view = screen_->GetViewMode();
  screen_->SetViewMode(0);
  CGItem* a = screen_->CGItemName2pCGItem(from);
  CGItem* b = screen_->CGItemName2pCGItem(to);
  if (a && b) {
    const RECT ra = a->Owner()->GetAbsRect(), rb = b->Owner()->GetAbsRect();
    const int w = dot_.Width(), h = dot_.Height();
    std::vector<POINT> dots = LinePoints((ra.left + ra.right) / 2, (ra.top + ra.bottom) / 2,
                                         (rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2);
    // Moves each point by half the dot's size, so the dot's centre lies on the line and not its
    // corner.
    for (POINT& p : dots) p = POINT{p.x - w / 2, p.y - h / 2};
    // Dots that touch an icon, with a margin of 5, or a device's label, with a margin of 4, are
    // dropped so the line does not run over them.
    std::vector<RECT> excluded;
    for (const RECT& r : {ra, rb})
      excluded.push_back(RECT{r.left - 5, r.top - 5, r.right + 5, r.bottom + 5});
    for (CGItem* g : {a, b}) {
      if (!g->Owner()->IsClass("CGItemDevice")) continue;
      RECT label{};
      if (static_cast<CGItemDevice*>(g)->GetNameLabel(&label, nullptr)) {
        // The label's place is in the root's coordinates, as the devices' are.
        excluded.push_back(RECT{label.left - 4, label.top - 4, label.right + 4, label.bottom + 4});
      }
    }
    // Walks backwards so that erasing a dot does not shift those still to be tested. The break
    // matters too: a second hit for the same dot would erase its neighbour.
    for (size_t i = dots.size(); i-- > 0;) {
      const RECT d{dots[i].x, dots[i].y, dots[i].x + w, dots[i].y + h};
      for (const RECT& e : excluded) {
        RECT o{};
        if (IntersectRect(&o, &d, &e)) {
          dots.erase(dots.begin() + static_cast<long>(i));
          break;
        }
      }
    }
    // Points lie about one unit apart, so keeping one in 15 spaces the dots. From 100 remaining
    // points, indexes 0, 15 and so on to 90 are kept, 7 dots in all. Thinning comes after the
    // removal, so spacing starts at the first visible point.
    for (size_t i = 0; i < dots.size(); i += 15) line->dots.push_back(dots[i]);
  }
  screen_->SetViewMode(view);
  return line;
}

// Adding the same pair twice changes nothing. The timer drives OnTimer, which moves the highlight
// along lines of kind 0.
void CGItemLineLayer::AddDubbing(const CString& from, const CString& to) {
  if (FindLine(0, from, to) != -1) return;
  lines_.push_back(Build(0, from, to));
  Invalidate(nullptr, false);
  SetTimer(300);
}

void CGItemLineLayer::AddConnect(const CString& from, const CString& to) {
  if (FindLine(1, from, to) != -1) return;
  lines_.push_back(Build(1, from, to));
  Invalidate(nullptr, false);
}

void CGItemLineLayer::EndDubbing() {
  // Backwards again, so an erased line does not cause the next one to be skipped.
  for (size_t i = lines_.size(); i-- > 0;)
    if (lines_[i]->kind == 0) lines_.erase(lines_.begin() + static_cast<long>(i));
  Invalidate(nullptr, false);
  SetTimer(0);
}

// Leaves the timer alone, since lines of kind 0 may still need it.
void CGItemLineLayer::RemoveConnects() {
  for (size_t i = lines_.size(); i-- > 0;)
    if (lines_[i]->kind == 1) lines_.erase(lines_.begin() + static_cast<long>(i));
  Invalidate(nullptr, false);
}

void CGItemLineLayer::OnTimer() {
  // The phase wraps at the number of dots. A line without dots is skipped, as the remainder by
  // zero is undefined.
  for (auto& line : lines_)
    if (!line->dots.empty()) line->phase = (line->phase + 1) % static_cast<int>(line->dots.size());
  Invalidate(nullptr, false);
}

void CGItemLineLayer::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  // Dot positions were measured in view 0 and would not fit the devices in another view.
  if (screen_->GetViewMode() == 0 && hasDot_) {
    for (const auto& line : lines_) {
      const int d = static_cast<int>(line->dots.size());
      if (line->kind == 1) {
        for (const POINT& p : line->dots) {
          dot_.SetColor(GetNormalColor());
          dot_.SetBlendLevel(128);
          dot_.Draw(surface, x + p.x, y + p.y);
        }
      } else if (line->kind == 0 && d > 0) {
        // Each dot starts out grey, then three neighbours are highlighted, the middle one
        // brightest. With 10 dots and phase 8 these are 8, 9 and 0. On a line of fewer than three
        // dots the indexes coincide and the later assignment wins.
        std::vector<std::pair<COLORREF, int>> looks(static_cast<size_t>(d),
                                                    {RGB(130, 130, 130), 128});
        looks[static_cast<size_t>(line->phase % d)] = {RGB(3, 137, 87), 160};
        looks[static_cast<size_t>((line->phase + 1) % d)] = {RGB(0, 255, 0), 256};
        looks[static_cast<size_t>((line->phase + 2) % d)] = {RGB(3, 137, 87), 160};
        for (int i = 0; i < d; ++i) {
          // One picture serves all dots of all lines, so colour and level have to be set again
          // before each draw.
          dot_.SetColor(looks[static_cast<size_t>(i)].first);
          dot_.SetBlendLevel(looks[static_cast<size_t>(i)].second);
          dot_.Draw(surface, x + line->dots[static_cast<size_t>(i)].x,
                    y + line->dots[static_cast<size_t>(i)].y);
        }
      }
    }
  }
  CItem::Draw(surface, x, y, clip);
}
