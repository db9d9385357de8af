// The handle table, stock objects, brushes, pens, palettes and system colours.
#include "draw/objects.h"

#include <algorithm>
#include <cstring>

#include "draw/dc.h"
#include "draw/pixels.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"

namespace platform::gdi::detail {

namespace {

// Ids index the array directly, from WHITE_BRUSH at 0 to DC_PEN at 19. Id 9 names no stock object,
// so its slot stays null.
constexpr int kStockCount = 20;
constexpr int kSysColourCount = 31;

// The twenty colours every palette device reserves.
constexpr uint32_t kSystemPalette[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                         0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
                                         0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                         0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The classic scheme: grey faces, white highlights, black dark shadows.
constexpr COLORREF kSysColours[kSysColourCount] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(180, 180, 180),  // 25: unused
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 0, 128),      // COLOR_MENUHILIGHT
    RGB(192, 192, 192),  // COLOR_MENUBAR
};

// Gives a brush that has no handle yet; the caller must publish it or add it to the table before a
// handle can be given out.
std::shared_ptr<Brush> solid_brush(COLORREF c) {
  auto b = std::make_shared<Brush>();
  b->colour = c;
  return b;
}
std::shared_ptr<Pen> solid_pen(COLORREF c, int style = PS_SOLID) {
  auto p = std::make_shared<Pen>();
  p->colour = c;
  p->style = style;
  return p;
}
// A positive height is the cell height and a negative one the character height, as in LOGFONT. At
// most LF_FACESIZE - 1 characters of the name are copied, so its last element is not written here.
std::shared_ptr<Font> stock_font(LONG height, LONG weight, const char* face, BYTE pitch) {
  auto f = std::make_shared<Font>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfPitchAndFamily = pitch;
  std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

// Strong references to the built-in objects, held beside the table's own. `sys_brushes` is indexed
// by the COLOR_ constants.
struct Stock {
  std::shared_ptr<Object> objects[kStockCount];
  std::shared_ptr<Brush> sys_brushes[kSysColourCount];
  std::shared_ptr<Bitmap> default_bitmap;
};

// Built on first use by the static's initialiser, which runs once even with several threads, and
// never freed, so it stays usable while other statics are destroyed. The objects have no handles
// until Table::get() registers them. This function must not call Table::get() itself, because that
// one's initialiser calls here.
Stock& stock() {
  static Stock* s = [] {
    auto* st = new Stock;
    st->objects[WHITE_BRUSH] = solid_brush(RGB(255, 255, 255));
    st->objects[LTGRAY_BRUSH] = solid_brush(RGB(192, 192, 192));
    st->objects[GRAY_BRUSH] = solid_brush(RGB(128, 128, 128));
    st->objects[DKGRAY_BRUSH] = solid_brush(RGB(64, 64, 64));
    st->objects[BLACK_BRUSH] = solid_brush(RGB(0, 0, 0));
    auto null_brush = std::make_shared<Brush>();
    null_brush->style = BS_NULL;
    st->objects[NULL_BRUSH] = null_brush;
    st->objects[WHITE_PEN] = solid_pen(RGB(255, 255, 255));
    st->objects[BLACK_PEN] = solid_pen(RGB(0, 0, 0));
    st->objects[NULL_PEN] = solid_pen(0, PS_NULL);
    st->objects[OEM_FIXED_FONT] = stock_font(12, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN);
    st->objects[ANSI_FIXED_FONT] =
        stock_font(12, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN);
    st->objects[ANSI_VAR_FONT] =
        stock_font(12, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS);
    st->objects[SYSTEM_FONT] = stock_font(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS);
    st->objects[DEVICE_DEFAULT_FONT] = stock_font(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS);
    auto pal = std::make_shared<Palette>();
    // The constants are 0xRRGGBB, the reverse byte order of a COLORREF: 0xA6CAF0 becomes red 0xA6,
    // green 0xCA, blue 0xF0.
    for (uint32_t c : kSystemPalette)
      pal->entries.push_back(PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0});
    st->objects[DEFAULT_PALETTE] = pal;
    st->objects[SYSTEM_FIXED_FONT] =
        stock_font(16, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN);
    st->objects[DEFAULT_GUI_FONT] =
        stock_font(-11, FW_NORMAL, "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS);
    auto dc_brush = solid_brush(RGB(255, 255, 255));
    dc_brush->dc_brush = true;
    st->objects[DC_BRUSH] = dc_brush;
    // The colour 0 is only a placeholder: with the flag set, stroke_of draws in the colour held by
    // the DC instead.
    auto dc_pen = solid_pen(0);
    dc_pen->dc_pen = true;
    st->objects[DC_PEN] = dc_pen;
    for (int i = 0; i < kSysColourCount; ++i) st->sys_brushes[i] = solid_brush(kSysColours[i]);
    st->default_bitmap = make_bitmap(1, 1, Format::Mono, false, true);
    return st;
  }();
  return *s;
}

}  // namespace

// The one table of the process, created with the built-in objects already in it. They are marked
// as stock before they are added, so DeleteObject can never see one unmarked and remove it. Code
// that needs the handle of a built-in object must come through here first.
Table& Table::get() {
  static Table* table = [] {
    auto* t = new Table;
    Stock& st = stock();
    for (auto& o : st.objects)
      if (o) o->stock = true, t->add(o);
    for (auto& b : st.sys_brushes) b->stock = true, t->add(b);
    st.default_bitmap->stock = true;
    t->add(st.default_bitmap);
    return t;
  }();
  return *table;
}

// Puts the object in a slot and returns its handle, or 0 when the table is full, in which case the
// object is not kept. Freed slots are used before the table grows, the last one freed first.
uint32_t Table::add(std::shared_ptr<Object> obj) {
  std::lock_guard lock(mutex_);
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    // The index has to fit the low 16 bits of a handle. The test allows one slot more than
    // kMaxObjects because slot 0 is never a valid index.
    if (slots_.size() > kMaxObjects) return 0;
    index = uint32_t(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.obj = std::move(obj);
  // Use count in the top byte, kind in the next, index in the low half: count 1, kind value 3 and
  // slot 5 give 0x01030005. The object stores the whole value, and find() and remove() compare
  // against it.
  uint32_t h = (uint32_t(s.uses) << 24) | (uint32_t(s.obj->kind) << 16) | index;
  s.obj->handle = h;
  return h;
}

// Null for a handle that is zero, out of range, freed or stale. The shared pointer keeps the
// object alive after the lock is released, even if another thread removes it meanwhile. The lock
// guards the table, not the fields of the object.
std::shared_ptr<Object> Table::find(uint32_t h) const {
  uint32_t index = h & 0xFFFF;
  std::lock_guard lock(mutex_);
  if (index == 0 || index >= slots_.size()) return nullptr;
  const Slot& s = slots_[index];
  // Comparing the whole handle, not just the index, rejects an old handle whose slot now holds
  // another object, and one with the wrong kind bits.
  if (!s.obj || s.obj->handle != h) return nullptr;
  return s.obj;
}

// Takes the object out of its slot and hands the reference to the caller, so when this was the
// last one the object is destroyed after mutex_ is released, not under it.
std::shared_ptr<Object> Table::remove(uint32_t h) {
  uint32_t index = h & 0xFFFF;
  std::lock_guard lock(mutex_);
  if (index == 0 || index >= slots_.size()) return nullptr;
  Slot& s = slots_[index];
  if (!s.obj || s.obj->handle != h) return nullptr;
  auto obj = std::move(s.obj);
  s.obj.reset();
  // The next object in this slot gets a different handle: after 0x01030005 is removed, one of the
  // same kind gets 0x02030005. Skipping 0 on wrap keeps the top byte non-zero, so such a handle
  // cannot be mistaken for the small numbers brush_argument takes as system colours.
  if (++s.uses == 0) s.uses = 1;
  free_.push_back(index);
  return obj;
}

// Slots in use, leaving out slot 0 and the free ones. The built-in objects are counted, so a
// program that has created nothing does not start at zero.
size_t Table::live() const {
  std::lock_guard lock(mutex_);
  return slots_.size() - 1 - free_.size();
}

std::shared_ptr<Object> stock_object(int id) {
  // Makes sure the stock objects are registered; without this the object returned could still lack
  // its handle.
  Table::get();
  if (id < 0 || id >= kStockCount) return nullptr;
  return stock().objects[id];
}

std::shared_ptr<Bitmap> default_bitmap() {
  Table::get();
  return stock().default_bitmap;
}

std::shared_ptr<Palette> default_palette() {
  return std::static_pointer_cast<Palette>(stock_object(DEFAULT_PALETTE));
}

// Turns a COLORREF into 0xRRGGBB. A top byte of 1 is the PALETTEINDEX form, with the entry number
// in the low 16 bits: 0x01000002 with no palette given reads entry 2 of the default one, 0x008000.
// A number past the end takes entry 0, and an empty palette gives black.
uint32_t resolve_colour(COLORREF c, const Palette* palette) {
  if ((c >> 24) == 1) {
    // The raw pointer outlives the temporary shared pointer because the stock array holds its own
    // reference.
    const Palette* p = palette ? palette : default_palette().get();
    uint32_t i = c & 0xFFFF;
    if (p->entries.empty()) return 0;
    const PALETTEENTRY& e = p->entries[i < p->entries.size() ? i : 0];
    return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
  }
  // Dropping the top byte makes a PALETTERGB colour count as its plain RGB value.
  return rgb_of(c & 0xFFFFFF);
}

// An index outside the table gives 0, which is also the valid colour black, so callers cannot tell
// the two apart.
COLORREF system_colour(int index) {
  return index >= 0 && index < kSysColourCount ? kSysColours[index] : 0;
}

// Accepts a real brush handle or the Windows convention of a COLOR_ constant plus one cast to
// HBRUSH. COLOR_WINDOW is 5, so the value 6 selects sys_brushes[5]. The added one keeps
// COLOR_SCROLLBAR, which is 0, distinct from a null handle.
std::shared_ptr<Brush> brush_argument(HBRUSH h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v >= 1 && v <= uintptr_t(kSysColourCount)) {
    Table::get();
    return stock().sys_brushes[v - 1];
  }
  return lookup<Brush>(h, Kind::Brush);
}

}  // namespace platform::gdi::detail

