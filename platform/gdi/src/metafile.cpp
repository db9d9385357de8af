// Windows metafile reading and playing. The file is checked once when it is read (header
// size against the bytes, every record inside the header's size); playing then walks the
// checked records and reads each record's parameters only within that record.
#include "platform/gdi/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/text.h"

// Completes the handle's type only. A handle is a number from g_next cast to a pointer, so it must
// not be dereferenced.
struct HENHMETAFILE__ {};

namespace {

// Record kinds drawn here; anything else is skipped.
enum : uint16_t {
  // Ends the walk in read() and is not stored, so the player does not meet it.
  kEof = 0x0000,
  kSaveDC = 0x001E,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kSetStretchBltMode = 0x0107,
  kRestoreDC = 0x0127,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDeleteObject = 0x01F0,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kOffsetWindowOrg = 0x020F,
  kOffsetViewportOrg = 0x0211,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kExtTextOut = 0x0A32,
  kDibStretchBlt = 0x0B41,
  kStretchDib = 0x0F43,
};

// Both sizes are in bytes, while the header states its own length in 16-bit words: 18 bytes appear
// there as 9.
constexpr size_t kPlaceableSize = 22, kHeaderSize = 18;
constexpr int kMaxSaveDepth = 64;

// Builds the value from single bytes, low byte first, so the address needs no alignment. The
// caller must have checked that two bytes are there.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The upper half is widened before the shift, so a set top bit does not land in a signed int.
uint32_t u32(const uint8_t* p) { return uint32_t(u16(p)) | uint32_t(u16(p + 2)) << 16; }

// Offsets in records count from bytes[0], the start of the metafile header, with any placeable
// header already cut off. At each offset lie a 4-byte length, a 2-byte function number and then
// the parameters. Once stored in g_pictures the picture is const, so several players can share it.
struct Picture {
  std::vector<uint8_t> bytes;                      // the records, from the metafile header on
  std::vector<std::pair<size_t, size_t>> records;  // offset and length in bytes of each record
  uint16_t objects = 0;                            // size of the object table
  bool has_frame = false;                          // the placeable bounding box
  RECT frame{};
};

// The parameters of one record, read only inside it; a read past the record marks it short.
class Params {
 public:
  Params(const uint8_t* p, size_t size) : p_(p), size_(size) {}
  // The index counts 16-bit words from the first parameter. With 4 bytes of parameters, i16(1)
  // reads bytes 2 and 3, while i16(2) returns 0 and sets the flag. The flag is not cleared again,
  // so several fields can be read first and tested once afterwards.
  int16_t i16(size_t word) {
    if (word * 2 + 2 > size_) return short_ = true, 0;
    return int16_t(u16(p_ + word * 2));
  }
  uint16_t w(size_t word) { return uint16_t(i16(word)); }
  // The low word comes first: words 0x1234 and 0x0056 give 0x00561234.
  uint32_t dw(size_t word) { return uint32_t(w(word)) | uint32_t(w(word + 1)) << 16; }
  std::string_view bytes(size_t byte_offset, size_t n) {
    // Written as a subtraction so that a huge offset plus n cannot wrap round and pass.
    if (byte_offset > size_ || n > size_ - byte_offset) return short_ = true, std::string_view{};
    return {reinterpret_cast<const char*>(p_ + byte_offset), n};
  }
  size_t size() const { return size_; }
  bool short_record() const { return short_; }

