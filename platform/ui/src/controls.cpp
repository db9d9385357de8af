// The basic controls as state models: button (push, check, radio), static, edit, list
// box, combo box. Each notifies its parent with WM_COMMAND as the real ones do.
#include <algorithm>

#include "internal.h"
#include "platform/text.h"
#include "platform/ui_dialog.h"

namespace platform::ui::detail {

// Each control class is a window procedure over two pieces of state: the text held by the window
// record, and a model object created on first use and kept with the window. A message reaches the
// procedure registered for its class, which fetches the model, changes it, stores any new text and
// only then tells the parent; what it does not handle goes to DefWindowProc. Edit and combo box
// share the typing code, list box and combo box the item code. The user_ functions at the end act
// as the user would, driving the controls by messages and adding the selection notices that the
// messages themselves leave out.
std::string current_resource_module() { return platform::res::current_module(); }

namespace {

struct ButtonModel {
  // One of BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (0, 1, 2). BM_SETCHECK folds larger
  // values to checked, so the modulo step of the three-state button stays in range.
  UINT check = BST_UNCHECKED;
  bool pushed = false;
};

struct EditModel {
  size_t limit = 0x7FFFFFFE;  // bytes of the multibyte form
  // Byte offsets into the UTF-8 text, not character counts. They may be in either order and may
  // lie past the end after the text has changed, so clamp_sel has to run before they are used to
  // cut the text.
  size_t sel_start = 0, sel_end = 0;
  bool modified = false;
};

struct Item {
  std::string text;
  LPARAM data = 0;
  // Read and written for multiple-selection list boxes only; the single-selection ones go by
  // ListModel::cur.
  bool selected = false;
};

struct ListModel {
  std::vector<Item> items;
  // Index of the current item, -1 for none. Inserting and deleting items must shift it so that it
  // stays on the same item.
  int cur = -1;
  // combo box
  EditModel edit;
  bool dropped = false;
};

// Finds the window's model, making it on the first call; null when the window is gone. The cast is
// unchecked, so a window must be asked for the same M every time: list box and combo box both use
// ListModel. The lock covers only the lookup. The shared pointer keeps the model alive for the
// caller even if a parent's handler destroys the window in the middle of a message.
template <typename M>
std::shared_ptr<M> model(HWND h) {
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(h));
  if (!w) return nullptr;
  if (!w->model) w->model = std::make_shared<M>();
  return std::static_pointer_cast<M>(w->model);
}

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }

// Sent, not posted: the parent's handler has run by the time this returns, and it may query or
// change the control. Callers therefore store their new state first. A control without a parent
// notifies nobody.
void notify(HWND ctl, WORD code) {
  HWND parent = GetParent(ctl);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(ctl)), code),
                reinterpret_cast<LPARAM>(ctl));
}

// Returns a copy, so edits made to it stay invisible until set_text_raw writes them back. A window
// that is gone reads as empty.
std::string text_of(HWND h) {
  std::lock_guard g(state().mu);
  auto w = find_window_locked(hval(h));
  return w ? w->text : std::string();
}

// Writes the stored text without sending a message, which lets the WM_SETTEXT handlers call it
// without entering themselves again.
void set_text_raw(HWND h, std::string text) {
  std::lock_guard g(state().mu);
  if (auto w = find_window_locked(hval(h))) w->text = std::move(text);
}

LRESULT copy_out(const std::string& s, LPARAM buffer) {
  if (!buffer) return LB_ERR;
  char* out = reinterpret_cast<char*>(buffer);
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  return static_cast<LRESULT>(s.size());
}

// ---- Button ----
bool is_radio(DWORD s) { return (s & BS_TYPEMASK) == BS_RADIOBUTTON || (s & BS_TYPEMASK) == BS_AUTORADIOBUTTON; }

