/*
 * Keeps a tree of screen items whose rectangles are relative to their parents. Drawing runs down
 * the tree with a shifted clip, while areas to repaint run up it until the root hands them to the
 * window. A press captures the mouse, a move far enough from the press point starts a drag, and
 * the release ends the drag or becomes a click. Screen-specific items read a rectangle and
 * visibility for each view from a definition and copy them to their owner when the view changes.
 * Items need a parent or a root window before timers, capture and tool tips work.
 */
#include "Items.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Pictures.h"
#include "ScreenDefReader.h"
#include "ScreenWnd.h"
#include "panelkit/MainScreen.h"
#include "platform/controls/message_box.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/shell/system.h"
#include "platform/ui/pictures.h"

namespace {

bool NoArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The right and bottom edges are outside, so two rectangles that share an edge never both claim a
// point.
bool Contains(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Rectangles that do not meet give an all-zero result, not one with its edges crossed.
RECT Overlap(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (NoArea(r)) r = RECT{};
  return r;
}

}  // namespace

void ScreenMessage(const char* text, const char* caption) {
  ::MessageBox(nullptr, text, caption, MB_OK);
}

// Text after the number is ignored, so "12ms" gives 12. With no leading number the result is false
// and *value keeps what the caller put there, which callers use as a default.
bool ReadInt(const CString& word, int* value) {
  const char* s = word.c_str();
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (end == s) return false;
  *value = static_cast<int>(v);
  return true;
}

// Both outputs stay untouched unless both numbers are read: "120,45" works, "120" alone fails.
bool ReadPair(const CString& word, int* a, int* b) {
  int x = 0, y = 0;
  if (std::sscanf(word.c_str(), "%d,%d", &x, &y) != 2) return false;
  *a = x;
  *b = y;
  return true;
}

// ---- CItem ---------------------------------------------------------------------------------

CItem::~CItem() {
  if (window_) {
    window_->SetItemTimer(this, 0);
    window_->Forget(this);
  }
  if (parent_) parent_->RemoveChild(this);
  for (CItem* child : children_) child->parent_ = nullptr;
}

void CItem::GetClassNameList(CStringArray* list) const { list->push_back("CItem"); }

void CItem::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  // A copy: a child's drawing may restack its siblings.
  const std::vector<CItem*> children = children_;
  for (CItem* child : children) {
    if (!child->visible_) continue;
    // The overlap is found in this item's coordinates and then shifted into the child's. A child
    // from 50 to 90 under a clip from 60 to 200 overlaps at 60 to 90 and receives 10 to 40. Later
    // children are painted over earlier ones.
    RECT i = Overlap(child->rect_, clip);
    if (NoArea(i)) continue;
    OffsetRect(&i, -child->rect_.left, -child->rect_.top);
    child->Draw(surface, x + child->rect_.left, y + child->rect_.top, i);
  }
}

// Joins the parent's list as the topmost child and takes over its window. With a null parent,
// window_ stays as CreateRoot set it.
bool CItem::Create(CItem* parent, int left, int top, int right, int bottom) {
  if (parent) {
    parent_ = parent;
    window_ = parent->AddChild(this);
  }
  rect_ = RECT{left, top, right, bottom};
  OnCreate();
  return true;
}

// Each item keeps its own window pointer, so the whole subtree has to be updated and not just this
// item. The new parent must not be null.
void CItem::Reparent(CItem* parent) {
  if (parent_) parent_->RemoveChild(this);
  parent_ = parent;
  std::vector<CItem*> tree;
  CollectTree(&tree);
  CScreenWnd* window = parent->AddChild(this);
  for (CItem* item : tree) item->window_ = window;
}

CScreenWnd* CItem::AddChild(CItem* child) {
  children_.push_back(child);
  return window_;
}

bool CItem::RemoveChild(CItem* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return false;
  children_.erase(it);
  return true;
}

// The end of the list is the top, both for drawing and for ChildFromPoint.
bool CItem::BringChildToTop(CItem* child) {
  RemoveChild(child);
  children_.push_back(child);
  return true;
}

bool CItem::BringToTop() {
  if (!parent_) return false;
  parent_->BringChildToTop(this);
  Invalidate(nullptr, false);
  return true;
}

