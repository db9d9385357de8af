/*
 * Hosts a tree of drawn items in one real child window. Mouse, key and timer messages are passed
 * on to the items, with points made relative to them, and the items draw into an off-screen
 * surface that OnPaint copies out. Capture, pointer and timer records hold plain item pointers, so
 * Forget must run before an item dies. Input handlers run under CThreadWait, and a message
 * arriving while it is held skips the items.
 */
#include "ScreenWnd.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "outside/PointerTrap.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/message_box.h"
#include "platform/gdi/dc.h"
#include "platform/ui/pictures.h"

// Windows gives the same number for the same text throughout a session, so asking once is enough.
UINT GoOutMouseMessage() {
  static const UINT message = ::RegisterWindowMessage(outside::kMessageGoOutMouse);
  return message;
}

// ---- CThreadWait ---------------------------------------------------------------------------

namespace {
// One flag for the whole program: a handler running in one screen window also holds off the items
// of another.
bool g_busy[1] = {false};
// The registered number, asked for when the first screen window is made.
UINT g_goOutMouse = 0;
}  // namespace

// Polls every 100 ms until the flag is free, then takes it. It is not re-entrant: a second guard
// on the same thread would wait for ever, which is why the message handlers test IsBusy first.
CThreadWait::CThreadWait(int id) : id_(id) {
  if (id != 0) {
    ::MessageBox(nullptr, "CThreadWait Illegal ID", "Errro", MB_OK);
    return;
  }
  while (g_busy[0]) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  g_busy[0] = true;
  held_ = true;
}

CThreadWait::~CThreadWait() {
  // Only a guard that took the flag clears it.
  if (held_) g_busy[id_] = false;
}

bool CThreadWait::IsBusy(int id) { return id == 0 && g_busy[0]; }

// ---- CScreenToolTip ------------------------------------------------------------------------

BOOL CScreenToolTip::Create(CWnd* owner, DWORD style) {
  owner_ = owner;
  return CToolTipCtrl::Create(owner, style);
}

// Gives the lowest unused id from 1 up: with 1 and 2 in records_ it returns 3.
int CScreenToolTip::NewToolId() const {
  int id = 1;
  while (FindTool(id) >= 0) ++id;
  return id;
}

int CScreenToolTip::FindTool(int id) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (records_[i]->id == id) return static_cast<int>(i);
  return -1;
}

const ToolRecord* CScreenToolTip::Record(int id) const {
  const int i = FindTool(id);
  return i < 0 ? nullptr : records_[static_cast<size_t>(i)].get();
}

// The record is made whether or not the control has a window, so the id works with the other
// methods either way.
int CScreenToolTip::AddTool(const CString& text, const RECT& rect) {
  auto r = std::make_unique<ToolRecord>(ToolRecord{NewToolId(), text, 1, rect});
  const int id = r->id;
  records_.push_back(std::move(r));
  if (m_hWnd) CToolTipCtrl::AddTool(owner_, text, &rect, static_cast<UINT_PTR>(id));
  return id;
}

// Switching a tool off removes it from the control but keeps its record, from which switching on
// adds it again. Asking for the present state changes nothing and returns true; false means an
// unknown id.
bool CScreenToolTip::EnableTool(int id, bool on) {
  const int i = FindTool(id);
  if (i < 0) return false;
  ToolRecord& r = *records_[static_cast<size_t>(i)];
  if (on && !r.registered) {
    if (m_hWnd) CToolTipCtrl::AddTool(owner_, r.text, &r.rect, static_cast<UINT_PTR>(id));
    r.registered = 1;
  } else if (!on && r.registered) {
    if (m_hWnd) DelTool(owner_, static_cast<UINT_PTR>(id));
    r.registered = 0;
  }
  return true;
}

bool CScreenToolTip::SetToolRect(int id, const RECT& rect) {
  const int i = FindTool(id);
  if (i < 0) return false;
  // The record must follow the control, because EnableTool adds the tool again from it.
  records_[static_cast<size_t>(i)]->rect = rect;
  if (m_hWnd) CToolTipCtrl::SetToolRect(owner_, static_cast<UINT_PTR>(id), &rect);
  return true;
}

