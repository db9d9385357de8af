/*
 * Builds a screen from a definition file and is the hub through which its items, reservations and
 * colours are changed. The constructor reads the file section by section and hands the shared
 * reader to the item a section describes; the items hang in a tree under the background, which the
 * window shows. GetTblpCGItem gathers the items into one list, and view changes, colour changes,
 * lookup by name and deletion walk that list. Reservations sit in one table with one entry per
 * slot number, and a change to it is followed by a new calendar assignment and a new stacking of
 * the slot buttons.
 */
#include "panelkit/MainScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ReservationRules.h"
#include "ScreenDefReader.h"
#include "ScreenItems.h"
#include "ScreenWnd.h"
#include "platform/controls/message_box.h"
#include "platform/media/wave.h"
#include "platform/paths.h"
#include "platform/shell/system.h"
#include "platform/ui/pictures.h"

namespace {

// One item of a kind the file holds once: a later section replaces the earlier item.
template <typename T>
void Replace(T*& field, T* item) {
  // The new item is already built when the old one goes, because the argument is evaluated before
  // the call. For the first section of a kind the field is null and the delete does nothing.
  delete field;
  field = item;
}

}  // namespace

// Without a data folder the pictures come from the program's own folder, and without a definition
// file LOFTDECK.INI beside the program is read. If the file cannot be opened, the constructor
// returns with no background and no window, so methods that use them have to test for null.
CGMainScreen::CGMainScreen(const char* windowClass, CWnd* parent, CRect rect,
                           CString* definitionFile, CString* dataFolder) {
  char module[1024] = {};
  GetModuleFileNameA(nullptr, module, sizeof module);
  const platform::path::Parts parts = platform::path::split(module);
  programFolder_ = parts.drive + parts.dir;
  pictureFolder_ = dataFolder ? *dataFolder : programFolder_;
  const CString path = definitionFile ? *definitionFile : programFolder_ + "LOFTDECK.INI";

  CScreenDefReader reader;
  if (!reader.Open(path)) {
    ::MessageBox(parent ? parent->m_hWnd : nullptr, ("File Error " + path).c_str(), nullptr, MB_OK);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return;
  }
  CStringArray words;
  while (reader.ReadWords(&words)) {
    const CString& key = words[0];
    if (key == "BG") {
      // A later background replaces the earlier one and its window; the items made so far
      // move over to it.
      CGItemBg* old = background_;
      CScreenWnd* oldWindow = window_;
      background_ = new CGItemBg(this);
      window_ = new CScreenWnd(windowClass, parent, rect, background_);
      if (old) {
        // A copy of the list, because Reparent takes the child out of the very list the loop would
        // otherwise be walking.
        const std::vector<CItem*> children = old->Children();
        for (CItem* child : children) child->Reparent(background_);
      }
      // The children have moved by now, so the old background goes without them, and its window
      // goes after it.
      delete old;
      delete oldWindow;
      background_->ReadDefinition(&reader);
    } else if (!background_ && key != "SE" && key != "SLOTBUTTON_ALL" && key != "COLOR" &&
               key != "PROGRAMMARGIN") {
      // An item section before any background has no screen to live in: it is skipped.
      int view = 0;
      CGItem skip(this);
      // ReadLine refills words, and key refers into words, so key must not be read again after
      // this loop.
      while (skip.ReadLine(&reader, &words, &view)) {
      }
    } else if (key == "DEVICE") {
      devices_.push_back(new CGItemDevice(this, &reader));
    } else if (key == "CALENDAR") {
      Replace(calendar_, new CGItemCal(this, &reader));
    } else if (key == "CALENDARSCROLLBUTTON") {
      scrolls_.push_back(new CGItemScroll(this, &reader));
    } else if (key == "CALENDARBALLOONHELP") {
      Replace(balloon_, new CGItemCalBalloon(this, &reader));
    } else if (key == "TRASH") {
      Replace(trash_, new CGItemTrash(this, &reader));
    } else if (key == "CHANGE") {
      Replace(change_, new CGItemChange(this, &reader));
    } else if (key == "NEWMAKE") {
      Replace(newmake_, new CGItemNewmake(this, &reader));
    } else if (key == "SLOTBUTTON") {
      slots_.push_back(new CGItemSlot(this, &reader));
    } else if (key == "GOTODAYBUTTON") {
      Replace(today_, new CGItemToday(this, &reader));
    } else if (key == "DRAGINGITEMFRAME") {
      Replace(dragFrame_, new CGItemDragFrame(this, &reader));
    } else if (key == "TOP") {
      Replace(lineLayer_, new CGItemLineLayer(this, &reader));
    } else if (key == "SE") {
      if (words[1] == "DEVICEMOUSEOVER") seMouseOver_ = words[2];
      if (words[1] == "DEVICECLICK") seClick_ = words[2];
      if (words[1] == "DEVICEDRAGDROP") seDragDrop_ = words[2];
    } else if (key == "SLOTBUTTON_ALL") {
      // Reaches the slot buttons made so far, so this line has to follow the SLOTBUTTON sections
      // it is meant for.
      if (words[1] == "TOOLHINT")
        for (CGItemSlot* s : slots_) s->SetToolHintFormats(words[2], words[3]);
    } else if (key == "COLOR") {
      int parts3[3] = {255, 255, 255};
      // Parts missing from the text stay at 255, and each part is cut to its low byte: "300,0"
      // gives red 44, green 0 and blue 255.
      std::sscanf(words[2].c_str(), "%d,%d,%d", &parts3[0], &parts3[1], &parts3[2]);
      const COLORREF c =
          RGB(static_cast<BYTE>(parts3[0] & 0xFF), static_cast<BYTE>(parts3[1] & 0xFF),
              static_cast<BYTE>(parts3[2] & 0xFF));
      if (words[1] == "NORMAL") normal_ = c;
      if (words[1] == "SELECT") select_ = c;
      if (words[1] == "GRAY") gray_ = c;
    } else if (key == "PROGRAMMARGIN") {
      // A value that is not a number leaves the margin as it was (0 until set).
      ReadInt(words[1], &margin_);
    }
  }
  reader.Close();
  // Comes after the whole file is read, so that the items of late sections get their first
  // OnViewChange too.
  SetViewMode(kViewUnnamed);
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

// Deletes in the order of GetTblpCGItem, devices first and line layer last. The fields are emptied
// afterwards so that a later walk over the items finds none and a second call deletes nothing
// twice.
void CGMainScreen::DeleteItems() {
  std::vector<CGItem*> items;
  GetTblpCGItem(&items);
  // The line layer and drag frame first: they hold nothing of the others.
  for (CGItem* item : items) delete item;
  devices_.clear();
  slots_.clear();
  scrolls_.clear();
  calendar_ = nullptr;
  balloon_ = nullptr;
  trash_ = nullptr;
  change_ = nullptr;
  newmake_ = nullptr;
  dragFrame_ = nullptr;
  lineLayer_ = nullptr;
  today_ = nullptr;
}

// Tears down from the leaves to the root: the items, then the background they hang under, then the
// window that shows it.
CGMainScreen::~CGMainScreen() {
  DeleteItems();
  delete background_;
  background_ = nullptr;
  delete window_;
  window_ = nullptr;
}

CWnd* CGMainScreen::GetpCWnd() const { return window_; }

// The mode is stored before the items are told, so an OnViewChange that asks the screen already
// sees the new view. One redraw at the end covers the changes of the whole list.
bool CGMainScreen::SetViewMode(int view) {
  viewMode_ = view;
  std::vector<CGItem*> items;
  GetTblpCGItem(&items);
  for (CGItem* item : items) item->OnViewChange(view);
  AllRedraw(false);
  return true;
}

// Three of the four views an item has places for can be reached by name; any other text gives -1.
int CGMainScreen::ViewName2No(const CString& name) {
  if (name == "AUDIO") return 0;
  if (name == "LUNCHER") return 1;
  if (name == "TIMER") return 2;
  return -1;
}

// Stores the colour first, so that an item asking for it in OnColorChange gets the new value.
void CGMainScreen::ChangeColor(COLORREF c) {
  normal_ = c;
  std::vector<CGItem*> items;
  GetTblpCGItem(&items);
  for (CGItem* item : items) item->OnColorChange();
}

void CGMainScreen::ChangeSelectColor(COLORREF c) {
  select_ = c;
  std::vector<CGItem*> items;
  GetTblpCGItem(&items);
  for (CGItem* item : items) item->OnColorChange();
}

bool CGMainScreen::SetDrawBgMode(int mode) {
  drawBgMode_ = mode;
  AllRedraw(false);
  return true;
}

bool CGMainScreen::ChangeBgBmp(CString path) {
  return background_ && background_->LoadPictures(path);
}

CString CGMainScreen::GetBgBmp() const { return background_ ? background_->GetPicturePath() : ""; }

// An end at or before the begin is taken to lie on the next day: 22:00 to 02:00 becomes a span of
// four hours, and two equal times become a full day.
void CGMainScreen::ChangeCalendarDrawTimeRect(CTime begin, CTime end) {
  if (end <= begin) end = AddDays(end, 1);
  if (calendar_) calendar_->SetDrawTimeRect(CTimeRect(begin, end));
}

// Either pointer may be null. Without a calendar both values stay untouched, so the caller has to
// set them beforehand.
void CGMainScreen::GetCalendarDrawTimeRect(CTime* begin, CTime* end) const {
  if (!calendar_) return;
  if (begin) *begin = calendar_->GetDrawTimeRect().Begin;
  if (end) *end = calendar_->GetDrawTimeRect().End;
}

bool CGMainScreen::SetScheduleDrawDay(CTime t) {
  return calendar_ && calendar_->SetFirstDay(CTimeRect::GetYMD(t), nullptr);
}

// Switched-off sound counts as success, while an empty name fails. Playing is asynchronous, so the
// call returns at once, and a missing file stays silent instead of giving the system's default
// sound.
bool CGMainScreen::PlayWav(const CString& file) {
  if (!seOn_) return true;
  if (file.IsEmpty()) return false;
  return PlaySound(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) == 1;
}

// Position at step s of n on the way from a to b. With k of 0 the way is linear; a positive k
// squares the covered share k times for a slow start, a negative k mirrors that for a slow end.
// From 0 to 100 at step 35 of 70 this gives 50 for k 0, 25 for k 1 and 75 for k -1. Step 0 gives a
// and step n gives b for any k.
int CGMainScreen::Ease(int a, int b, int s, int n, int k) {
  const int64_t d = std::abs(int64_t{b} - a);
  // Both values are divisors below.
  if (d == 0 || n == 0) return a;
  int64_t v = d * s / n;
  if (k >= 1)
    for (int i = 0; i < k; ++i) v = v * v / d;
  else
    for (int i = 0; i < -k; ++i) v = 2 * v - v * v / d;
  return static_cast<int>(b >= a ? a + v : a - v);
}

// Flies the icons visible in view 0 from the centre of the background to their places while they
// fade in. It blocks the caller until the flight is over.
void CGMainScreen::Opening() {
  if (!background_) return;
  CWaitCursor wait;
  struct Flight {
    CGItemDevice* icon;
    POINT start, end;
  };
  std::vector<Flight> flights;
  const RECT root = background_->GetRect();
  const int cx = (root.right - root.left) / 2, cy = (root.bottom - root.top) / 2;
  for (CGItemDevice* d : devices_) {
    ViewEntry* e = d->GetViewEntry(0);
    if (!e->visible) continue;
    const int w = e->rect.right - e->rect.left, h = e->rect.bottom - e->rect.top;
    // Centres the icon on the background: for 800 by 600 and an icon of 64 by 64 the start is 368,
    // 268.
    const POINT start{cx - w / 2, cy - h / 2};
    flights.push_back(Flight{d, start, POINT{e->rect.left, e->rect.top}});
    d->SetRect(start.x, start.y, start.x + w, start.y + h);
    d->SetVisible(true);
    d->SetBlendLevel(0);
  }
  // There are 71 steps of at least 10 ms, so the flight takes 0.7 seconds or more.
  for (int s = 0; s <= 70; ++s) {
    const DWORD t0 = timeGetTime();
    while (timeGetTime() - t0 < 10) {
      AllRedraw(true);
      MSG msg;
      // Only paint and timer messages are dispatched, which keeps the screen alive; mouse and key
      // input waits in the queue until the flight ends.
      if (::PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE) ||
          ::PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        ::DispatchMessage(&msg);
    }
    for (Flight& f : flights) {
      // The place slows toward the target while the blend level rises evenly: at step 35 an icon
      // has covered about three quarters of its way at level 128.
      f.icon->MoveTo(Ease(f.start.x, f.end.x, s, 70, -1), Ease(f.start.y, f.end.y, s, 70, -1));
      f.icon->SetBlendLevel(std::clamp(Ease(0, 256, s, 70, 0), 0, 256));
    }
  }
  for (CGItemDevice* d : devices_) d->SetBlendLevel(256);
  // The flight used the places of view 0, so the current view is applied again to put the items
  // where they belong.
  SetViewMode(viewMode_);
}

// The lookup covers items of other kinds as well, hence the cast. Devices come first in the list,
// so a device wins over another item of the same name.
CGItemDevice* CGMainScreen::DeviceNamed(const char* name) const {
  CGItem* item = CGItemName2pCGItem(name);
  return item ? dynamic_cast<CGItemDevice*>(item) : nullptr;
}

// A state call for a device the file does not define does nothing; a question answers -1.
#define SCREEN_STATE(Name, device)                                     \
  void CGMainScreen::SetState##Name(int state) {                       \
    if (CGItemDevice* d = DeviceNamed(device)) d->SetState(state, ""); \
  }                                                                    \
  int CGMainScreen::GetState##Name() const {                           \
    CGItemDevice* d = DeviceNamed(device);                             \
    return d ? d->GetState() : -1;                                     \
  }