// The area is in the parent's coordinates, like rect_, and null means the whole item. Each level
// adds its parent's offset: 10 to 20 inside a parent at left 100 goes on as 110 to 120. Only the
// root reports to the window.
void CItem::Invalidate(const RECT* r, bool paintNow) {
  RECT area = r ? *r : rect_;
  if (parent_) {
    OffsetRect(&area, parent_->rect_.left, parent_->rect_.top);
    parent_->Invalidate(&area, false);
    return;
  }
  if (!window_) return;
  if (!NoArea(area)) {
    window_->AddDirtyRect(area);
    if (window_->m_hWnd) ::InvalidateRect(window_->m_hWnd, &area, FALSE);
  }
  if (paintNow && window_->m_hWnd) ::SendMessage(window_->m_hWnd, WM_PAINT, 0, 0);
}

void CItem::SetRect(int left, int top, int right, int bottom) {
  // Invalidates once before and once after the change, so the old place is repainted as well as
  // the new one.
  Invalidate(nullptr, false);
  rect_ = RECT{left, top, right, bottom};
  // Tool tips work in root coordinates, so the tool has to be moved along with the item.
  if (toolTipId_ > 0 && window_) window_->ToolTips().SetToolRect(toolTipId_, GetAbsRect());
  Invalidate(nullptr, false);
  OnRectChange();
}

void CItem::MoveTo(int x, int y) { SetRect(x, y, x + Width(), y + Height()); }

RECT CItem::GetAbsRect() const {
  RECT r = rect_;
  for (CItem* p = parent_; p; p = p->parent_) OffsetRect(&r, p->rect_.left, p->rect_.top);
  return r;
}

CItem* CItem::ChildFromPoint(int x, int y, POINT* local) const {
  // Searches from the end of the list, where the topmost child is. Hidden children and those that
  // take no input are passed over, so the items beneath them can be found.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CItem* c = *it;
    if (c->visible_ && c->takesInput_ && Contains(c->rect_, x, y)) {
      if (local) *local = POINT{x - c->rect_.left, y - c->rect_.top};
      return c;
    }
  }
  return nullptr;
}

void CItem::CollectTree(std::vector<CItem*>* out) {
  out->push_back(this);
  for (CItem* c : children_) c->CollectTree(out);
}

// Overrides call their base before adding their own name, so the list also names base classes. A
// CGItemDevice answers to "CItem", "CItemButton" and "CGItemDevice".
bool CItem::IsClass(const char* name) const {
  CStringArray list;
  GetClassNameList(&list);
  return std::find(list.begin(), list.end(), CString(name)) != list.end();
}

void CItem::SetVisible(bool visible) {
  // A hidden item must not keep showing its tool tip, so the tool is switched along with it.
  if (toolTipId_ > 0 && window_) window_->ToolTips().EnableTool(toolTipId_, visible);
  const bool changed = visible != visible_;
  visible_ = visible;
  if (changed) Invalidate(nullptr, false);
}

bool CItem::SetToolTip(const CString& text) {
  if (!window_) return false;
  // The first call registers a tool and later calls only change its text. An id above 0 marks a
  // registered tool.
  if (toolTipId_ > 0) {
    window_->ToolTips().SetToolText(toolTipId_, text);
    return true;
  }
  toolTipId_ = window_->ToolTips().AddTool(text, GetAbsRect());
  if (toolTipId_ > 0 && !visible_) window_->ToolTips().EnableTool(toolTipId_, false);
  return toolTipId_ > 0;
}

void CItem::SetCursor(HCURSOR cursor) {
  if (window_) window_->SetKeptCursor(cursor);
  ::SetCursor(cursor);
}

