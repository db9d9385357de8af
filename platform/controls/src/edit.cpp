// The edit control as a state model: text, selection, limit in bytes of the multibyte
// form, read-only; every change notifies the parent with EN_CHANGE.
#include "platform/controls/edit.h"

#include <algorithm>

#include <cstring>
#include <optional>
#include <vector>

#include "control.h"
#include "edit_model.h"
#include "paint.h"
#include "platform/clipboard.h"
#include "platform/controls/input.h"
#include "platform/gdi.h"
#include "platform/text.h"

namespace platform::controls {

namespace {

// The model holds byte offsets while the text itself belongs to the window, so offsets can outlive
// the text they were taken from. Callers clamp before using them in substr: with 3 bytes of text,
// a selection of 5 to 7 becomes 3 to 3.
void clamp_sel(EditModel& m, const std::string& text) {
  m.sel_start = std::min(m.sel_start, text.size());
  m.sel_end = std::min(m.sel_end, text.size());
}

// Replaces the selection with `in`, cut so the text stays within the limit; false when
// nothing could be inserted of a non-empty `in`.
bool replace_sel(EditModel& m, std::string& text, std::string in, bool* truncated) {
  clamp_sel(m, text);
  // The anchor may lie after the caret, as after Shift+Left, so the range is put in order here and
  // the model's own order is left alone.
  size_t a = std::min(m.sel_start, m.sel_end), b = std::max(m.sel_start, m.sel_end);
  std::string rest = text.substr(0, a) + text.substr(b);
  size_t used = platform::text::cp932_length(rest);
  // Offsets count UTF-8 bytes but the limit counts cp932 bytes. With a limit of 10 and 8 bytes
  // used outside the selection, room is 2, enough for one double-byte character. The test comes
  // first because the sizes are unsigned and WM_SETTEXT can store text already over the limit.
  size_t room = used >= m.limit ? 0 : m.limit - used;
  std::string fit = platform::text::cut_cp932(in, room);
  *truncated = fit.size() < in.size();
  text = text.substr(0, a) + fit + text.substr(b);
  m.sel_start = m.sel_end = a + fit.size();
  m.modified = true;
  // An empty `in` is a plain deletion and counts as success, so false means that not even one
  // character fitted.
  return !fit.empty() || in.empty();
}

// Keeps the text before a change for EM_UNDO; a change of the same run as the last one
// (another typed character, another deletion) keeps the state before the run.
void remember(EditModel& m, const std::string& text, int run) {
  // Run 0 never joins an earlier change, 1 is typing and 2 is deletion by key. The can_undo test
  // makes a continuing run take a fresh snapshot once the undo state has been dropped.
  if (run != 0 && run == m.run && m.can_undo) return;
  m.undo_text = text;
  m.undo_start = m.sel_start;
  m.undo_end = m.sel_end;
  m.can_undo = true;
  m.run = run;
}

// The character before or after position p, whole (a line break "\r\n" is one).
size_t prev_char(const std::string& t, size_t p) {
  if (p == 0) return 0;
  // In "a\r\nb" the position before 3 is 1, so the caret cannot stop between the two bytes of the
  // break.
  if (p >= 2 && t[p - 1] == '\n' && t[p - 2] == '\r') return p - 2;
  --p;
  while (p > 0 && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) --p;
  return p;
}

// Counterpart of prev_char: a "\r\n" pair is stepped over as one, otherwise the lead byte and its
// continuation bytes (10xxxxxx). It also cuts overlong words in the layout and steps through a
// line in char_at.
size_t next_char(const std::string& t, size_t p) {
  if (p >= t.size()) return t.size();
  if (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n') return p + 2;
  ++p;
  while (p < t.size() && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) ++p;
  return p;
}

}  // namespace

// Applies the messages that change or report text, selection and undo. The text is copied out,
// edited, and written back with set_text_raw before the parent is notified, so a handler reads the
// new text. The caller supplies the notification codes, and must bring the caret into view
// afterwards.
LRESULT edit_common(HWND h, EditModel& m, UINT msg, WPARAM w, LPARAM l, bool* handled,
                    WORD change_code, WORD maxtext_code) {
  *handled = true;
  switch (msg) {
    case EM_GETSEL: {
      std::string t = text_of(h);
      clamp_sel(m, t);
      // Either pointer may be null. The packed result keeps 16 bits of each end, so positions
      // above 65535 come back whole through the pointers alone.
      if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(m.sel_start);
      if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(m.sel_end);
      return MAKELONG(static_cast<WORD>(m.sel_start), static_cast<WORD>(m.sel_end));
    }
    case EM_SETSEL: {
      std::string t = text_of(h);
      // Narrowing to 32 bits first makes -1 read as negative whatever the width of WPARAM and
      // LPARAM.
      auto s = static_cast<int64_t>(static_cast<int32_t>(w)),
           e = static_cast<int64_t>(static_cast<int32_t>(l));
      if (s < 0) {
        m.sel_start = m.sel_end = t.size();
        return TRUE;
      }
      // A negative end means the end of the text, so 0 and -1 select everything.
      if (e < 0) e = static_cast<int64_t>(t.size());
      m.sel_start = static_cast<size_t>(s);
      m.sel_end = static_cast<size_t>(e);
      clamp_sel(m, t);
      // Ends the run, so a character typed at the new place gets its own undo step.
      m.run = 0;
      return TRUE;
    }
    // Zero asks for the largest limit. Text already longer than a new limit stays as it is; the
    // limit is applied when something is inserted.
    case EM_LIMITTEXT: m.limit = w ? static_cast<size_t>(w) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(m.limit);
    case EM_GETMODIFY: return m.modified ? TRUE : FALSE;
    case EM_SETMODIFY: m.modified = w != 0; return 0;
    // Read-only is not tested here, so a program can still insert into a read-only edit; the Enter
    // key's path tests it before sending this message.
    case EM_REPLACESEL: {
      std::string t = text_of(h);
      // wParam says whether the replacement may be undone
      if (w)
        remember(m, t, 0);
      else
        m.can_undo = false;
      bool cut;
      // A null pointer is treated as empty text, which deletes the selection.
      replace_sel(m, t, l ? reinterpret_cast<const char*>(l) : "", &cut);
      set_text_raw(h, t);
      if (cut) notify(h, maxtext_code);
      notify(h, change_code);
      return 0;
    }
    case WM_SETTEXT: {
      // The text is stored whatever its length, without regard to the limit. The undo state is
      // dropped below because it describes the text being replaced.
      set_text_raw(h, l ? reinterpret_cast<const char*>(l) : "");
      m.sel_start = m.sel_end = 0;
      m.modified = false;
      m.can_undo = false;
      notify(h, change_code);
      return TRUE;
    }
    case WM_COPY:
    case WM_CUT:
    case WM_CLEAR: {
      std::string t = text_of(h);
      clamp_sel(m, t);
      size_t a = std::min(m.sel_start, m.sel_end), b = std::max(m.sel_start, m.sel_end);
      // With nothing selected the clipboard keeps what it had.
      if (a == b) return 0;
      if (msg != WM_CLEAR && !(style_of(h) & ES_PASSWORD)) {
        // the selection as the clipboard's text, ended by a NUL
        std::string sel = t.substr(a, b - a);
        if (OpenClipboard(h)) {
          EmptyClipboard();
          SetClipboardBytes(CF_TEXT, sel.c_str(), sel.size() + 1);
          CloseClipboard();
        }
      }
      // The copy is already made at this point, so WM_CUT on a read-only edit acts as WM_COPY.
      if (msg == WM_COPY || (style_of(h) & ES_READONLY)) return 0;
      remember(m, t, 0);
      bool cut;
      replace_sel(m, t, "", &cut);
      set_text_raw(h, t);
      m.modified = true;
      notify(h, change_code);
      return 0;
    }
    case WM_PASTE: {
      if (style_of(h) & ES_READONLY) return 0;
      std::optional<std::vector<uint8_t>> block;
      if (OpenClipboard(h)) {
        block = GetClipboardBytes(CF_TEXT);
        // Closed before the text changes, so the parent can open the clipboard itself while
        // handling the notices sent below.
        CloseClipboard();
      }
      if (!block) return 0;
      std::string in(block->begin(), block->end());
      // A block may carry bytes after its terminator. One without a terminator also works, since
      // c_str() supplies its own.
      in.resize(std::strlen(in.c_str()));  // up to its NUL
      std::string t = text_of(h);
      remember(m, t, 0);
      bool cut;
      replace_sel(m, t, in, &cut);
      set_text_raw(h, t);
      m.modified = true;
      if (cut) notify(h, maxtext_code);
      notify(h, change_code);
      return 0;
    }
    case EM_CANUNDO: return m.can_undo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: m.can_undo = false; return 0;
    case EM_UNDO:
    case WM_UNDO: {
      // the text goes back to before the last change; undoing again brings the change back
      if (!m.can_undo || (style_of(h) & ES_READONLY)) return FALSE;
      std::string t = text_of(h);
      // Swapping, not copying, is what makes undo reversible: with "abc" shown and "ab" kept, the
      // edit shows "ab" and keeps "abc" for the next undo. The selection ends are exchanged the
      // same way.
      std::swap(t, m.undo_text);
      std::swap(m.sel_start, m.undo_start);
      std::swap(m.sel_end, m.undo_end);
      // Without this, typing after an undo could join the old run and skip its snapshot.
      m.run = 0;
      m.modified = true;
      set_text_raw(h, t);
      clamp_sel(m, t);
      notify(h, change_code);
      return TRUE;
    }
    case WM_KEYDOWN: {
      // the clipboard's keys and undo
      if (GetKeyState(VK_CONTROL) < 0) {
        UINT to = w == 'X'   ? WM_CUT
                  : w == 'C' ? WM_COPY
                  : w == 'V' ? WM_PASTE
                  : w == 'Z' ? WM_UNDO
                             : 0;
        if (to) {
          // Sent to the window instead of handled in place, so the shortcut takes the same route
          // through edit_proc as the message from a program, including the scroll to the caret.
          SendMessage(h, to, 0, 0);
          return 0;
        }
      }
      // the caret's keys: a character left or right, the line's start or end; with Shift
      // the selection grows from where it was anchored
      std::string t = text_of(h);
      clamp_sel(m, t);
      bool shift = GetKeyState(VK_SHIFT) < 0;
      // sel_end is the moving end, where the caret stands; sel_start is the anchor.
      size_t at = m.sel_end, to;
      // The search starts one byte before the caret, so a break right at the caret does not count
      // as behind it; at 0 that subtraction would wrap. In "ab\r\ncd" with the caret at 5, the
      // line runs from 4 to 6. Lines here end at '\n' and not at wrap points, so Home and End work
      // on the whole paragraph.
      size_t line_start = at == 0 ? std::string::npos : t.rfind('\n', at - 1);
      line_start = line_start == std::string::npos ? 0 : line_start + 1;
      size_t line_end = t.find('\n', at);
      if (line_end == std::string::npos) line_end = t.size();
      if (line_end > line_start && t[line_end - 1] == '\r') --line_end;
      switch (w) {
        case VK_LEFT:
          // Without Shift, a selection collapses to its left edge and the caret does not go a
          // further character.
          to = (!shift && m.sel_start != m.sel_end) ? std::min(m.sel_start, m.sel_end)
                                                    : prev_char(t, at);
          break;
        case VK_RIGHT:
          to = (!shift && m.sel_start != m.sel_end) ? std::max(m.sel_start, m.sel_end)
                                                    : next_char(t, at);
          break;
        case VK_HOME: to = line_start; break;
        case VK_END: to = line_end; break;
        case VK_DELETE: {
          if (style_of(h) & ES_READONLY) return 0;
          if (m.sel_start == m.sel_end) {
            if (at >= t.size()) return 0;
            // Selects the character ahead, so one call of replace_sel serves both cases.
            m.sel_end = next_char(t, at);
          }
          // Backspace uses the same run number, so a mixed series of both keys is undone in one
          // step.
          remember(m, t, 2);
          bool cut;
          replace_sel(m, t, "", &cut);
          set_text_raw(h, t);
          notify(h, change_code);
          InvalidateRect(h, nullptr, FALSE);
          return 0;
        }
        default: *handled = false; return 0;
      }
      m.sel_end = to;
      if (!shift) m.sel_start = to;
      m.run = 0;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_CHAR: {
      if (style_of(h) & ES_READONLY) return 0;
      std::string t = text_of(h);
      char32_t c = static_cast<char32_t>(w);  // a character (code point)
      if (c == VK_BACK) {
        clamp_sel(m, t);
        // At the very start there is nothing to delete; leaving here avoids an undo snapshot and a
        // change notice for nothing.
        if (m.sel_start == m.sel_end && m.sel_start == 0) return 0;
        remember(m, t, 2);
        if (m.sel_start == m.sel_end && m.sel_start > 0) {
          size_t p = m.sel_start - 1;
          while (p > 0 && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) --p;
          m.sel_start = p;
        }
        bool cut;
        replace_sel(m, t, "", &cut);
      } else if (c >= 0x20) {
        // The digit test covers typed characters; WM_PASTE and EM_REPLACESEL do not pass through
        // it.
        if ((style_of(h) & ES_NUMBER) && (c < '0' || c > '9')) return 0;
        std::string ch;
        platform::text::append_utf8(ch, c);
        // a typed character over a selection starts a new change
        remember(m, t, m.sel_start == m.sel_end ? 1 : 0);
        // remember(…, 0) forced a snapshot with the selected text in it; setting the run to 1 lets
        // the next characters join. Select "bc" in "abc", type x and y, and one undo brings back
        // "abc".
        if (m.run == 0) m.run = 1;
        bool cut;
        if (!replace_sel(m, t, ch, &cut)) {
          // The edited text is a local copy, so returning here leaves the window's text as it was,
          // and the parent gets the limit notice without a change notice.
          notify(h, maxtext_code);
          return 0;
        }
      } else {
        // Other control characters are swallowed, which is why view_message must see the Enter of
        // a multi-line edit first.
        return 0;
      }
      set_text_raw(h, t);
      notify(h, change_code);
      return 0;
    }
  }
  *handled = false;
  return 0;
}

// ---- The view ----

EditView::EditView(HWND h, const EditModel& m, HDC dc) : h_(h), dc_(dc), m_(m) {
  // A DC passed in is used as it stands, so its caller must already have selected the control's
  // font; otherwise the measured widths would not match the drawn text.
  if (!dc_) {
    dc_ = GetDC(h);
    own_dc_ = true;
    if (HFONT f = control_font(h)) old_font_ = SelectObject(dc_, f);
  }
  GetClientRect(h, &rc_);
  TEXTMETRIC tm{};
  GetTextMetrics(dc_, &tm);
  // At least 1, because the line height is a divisor in visible_lines and char_at.
  line_h_ = std::max(1, static_cast<int>(tm.tmHeight));
  text_ = text_of(h);
  DWORD style = style_of(h);
  multi_ = (style & ES_MULTILINE) != 0;
  if (!multi_) {
    // One line spans the whole text, even empty text. Both kinds of edit leave at least one entry
    // in lines_, which char_at and x_of rely on.
    lines_.push_back(EditLine{0, text_.size(), text_.size()});
    return;
  }
  bool wrap = !(style & ES_AUTOHSCROLL);
  // Leaves a pixel free on each side; x_of starts the text at 1.
  int max_w = std::max<int>(1, rc_.right - 2);
  size_t from = 0;
  while (true) {
    // Each pass takes one paragraph. "\r\n", a lone '\r' and a lone '\n' each end it; `to` is
    // where its text stops and `next` where the following one starts.
    size_t to = text_.find_first_of("\r\n", from);
    size_t next = to;
    if (to != std::string::npos)
      next =
          (text_[to] == '\r' && to + 1 < text_.size() && text_[to + 1] == '\n') ? to + 2 : to + 1;
    else
      to = next = text_.size();
    // the paragraph [from, to): as many whole words on a line as fit (trailing blanks
    // do not count), a word wider than the line cut between characters
    size_t line_start = from;
    if (wrap && to > from) {
      std::vector<size_t> breaks =
          platform::gdi::line_break_points(std::string_view(text_).substr(from, to - from));
      auto trimmed = [&](size_t a, size_t b) {
        while (b > a && (text_[b - 1] == ' ' || text_[b - 1] == '\t')) --b;
        return b;
      };
      // Takes the last break point whose trimmed text fits. If a line holds 5 characters and "ab
      // cd ef" can break at 3, 6 and 8, then "ab cd " ends at 6, its blank not measured, and "ef"
      // is left for the push after the loop.
      while (line_start < to) {
        size_t best = line_start, segment_end = to;
        for (size_t rel : breaks) {
          size_t b = from + rel;
          if (b <= line_start) continue;
          // The first break past the line's start bounds the word, so the character cut below does
          // not run into the next word.
          if (best == line_start) segment_end = b;
          if (width(line_start, trimmed(line_start, b)) > max_w) break;
          best = b;
        }
        if (best == line_start) {
          size_t pos = line_start;
          while (pos < segment_end) {
            size_t n = next_char(text_, pos);
            // The first character is accepted even if it is wider than the window; otherwise the
            // line would stay empty and the loop would never advance.
            if (pos > line_start && width(line_start, n) > max_w) break;
            pos = n;
          }
          best = pos;
        }
        if (best >= to) break;
        lines_.push_back(EditLine{line_start, best, best});
        line_start = best;
      }
    }
    lines_.push_back(EditLine{line_start, to, next});
    // True when the text ended without a break. "a\r\n" goes on instead and gets a second, empty
    // line at 3, so the caret has somewhere to stand after the break.
    if (next >= text_.size() && to == next) break;
    from = next;
    if (from >= text_.size()) {
      lines_.push_back(EditLine{from, from, from});  // the empty line after a final break
      break;
    }
  }
}

// The old font goes back before the release, and a DC passed in by the caller is neither changed
// nor released.
EditView::~EditView() {
  if (!own_dc_) return;
  if (old_font_) SelectObject(dc_, old_font_);
  ReleaseDC(h_, dc_);
}

int EditView::visible_lines() const { return std::max(1, static_cast<int>(rc_.bottom) / line_h_); }

size_t EditView::line_of(size_t pos) const {
  auto it = std::upper_bound(lines_.begin(), lines_.end(), pos,
                             [](size_t p, const EditLine& l) { return p < l.start; });
  size_t i = it == lines_.begin() ? 0 : static_cast<size_t>(it - lines_.begin()) - 1;
  // a wrapped line's end is the next line's start: the caret there goes on the next line
  return i;
}

int EditView::line_top(size_t i) const {
  if (!multi_) return (rc_.bottom - line_h_) / 2;
  return (static_cast<int>(i) - m_.first_line) * line_h_;
}

int EditView::width(size_t from, size_t to) const {
  if (to <= from) return 0;
  SIZE sz{};
  GetTextExtentPoint32(dc_, text_.data() + from, static_cast<int>(to - from), &sz);
  return sz.cx;
}

int EditView::x_of(size_t line, size_t pos) const {
  const EditLine& l = lines_[std::min(line, lines_.size() - 1)];
  // Clamping puts a position inside a line break at the end of the visible text.
  return 1 - m_.scroll_x + width(l.start, std::clamp(pos, l.start, l.end));
}

size_t EditView::char_at(POINT p) const {
  // Division truncates toward zero, so y = -3 would land on the first row; -1 picks the line above
  // the view, which lets a drag past the top edge scroll upward.
  int row = multi_ ? m_.first_line + (p.y >= 0 ? p.y / line_h_ : -1) : 0;
  const EditLine& l =
      lines_[static_cast<size_t>(std::clamp(row, 0, static_cast<int>(lines_.size()) - 1))];
  size_t line = static_cast<size_t>(&l - lines_.data());
  size_t pos = l.start;
  int x = x_of(line, pos);
  while (pos < l.end) {
    size_t n = next_char(text_, pos);
    if (n > l.end) break;
    int nx = x_of(line, n);
    // For a character from x 10 to 17 the middle is 14: a click at 13 lands before it, one at 14
    // after it.
    if (p.x < (x + nx + 1) / 2) break;  // nearer the character's left edge
    pos = n;
    x = nx;
  }
  return pos;
}

namespace {

// ---- What the edit shows: scrolled so the caret is in view, the bar, the caret ----

constexpr int kWheelLines = 3;

void update_bar(HWND h, EditModel& m, const EditView& v) {
  // updating_bar stops re-entry: changing the bar can resize the client area, and WM_SIZE leads
  // back here through follow.
  if (!v.multiline() || !(style_of(h) & WS_VSCROLL) || m.updating_bar) return;
  m.updating_bar = true;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // The maximum is inclusive, so 10 lines give 0 to 9.
  si.nMax = static_cast<int>(v.lines().size()) - 1;
  si.nPage = static_cast<UINT>(v.visible_lines());
  si.nPos = m.first_line;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  m.updating_bar = false;
}

// Brings the caret into view when `to_caret` (a quarter of the width at a time sideways),
// keeps the view within the text, the bar with it, and the caret where it is drawn.
void follow(HWND h, EditModel& m, bool to_caret) {
  EditView v(h, m);
  const std::string& t = v.text();
  size_t pos = std::min(m.sel_end, t.size());
  size_t li = v.line_of(pos);
  const EditLine& l = v.lines()[li];
  int first = m.first_line, sx = m.scroll_x;
  int n = static_cast<int>(v.lines().size()), shown = v.visible_lines();
  if (v.multiline() && to_caret) {
    if (static_cast<int>(li) < first)
      first = static_cast<int>(li);
    else if (static_cast<int>(li) >= first + shown)
      first = static_cast<int>(li) - shown + 1;
  }
  first = std::clamp(first, 0, std::max(0, n - shown));
  if (!v.multiline() || (style_of(h) & ES_AUTOHSCROLL)) {
    int w = std::max<int>(1, v.client().right - 2);
    int x = v.width(l.start, pos);
    // With w = 100, sx = 0 and the caret at 150, sx first becomes 76. If the line ends at 150, the
    // clamp below reduces it to 51, which puts the caret at the right edge.
    if (to_caret) {
      if (x < sx)
        sx = std::max(0, x - w / 4);
      else if (x > sx + w - 1)
        sx = x - w + 1 + w / 4;
    }
    // no room left empty at the right while text lies hidden at the left
    int widest = v.width(l.start, l.end);
    // Just the caret's line is measured. When not following the caret, the present scroll is
    // allowed to stand, since other lines may be longer.
    sx = std::clamp(sx, 0, std::max({0, widest - (w - 1), to_caret ? 0 : sx}));
  } else {
    // Wrapped lines fit the width, so there is nothing to scroll sideways.
    sx = 0;
  }
  if (first != m.first_line || sx != m.scroll_x) {
    m.first_line = first;
    m.scroll_x = sx;
    InvalidateRect(h, nullptr, FALSE);
  }
  update_bar(h, m, v);
  // The caret exists while the edit has the focus: WM_SETFOCUS creates it and WM_KILLFOCUS
  // destroys it.
  if (GetFocus() == h) SetCaretPos(v.x_of(li, pos), v.line_top(li));
}

void make_caret(HWND h, EditModel& m) {
  EditView v(h, m);
  CreateCaret(h, nullptr, 1, v.line_height());
  // Placed before it is shown, so it does not appear at a stale position.
  follow(h, m, true);
  ShowCaret(h);
}

// The caret moved by the user to `pos`: with `extend` the selection grows from its anchor.
void move_caret(HWND h, EditModel& m, size_t pos, bool extend) {
  // Nothing would change, so the undo run and the drawing are left alone. A plain click on the
  // caret's own position still goes on when there is a selection to collapse.
  if (pos == m.sel_end && (extend || m.sel_start == pos)) return;
  m.sel_end = pos;
  if (!extend) m.sel_start = pos;
  m.run = 0;
  InvalidateRect(h, nullptr, FALSE);
}

void scroll_lines(HWND h, EditModel& m, int first) {
  EditView v(h, m);
  int n = static_cast<int>(v.lines().size());
  first = std::clamp(first, 0, std::max(0, n - v.visible_lines()));
  if (first != m.first_line) {
    m.first_line = first;
    InvalidateRect(h, nullptr, FALSE);
  }
  // Passing false keeps the view where the user scrolled it, even with the caret out of sight.
  follow(h, m, false);
}

// The messages of the view: lines, positions, scrolling, the mouse, Up/Down/Page keys and
// the Enter of a multi-line edit. *handled false for any other message.
LRESULT view_message(HWND h, EditModel& m, UINT msg, WPARAM w, LPARAM l, bool* handled) {
  *handled = true;
  bool multi = (style_of(h) & ES_MULTILINE) != 0;
  switch (msg) {
    case EM_GETLINECOUNT: return static_cast<LRESULT>(EditView(h, m).lines().size());
    case EM_LINEFROMCHAR: {
      EditView v(h, m);
      auto c = static_cast<int32_t>(w);
      size_t pos = c < 0 ? std::min(m.sel_start, m.sel_end)
                         : std::min(static_cast<size_t>(c), v.text().size());
      return static_cast<LRESULT>(v.line_of(pos));
    }
    case EM_LINEINDEX: {
      EditView v(h, m);
      auto line = static_cast<int32_t>(w);
      // A negative index means the caret's line; one past the last line gives -1.
      size_t i =
          line < 0 ? v.line_of(std::min(m.sel_end, v.text().size())) : static_cast<size_t>(line);
      return i < v.lines().size() ? static_cast<LRESULT>(v.lines()[i].start) : -1;
    }
    // The parameter is a character position, not a line number. The break is not counted: in
    // "ab\r\ncd", position 5 gives 2.
    case EM_LINELENGTH: {
      EditView v(h, m);
      auto c = static_cast<int32_t>(w);
      size_t pos = c < 0 ? std::min(m.sel_start, m.sel_end) : static_cast<size_t>(c);
      if (pos > v.text().size()) return 0;
      const EditLine& line = v.lines()[v.line_of(pos)];
      return static_cast<LRESULT>(line.end - line.start);
    }
    case EM_POSFROMCHAR: {
      EditView v(h, m);
      if (w > v.text().size()) return -1;
      size_t li = v.line_of(w);
      return MAKELONG(static_cast<WORD>(v.x_of(li, w)), static_cast<WORD>(v.line_top(li)));
    }
    case EM_CHARFROMPOS: {
      EditView v(h, m);
      size_t pos = v.char_at(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      return MAKELONG(static_cast<WORD>(pos), static_cast<WORD>(v.line_of(pos)));
    }
    case EM_GETFIRSTVISIBLELINE: {
      // A multi-line edit answers with a line; a single-line one answers with the character at its
      // left edge.
      if (multi) return m.first_line;
      EditView v(h, m);
      return static_cast<LRESULT>(v.char_at(POINT{1, 0}));
    }
    case EM_LINESCROLL: {
      if (!multi) return FALSE;
      auto chars = static_cast<int32_t>(w);
      if (chars && (style_of(h) & ES_AUTOHSCROLL)) {
        EditView v(h, m);
        TEXTMETRIC tm{};
        HDC dc = GetDC(h);
        HGDIOBJ old = nullptr;
        // A DC fresh from GetDC has the default font, whose average width would give the wrong
        // step.
        if (HFONT f = control_font(h)) old = SelectObject(dc, f);
        GetTextMetrics(dc, &tm);
        if (old) SelectObject(dc, old);
        ReleaseDC(h, dc);
        m.scroll_x = std::max(0, m.scroll_x + chars * static_cast<int>(tm.tmAveCharWidth));
      }
      scroll_lines(h, m, m.first_line + static_cast<int32_t>(l));
      return TRUE;
    }
    case EM_SCROLLCARET: follow(h, m, true); return TRUE;
    case WM_VSCROLL: {
      if (l || !multi) break;  // a scroll bar control's, not the edit's own
      EditView v(h, m);
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(h, SB_VERT, &si);
      scroll_lines(h, m,
                   scrolled(m.first_line, LOWORD(w), 1, v.visible_lines(),
                            static_cast<int>(v.lines().size()), si.nTrackPos));
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (!multi) break;
      // Multiplying before dividing keeps part of a notch: a delta of 120 moves 3 lines and 40
      // moves 1. A positive delta goes toward the start.
      scroll_lines(h, m, m.first_line - GET_WHEEL_DELTA_WPARAM(w) * kWheelLines / WHEEL_DELTA);
      return 0;
    case WM_LBUTTONDOWN: {
      // Focus comes first so that the caret exists when follow places it.
      if (GetFocus() != h) SetFocus(h);
      size_t pos = EditView(h, m).char_at(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      move_caret(h, m, pos, (w & MK_SHIFT) != 0);
      m.dragging = true;
      // Capture keeps the mouse moves coming when the pointer leaves the window, so the selection
      // can grow past the edges.
      SetCapture(h);
      follow(h, m, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!m.dragging) break;
      size_t pos = EditView(h, m).char_at(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      move_caret(h, m, pos, true);
      follow(h, m, true);
      return 0;
    }
    case WM_LBUTTONUP:
      if (!m.dragging) break;
      // Cleared before the release, because ReleaseCapture itself brings WM_CAPTURECHANGED.
      m.dragging = false;
      ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: m.dragging = false; return 0;
    case WM_KEYDOWN: {
      if (!multi || (w != VK_UP && w != VK_DOWN && w != VK_PRIOR && w != VK_NEXT)) break;
      // a line or a page up or down, keeping as near the caret's left as the line allows
      EditView v(h, m);
      size_t pos = std::min(m.sel_end, v.text().size());
      int li = static_cast<int>(v.line_of(pos));
      // A page is one line less than the view shows, so one line stays in common: 10 visible lines
      // give a step of 9.
      int step = (w == VK_UP || w == VK_DOWN) ? 1 : std::max(1, v.visible_lines() - 1);
      int to = std::clamp(li + ((w == VK_UP || w == VK_PRIOR) ? -step : step), 0,
                          static_cast<int>(v.lines().size()) - 1);
      // Scrolling by the same amount keeps the caret on its row; follow then brings first_line
      // back within range.
      if (w == VK_PRIOR || w == VK_NEXT) m.first_line += to - li;
      // The x comes from the present caret and is not kept between key presses, so passing through
      // a short line gives up the earlier column.
      POINT at{v.x_of(static_cast<size_t>(li), pos), 0};
      size_t target = v.lines()[static_cast<size_t>(to)].start;
      {
        EditView moved(h, m);  // the same lines, with the view as scrolled by a page
        at.y = moved.line_top(static_cast<size_t>(to));
        target = moved.char_at(at);
      }
      move_caret(h, m, target, GetKeyState(VK_SHIFT) < 0);
      InvalidateRect(h, nullptr, FALSE);
      follow(h, m, true);
      return 0;
    }
    case WM_CHAR:
      if (!multi || w != '\r' || (style_of(h) & ES_READONLY)) break;
      // Goes through the window's own message, so Enter replaces the selection, obeys the limit,
      // notifies the parent and is an undo step of its own.
      SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\r\n"));
      return 0;
  }
  *handled = false;
  return 0;
}

// Messages after which the caret may have moved or the lines changed.
bool moves_caret(UINT msg) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case EM_SETSEL:
    case EM_REPLACESEL:
    case WM_SETTEXT:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_UNDO:
    case WM_UNDO: return true;
    default: return false;
  }
}

LRESULT edit_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Messages pass in a fixed order: painting, the read-only switch, focus and size, then the view,
  // then the shared editing, and DefWindowProc for the rest. The earlier stages must come first
  // where they claim part of a message, as the view does with Up, Down and Enter.
  if (LRESULT painted; paint_message(Painted::Edit, h, msg, w, l, &painted)) {
    if (msg == WM_SETFONT && GetFocus() == h) {
      if (auto m = model<EditModel>(h)) make_caret(h, *m);  // as tall as the new font
    }
    return painted;
  }
  if (msg == EM_SETREADONLY) {
    DWORD s = style_of(h);
    // Read-only lives in the window style, which the editing code reads afresh for each message,
    // so the switch takes effect at once.
    SetWindowLongPtr(h, GWL_STYLE,
                     static_cast<LONG_PTR>(w ? (s | ES_READONLY) : (s & ~ES_READONLY)));
    return TRUE;
  }
  auto m = model<EditModel>(h);
  // Without a model there is no state to work on, so the default procedure answers.
  if (!m) return DefWindowProc(h, msg, w, l);
  switch (msg) {
    // it takes characters and the arrows; a dialog's keys choose its text as they reach it
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
      make_caret(h, *m);
      notify(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      m->dragging = false;
      notify(h, EN_KILLFOCUS);
      return 0;
    case WM_SIZE: follow(h, *m, false); return 0;
    case WM_CREATE: {
      LRESULT r = DefWindowProc(h, msg, w, l);
      follow(h, *m, false);
      return r;
    }
  }
  bool handled;
  LRESULT r = view_message(h, *m, msg, w, l, &handled);
  if (handled) return r;
  r = edit_common(h, *m, msg, w, l, &handled, EN_CHANGE, EN_MAXTEXT);
  if (!handled) return DefWindowProc(h, msg, w, l);
  // Runs after the edit, because the lines have to be laid out from the new text before the caret
  // can be placed.
  if (moves_caret(msg)) follow(h, *m, true);
  return r;
}

// Initialising this constant registers the class before any window is created from it; the value
// itself is not read.
[[maybe_unused]] const bool edit_registered =
    (platform::ui::register_system_class("Edit", edit_proc, 0x0081), true);

}  // namespace

}  // namespace platform::controls

namespace platform::ui {

void user_type(HWND control, const std::string& text) {
  // A disabled control takes no input from a user, so the simulated typing stops here as well.
  if (!IsWindowEnabled(control)) return;
  // one WM_CHAR per character; a change notice follows each accepted one
  size_t pos = 0;
  while (pos < text.size()) SendMessage(control, WM_CHAR, platform::text::next_utf8(text, pos), 0);
}

}  // namespace platform::ui