 private:
  const uint8_t* p_;
  size_t size_;
  bool short_ = false;
};

// Guards both the map and the counter below.
std::mutex g_mutex;
std::map<uintptr_t, std::shared_ptr<const Picture>> g_pictures;
// Incremented before use and not wound back on deletion, so a deleted handle does not soon come to
// mean another picture.
uintptr_t g_next = 0x4D460000;

// The caller must hold g_mutex. The returned shared_ptr keeps the picture alive after the lock is
// released, even if its handle is deleted meanwhile.
std::shared_ptr<const Picture> find(HENHMETAFILE h) {
  auto it = g_pictures.find(reinterpret_cast<uintptr_t>(h));
  return it == g_pictures.end() ? nullptr : it->second;
}

// Returns null for malformed data. Everything the player later assumes about record bounds is
// established here, so loosening a test here means adding one there.
std::unique_ptr<Picture> read(const uint8_t* data, size_t size) {
  auto pic = std::make_unique<Picture>();
  if (data == nullptr) return nullptr;
  if (size >= 4 && u32(data) == platform::gdi::kPlaceableKey) {
    if (size < kPlaceableSize) return nullptr;
    const auto s = [&](size_t at) { return LONG(int16_t(u16(data + at))); };
    pic->frame = RECT{s(6), s(8), s(10), s(12)};
    // A frame without width or height counts as none, and the player then derives one from the
    // records. Reversed edges are kept, since only equality is tested.
    pic->has_frame = pic->frame.right != pic->frame.left && pic->frame.bottom != pic->frame.top;
    data += kPlaceableSize;
    size -= kPlaceableSize;
  }
  if (size < kHeaderSize) return nullptr;
  const uint16_t type = u16(data), header_words = u16(data + 2);
  if ((type != 1 && type != 2) || header_words != kHeaderSize / 2) return nullptr;
  // Widened to 64 bits before doubling, so a large size field cannot wrap to a small total. Data
  // beyond the total is ignored.
  const uint64_t total = uint64_t(u32(data + 6)) * 2;       // the size field counts 16-bit words
  if (total < kHeaderSize || total > size) return nullptr;  // claims more than the data holds
  pic->objects = u16(data + 10);
  size_t at = kHeaderSize;
  while (at < total) {
    // Six bytes are the smallest record: the length and the function number.
    if (total - at < 6) return nullptr;
    const uint64_t len = uint64_t(u32(data + at)) * 2;
    // The lower bound also guarantees progress, as a length of zero would keep the loop at the
    // same offset for ever. The upper bound keeps the record inside the declared total.
    if (len < 6 || len > total - at) return nullptr;
    const uint16_t fn = u16(data + at + 4);
    // The end record is optional: a picture whose last record ends exactly at the total is
    // accepted too.
    if (fn == kEof) break;
    pic->records.emplace_back(at, size_t(len));
    at += size_t(len);
  }
  // Copied, so the caller's buffer is not needed after this. The data pointer already stands past
  // any placeable header, which keeps the stored offsets valid.
  pic->bytes.assign(data, data + size_t(std::min<uint64_t>(total, size)));
  return pic;
}

// The picture's own window and viewport. Its device space is the frame, stretched onto the
// target; both start as the frame, so a file that sets no mapping draws in frame units.
struct Mapping {
  // The ones are placeholders that play() replaces with the frame before the first apply().
  POINT win_org{0, 0};
  SIZE win_ext{1, 1};
  POINT vp_org{0, 0};
  SIZE vp_ext{1, 1};
};

// Plays one picture onto one DC. Mapping records change only map_, and apply() then sends the
// composed result to the DC; drawing records pass their logical coordinates straight on. The
// player owns the objects the picture creates and deletes the remaining ones in its destructor, so
// the DC should have deselected them by then. It holds the picture by reference, so the picture
// must outlive it.
class Player {
 public:
  Player(HDC dc, const Picture& pic, const RECT& target) : dc_(dc), pic_(pic), target_(target) {
    objects_.assign(pic.objects, nullptr);
  }

  void play() {
    frame_ = pic_.has_frame ? pic_.frame : first_window();
    map_.win_org = map_.vp_org = {frame_.left, frame_.top};
    map_.win_ext = map_.vp_ext = {frame_.right - frame_.left, frame_.bottom - frame_.top};
    // Window and viewport extents are freely settable only in this mode; under MM_TEXT the DC
    // would ignore those that apply() sets.
    SetMapMode(dc_, MM_ANISOTROPIC);
    apply();
    for (auto [at, len] : pic_.records) {
      // Skips the length and function number. read() refused records under 6 bytes, so len - 6
      // cannot wrap.
      Params p(pic_.bytes.data() + at + 6, len - 6);
      record(u16(pic_.bytes.data() + at + 4), p);
    }
    // Undoes saves the picture left open, so the DC is back at the save level it had when playing
    // began.
    while (saved_ > 0) {
      RestoreDC(dc_, -1);
      --saved_;
    }
  }