void CItem::ResetCursor() {
  if (window_) window_->SetKeptCursor(nullptr);
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

bool CItem::SetCapture(bool dragging) { return window_ && window_->SetCaptureItem(this, dragging); }

bool CItem::ReleaseCapture() { return window_ && window_->ReleaseCaptureItem(this); }

bool CItem::IsCaptured() const { return window_ && window_->CaptureItem() == this; }

bool CItem::IsDragging() const { return IsCaptured() && window_->IsDraggingCapture(); }

CItem* CItem::GetCaptureItem() const { return window_ ? window_->CaptureItem() : nullptr; }

bool CItem::SetTimer(int period) { return window_ && window_->SetItemTimer(this, period); }

int CItem::GetTimer() const {
  return window_ ? window_->GetItemTimer(const_cast<CItem*>(this)) : -1;
}

MouseRecord CItem::GetLastMouse() const { return window_ ? window_->LastMouse() : MouseRecord{}; }

bool CItem::IsPointerInside() const {
  if (!visible_ || !window_) return false;
  // Uses the position last recorded by the window and does not ask the system for the pointer.
  const MouseRecord& m = window_->LastMouse();
  return Contains(GetAbsRect(), m.x, m.y);
}

// Takes the lowest free id: with 0 and 2 in use, the new one is 1. The region still goes to the
// end of the list, so ids do not tell the order.
int CItem::AddDragRegion(RECT area, RECT zone) {
  int id = 0;
  while (std::any_of(dragRegions_.begin(), dragRegions_.end(),
                     [id](const DragRegion& r) { return r.id == id; }))
    ++id;
  dragRegions_.push_back(DragRegion{id, area, zone});
  return id;
}

bool CItem::RemoveDragRegion(int id) {
  auto it = std::find_if(dragRegions_.begin(), dragRegions_.end(),
                         [id](const DragRegion& r) { return r.id == id; });
  if (it == dragRegions_.end()) return false;
  dragRegions_.erase(it);
  return true;
}

DragRegion CItem::GetDragRegion(int id) const {
  for (const DragRegion& r : dragRegions_)
    if (r.id == id) return r;
  return DragRegion{};
}

void CItem::OnLButtonDown(UINT flags, int x, int y) {
  press_ = POINT{x, y};
  // Without the capture, moves outside the item would not arrive and the drag could not be
  // noticed. Items with no drag region do not need it here.
  if (!dragRegions_.empty()) SetCapture(false);
}

void CItem::OnMouseMove(UINT flags, int x, int y, CItem* capture) {
  if (capture != this || IsDragging() || dragRegions_.empty()) return;
  for (auto it = dragRegions_.rbegin(); it != dragRegions_.rend(); ++it) {
    // A copy, because OnBeginDrag may change the list. Regions added last are tried first, and an
    // empty area fits any press point.
    const DragRegion region = *it;
    if (!NoArea(region.area) && !Contains(region.area, press_.x, press_.y)) continue;
    RECT zone = region.zone;
    OffsetRect(&zone, press_.x, press_.y);
    if (!Contains(zone, x, y)) {
      // The capture is marked as dragging before OnBeginDrag runs, so IsDragging is already true
      // inside it.
      SetCapture(true);
      OnBeginDrag(region);
      return;
    }
  }
}

void CItem::OnLButtonUp(UINT flags, int x, int y) {
  // Has to be read before the release, since IsDragging is false once the capture is gone.
  const bool dragging = IsDragging();
  if (IsCaptured()) ReleaseCapture();
  if (dragging) OnEndDrag(x, y);
}

void CItem::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  // A copy, so a key handler may add, remove or restack children during the loop.
  const std::vector<CItem*> children = children_;
  for (CItem* c : children)
    if (c->visible_) c->OnKeyDown(ch, repeat, flags);
}

// ---- CItemBase -----------------------------------------------------------------------------

CItemBase::CItemBase() : background_(GetSysColor(COLOR_WINDOW)) {}

void CItemBase::GetClassNameList(CStringArray* list) const {
  CItem::GetClassNameList(list);
  list->push_back("CItemBase");
}

void CItemBase::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  // The plain fill comes first, so parts that DrawBackground leaves open still get a colour.
  // Children are painted last.
  HBRUSH brush = CreateSolidBrush(background_);
  FillRect(surface->GetDC(), &clip, brush);
  DeleteObject(brush);
  DrawBackground(surface, x, y, clip);
  CItem::Draw(surface, x, y, clip);
}

bool CItemBase::CreateRoot(CScreenWnd* window, int left, int top, int right, int bottom) {
  // A root has no parent to take the window from, so it is set before Create calls OnCreate.
  window_ = window;
  return Create(nullptr, left, top, right, bottom);
}

// ---- CItemButton ---------------------------------------------------------------------------

void CItemButton::GetClassNameList(CStringArray* list) const {
  CItem::GetClassNameList(list);
  list->push_back("CItemButton");
}

// Dragging outranks the pointer's position. A button still pressed with the pointer away reports 0
// and looks idle.
int CItemButton::DrawState() const {
  if (IsDragging()) return 3;
  if (!IsPointerInside()) return 0;
  return pressed_ ? 2 : 1;
}

