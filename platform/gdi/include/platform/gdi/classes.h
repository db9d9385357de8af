// The class library's drawing classes: points, sizes and rectangles, the object wrappers
// (CPen, CBrush, CFont, CBitmap, CRgn, CPalette) and CDC. (The DCs of windows, CPaintDC,
// CClientDC and CWindowDC, are the class library's: platform/classlib/windowdc.h.)
//
// A wrapper owns its handle and deletes it when destroyed (Detach first to keep it). The
// pointers FromHandle and SelectObject hand out for handles no wrapper of this thread
// owns are temporary wrappers: they stay valid until delete_temp_objects() (the class
// library calls it when the thread is idle) and never delete their handles.
#pragma once

#include "platform/cstring.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/text.h"

// Puts a thin, mostly inline layer of classes over the C drawing calls. The geometry classes
// derive from the plain structs, so they pass straight into those calls. An object wrapper holds
// one handle, which its Create members fill through Attach, and CDC holds a device context that
// its members hand on as the first argument. Wrappers passed as arguments are turned back into
// handles, with a null pointer becoming a null handle where the call is inline. Selecting an
// object gives back the one it replaced, so a caller can put that back before its own wrapper goes
// away.
class CSize : public SIZE {
 public:
  CSize() = default;
  CSize(int x, int y) : SIZE{x, y} {}
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
};

// The kind of the right operand decides the result of a subtraction: taking away a size gives a
// point, taking away a point gives the distance as a size. (10, 5) minus the point (4, 2) is the
// size (6, 3).
class CPoint : public POINT {
 public:
  // Sets no coordinates itself, so give them before a point declared without arguments is read.
  CPoint() = default;
  CPoint(int x_, int y_) : POINT{x_, y_} {}
  CPoint(POINT p) : POINT(p) {}
  // Moves this point in place, while the + and - operators leave it alone and return a new one.
  void Offset(int dx, int dy) { x += dx, y += dy; }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
};

// Right and bottom lie one past the area covered, so a width is a plain difference: edges 2 and 10
// make 8. Nothing here orders the edges on construction, and swapped ones give a negative width or
// height.
class CRect : public RECT {
 public:
  CRect() = default;
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // Turns a corner and a size into edges: (10, 20) with size (30, 40) gives right 40 and bottom
  // 60.
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the half towards zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  // True only when all four edges are 0. A rectangle of 5, 5, 5, 5 has no area, yet it is not
  // null.
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  // Inflates by the negated amounts, so negative arguments make the rectangle grow.
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  void NormalizeRect();
  // This rectangle receives the result; its earlier edges count only if it is also passed as a or
  // b.
  BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
  BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
  // Lets a CRect go where a RECT pointer is wanted without taking its address, and the callee then
  // writes into this object. It also makes a test such as if (rect) compile and always hold, which
  // says nothing about emptiness.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
  bool operator==(const RECT& o) const { return ::EqualRect(this, &o); }
};

// Copying is deleted because two wrappers holding one handle would both delete it. The destructor
// is virtual, so a wrapper may be destroyed through a pointer to this base.
class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Null means no object is held. The member is public, and a value stored straight into it goes
  // round Attach.
  HGDIOBJ m_hObject = nullptr;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  // The Create members pass in whatever the C call returned, a null from a failed creation
  // included, and return this answer as their own.
  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  // The size says how much room out has; the typed readers, such as GetLogPen, pass the size of
  // their own struct.
  int GetObject(int size, void* out) const { return ::GetObject(m_hObject, size, out); }
  UINT GetObjectType() const { return UINT(::GetObjectType(m_hObject)); }
  static CGdiObject* FromHandle(HGDIOBJ h);

 protected:
  bool temporary_ = false;  // a wrapper FromHandle made: never deletes its handle
  // Gives the helper access to the protected flag above, whichever wrapper type it is used with.
  template <class T>
  friend T* temp_wrapper(HGDIOBJ h);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // A constructor cannot return the BOOL, so a pen that could not be made shows only as a null
  // handle; check GetSafeHandle where that matters.
  CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
  BOOL CreatePen(int style, int width, COLORREF colour) {
    return Attach(::CreatePen(style, width, colour));
  }
  BOOL CreatePenIndirect(const LOGPEN* lp) { return Attach(::CreatePenIndirect(lp)); }
  int GetLogPen(LOGPEN* lp) const { return GetObject(sizeof(LOGPEN), lp); }
  // The cast checks nothing at run time, and Attach takes a handle of any kind, so the handle
  // attached must really be a pen. The same holds for the other wrappers' conversions.
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  static CPen* FromHandle(HPEN h);
};

