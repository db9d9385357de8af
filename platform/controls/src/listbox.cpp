// The list box control as a state model: items with data, single or multiple selection,
// sorted insertion, searching; a user's selection notifies with LBN_SELCHANGE.
#include "platform/controls/listbox.h"

#include <algorithm>
#include <cstring>

#include "control.h"
#include "paint.h"
#include "list_model.h"
#include "platform/controls/combobox.h"
#include "platform/controls/input.h"
#include "platform/text.h"

namespace platform::controls {

int find_item(const ListModel& m, int after, const char* s, bool exact) {
  if (!s) return -1;
  int n = static_cast<int>(m.items.size());
  if (n == 0) return -1;
  size_t len = std::strlen(s);
  int start = (after < -1 || after >= n) ? -1 : after;
  for (int k = 1; k <= n; ++k) {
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
  if (m.cur >= index) ++m.cur;
  return index;
}

LRESULT delete_item(ListModel& m, WPARAM w) {
  if (!valid(m, w)) return -1;
  m.items.erase(m.items.begin() + static_cast<long>(w));
  if (m.cur == static_cast<int>(w))
    m.cur = -1;
  else if (m.cur > static_cast<int>(w))
    --m.cur;
  return static_cast<LRESULT>(m.items.size());
}

namespace {

LRESULT list_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT painted; paint_message(Painted::ListBox, h, msg, w, l, &painted)) return painted;
  auto m = model<ListModel>(h);
  if (!m) return DefWindowProc(h, msg, w, l);
  DWORD s = style_of(h);
  bool multi = (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  switch (msg) {
    case LB_ADDSTRING:
      return insert_item(*m, -1, l ? reinterpret_cast<const char*>(l) : "", (s & LBS_SORT) != 0);
    case LB_INSERTSTRING: {
      int r = insert_item(*m, static_cast<int>(static_cast<int64_t>(w)), l ? reinterpret_cast<const char*>(l) : "", false);
      return r < 0 ? LB_ERR : r;
    }
    case LB_DELETESTRING:
      return delete_item(*m, w);
    case LB_RESETCONTENT:
      m->items.clear();
      m->cur = -1;
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(m->items.size());
    case LB_GETCURSEL:
      return m->cur;
    case LB_SETCURSEL:
      if (multi) return LB_ERR;
      if (!valid(*m, w)) {
        m->cur = -1;
        return static_cast<int64_t>(w) == -1 ? 0 : LB_ERR;
      }
      m->cur = static_cast<int>(w);
      return m->cur;
    case LB_GETTEXT:
      return valid(*m, w) ? copy_out(m->items[w].text, l, LB_ERR) : LB_ERR;
    case LB_GETTEXTLEN:
      return valid(*m, w) ? static_cast<LRESULT>(m->items[w].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      return valid(*m, w) ? m->items[w].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(*m, w)) return LB_ERR;
      m->items[w].data = l;
      return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      int r = find_item(*m, static_cast<int>(static_cast<int64_t>(w)), reinterpret_cast<const char*>(l),
                        msg == LB_FINDSTRINGEXACT);
      return r < 0 ? LB_ERR : r;
    }
    case LB_SELECTSTRING: {
      int r = find_item(*m, static_cast<int>(static_cast<int64_t>(w)), reinterpret_cast<const char*>(l), false);
      if (r < 0) return LB_ERR;
      m->cur = r;
      return r;
    }
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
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
      return multi ? (m->items[w].selected ? 1 : 0) : (m->cur == static_cast<int>(w) ? 1 : 0);
    case LB_GETSELCOUNT:
      if (!multi) return LB_ERR;
      return std::count_if(m->items.begin(), m->items.end(), [](const Item& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      int* out = reinterpret_cast<int*>(l);
      int n = 0;
      for (size_t i = 0; i < m->items.size() && n < static_cast<int>(w); ++i)
        if (m->items[i].selected) out[n++] = static_cast<int>(i);
      return n;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool listbox_registered =
    (platform::ui::register_system_class("ListBox", list_proc, 0x0083), true);

}  // namespace

}  // namespace platform::controls

namespace platform::ui {

void user_select(HWND control, int index) {
  using platform::controls::notify;
  if (!IsWindowEnabled(control)) return;
  char cls[16];
  GetClassName(control, cls, sizeof cls);
  bool combo = platform::text::equal_nocase(cls, "ComboBox");
  if (combo) {
    if (SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return;
    notify(control, CBN_SELENDOK);
    notify(control, CBN_SELCHANGE);
    return;
  }
  DWORD s = platform::controls::style_of(control);
  if (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    BOOL was = SendMessage(control, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    if (SendMessage(control, LB_SETSEL, was ? FALSE : TRUE, index) == LB_ERR) return;
  } else if (SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0) == LB_ERR) {
    return;
  }
  if (s & LBS_NOTIFY) notify(control, LBN_SELCHANGE);
}

}  // namespace platform::ui