  ~Player() {
    for (HGDIOBJ h : objects_)
      if (h) DeleteObject(h);
  }

 private:
  // The frame of a picture without a placeable header: the first window it sets up.
  RECT first_window() const {
    POINT org{0, 0};
    bool have_ext = false;
    SIZE ext{1, 1};
    for (auto [at, len] : pic_.records) {
      const uint8_t* r = pic_.bytes.data() + at;
      const uint16_t fn = u16(r + 4);
      // Six bytes of record head plus two words are needed before y and x can be read; shorter
      // records cannot set a window.
      if (len < 10) continue;
      const LONG y = int16_t(u16(r + 6)), x = int16_t(u16(r + 8));
      // Only an origin that comes before the first extent counts. Origin (-100, -50) followed by
      // extent (200, 100) gives the frame -100, -50, 100, 50.
      if (fn == kSetWindowOrg && !have_ext) org = {x, y};
      if (fn == kSetWindowExt) {
        ext = {x, y};
        have_ext = true;
        break;
      }
    }
    // Without a usable extent the frame takes the target's size, so one picture unit becomes one
    // device unit.
    if (!have_ext || ext.cx == 0 || ext.cy == 0)
      ext = {target_.right - target_.left, target_.bottom - target_.top};
    return RECT{org.x, org.y, org.x + ext.cx, org.y + ext.cy};
  }

  // logical -> frame: vp_org + (x - win_org) * vp_ext / win_ext; then the frame onto the
  // target. Composed into one window/viewport pair of the DC.
  void apply() {
    // For example, a frame 1000 wide, a target 200 wide and both picture extents 1000 give wx =
    // 1000 * 1000 and vx = 1000 * 200. The ratio is 0.2, so x = 500 lands 100 device units from
    // the target's left edge, with both origins at 0.
    const Mapping& m = map_;
    const POINT vo = m.vp_org;
    const SIZE ve = m.vp_ext;
    const int64_t fw = frame_.right - frame_.left, fh = frame_.bottom - frame_.top;
    const int64_t tw = target_.right - target_.left, th = target_.bottom - target_.top;
    // Any zero here would mean a division by zero or a collapsed scale, so the DC keeps its
    // previous mapping.
    if (fw == 0 || fh == 0 || m.win_ext.cx == 0 || m.win_ext.cy == 0 || ve.cx == 0 || ve.cy == 0)
      return;
    const auto fit = [](int64_t v) {
      return int(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30));
    };
    // Extents as products keep the scale exact; both sides are reduced so they fit an int.
    int64_t wx = int64_t(m.win_ext.cx) * fw, wy = int64_t(m.win_ext.cy) * fh;
    int64_t vx = int64_t(ve.cx) * tw, vy = int64_t(ve.cy) * th;
    while (std::max(std::abs(wx), std::abs(vx)) > (int64_t(1) << 30)) wx /= 2, vx /= 2;
    while (std::max(std::abs(wy), std::abs(vy)) > (int64_t(1) << 30)) wy /= 2, vy /= 2;
    // Halving can wear a small window extent down to nothing: wx = 3 beside vx = 2^33 needs three
    // halvings and ends at 0. The previous mapping then stays.
    if (wx == 0 || wy == 0) return;
    // The window origin needs no scaling, because it is in the same logical units as the
    // coordinates in the records.
    SetWindowOrgEx(dc_, m.win_org.x, m.win_org.y, nullptr);
    SetWindowExtEx(dc_, fit(wx), fit(wy), nullptr);
    SetViewportExtEx(dc_, fit(vx), fit(vy), nullptr);
    // Carries a frame coordinate to the target. With t0 = 10, f0 = 0, t = 200 and f = 1000, a
    // viewport origin of 500 becomes 10 + 500 * 200 / 1000 = 110.
    const auto org = [](int64_t t0, int64_t v, int64_t f0, int64_t t, int64_t f) {
      return t0 + std::llround(double(v - f0) * double(t) / double(f));
    };
    SetViewportOrgEx(dc_, fit(org(target_.left, vo.x, frame_.left, tw, fw)),
                     fit(org(target_.top, vo.y, frame_.top, th, fh)), nullptr);
  }

