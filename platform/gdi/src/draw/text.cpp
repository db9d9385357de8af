// Text: fonts as objects, metrics, extents, output and formatted output.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "draw/dc.h"
#include "draw/fonts.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/text.h"

using namespace platform::gdi::detail;

namespace {

// The DC's font at its device size.
std::shared_ptr<RealFont> font_of(const Dc& dc) {
  const LOGFONT& lf = dc.s.font->lf;
  int h = lf.lfHeight, w = lf.lfWidth;
  // In MM_TEXT a logical unit is a pixel. In the other modes the size is scaled, but the sign of
  // the height must survive: negative asks for a character height, positive for a cell height. At
  // two pixels a unit, -12 becomes -24. The abs() drops the sign a flipped y axis would add.
  if (dc.s.map_mode != MM_TEXT) {
    int dh = std::abs(dc.to_device_dy(h));
    h = h < 0 ? -dh : dh;
    w = std::abs(dc.to_device_dx(w));
  }
  return realize(lf, h, w);
}

// Device lengths to logical ones and back.
int logical_dx(const Dc& dc, int dx) {
  if (dc.s.map_mode == MM_TEXT || dc.s.vp_ext.cx == 0) return dx;
  // Undoes the window-to-viewport scaling: 30 pixels with a window extent of 1000 and a viewport
  // extent of 500 are 60 units. The product is formed in 64 bits so that it does not overflow, and
  // the result is a length without sign.
  return int(std::abs(int64_t(dx) * dc.s.win_ext.cx / dc.s.vp_ext.cx));
}
int logical_dy(const Dc& dc, int dy) {
  if (dc.s.map_mode == MM_TEXT || dc.s.vp_ext.cy == 0) return dy;
  return int(std::abs(int64_t(dy) * dc.s.win_ext.cy / dc.s.vp_ext.cy));
}

// A negative length means the text ends at its NUL. Null text gives an empty view whatever the
// length.
std::string_view view_of(const char* text, int length) {
  if (!text) return {};
  return length < 0 ? std::string_view(text) : std::string_view(text, size_t(length));
}

// Tab stops in device pixels: none given, every eight average widths; one, every that
// many; more, at those (then every eight average widths past the last).
struct Tabs {
  int every = 0;
  std::vector<int> at;
  int origin = 0;
  // Returns a position strictly beyond x, so a tab that starts on a stop moves to the next one.
  // With origin 0 and every 64, both 64 and 70 go to 128. With stops at 40 and 100, 40 goes to 100
  // and 100 goes to 164. The list must be ascending because the first match wins. Without a usable
  // interval the tab still advances one pixel.
  int next(int x) const {
    for (int t : at)
      if (origin + t > x) return origin + t;
    int base = at.empty() ? origin : origin + at.back();
    if (every <= 0) return x + 1;
    return base + ((x - base) / every + 1) * every;
  }
};

// The advance of each character of a text, in device pixels.
struct Run {
  std::vector<const Glyph*> glyphs;
  std::vector<int> advance;
  std::vector<size_t> offset;  // byte offset of each character
  int width = 0;
};

// Decodes the text and places its characters one after another from start_x. That start matters
// for tabs, whose advance depends on the absolute position; width is measured from it.
Run layout(RealFont& font, std::string_view text, int extra, const int* dx, const Dc* dc,
           const Tabs* tabs, int start_x = 0) {
  Run run;
  RealFont::Glyphs glyphs(font);
  size_t pos = 0;
  int i = 0, x = start_x;
  while (pos < text.size()) {
    size_t at = pos;
    char32_t c = next_char(text, pos);
    const Glyph& g = glyphs(c);
    int adv = g.advance + extra;
    // A given dx replaces both the glyph's advance and the extra spacing. It is indexed by
    // character, not by byte, and is converted from logical units when a DC is passed. A tab with
    // stops overrides it in turn, so the order of these lines counts.
    if (dx) adv = dc ? std::abs(dc->to_device_dx(dx[i])) : dx[i];
    if (c == '\t' && tabs) adv = tabs->next(x) - x;
    run.glyphs.push_back(&g);
    run.advance.push_back(adv);
    run.offset.push_back(at);
    x += adv;
    ++i;
  }
  run.width = x - start_x;
  return run;
}

void fill_solid(Dc& dc, const RECT& r, COLORREF colour) {
  if (IsRectEmpty(&r)) return;
  Pattern p;
  // One value in the default 1 x 1 tile makes a solid pattern, and 0xF0 copies it without reading
  // the destination.
  p.values.assign(1, dc.value(colour));
  fill_rect(dc.target(), r, 0xF0, &p);
}

// Draws a laid-out run with its left edge at `left` and its baseline at `baseline`
// (device units), in the text colour, within `box` when given.
void draw_run(Dc& dc, const RealFont& font, const Run& run, int left, int baseline,
              const RECT* box) {
  Target t = dc.target();
  uint32_t value = dc.value(dc.s.text), rgb = dc.rgb(dc.s.text);
  int x = left;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    const Glyph& g = *run.glyphs[i];
    Mask m{g.bits.data(), g.pitch, g.width, g.rows, g.grey};
    // A glyph's left is counted from the pen and its top upwards from the baseline, so top is
    // subtracted to reach the mask's first row.
    draw_mask(t, x + g.left, baseline - g.top, m, value, rgb, box);
    x += run.advance[i];
  }
  const LOGFONT& lf = font.logfont();
  const FontMetrics& fm = font.metrics();
  // The lines span the whole run, spaces and extra spacing included. If nothing of one lies within
  // box, the intersection is empty and fill_solid draws nothing.
  auto line = [&](int top, int size) {
    RECT r{left, top, left + run.width, top + size};
    if (box) IntersectRect(&r, &r, box);
    fill_solid(dc, r, dc.s.text);
  };
  // The underline starts one pixel above underline_pos but not above the baseline: position 3
  // gives baseline + 2, position 0 gives the baseline itself.
  if (lf.lfUnderline) line(baseline + std::max(0, fm.underline_pos - 1), fm.underline_size);
  if (lf.lfStrikeOut) line(baseline - fm.strike_pos, fm.strike_size);
}

}  // namespace

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->lf = *lf;
  // The caller's face name may fill the array without a terminator, so the last byte is forced to
  // zero.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return publish<HFONT>(f);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                 DWORD clip_precision, DWORD quality, DWORD pitch_and_family, const char* face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strike_out);
  lf.lfCharSet = BYTE(charset);
  lf.lfOutPrecision = BYTE(out_precision);
  lf.lfClipPrecision = BYTE(clip_precision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitch_and_family);
  // strncpy adds no terminator to a name that fills the count; CreateFontIndirect writes the last
  // byte.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC h, TEXTMETRIC* tm) {
  auto dc = lookup_dc(h);
  if (!dc || !tm) return FALSE;
  auto font = font_of(*dc);
  const FontMetrics& m = font->metrics();
  const LOGFONT& lf = dc->s.font->lf;
  *tm = TEXTMETRIC{};
  tm->tmHeight = logical_dy(*dc, m.height);
  tm->tmAscent = logical_dy(*dc, m.ascent);
  tm->tmDescent = logical_dy(*dc, m.descent);
  tm->tmInternalLeading = logical_dy(*dc, m.internal_leading);
  tm->tmExternalLeading = logical_dy(*dc, m.external_leading);
  tm->tmAveCharWidth = logical_dx(*dc, m.average_width);
  tm->tmMaxCharWidth = logical_dx(*dc, m.max_width);
  // A weight of 0 means the caller did not care, so the normal weight is reported.
  tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm->tmItalic = lf.lfItalic ? 1 : 0;
  tm->tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  BYTE family = lf.lfPitchAndFamily & 0xF0;
  if (!family) family = font->fixed_pitch() ? FF_MODERN : FF_SWISS;
  // TMPF_FIXED_PITCH works against its name: in the Windows API the bit is set for fonts of
  // variable pitch, so a fixed one leaves it clear.
  tm->tmPitchAndFamily =
      BYTE(family | TMPF_VECTOR | TMPF_TRUETYPE | (font->fixed_pitch() ? 0 : TMPF_FIXED_PITCH));
  tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  return TRUE;
}

