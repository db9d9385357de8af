// The items a screen definition file describes: device icons and their drag, the drag
// frame, connection lines, the calendar with its day rows and bars, its buttons (scroll,
// change, new reservation, today, trash), the slot buttons and the calendar balloon.
#pragma once

#include <memory>
#include <vector>

#include "Items.h"
#include "Pictures.h"
#include "panelkit/MainScreen.h"
#include "panelkit/Reservations.h"

// ---- Device icons ----------------------------------------------------------------------------

struct DeviceToolHint {
  CString format;
  // A -1 leaves that half open: (-1, 2) stands for state 2 in whichever view is shown.
  std::vector<std::pair<int, int>> pairs;  // (view, state); -1 any
};

// One rule for dropping a device on a target: the target's name, with a list of states for the
// dragged device and another for the target.
struct DeviceDragRule {
  CString target;
  NumberList ownStates;
  NumberList targetStates;
};

// The pictures for one size of a device icon. Labels and states are held through pointers, so a
// slot can be null, and a CMaskImage pointer handed out stays valid when its vector grows.
struct DeviceIconSet {
  CMaskImage icon;
  CMaskImage muteIcon;
  CItemAnime animation;
  std::vector<std::unique_ptr<CMaskImage>> labels;
  std::vector<std::unique_ptr<CMaskImage>> states;
};

// Formats `format` with one text: only its first "%s" takes it ("%%" gives "%"); every
// other character is copied.
CString FormatWithText(const CString& format, const CString& text);
// Formats `format` with a number and a text: the first "%d" takes the number, the first
// "%s" after it the text ("%%" gives "%"); every other character is copied.
CString FormatWithNumberAndText(const CString& format, int number, const CString* text);

// A device icon that works as a button, a drag source and a drop target at once. CScreenWnd calls
// its mouse handlers with points relative to the item, and the pictures come from one of two sets,
// chosen by the current view.
class CGItemDevice : public CItemButton, public CGItem {
 public:
  CGItemDevice(CGMainScreen* screen, CScreenDefReader* reader);
  ~CGItemDevice() override;

  void GetClassNameList(CStringArray* list) const override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnMouseMove(UINT flags, int x, int y, CItem* capture) override;
  void OnMouseEnter(UINT flags, int x, int y, CItem* capture) override;
  // It gets no position, because the window also calls it when the pointer has left the window
  // altogether.
  void OnMouseLeave(CItem* capture) override;
  void OnLButtonDblClk(UINT flags, int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnBeginDrag(DragRegion region) override;
  void OnEndDrag(int x, int y) override;
  // Called on the item under the pointer when a dragging item gives up the capture. By then the
  // capture is already cleared; x and y are relative to this item, and dragged is the item that
  // held the capture.
  void OnDrop(UINT flags, int x, int y, CItem* dragged) override;
  void OnClick(UINT flags, int x, int y) override;
  void OnViewChange(int view) override;

  void SetState(int state, const CString& text);
  int GetState() const { return state_; }
  const CString& GetStateText() const { return stateText_; }
  void SetMute(bool mute);
  bool GetMute() const { return mute_; }
  void SetDefaultLength(CTimeSpan length) { defaultLength_ = length; }
  CTimeSpan GetDefaultLength() const { return defaultLength_; }
  void SetBlendLevel(int level);
  CMaskImage* GetImage(int mode);
  CMaskImage* GetNameLabel(RECT* out, bool* alternate);
  CMaskImage* GetStateImage(RECT* out);
  void UpdateToolHint();
  bool CanDropOn(CItem* target, int x, int y);
  int MakeProgAt(int x, int y, CGProg* out);
  // The set the current view uses: 0 large (views 0 and 3), 1 small.
  int CurrentSet() const;
  // The index must be 0 or 1, the values CurrentSet gives; it is not checked here.
  DeviceIconSet& Set(int i) { return sets_[i]; }
  bool IsAnimating() const { return animating_; }

 private:
  void ReadDefinition(CScreenDefReader* reader);
  // The look at rest, hover, press or drag: the colour and the picture (null for none).
  CMaskImage* Look(COLORREF* colour);

  DeviceIconSet sets_[2];
  bool animating_ = false;
  int state_ = 0;
  bool mute_ = false;
  CString stateText_;
  // 1800 seconds, so half an hour until SetDefaultLength changes it.
  CTimeSpan defaultLength_ = CTimeSpan(1800);
  std::vector<std::unique_ptr<DeviceDragRule>> rules_;
  std::vector<std::unique_ptr<DeviceToolHint>> hints_;
};

// Shows the picture that follows the pointer during a drag. It owns its CItemAnime and takes the
// source by const reference, so the icon being dragged keeps its own picture.
class CGItemDragFrame : public CItem, public CGItem {
 public:
  CGItemDragFrame(CGMainScreen* screen, CScreenDefReader* reader);
  ~CGItemDragFrame() override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void SetDragImage(const CItemAnime& source);
  void MoveDragImage(CPoint p);
  bool ClearDragImage();
  bool HasImage() const { return image_ != nullptr; }
  POINT Position() const { return position_; }

