// The class library's drawing classes.
#include "platform/gdi/classes.h"

#include <memory>
#include <unordered_map>

namespace {

// This thread's wrappers: the permanent ones (objects that own their handles) and the
// temporary ones FromHandle made.
struct Maps {
  // These entries do not own the wrappers. Attach adds them and Detach removes them, so a wrapper
  // must be detached before it dies; the destructors see to that.
  std::unordered_map<HGDIOBJ, CGdiObject*> permanent;
  // These wrappers belong to the map and never own the handle they carry.
  std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> temporary;
  std::unordered_map<HDC, CDC*> permanent_dcs;
  std::unordered_map<HDC, std::unique_ptr<CDC>> temporary_dcs;
};
// Held through a pointer that is null once the thread's storage is gone, so a wrapper
// destroyed after that (a static object at exit) does not touch a dead map.
struct MapsHolder {
  Maps* maps = new Maps;
  ~MapsHolder() {
    delete maps;
    maps = nullptr;
  }
};
// Each thread has its own maps, so a wrapper attached on one thread is unknown to FromHandle on
// another, which gets a temporary wrapper instead.
thread_local MapsHolder holder;
Maps* maps() { return holder.maps; }

}  // namespace

// Finds the wrapper for a handle: the permanent one if its type fits, else the cached temporary
// one, else a new temporary. Null comes back for a null handle or once the thread's maps are gone.
template <class T>
T* temp_wrapper(HGDIOBJ h) {
  Maps* m = maps();
  if (!h || !m) return nullptr;
  if (auto it = m->permanent.find(h); it != m->permanent.end()) {
    // A permanent wrapper of another class is passed over, and the handle gets a temporary wrapper
    // of the wanted type beside it.
    if (auto* t = dynamic_cast<T*>(it->second)) return t;
  }
  auto& slot = m->temporary[h];
  // There is one temporary per handle. Asking for a type it does not have replaces it and destroys
  // the earlier wrapper, so pointers from FromHandle are for short use only.
  if (!slot || !dynamic_cast<T*>(slot.get())) {
    auto w = std::make_unique<T>();
    w->m_hObject = h;
    // The flag must be set, or destroying the wrapper would delete a handle that belongs to
    // someone else.
    w->temporary_ = true;
    slot = std::move(w);
  }
  // The cast needs no check, because the slot either passed the dynamic_cast above or was just
  // filled with a T.
  return static_cast<T*>(slot.get());
}

void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// ---- Objects --------------------------------------------------------------------------------

CGdiObject::~CGdiObject() {
  // A temporary wrapper leaves the handle alone; a permanent one owns it and deletes it.
  if (temporary_) return;
  DeleteObject();
}

// Takes ownership of the handle. A null handle is refused and changes nothing, so the Create
// methods can pass on the result of a failed call and return FALSE.
BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (!h) return FALSE;
  // The object owned so far is deleted first, which lets one wrapper be used for several Create
  // calls in turn.
  if (m_hObject && !temporary_) DeleteObject();
  m_hObject = h;
  if (!temporary_ && maps()) maps()->permanent[h] = this;
  return TRUE;
}

// Gives the handle back to the caller, who must now delete it; the wrapper is left empty.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (Maps* m = maps(); h && !temporary_ && m) {
    auto it = m->permanent.find(h);
    // The entry goes only if it names this wrapper, as another one may have been attached to the
    // same handle since.
    if (it != m->permanent.end() && it->second == this) m->permanent.erase(it);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detaching first takes the handle out of the map before it becomes invalid, and leaves the
  // wrapper empty even if the deletion fails.
  return ::DeleteObject(Detach());
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) { return temp_wrapper<CGdiObject>(h); }
CPen* CPen::FromHandle(HPEN h) { return temp_wrapper<CPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return temp_wrapper<CBrush>(h); }
CFont* CFont::FromHandle(HFONT h) { return temp_wrapper<CFont>(h); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return temp_wrapper<CBitmap>(h); }
CRgn* CRgn::FromHandle(HRGN h) { return temp_wrapper<CRgn>(h); }
CPalette* CPalette::FromHandle(HPALETTE h) { return temp_wrapper<CPalette>(h); }