// The first word becomes part of the method names, the second is the item name in the definition
// file: SetStateCDDVD acts on the device called "CD/DVD".
SCREEN_STATE(CDDVD, "CD/DVD")
SCREEN_STATE(MD, "MD")
SCREEN_STATE(FM, "FM TUNER")
SCREEN_STATE(SOUND, "SOUND CHIP")
SCREEN_STATE(Speaker, "SPEAKER")
#undef SCREEN_STATE

void CGMainScreen::SetStateXRL(int state, CString text) {
  if (CGItemDevice* d = DeviceNamed("XRL")) d->SetState(state, text);
}

// Answers -1 and leaves the text untouched when the file defines no such device.
int CGMainScreen::GetStateXRL(CString* text) const {
  CGItemDevice* d = DeviceNamed("XRL");
  if (!d) return -1;
  if (text) *text = d->GetStateText();
  return d->GetState();
}

void CGMainScreen::SetStateSpeakerMute(bool mute) {
  if (CGItemDevice* d = DeviceNamed("SPEAKER")) d->SetMute(mute);
}

bool CGMainScreen::GetStateSpeakerMute() const {
  CGItemDevice* d = DeviceNamed("SPEAKER");
  return d && d->GetMute();
}

// Like the other connection and dubbing calls, this does nothing when the file has no TOP section
// and so no line layer.
void CGMainScreen::SetStateConnect(CString a, CString b) {
  if (lineLayer_) lineLayer_->AddConnect(a, b);
}