bool CScreenToolTip::SetToolText(int id, const CString& text) {
  const int i = FindTool(id);
  if (i < 0) return false;
  records_[static_cast<size_t>(i)]->text = text;
  if (m_hWnd) UpdateTipText(text, owner_, static_cast<UINT_PTR>(id));
  return true;
}

// ---- CScreenWnd ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CScreenWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_REGISTERED_MESSAGE(g_goOutMouse, &CScreenWnd::OnGoOutMouse)
END_MESSAGE_MAP()

CScreenWnd::CScreenWnd(const char* windowClass, CWnd* parent, const RECT& rect, CItemBase* root) {
  // The message map refers to g_goOutMouse, so the number must be there before the window exists.
  g_goOutMouse = GoOutMouseMessage();
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  surface_ = std::make_unique<CDibPicture>();
  surface_->CreateBlank(width, height, 0);
  CreateEx(0, windowClass, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, 0);
  root_ = root;
  if (root_) root_->CreateRoot(this, 0, 0, width, height);
  if (m_hWnd) {
    PointerTrap_Set(m_hWnd);
    PointerTrap_MessageGoOutMouse(m_hWnd, GoOutMouseMessage());
  }
}

CScreenWnd::~CScreenWnd() {
  // Must come before DestroyWindow, while the handle is still valid.
  if (m_hWnd) PointerTrap_Release(m_hWnd);
  surface_.reset();
  timers_.clear();
  if (m_hWnd) DestroyWindow();
}

BOOL CScreenWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_BORDER;
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return CWnd::PreCreateWindow(cs);
}

BOOL CScreenWnd::PreTranslateMessage(MSG* pMsg) {
  // The control sees the mouse only through the messages relayed here.
  if (toolTips_.m_hWnd) toolTips_.RelayEvent(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

int CScreenWnd::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  toolTips_.Create(this, 0);
  toolTips_.Activate(TRUE);
  // The only native timer. Tick adds 100 to each item timer per call, so the two numbers must stay
  // equal.
  SetTimer(1, 100);
  return 0;
}

// Drops each reference to an item that is going away; otherwise the next mouse message or tick
// would call a deleted item.
void CScreenWnd::Forget(CItem* item) {
  if (capture_ == item) {
    capture_ = nullptr;
    dragging_ = false;
    if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
  if (pointer_ == item) pointer_ = nullptr;
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [item](const auto& t) { return t->item == item; }),
                timers_.end());
}

bool CScreenWnd::SetCaptureItem(CItem* item, bool dragging) {
  // The holder may call again, for instance to turn a press into a drag; another item is refused
  // until the release.
  if (capture_ && capture_ != item) return false;
  capture_ = item;
  dragging_ = dragging;
  if (m_hWnd) ::SetCapture(m_hWnd);
  return true;
}

bool CScreenWnd::ReleaseCaptureItem(CItem* item) {
  if (capture_ && capture_ != item) return false;
  // The capture is cleared before the drop, since ItemAtPoint would otherwise return the dragged
  // item itself instead of the one under the pointer.
  const bool wasDragging = dragging_;
  capture_ = nullptr;
  dragging_ = false;
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (wasDragging) {
    POINT local{};
    if (CItem* target = ItemAtPoint(lastMouse_.x, lastMouse_.y, &local))
      target->OnDrop(lastMouse_.flags, local.x, local.y, item);
  }
  return true;
}

// Keeps one record per item; a period below 1 removes it. A new period keeps the time already
// counted: with 300 ms elapsed, a change to 200 makes the next tick reach 400 and call OnTimer
// twice.
bool CScreenWnd::SetItemTimer(CItem* item, int period) {
  if (period >= 1) {
    for (auto it = timers_.rbegin(); it != timers_.rend(); ++it)
      if ((*it)->item == item) {
        (*it)->period = period;
        return true;
      }
    timers_.push_back(std::make_unique<TimerRecord>(TimerRecord{item, period, 0}));
    return true;
  }
  for (auto it = timers_.begin(); it != timers_.end(); ++it)
    if ((*it)->item == item) {
      timers_.erase(it);
      return true;
    }
  return false;
}