CBrush::CBrush(CBitmap* bitmap) { CreatePatternBrush(bitmap); }
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap && Attach(::CreatePatternBrush(*bitmap));
}
BOOL CBrush::CreateSysColorBrush(int index) {
  // The colour is read once, so the brush does not follow later changes to the system colours. It
  // is a new brush owned by this wrapper, not a shared system one.
  return Attach(::CreateSolidBrush(::GetSysColor(index)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return dc && Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

BOOL CPalette::CreateHalftonePalette(CDC* dc) {
  return Attach(::CreateHalftonePalette(dc ? dc->m_hDC : nullptr));
}

// ---- CDC --------------------------------------------------------------------------------------

CDC::~CDC() {
  // As with the objects, only a wrapper that owns its DC deletes it.
  if (temporary_ || !m_hDC) return;
  ::DeleteDC(Detach());
}

BOOL CDC::Attach(HDC dc) {
  if (!dc) return FALSE;
  m_hDC = dc;
  if (!temporary_ && maps()) maps()->permanent_dcs[dc] = this;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  if (Maps* m = maps(); h && !temporary_ && m) {
    auto it = m->permanent_dcs.find(h);
    if (it != m->permanent_dcs.end() && it->second == this) m->permanent_dcs.erase(it);
  }
  m_hDC = nullptr;
  return h;
}

// The permanent wrapper comes first, then a cached or new temporary one. No type test is needed
// because the map for DCs holds only CDC pointers.
CDC* CDC::FromHandle(HDC dc) {
  Maps* m = maps();
  if (!dc || !m) return nullptr;
  if (auto it = m->permanent_dcs.find(dc); it != m->permanent_dcs.end()) return it->second;
  auto& slot = m->temporary_dcs[dc];
  if (!slot) {
    slot = std::make_unique<CDC>();
    slot->temporary_ = true;
    slot->m_hDC = dc;
  }
  return slot.get();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}
BOOL CDC::CreateDC(const char* driver, const char* device, const char* output, const void* init) {
  return Attach(::CreateDC(driver, device, output, init));
}
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

// The wrapper returned for the previous pen may be a temporary one, valid only until
// delete_temp_objects runs. Passing null selects nothing and returns null; the other overloads
// work the same way.
CPen* CDC::SelectObject(CPen* pen) {
  return pen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, *pen))) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return brush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, *brush))) : nullptr;
}
CFont* CDC::SelectObject(CFont* font) {
  return font ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, *font))) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return bitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, *bitmap)))
                : nullptr;
}
CGdiObject* CDC::SelectStockObject(int id) {
  // Stock objects are selected by plain handle, and the previous object comes back as a CGdiObject
  // because its kind depends on `id`.
  HGDIOBJ stock = ::GetStockObject(id);
  return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}
CPalette* CDC::SelectPalette(CPalette* palette, BOOL background) {
  return palette ? CPalette::FromHandle(::SelectPalette(m_hDC, *palette, background)) : nullptr;
}
CPen* CDC::GetCurrentPen() const {
  return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN)));
}
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPoint CDC::SetBrushOrg(int x, int y) {
  // Starts at zero so that a failed call returns a defined value; the setters and getters below do
  // the same.
  POINT old{};
  ::SetBrushOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old{};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}
CSize CDC::SetWindowExt(int cx, int cy) {
  SIZE old{};
  ::SetWindowExtEx(m_hDC, cx, cy, &old);
  return old;
}
CPoint CDC::SetViewportOrg(int x, int y) {
  POINT old{};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}
CSize CDC::SetViewportExt(int cx, int cy) {
  SIZE old{};
  ::SetViewportExtEx(m_hDC, cx, cy, &old);
  return old;
}
CPoint CDC::GetWindowOrg() const {
  POINT p{};
  ::GetWindowOrgEx(m_hDC, &p);
  return p;
}
CPoint CDC::GetViewportOrg() const {
  POINT p{};
  ::GetViewportOrgEx(m_hDC, &p);
  return p;
}
CPoint CDC::MoveTo(int x, int y) {
  POINT old{};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::GetCurrentPosition() const {
  POINT p{};
  ::GetCurrentPositionEx(m_hDC, &p);
  return p;
}

// Fills by drawing an empty string with an opaque background, which needs no brush. The DC's
// background colour stays changed afterwards.
void CDC::FillSolidRect(const RECT* r, COLORREF colour) {
  ::SetBkColor(m_hDC, colour);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, colour);
}
void CDC::Draw3dRect(const RECT* r, COLORREF top_left, COLORREF bottom_right) {
  if (r)
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, top_left, bottom_right);
}
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right) {
  // The top and left strips stop one pixel short, so the top right and bottom left corners belong
  // to the other colour. In a box 10 wide at x 0, the top strip covers x 0 to 8 and the right
  // strip has x 9.
  FillSolidRect(x, y, cx - 1, 1, top_left);
  FillSolidRect(x, y, 1, cy - 1, top_left);
  FillSolidRect(x + cx - 1, y, 1, cy, bottom_right);
  FillSolidRect(x, y + cy - 1, cx, 1, bottom_right);
}

CSize CDC::GetTextExtent(const char* text, int length) const {
  SIZE s{};
  ::GetTextExtentPoint32(m_hDC, text, length, &s);
  return s;
}
CSize CDC::GetTabbedTextExtent(const char* text, int length, int tab_count, const int* tabs) const {
  DWORD v = ::GetTabbedTextExtent(m_hDC, text, length, tab_count, tabs);
  // Width and height come packed in one value: 0x00100040 means 64 wide and 16 high. Each is
  // therefore limited to 16 bits.
  return CSize(int(v & 0xFFFF), int(v >> 16));
}

CBrush* CDC::GetHalftoneBrush() {
  // Built once, on the first call from any thread, and kept for the life of the process; callers
  // must not delete it.
  static CBrush* brush = [] {
    WORD rows[8];
    // Alternate rows are shifted by one pixel, which makes a checkerboard. CreateBitmap expects 16
    // bits per row even at 8 pixels, and both bytes are equal, so their order does not matter.
    for (int i = 0; i < 8; ++i) rows[i] = WORD(i % 2 ? 0xAAAA : 0x5555);
    HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, rows);
    auto* b = new CBrush;
    b->m_hObject = ::CreatePatternBrush(pattern);  // not in any thread's map: shared by all
    ::DeleteObject(pattern);
    return b;
  }();
  return brush;
}

namespace platform::gdi {

// Drops this thread's temporary wrappers but not the handles behind them. Pointers obtained
// earlier from FromHandle, or from a SelectObject that returned a temporary, are invalid
// afterwards, so call it only where none is still held.
void delete_temp_objects() {
  if (Maps* m = maps()) {
    m->temporary.clear();
    m->temporary_dcs.clear();
  }
}

}  // namespace platform::gdi
