// The edit control as a state model: text, selection, limit in bytes of the multibyte
// form, read-only; every change notifies the parent with EN_CHANGE.
#include "platform/controls/edit.h"

#include <algorithm>

#include <cstring>
#include <optional>
#include <vector>

#include "control.h"
#include "platform/clipboard.h"
#include "paint.h"
#include "edit_model.h"
#include "platform/controls/input.h"
#include "platform/text.h"

namespace platform::controls {

namespace {

void clamp_sel(EditModel& m, const std::string& text) {
  m.sel_start = std::min(m.sel_start, text.size());
  m.sel_end = std::min(m.sel_end, text.size());
}

// Replaces the selection with `in`, cut so the text stays within the limit; false when
// nothing could be inserted of a non-empty `in`.
bool replace_sel(EditModel& m, std::string& text, std::string in, bool* truncated) {
  clamp_sel(m, text);
  size_t a = std::min(m.sel_start, m.sel_end), b = std::max(m.sel_start, m.sel_end);
  std::string rest = text.substr(0, a) + text.substr(b);
  size_t used = platform::text::cp932_length(rest);
  size_t room = used >= m.limit ? 0 : m.limit - used;
  std::string fit = platform::text::cut_cp932(in, room);
  *truncated = fit.size() < in.size();
  text = text.substr(0, a) + fit + text.substr(b);
  m.sel_start = m.sel_end = a + fit.size();
  m.modified = true;
  return !fit.empty() || in.empty();
}

// Keeps the text before a change for EM_UNDO; a change of the same run as the last one
// (another typed character, another deletion) keeps the state before the run.
void remember(EditModel& m, const std::string& text, int run) {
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
  if (p >= 2 && t[p - 1] == '\n' && t[p - 2] == '\r') return p - 2;
  --p;
  while (p > 0 && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) --p;
  return p;
}

size_t next_char(const std::string& t, size_t p) {
  if (p >= t.size()) return t.size();
  if (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n') return p + 2;
  ++p;
  while (p < t.size() && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) ++p;
  return p;
}

}  // namespace

LRESULT edit_common(HWND h, EditModel& m, UINT msg, WPARAM w, LPARAM l, bool* handled, WORD change_code,
                    WORD maxtext_code) {
  *handled = true;
  switch (msg) {
    case EM_GETSEL: {
      std::string t = text_of(h);
      clamp_sel(m, t);
      if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(m.sel_start);
      if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(m.sel_end);
      return MAKELONG(static_cast<WORD>(m.sel_start), static_cast<WORD>(m.sel_end));
    }
    case EM_SETSEL: {
      std::string t = text_of(h);
      auto s = static_cast<int64_t>(static_cast<int32_t>(w)), e = static_cast<int64_t>(static_cast<int32_t>(l));
      if (s < 0) {
        m.sel_start = m.sel_end = t.size();
        return TRUE;
      }
      if (e < 0) e = static_cast<int64_t>(t.size());
      m.sel_start = static_cast<size_t>(s);
      m.sel_end = static_cast<size_t>(e);
      clamp_sel(m, t);
      m.run = 0;
      return TRUE;
    }
    case EM_LIMITTEXT:
      m.limit = w ? static_cast<size_t>(w) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(m.limit);
    case EM_GETMODIFY:
      return m.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      m.modified = w != 0;
      return 0;
    case EM_REPLACESEL: {
      std::string t = text_of(h);
      // wParam says whether the replacement may be undone
      if (w)
        remember(m, t, 0);
      else
        m.can_undo = false;
      bool cut;
      replace_sel(m, t, l ? reinterpret_cast<const char*>(l) : "", &cut);
      set_text_raw(h, t);
      if (cut) notify(h, maxtext_code);
      notify(h, change_code);
      return 0;
    }
    case WM_SETTEXT: {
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
        CloseClipboard();
      }
      if (!block) return 0;
      std::string in(block->begin(), block->end());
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
    case EM_CANUNDO:
      return m.can_undo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      m.can_undo = false;
      return 0;
    case EM_UNDO:
    case WM_UNDO: {
      // the text goes back to before the last change; undoing again brings the change back
      if (!m.can_undo || (style_of(h) & ES_READONLY)) return FALSE;
      std::string t = text_of(h);
      std::swap(t, m.undo_text);
      std::swap(m.sel_start, m.undo_start);
      std::swap(m.sel_end, m.undo_end);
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
        UINT to = w == 'X' ? WM_CUT : w == 'C' ? WM_COPY : w == 'V' ? WM_PASTE : w == 'Z' ? WM_UNDO : 0;
        if (to) {
          SendMessage(h, to, 0, 0);
          return 0;
        }
      }
      // the caret's keys: a character left or right, the line's start or end; with Shift
      // the selection grows from where it was anchored
      std::string t = text_of(h);
      clamp_sel(m, t);
      bool shift = GetKeyState(VK_SHIFT) < 0;
      size_t at = m.sel_end, to;
      size_t line_start = at == 0 ? std::string::npos : t.rfind('\n', at - 1);
      line_start = line_start == std::string::npos ? 0 : line_start + 1;
      size_t line_end = t.find('\n', at);
      if (line_end == std::string::npos) line_end = t.size();
      if (line_end > line_start && t[line_end - 1] == '\r') --line_end;
      switch (w) {
        case VK_LEFT:
          to = (!shift && m.sel_start != m.sel_end) ? std::min(m.sel_start, m.sel_end) : prev_char(t, at);
          break;
        case VK_RIGHT:
          to = (!shift && m.sel_start != m.sel_end) ? std::max(m.sel_start, m.sel_end) : next_char(t, at);
          break;
        case VK_HOME: to = line_start; break;
        case VK_END: to = line_end; break;
        case VK_DELETE: {
          if (style_of(h) & ES_READONLY) return 0;
          if (m.sel_start == m.sel_end) {
            if (at >= t.size()) return 0;
            m.sel_end = next_char(t, at);
          }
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
        if ((style_of(h) & ES_NUMBER) && (c < '0' || c > '9')) return 0;
        std::string ch;
        platform::text::append_utf8(ch, c);
        // a typed character over a selection starts a new change
        remember(m, t, m.sel_start == m.sel_end ? 1 : 0);
        if (m.run == 0) m.run = 1;
        bool cut;
        if (!replace_sel(m, t, ch, &cut)) {
          notify(h, maxtext_code);
          return 0;
        }
      } else {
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

namespace {

LRESULT edit_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT painted; paint_message(Painted::Edit, h, msg, w, l, &painted)) return painted;
  if (msg == EM_SETREADONLY) {
    DWORD s = style_of(h);
    SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(w ? (s | ES_READONLY) : (s & ~ES_READONLY)));
    return TRUE;
  }
  if (msg == EM_GETLINECOUNT) {
    std::string t = text_of(h);
    return 1 + static_cast<LRESULT>(std::count(t.begin(), t.end(), '\n'));
  }
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
    notify(h, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
  }
  auto m = model<EditModel>(h);
  if (!m) return DefWindowProc(h, msg, w, l);
  bool handled;
  LRESULT r = edit_common(h, *m, msg, w, l, &handled, EN_CHANGE, EN_MAXTEXT);
  return handled ? r : DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool edit_registered = (platform::ui::register_system_class("Edit", edit_proc, 0x0081), true);

}  // namespace

}  // namespace platform::controls

namespace platform::ui {

void user_type(HWND control, const std::string& text) {
  if (!IsWindowEnabled(control)) return;
  // one WM_CHAR per character; a change notice follows each accepted one
  size_t pos = 0;
  while (pos < text.size()) SendMessage(control, WM_CHAR, platform::text::next_utf8(text, pos), 0);
}

}  // namespace platform::ui