int CScreenWnd::GetItemTimer(CItem* item) const {
  for (const auto& t : timers_)
    if (t->item == item) return t->period;
  return -1;
}

// Only collects; drawing waits for OnPaint. The result is one bounding box, so two small areas in
// opposite corners redraw everything between them.
void CScreenWnd::AddDirtyRect(const RECT& r) {
  if (IsRectEmpty(&r)) return;
  UnionRect(&pending_, &pending_, &r);
}

void CScreenWnd::HitTest(int x, int y, CItem** capture, POINT* capturePoint, CItem** hit,
                         POINT* hitPoint) const {
  if (capture) *capture = capture_;
  if (capturePoint && capture_) {
    const RECT a = capture_->GetAbsRect();
    *capturePoint = POINT{x - a.left, y - a.top};
  }
  if (!hit && !hitPoint) return;
  // Goes down to the deepest child under the point, making the point relative at each level. A
  // point in no child belongs to the root.
  CItem* item = root_;
  POINT p{x, y};
  while (item) {
    POINT local{};
    CItem* child = item->ChildFromPoint(p.x, p.y, &local);
    if (!child) break;
    item = child;
    p = local;
  }
  if (hit) *hit = item;
  if (hitPoint) *hitPoint = p;
}

// The capture wins wherever the pointer is, so local can be negative or lie beyond the item's
// size.
CItem* CScreenWnd::ItemAtPoint(int x, int y, POINT* local) const {
  CItem* capture = nullptr;
  CItem* hit = nullptr;
  POINT cp{}, hp{};
  HitTest(x, y, &capture, &cp, &hit, &hp);
  if (capture) {
    if (local) *local = cp;
    return capture;
  }
  if (local) *local = hp;
  return hit;
}

void CScreenWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT r = ps.rcPaint;
  // Only the pending area is drawn anew; the rest of the surface still holds earlier drawing and
  // is just copied.
  if (!IsRectEmpty(&pending_) && root_) {
    surface_->SetClip(pending_.left, pending_.top, pending_.right, pending_.bottom);
    root_->Draw(surface_.get(), 0, 0, pending_);
    UnionRect(&r, &r, &pending_);
    pending_ = RECT{};
  }
  if (!IsRectEmpty(&r)) {
    const SIZE size{r.right - r.left, r.bottom - r.top};
    surface_->StretchTo(dc, r.left, r.top, &size, &r);
  }
  ::EndPaint(m_hWnd, &ps);
}

void CScreenWnd::OnMouseMove(UINT flags, CPoint point) {
  if (CThreadWait::IsBusy(0)) {
    Default();
    return;
  }
  {
    CThreadWait guard(0);
    lastMouse_ = MouseRecord{1, flags, point.x, point.y};
    CItem* capture = nullptr;
    CItem* hit = nullptr;
    POINT cp{}, hp{};
    HitTest(point.x, point.y, &capture, &cp, &hit, &hp);
    // The old item is told before the new one, and pointer_ still names the old item while both
    // handlers run.
    if (hit != pointer_) {
      if (pointer_) pointer_->OnMouseLeave(capture);
      if (hit) hit->OnMouseEnter(flags, hp.x, hp.y, capture);
    }
    // The leave and enter handlers may have taken or ended the capture.
    capture = capture_;
    if (capture) {
      const RECT a = capture->GetAbsRect();
      capture->OnMouseMove(flags, point.x - a.left, point.y - a.top, capture);
    }
    // When the captured item is also under the pointer, it gets two calls for one move.
    if (hit) hit->OnMouseMove(flags, hp.x, hp.y, capture_);
    pointer_ = hit;
  }
  Default();
}

// The shared path of the button messages. lastMouse_ is stored before the call, so a capture
// released inside the handler drops at this very point.
template <typename F>
void CScreenWnd::Button(UINT flags, CPoint point, F call) {
  if (CThreadWait::IsBusy(0)) {
    Default();
    return;
  }
  {
    CThreadWait guard(0);
    lastMouse_ = MouseRecord{1, flags, point.x, point.y};
    POINT local{};
    if (CItem* item = ItemAtPoint(point.x, point.y, &local)) call(item, local);
  }
  Default();
}