 private:
  // Null while there is no picture to show; HasImage tests just this pointer.
  std::unique_ptr<CItemAnime> image_;
  // Position returns this even when image_ is null, so ask HasImage first.
  POINT position_{};
};

// ---- Connection lines --------------------------------------------------------------------------

struct DeviceLine {
  int kind = 0;  // 0 dubbing, 1 connection
  CString from;
  CString to;
  std::vector<POINT> dots;
  int phase = 0;
};

std::vector<POINT> LinePoints(int x0, int y0, int x1, int y1);

// Keeps the dubbing and connection lines together in one list, told apart by their kind. OnTimer
// comes from the window's Tick, and only while the item has a timer record there, so the lines
// move in steps of 100 ms at the finest.
class CGItemLineLayer : public CItem, public CGItem {
 public:
  CGItemLineLayer(CGMainScreen* screen, CScreenDefReader* reader);
  ~CGItemLineLayer() override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnTimer() override;
  void AddDubbing(const CString& from, const CString& to);
  void AddConnect(const CString& from, const CString& to);
  void EndDubbing();
  void RemoveConnects();
  int FindLine(int kind, const CString& from, const CString& to) const;
  const std::vector<std::unique_ptr<DeviceLine>>& Lines() const { return lines_; }

 private:
  // The caller owns the result; the line lasts only if it is moved into lines_.
  std::unique_ptr<DeviceLine> Build(int kind, const CString& from, const CString& to);
  CMaskImage dot_;
  // dot_ is a plain value and cannot be null, so this flag has to tell whether there is a picture.
  bool hasDot_ = false;
  std::vector<std::unique_ptr<DeviceLine>> lines_;
};

// ---- Calendar
// ------------------------------------------------------------------------------------

class CGItemCalDay;

// Draws text from pictures, one per character, instead of a font.
class CGBmpText {
 public:
  explicit CGBmpText(const CString& prefix);
  void Draw(CDibPicture* surface, COLORREF colour, const CString& text, RECT box, int hAlign,
            int vAlign);

 private:
  // One slot per byte value, each null until loaded. A char must be made unsigned before it is
  // used as an index: 0xE9 is 233, but as a signed char it would be -23.
  std::unique_ptr<CMaskImage> glyphs_[256];
};

// The state of one drag in the calendar. grabbed and current are separate copies, so the
// reservation as it was picked up is still there while current changes.
struct CGCalDrag {
  CGProg grabbed;
  CTimeRect range;
  int part = -1;
  CGProg current;
  bool active = false;
};

// Ties the day rows to one shown time window and holds what the rows share: the glyphs, the
// weekday pictures and the drag in progress. Each row points back here, so a row can see a drag
// that began on another one.
class CGItemCal : public CItem, public CGItem {
 public:
  CGItemCal(CGMainScreen* screen, CScreenDefReader* reader);
  ~CGItemCal() override;
  void GetClassNameList(CStringArray* list) const override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnCreate() override;
  void OnRectChange() override;
  void OnColorChange() override;
  void OnViewChange(int view) override;