void CGMainScreen::SetStateDubbing(CString from, CString to) {
  if (lineLayer_) lineLayer_->AddDubbing(from, to);
}

void CGMainScreen::SetStateDubbingEnd() {
  if (lineLayer_) lineLayer_->EndDubbing();
}

void CGMainScreen::DeleteAllConnect() {
  if (lineLayer_) lineLayer_->RemoveConnects();
}

bool CGMainScreen::SetProgDefaultTime(CString device, CTimeSpan length) {
  CGItemDevice* d = DeviceNamed(device.c_str());
  if (!d) return false;
  d->SetDefaultLength(length);
  return true;
}

// Replaces the reservation of the same slot or appends a new one. The overlap check leaves out the
// slot itself, so a changed reservation does not collide with its earlier state. An improper one
// is refused silently, an overlap with a message.
bool CGMainScreen::SetProgram(CGProg p) {
  if (!p.IsProper()) return false;
  const int c = ChkOverlapProg(p);
  if (c != 0) {
    ::MessageBox(nullptr,
                 CString::Formatted("Unknow Error!\n予約時間がダブっています。code=%d", c).c_str(),
                 nullptr, MB_OK);
    return false;
  }
  const int i = SlotNo2TblProgNo(p.GetSlotNo());
  if (i >= 0)
    progs_[static_cast<size_t>(i)] = p;
  else
    progs_.push_back(p);
  if (calendar_) calendar_->AssignDays();
  SlotBtnOrderNormalize();
  return true;
}

