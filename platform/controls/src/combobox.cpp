// The combo box control as a state model: the item list with a current selection shown in
// its field, an edit field (except for a drop-down list), the drop-down state.
#include "platform/controls/combobox.h"

#include <algorithm>
#include <cstdlib>

#include "control.h"
#include "list_model.h"
#include "paint.h"
#include "platform/gdi.h"

namespace platform::controls {

namespace {

bool has_edit(DWORD s) { return (s & 0x3) != CBS_DROPDOWNLIST; }

// ---- The drop-down list: a popup under the field that holds the capture while open ----
constexpr const char* kListClass = "ComboLBox";

struct DropDown {
  HWND combo = nullptr;
  int item_height = 16;
  int hover = -1;
  int top = 0;         // the first item shown
  int shown = 1;       // how many items the list shows
  bool armed = false;  // a release outside closes the list only after the first release
};

int field_height(HWND combo) {
  HDC dc = GetDC(combo);
  HGDIOBJ old = nullptr;
  if (auto f = reinterpret_cast<HFONT>(SendMessage(combo, WM_GETFONT, 0, 0)))
    old = SelectObject(dc, f);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(combo, dc);
  return std::max<int>(1, tm.tmHeight);
}

// The field's text box (client coordinates): inside its sunken edge, left of the arrow.
RECT text_box(HWND combo) {
  RECT rc;
  GetClientRect(combo, &rc);
  const LONG bottom = std::min<LONG>(rc.bottom, rc.top + field_height(combo) + 8) - 2;
  return RECT{rc.left + 4, rc.top + 2, rc.right - 2 - GetSystemMetrics(SM_CXVSCROLL) - 1, bottom};
}

// Widths in the combo box's font, from the field's left to each character boundary.
class FieldText {
 public:
  explicit FieldText(HWND combo) : combo_(combo), dc_(GetDC(combo)) {
    if (auto f = reinterpret_cast<HFONT>(SendMessage(combo, WM_GETFONT, 0, 0)))
      old_ = SelectObject(dc_, f);
    TEXTMETRIC tm{};
    GetTextMetrics(dc_, &tm);
    height_ = std::max<int>(1, tm.tmHeight);
  }
  ~FieldText() {
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(combo_, dc_);
  }
  FieldText(const FieldText&) = delete;
  FieldText& operator=(const FieldText&) = delete;
  int height() const { return height_; }
  int x_of(const std::string& t, size_t pos) {
    SIZE sz{};
    GetTextExtentPoint32(dc_, t.c_str(), static_cast<int>(std::min(pos, t.size())), &sz);
    return static_cast<int>(text_box(combo_).left + sz.cx);
  }
  // The character boundary nearest to client x.
  size_t char_at(const std::string& t, int x) {
    size_t best = 0;
    int best_d = std::abs(x - x_of(t, 0));
    for (size_t p = 1; p <= t.size(); ++p) {
      if (p < t.size() && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) continue;
      const int d = std::abs(x - x_of(t, p));
      if (d < best_d) best = p, best_d = d;
    }
    return best;
  }