int GetTextFace(HDC h, int count, char* name) {
  auto dc = lookup_dc(h);
  if (!dc) return 0;
  std::string face(dc->s.font->lf.lfFaceName, strnlen(dc->s.font->lf.lfFaceName, LF_FACESIZE));
  // A font created without a face name reports the family that was really chosen for it.
  if (face.empty()) face = font_of(*dc)->family();
  // A null buffer asks for the size, terminator included, while a copy returns the bytes written
  // without it. A five-letter name gives 6 for null; with count 4, three letters are copied and 3
  // is returned.
  if (!name) return int(face.size()) + 1;
  if (count <= 0) return 0;
  size_t n = std::min(face.size(), size_t(count - 1));
  std::memcpy(name, face.data(), n);
  name[n] = 0;
  return int(n);
}

UINT SetTextAlign(HDC h, UINT align) {
  auto dc = lookup_dc(h);
  if (!dc) return GDI_ERROR;
  return std::exchange(dc->s.text_align, align);
}
UINT GetTextAlign(HDC h) {
  auto dc = lookup_dc(h);
  return dc ? dc->s.text_align : GDI_ERROR;
}
int SetTextCharacterExtra(HDC h, int extra) {
  auto dc = lookup_dc(h);
  // Zero and small negative numbers are legal spacings, so failure needs a value far outside them.
  if (!dc) return int(0x80000000);
  return std::exchange(dc->s.char_extra, extra);
}
int GetTextCharacterExtra(HDC h) {
  auto dc = lookup_dc(h);
  return dc ? dc->s.char_extra : int(0x80000000);
}