// Buttons of the radio group of `h`: from the nearest WS_GROUP sibling at or before it to
// the next WS_GROUP sibling.
std::vector<HWND> radio_group(HWND h) {
  // The siblings are gathered in GetWindow order, and that order decides the groups. With
  // A(WS_GROUP) B C D(WS_GROUP) and `h` = C, the walk back stops at A and the walk forward at D,
  // giving A, B, C.
  std::vector<HWND> sib;
  HWND parent = GetParent(h);
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sib.push_back(c);
  auto it = std::find(sib.begin(), sib.end(), h);
  // A button not found among its parent's children forms a group of its own.
  if (it == sib.end()) return {h};
  auto start = it;
  while (start != sib.begin() && !(style_of(*start) & WS_GROUP)) --start;
  // The search starts after `h`, because a WS_GROUP on `h` itself opens its group and must not
  // close it.
  auto end = it + 1;
  while (end != sib.end() && !(style_of(*end) & WS_GROUP)) ++end;
  // Other kinds of control inside the range are left out but do not end the group.
  std::vector<HWND> group;
  for (auto i = start; i != end; ++i)
    if (is_radio(style_of(*i))) group.push_back(*i);
  return group;
}

// Only the auto styles change their own check mark; for the others the parent has to answer
// BN_CLICKED with BM_SETCHECK. The mark is set before the notice, so a parent that asks for it in
// its handler gets the new state. A disabled button neither changes nor notifies.
void button_click(HWND h) {
  DWORD s = style_of(h);
  if (s & WS_DISABLED) return;
  auto m = model<ButtonModel>(h);
  switch (s & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
      m->check = m->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked, checked, indeterminate and back: 0, 1, 2, 0.
      m->check = (m->check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON:
      for (HWND r : radio_group(h))
        if (r != h) model<ButtonModel>(r)->check = BST_UNCHECKED;
      m->check = BST_CHECKED;
      break;
  }
  notify(h, BN_CLICKED);
}

LRESULT button_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case BM_GETCHECK: {
      DWORD t = style_of(h) & BS_TYPEMASK;
      if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_GROUPBOX) return BST_UNCHECKED;
      return model<ButtonModel>(h)->check;
    }
    case BM_SETCHECK: {
      DWORD t = style_of(h) & BS_TYPEMASK;
      if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_GROUPBOX) return 0;
      UINT v = static_cast<UINT>(w);
      // Only the three-state styles can show the indeterminate mark, so a plain check box given 2
      // ends up checked.
      if (v == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE) v = BST_CHECKED;
      model<ButtonModel>(h)->check = v > 2 ? BST_CHECKED : v;
      return 0;
    }
    case BM_GETSTATE: {
      auto m = model<ButtonModel>(h);
      // The three parts occupy separate bits: a checked button that has the focus but is not
      // pressed gives 1 | 8 = 9.
      return static_cast<LRESULT>(m->check | (m->pushed ? BST_PUSHED : 0) | (GetFocus() == h ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
      model<ButtonModel>(h)->pushed = w != 0;
      return 0;
    case BM_SETSTYLE:
      // Button styles live in the low 16 bits. The high half carries the WS_ bits, such as visible
      // and disabled, and has to survive the change.
      SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>((style_of(h) & ~0xFFFFu) | (w & 0xFFFF)));
      return 0;
    case BM_CLICK:
    // The release alone counts as a click; no earlier button-down message is required.
    case WM_LBUTTONUP:
      button_click(h);
      return 0;
    case WM_GETDLGCODE:
      return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

LRESULT static_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Without SS_NOTIFY a static stays silent and the click gets the default handling.
  if (msg == WM_LBUTTONUP && (style_of(h) & SS_NOTIFY)) {
    notify(h, 0);  // STN_CLICKED
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// ---- Edit (also the edit field of a combo box) ----
void clamp_sel(EditModel& m, const std::string& text) {
  m.sel_start = std::min(m.sel_start, text.size());
  m.sel_end = std::min(m.sel_end, text.size());
}

// Replaces the selection with `in`, cut so the text stays within the limit; false when
// nothing could be inserted of a non-empty `in`.
bool replace_sel(EditModel& m, std::string& text, std::string in, bool* truncated) {
  // substr throws when its start lies past the end, so stale offsets must be pulled in first.
  clamp_sel(m, text);
  size_t a = std::min(m.sel_start, m.sel_end), b = std::max(m.sel_start, m.sel_end);
  std::string rest = text.substr(0, a) + text.substr(b);
  // The limit counts CP932 bytes while the text is UTF-8, hence the separate measuring. The
  // selected part is already gone from `rest`, so its room can be reused. With limit 5, "abcd",
  // bytes 1 to 3 selected and "xyz9" coming in: "ad" uses 2, 3 are left, "xyz" fits, and the
  // result is "axyzd" with the caret at 4.
  size_t used = platform::text::cp932_length(rest);
  size_t room = used >= m.limit ? 0 : m.limit - used;
  std::string fit = platform::text::cut_cp932(in, room);
  *truncated = fit.size() < in.size();
  text = text.substr(0, a) + fit + text.substr(b);
  m.sel_start = m.sel_end = a + fit.size();
  m.modified = true;
  // Inserting an empty string is a plain deletion and counts as success.
  return !fit.empty() || in.empty();
}

// Handles the messages an edit field understands for whichever control owns `m`. The two codes let
// the owner send its own notices, EN_ for an edit and CBN_ for a combo box. For a message not
// dealt with here `handled` becomes false and the result means nothing.
LRESULT edit_common(HWND h, EditModel& m, UINT msg, WPARAM w, LPARAM l, bool* handled, WORD change_code,
                    WORD maxtext_code) {
  *handled = true;
  switch (msg) {
    case EM_GETSEL: {
      std::string t = text_of(h);
      clamp_sel(m, t);
      if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(m.sel_start);
      if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(m.sel_end);
      // The packed result keeps just 16 bits of each offset; for longer texts the caller needs the
      // two pointers, which receive 32 bits.
      return MAKELONG(static_cast<WORD>(m.sel_start), static_cast<WORD>(m.sel_end));
    }
    case EM_SETSEL: {
      std::string t = text_of(h);
      // Narrowing to 32 bits first makes -1 come out negative whether the caller passed it as 32
      // or 64 bits wide.
      auto s = static_cast<int64_t>(static_cast<int32_t>(w)), e = static_cast<int64_t>(static_cast<int32_t>(l));
      // A negative start drops the selection and puts the caret at the end. A negative end means
      // up to the end of the text, so (0, -1) selects everything.
      if (s < 0) {
        m.sel_start = m.sel_end = t.size();
        return TRUE;
      }
      if (e < 0) e = static_cast<int64_t>(t.size());
      m.sel_start = static_cast<size_t>(s);
      m.sel_end = static_cast<size_t>(e);
      clamp_sel(m, t);
      return TRUE;
    }
    case EM_LIMITTEXT:
      // Zero restores the default limit and does not forbid input. Text already longer than a new
      // limit is kept.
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
      bool cut;
      replace_sel(m, t, l ? reinterpret_cast<const char*>(l) : "", &cut);
      set_text_raw(h, t);
      // Both notices can follow one message: what fitted has been inserted and stored even when
      // the rest was cut off.
      if (cut) notify(h, maxtext_code);
      notify(h, change_code);
      return 0;
    }
    case WM_SETTEXT: {
      // Text set by the program is not held to the limit, which applies to typing and
      // EM_REPLACESEL.
      set_text_raw(h, l ? reinterpret_cast<const char*>(l) : "");
      m.sel_start = m.sel_end = 0;
      m.modified = false;
      notify(h, change_code);
      return TRUE;
    }
    case WM_CHAR: {
      if (style_of(h) & ES_READONLY) return 0;
      std::string t = text_of(h);
      char32_t c = static_cast<char32_t>(w);  // a character (code point)
      if (c == VK_BACK) {
        clamp_sel(m, t);
        if (m.sel_start == m.sel_end && m.sel_start > 0) {
          // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the character,
          // then lets replace_sel delete it as a selection. In "aé", 3 bytes with the caret at 3,
          // `p` goes from 2 to 1 and both bytes of the é are removed.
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
        bool cut;
        if (!replace_sel(m, t, ch, &cut)) {
          notify(h, maxtext_code);
          return 0;
        }
      } else {
        // Control characters other than backspace, Enter and Tab among them, are swallowed without
        // a notice.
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

LRESULT edit_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == EM_SETREADONLY) {
    // Read-only is kept as a style bit, which WM_CHAR checks on each character. EM_REPLACESEL and
    // WM_SETTEXT do not look at it, so the program can still change the text.
    DWORD s = style_of(h);
    SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(w ? (s | ES_READONLY) : (s & ~ES_READONLY)));
    return TRUE;
  }
  if (msg == EM_GETLINECOUNT) {
    std::string t = text_of(h);
    // Lines are counted by line feeds alone, with no wrapping: an empty text has 1 line, "a\nb"
    // has 2.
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

// ---- List box and combo box ----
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

// Returns the index where the item landed, or -1 for a bad position. A sorted insert ignores
// `index` and goes before the first greater text, so equal texts keep their order of arrival.
// Otherwise -1 appends, as does an index equal to the count.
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
  // Keeps `cur` on the same item: with 2 current, an insert at 1 makes it 3. When nothing is
  // current, -1 is below any index and stays.
  if (m.cur >= index) ++m.cur;
  return index;
}

// Item indexes arrive as an unsigned WPARAM; the signed test turns away -1 and other negative
// values.
bool valid(const ListModel& m, WPARAM w) { return static_cast<int64_t>(w) >= 0 && w < m.items.size(); }

LRESULT list_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto m = model<ListModel>(h);
  if (!m) return DefWindowProc(h, msg, w, l);
  DWORD s = style_of(h);
  bool multi = (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  switch (msg) {
    case LB_ADDSTRING:
      return insert_item(*m, -1, l ? reinterpret_cast<const char*>(l) : "", (s & LBS_SORT) != 0);
    case LB_INSERTSTRING: {
      // An explicit position is honoured even in a list with LBS_SORT, so the order can be broken
      // this way.
      int r = insert_item(*m, static_cast<int>(static_cast<int64_t>(w)), l ? reinterpret_cast<const char*>(l) : "", false);
      return r < 0 ? LB_ERR : r;
    }
    case LB_DELETESTRING:
      if (!valid(*m, w)) return LB_ERR;
      m->items.erase(m->items.begin() + static_cast<long>(w));
      // Deleting the current item leaves none current; deleting an earlier one moves the index
      // down, so with 3 current, removing 1 gives 2.
      if (m->cur == static_cast<int>(w)) m->cur = -1;
      else if (m->cur > static_cast<int>(w)) --m->cur;
      return static_cast<LRESULT>(m->items.size());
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
      return valid(*m, w) ? copy_out(m->items[w].text, l) : LB_ERR;
    case LB_GETTEXTLEN:
      return valid(*m, w) ? static_cast<LRESULT>(m->items[w].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      // LB_ERR is -1, so an item whose data is -1 cannot be told from a bad index by this result
      // alone.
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
      // Index -1 applies the state to all items and leaves `cur` where it was. A single index also
      // becomes `cur`, even when it is being deselected.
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
      // Writes indexes in ascending order and stops after `w` of them, the number of ints the
      // caller's buffer holds.
      for (size_t i = 0; i < m->items.size() && n < static_cast<int>(w); ++i)
        if (m->items[i].selected) out[n++] = static_cast<int>(i);
      return n;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

// The low two bits hold the combo box kind; a drop-down list is the one kind that shows its
// selection without letting the user type.
bool has_edit(DWORD s) { return (s & 0x3) != CBS_DROPDOWNLIST; }

LRESULT combo_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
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
      if (!valid(*m, w)) return CB_ERR;
      m->items.erase(m->items.begin() + static_cast<long>(w));
      if (m->cur == static_cast<int>(w)) m->cur = -1;
      else if (m->cur > static_cast<int>(w)) --m->cur;
      return static_cast<LRESULT>(m->items.size());
    case CB_RESETCONTENT:
      m->items.clear();
      m->cur = -1;
      // The window text mirrors the selection, so it is emptied along with the items.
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
      // Copies the item into the window text but sends no notice; user_select adds the notices
      // when the choice is the user's.
      set_text_raw(h, m->items[w].text);
      return m->cur;
    case CB_GETLBTEXT:
      return valid(*m, w) ? copy_out(m->items[w].text, l) : CB_ERR;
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
      // Nothing is reserved, as the vector grows by itself. The answer is the capacity the caller
      // asked for: 3 items and 10 more give 13.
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
        // Without an edit field only the text of an existing item is accepted. The match ignores
        // case, and the stored text takes the item's own spelling.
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
      // `handled` need not be checked, since every WM_CHAR path in edit_common returns with it
      // true. A combo box has no notice of its own for a full field, so CBN_EDITCHANGE serves for
      // both codes.
      return edit_common(h, m->edit, msg, w, l, &handled, CBN_EDITCHANGE, CBN_EDITCHANGE);
    }
  }
  return DefWindowProc(h, msg, w, l);
}

void add_class(State& s, const char* name, WNDPROC proc, ATOM atom) {
  ClassInfo ci;
  ci.name = name;
  ci.proc = proc;
  ci.atom = atom;
  ci.system = true;
  // The map key is the lower-case name, which lookups have to match, while ClassInfo keeps the
  // spelling given here.
  s.classes[platform::text::to_lower_ascii(name)] = ci;
}

}  // namespace

// Fills the class table in `s` directly and takes no lock itself. A repeated call overwrites the
// same entries.
void register_system_classes(State& s) {
  add_class(s, "#32770", DefDlgProc, 0x8002);
  add_class(s, "Button", button_proc, 0x0080);
  add_class(s, "Edit", edit_proc, 0x0081);
  add_class(s, "Static", static_proc, 0x0082);
  add_class(s, "ListBox", list_proc, 0x0083);
  add_class(s, "ComboBox", combo_proc, 0x0085);
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

namespace platform::ui {

// No enabled check is needed here, because button_click makes it.
void user_click(HWND control) { SendMessage(control, BM_CLICK, 0, 0); }

void user_select(HWND control, int index) {
  if (!IsWindowEnabled(control)) return;
  char cls[16];
  // 16 bytes are ample for telling "ComboBox" apart; any other class is treated as a list box
  // below.
  GetClassName(control, cls, sizeof cls);
  bool combo = platform::text::equal_nocase(cls, "ComboBox");
  if (combo) {
    // A failed selection ends here without notices.
    if (SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return;
    notify(control, CBN_SELENDOK);
    notify(control, CBN_SELCHANGE);
    return;
  }
  DWORD s = style_of(control);
  if (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    // A click in a multiple-selection list toggles the item. LB_GETSEL gives -1 for a bad index,
    // so only a result above 0 counts as selected.
    BOOL was = SendMessage(control, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    if (SendMessage(control, LB_SETSEL, was ? FALSE : TRUE, index) == LB_ERR) return;
  } else if (SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0) == LB_ERR) {
    return;
  }
  // A list box reports selection changes only if its style asks for it; a combo box does so
  // unconditionally.
  if (s & LBS_NOTIFY) notify(control, LBN_SELCHANGE);
}

// Each WM_CHAR carries a whole code point, not a byte: "é" is two bytes but one message. next_utf8
// moves `pos` on, which is what ends the loop.
void user_type(HWND control, const std::string& text) {
  if (!IsWindowEnabled(control)) return;
  // one WM_CHAR per character; a change notice follows each accepted one
  size_t pos = 0;
  while (pos < text.size()) SendMessage(control, WM_CHAR, platform::text::next_utf8(text, pos), 0);
}

// Posted, unlike the other user_ functions: the call returns before the keys are handled, and they
// reach the window only once its thread takes messages, key down before key up.
void user_key(HWND focus, UINT vk) {
  PostMessage(focus, WM_KEYDOWN, vk, 1);
  PostMessage(focus, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

}  // namespace platform::ui