 private:
  HWND combo_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  int height_ = 1;
};

// The caret of a combo box's edit field, at the selection's moving end.
void place_caret(HWND combo, ListModel& m) {
  if (GetFocus() != combo) return;
  const std::string t = text_of(combo);
  m.edit.sel_start = std::min(m.edit.sel_start, t.size());
  m.edit.sel_end = std::min(m.edit.sel_end, t.size());
  FieldText f(combo);
  const RECT box = text_box(combo);
  SetCaretPos(f.x_of(t, m.edit.sel_end), (box.top + box.bottom - f.height()) / 2);
}

void close_dropdown(HWND combo, bool chosen) {
  auto m = model<ListModel>(combo);
  if (!m || !m->dropped) return;
  m->dropped = false;
  HWND list = m->popup;
  m->popup = nullptr;
  if (GetCapture() == list) ReleaseCapture();
  if (list) DestroyWindow(list);
  notify(combo, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  notify(combo, CBN_CLOSEUP);
  InvalidateRect(combo, nullptr, FALSE);
}

void open_dropdown(HWND combo) {
  auto m = model<ListModel>(combo);
  if (!m || m->dropped) return;
  notify(combo, CBN_DROPDOWN);
  RECT wr;
  GetWindowRect(combo, &wr);
  int item = field_height(combo);
  int field = item + 8;
  // as many items as fit in the combo box's dropped height, at least one
  int room = std::max(item, static_cast<int>(wr.bottom - wr.top) - field);
  int shown = std::clamp(static_cast<int>(m->items.size()), 1, std::max(1, room / item));
  // a combo box made with WS_VSCROLL gives its list a bar when the items do not all show
  const bool bar = (m->bars & WS_VSCROLL) && static_cast<int>(m->items.size()) > shown;
  HWND list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kListClass, "",
                             WS_POPUP | WS_BORDER | (bar ? WS_VSCROLL : 0), wr.left, wr.top + field,
                             wr.right - wr.left, shown * item + 2, nullptr, nullptr, nullptr);
  if (!list) return;
  auto dd = std::make_shared<DropDown>();
  dd->combo = combo;
  dd->item_height = item;
  dd->hover = m->cur;
  dd->shown = shown;
  dd->top =
      std::clamp(m->cur - shown + 1, 0, std::max(0, static_cast<int>(m->items.size()) - shown));
  platform::ui::set_window_model(list, dd);
  if (bar) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = static_cast<int>(m->items.size()) - 1;
    si.nPage = static_cast<UINT>(shown);
    si.nPos = dd->top;
    SetScrollInfo(list, SB_VERT, &si, FALSE);
  }
  m->dropped = true;
  m->popup = list;
  ShowWindow(list, SW_SHOWNA);
  SetCapture(list);
}

void scroll_dropdown(HWND list, DropDown& dd, int top) {
  auto m = model<ListModel>(dd.combo);
  int n = m ? static_cast<int>(m->items.size()) : 0;
  top = std::clamp(top, 0, std::max(0, n - dd.shown));
  if (top == dd.top) return;
  dd.top = top;
  if (GetWindowLongPtr(list, GWL_STYLE) & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = top;
    SetScrollInfo(list, SB_VERT, &si, TRUE);
  }
  InvalidateRect(list, nullptr, FALSE);
}

LRESULT list_popup_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_MOUSEACTIVATE)
    return MA_NOACTIVATE;  // the dialog stays active while its list is open
  auto dd = platform::ui::model_of<DropDown>(h);
  if (!dd) return DefWindowProc(h, msg, w, l);
  auto m = model<ListModel>(dd->combo);
  auto item_at = [&](LPARAM pt) {
    RECT rc;
    GetClientRect(h, &rc);
    int x = GET_X_LPARAM(pt), y = GET_Y_LPARAM(pt);
    if (!m || x < 0 || y < 0 || x >= rc.right || y >= rc.bottom) return -2;  // outside the list
    int i = dd->top + y / dd->item_height;
    return i < static_cast<int>(m->items.size()) ? i : -1;
  };
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
      HGDIOBJ old = nullptr;
      if (auto f = reinterpret_cast<HFONT>(SendMessage(dd->combo, WM_GETFONT, 0, 0)))
        old = SelectObject(dc, f);
      SetBkMode(dc, TRANSPARENT);
      for (size_t i = static_cast<size_t>(dd->top); m && i < m->items.size(); ++i) {
        int row = static_cast<int>(i) - dd->top;
        if (row >= dd->shown) break;
        RECT r{0, row * dd->item_height, rc.right, (row + 1) * dd->item_height};
        bool hot = static_cast<int>(i) == dd->hover;
        if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        r.left += 2;
        DrawText(dc, m->items[i].text.c_str(), static_cast<int>(m->items[i].text.size()), &r,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
      if (old) SelectObject(dc, old);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      int i = item_at(l);
      if (i >= 0 && i != dd->hover) {
        dd->hover = i;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (item_at(l) != -2) return 0;
      // a press on the list's own bar scrolls it (the bar tracks the pointer, then the list
      // takes the mouse back); anywhere else outside, it closes the list
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ClientToScreen(h, &pt);
      if (SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(pt.x), WORD(pt.y))) == HTVSCROLL) {
        SendMessage(h, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(WORD(pt.x), WORD(pt.y)));
        if (IsWindow(h) && GetCapture() != h) SetCapture(h);
        return 0;
      }
      close_dropdown(dd->combo, false);
      return 0;
    }
    case WM_VSCROLL: {
      int n = m ? static_cast<int>(m->items.size()) : 0;
      int to = dd->top;
      switch (LOWORD(w)) {
        case SB_LINEUP: --to; break;
        case SB_LINEDOWN: ++to; break;
        case SB_PAGEUP: to -= dd->shown; break;
        case SB_PAGEDOWN: to += dd->shown; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: to = static_cast<int16_t>(HIWORD(w)); break;
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: to = n; break;
        default: return 0;
      }
      scroll_dropdown(h, *dd, to);
      return 0;
    }
    case WM_LBUTTONUP: {
      int i = item_at(l);
      if (i >= 0 && m) {
        HWND combo = dd->combo;
        bool changed = m->cur != i;
        m->cur = i;
        set_text_raw(combo, m->items[static_cast<size_t>(i)].text);
        if (changed) notify(combo, CBN_SELCHANGE);
        close_dropdown(combo, true);
      } else if (i == -2 && dd->armed) {
        close_dropdown(dd->combo, false);
      }
      dd->armed = true;
      return 0;
    }
    case WM_MOUSEWHEEL:
      scroll_dropdown(h, *dd, dd->top - GET_WHEEL_DELTA_WPARAM(w) * 3 / WHEEL_DELTA);
      return 0;
    case WM_CAPTURECHANGED: return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// The item the keys reach from `from`: a step, a page, the ends, or the next item starting
