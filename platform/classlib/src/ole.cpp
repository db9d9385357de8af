// Data sources, data objects and drop targets over the window layer's drag and drop.
#include "platform/classlib/ole.h"

#include <cstring>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/controls/common_controls.h"

using platform::ui::DragData;

// ---- COleDataSource -----------------------------------------------------------------

COleDataSource::~COleDataSource() { Empty(); }

// Takes ownership of mem: the block is freed when another one replaces it under the same format,
// or by Empty. Caching the same handle again must not free it, hence the comparison.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL mem, FORMATETC*) {
  for (auto& [f, h] : cache_)
    if (f == format) {
      if (h != mem) GlobalFree(h);
      h = mem;
      return;
    }
  cache_.emplace_back(format, mem);
}

// Copies the cached blocks into a DragData shared with the drag, so the handles stay with this
// object and can be offered again. Any end other than a drop reports DROPEFFECT_NONE, whatever
// effect was last shown.
DROPEFFECT COleDataSource::DoDragDrop(DWORD allowed, const RECT*, void*) {
  auto data = std::make_shared<DragData>();
  for (const auto& [f, h] : cache_) {
    SIZE_T size = GlobalSize(h);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    if (!p) continue;  // not a block: not offered
    data->blocks.emplace_back(f, std::vector<uint8_t>(p, p + size));
    GlobalUnlock(h);
  }
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (::DoDragDrop(std::move(data), allowed, &effect) != DRAGDROP_S_DROP) return DROPEFFECT_NONE;
  return effect;
}

void COleDataSource::Empty() {
  for (auto& [f, h] : cache_) GlobalFree(h);
  cache_.clear();
}

// ---- COleDataObject -----------------------------------------------------------------

BOOL COleDataObject::AttachClipboard() {
  // Takes a snapshot: the bytes are copied while the clipboard is open, and later reads do not
  // need it. Formats that yield no bytes are left out.
  if (!OpenClipboard(nullptr)) return FALSE;
  auto data = std::make_shared<DragData>();
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
    if (auto bytes = GetClipboardBytes(f)) data->blocks.emplace_back(f, std::move(*bytes));
  CloseClipboard();
  Attach(std::move(data));
  return TRUE;
}

// Resets the enumeration too, since next_ is an index into the blocks of the previous data.
void COleDataObject::Attach(std::shared_ptr<const DragData> data) {
  data_ = std::move(data);
  next_ = 0;
}

void COleDataObject::Release() { Attach(nullptr); }

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, FORMATETC*) const {
  return data_ && data_->find(format) ? TRUE : FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, FORMATETC*) const {
  const std::vector<uint8_t>* bytes = data_ ? data_->find(format) : nullptr;
  return bytes ? platform::kernel::global_copy(bytes->data(), bytes->size()) : nullptr;
}

void COleDataObject::BeginEnumFormats() { next_ = 0; }

// Steps through the blocks in stored order, beginning at the first after Attach or
// BeginEnumFormats, and returns FALSE past the last one.
BOOL COleDataObject::GetNextFormat(FORMATETC* etc) {
  if (!data_ || next_ >= data_->blocks.size() || !etc) return FALSE;
  *etc = FORMATETC{};
  etc->cfFormat = static_cast<CLIPFORMAT>(data_->blocks[next_++].first);
  return TRUE;
}

// ---- COleDropTarget -----------------------------------------------------------------

int COleDropTarget::nScrollInset = 11;
// Milliseconds the pointer must rest in the edge band before the first scroll; nScrollInterval is
// the least time between later ones.
int COleDropTarget::nScrollDelay = 50;
int COleDropTarget::nScrollInterval = 50;

// The window layer's target for this object: turns screen points into the window's
// client points and keeps the drag's data object from entering to leaving or dropping.
class COleDropTarget::Adapter final : public platform::ui::DropTarget {
 public:
  explicit Adapter(COleDropTarget* owner) : owner_(owner) {}

  DROPEFFECT DragEnter(HWND hwnd, const std::shared_ptr<const DragData>& data, DWORD keys, POINT pt,
                       DROPEFFECT) override {
    data_.Attach(data);
    // A new drag starts its hover delay afresh, even if the previous one ended inside the edge
    // band.
    owner_->scroll_near_ = false;
    last_ = owner_->OnDragEnter(CWnd::FromHandle(hwnd), &data_, keys, client(hwnd, pt));
    return last_;
  }

  DROPEFFECT DragOver(HWND hwnd, DWORD keys, POINT pt, DROPEFFECT) override {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    CPoint at = client(hwnd, pt);
    // Scrolling comes first: while the pointer is in the edge band, OnDragOver is not asked and
    // the scroll effect is the answer.
    DROPEFFECT e = owner_->OnDragScroll(wnd, keys, at);
    if (!(e & DROPEFFECT_SCROLL)) e = owner_->OnDragOver(wnd, &data_, keys, at);
    last_ = e;
    return e;
  }