// With a null out this just tells whether the slot has a reservation.
bool CGMainScreen::GetProgram(int slot, CGProg* out) const {
  const int i = SlotNo2TblProgNo(slot);
  if (i < 0) return false;
  if (out) *out = progs_[static_cast<size_t>(i)];
  return true;
}

bool CGMainScreen::DeleteProgram(int slot) {
  const int i = SlotNo2TblProgNo(slot);
  if (i < 0) return false;
  // Clears the selection before the entry goes, so that it does not name a slot without a
  // reservation.
  if (selectSlot_ >= 0 && selectSlot_ == slot) SetSelectSlot(-1);
  progs_.erase(progs_.begin() + i);
  if (calendar_) calendar_->AssignDays();
  SlotBtnOrderNormalize();
  return true;
}

int CGMainScreen::GetEmptySlotNo() const {
  for (CGItemSlot* s : slots_)
    if (!s->GetProg(nullptr)) return s->SlotNo();
  return -1;
}

// Gives the first code other than 0, in table order; later overlaps are not looked at.
int CGMainScreen::ChkOverlapProg(const CGProg& p) const {
  for (const CGProg& s : progs_) {
    if (s.GetSlotNo() == p.GetSlotNo()) continue;
    const int r = ChkOverlapProgPair(p, s, CTimeSpan(margin_));
    if (r != 0) return r;
  }
  return 0;
}