using namespace platform::gdi::detail;

HGDIOBJ GetStockObject(int id) {
  auto o = stock_object(id);
  return o ? handle_of<HGDIOBJ>(o->handle) : nullptr;
}

COLORREF GetSysColor(int index) { return system_colour(index); }

// Hands out the same shared handle on every call; the caller does not own it, and DeleteObject
// leaves it in place.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSysColourCount) return nullptr;
  Table::get();
  return handle_of<HBRUSH>(stock().sys_brushes[index]->handle);
}

DWORD GetObjectType(HGDIOBJ h) {
  uint32_t v = value_of(h);
  auto o = Table::get().find(v);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::Dc: return static_cast<Dc&>(*o).type == Dc::Type::Memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Font: return OBJ_FONT;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
  }
  return 0;
}

BOOL DeleteObject(HGDIOBJ h) {
  uint32_t v = value_of(h);
  // The kind is read from the handle's own bits, so a DC handle is refused before any lookup,
  // whether or not it is still live.
  if (v == 0 || kind_of_handle(v) == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto o = Table::get().find(v);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object reports success but changes nothing, so its handle stays valid for
  // everyone else.
  if (o->stock) return TRUE;
  // An object still selected into a DC lives on until the DC lets it go.
  Table::get().remove(v);
  return TRUE;
}

// Fills `out` with the structure that matches the object's kind and returns the number of bytes
// written. With a null `out` nothing is written and the size needed is returned.
int GetObject(HGDIOBJ h, int size, void* out) {
  auto o = Table::get().find(value_of(h));
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Cuts the copy to the caller's buffer, so a short buffer gets the first part of the structure;
  // a zero or negative size gives 0.
  auto put = [&](const void* data, int n) {
    if (!out) return n;
    if (size < n) n = size;
    if (n <= 0) return 0;
    std::memcpy(out, data, size_t(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Bitmap: {
      auto& b = static_cast<Bitmap&>(*o);
      DIBSECTION ds;
      ds.dsBm.bmWidth = b.width;
      ds.dsBm.bmHeight = b.height;
      ds.dsBm.bmBitsPixel = WORD(b.bpp());
      // Without a DIB, rows are reported as padded to 16 bits: 17 pixels at 1 bit give (17 + 15) /
      // 16 * 2 = 4 bytes. A DIB reports its real stride, since the caller can reach its bits.
      ds.dsBm.bmWidthBytes = b.dib ? b.stride : (b.width * b.bpp() + 15) / 16 * 2;
      ds.dsBm.bmBits = b.dib ? b.bits : nullptr;
      if (!b.dib) return put(&ds.dsBm, int(sizeof(BITMAP)));
      ds.dsBmih.biWidth = b.width;
      // A negative height is how a bitmap header says that the first row in memory is the top one.
      ds.dsBmih.biHeight = b.top_down ? -b.height : b.height;
      ds.dsBmih.biBitCount = WORD(b.bpp());
      ds.dsBmih.biCompression = b.format == Format::Rgb565 ? BI_BITFIELDS : BI_RGB;
      ds.dsBmih.biSizeImage = DWORD(b.stride) * DWORD(b.height);
      ds.dsBmih.biClrUsed = DWORD(b.table.size());
      if (b.format == Format::Rgb565)
        ds.dsBitfields[0] = 0xF800, ds.dsBitfields[1] = 0x07E0, ds.dsBitfields[2] = 0x1F;
      if (b.format == Format::Rgb555)
        ds.dsBitfields[0] = 0x7C00, ds.dsBitfields[1] = 0x03E0, ds.dsBitfields[2] = 0x1F;
      if (b.format == Format::Bgrx32 || b.format == Format::Bgr24)
        ds.dsBitfields[0] = 0xFF0000, ds.dsBitfields[1] = 0xFF00, ds.dsBitfields[2] = 0xFF;
      // A DIB gives either the whole DIBSECTION or just the BITMAP at its start. A buffer with a
      // size between the two gets only the BITMAP, never a cut-off DIBSECTION.
      return put(&ds, size >= int(sizeof(DIBSECTION)) || !out ? int(sizeof(DIBSECTION))
                                                              : int(sizeof(BITMAP)));
    }
    case Kind::Pen: {
      auto& p = static_cast<Pen&>(*o);
      LOGPEN lp;
      lp.lopnStyle = UINT(p.style);
      // The width of a LOGPEN travels in the x of a POINT; CreatePenIndirect likewise reads only
      // x.
      lp.lopnWidth.x = p.width;
      lp.lopnColor = p.colour;
      return put(&lp, int(sizeof(lp)));
    }
    case Kind::Brush: {
      auto& b = static_cast<Brush&>(*o);
      LOGBRUSH lb;
      lb.lbStyle = b.style;
      lb.lbColor = b.colour;
      lb.lbHatch = ULONG_PTR(b.hatch);
      return put(&lb, int(sizeof(lb)));
    }
    case Kind::Font: return put(&static_cast<Font&>(*o).lf, int(sizeof(LOGFONT)));
    case Kind::Palette: {
      // For a palette the answer is only the number of entries, as a WORD; the colours come from
      // GetPaletteEntries.
      WORD n = WORD(static_cast<Palette&>(*o).entries.size());
      return put(&n, int(sizeof(n)));
    }
    case Kind::Dc:
    case Kind::Region: break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// ---- Brushes and pens ---------------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF colour) { return publish<HBRUSH>(solid_brush(colour)); }

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = solid_brush(colour);
  b->style = BS_HATCHED;
  b->hatch = hatch;
  return publish<HBRUSH>(b);
}

// Copies the bitmap row by row into a new one of the same size and format. Returns null if the
// handle is not a bitmap or the copy cannot be made.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto src = lookup<Bitmap>(bitmap, Kind::Bitmap);
  if (!src) return nullptr;
  // The brush keeps its own copy: the bitmap may be changed or deleted afterwards.
  auto copy = make_bitmap(src->width, src->height, src->format, src->dib, true);
  if (!copy) return nullptr;
  // Pixels of an indexed format mean nothing without their table, so the copy needs the same one
  // to show the same colours.
  copy->table = src->table;
  std::vector<uint32_t> row(size_t(src->width));
  for (int y = 0; y < src->height; ++y) {
    read_row(*src, y, 0, src->width, row.data());
    write_row(*copy, y, 0, src->width, row.data());
  }
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = copy;
  return publish<HBRUSH>(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // No new object is made for a null brush: the shared stock handle is returned, and deleting it
    // does nothing.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    // For a pattern brush lbHatch carries the bitmap's handle. Handles are 32-bit values, so the
    // narrowing cast loses nothing.
    case BS_PATTERN: return CreatePatternBrush(handle_of<HBITMAP>(uint32_t(lb->lbHatch)));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// Only the style bits of `style` are looked at; other flags are ignored. Styles beyond
// PS_INSIDEFRAME and negative widths are refused.
HPEN CreatePen(int style, int width, COLORREF colour) {
  int kind = style & PS_STYLE_MASK;
  if (kind > PS_INSIDEFRAME || width < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (kind == PS_NULL) return static_cast<HPEN>(GetStockObject(NULL_PEN));
  auto p = solid_pen(colour, kind);
  // Width 0 is kept as given; stroke_of draws every width up to 1 as one device pixel, whatever
  // the mapping. Below, a PS_DASH pen of width 3 becomes PS_SOLID, while PS_INSIDEFRAME keeps its
  // style because Rectangle places its ring by it.
  p->width = width;
  // Styled lines are one pixel wide; a wider pen is solid.
  if (width > 1 && kind != PS_INSIDEFRAME) p->style = PS_SOLID;
  return publish<HPEN>(p);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

// ---- Palettes ---------------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  // Refusing a count of zero means a palette made here has an entry 0, which resolve_colour falls
  // back on.
  if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Palette>();
  // The entries follow the header in memory, so the caller's block must really hold palNumEntries
  // of them.
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return publish<HPALETTE>(p);
}

HPALETTE CreateHalftonePalette(HDC) {
  auto p = std::make_shared<Palette>();
  // The reserved colours, a 6 x 6 x 6 cube, and twenty greys.
  for (uint32_t c : kSystemPalette)
    p->entries.push_back(PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0});
  // Steps of 51 reach exactly 255 at 5. The cube starts at index 20, so a colour sits at 20 + 36r
  // + 6g + b: pure red is 200. In all there are 20 + 216 + 20 = 256 entries.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p->entries.push_back(PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
  // Dividing by 21 leaves out both ends, since black and white are already present: the greys run
  // from 12 to 242.
  for (int i = 1; i <= 20; ++i) {
    BYTE v = BYTE(i * 255 / 21);
    p->entries.push_back(PALETTEENTRY{v, v, v, 0});
  }
  return publish<HPALETTE>(p);
}

// A null `out` asks for the total number of entries, whatever `start` and `count` say. Otherwise
// returns how many were copied.
UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, PALETTEENTRY* out) {
  auto p = lookup<Palette>(h, Kind::Palette);
  if (!p) return 0;
  if (!out) return UINT(p->entries.size());
  if (start >= p->entries.size()) return 0;
  // The check above keeps this subtraction from wrapping. With 256 entries, start 250 and count 10
  // give 6.
  UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
  std::copy_n(p->entries.begin() + start, n, out);
  return n;
}

// Overwrites entries in place and never grows the palette; what would run past the end is dropped.
// Stock palettes are refused because every user of the default palette shares the one object.
UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* in) {
  auto p = lookup<Palette>(h, Kind::Palette);
  if (!p || !in || p->stock) return 0;
  if (start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
  std::copy_n(in, n, p->entries.begin() + start);
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
  auto p = lookup<Palette>(h, Kind::Palette);
  if (!p) return CLR_INVALID;
  // Rebuilt on each call, so changes by SetPaletteEntries count at once. Entries are packed as
  // 0xRRGGBB to match what resolve_colour returns, and a PALETTEINDEX colour is resolved in this
  // same palette.
  std::vector<uint32_t> table;
  for (auto& e : p->entries)
    table.push_back((uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue);
  return nearest_index(table, resolve_colour(c, p.get()));
}