  void DragLeave(HWND hwnd) override {
    owner_->OnDragLeave(CWnd::FromHandle(hwnd));
    data_.Release();
  }

  DROPEFFECT Drop(HWND hwnd, const std::shared_ptr<const DragData>& data, DWORD, POINT pt,
                  DROPEFFECT) override {
    data_.Attach(data);
    // The drop uses the effect last reported, without its scroll flag: DROPEFFECT_SCROLL |
    // DROPEFFECT_MOVE becomes DROPEFFECT_MOVE.
    DROPEFFECT e = last_ & ~DROPEFFECT_SCROLL;
    BOOL taken = owner_->OnDrop(CWnd::FromHandle(hwnd), &data_, e, client(hwnd, pt));
    data_.Release();
    return taken ? e : DROPEFFECT_NONE;
  }

 private:
  static CPoint client(HWND hwnd, POINT pt) {
    ScreenToClient(hwnd, &pt);
    return CPoint(pt.x, pt.y);
  }

  COleDropTarget* owner_;
  COleDataObject data_;
  DROPEFFECT last_ = DROPEFFECT_NONE;
};

// The adapter keeps a plain pointer back to this object, which owns it, so neither outlives the
// other.
COleDropTarget::COleDropTarget() : adapter_(std::make_unique<Adapter>(this)) {}

// The registration refers to the adapter, so it has to end before the adapter is freed.
COleDropTarget::~COleDropTarget() { Revoke(); }

// One target serves one window at a time; Revoke must come before registering another. hwnd_ is
// set after success, so Revoke never undoes a registration that failed.
BOOL COleDropTarget::Register(CWnd* wnd) {
  if (!wnd || hwnd_) return FALSE;
  if (FAILED(RegisterDragDrop(wnd->GetSafeHwnd(), adapter_.get()))) return FALSE;
  hwnd_ = wnd->GetSafeHwnd();
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (hwnd_) RevokeDragDrop(hwnd_);
  hwnd_ = nullptr;
}

// The default handlers refuse the data; a derived class overrides them to accept a drag.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) {
  return DROPEFFECT_NONE;
}
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) {
  return DROPEFFECT_NONE;
}
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }

// Scrolls a window that has scroll bars while the pointer rests near its edge. It has no timer of
// its own: time is compared when a drag-over call arrives.
DROPEFFECT COleDropTarget::OnDragScroll(CWnd* wnd, DWORD keys, CPoint point) {
  HWND h = wnd ? wnd->GetSafeHwnd() : nullptr;
  LONG style = h ? GetWindowLong(h, GWL_STYLE) : 0;
  if (!(style & (WS_VSCROLL | WS_HSCROLL))) return DROPEFFECT_NONE;
  RECT c;
  GetClientRect(h, &c);
  UINT vcode = 0xFF, hcode = 0xFF;  // none, SB_LINEUP/LEFT (0) or SB_LINEDOWN/RIGHT (1)
  if (style & WS_VSCROLL) {
    // With a client area from 0 to 100 and an inset of 11, y from 0 to 10 scrolls up and y from 89
    // to 99 scrolls down.
    if (point.y < c.top + nScrollInset)
      vcode = SB_LINEUP;
    else if (point.y >= c.bottom - nScrollInset)
      vcode = SB_LINEDOWN;
  }
  if (style & WS_HSCROLL) {
    if (point.x < c.left + nScrollInset)
      hcode = SB_LINELEFT;
    else if (point.x >= c.right - nScrollInset)
      hcode = SB_LINERIGHT;
  }
  bool inside = point.x >= c.left && point.x < c.right && point.y >= c.top && point.y < c.bottom;
  // Leaving the band forgets the hover, so coming back waits the full delay again.
  if (!inside || (vcode == 0xFF && hcode == 0xFF)) {
    scroll_near_ = false;
    return DROPEFFECT_NONE;
  }
  uint64_t now = platform::clock().now_ms();
  if (!scroll_near_) {
    scroll_near_ = true;
    scrolled_ = false;
    scroll_since_ = now;
  }
  // With both settings at 50, a pointer entering at 1000 scrolls at 1050 at the earliest and again
  // from 1100 on.
  if (now - scroll_since_ >= static_cast<uint64_t>(nScrollDelay) &&
      (!scrolled_ || now - scroll_last_ >= static_cast<uint64_t>(nScrollInterval))) {
    scrolled_ = true;
    scroll_last_ = now;
    if (vcode != 0xFF) ::SendMessage(h, WM_VSCROLL, vcode, 0);
    if (hcode != 0xFF) ::SendMessage(h, WM_HSCROLL, hcode, 0);
  }
  // The flag is reported during the delay as well, before anything has scrolled. Holding Control
  // turns the move into a copy.
  return DROPEFFECT_SCROLL | ((keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
}