BOOL GetTextExtentPoint32(HDC h, const char* text, int length, SIZE* size) {
  auto dc = lookup_dc(h);
  if (!dc || !size || length < 0 || (!text && length > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = font_of(*dc);
  // Without tab stops a tab counts as an ordinary glyph. Empty text has width 0 but still the full
  // font height.
  Run run = layout(*font, view_of(text, length), dc->to_device_dx(dc->s.char_extra), nullptr,
                   nullptr, nullptr);
  size->cx = logical_dx(*dc, run.width);
  size->cy = logical_dy(*dc, font->metrics().height);
  return TRUE;
}

namespace {
// Builds the stops from logical values. A single stop is an interval that repeats; several are
// positions, with eight average widths after the last.
Tabs tabs_of(const Dc& dc, const RealFont& font, int count, const int* stops, int origin) {
  Tabs t;
  t.origin = origin;
  int eight = 8 * font.metrics().average_width;
  if (!stops || count <= 0) {
    t.every = eight;
  } else if (count == 1) {
    t.every = std::abs(dc.to_device_dx(stops[0]));
    // An interval of zero would shrink each tab to a single pixel, so the default steps in.
    if (t.every == 0) t.every = eight;
  } else {
    for (int i = 0; i < count; ++i) t.at.push_back(std::abs(dc.to_device_dx(stops[i])));
    // Tabs::next takes the first stop beyond x, so the stops must ascend whatever order the caller
    // gave.
    std::sort(t.at.begin(), t.at.end());
    t.every = eight;
  }
  return t;
}
}  // namespace

DWORD GetTabbedTextExtent(HDC h, const char* text, int length, int tab_count, const int* tabs) {
  auto dc = lookup_dc(h);
  if (!dc || length < 0 || (!text && length > 0)) return 0;
  auto font = font_of(*dc);
  Tabs t = tabs_of(*dc, *font, tab_count, tabs, 0);
  Run run = layout(*font, view_of(text, length), dc->to_device_dx(dc->s.char_extra), nullptr,
                   nullptr, &t);
  int cx = logical_dx(*dc, run.width), cy = logical_dy(*dc, font->metrics().height);
  // The width goes in the low word and the height in the high word: 300 by 20 gives 20 * 65536 +
  // 300 = 1311020. Capping both at 0xFFFF keeps a very wide text from spilling into the height.
  return DWORD(std::min(cx, 0xFFFF)) | (DWORD(std::min(cy, 0xFFFF)) << 16);
}

BOOL ExtTextOut(HDC h, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                const int* dx) {
  auto dc = lookup_dc(h);
  if (!dc || (!text && length > 0)) return FALSE;
  if (!dc->bitmap()) return FALSE;
  auto font = font_of(*dc);
  const FontMetrics& m = font->metrics();
  std::string_view s = text ? std::string_view(text, length) : std::string_view();
  Run run = layout(*font, s, dc->to_device_dx(dc->s.char_extra), dx, dc.get(), nullptr);
  UINT align = dc->s.text_align;
  // With TA_UPDATECP the current position replaces x and y. Both are logical.
  POINT ref = dc->to_device((align & TA_UPDATECP) ? dc->s.pos : POINT{x, y});
  int left = ref.x;
  switch (align & TA_CENTER) {
    case TA_RIGHT: left = ref.x - run.width; break;
    case TA_CENTER: left = ref.x - run.width / 2; break;
    default: break;
  }
  // TA_BASELINE contains the TA_BOTTOM bit, so it has to be compared in full and tested first.
  // With ascent 12, descent 4 and a reference of 100, top alignment puts the baseline at 112,
  // bottom at 96 and baseline at 100.
  int baseline = (align & TA_BASELINE) == TA_BASELINE ? ref.y
                 : (align & TA_BOTTOM)                ? ref.y - m.descent
                                                      : ref.y + m.ascent;
  RECT box{};
  bool clipped = false;
  if (rect) {
    box = dc->to_device_rect(*rect);
    // The rectangle is filled before the text is drawn, or it would cover it. ETO_OPAQUE works
    // whatever the background mode is, and ETO_CLIPPED has no effect without a rectangle.
    if (options & ETO_OPAQUE) fill_solid(*dc, box, dc->s.bk);
    clipped = options & ETO_CLIPPED;
  }
  if (dc->s.bk_mode == OPAQUE) {
    RECT cell{left, baseline - m.ascent, left + run.width, baseline + m.descent};
    if (clipped) IntersectRect(&cell, &cell, &box);
    fill_solid(*dc, cell, dc->s.bk);
  }
  draw_run(*dc, *font, run, left, baseline, clipped ? &box : nullptr);
  // The position moves to the far end of the text, so successive calls join up: forwards for left
  // alignment, backwards for right. Centred text leaves it where it was.
  if (align & TA_UPDATECP) {
    int lw = logical_dx(*dc, run.width);
    if ((align & TA_CENTER) == TA_LEFT) dc->s.pos.x += lw;
    if ((align & TA_CENTER) == TA_RIGHT) dc->s.pos.x -= lw;
  }
  return TRUE;
}

BOOL TextOut(HDC h, int x, int y, const char* text, int length) {
  // Resolves a negative length here, because ExtTextOut takes an unsigned one. Null text becomes a
  // null pointer with length 0, which ExtTextOut accepts.
  std::string_view s = view_of(text, length);
  return ExtTextOut(h, x, y, 0, nullptr, s.data(), UINT(s.size()), nullptr);
}

// Byte offsets where a line may break (ICU's line-breaking rules), the end included.
std::vector<size_t> platform::gdi::line_break_points(std::string_view text) {
  std::vector<size_t> out;
  UErrorCode err = U_ZERO_ERROR;
  // The iterator reads the UTF-8 through a UText, so its boundaries are byte offsets into text and
  // need no conversion from UTF-16.
  UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &err);
  UBreakIterator* bi = U_SUCCESS(err) ? ubrk_open(UBRK_LINE, "ja", nullptr, 0, &err) : nullptr;
  if (bi && U_SUCCESS(err)) ubrk_setUText(bi, ut, &err);
  if (bi && U_SUCCESS(err)) {
    for (int32_t p = ubrk_next(bi); p != UBRK_DONE; p = ubrk_next(bi)) out.push_back(size_t(p));
  }
  // The iterator refers to the UText, so it is closed first.
  if (bi) ubrk_close(bi);
  if (ut) utext_close(ut);
  // If ICU fails, the end is the sole break, and DrawText then splits the text by characters where
  // it has to. The check on the last entry avoids listing the end twice.
  if (out.empty() || out.back() != text.size()) out.push_back(text.size());
  return out;
}

// ---- Formatted text -------------------------------------------------------------------------

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

struct Line {
  std::string text;
  int width = 0;
  // Counted from the start of this line's text, not of the whole string; npos means no underline
  // here.
  size_t underline = std::string::npos;  // byte offset of the prefixed character
};

}  // namespace

