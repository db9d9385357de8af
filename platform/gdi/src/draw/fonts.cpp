// Finding faces (fontconfig), sizing them and rendering their glyphs (FreeType).
#include "draw/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/gdi/text.h"
#include "platform/text.h"

namespace platform::gdi::detail {

namespace {

// FreeType's library object and fontconfig are used under this lock; each font's face
// under the font's own.
std::mutex ft_mutex;

// The library is started on the first call. If that fails, null is kept for the rest of the
// process, and open_face() then fails each time.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

constexpr const char* kJapanese = "IPAPGothic";
constexpr const char* kJapaneseFixed = "IPAGothic";
constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";

// The faces the suite names, and the installed families that stand in for them.
struct FaceMap {
  const char* asked;
  const char* family;
};
// The table has two readers: realize() swaps a requested name for its family, and known_faces()
// lists the requested names. A new row changes both.
constexpr FaceMap kFaces[] = {
    {"ＭＳ Ｐゴシック", kJapanese},
    {"ＭＳＰゴシック", kJapanese},
    {"MS PGothic", kJapanese},
    {"MS UI Gothic", kJapanese},
    {"ＭＳ ゴシック", kJapaneseFixed},
    {"MS Gothic", kJapaneseFixed},
    {"ＭＳ 明朝", "IPAMincho"},
    {"MS Mincho", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"MS PMincho", "IPAPMincho"},
    {"Courier New", kMono},
    {"Courier", kMono},
    {"Arial", kSans},
    {"MS Sans Serif", kSans},
    {"MS Shell Dlg", kSans},
    {"MS Shell Dlg 2", kSans},
    {"Microsoft Sans Serif", kSans},
    {"Tahoma", kSans},
    {"System", kSans},
    {"Times New Roman", kSerif},
    {"MS Serif", kSerif},
};

// The name may fill the whole array without a terminator, so its length is bounded.
std::string face_name(const LOGFONT& lf) {
  return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
}

// The low two bits hold the pitch and the high four the family. A value of 0x31 is fixed by both
// tests, while 0x12 is variable and roman and gives the serif face. The Japanese character set is
// tested first, so there the roman family has no effect.
const char* default_family(const LOGFONT& lf) {
  bool fixed =
      (lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
  if (lf.lfCharSet == SHIFTJIS_CHARSET) return fixed ? kJapaneseFixed : kJapanese;
  if (fixed) return kMono;
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return kSerif;
  return kSans;
}

// The search functions fill in family, file and index. The two style flags are set by open_face(),
// once the face itself can be asked.
struct Found {
  std::string family, file;
  int index = 0;
  bool bold = false, italic = false;  // designed
};

// fontconfig's own state is given back at exit (it keeps its configuration until told).
void fontconfig_used() {
  // The static's initialiser runs once, so the exit handler is registered a single time however
  // many searches are made.
  static bool registered = [] {
    std::atexit([] {
      std::lock_guard lock(ft_mutex);
      FcFini();
    });
    return true;
  }();
  (void)registered;
}

// The installed face of exactly this family (any of its names), nearest in weight and
// slant. Called under ft_mutex.
bool find_family(const std::string& family, bool bold, bool italic, Found& out) {
  static std::map<std::string, std::pair<bool, Found>> cache;
  fontconfig_used();
  // Weight and slant are part of the key, as in "Liberation Sans|b" or "Liberation Sans|ri".
  // Failed searches are cached too, so a family installed later is not noticed by this process.
  std::string key = family + (bold ? "|b" : "|r") + (italic ? "i" : "");
  if (auto it = cache.find(key); it != cache.end()) {
    out = it->second.second;
    return it->second.first;
  }
  bool ok = false;
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  // Both substitutions complete the pattern and must come before FcFontMatch, which expects them
  // to have been done.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = FcFontMatch(nullptr, p, &result);
  if (m) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (platform::text::equal_nocase(reinterpret_cast<const char*>(name), family)) {
        ok = true;
        break;
      }
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (ok && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(m, FC_INDEX, 0, &index);
      out.family = family;
      // The file itself, not a link to it (the same face has several names on a system).
      std::error_code ec;
      auto real = std::filesystem::canonical(reinterpret_cast<const char*>(file), ec);
      // When the path can't be resolved, fontconfig's own path is used. Either way the text is
      // copied, because it belongs to the pattern that is destroyed below.
      out.file = ec ? std::string(reinterpret_cast<const char*>(file)) : real.string();
      out.index = index;
    } else {
      ok = false;
    }
    FcPatternDestroy(m);
  }
  FcPatternDestroy(p);
  cache[key] = {ok, out};
  return ok;
}

// Any scalable face at all, for a machine without the expected fonts.
bool find_any(Found& out) {
  fontconfig_used();
  bool ok = false;
  FcPattern* p = FcPatternCreate();
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = FcFontMatch(nullptr, p, &result);
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetString(m, FC_FAMILY, 0, &name);
    out.family = name ? reinterpret_cast<const char*>(name) : "";
    out.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(m, FC_INDEX, 0, &out.index);
    ok = true;
  }
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  return ok;
}

// Opens the face and tells whether its design is bold or italic (fontconfig reports
// the weight it was asked for when it would embolden a face itself).
FT_Face open_face(Found& f) {
  FT_Library lib = library();
  FT_Face face = nullptr;
  if (!lib || FT_New_Face(lib, f.file.c_str(), f.index, &face) != 0) return nullptr;
  // Glyphs are looked up by Unicode value, so a face without such a map is unusable here. It is
  // closed before returning, as nobody else would own it.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // A face counts as bold by its style flag or by an OS/2 weight of 600 or more. realize() uses
  // this to avoid thickening a face that is already heavy.
  f.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->usWeightClass >= 600);
  f.italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
  return face;
}