void CScreenWnd::OnLButtonDown(UINT flags, CPoint point) {
  if (!CThreadWait::IsBusy(0)) ::SetFocus(m_hWnd);
  Button(flags, point, [flags](CItem* i, POINT p) { i->OnLButtonDown(flags, p.x, p.y); });
}

void CScreenWnd::OnLButtonUp(UINT flags, CPoint point) {
  Button(flags, point, [flags](CItem* i, POINT p) { i->OnLButtonUp(flags, p.x, p.y); });
}

void CScreenWnd::OnLButtonDblClk(UINT flags, CPoint point) {
  Button(flags, point, [flags](CItem* i, POINT p) { i->OnLButtonDblClk(flags, p.x, p.y); });
}

void CScreenWnd::OnRButtonDown(UINT flags, CPoint point) {
  Button(flags, point, [flags](CItem* i, POINT p) { i->OnRButtonDown(flags, p.x, p.y); });
}

void CScreenWnd::OnRButtonUp(UINT flags, CPoint point) {
  Button(flags, point, [flags](CItem* i, POINT p) { i->OnRButtonUp(flags, p.x, p.y); });
}

LRESULT CScreenWnd::OnGoOutMouse(WPARAM, LPARAM) {
  if (CThreadWait::IsBusy(0)) return 0;
  CThreadWait guard(0);
  lastMouse_ = MouseRecord{0, 0, INT_MIN, INT_MIN};
  if (pointer_) {
    CItem* leaving = pointer_;
    // Cleared first, so coming back to the same item counts as a new enter.
    pointer_ = nullptr;
    leaving->OnMouseLeave(capture_);
  }
  return 0;
}

BOOL CScreenWnd::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
  if (keptCursor_) {
    ::SetCursor(keptCursor_);
    // TRUE stops Windows from setting the window class's cursor.
    return TRUE;
  }
  return static_cast<BOOL>(Default());
}

void CScreenWnd::Tick() {
  // Works on a copy, since OnTimer may add or remove timers. The records are separate heap
  // objects, so their addresses hold when timers_ grows.
  std::vector<TimerRecord*> records;
  for (auto& t : timers_) records.push_back(t.get());
  for (TimerRecord* r : records) {
    // A record an earlier item's timer removed is skipped.
    auto live = [this, r] {
      return std::any_of(timers_.begin(), timers_.end(),
                         [r](const auto& t) { return t.get() == r; });
    };
    if (!live()) continue;
    r->elapsed += 100;
    // The remainder is carried over: a period of 250 fires at 300 ms, keeps 50, and fires again at
    // 500. A period of 50 fires twice per tick.
    while (live() && r->period > 0 && r->elapsed >= r->period) {
      r->elapsed -= r->period;
      r->item->OnTimer();
    }
  }
  if (!root_) return;
  // Collected after the timers have run, so it reflects changes they made to the tree.
  std::vector<CItem*> tree;
  root_->CollectTree(&tree);
  for (CItem* item : tree) item->OnTick();
}

void CScreenWnd::OnTimer(UINT_PTR id) {
  if (CThreadWait::IsBusy(0)) {
    Default();
    return;
  }
  {
    CThreadWait guard(0);
    Tick();
  }
  Default();
}

void CScreenWnd::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (CThreadWait::IsBusy(0)) {
    Default();
    return;
  }
  {
    CThreadWait guard(0);
    // Only the root is called; passing the key further is up to the items.
    if (root_) root_->OnKeyDown(ch, repeat, flags);
  }
  Default();
}

BOOL CScreenWnd::OnMouseWheel(UINT flags, short distance, CPoint point) {
  if (CThreadWait::IsBusy(0)) return static_cast<BOOL>(Default());
  {
    CThreadWait guard(0);
    if (root_) {
      // A wheel turn goes to every item in the tree, wherever the pointer is.
      std::vector<CItem*> tree;
      root_->CollectTree(&tree);
      for (CItem* item : tree) item->OnMouseWheel(flags, distance);
    }
  }
  return static_cast<BOOL>(Default());
}