// Declared ahead because the pattern brush members take a bitmap, whose class is only defined
// further down.
class CBitmap;

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // COLORREF is a plain integer type, so without explicit any number could silently turn into a
  // brush.
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  // The hatch comes before the colour. Both are integers, so swapped arguments still compile.
  CBrush(int hatch, COLORREF colour) { CreateHatchBrush(hatch, colour); }
  explicit CBrush(CBitmap* bitmap);
  BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
  BOOL CreateHatchBrush(int hatch, COLORREF colour) {
    return Attach(::CreateHatchBrush(hatch, colour));
  }
  BOOL CreatePatternBrush(CBitmap* bitmap);
  BOOL CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
  BOOL CreateSysColorBrush(int index);
  int GetLogBrush(LOGBRUSH* lb) const { return GetObject(sizeof(LOGBRUSH), lb); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH h);
};

// No constructor makes the font: it holds no handle until one of the Create members, or Attach,
// has been called.
class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strike_out, BYTE charset, BYTE out_precision,
                  BYTE clip_precision, BYTE quality, BYTE pitch_and_family, const char* face) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline,
                               strike_out, charset, out_precision, clip_precision, quality,
                               pitch_and_family, face));
  }
  int GetLogFont(LOGFONT* lf) const { return GetObject(sizeof(LOGFONT), lf); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  static CFont* FromHandle(HFONT h);
};

class CDC;

class CBitmap : public CGdiObject {
 public:
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bits_per_pixel, bits));
  }
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bm) const { return GetObject(sizeof(BITMAP), bm); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP h);
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
  BOOL CreateRectRgnIndirect(const RECT* r) { return Attach(::CreateRectRgnIndirect(r)); }
  void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(*this, l, t, r, b); }
  // The result replaces the contents of the region held here, and no new handle is made, so create
  // a region first. It may be a scratch one such as CreateRectRgn(0, 0, 0, 0).
  int CombineRgn(CRgn* a, CRgn* b, int mode) {
    return ::CombineRgn(*this, a ? HRGN(*a) : nullptr, b ? HRGN(*b) : nullptr, mode);
  }
  // A copy has one source, so the second is passed as null.
  int CopyRgn(CRgn* src) {
    return ::CombineRgn(*this, src ? HRGN(*src) : nullptr, nullptr, RGN_COPY);
  }
  int GetRgnBox(RECT* box) const { return ::GetRgnBox(*this, box); }
  int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
  BOOL RectInRegion(const RECT* r) const { return ::RectInRegion(*this, r); }
  // A null other answers FALSE without making the call.
  BOOL EqualRgn(CRgn* other) const { return other && ::EqualRgn(*this, *other); }
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  static CRgn* FromHandle(HRGN h);
};

class CPalette : public CGdiObject {
 public:
  BOOL CreatePalette(const LOGPALETTE* lp) { return Attach(::CreatePalette(lp)); }
  BOOL CreateHalftonePalette(CDC* dc);
  // Asking for no entries with no buffer is the form of the call that answers the size of the
  // palette.
  int GetEntryCount() const { return int(::GetPaletteEntries(*this, 0, 0, nullptr)); }
  UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const {
    return ::GetPaletteEntries(*this, start, count, out);
  }
  UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* in) {
    return ::SetPaletteEntries(*this, start, count, in);
  }
  UINT GetNearestPaletteIndex(COLORREF c) const { return ::GetNearestPaletteIndex(*this, c); }
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
  static CPalette* FromHandle(HPALETTE h);
};

