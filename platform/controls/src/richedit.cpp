// The rich edit control: the text with a format per character, laid out in lines on
// demand (wrapping where ICU's line-breaking rules allow), painted run by run.
#include "platform/controls/richedit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "control.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/muldiv.h"
#include "platform/text.h"

namespace platform::controls::richedit {

namespace {

// One look, shared by index among the characters that have it. Equality compares every field,
// which lets format_index reuse an entry instead of adding a twin.
struct Format {
  std::string face = "MS Shell Dlg";
  LONG twips = 200;  // 10 points
  bool underline = false;
  // While this is set, drawing takes the system's window text colour and ignores color, though
  // apply still stores the colour it was given.
  bool autocolor = true;
  COLORREF color = 0;
  bool operator==(const Format&) const = default;
};

// top counts pixels from the start of the whole text, not from the first visible line, so
// scrolling needs no new layout; paint and the position methods subtract the first visible line's
// top.
struct Line {
  LONG first = 0, end = 0;  // characters [first, end), the line's break characters included
  int top = 0, height = 0, ascent = 0;
};

// Selection, lines and formats all count in characters, and at turns a character index into bytes.
// Once set_text has run, at has one entry more than fmt: "aéb" gives at {0, 1, 3, 4} and three
// formats.
struct RichModel {
  std::string text;
  std::vector<size_t> at;     // byte offset of each character, and of the end
  std::vector<uint16_t> fmt;  // each character's format; 0 is the default format
  std::vector<Format> formats{Format{}};
  LONG sel_min = 0, sel_max = 0;
  bool hide_sel = false;
  LPARAM options = 0;
  int first_line = 0;
  // the layout, made again when the text, a format or the width changed
  int laid_width = -1;
  std::vector<Line> lines;
  std::vector<int> x;  // each character's left edge within its line
  // Keyed by index into formats and owned by the model, so an entry holds good only while the
  // format at that index stays the same.
  std::map<uint16_t, HFONT> fonts;
  ~RichModel() {
    for (auto& [i, f] : fonts) DeleteObject(f);
  }
  LONG count() const { return static_cast<LONG>(fmt.size()); }
  // Must follow any change to the text or to a format. The fonts go too, because a format can be
  // altered in place under the same index. The width -1 matches no real one, as client_width gives
  // at least 1, so the next laid() lays out afresh.
  void changed() {
    laid_width = -1;
    for (auto& [i, f] : fonts) DeleteObject(f);
    fonts.clear();
  }
};

std::shared_ptr<RichModel> rich(HWND h) { return model<RichModel>(h); }

// Creates the font on first use and keeps it until changed() or the destructor deletes it, so
// callers must not delete what they get. The negative height asks for character height rather than
// cell height: 200 twips give 200 * 96 / 1440 = 13.3, rounded to -13.
HFONT font_of(RichModel& m, uint16_t i) {
  auto it = m.fonts.find(i);
  if (it != m.fonts.end()) return it->second;
  const Format& f = m.formats[i];
  // a point is 20 twips; 96 pixels to the inch of 1440 twips
  HFONT font =
      CreateFont(-MulDiv(f.twips, 96, 1440), 0, 0, 0, FW_NORMAL, FALSE, f.underline ? TRUE : FALSE,
                 FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, f.face.c_str());
  m.fonts[i] = font;
  return font;
}

bool is_break(char32_t c) { return c == '\r' || c == '\n'; }

// Replaces the text and puts every character back to format 0, with the selection and scroll
// position at the start.
void set_text(RichModel& m, std::string_view text) {
  m.text.assign(text);
  m.at.clear();
  for (size_t pos = 0; pos < m.text.size();) {
    m.at.push_back(pos);
    // Moves pos on to the start of the next character, which is what ends the loop.
    platform::text::next_utf8(m.text, pos);
  }
  // The extra entry for the end lets the bytes of character i always be at[i] up to at[i + 1], the
  // last character included.
  m.at.push_back(m.text.size());
  m.fmt.assign(m.at.size() - 1, 0);
  // Keeps entry 0, so a default format set earlier outlives the new text; the other entries have
  // no users left.
  m.formats.resize(1);
  m.sel_min = m.sel_max = 0;
  m.first_line = 0;
  m.changed();
}

// Needs i below count(): the last entry of at is the end of the text, where there is no character
// to decode.
char32_t char_at(const RichModel& m, LONG i) {
  size_t pos = m.at[static_cast<size_t>(i)];
  return platform::text::next_utf8(m.text, pos);
}

// Lays the text out for `width` pixels.
void lay_out(RichModel& m, int width) {
  // Only the width is compared, so a change to the text or a format has to reset laid_width
  // through changed() to get past this.
  if (m.laid_width == width) return;
  m.laid_width = width;
  m.lines.clear();
  m.x.assign(static_cast<size_t>(m.count()), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<int> w(static_cast<size_t>(m.count()));
  // Indexed like formats, so add_line can look up a character's ascent and descent without
  // selecting its font again.
  std::vector<TEXTMETRIC> metrics(m.formats.size());
  for (uint16_t i = 0; i < m.formats.size(); ++i) {
    SelectObject(dc, font_of(m, i));
    GetTextMetrics(dc, &metrics[i]);
  }
  for (LONG i = 0; i < m.count(); ++i) {
    // Break characters keep width 0, so they take no room in their line and do not count against
    // the wrapping width.
    if (is_break(char_at(m, i))) continue;
    SelectObject(dc, font_of(m, m.fmt[static_cast<size_t>(i)]));
    SIZE s{};
    size_t a = m.at[static_cast<size_t>(i)];
    // Each character is measured alone, and the left edges in x are sums of these widths.
    GetTextExtentPoint32(dc, m.text.data() + a,
                         static_cast<int>(m.at[static_cast<size_t>(i) + 1] - a), &s);
    w[static_cast<size_t>(i)] = s.cx;
  }
  DeleteDC(dc);

  int top = 0;
  // Appends the line [first, end), sets its characters' left edges and moves top down by its
  // height. Ascent and descent are maximised separately so that mixed sizes share a baseline:
  // ascents 12 and 20 with descents 6 and 3 give a height of 26, not 23.
  auto add_line = [&](LONG first, LONG end) {
    Line l{first, end, top, 0, 0};
    int descent = 0, xpos = 0;
    for (LONG i = first; i < end; ++i) {
      m.x[static_cast<size_t>(i)] = xpos;
      xpos += w[static_cast<size_t>(i)];
    }
    // an empty line (or one of break characters only) is as high as the format at its start
    LONG probe_end = std::max(end, std::min<LONG>(first + 1, m.count()));
    for (LONG i = first; i < probe_end; ++i) {
      const TEXTMETRIC& tm = metrics[m.fmt[static_cast<size_t>(i)]];
      l.ascent = std::max<int>(l.ascent, tm.tmAscent);
      descent = std::max<int>(descent, tm.tmDescent);
    }
    // Reached only when first is the end of the text, where no character supplies a format, so the
    // default one gives the height.
    if (probe_end == first) {
      l.ascent = metrics[0].tmAscent;
      descent = metrics[0].tmDescent;
    }
    l.height = l.ascent + descent;
    top += l.height;
    m.lines.push_back(l);
  };

  // Each round handles one paragraph and starts the next at para_end. With "a\r\nb" the first
  // round has end 1 and para_end 3, and the second starts at 3.
  LONG start = 0;
  while (true) {
    // one paragraph: up to and including its CR, LF or CR LF
    LONG end = start;
    while (end < m.count() && !is_break(char_at(m, end))) ++end;
    LONG para_end = end;
    if (end < m.count()) {
      para_end = end + 1;
      if (char_at(m, end) == '\r' && para_end < m.count() && char_at(m, para_end) == '\n')
        ++para_end;
    }
    // where the paragraph may break, as character indexes
    std::string_view para(m.text.data() + m.at[static_cast<size_t>(start)],
                          m.at[static_cast<size_t>(end)] - m.at[static_cast<size_t>(start)]);
    std::vector<LONG> breaks;
    LONG ci = start;
    // The break points are byte offsets from the paragraph's start, while lines count characters.
    // ci carries on from the previous point, so the conversion is one pass over the paragraph.
    for (size_t b : platform::gdi::line_break_points(para)) {
      while (ci < end && m.at[static_cast<size_t>(ci)] - m.at[static_cast<size_t>(start)] < b) ++ci;
      breaks.push_back(ci);
    }
    LONG line_start = start;
    while (true) {
      auto width_of = [&](LONG a, LONG b) {
        while (b > a && char_at(m, b - 1) == ' ') --b;  // trailing blanks hang past the edge
        int sum = 0;
        for (LONG i = a; i < b; ++i) sum += w[static_cast<size_t>(i)];
        return sum;
      };
      // What is left fits, or nothing is left. The line runs to para_end rather than end, so the
      // break characters belong to the paragraph's last line.
      if (width_of(line_start, end) <= width || line_start >= end) {
        add_line(line_start, para_end);
        break;
      }
      // Takes the last break point whose text still fits. With 10-pixel characters, width 50 and
      // breaks after each blank of "aaa bbb ccc", the break at 4 measures 30 and fits, the one at
      // 8 measures 70 and does not, so the line is [0, 4).
      LONG best = line_start;
      for (LONG b : breaks) {
        if (b <= line_start) continue;
        if (width_of(line_start, b) > width) break;
        best = b;
      }
      // No break point fitted. Taking at least one character guarantees progress however narrow
      // the control is; eight 10-pixel letters in width 35 are cut after three.
      if (best == line_start) {
        // a word wider than the line: as many of its characters as fit, at least one
        best = line_start + 1;
        while (best < end && width_of(line_start, best + 1) <= width) ++best;
      }
      add_line(line_start, best);
      line_start = best;
    }
    if (para_end >= m.count()) {
      // text that ends with a line break has an empty last line after it
      if (para_end > start && end < m.count()) add_line(m.count(), m.count());
      break;
    }
    start = para_end;
  }
  if (m.lines.empty()) add_line(0, 0);
}

// At least 1, so that a control without any width still has a width that differs from the -1 of a
// discarded layout.
int client_width(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return std::max<int>(1, r.right - r.left);
}

// The way to reach the model wherever lines or x are read: it brings the layout up to date first,
// at no cost when nothing changed.
RichModel& laid(HWND h) {
  auto m = rich(h);
  lay_out(*m, client_width(h));
  return *m;
}

int line_of(const RichModel& m, LONG ch) {
  for (size_t i = 0; i < m.lines.size(); ++i)
    if (ch < m.lines[i].end) return static_cast<int>(i);
  return static_cast<int>(m.lines.size()) - 1;
}

// Gives the top left corner of ch in client coordinates, with y negative for lines scrolled off
// above. ch may equal count(), which stands for the place after the last character.
POINT pos_of(const RichModel& m, LONG ch) {
  int li = line_of(m, ch);
  const Line& l = m.lines[static_cast<size_t>(li)];
  int x = 0;
  if (ch < m.count()) {
    x = m.x[static_cast<size_t>(ch)];
  } else if (l.end > l.first) {
    // after the last character
    LONG last = l.end - 1;
    // x holds left edges only, so the place after the last character is that character's left edge
    // plus its width, measured again here.
    x = m.x[static_cast<size_t>(last)];
    if (!is_break(char_at(m, last))) {
      HDC dc = CreateCompatibleDC(nullptr);
      // The cast is needed because font_of may add to the font cache; the text and layout stay as
      // they are.
      SelectObject(dc, font_of(const_cast<RichModel&>(m), m.fmt[static_cast<size_t>(last)]));
      SIZE s{};
      size_t a = m.at[static_cast<size_t>(last)];
      GetTextExtentPoint32(dc, m.text.data() + a,
                           static_cast<int>(m.at[static_cast<size_t>(last) + 1] - a), &s);
      DeleteDC(dc);
      x += s.cx;
    }
  }
  return POINT{x, l.top - m.lines[static_cast<size_t>(m.first_line)].top};
}

// Picks the last character whose left edge is at or before the point, not the nearest edge: with
// edges 0, 10 and 20, x = 19 gives the second character. Points above or below the lines fall to
// the first or last line of the text.
LONG char_from_pos(const RichModel& m, POINT p) {
  int y = p.y + m.lines[static_cast<size_t>(m.first_line)].top;
  size_t li = 0;
  while (li + 1 < m.lines.size() && y >= m.lines[li].top + m.lines[li].height) ++li;
  const Line& l = m.lines[li];
  LONG best = l.first;
  for (LONG i = l.first; i < l.end; ++i) {
    if (is_break(char_at(m, i))) break;
    if (m.x[static_cast<size_t>(i)] <= p.x) best = i;
  }
  return best;
}

// Stores the ends in order whichever way round they come. A negative b means the end of the text,
// so (0, -1) selects everything; ends beyond the text are cut back to it.
void clamp_sel(RichModel& m, LONG a, LONG b) {
  if (a < 0) {  // no selection: the caret stays where the selection ended
    m.sel_min = m.sel_max;
    return;
  }
  if (b < 0 || b > m.count()) b = m.count();
  a = std::min(a, m.count());
  m.sel_min = std::min(a, b);
  m.sel_max = std::max(a, b);
}

// The search keeps formats free of needless entries, so giving a whole text one look adds a single
// entry. The push may move the vector, so references into formats do not survive this call.
uint16_t format_index(RichModel& m, const Format& f) {
  for (size_t i = 0; i < m.formats.size(); ++i)
    if (m.formats[i] == f) return static_cast<uint16_t>(i);
  m.formats.push_back(f);
  return static_cast<uint16_t>(m.formats.size() - 1);
}

// Changes only the fields that dwMask names, which lets a caller recolour text of mixed faces and
// sizes without flattening it. A height of zero or less is ignored.
void apply(Format& f, const CHARFORMAT& cf) {
  if (cf.dwMask & CFM_FACE)
    f.face.assign(cf.szFaceName, ::strnlen(cf.szFaceName, sizeof cf.szFaceName));
  if ((cf.dwMask & CFM_SIZE) && cf.yHeight > 0) f.twips = cf.yHeight;
  if (cf.dwMask & CFM_UNDERLINE) f.underline = (cf.dwEffects & CFE_UNDERLINE) != 0;
  if (cf.dwMask & CFM_COLOR) {
    f.autocolor = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
    f.color = cf.crTextColor;
  }
}

// Bold, italic and strikeout are in the mask without their effect bits, which reports them as
// known and off. The name is cut to leave at least one zero byte at its end.
void fill(const Format& f, CHARFORMAT* cf) {
  cf->dwMask =
      CFM_FACE | CFM_SIZE | CFM_UNDERLINE | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_STRIKEOUT;
  cf->dwEffects = (f.underline ? CFE_UNDERLINE : 0) | (f.autocolor ? CFE_AUTOCOLOR : 0);
  cf->yHeight = f.twips;
  cf->crTextColor = f.autocolor ? GetSysColor(COLOR_WINDOWTEXT) : f.color;
  std::memset(cf->szFaceName, 0, sizeof cf->szFaceName);
  std::memcpy(cf->szFaceName, f.face.data(), std::min(f.face.size(), sizeof cf->szFaceName - 1));
}

// With SCF_DEFAULT entry 0 is edited in place, so all characters still on the default format
// change with it. Otherwise each character in range gets its own format with the change merged in;
// an empty selection changes none, yet the result is still 1.
LRESULT set_format(HWND h, WPARAM scope, const CHARFORMAT* cf) {
  if (!cf) return 0;
  auto m = rich(h);
  if (scope == SCF_DEFAULT) {
    apply(m->formats[0], *cf);
  } else {
    LONG a = scope & SCF_ALL ? 0 : m->sel_min, b = scope & SCF_ALL ? m->count() : m->sel_max;
    for (LONG i = a; i < b; ++i) {
      // A copy, because other characters may share the entry and format_index may move the vector.
      Format f = m->formats[m->fmt[static_cast<size_t>(i)]];
      apply(f, *cf);
      m->fmt[static_cast<size_t>(i)] = format_index(*m, f);
    }
  }
  m->changed();
  InvalidateRect(h, nullptr, TRUE);
  return 1;
}

std::string text_between(const RichModel& m, LONG a, LONG b) {
  return m.text.substr(m.at[static_cast<size_t>(a)],
                       m.at[static_cast<size_t>(b)] - m.at[static_cast<size_t>(a)]);
}

// An empty selection returns before the clipboard is opened, so its contents stay. The size
// includes the terminating zero that CF_TEXT requires.
void copy(HWND h) {
  auto m = rich(h);
  if (m->sel_min == m->sel_max) return;
  std::string s = text_between(*m, m->sel_min, m->sel_max);
  if (!OpenClipboard(h)) return;
  EmptyClipboard();
  SetClipboardBytes(CF_TEXT, s.c_str(), s.size() + 1);
  CloseClipboard();
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  // The background is painted here because WM_ERASEBKGND is answered without erasing.
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  RichModel& m = laid(h);
  bool show_sel = !m.hide_sel && m.sel_min != m.sel_max &&
                  (GetFocus() == h || (m.options & ECO_NOHIDESEL) || (style_of(h) & ES_NOHIDESEL));
  int origin = m.lines[static_cast<size_t>(m.first_line)].top;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = nullptr;
  for (size_t li = static_cast<size_t>(m.first_line); li < m.lines.size(); ++li) {
    const Line& l = m.lines[li];
    int top = l.top - origin;
    if (top >= rc.bottom) break;
    // Splits the line where the format or the selection state changes: eight characters of one
    // format with [3, 5) selected are drawn as [0, 3), [3, 5) and [5, 8).
    for (LONG i = l.first; i < l.end;) {
      // a run of one format and one selection state, without break characters
      uint16_t f = m.fmt[static_cast<size_t>(i)];
      bool selected = show_sel && i >= m.sel_min && i < m.sel_max;
      LONG j = i;
      while (j < l.end && m.fmt[static_cast<size_t>(j)] == f && !is_break(char_at(m, j)) &&
             (show_sel && j >= m.sel_min && j < m.sel_max) == selected)
        ++j;
      if (j == i) {
        ++i;  // a break character: nothing to draw
        continue;
      }
      HGDIOBJ prev = SelectObject(dc, font_of(m, f));
      if (!old) old = prev;
      TEXTMETRIC tm;
      GetTextMetrics(dc, &tm);
      const Format& fm = m.formats[f];
      int x = m.x[static_cast<size_t>(i)];
      // Lowers smaller text to the line's common baseline: in a line of ascent 20, a run of ascent
      // 12 starts 8 pixels below the top.
      int y = top + l.ascent - tm.tmAscent;
      std::string run = text_between(m, i, j);
      if (selected) {
        SIZE s{};
        GetTextExtentPoint32(dc, run.data(), static_cast<int>(run.size()), &s);
        RECT box{x, top, x + s.cx, top + l.height};
        FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(dc, fm.autocolor ? GetSysColor(COLOR_WINDOWTEXT) : fm.color);
      }
      TextOut(dc, x, y, run.data(), static_cast<int>(run.size()));
      i = j;
    }
  }
  // The device context gets back the font it came with, so none of the model's fonts stays
  // selected in it.
  if (old) SelectObject(dc, old);
  EndPaint(h, &ps);
}

LRESULT richedit_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CREATE:
      // Fills the model from the window's own text; this also gives at its end entry, which
      // text_between needs even for an empty text.
      set_text(*rich(h), text_of(h));
      if (style_of(h) & ES_READONLY) rich(h)->options |= ECO_READONLY;
      break;
    case WM_SETTEXT: {
      // The default handling runs first and its result is returned; the model is then rebuilt from
      // the same string, with null taken as empty.
      LRESULT r = DefWindowProc(h, msg, w, l);
      set_text(*rich(h), l ? reinterpret_cast<const char*>(l) : "");
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_SIZE: rich(h)->laid_width = -1; break;
    case WM_PAINT: paint(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_COPY: copy(h); return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      RichModel& m = laid(h);
      LONG c = char_from_pos(m, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      m.sel_min = m.sel_max = c;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(h, nullptr, TRUE); break;
    case WM_VSCROLL: {
      WORD code = LOWORD(w);
      if (code == 0) SendMessage(h, EM_LINESCROLL, 0, -1);
      if (code == 1) SendMessage(h, EM_LINESCROLL, 0, 1);
      return 0;
    }
    case EM_SETSEL: {
      auto m = rich(h);
      clamp_sel(*m, static_cast<LONG>(static_cast<int32_t>(w)),
                static_cast<LONG>(static_cast<int32_t>(l)));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case EM_EXSETSEL: {
      auto m = rich(h);
      // A null range leaves the selection alone, and the current end is still returned.
      if (const auto* r = reinterpret_cast<const CHARRANGE*>(l)) clamp_sel(*m, r->cpMin, r->cpMax);
      InvalidateRect(h, nullptr, TRUE);
      return m->sel_max;
    }
    case EM_GETSEL: {
      auto m = rich(h);
      if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(m->sel_min);
      if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(m->sel_max);
      // The packed result has 16 bits for each end, so larger values are held at 65535; the
      // pointers receive the full values.
      return MAKELONG(static_cast<WORD>(std::min<LONG>(m->sel_min, 0xFFFF)),
                      static_cast<WORD>(std::min<LONG>(m->sel_max, 0xFFFF)));
    }
    case EM_EXGETSEL: {
      auto m = rich(h);
      if (auto* r = reinterpret_cast<CHARRANGE*>(l)) *r = CHARRANGE{m->sel_min, m->sel_max};
      return 0;
    }
    case EM_GETSELTEXT: {
      auto m = rich(h);
      return copy_out(text_between(*m, m->sel_min, m->sel_max), l, 0);
    }
    case EM_HIDESELECTION:
      rich(h)->hide_sel = w != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_SETCHARFORMAT: return set_format(h, w, reinterpret_cast<const CHARFORMAT*>(l));
    case EM_GETCHARFORMAT: {
      auto m = rich(h);
      auto* cf = reinterpret_cast<CHARFORMAT*>(l);
      if (!cf) return 0;
      // Reports the format of the first selected character only, even for a mixed selection. At
      // the end of the text there is no such character, so the default format stands in.
      uint16_t f = (w == SCF_DEFAULT || m->sel_min >= m->count())
                       ? 0
                       : m->fmt[static_cast<size_t>(m->sel_min)];
      fill(m->formats[f], cf);
      return static_cast<LRESULT>(cf->dwMask);
    }
    case EM_SETOPTIONS: {
      auto m = rich(h);
      switch (w) {
        case ECOOP_SET: m->options = l; break;
        case ECOOP_OR: m->options |= l; break;
        case ECOOP_AND: m->options &= l; break;
        case ECOOP_XOR: m->options ^= l; break;
        default: break;
      }
      // The read-only option is mirrored in the window style, so code that looks at either sees
      // the same state; WM_CREATE carries it the other way.
      LONG_PTR style = GetWindowLongPtr(h, GWL_STYLE);
      SetWindowLongPtr(
          h, GWL_STYLE,
          (m->options & ECO_READONLY) ? (style | ES_READONLY) : (style & ~LONG_PTR{ES_READONLY}));
      return m->options;
    }
    case EM_GETOPTIONS: return rich(h)->options;
    case EM_SETREADONLY:
      // Going through the OR and AND operations touches only the read-only bit and keeps the style
      // in step.
      SendMessage(h, EM_SETOPTIONS, w ? ECOOP_OR : ECOOP_AND, w ? ECO_READONLY : ~ECO_READONLY);
      return TRUE;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(laid(h).lines.size());
    case EM_GETFIRSTVISIBLELINE: return laid(h).first_line;
    case EM_LINESCROLL: {
      RichModel& m = laid(h);
      int to =
          std::clamp(m.first_line + static_cast<int>(l), 0, static_cast<int>(m.lines.size()) - 1);
      if (to != m.first_line) {
        m.first_line = to;
        InvalidateRect(h, nullptr, TRUE);
      }
      return TRUE;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
      RichModel& m = laid(h);
      LONG c = static_cast<LONG>(
          static_cast<int32_t>(msg == EM_LINEFROMCHAR ? w : static_cast<WPARAM>(l)));
      // A negative index asks about the line where the selection starts; one beyond the text gives
      // the last line.
      if (c < 0) c = m.sel_min;
      return line_of(m, std::min(c, m.count()));
    }
    case EM_LINEINDEX: {
      RichModel& m = laid(h);
      int li = static_cast<int>(static_cast<int32_t>(w));
      if (li < 0) li = line_of(m, m.sel_min);
      return li < static_cast<int>(m.lines.size()) ? m.lines[static_cast<size_t>(li)].first : -1;
    }
    case EM_POSFROMCHAR: {
      RichModel& m = laid(h);
      auto* pt = reinterpret_cast<POINT*>(w);
      LONG c = static_cast<LONG>(static_cast<int32_t>(l));
      // An index equal to count() is allowed, since pos_of can place the end of the text.
      if (!pt || c < 0 || c > m.count()) return -1;
      *pt = pos_of(m, c);
      return 0;
    }
    case EM_CHARFROMPOS: {
      const auto* pt = reinterpret_cast<const POINT*>(l);
      return pt ? char_from_pos(laid(h), *pt) : -1;
    }
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

[[maybe_unused]] const bool richedit_registered =
    (platform::ui::register_system_class(RICHEDIT_CLASS, richedit_proc, 0), true);

}  // namespace platform::controls::richedit
