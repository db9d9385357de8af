// The list box control as a state model: items with data, single or multiple selection,
// sorted insertion, searching; a user's selection notifies with LBN_SELCHANGE.
#include "platform/controls/listbox.h"

#include <algorithm>
#include <cstring>

#include "control.h"
#include "list_model.h"
#include "paint.h"
#include "platform/controls/combobox.h"
#include "platform/controls/input.h"
#include "platform/text.h"

namespace platform::controls {

// Keeps a list of items with a current one and a scroll position, and answers the list box
// messages from that. The functions on ListModel alone change or search the items and keep `cur`
// on the same item; the window functions after them scroll and repaint. list_proc joins the two:
// after adding or removing items it calls update_bars, which brings the scroll position back into
// range. Keys and clicks go through choose, which notifies the parent, whereas messages from the
// program change the selection silently. user_select imitates a user through those messages and so
// sends the notices itself.
int find_item(const ListModel& m, int after, const char* s, bool exact) {
  if (!s) return -1;
  int n = static_cast<int>(m.items.size());
  if (n == 0) return -1;
  size_t len = std::strlen(s);
  // An index outside the list starts the search at the first item, as -1 does.
  int start = (after < -1 || after >= n) ? -1 : after;
  for (int k = 1; k <= n; ++k) {
    // Begins behind `start` and comes to it last: with five items and start 2 the order is 3, 4,
    // 0, 1, 2. An item can therefore be found again when no other matches.
    int i = (start + k) % n;
    const std::string& t = m.items[static_cast<size_t>(i)].text;
    if (exact ? platform::text::compare_mb_nocase(t, s) == 0
              : t.size() >= len && platform::text::compare_mb_nocase(t.substr(0, len), s) == 0)
      return i;
  }
  return -1;
}

int insert_item(ListModel& m, int index, std::string text, bool sorted) {
  int n = static_cast<int>(m.items.size());
  // Sorting overrides the index given. The new item goes before the first one that is greater, so
  // equal texts stay in the order they were added.
  if (sorted) {
    index = n;
    for (int i = 0; i < n; ++i)
      if (platform::text::compare_mb_nocase(text, m.items[static_cast<size_t>(i)].text) < 0) {
        index = i;
        break;
      }
  } else if (index < 0 || index > n) {
    if (index != -1) return -1;
    index = n;
  }
  m.items.insert(m.items.begin() + index, Item{std::move(text), 0, false});
  // Keeps `cur` on the same item: with item 2 current, inserting at 1 makes it 3. With nothing
  // current it stays -1, since `index` is never negative here.
  if (m.cur >= index) ++m.cur;
  return index;
}

LRESULT delete_item(ListModel& m, WPARAM w) {
  if (!valid(m, w)) return -1;
  m.items.erase(m.items.begin() + static_cast<long>(w));
  // Deleting the current item leaves none current; deleting one before it moves `cur` down with
  // its item.
  if (m.cur == static_cast<int>(w))
    m.cur = -1;
  else if (m.cur > static_cast<int>(w))
    --m.cur;
  return static_cast<LRESULT>(m.items.size());
}

namespace {

// ---- Scrolling: the first item shown, the horizontal offset, and the window's bars ----

int visible_items(HWND h, int height) {
  RECT rc;
  GetClientRect(h, &rc);
  return std::max(1, static_cast<int>(rc.bottom) / std::max(1, height));
}

// The window's bars follow the list: the vertical one over the items (a page is what the
// client area shows), the horizontal one over the extent the program set.
void update_bars(HWND h, ListModel& m) {
  if (m.updating_bars) return;  // showing a bar resizes the client area, which comes back here
  m.updating_bars = true;
  DWORD s = style_of(h);
  UINT keep = (s & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  int height = list_item_height(h);
  int n = static_cast<int>(m.items.size());
  int shown = visible_items(h, height);
  // The last page stays full: 20 items with 6 shown allow a top of at most 14. If everything fits,
  // the top is 0.
  m.top = std::clamp(m.top, 0, std::max(0, n - shown));
  if (m.bars & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | keep;
    si.nMin = 0;
    // The range includes its end, so it goes to the last item's index, not to the count.
    si.nMax = std::max(0, n - 1);
    si.nPage = static_cast<UINT>(shown);
    si.nPos = m.top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
  }
  // Read only now, because showing or hiding the vertical bar above may have changed the client
  // width.
  RECT rc;
  GetClientRect(h, &rc);
  m.left = std::clamp(m.left, 0, std::max(0, m.extent - static_cast<int>(rc.right)));
  if (m.bars & WS_HSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | keep;
    si.nMin = 0;
    si.nMax = std::max(0, m.extent - 1);
    si.nPage = static_cast<UINT>(std::max<LONG>(rc.right, 0));
    si.nPos = m.left;
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
  }
  m.updating_bars = false;
}

// Callers may pass a top beyond the end; update_bars limits it. The comparison comes after that,
// so scrolling on at either end repaints nothing.
void set_top(HWND h, ListModel& m, int top) {
  int was = m.top;
  m.top = std::max(0, top);
  update_bars(h, m);
  if (m.top != was) InvalidateRect(h, nullptr, FALSE);
}

void set_left(HWND h, ListModel& m, int left) {
  int was = m.left;
  m.left = std::max(0, left);
  update_bars(h, m);
  if (m.left != was) InvalidateRect(h, nullptr, FALSE);
}

// Scrolls so that item `i` is shown whole.
void show_item(HWND h, ListModel& m, int i) {
  if (i < 0) return;
  int shown = visible_items(h, list_item_height(h));
  if (i < m.top)
    set_top(h, m, i);
  else if (i >= m.top + shown)
    set_top(h, m, i - shown + 1);
}

// A user's choice of item `i` (the keys, a click): selected, shown, and told.
void choose(HWND h, ListModel& m, int i, bool toggle) {
  int n = static_cast<int>(m.items.size());
  if (n == 0) return;
  // Lets the keys ask for a step past either end and stop at the first or last item.
  i = std::clamp(i, 0, n - 1);
  bool changed;
  if (toggle) {
    m.items[static_cast<size_t>(i)].selected = !m.items[static_cast<size_t>(i)].selected;
    m.cur = i;
    changed = true;
  } else {
    // Choosing the item that is already current still shows it, but sends no LBN_SELCHANGE.
    changed = m.cur != i;
    m.cur = i;
  }
  show_item(h, m, i);
  InvalidateRect(h, nullptr, FALSE);
  // Told last, so a parent that asks for the selection while handling the notice gets the new one.
  if (changed && (style_of(h) & LBS_NOTIFY)) notify(h, LBN_SELCHANGE);
}

LRESULT list_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT painted; paint_message(Painted::ListBox, h, msg, w, l, &painted)) return painted;
  auto m = model<ListModel>(h);
  // Without a model there is no list state to work on, so such messages take the default handling.
  if (!m) return DefWindowProc(h, msg, w, l);
  DWORD s = style_of(h);
  bool multi = (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  switch (msg) {
    case LB_ADDSTRING: {
      int r = insert_item(*m, -1, l ? reinterpret_cast<const char*>(l) : "", (s & LBS_SORT) != 0);
      update_bars(h, *m);
      return r;
    }
    case LB_INSERTSTRING: {
      // The sorting style is left out on purpose of the index: the item goes where the caller
      // says, or to the end for -1.
      int r = insert_item(*m, static_cast<int>(static_cast<int64_t>(w)),
                          l ? reinterpret_cast<const char*>(l) : "", false);
      update_bars(h, *m);
      return r < 0 ? LB_ERR : r;
    }
    case LB_DELETESTRING: {
      LRESULT r = delete_item(*m, w);
      update_bars(h, *m);
      return r;
    }
    case LB_RESETCONTENT:
      m->items.clear();
      m->cur = -1;
      m->top = 0;
      update_bars(h, *m);
      return 0;
    case LB_GETCOUNT: return static_cast<LRESULT>(m->items.size());
    case LB_GETCURSEL: return m->cur;
    // Sends no LBN_SELCHANGE, since the program made the choice itself. It applies only to single
    // selection; a multiple selection list is changed with LB_SETSEL.
    case LB_SETCURSEL:
      if (multi) return LB_ERR;
      if (!valid(*m, w)) {
        m->cur = -1;
        return static_cast<int64_t>(w) == -1 ? 0 : LB_ERR;
      }
      m->cur = static_cast<int>(w);
      show_item(h, *m, m->cur);
      return m->cur;
    case LB_GETTEXT: return valid(*m, w) ? copy_out(m->items[w].text, l, LB_ERR) : LB_ERR;
    case LB_GETTEXTLEN:
      return valid(*m, w) ? static_cast<LRESULT>(m->items[w].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return valid(*m, w) ? m->items[w].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(*m, w)) return LB_ERR;
      m->items[w].data = l;
      return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      int r = find_item(*m, static_cast<int>(static_cast<int64_t>(w)),
                        reinterpret_cast<const char*>(l), msg == LB_FINDSTRINGEXACT);
      return r < 0 ? LB_ERR : r;
    }
    // Searches by beginning of text from behind item w, wrapping round, and makes the hit current
    // without telling the parent.
    case LB_SELECTSTRING: {
      int r = find_item(*m, static_cast<int>(static_cast<int64_t>(w)),
                        reinterpret_cast<const char*>(l), false);
      if (r < 0) return LB_ERR;
      m->cur = r;
      show_item(h, *m, r);
      return r;
    }
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      // Here the index is in l and the new state in w. Only the low 32 bits are read as a signed
      // number, so 0xFFFFFFFF also means -1, which is all items.
      int64_t i = static_cast<int32_t>(l);
      if (i == -1) {
        for (auto& it : m->items) it.selected = w != 0;
        return 0;
      }
      if (i < 0 || static_cast<size_t>(i) >= m->items.size()) return LB_ERR;
      m->items[static_cast<size_t>(i)].selected = w != 0;
      m->cur = static_cast<int>(i);
      return 0;
    }
    case LB_GETSEL:
      if (!valid(*m, w)) return LB_ERR;
      // The two kinds of list keep their selection in different places: multiple selection in each
      // item's flag, single selection in `cur` alone.
      return multi ? (m->items[w].selected ? 1 : 0) : (m->cur == static_cast<int>(w) ? 1 : 0);
    case LB_GETSELCOUNT:
      if (!multi) return LB_ERR;
      return std::count_if(m->items.begin(), m->items.end(),
                           [](const Item& i) { return i.selected; });
    case WM_CREATE:
      // The bars wanted are noted at creation and update_bars goes by this note, not by the
      // window's style later on.
      m->bars = s & (WS_VSCROLL | WS_HSCROLL);
      update_bars(h, *m);
      break;
    case WM_SIZE:
      // A taller window shows more rows, so the top may have to move back to keep the last page
      // full.
      update_bars(h, *m);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      if (l) break;  // a scroll bar control's, not the list's own
      bool vert = msg == WM_VSCROLL;
      SCROLLINFO si;
      // The thumb position is asked for here because the message itself has room for only 16 bits
      // of it.
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(h, vert ? SB_VERT : SB_HORZ, &si);
      if (vert) {
        int shown = visible_items(h, list_item_height(h));
        set_top(
            h, *m,
            scrolled(m->top, LOWORD(w), 1, shown, static_cast<int>(m->items.size()), si.nTrackPos));
      } else {
        RECT rc;
        GetClientRect(h, &rc);
        // a line sideways is about a character
        set_left(h, *m,
                 scrolled(m->left, LOWORD(w), std::max(1, list_item_height(h) / 2), rc.right,
                          m->extent, si.nTrackPos));
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // three items a notch
      int notches = GET_WHEEL_DELTA_WPARAM(w);
      // Turning the wheel away from the user is positive and scrolls up: 120 gives 3 items less at
      // the top, -120 gives 3 more.
      set_top(h, *m, m->top - notches * 3 / WHEEL_DELTA);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      int i = m->top + GET_Y_LPARAM(l) / list_item_height(h);
      // The negative case needs its own test, because division rounds towards zero and y = -5
      // would count as the first row. A click below the last item does nothing beyond taking the
      // focus.
      if (GET_Y_LPARAM(l) < 0 || i >= static_cast<int>(m->items.size())) return 0;
      choose(h, *m, i, (s & LBS_MULTIPLESEL) != 0);
      if (msg == WM_LBUTTONDBLCLK && (s & LBS_NOTIFY)) notify(h, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = static_cast<int>(m->items.size());
      int shown = visible_items(h, list_item_height(h));
      int at = m->cur, to;
      switch (w) {
        case VK_UP:
        case VK_LEFT: to = at - 1; break;
        case VK_DOWN:
        case VK_RIGHT: to = at + 1; break;
        // A page step is one less than the rows shown, so one row stays as a landmark: with 6
        // shown, item 10 goes to 5.
        case VK_PRIOR: to = at - (shown - 1); break;
        // With nothing current, the first page down lands on the last row of the first page, item
        // 5 when 6 are shown.
        case VK_NEXT: to = at < 0 ? shown - 1 : at + (shown - 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        default: return DefWindowProc(h, msg, w, l);
      }
      if (n == 0) return 0;
      if (multi) {
        // the keys move the focus item; the space bar is what selects
        m->cur = std::clamp(to, 0, n - 1);
        show_item(h, *m, m->cur);
        InvalidateRect(h, nullptr, FALSE);
      } else {
        choose(h, *m, to, false);
      }
      return 0;
    }
    case WM_CHAR: {
      // a typed character goes to the next item that starts with it
      if (w < 0x20 || w == 0x7F || w > 0x7E) return 0;
      char typed[2] = {static_cast<char>(w), 0};
      // The search starts behind the current item, so typing the same letter again walks through
      // the items that begin with it.
      int i = find_item(*m, m->cur, typed, false);
      if (i >= 0) choose(h, *m, i, false);
      return 0;
    }
    case LB_GETTOPINDEX: return m->top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted for an empty list. A valid index near the end is still limited by
      // set_top: 18 of 20 items with 6 shown gives 14.
      if (!valid(*m, w) && !(w == 0 && m->items.empty())) return LB_ERR;
      set_top(h, *m, static_cast<int>(w));
      return 0;
    case LB_SETHORIZONTALEXTENT:
      m->extent = std::max(0, static_cast<int>(w));
      update_bars(h, *m);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case LB_GETHORIZONTALEXTENT: return m->extent;
    case LB_GETITEMHEIGHT: return list_item_height(h);
    case LB_GETITEMRECT: {
      if (!valid(*m, w) || !l) return LB_ERR;
      RECT rc;
      GetClientRect(h, &rc);
      // Counted from the top row, so items scrolled out above get negative positions: item 3 with
      // top 5 and height 16 lies from -32 to -16.
      int height = list_item_height(h), i = static_cast<int>(w) - m->top;
      *reinterpret_cast<RECT*>(l) = RECT{0, i * height, rc.right, (i + 1) * height};
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      // the nearest item; the high word says the point is outside the items
      int n = static_cast<int>(m->items.size());
      if (n == 0) return MAKELONG(0, 1);
      RECT rc;
      GetClientRect(h, &rc);
      // Both halves of l are signed; without the casts a point left of or above the list would
      // look like a large positive one.
      int x = static_cast<int16_t>(LOWORD(l)), y = static_cast<int16_t>(HIWORD(l));
      int i = m->top + (y < 0 ? -1 : y / list_item_height(h));
      bool outside = x < 0 || x >= rc.right || y < 0 || y >= rc.bottom || i >= n;
      // With top 5, height 16 and y = 40 the item is 7. If the list has only 6 items, the reply is
      // 5 with the high word set.
      return MAKELONG(static_cast<WORD>(std::clamp(i, 0, n - 1)), outside ? 1 : 0);
    }
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      int* out = reinterpret_cast<int*>(l);
      int n = 0;
      // w is the room in the caller's array; selected items beyond it are left out and the number
      // written is returned.
      for (size_t i = 0; i < m->items.size() && n < static_cast<int>(w); ++i)
        if (m->items[i].selected) out[n++] = static_cast<int>(i);
      return n;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool listbox_registered =
    (platform::ui::register_system_class("ListBox", list_proc, 0x0083, CS_DBLCLKS), true);

}  // namespace

}  // namespace platform::controls

namespace platform::ui {

// Does what a user's choice would, for a list box or a combo box. A disabled control ignores it,
// and a refused index ends it before any notice is sent.
void user_select(HWND control, int index) {
  using platform::controls::notify;
  if (!IsWindowEnabled(control)) return;
  char cls[16];
  GetClassName(control, cls, sizeof cls);
  bool combo = platform::text::equal_nocase(cls, "ComboBox");
  if (combo) {
    if (SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return;
    // The parent hears that the choice was accepted before it hears that the selection changed.
    notify(control, CBN_SELENDOK);
    notify(control, CBN_SELCHANGE);
    return;
  }
  DWORD s = platform::controls::style_of(control);
  if (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    // In a multiple selection list a user's choice flips the item, so the present state is read
    // first and its opposite set.
    BOOL was = SendMessage(control, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    if (SendMessage(control, LB_SETSEL, was ? FALSE : TRUE, index) == LB_ERR) return;
  } else if (SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0) == LB_ERR) {
    return;
  }
  if (s & LBS_NOTIFY) notify(control, LBN_SELCHANGE);
}

}  // namespace platform::ui