// Members hand m_hDC on without testing it, so a CDC with nothing attached passes a null handle to
// each call. Copying is deleted so that two wrappers never share one context by assignment.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL Attach(HDC dc);
  HDC Detach();
  static CDC* FromHandle(HDC dc);
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL CreateDC(const char* driver, const char* device, const char* output, const void* init);
  BOOL DeleteDC();
  // Keep the number returned and give it to RestoreDC to come back to this state. The leading ::
  // picks the C call over the member of the same name, here and throughout the class.
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  // Selection answers the object replaced (a temporary wrapper when no wrapper of this
  // thread owns it).
  CPen* SelectObject(CPen* pen);
  // Keep the pointer returned and select it again before the brush passed in is destroyed, because
  // that destructor deletes a handle the context would still be using.
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  // Unlike its siblings, this sets the clip region and answers an int, so there is no earlier
  // object to put back. A bare nullptr does not compile, as it fits all these overloads equally.
  int SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }
  // The id decides the kind of object, so the answer is the base type and the caller has to know
  // which wrapper it stands for.
  CGdiObject* SelectStockObject(int id);
  CPalette* SelectPalette(CPalette* palette, BOOL background);
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int SetROP2(int rop2) { return ::SetROP2(m_hDC, rop2); }
  int GetROP2() const { return ::GetROP2(m_hDC); }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
  int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
  CPoint SetBrushOrg(int x, int y);

  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  CPoint SetWindowOrg(int x, int y);
  // The POINT and SIZE forms only unpack their argument, so a change to the two-integer form
  // covers both.
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
  CPoint GetWindowOrg() const;
  CPoint GetViewportOrg() const;
  void LPtoDP(POINT* points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
  // Treats the rectangle as two points, relying on left, top, right, bottom lying in memory as x,
  // y, x, y. Each corner is converted by itself, so a mapping that flips an axis can leave top
  // greater than bottom.
  void LPtoDP(RECT* r) const { ::LPtoDP(m_hDC, reinterpret_cast<POINT*>(r), 2); }
  void DPtoLP(POINT* points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
  void DPtoLP(RECT* r) const { ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(r), 2); }

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  // A null rectangle answers FALSE and draws nothing.
  BOOL Rectangle(const RECT* r) { return r && Rectangle(r->left, r->top, r->right, r->bottom); }

  void FillRect(const RECT* r, CBrush* brush) {
    ::FillRect(m_hDC, r, brush ? HBRUSH(*brush) : nullptr);
  }
  // Fills with a colour by way of the background colour, which keeps that colour after.
  void FillSolidRect(const RECT* r, COLORREF colour);
  // Takes a width and a height, not the right and bottom edges that Rectangle takes.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
  void FrameRect(const RECT* r, CBrush* brush) {
    ::FrameRect(m_hDC, r, brush ? HBRUSH(*brush) : nullptr);
  }
  void InvertRect(const RECT* r) { ::InvertRect(m_hDC, r); }
  // Top and left edges in one colour, right and bottom edges in the other, one pixel wide.
  void Draw3dRect(const RECT* r, COLORREF top_left, COLORREF bottom_right);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right);
  // The rectangle is not const because the call can shrink it to the area inside the edge.
  BOOL DrawEdge(RECT* r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
  void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }

  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  // A null source is passed on as a null handle, which suits raster operations that read no
  // source.
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
  }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF SetPixel(POINT p, COLORREF c) { return SetPixel(p.x, p.y, c); }
  BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }

  BOOL TextOut(int x, int y, const char* text, int length) {
    return ::TextOut(m_hDC, x, y, text, length);
  }
  // Uses the length the string keeps, so the text is not measured again by looking for its
  // terminator.
  BOOL TextOut(int x, int y, const CString& text) {
    return TextOut(x, y, text.c_str(), text.GetLength());
  }
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const char* text, UINT length,
                  const int* dx) {
    return ::ExtTextOut(m_hDC, x, y, options, r, text, length, dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const CString& text, const int* dx) {
    return ExtTextOut(x, y, options, r, text.c_str(), UINT(text.size()), dx);
  }
  // The rectangle is not const: when the format asks for measuring, the call writes the size
  // needed into it.
  int DrawText(const char* text, int length, RECT* r, UINT format) {
    return ::DrawText(m_hDC, text, length, r, format);
  }
  int DrawText(const CString& text, RECT* r, UINT format) {
    return DrawText(text.c_str(), text.GetLength(), r, format);
  }
  CSize GetTextExtent(const char* text, int length) const;
  CSize GetTextExtent(const CString& text) const {
    return GetTextExtent(text.c_str(), text.GetLength());
  }
  CSize GetTabbedTextExtent(const char* text, int length, int tab_count, const int* tabs) const;
  CSize GetTabbedTextExtent(const CString& text, int tab_count, const int* tabs) const {
    return GetTabbedTextExtent(text.c_str(), text.GetLength(), tab_count, tabs);
  }
  BOOL GetTextMetrics(TEXTMETRIC* tm) const { return ::GetTextMetrics(m_hDC, tm); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
  int SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }

  // A null region passes a null handle, which takes the clip region away instead of clipping
  // everything.
  int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? HRGN(*rgn) : nullptr); }
  int IntersectClipRect(int l, int t, int r, int b) {
    return ::IntersectClipRect(m_hDC, l, t, r, b);
  }
  int IntersectClipRect(const RECT* r) {
    // A null rectangle answers ERROR, the failure value among the region results, and leaves the
    // clipping as it was.
    return r ? IntersectClipRect(r->left, r->top, r->right, r->bottom) : ERROR;
  }
  int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
  int ExcludeClipRect(const RECT* r) {
    return r ? ExcludeClipRect(r->left, r->top, r->right, r->bottom) : ERROR;
  }
  int GetClipBox(RECT* r) const { return ::GetClipBox(m_hDC, r); }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL RectVisible(const RECT* r) const { return ::RectVisible(m_hDC, r); }

  // The brush of a checkerboard of the text and background colours (one per process).
  static CBrush* GetHalftoneBrush();

 protected:
  // CDC does not derive from CGdiObject, so it carries its own copy of this flag.
  bool temporary_ = false;
};

namespace platform::gdi {

// Frees this thread's temporary wrappers (pointers FromHandle and SelectObject gave out).
void delete_temp_objects();

}  // namespace platform::gdi