  void LayoutDays();
  void AssignDays();
  bool SetDrawTimeRect(const CTimeRect& window);
  const CTimeRect& GetDrawTimeRect() const { return range_; }
  // Being const, this can only work out the bound; SetFirstDay takes the same arguments and is the
  // one that can move the calendar.
  bool ClampFirstDay(CTime t, CTime* bound) const;
  bool SetFirstDay(CTime t, CTime* bound);
  void ShowThisWeek();
  void ShowWeekOf(CTime t);
  void GetFirstDay(CTime* out) const;
  CGItemCalDay* DayAtY(int y) const;
  // This and TimeToPoint convert in opposite directions. Both can fail, so test the result before
  // using the out value.
  bool TimeAtPoint(int x, int y, CTime* out) const;
  bool TimeToPoint(CTime t, POINT* out) const;
  bool GetProgAtPoint(int x, int y, CGProg* out, int* rowTop) const;
  bool GetLogAtPoint(int x, int y, CGProgLog* out, int* rowTop) const;
  // The returned record is borrowed: drag_ owns it, so do not delete it or keep the pointer past
  // EndDrag.
  CGCalDrag* BeginDrag(const CGProg& grabbed, const CTimeRect& range, int part,
                       const CGProg& current, bool active);
  void EndDrag();
  // Null before the first BeginDrag, so test it before use.
  CGCalDrag* GetDrag() const { return drag_.get(); }
  int GetDragSlotNo() const;
  int TrackDrag(int x, int y, CGProg* out);
  CGBmpText* Glyphs() const { return glyphs_.get(); }
  CMaskImage* WeekImage(int weekday) const;
  const std::vector<CGItemCalDay*>& Days() const { return days_; }
  // The hours numbered above the rows, in the order they are painted.
  std::vector<int> HourNumbers() const;

 private:
  // Plain pointers: clearing this list deletes no row.
  std::vector<CGItemCalDay*> days_;
  // The window of the whole calendar. Each row has a range_ of its own, so changing this alone
  // does not move the rows.
  CTimeRect range_;
  std::unique_ptr<CGBmpText> glyphs_;
  std::vector<std::unique_ptr<CMaskImage>> weekImages_;
  // A single slot, so the whole calendar has at most one drag at a time, whichever row it started
  // on.
  std::unique_ptr<CGCalDrag> drag_;
};

// One bar in a day row, for a reservation or a log entry. It stores no copy of the entry, only
// isLog_ and index_, so GetProg and GetLog have to fetch it; after the underlying list changes, an
// old bar's index may mean another entry.
class CGCalBar {
 public:
  // row is borrowed. The row owns its bars through bars_, so it outlives them.
  CGCalBar(CGItemCalDay* row, bool isLog, int index, int region, RECT rect, CTimeRect range)
      : row_(row), isLog_(isLog), index_(index), region_(region), rect_(rect), range_(range) {}
  virtual ~CGCalBar();
  RECT GetRect() const;
  const CTimeRect& GetTimeRect() const { return range_; }
  CGProg GetProg() const;
  CGProgLog GetLog() const;
  bool IsLog() const { return isLog_; }
  int Index() const { return index_; }
  int Region() const { return region_; }
  bool IsDragged() const;
  int HitPart(int x, int y) const;
  void Draw(CDibPicture* surface, int x, int y);
  // Static, so a bar shape can be drawn from a bare rectangle with no bar or row behind it.
  static void DrawBarShape(CDibPicture* surface, RECT rect, COLORREF colour, int alpha,
                           bool ladder);