bool has_japanese(FT_Face face) {
  // One hiragana and one katakana letter stand for the whole script. Index 0 means the face has no
  // glyph for the character.
  return FT_Get_Char_Index(face, 0x3042) && FT_Get_Char_Index(face, 0x30A2);
}

// Halves round away from zero, so -5 / 2 gives -3. den must be positive, since the sign is taken
// from num alone.
int round_div(int64_t num, int64_t den) {
  return int(num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den)));
}

constexpr int kMaxEm = 1000;  // pixels; larger asks are drawn at this size

}  // namespace

char32_t next_char(std::string_view s, size_t& pos) { return platform::text::next_utf8(s, pos); }

RealFont::~RealFont() {
  // Closing a face changes the FreeType library's own records, so it needs the same lock as
  // opening one.
  std::lock_guard lock(ft_mutex);
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (fallback_) FT_Done_Face(static_cast<FT_Face>(fallback_));
}

std::shared_ptr<RealFont> realize(const LOGFONT& asked, int device_height, int device_width) {
  LOGFONT lf = asked;
  lf.lfHeight = device_height;
  lf.lfWidth = device_width;
  // The key is the raw bytes of the fields before the name, plus the name up to its terminator.
  // Leftover bytes after the terminator therefore don't make two equal requests differ.
  std::string key(reinterpret_cast<const char*>(&lf), offsetof(LOGFONT, lfFaceName));
  key += face_name(lf);
  static std::mutex cache_mutex;
  static std::map<std::string, std::shared_ptr<RealFont>> cache;
  {
    std::lock_guard lock(cache_mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }

  auto font = std::shared_ptr<RealFont>(new RealFont);
  font->lf_ = lf;
  font->grey_ = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
  bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
  {
    std::lock_guard lock(ft_mutex);
    std::string asked_face = face_name(lf);
    std::string family = asked_face;
    for (const FaceMap& m : kFaces)
      if (platform::text::equal_nocase(asked_face, m.asked)) family = m.family;
    // A request without a face name goes straight to the default for its character set and pitch.
    // An unknown name is kept and tried as an installed family first.
    if (family.empty()) family = default_family(lf);
    Found found;
    bool ok = find_family(family, bold, italic, found);
    FT_Face face = ok ? open_face(found) : nullptr;
    if (face && lf.lfCharSet == SHIFTJIS_CHARSET && !has_japanese(face)) {
      // The Japanese character set wins over the face, as the font mapper decides.
      FT_Done_Face(face);
      face = nullptr;
      ok = false;
    }
    if (!face) {
      // By the character set, pitch and family (the Japanese face for the Japanese set).
      if (find_family(default_family(lf), bold, italic, found)) face = open_face(found);
      // The search widens step by step, and each step runs if no face is open yet. The face stays
      // null when all of them fail, which the branch at the end handles.
      if (!face && find_family(kSans, bold, italic, found)) face = open_face(found);
      if (!face && find_any(found)) face = open_face(found);
    }
    font->face_ = face;
    font->family_ = found.family;
    font->file_ = found.file;
    // Bold and italic are imitated when they were asked for and the face's own design lacks them.
    font->bold_ = bold && !found.bold;
    font->italic_ = italic && !found.italic;
    if (face) {
      int upem = face->units_per_EM ? face->units_per_EM : 2048;
      auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
      auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
      // The Windows ascent and descent are preferred, with the face's general values as a
      // fallback. FreeType gives the descender as negative, hence the sign change.
      int win_ascent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
      int win_descent =
          os2 && (os2->usWinAscent || os2->usWinDescent) ? os2->usWinDescent : -face->descender;
      // The sum is a divisor below, so it must be positive.
      if (win_ascent + win_descent <= 0) win_ascent = upem, win_descent = 0;
      int avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
      // A negative height is the em size itself, and a positive one is the full cell height, which
      // is scaled down to an em. With 2048 units per em, ascent 1854 and descent 434, a height of
      // 20 gives 20 * 2048 / 2288, rounded to 18. Zero gives 12.
      int em = device_height < 0 ? -device_height
               : device_height > 0
                   ? round_div(int64_t(device_height) * upem, win_ascent + win_descent)
                   : 12;
      em = std::clamp(em, 1, kMaxEm);
      int64_t y_size = int64_t(em) * 64;
      int64_t x_size =
          device_width
              ? std::min<int64_t>(int64_t(std::abs(device_width)) * upem * 64 / avg, kMaxEm * 64)
              : y_size;
      // FreeType reads a zero width as "same as the height", so a very narrow request is kept at a
      // quarter of a pixel.
      x_size = std::max<int64_t>(x_size, 16);
      font->em_ = em;
      font->x_size_ = x_size;
      font->y_size_ = y_size;
      // Sizes are in 1/64 point. At 72 dots per inch one point is one pixel, so the em is given
      // directly in pixels.
      FT_Set_Char_Size(face, FT_F26Dot6(x_size), FT_F26Dot6(y_size), 72, 72);
      if (font->italic_) {
        // In 16.16 fixed point 0x3500 is about 0.207, so a point 10 pixels above the baseline
        // moves about 2 pixels to the right.
        FT_Matrix shear{0x10000, 0x3500, 0, 0x10000};  // about 12 degrees
        FT_Set_Transform(face, &shear, nullptr);
      }
      font->fixed_ = FT_IS_FIXED_WIDTH(face);
      FontMetrics& m = font->metrics_;
      // Continuing the example with em 18, the ascent is 1854 * 18 / 2048, rounded to 16, and the
      // descent rounds to 4. The height is the sum of the rounded parts, 20, and the internal
      // leading is 2.
      m.ascent = round_div(int64_t(win_ascent) * em, upem);
      m.descent = round_div(int64_t(win_descent) * em, upem);
      m.height = m.ascent + m.descent;
      m.internal_leading = std::max(0, m.height - em);
      if (hhea) {
        // External leading is what the hhea line spacing has beyond the Windows cell height. A
        // negative difference becomes 0.
        int extra = hhea->Ascender - hhea->Descender + hhea->Line_Gap - (win_ascent + win_descent);
        m.external_leading = std::max(0, round_div(int64_t(extra) * em, upem));
      }
      double xs = double(x_size) / 64.0;
      // Widths scale with the horizontal size, which differs from the em when a width was
      // requested.
      m.average_width = int(std::lround(avg * xs / upem));
      m.max_width = int(std::lround((hhea ? hhea->advance_Width_Max : upem) * xs / upem)) +
                    (font->bold_ ? 1 : 0);
      if (post) {
        // The font gives the position as negative below the baseline. It is negated into a
        // distance downwards and kept at 1 pixel or more, so the line doesn't touch the baseline.
        m.underline_pos = std::max(1, round_div(-int64_t(post->underlinePosition) * em, upem));
        m.underline_size = std::max(1, round_div(int64_t(post->underlineThickness) * em, upem));
      } else {
        m.underline_pos = std::max(1, m.descent / 2);
      }
      if (os2 && os2->yStrikeoutSize > 0) {
        m.strike_pos = round_div(int64_t(os2->yStrikeoutPosition) * em, upem);
        m.strike_size = std::max(1, round_div(int64_t(os2->yStrikeoutSize) * em, upem));
      } else {
        m.strike_pos = m.ascent / 3;
      }
    } else {
      // Without a face the metrics are made up from the size, so that layout still works. Em 12
      // gives ascent 9 and descent 3, and taking the descent by subtraction keeps their sum equal
      // to the em.
      int em = device_height < 0 ? -device_height : device_height > 0 ? device_height : 12;
      em = std::clamp(em, 1, kMaxEm);
      font->em_ = em;
      font->metrics_.ascent = em * 4 / 5;
      font->metrics_.descent = em - em * 4 / 5;
      font->metrics_.height = em;
      font->metrics_.average_width = font->metrics_.max_width = std::max(1, em / 2);
    }
  }
  // ft_mutex has been released by this point. Clearing the cache can destroy fonts, and their
  // destructor takes ft_mutex, so holding it here would lock it twice.
  std::lock_guard lock(cache_mutex);
  if (cache.size() >= 256) cache.clear();  // fonts in use stay alive in their DCs' hands
  // Two threads may have built the same font at once. emplace keeps the entry that arrived first,
  // and both callers get that one.
  return cache.emplace(key, font).first->second;
}

const Glyph& RealFont::glyph(char32_t c) {
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  // The entry is made before rendering, so a character that can't be drawn is remembered as well
  // and not tried again.
  Glyph& g = glyphs_[c];
  if (c < 0x20 || c == 0x7F) return g;  // control characters take no room and draw nothing
  auto* face = static_cast<FT_Face>(face_);
  if (!face) {
    g.advance = metrics_.average_width;
    return g;
  }
  FT_UInt index = FT_Get_Char_Index(face, c);
  // ASCII characters don't go to the fallback. One that is missing is drawn with the face's own
  // glyph 0.
  if (index == 0 && c > 0x7F) {
    // A character the face lacks comes from the Japanese face at the same size.
    if (!fallback_) {
      std::lock_guard lock(ft_mutex);
      Found found;
      if (find_family(kJapanese, false, false, found)) fallback_ = open_face(found);
      if (fallback_) {
        // The fallback gets the same sizes and slant as the main face, so that mixed text lines
        // up.
        FT_Set_Char_Size(static_cast<FT_Face>(fallback_), FT_F26Dot6(x_size_), FT_F26Dot6(y_size_),
                         72, 72);
        if (italic_) {
          FT_Matrix shear{0x10000, 0x3500, 0, 0x10000};
          FT_Set_Transform(static_cast<FT_Face>(fallback_), &shear, nullptr);
        }
      }
    }
    if (fallback_) {
      FT_UInt fi = FT_Get_Char_Index(static_cast<FT_Face>(fallback_), c);
      if (fi) {
        render(fallback_, fi, false, g);
        return g;
      }
    }
  }
  // This also covers a character that neither face has: index is then 0, which draws the main
  // face's missing-glyph shape.
  render(face, index, true, g);
  return g;
}

void RealFont::render(const void* face_ptr, unsigned index, bool, Glyph& g) {
  auto face = static_cast<FT_Face>(const_cast<void*>(face_ptr));
  // Embedded bitmaps are turned off because thickening and slanting work on outlines. The hinting
  // target matches the mode used for rendering below.
  FT_Int32 flags = FT_LOAD_NO_BITMAP | (grey_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (FT_Load_Glyph(face, index, flags) != 0) {
    g.advance = metrics_.average_width;
    return;
  }
  FT_GlyphSlot slot = face->glyph;
  int extra = 0;
  if (bold_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Outline units are 1/64 pixel, so this widens strokes by one pixel and leaves the height
    // alone. The advance grows by the same pixel, which max_width in realize() allows for.
    FT_Outline_EmboldenXY(&slot->outline, 64, 0);
    extra = 1;
  }
  // Adding 32 before the shift rounds 1/64 pixels to the nearest whole one: 461 gives 7 and 480
  // gives 8.
  g.advance = int((slot->advance.x + 32) >> 6) + extra;
  // The advance is already set, so a glyph that fails to render still takes its room in the line
  // but draws nothing.
  if (FT_Render_Glyph(slot, grey_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(bm.width);
  g.rows = int(bm.rows);
  g.grey = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
  // Grey glyphs use one byte per pixel and mono ones a bit per pixel, rounded up to bytes. A mono
  // glyph 10 pixels wide takes 2 bytes per row.
  g.pitch = g.grey ? g.width : (g.width + 7) / 8;
  g.bits.assign(size_t(g.pitch) * size_t(g.rows), 0);
  for (int y = 0; y < g.rows; ++y) {
    const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
    // Rows are copied one at a time because FreeType's rows may be padded, while the stored ones
    // are packed tightly.
    std::memcpy(g.bits.data() + size_t(y) * size_t(g.pitch), src, size_t(g.pitch));
  }
}

}  // namespace platform::gdi::detail

namespace platform::gdi {

std::vector<KnownFace> known_faces() {
  std::vector<KnownFace> out;
  for (const detail::FaceMap& f : detail::kFaces) {
    const std::string_view family = f.family;
    // The character set is derived from the family's prefix, so a Japanese family named
    // differently would be listed as ANSI. The fixed-pitch families are listed by hand below.
    // Neither test looks at what is installed.
    const bool japanese = family.starts_with("IPA");
    const bool fixed =
        family == detail::kJapaneseFixed || family == detail::kMono || family == "IPAMincho";
    out.push_back({f.asked, japanese ? SHIFTJIS_CHARSET : ANSI_CHARSET, fixed});
  }
  return out;
}

}  // namespace platform::gdi