void CItemButton::Draw(CDibPicture* surface, int x, int y, RECT clip) {
  HDC dc = surface->GetDC();
  RECT r{x, y, x + Width(), y + Height()};
  switch (DrawState()) {
    case 0: FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); break;
    case 1: DrawEdge(dc, &r, EDGE_RAISED, BF_RECT); break;
    case 2: DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT); break;
    default: InvertRect(dc, &r); DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  }
  CItem::Draw(surface, x, y, clip);
}

void CItemButton::OnLButtonDown(UINT flags, int x, int y) {
  if (IsPointerInside()) {
    pressed_ = true;
    Invalidate(nullptr, false);
    // Captures even without drag regions, so a release outside still reaches the button and clears
    // pressed_.
    SetCapture(false);
  }
  CItem::OnLButtonDown(flags, x, y);
}

void CItemButton::OnLButtonUp(UINT flags, int x, int y) {
  // Worked out first, because the next lines clear pressed_ and release the capture that
  // IsDragging reads. OnClick comes last and finds the button already released.
  const bool click = !IsDragging() && x >= 0 && y >= 0 && x < Width() && y < Height() && pressed_;
  pressed_ = false;
  Invalidate(nullptr, false);
  CItem::OnLButtonUp(flags, x, y);
  if (click) OnClick(flags, x, y);
}

void CItemButton::OnMouseEnter(UINT flags, int x, int y, CItem* capture) {
  // Remembers another item that holds the capture while the pointer comes in, such as one being
  // dragged, and starts the wait that OnTick measures.
  if (capture != this) {
    held_ = capture;
    enterTime_ = timeGetTime();
  }
  Invalidate(nullptr, false);
}

void CItemButton::OnMouseLeave(CItem* capture) {
  // A button pressed and holding the capture stays pressed while the pointer is away, so
  // that coming back and releasing on it is still a click.
  if (capture != this) pressed_ = false;
  held_ = nullptr;
  Invalidate(nullptr, false);
}

void CItemButton::OnTick() {
  if (!held_) return;
  const DWORD now = timeGetTime();
  // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
  // 0x10 it is 32. Resetting enterTime_ makes the call repeat for as long as the item is held over
  // the button.
  if (now - enterTime_ > periodic_) {
    enterTime_ = now;
    OnPeriodicDragTime(held_);
  }
}

// ---- CGItem --------------------------------------------------------------------------------

CGItem::CGItem(CGMainScreen* screen) : screen_(screen) {}

// There are four views, 0 to 3. Any other number gives null, which callers have to test.
ViewEntry* CGItem::GetViewEntry(int view) {
  return view >= 0 && view < 4 ? &views_[view] : nullptr;
}

CString CGItem::GetPictureFolder() const { return screen_->GetPictureFolder(); }
COLORREF CGItem::GetNormalColor() const { return screen_->GetColor(); }
COLORREF CGItem::GetSelectColor() const { return screen_->GetSelectColor(); }
COLORREF CGItem::GetGrayColor() const { return screen_->GetGrayColor(); }

void CGItem::ApplyView(int view) {
  ViewEntry* e = GetViewEntry(view);
  if (!e || !owner_) return;
  owner_->SetVisible(e->visible);
  owner_->SetRect(e->rect.left, e->rect.top, e->rect.right, e->rect.bottom);
}

// Handles the shared keys itself and returns true with the first line that has another key, for
// the caller to interpret. False means END or a read failure, and the failure is also reported.
// Place, size and visibility are ignored while the view number is out of range.
bool CGItem::ReadLine(CScreenDefReader* reader, CStringArray* words, int* view) {
  *view = 0;
  for (;;) {
    if (!reader->ReadWords(words)) {
      ScreenMessage("Ini File Error", "Error");
      return false;
    }
    const CString& key = (*words)[0];
    ViewEntry* e = GetViewEntry(*view);
    if (key == "END") return false;
    if (key == "VIEW") {
      *view = CGMainScreen::ViewName2No((*words)[1]);
    } else if (key == "NAME") {
      name_ = (*words)[1];
    } else if (key == "VISIBLE") {
      if (e) e->visible = (*words)[1] == "TRUE";
    } else if (key == "POSITION") {
      int x = 0, y = 0;
      // A value that is not two numbers leaves the place as it was.
      if (e && ReadPair((*words)[1], &x, &y)) {
        const int w = e->rect.right - e->rect.left, h = e->rect.bottom - e->rect.top;
        // Only the corner moves and the size is kept: a 48 by 32 entry given "100,20" becomes 100,
        // 20, 148, 52.
        e->rect = RECT{x, y, x + w, y + h};
      }
    } else if (key == "SIZE") {
      int w = 0, h = 0;
      if (e && ReadPair((*words)[1], &w, &h)) e->SetSize(w, h);
    } else if (key == "DEFAULTTOOLTIP") {
      defaultToolTip_ = (*words)[1];
    } else {
      return true;
    }
  }
}