int DrawText(HDC h, const char* text, int length, RECT* rect, UINT format) {
  auto dc = lookup_dc(h);
  if (!dc || !rect || (!text && length != 0)) return 0;
  auto font = font_of(*dc);
  const FontMetrics& m = font->metrics();
  std::string_view source = view_of(text, length);

  // "&x" marks x; "&&" is "&".
  std::string shown;
  size_t underline = std::string::npos;
  if (format & DT_NOPREFIX) {
    shown.assign(source);
  } else {
    // "&File" is shown as "File" with the underline at 0, and "A&&B" as "A&B" without one. The
    // first mark wins, and a lone "&" at the very end is kept. The offset refers to shown, since
    // the removed signs shift everything after them.
    for (size_t i = 0; i < source.size(); ++i) {
      if (source[i] == '&' && i + 1 < source.size()) {
        ++i;
        if (source[i] != '&' && underline == std::string::npos) underline = shown.size();
      }
      shown += source[i];
    }
    // The signs have been stripped by now, so hiding the prefix just drops the underline.
    if (format & DT_HIDEPREFIX) underline = std::string::npos;
  }

  RECT box = dc->to_device_rect(*rect);
  int max_w = box.right - box.left;
  int extra = dc->to_device_dx(dc->s.char_extra);
  int line_h = m.height + ((format & DT_EXTERNALLEADING) ? m.external_leading : 0);
  bool expand = format & DT_EXPANDTABS;
  // With DT_TABSTOP, bits 8 to 15 of format carry the characters per tab. A value of 4 with an
  // average width of 7 pixels makes a stop every 28.
  int tab_chars = (format & DT_TABSTOP) ? int((format >> 8) & 0xFF) : 8;
  Tabs tabs;
  tabs.every = std::max(1, tab_chars) * m.average_width;
  // Measures from position 0 with the tab origin at 0. The drawing loop moves both to the line's
  // left edge, so the widths agree. As tabs is captured by reference, this must not be called once
  // that loop has changed the origin.
  auto measure = [&](std::string_view s) {
    return layout(*font, s, extra, nullptr, nullptr, expand ? &tabs : nullptr).width;
  };

  // Paragraphs, then lines.
  std::vector<Line> lines;
  auto add_line = [&](size_t from, size_t to) {
    Line l;
    l.text = shown.substr(from, to - from);
    // A marked character that falls among trimmed blanks belongs to no line, and its underline is
    // then not drawn.
    if (underline != std::string::npos && underline >= from && underline < to)
      l.underline = underline - from;
    lines.push_back(std::move(l));
  };
  std::vector<std::pair<size_t, size_t>> paragraphs;
  if (format & DT_SINGLELINE) {
    paragraphs.push_back({0, shown.size()});
  } else {
    size_t start = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] != '\r' && shown[i] != '\n') continue;
      paragraphs.push_back({start, i});
      // A CR LF pair ends one paragraph, not two: "a\r\nb" gives {0,1} and {3,4}. A line end at
      // the very end of the text leaves an empty last paragraph, which counts as a line.
      if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') ++i;
      start = i + 1;
    }
    paragraphs.push_back({start, shown.size()});
  }
  bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  for (auto [from, to] : paragraphs) {
    if (!wrap) {
      add_line(from, to);
      continue;
    }
    // Offsets into para start at 0, so from is added back when a line is cut out of shown.
    std::string_view para(shown.data() + from, to - from);
    std::vector<size_t> breaks = platform::gdi::line_break_points(para);
    auto trimmed = [&](size_t a, size_t b) {
      while (b > a && is_space(para[b - 1])) --b;
      return b;
    };
    size_t line_start = 0;
    while (line_start < para.size()) {
      // The longest run of whole segments that fits without its trailing blanks.
      size_t best = line_start, segment_end = para.size();
      for (size_t b : breaks) {
        if (b <= line_start) continue;
        // Until something fits, this records the end of the first segment, which bounds the split
        // by characters below.
        if (best == line_start) segment_end = b;
        // Trailing blanks are left out of the measure, so a space after the last word does not
        // push that word down. For "aa bb cc" with breaks 3, 6 and 8 and room for "aa bb", best
        // ends at 6.
        if (measure(para.substr(line_start, trimmed(line_start, b) - line_start)) > max_w) break;
        best = b;
      }
      if (best == line_start) {
        // One word wider than the rectangle: as many of its characters as fit, at least one.
        size_t pos = line_start;
        // The first character is taken without measuring. Otherwise a rectangle narrower than one
        // character would never move line_start and the outer loop would not end.
        while (pos < segment_end) {
          size_t next = pos;
          next_char(para, next);
          if (pos > line_start && measure(para.substr(line_start, next - line_start)) > max_w)
            break;
          pos = next;
        }
        best = pos;
      }
      // The blanks are dropped from the line, but line_start moves past them, so the next line
      // does not begin with them.
      add_line(from + line_start, from + trimmed(line_start, best));
      line_start = best;
    }
    // The loop above does not run for an empty paragraph, so its blank line is added here.
    if (para.empty()) add_line(from, to);
  }

  // Ellipses for lines that do not fit.
  bool ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
  for (Line& l : lines) {
    l.width = measure(l.text);
    // The three ellipsis styles are treated alike: the end of the line is cut.
    if (!ellipsis || l.width <= max_w) continue;
    int dots = measure("...");
    std::string_view cut = l.text;
    // Drops one whole character per round. UTF-8 is decoded forwards, so each round walks from the
    // front to find where the last character starts. With 50 pixels and dots 9 wide, it stops once
    // the rest measures 41 or less; nothing may be left but the dots.
    while (!cut.empty() && measure(cut) + dots > max_w) {
      size_t pos = 0, last = 0;
      while (pos < cut.size()) {
        last = pos;
        next_char(cut, pos);
      }
      cut = cut.substr(0, last);
    }
    if (l.underline != std::string::npos && l.underline >= cut.size())
      l.underline = std::string::npos;
    // cut still points into l.text, so it is copied into a new string before l.text is replaced.
    l.text = std::string(cut) + "...";
    l.width = measure(l.text);
  }

  int total = int(lines.size()) * line_h;
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  // Nothing is drawn in this mode. The left and top edges stay, and the other two are set from the
  // widest line and the number of lines.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + logical_dx(*dc, widest);
    rect->bottom = rect->top + logical_dy(*dc, total);
    return logical_dy(*dc, total);
  }
  int top = box.top;
  // Vertical alignment applies to single-line text alone. A 16-pixel line centred in a 30-pixel
  // box starts 7 pixels down; DT_BOTTOM wins if both are given.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = box.top + (box.bottom - box.top - line_h) / 2;
    if (format & DT_BOTTOM) top = box.bottom - line_h;
  }
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : &box;
  int y = top;
  for (const Line& l : lines) {
    int left = box.left;
    if (format & DT_CENTER) left = box.left + (max_w - l.width) / 2;
    if (format & DT_RIGHT) left = box.right - l.width;
    // Tab stops count from the line's own left edge, so the origin and the start passed to
    // layout() move together.
    tabs.origin = left;
    Run run = layout(*font, l.text, extra, nullptr, nullptr, expand ? &tabs : nullptr, left);
    int baseline = y + m.ascent;
    // DT_PREFIXONLY skips the background and the text and leaves just the underline below.
    if (!(format & DT_PREFIXONLY)) {
      if (dc->s.bk_mode == OPAQUE) {
        // The cell has the font's height, not line_h, so external leading between lines is not
        // painted.
        RECT cell{left, y, left + run.width, y + m.height};
        if (clip) IntersectRect(&cell, &cell, clip);
        fill_solid(*dc, cell, dc->s.bk);
      }
      draw_run(*dc, *font, run, left, baseline, clip);
    }
    if (l.underline != std::string::npos) {
      // Adds up advances until the character at the marked byte offset, which turns a byte
      // position into a pixel position. The mark is as wide as that character's advance.
      int ux = left;
      size_t i = 0;
      while (i < run.offset.size() && run.offset[i] < l.underline) ux += run.advance[i++];
      if (i < run.advance.size()) {
        RECT u{ux, baseline + std::max(0, m.underline_pos - 1), ux + run.advance[i],
               baseline + std::max(0, m.underline_pos - 1) + m.underline_size};
        if (clip) IntersectRect(&u, &u, clip);
        fill_solid(*dc, u, dc->s.text);
      }
    }
    y += line_h;
  }
  // Measured from the top of the box to the end of the last line, so the shift from vertical
  // alignment counts: 7 pixels down plus a 16-pixel line gives 23, before conversion to logical
  // units.
  return logical_dy(*dc, y - box.top);
}