// Folds two checks into one code: start time errors -1, -2, -3 become -2, -3, -4, and overlap
// errors -2 and -1 become -5 and -6. The start time comes first, so a reservation with both errors
// reports that one.
int CGMainScreen::ChkCGProgSet(const CGProg& p) const {
  const int start = ChkProgStartTime(p);
  if (start == -1) return -2;
  if (start == -2) return -3;
  if (start == -3) return -4;
  const int overlap = ChkOverlapProg(p);
  if (overlap == -2) return -5;
  if (overlap == -1) return -6;
  return start;
}

bool CGMainScreen::AddLog(CGProgLog log) {
  if (!log.IsProper()) return false;
  logs_.push_back(log);
  if (calendar_) calendar_->AssignDays();
  return true;
}

// The list owns its entries: old ones are deleted here, and the caller deletes the new ones. A
// reservation that recurs within the range yields one log per occurrence.
void CGMainScreen::GetInPeriodLog(const std::vector<CGProg*>& progs, CTimeRect range,
                                  std::vector<CGProgLog*>* out) {
  for (CGProgLog* l : *out) delete l;
  out->clear();
  for (CGProg* p : progs) {
    std::vector<CTimeRect> occurrences;
    GetInPeriodTime(*p, range, &occurrences);
    for (const CTimeRect& o : occurrences) {
      auto* log = new CGProgLog();
      // Copies just the reservation part; the fields a log adds are set by hand below.
      static_cast<CGProg&>(*log) = *p;
      log->LogState = -1;
      log->SetLogTime(o);
      out->push_back(log);
    }
  }
}