// with a typed character; -1 when the key is none of those.
int key_target(const ListModel& m, int from, UINT vk, char typed, int page) {
  int n = static_cast<int>(m.items.size());
  if (n == 0) return -1;
  int to;
  if (typed) {
    char s[2] = {typed, 0};
    to = find_item(m, from, s, false);
    return to;
  }
  switch (vk) {
    case VK_UP:
    case VK_LEFT: to = from - 1; break;
    case VK_DOWN:
    case VK_RIGHT: to = from < 0 ? 0 : from + 1; break;
    case VK_PRIOR: to = from - (page - 1); break;
    case VK_NEXT: to = from < 0 ? page - 1 : from + (page - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return -1;
  }
  return std::clamp(to, 0, n - 1);
}

// Chooses item i as the user does: shown in the field, and told when it changed.
void choose(HWND combo, ListModel& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.items.size()) || i == m.cur) return;
  m.cur = i;
  set_text_raw(combo, m.items[static_cast<size_t>(i)].text);
  InvalidateRect(combo, nullptr, FALSE);
  notify(combo, CBN_SELCHANGE);
}

// The keys of a combo box with the focus: while its list is open they move the highlight
// (Enter chooses it, Escape closes the list unchanged); closed, they choose at once; F4 or
// Alt+Down opens the list. True when the key was one of those.
bool combo_key(HWND h, ListModel& m, UINT vk, char typed) {
  if (m.dropped && m.popup) {
    auto dd = platform::ui::model_of<DropDown>(m.popup);
    if (!dd) return false;
    if (vk == VK_RETURN) {
      choose(h, m, dd->hover);
      close_dropdown(h, true);
      return true;
    }
    if (vk == VK_ESCAPE || vk == VK_F4) {
      close_dropdown(h, false);
      return true;
    }
    int to = key_target(m, dd->hover, vk, typed, dd->shown);
    if (to < 0) return typed != 0;
    dd->hover = to;
    if (to < dd->top)
      scroll_dropdown(m.popup, *dd, to);
    else if (to >= dd->top + dd->shown)
      scroll_dropdown(m.popup, *dd, to - dd->shown + 1);
    InvalidateRect(m.popup, nullptr, FALSE);
    return true;
  }
  if (vk == VK_F4 || (vk == VK_DOWN && GetKeyState(VK_MENU) < 0)) {
    open_dropdown(h);
    return true;
  }
  int to = key_target(m, m.cur, vk, typed, 1);
  if (to < 0) return typed != 0;
  choose(h, m, to);
  return true;
}