namespace platform::gdi {

// Returns the longest prefix of whole characters that fits, as a view into the caller's text,
// which must outlive it. The advances and extra spacing are those layout() uses without dx or
// tabs.
std::string_view cut_to_width(HDC h, std::string_view text, int width) {
  auto dc = lookup_dc(h);
  if (!dc) return {};
  auto font = font_of(*dc);
  int limit = std::abs(dc->to_device_dx(width)), extra = dc->to_device_dx(dc->s.char_extra);
  RealFont::Glyphs glyphs(*font);
  int x = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    char32_t c = next_char(text, next);
    x += glyphs(c).advance + extra;
    if (x > limit) break;
    // pos moves on after the check, so the character that went over the limit stays out.
    pos = next;
  }
  return text.substr(0, pos);
}

// Reports the font actually chosen at the DC's device size, which may differ from the requested
// one. On failure out is left untouched.
bool font_choice(HDC h, FontChoice* out) {
  auto dc = lookup_dc(h);
  if (!dc || !out) return false;
  auto font = font_of(*dc);
  out->family = font->family();
  out->file = font->file();
  out->synthetic_bold = font->synthetic_bold();
  out->synthetic_italic = font->synthetic_italic();
  out->em_height = font->em();
  return true;
}

}  // namespace platform::gdi