// ---- CGItemBg ------------------------------------------------------------------------------

CGItemBg::CGItemBg(CGMainScreen* screen) : CGItem(screen) { owner_ = this; }

CGItemBg::~CGItemBg() = default;

void CGItemBg::ReadDefinition(CScreenDefReader* reader) {
  CStringArray words;
  int view = 0;
  while (ReadLine(reader, &words, &view)) {
    if (words[0] == "BMP") {
      const CString path = GetPictureFolder() + words[1];
      if (!LoadPictures(path)) ScreenMessage(path, "Error");
    }
  }
}

// Loads the file twice, so that one copy can be darkened while the other stays as it was. Either
// both pictures are held or neither: a failure drops both, including any from an earlier load.
bool CGItemBg::LoadPictures(const CString& path) {
  normal_ = std::make_unique<CDibPicture>();
  alternate_ = std::make_unique<CDibPicture>();
  if (!normal_->Load(path) || !alternate_->Load(path)) {
    ScreenMessage(path, "FileError");
    normal_.reset();
    alternate_.reset();
    return false;
  }
  alternate_->ScaleBrightness(70);
  path_ = path;
  Invalidate(nullptr, false);
  return true;
}

void CGItemBg::SetNormalPicture(bool normal) {
  showNormal_ = normal;
  Invalidate(nullptr, false);
}

void CGItemBg::DrawBackground(CDibPicture* surface, int x, int y, RECT clip) {
  CDibPicture* picture = showNormal_ ? normal_.get() : alternate_.get();
  if (!picture || !picture->IsLoaded()) return;
  const SIZE s = picture->GetSize();
  // A tile of zero size would never advance the loops below.
  if (s.cx <= 0 || s.cy <= 0) return;
  const int mode = screen_->GetDrawBgMode();
  if (mode == 0) {
    for (int ty = 0; ty < Height(); ty += s.cy)
      for (int tx = 0; tx < Width(); tx += s.cx) {
        // Only the tiles that meet the area being painted.
        const RECT tile{tx, ty, tx + s.cx, ty + s.cy};
        // Tiles outside the clip are skipped, which keeps small repaints cheap. With tiles 100
        // wide and a clip from 120 to 180, only the tile at 100 is drawn in each row.
        RECT hit = Overlap(tile, clip);
        if (NoArea(hit)) continue;
        picture->Draw(surface, x + tx, y + ty);
      }
  } else if (mode == 1) {
    const RECT dest{x, y, x + Width(), y + Height()};
    const RECT source{0, 0, s.cx, s.cy};
    picture->StretchDrawTo(surface, dest, source);
  }
}

void CGItemBg::OnLButtonDblClk(UINT flags, int x, int y) {
  const RECT a = GetAbsRect();
  screen_->OnLButtonDblClk(name_, flags, CPoint(a.left + x, a.top + y));
  CItemBase::OnLButtonDblClk(flags, x, y);
}

void CGItemBg::OnLButtonDown(UINT flags, int x, int y) {
  const RECT a = GetAbsRect();
  // The screen hears of the press before the base class handles it. The local point is turned into
  // root coordinates first.
  screen_->OnLButtonDown(name_, flags, CPoint(a.left + x, a.top + y));
  CItemBase::OnLButtonDown(flags, x, y);
}

void CGItemBg::OnLButtonUp(UINT flags, int x, int y) {
  const RECT a = GetAbsRect();
  screen_->OnLButtonUp(name_, flags, CPoint(a.left + x, a.top + y));
  CItemBase::OnLButtonUp(flags, x, y);
}