 private:
  CGItemCalDay* row_;
  bool isLog_;
  int index_;
  int region_;
  RECT rect_;
  CTimeRect range_;
};

// One row of the calendar, covering its own range_. Its constructor takes neither screen nor
// reader, unlike the calendar's, so what it needs from outside has to come through calendar_.
class CGItemCalDay : public CItem {
 public:
  explicit CGItemCalDay(CGItemCal* calendar);
  ~CGItemCalDay() override;
  void GetClassNameList(CStringArray* list) const override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnMouseMove(UINT flags, int x, int y, CItem* capture) override;
  void OnMouseLeave(CItem* capture) override;
  void OnLButtonDblClk(UINT flags, int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnBeginDrag(DragRegion region) override;
  void OnEndDrag(int x, int y) override;
  void OnDrop(UINT flags, int x, int y, CItem* dragged) override;

  bool SetTimeRect(const CTimeRect& range);
  const CTimeRect& GetTimeRect() const { return range_; }
  int DayState() const { return dayState_; }
  int TimeToX(CTime t) const;
  // The opposite of TimeToX. Positions are whole pixels, so a time turned into x and back can come
  // out slightly different.
  void XToTime(CTime* out, int x) const;
  bool TimeRectToBarRect(RECT* out, const CTimeRect& r) const;
  // Gives a list and not one range, so a caller must cope with none or several.
  bool GetOccurrences(const CGProg& prog, std::vector<CTimeRect>* out) const;
  int BarAtX(int x) const;
  bool GetProgAt(int x, CGProg* out) const;
  bool GetLogAt(int x, CGProgLog* out) const;
  // The result points into bars_; do not keep it across RebuildBars.
  CGCalBar* BarByRegion(int id) const;
  const std::vector<std::unique_ptr<CGCalBar>>& Bars() const { return bars_; }
  CGItemCal* Calendar() const { return calendar_; }
  void RebuildBars();

 private:
  CGItemCal* calendar_;
  int dayState_ = 1;
  CTimeRect range_;
  std::vector<std::unique_ptr<CGCalBar>> bars_;
};

// ---- Buttons
// -------------------------------------------------------------------------------------

class CGItemScroll : public CItemButton, public CGItem {
 public:
  CGItemScroll(CGMainScreen* screen, CScreenDefReader* reader);
  ~CGItemScroll() override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  // CScreenWnd sends a wheel turn to the whole item tree and not just to the item under the
  // pointer, so each scroll button gets the same turn and must decide for itself whether to act.
  void OnMouseWheel(UINT flags, short distance) override;
  void OnClick(UINT flags, int x, int y) override;
  void OnPeriodicDragTime(CItem* held) override;
  void OnViewChange(int view) override { ApplyView(view); }
  // No member keeps the calendar, so it has to be found on each call.
  CGItemCal* GetCalendar() const;
  CMaskImage* GetImage(int mode);
  bool CanScroll() const;
  void ScrollOneDay();
  int Kind() const { return kind_; }

 private:
  // -1 stands for no kind set yet.
  int kind_ = -1;
  std::unique_ptr<CMaskImage> icon_;
  CItemAnime animation_;
  // animation_ is a value and is there even when unused, so this flag and not a null test tells
  // whether it plays.
  bool animating_ = false;
};

// A button with one still picture and no animation. It handles both a plain click and an item
// dropped on it.
class CGItemChange : public CItemButton, public CGItem {
 public:
  CGItemChange(CGMainScreen* screen, CScreenDefReader* reader);
  ~CGItemChange() override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnMouseEnter(UINT flags, int x, int y, CItem* capture) override;
  void OnMouseLeave(CItem* capture) override;
  void OnDrop(UINT flags, int x, int y, CItem* dragged) override;
  void OnClick(UINT flags, int x, int y) override;
  void OnViewChange(int view) override { ApplyView(view); }

 private:
  std::unique_ptr<CMaskImage> icon_;
};

// The new-reservation (kind 0), today (1) and trash (2) buttons share their reading.
class CGItemIconButton : public CItemButton, public CGItem {
 public:
  // The derived constructors take no such flag, so each button class settles the value of animated
  // itself.
  CGItemIconButton(CGMainScreen* screen, CScreenDefReader* reader, bool animated);
  ~CGItemIconButton() override;
  void OnViewChange(int view) override;

