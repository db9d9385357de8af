// The combo box control as a state model: the item list with a current selection shown in
// its field, an edit field (except for a drop-down list), the drop-down state.
#include "platform/controls/combobox.h"

#include "control.h"
#include "paint.h"
#include "list_model.h"

namespace platform::controls {

namespace {

bool has_edit(DWORD s) { return (s & 0x3) != CBS_DROPDOWNLIST; }

LRESULT combo_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT painted; paint_message(Painted::ComboBox, h, msg, w, l, &painted)) return painted;
  auto m = model<ListModel>(h);
  if (!m) return DefWindowProc(h, msg, w, l);
  DWORD s = style_of(h);
  switch (msg) {
    case CB_ADDSTRING:
      return insert_item(*m, -1, l ? reinterpret_cast<const char*>(l) : "", (s & CBS_SORT) != 0);
    case CB_INSERTSTRING: {
      int r = insert_item(*m, static_cast<int>(static_cast<int64_t>(w)), l ? reinterpret_cast<const char*>(l) : "", false);
      return r < 0 ? CB_ERR : r;
    }
    case CB_DELETESTRING:
      return delete_item(*m, w);
    case CB_RESETCONTENT:
      m->items.clear();
      m->cur = -1;
      set_text_raw(h, "");
      return 0;  // CB_OKAY
    case CB_GETCOUNT:
      return static_cast<LRESULT>(m->items.size());
    case CB_GETCURSEL:
      return m->cur;
    case CB_SETCURSEL:
      if (!valid(*m, w)) {
        m->cur = -1;
        set_text_raw(h, "");
        return CB_ERR;
      }
      m->cur = static_cast<int>(w);
      set_text_raw(h, m->items[w].text);
      return m->cur;
    case CB_GETLBTEXT:
      return valid(*m, w) ? copy_out(m->items[w].text, l, CB_ERR) : CB_ERR;
    case CB_GETLBTEXTLEN:
      return valid(*m, w) ? static_cast<LRESULT>(m->items[w].text.size()) : CB_ERR;
    case CB_GETITEMDATA:
      return valid(*m, w) ? m->items[w].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid(*m, w)) return CB_ERR;
      m->items[w].data = l;
      return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      int r = find_item(*m, static_cast<int>(static_cast<int64_t>(w)), reinterpret_cast<const char*>(l),
                        msg == CB_FINDSTRINGEXACT);
      return r < 0 ? CB_ERR : r;
    }
    case CB_SELECTSTRING: {
      int r = find_item(*m, static_cast<int>(static_cast<int64_t>(w)), reinterpret_cast<const char*>(l), false);
      if (r < 0) return CB_ERR;
      m->cur = r;
      set_text_raw(h, m->items[static_cast<size_t>(r)].text);
      return r;
    }
    case CB_SHOWDROPDOWN:
      m->dropped = w != 0;
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return m->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT:
      if (!has_edit(s)) return FALSE;
      m->edit.limit = w ? static_cast<size_t>(w) : 0x7FFFFFFE;
      return TRUE;
    case CB_INITSTORAGE:
      return static_cast<LRESULT>(m->items.size() + w);
    case CB_GETEDITSEL:
      if (!has_edit(s)) return CB_ERR;
      return MAKELONG(static_cast<WORD>(m->edit.sel_start), static_cast<WORD>(m->edit.sel_end));
    case CB_SETEDITSEL:
      if (!has_edit(s)) return CB_ERR;
      m->edit.sel_start = static_cast<size_t>(static_cast<int16_t>(LOWORD(static_cast<uint64_t>(l))));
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
    case WM_CHAR: {
      if (!has_edit(s)) return 0;
      bool handled;
      return edit_common(h, m->edit, msg, w, l, &handled, CBN_EDITCHANGE, CBN_EDITCHANGE);
    }
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool combobox_registered =
    (platform::ui::register_system_class("ComboBox", combo_proc, 0x0085), true);

}  // namespace

}  // namespace platform::controls