[[maybe_unused]] const bool list_popup_registered =
    (platform::ui::register_system_class(kListClass, list_popup_proc, 0x8003), true);

LRESULT combo_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT painted; paint_message(Painted::ComboBox, h, msg, w, l, &painted)) return painted;
  auto m = model<ListModel>(h);
  if (!m) return DefWindowProc(h, msg, w, l);
  DWORD s = style_of(h);
  switch (msg) {
    case CB_ADDSTRING:
      return insert_item(*m, -1, l ? reinterpret_cast<const char*>(l) : "", (s & CBS_SORT) != 0);
    case CB_INSERTSTRING: {
      int r = insert_item(*m, static_cast<int>(static_cast<int64_t>(w)),
                          l ? reinterpret_cast<const char*>(l) : "", false);
      return r < 0 ? CB_ERR : r;
    }
    case CB_DELETESTRING: return delete_item(*m, w);
    case CB_RESETCONTENT:
      m->items.clear();
      m->cur = -1;
      set_text_raw(h, "");
      return 0;  // CB_OKAY
    case CB_GETCOUNT: return static_cast<LRESULT>(m->items.size());
    case CB_GETCURSEL: return m->cur;
    case CB_SETCURSEL:
      if (!valid(*m, w)) {
        m->cur = -1;
        set_text_raw(h, "");
        return CB_ERR;
      }
      m->cur = static_cast<int>(w);
      set_text_raw(h, m->items[w].text);
      return m->cur;
    case CB_GETLBTEXT: return valid(*m, w) ? copy_out(m->items[w].text, l, CB_ERR) : CB_ERR;
    case CB_GETLBTEXTLEN:
      return valid(*m, w) ? static_cast<LRESULT>(m->items[w].text.size()) : CB_ERR;
    case CB_GETITEMDATA: return valid(*m, w) ? m->items[w].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid(*m, w)) return CB_ERR;
      m->items[w].data = l;
      return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      int r = find_item(*m, static_cast<int>(static_cast<int64_t>(w)),
                        reinterpret_cast<const char*>(l), msg == CB_FINDSTRINGEXACT);
      return r < 0 ? CB_ERR : r;
    }
    case CB_SELECTSTRING: {
      int r = find_item(*m, static_cast<int>(static_cast<int64_t>(w)),
                        reinterpret_cast<const char*>(l), false);
      if (r < 0) return CB_ERR;
      m->cur = r;
      set_text_raw(h, m->items[static_cast<size_t>(r)].text);
      return r;
    }
    case CB_SHOWDROPDOWN:
      if (w)
        open_dropdown(h);
      else
        close_dropdown(h, false);
      return TRUE;
    case WM_CREATE:
      // WS_VSCROLL is meant for the drop-down list: the closed box shows no bar
      if (s & WS_VSCROLL) {
        m->bars = WS_VSCROLL;
        SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(s & ~WS_VSCROLL));
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case WM_SETFOCUS:
      if (has_edit(s)) {
        // the field's text is chosen whole, so typing replaces it
        m->edit.sel_start = 0;
        m->edit.sel_end = text_of(h).size();
        CreateCaret(h, nullptr, 1, FieldText(h).height());
        place_caret(h, *m);
        ShowCaret(h);
      }
      notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (has_edit(s)) {
        DestroyCaret();
        m->edit.dragging = false;
      }
      close_dropdown(h, false);
      notify(h, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (s & WS_DISABLED) return 0;
      RECT rc;
      GetClientRect(h, &rc);
      bool on_arrow = GET_X_LPARAM(l) >= rc.right - GetSystemMetrics(SM_CXVSCROLL) - 2;
      if (has_edit(s) && !on_arrow && !m->dropped) {
        // a press in the field: the first takes the focus (the text stays chosen whole);
        // later ones place the caret, Shift or a drag choosing from where it was
        if (GetFocus() != h) {
          SetFocus(h);
          return 0;
        }
        const std::string t = text_of(h);
        const size_t pos = FieldText(h).char_at(t, GET_X_LPARAM(l));
        m->edit.sel_end = pos;
        if (!(w & MK_SHIFT)) m->edit.sel_start = pos;
        m->edit.dragging = true;
        SetCapture(h);
        place_caret(h, *m);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
      }
      if (GetFocus() != h) SetFocus(h);
      // the arrow opens the list (anywhere on a drop-down list's field); a second press closes it
      if ((s & 0x3) != CBS_SIMPLE) {
        if (m->dropped)
          close_dropdown(h, false);
        else if (on_arrow || !has_edit(s))
          open_dropdown(h);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!m->edit.dragging) break;
      m->edit.sel_end = FieldText(h).char_at(text_of(h), GET_X_LPARAM(l));
      place_caret(h, *m);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
      if (!m->edit.dragging) break;
      m->edit.dragging = false;
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: m->edit.dragging = false; return 0;
    case WM_DESTROY: close_dropdown(h, false); break;
    case CB_GETDROPPEDSTATE: return m->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT:
      if (!has_edit(s)) return FALSE;
      m->edit.limit = w ? static_cast<size_t>(w) : 0x7FFFFFFE;
      return TRUE;
    case CB_INITSTORAGE: return static_cast<LRESULT>(m->items.size() + w);
    case CB_GETEDITSEL:
      if (!has_edit(s)) return CB_ERR;
      return MAKELONG(static_cast<WORD>(m->edit.sel_start), static_cast<WORD>(m->edit.sel_end));
    case CB_SETEDITSEL:
      if (!has_edit(s)) return CB_ERR;
      m->edit.sel_start =
          static_cast<size_t>(static_cast<int16_t>(LOWORD(static_cast<uint64_t>(l))));
      m->edit.sel_end = static_cast<size_t>(static_cast<int16_t>(HIWORD(static_cast<uint64_t>(l))));
      return TRUE;
    case WM_SETTEXT:
      if (!has_edit(s)) {
        int r = find_item(*m, -1, reinterpret_cast<const char*>(l), true);
        if (r < 0) return CB_ERR;
        m->cur = r;
        set_text_raw(h, m->items[static_cast<size_t>(r)].text);
        return TRUE;
      }
      set_text_raw(h, l ? reinterpret_cast<const char*>(l) : "");
      return TRUE;
    case WM_MOUSEWHEEL:
      // the wheel reaches the focus: while the list is open, it scrolls the list
      if (m->dropped && m->popup) {
        SendMessage(m->popup, msg, w, l);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      // the edit field keeps its own keys (the caret's, Delete, the clipboard's); Up and
      // Down still step through the list
      if (has_edit(s) && !m->dropped && w != VK_UP && w != VK_DOWN && w != VK_F4 &&
          !(w == VK_DOWN && GetKeyState(VK_MENU) < 0)) {
        bool handled;
        LRESULT r = edit_common(h, m->edit, msg, w, l, &handled, CBN_EDITCHANGE, CBN_EDITCHANGE);
        if (!handled) break;
        place_caret(h, *m);
        InvalidateRect(h, nullptr, FALSE);
        return r;
      }
      if (combo_key(h, *m, static_cast<UINT>(w), 0)) {
        if (has_edit(s)) {
          m->edit.sel_start = 0;
          m->edit.sel_end = text_of(h).size();
          place_caret(h, *m);
        }
        return 0;
      }
      break;
    case WM_CHAR: {
      if (!has_edit(s)) {
        // a typed letter goes to the next item starting with it
        if (w > 0x20 && w < 0x7F) combo_key(h, *m, 0, static_cast<char>(w));
        return 0;
      }
      bool handled;
      LRESULT r = edit_common(h, m->edit, msg, w, l, &handled, CBN_EDITCHANGE, CBN_EDITCHANGE);
      place_caret(h, *m);
      return r;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool combobox_registered =
    (platform::ui::register_system_class("ComboBox", combo_proc, 0x0085), true);

}  // namespace

}  // namespace platform::controls