  // Records refer to objects by slot number, and a new object takes the lowest free slot. After
  // creating into slots 0 and 1 and deleting slot 0, the next object gets 0 again. The table takes
  // ownership of the handle.
  int add_object(HGDIOBJ h) {
    for (size_t i = 0; i < objects_.size(); ++i)
      if (!objects_[i]) {
        objects_[i] = h;
        return int(i);
      }
    if (h) DeleteObject(h);  // no free slot: the metafile asked for more than it declared
    return -1;
  }

  // Outside charset 128 each byte is taken as the code point of the same value and written as
  // UTF-8: 0xE9 becomes 0xC3 0xA9.
  static std::string text_of(std::string_view bytes, BYTE charset) {
    if (charset == 128) return platform::text::cp932_to_utf8(bytes);
    std::string out;
    for (unsigned char c : bytes) {
      if (c < 0x80) {
        out += char(c);
      } else {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  std::vector<POINT> points(Params& p, size_t first_word, size_t count) {
    std::vector<POINT> pts;
    // The whole run is checked before anything is reserved, so a false count costs no memory and
    // yields an empty list, which callers take as a bad record. Three points from word 1 need (1 +
    // 6) * 2 = 14 bytes.
    if ((first_word + count * 2) * 2 > p.size()) return pts;
    pts.reserve(count);
    for (size_t i = 0; i < count; ++i)
      pts.push_back({p.i16(first_word + 2 * i), p.i16(first_word + 2 * i + 1)});
    return pts;
  }

  // The two record kinds differ by one usage word after the raster operation, which moves all
  // later fields. The bitmap therefore starts at byte 22 with that word and at byte 20 without it.
  void stretch_dib(Params& p, bool with_usage) {
    const size_t base = with_usage ? 3 : 2;
    const DWORD rop = p.dw(0);
    const UINT usage = with_usage ? p.w(2) : DIB_RGB_COLORS;
    const int sh = p.i16(base), sw = p.i16(base + 1), sy = p.i16(base + 2), sx = p.i16(base + 3);
    const int dh = p.i16(base + 4), dw = p.i16(base + 5), dy = p.i16(base + 6),
              dx = p.i16(base + 7);
    // Must come before the size subtraction below: the last field read ends exactly at dib_at, so
    // passing this test proves that p.size() is at least dib_at.
    if (p.short_record()) return;
    const size_t dib_at = (base + 8) * 2;
    const BITMAPINFO* info = nullptr;
    const void* rows = nullptr;
    std::string_view dib = p.bytes(dib_at, p.size() - dib_at);
    if (dib.empty() || !platform::gdi::read_packed_dib(dib.data(), dib.size(), &info, &rows))
      return;
    StretchDIBits(dc_, dx, dy, dw, dh, sx, sy, sw, sh, rows, info,
                  usage == DIB_PAL_COLORS ? DIB_RGB_COLORS : usage, rop);
  }

  // The bytes are decoded by the charset of the font selected at this moment, so a font must be
  // selected before its text. The length handed on is that of the converted string, which can
  // exceed the record's count.
  void text(int x, int y, std::string_view bytes, UINT options, const RECT* clip) {
    LOGFONT lf{};
    HGDIOBJ font = GetCurrentObject(dc_, OBJ_FONT);
    if (font) GetObject(font, sizeof lf, &lf);
    const std::string s = text_of(bytes, lf.lfCharSet);
    ExtTextOut(dc_, x, y, options, clip, s.data(), UINT(s.size()), nullptr);
  }

  // Parameters mostly lie in the reverse order of the matching GDI call, so y is read before x and
  // bottom before left.
  void record(uint16_t fn, Params& p) {
    switch (fn) {
      case kSaveDC:
        // The DC save, the pushed mapping and the counter go together, so saved_ equals
        // stack_.size(). The depth cap bounds how many saves a picture can pile up.
        if (saved_ < kMaxSaveDepth && SaveDC(dc_)) {
          stack_.push_back(map_);
          ++saved_;
        }
        return;
      case kRestoreDC: {
        int level = p.i16(0);
        if (p.short_record() || level >= 0) return;  // only relative levels belong to the picture
        // Limited to the picture's own saves, so it cannot pop the one made by PlayEnhMetaFile.
        // With three saves open, a level of -2 leaves saved_ at 1, takes the mapping from
        // stack_[1] and cuts the stack to one entry.
        level = std::min(-level, saved_);
        if (level == 0) return;
        RestoreDC(dc_, -level);
        saved_ -= level;
        map_ = stack_[stack_.size() - size_t(level)];
        stack_.resize(stack_.size() - size_t(level));
        apply();
        return;
      }
      case kSetBkMode:
        if (!p.short_record()) SetBkMode(dc_, p.w(0));
        return;
      case kSetRop2: SetROP2(dc_, p.w(0)); return;
      case kSetPolyFillMode: SetPolyFillMode(dc_, p.w(0)); return;
      case kSetStretchBltMode: SetStretchBltMode(dc_, p.w(0)); return;
      case kSetTextAlign: SetTextAlign(dc_, p.w(0)); return;
      case kSetBkColor: {
        const COLORREF c = p.dw(0);
        if (!p.short_record()) SetBkColor(dc_, c);
        return;
      }
      case kSetTextColor: {
        const COLORREF c = p.dw(0);
        if (!p.short_record()) SetTextColor(dc_, c);
        return;
      }
      case kSetMapMode: return;  // the picture is always stretched onto the target
      case kSetWindowOrg:
      case kSetWindowExt:
      case kSetViewportOrg:
      case kSetViewportExt:
      case kOffsetWindowOrg:
      case kOffsetViewportOrg: {
        const LONG y = p.i16(0), x = p.i16(1);
        if (p.short_record()) return;
        if (fn == kSetWindowOrg) map_.win_org = {x, y};
        if (fn == kOffsetWindowOrg) map_.win_org = {map_.win_org.x + x, map_.win_org.y + y};
        if (fn == kSetWindowExt) {
          // A zero extent is ignored and the earlier one stays in force, since apply() divides by
          // it.
          if (x == 0 || y == 0) return;
          map_.win_ext = {x, y};
        }
        if (fn == kSetViewportOrg) map_.vp_org = {x, y};
        if (fn == kOffsetViewportOrg) map_.vp_org = {map_.vp_org.x + x, map_.vp_org.y + y};
        if (fn == kSetViewportExt) {
          if (x == 0 || y == 0) return;
          map_.vp_ext = {x, y};
        }
        apply();
        return;
      }
      case kMoveTo:
      case kLineTo: {
        const int y = p.i16(0), x = p.i16(1);
        if (p.short_record()) return;
        if (fn == kMoveTo)
          MoveToEx(dc_, x, y, nullptr);
        else
          LineTo(dc_, x, y);
        return;
      }
      case kPolyline:
      case kPolygon: {
        const int n = p.i16(0);
        // The count is signed, so a stored value of 32768 or more reads as negative and the record
        // is dropped.
        if (n <= 0) return;
        const auto pts = points(p, 1, size_t(n));
        if (pts.empty()) return;
        if (fn == kPolyline)
          Polyline(dc_, pts.data(), n);
        else
          Polygon(dc_, pts.data(), n);
        return;
      }
      case kPolyPolygon: {
        const int polys = p.i16(0);
        if (polys <= 0) return;
        // The counts for all rings come first and the points follow. For two rings of 4 and 3
        // points, the first ring starts at word 3 and the second at word 3 + 8 = 11.
        size_t at = 1 + size_t(polys);
        if (at * 2 > p.size()) return;
        for (int i = 0; i < polys; ++i) {
          const int n = p.i16(1 + size_t(i));
          if (n <= 0) return;
          const auto pts = points(p, at, size_t(n));
          // Rings drawn before a bad one stay on the DC.
          if (pts.empty()) return;
          Polygon(dc_, pts.data(), n);
          at += size_t(n) * 2;
        }
        return;
      }
      case kRectangle:
      case kEllipse: {
        const int b = p.i16(0), r = p.i16(1), t = p.i16(2), l = p.i16(3);
        if (p.short_record()) return;
        if (fn == kRectangle)
          Rectangle(dc_, l, t, r, b);
        else
          ellipse(l, t, r, b);
        return;
      }
      case kTextOut: {
        const int n = p.i16(0);
        if (n < 0) return;
        // The text is padded to whole words and the position follows it. Five characters fill
        // three words, so y is word 4 and x is word 5.
        const size_t words = (size_t(n) + 1) / 2;
        const int y = p.i16(1 + words), x = p.i16(2 + words);
        const std::string_view s = p.bytes(2, size_t(n));
        if (p.short_record()) return;
        text(x, y, s, 0, nullptr);
        return;
      }
      case kExtTextOut: {
        const int y = p.i16(0), x = p.i16(1), n = p.i16(2);
        const UINT options = p.w(3);
        if (p.short_record() || n < 0) return;
        size_t at = 8;
        RECT clip{};
        // The rectangle is present only when one of these flags is set. It takes 8 bytes, which
        // moves the text from byte 8 to byte 16.
        const bool has_rect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        if (has_rect) {
          clip = {p.i16(4), p.i16(5), p.i16(6), p.i16(7)};
          at += 8;
        }
        const std::string_view s = p.bytes(at, size_t(n));
        if (p.short_record()) return;
        // Other option bits are dropped. A rectangle cut off by the record's end was read as
        // zeros, but the test above has already returned in that case.
        text(x, y, s, options & (ETO_OPAQUE | ETO_CLIPPED), has_rect ? &clip : nullptr);
        return;
      }
      case kCreatePen: {
        LOGPEN lp{};
        lp.lopnStyle = p.w(0);
        lp.lopnWidth = {p.i16(1), 0};
        // The colour starts at word 3 because the width is a pair of words, of which only the
        // first is used.
        lp.lopnColor = p.dw(3);
        if (p.short_record()) return void(add_object(nullptr));
        lp.lopnWidth.x = std::max<LONG>(lp.lopnWidth.x, 0);
        add_object(CreatePenIndirect(&lp));
        return;
      }
      case kCreateBrush: {
        LOGBRUSH lb{};
        lb.lbStyle = p.w(0);
        lb.lbColor = p.dw(1);
        // A hatch number makes sense for the accepted styles only. Pattern styles would expect a
        // handle or pointer in this field, which a number from a file cannot supply.
        lb.lbHatch = p.w(3);
        if (p.short_record() ||
            (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED))
          return void(add_object(nullptr));
        add_object(CreateBrushIndirect(&lb));
        return;
      }
      case kCreateFont: {
        LOGFONT lf{};
        lf.lfHeight = p.i16(0);
        lf.lfWidth = std::abs(p.i16(1));
        lf.lfEscapement = p.i16(2);
        lf.lfOrientation = p.i16(3);
        lf.lfWeight = p.i16(4);
        const std::string_view b = p.bytes(10, 8);
        if (p.short_record()) return void(add_object(nullptr));
        lf.lfItalic = BYTE(b[0]), lf.lfUnderline = BYTE(b[1]), lf.lfStrikeOut = BYTE(b[2]),
        lf.lfCharSet = BYTE(b[3]);
        lf.lfOutPrecision = BYTE(b[4]), lf.lfClipPrecision = BYTE(b[5]), lf.lfQuality = BYTE(b[6]);
        lf.lfPitchAndFamily = BYTE(b[7]);
        // The eight bytes read from offset 10 prove that the record has at least 18, so the
        // subtraction cannot wrap.
        const std::string_view rest = p.bytes(18, std::min<size_t>(p.size() - 18, 32));
        // Needs lfCharSet, so the byte fields have to be set first. A name without a terminating
        // zero runs to the end of the bytes taken.
        const std::string face = text_of(rest.substr(0, rest.find('\0')), lf.lfCharSet);
        // The structure was zeroed and the last byte is left alone, so the name stays terminated
        // even when conversion makes it too long and it is cut.
        std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        add_object(CreateFontIndirect(&lf));
        return;
      }
      case kSelectObject: {
        const uint16_t i = p.w(0);
        if (!p.short_record() && i < objects_.size() && objects_[i]) SelectObject(dc_, objects_[i]);
        return;
      }
      case kDeleteObject: {
        const uint16_t i = p.w(0);
        if (p.short_record() || i >= objects_.size() || !objects_[i]) return;
        DeleteObject(objects_[i]);  // still selected: the DC keeps it until deselected
        // Frees the slot for the next object and keeps the destructor from deleting the same
        // handle twice.
        objects_[i] = nullptr;
        return;
      }
      case kStretchDib: stretch_dib(p, true); return;
      case kDibStretchBlt: stretch_dib(p, false); return;
      default: return;
    }
  }

  // An ellipse inside the box, as a polygon fine enough that its steps stay below a pixel.
  void ellipse(int l, int t, int r, int b) {
    POINT box[2] = {{l, t}, {r, b}};
    // Only the point count depends on device pixels; the points themselves stay in logical units,
    // because Polygon maps them. A span of 100 pixels gives 200 points, one of 3 pixels gets the
    // minimum of 8, and from 512 upwards it stays at 1024.
    LPtoDP(dc_, box, 2);
    const double span = std::max(std::abs(box[1].x - box[0].x), std::abs(box[1].y - box[0].y));
    const int n = std::clamp(int(span * 2), 8, 1024);
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    std::vector<POINT> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      pts[size_t(i)] = {LONG(std::lround(cx + rx * std::cos(a))),
                        LONG(std::lround(cy + ry * std::sin(a)))};
    }
    Polygon(dc_, pts.data(), n);
  }

  HDC dc_;
  const Picture& pic_;
  RECT target_;
  RECT frame_{};
  Mapping map_;
  // One mapping for each open save, the newest last.
  std::vector<Mapping> stack_;
  // Indexed by the object numbers in the records; null marks a free slot.
  std::vector<HGDIOBJ> objects_;
  int saved_ = 0;
};

}  // namespace

// The DC and the METAFILEPICT are ignored, so size and placement come from the data and the target
// rectangle. Parsing happens before the lock is taken, and malformed data returns null without
// using up an id.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC, const METAFILEPICT*) {
  auto pic = read(bits, size);
  if (!pic) return nullptr;
  std::lock_guard lock(g_mutex);
  const uintptr_t id = ++g_next;
  g_pictures.emplace(id, std::move(pic));
  return reinterpret_cast<HENHMETAFILE>(id);
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE picture, const RECT* rect) {
  if (!dc || !rect) return FALSE;
  std::shared_ptr<const Picture> pic;
  {
    // Held only for the lookup. Drawing runs without the lock on its own reference, so another
    // thread may delete the handle meanwhile.
    std::lock_guard lock(g_mutex);
    pic = find(picture);
  }
  if (!pic) return FALSE;
  const int saved = SaveDC(dc);
  if (!saved) return FALSE;
  {
    // The target is in the caller's logical units: played in device units from here on.
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    // Has to run while the caller's mapping is still set; the lines below replace it with plain
    // device units.
    LPtoDP(dc, corners, 2);
    const RECT target{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    Player player(dc, *pic, target);
    player.play();
    // Done before player is destroyed at the end of the block, so the picture's objects are no
    // longer selected when they are deleted. It also gives the caller back the mapping, colours
    // and selections.
    RestoreDC(dc, saved);
  }
  return TRUE;
}

// Returns FALSE for an unknown or already deleted handle. A playing in progress finishes on its
// own reference.
BOOL DeleteEnhMetaFile(HENHMETAFILE picture) {
  std::lock_guard lock(g_mutex);
  return g_pictures.erase(reinterpret_cast<uintptr_t>(picture)) ? TRUE : FALSE;
}

namespace platform::gdi {

// Counts handles not yet deleted; a picture kept alive only by a running player is not included.
size_t live_metafiles() {
  std::lock_guard lock(g_mutex);
  return g_pictures.size();
}

}  // namespace platform::gdi
