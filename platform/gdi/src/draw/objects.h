// The drawing objects behind the handles, and the table that hands the handles out.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/types.h"

namespace platform::gdi::detail {

enum class Kind : uint8_t {
  Dc = 1,
  Bitmap = 2,
  Brush = 3,
  Pen = 4,
  Font = 5,
  Region = 6,
  Palette = 7
};

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  const Kind kind;
  uint32_t handle = 0;  // this object's handle value while it is in the table
  bool stock = false;   // stock objects are never deleted
};

// Colours inside the rasteriser are 0x00RRGGBB (the byte order of a 32-bit pixel);
// COLORREF is 0x00BBGGRR.
constexpr uint32_t rgb_of(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF colorref_of(uint32_t rgb) { return rgb_of(rgb); }  // the same swap

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct Bitmap;

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;  // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN
  COLORREF colour = 0;    // solid and hatched
  int hatch = 0;
  std::shared_ptr<Bitmap> pattern;  // a private copy of the pattern bitmap
  bool dc_brush = false;            // DC_BRUSH: the DC's brush colour
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 0;
  COLORREF colour = 0;
  bool dc_pen = false;  // DC_PEN: the DC's pen colour
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  // Disjoint rectangles in y-x bands: sorted by top, then left; rectangles of one band
  // share top and bottom; no two touching rectangles of one band.
  std::vector<RECT> rects;
  RECT box() const;
  int complexity() const {
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
  }
  void set_rect(const RECT& r);
  void offset(int dx, int dy);
  bool contains(int x, int y) const;
  bool intersects(const RECT& r) const;
  // The combination of a and b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF).
  static std::vector<RECT> combine(const std::vector<RECT>& a, const std::vector<RECT>& b,
                                   int mode);
};

struct Font;  // fonts.h

// The process-wide table of handles. A handle is (use count << 24) | (kind << 16) | slot.
class Table {
 public:
  static Table& get();
  uint32_t add(std::shared_ptr<Object> obj);  // 0 when the table is full
  std::shared_ptr<Object> find(uint32_t handle) const;
  std::shared_ptr<Object> remove(uint32_t handle);
  size_t live() const;

 private:
  struct Slot {
    std::shared_ptr<Object> obj;
    uint8_t uses = 1;
  };
  mutable std::mutex mutex_;
  std::vector<Slot> slots_{1};  // slot 0 is never used
  std::vector<uint32_t> free_;
};

constexpr uint32_t kMaxObjects = 0xFFFF;

inline uint32_t value_of(const void* h) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}
template <class H>
inline H handle_of(uint32_t v) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(v));
}
inline Kind kind_of_handle(uint32_t v) { return static_cast<Kind>((v >> 16) & 0xFF); }

// The object of a handle when it is of kind T, else null (and the last error is set).
template <class T>
std::shared_ptr<T> lookup(const void* h, Kind kind) {
  uint32_t v = value_of(h);
  if (v == 0 || kind_of_handle(v) != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto obj = Table::get().find(v);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(obj);
}

// Puts a new object in the table; its handle, or null when the table is full.
template <class H, class T>
H publish(std::shared_ptr<T> obj) {
  uint32_t v = Table::get().add(obj);
  if (!v) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle_of<H>(v);
}

// Stock objects.
std::shared_ptr<Object> stock_object(int id);
std::shared_ptr<Bitmap> default_bitmap();  // the 1 x 1 monochrome bitmap of a new memory DC
std::shared_ptr<Palette> default_palette();

// The colour of a COLORREF as 0x00RRGGBB: palette-relative colours are taken as plain
// colours; a palette index names an entry of `palette` (entry 0 when out of range).
uint32_t resolve_colour(COLORREF c, const Palette* palette);

// The classic system colours (COLOR_*), 0x00BBGGRR.
COLORREF system_colour(int index);

}  // namespace platform::gdi::detail