 protected:
  // Protected because this class declares no Draw: the derived buttons paint these pictures
  // themselves.
  CMaskImage icon_;
  // Can be null, unlike icon_, so test it before use.
  std::unique_ptr<CItemAnime> animation_;
  bool animating_ = false;
};

// Handles a click as well as a drop, so a reservation can be started from the button alone or from
// an item dragged onto it.
class CGItemNewmake : public CGItemIconButton {
 public:
  CGItemNewmake(CGMainScreen* screen, CScreenDefReader* reader);
  void GetClassNameList(CStringArray* list) const override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnMouseEnter(UINT flags, int x, int y, CItem* capture) override;
  void OnMouseLeave(CItem* capture) override;
  void OnDrop(UINT flags, int x, int y, CItem* dragged) override;
  void OnClick(UINT flags, int x, int y) override;
};

// Declares no OnDrop, unlike the other two icon buttons; it reacts to clicks, and to colour
// changes with a repaint.
class CGItemToday : public CGItemIconButton {
 public:
  CGItemToday(CGMainScreen* screen, CScreenDefReader* reader);
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnMouseEnter(UINT flags, int x, int y, CItem* capture) override;
  void OnMouseLeave(CItem* capture) override;
  void OnClick(UINT flags, int x, int y) override;
  void OnColorChange() override { Invalidate(nullptr, false); }
  void OnViewChange(int view) override;
};

// Handles drops and clicks but adds no enter or leave handler, so it has no hover behaviour of its
// own beyond what its bases give.
class CGItemTrash : public CGItemIconButton {
 public:
  CGItemTrash(CGMainScreen* screen, CScreenDefReader* reader);
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnDrop(UINT flags, int x, int y, CItem* dragged) override;
  void OnClick(UINT flags, int x, int y) override;
};

// A button for one numbered slot. It keeps the slot number and no copy of the reservation, so
// GetProg has to look it up each time and can find the slot empty.
class CGItemSlot : public CItemButton, public CGItem {
 public:
  CGItemSlot(CGMainScreen* screen, CScreenDefReader* reader);
  ~CGItemSlot() override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnMouseEnter(UINT flags, int x, int y, CItem* capture) override;
  void OnMouseLeave(CItem* capture) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  // The window gives key presses to the root item alone, so they arrive here only if they are
  // passed down the tree.
  void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
  void OnClick(UINT flags, int x, int y) override;
  void OnColorChange() override { Invalidate(nullptr, false); }
  void OnViewChange(int view) override;
  void SetToolHintFormats(const CString& empty, const CString& used);
  void UpdateToolHint();
  bool GetProg(CGProg* out) const;
  int SlotNo() const { return slotNo_; }
  // The day the calendar shows for the slot's reservation: its date, or the next day a
  // weekly one runs (searched over at most seven days); false for an empty slot.
  bool NextRunDay(CTime now, CTime* day) const;

 private:
  CMaskImage icon_;
  // -1 until the button has been given its slot.
  int slotNo_ = -1;
  // Kept so that UpdateToolHint can build the hint again when the slot's content changes.
  CString formats_[2];
};

// Only draws: it declares no mouse handlers, so what it shows has to come from a drag or from the
// item under the pointer, through DrawDrag and DrawHover.
class CGItemCalBalloon : public CItem, public CGItem {
 public:
  CGItemCalBalloon(CGMainScreen* screen, CScreenDefReader* reader);
  ~CGItemCalBalloon() override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  // The balloon's top-left for an anchor, and whether it is flipped to the anchor's left.
  void PlaceBalloon(int x, int y, int* left, int* top, bool* flipped) const;
  // What the last drawing showed (-1: nothing) and its lines.
  int LastMode() const { return lastMode_; }
  // Refers to the balloon's own list, which a later drawing may replace; copy it to keep it.
  const std::vector<CString>& LastLines() const { return lastLines_; }

 private:
  bool DrawDrag(CDibPicture* surface);
  bool DrawHover(CDibPicture* surface);
  void DrawBalloon(CDibPicture* surface, POINT anchor, int mode, const CGProg* prog,
                   const CGProgLog* log);
  struct Frame {
    std::unique_ptr<CMaskImage> surface;
    std::unique_ptr<CMaskImage> shadow;
  };
  Frame frames_[2];
  std::unique_ptr<CMaskImage> kindIcons_[5];
  // A plain GDI handle that no member's destructor frees, so it has to be deleted by hand.
  HFONT font_ = nullptr;
  int lastMode_ = -1;
  std::vector<CString> lastLines_;
};