// The index holds until an entry is erased, so callers look it up afresh instead of keeping it.
int CGMainScreen::SlotNo2TblProgNo(int slot) const {
  for (size_t i = 0; i < progs_.size(); ++i)
    if (progs_[i].GetSlotNo() == slot) return static_cast<int>(i);
  return -1;
}

bool CGMainScreen::GetSelectProg(CGProg* out) const {
  if (selectSlot_ < 0) return false;
  const int i = SlotNo2TblProgNo(selectSlot_);
  if (i < 0) return false;
  if (out) *out = progs_[static_cast<size_t>(i)];
  return true;
}

// A negative slot clears the selection and succeeds; a slot without a reservation clears it too
// but fails.
bool CGMainScreen::SetSelectSlot(int slot) {
  if (slot < 0) {
    selectSlot_ = -1;
    return true;
  }
  if (SlotNo2TblProgNo(slot) < 0) {
    selectSlot_ = -1;
    return false;
  }
  selectSlot_ = slot;
  return true;
}

// Each BringToTop covers what was raised before, so the order of the calls is the stacking: empty
// buttons, filled ones, the selected one, then the lines. Buttons stacked 1, 2, 3, 4 with 2 and 4
// filled and 2 selected end as 1, 3, 4, 2.
void CGMainScreen::SlotBtnOrderNormalize() {
  CGItemSlot* selected = nullptr;
  for (CGItemSlot* s : slots_) {
    CGProg p;
    if (s->GetProg(&p)) {
      s->BringToTop();
      if (p.GetSlotNo() == selectSlot_) selected = s;
    }
    s->UpdateToolHint();
  }
  if (selected) selected->BringToTop();
  if (lineLayer_) lineLayer_->BringToTop();
}

void CGMainScreen::AllRedraw(bool now) {
  if (background_) background_->Invalidate(nullptr, now);
}

// The background is not in the list, so view and colour changes do not reach it from here. The
// order decides which item a lookup finds first and in which order items are deleted; a new kind
// of item must be added here.
void CGMainScreen::GetTblpCGItem(std::vector<CGItem*>* out) const {
  out->clear();
  for (CGItemDevice* d : devices_) out->push_back(d);
  for (CGItemSlot* s : slots_) out->push_back(s);
  if (calendar_) out->push_back(calendar_);
  for (CGItemScroll* s : scrolls_) out->push_back(s);
  if (balloon_) out->push_back(balloon_);
  if (trash_) out->push_back(trash_);
  if (change_) out->push_back(change_);
  if (newmake_) out->push_back(newmake_);
  if (today_) out->push_back(today_);
  if (dragFrame_) out->push_back(dragFrame_);
  if (lineLayer_) out->push_back(lineLayer_);
}

// The first match wins. Items that were given no name share "UNTITLED", so that name does not
// identify one.
CGItem* CGMainScreen::CGItemName2pCGItem(const CString& name) const {
  std::vector<CGItem*> items;
  GetTblpCGItem(&items);
  for (CGItem* item : items)
    if (item->GetName() == name) return item;
  return nullptr;
}

bool CGMainScreen::IsCalendarCItem(CItem* item) {
  return item && (item->IsClass("CGItemCal") || item->IsClass("CGItemCalDay"));
}

// Shorter than 30 minutes and within one day: 10:00 to 10:29 qualifies, 10:00 to 10:30 does not,
// nor does 23:50 to 00:10, which crosses midnight.
bool CGMainScreen::IsLadder(const CTimeRect& r) {
  return r.GetSpan().GetTotalSeconds() < 1800 &&
         CTimeRect::GetYMD(r.Begin) == CTimeRect::GetYMD(r.End);
}
