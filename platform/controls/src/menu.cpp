// Menu objects and accelerator tables: the process's table of menus (items, popups owned
// by the menu they hang in), menus from templates, and the translation of keys into
// commands.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "menu_model.h"

namespace platform::menus {

namespace {

// Keeps menus and accelerator tables in one process-wide table and gives out plain numbers as
// their handles. The helpers whose names end in _locked expect the table's mutex to be held
// already; the mutex is not recursive, so they must not call a function that takes it. An edit
// first finds its item, by position or by command, and then changes it in place. Popups are menus
// of their own in the same table, tied to the parent only by the handle in its item.
// TranslateAccelerator joins the two halves: it matches a key in an accelerator table and then
// asks the window's menus about the command.
constexpr UINT kNoId = 0xFFFFFFFFu;
// The flags an item keeps. MF_BYPOSITION arrives in the same argument but says how to find an
// item, so it is not among them.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK |
                            MF_MENUBREAK | MF_HILITE | MF_OWNERDRAW | MF_SEPARATOR | MF_DEFAULT |
                            MF_RIGHTJUSTIFY | MFT_RADIOCHECK;
constexpr int kMaxDepth = 32;  // popups nest no deeper than this when searched

// Both maps and both counters are guarded by mu. Handles are counted upwards and not given out
// again, so the handle of a destroyed menu finds nothing instead of a newer menu. Menus and
// accelerator tables count separately, and one of each may have the same number.
struct MenuTable {
  std::mutex mu;
  std::unordered_map<uintptr_t, std::shared_ptr<Menu>> menus;
  uintptr_t next = 0x10000;
  std::unordered_map<uintptr_t, std::vector<AcceleratorEntry>> accels;
  uintptr_t next_accel = 0x10000;
};

MenuTable& table() {
  static MenuTable* t = new MenuTable;  // menus may be destroyed from static destructors
  return *t;
}

// Null for a handle that is not in the table, a null handle included. The pointer is good only
// while the lock is held, since another thread may destroy the menu once it is released.
Menu* menu_locked(HMENU h) {
  auto& t = table();
  auto it = t.menus.find(reinterpret_cast<uintptr_t>(h));
  return it == t.menus.end() ? nullptr : it->second.get();
}

HMENU make_locked(bool bar) {
  auto& t = table();
  auto m = std::make_shared<Menu>();
  m->bar = bar;
  uintptr_t h = t.next++;
  t.menus[h] = std::move(m);
  return reinterpret_cast<HMENU>(h);
}

// The menu leaves the table before its popups are visited, so a handle that turns up a second time
// is not found and the recursion ends there.
void destroy_locked(HMENU h, int depth = 0) {
  auto& t = table();
  auto it = t.menus.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.menus.end()) return;
  // This copy of the shared_ptr keeps the items alive for the loop after the table's entry is
  // erased.
  auto m = it->second;
  t.menus.erase(it);
  if (depth < kMaxDepth)
    for (auto& item : m->items)
      if (item.sub) destroy_locked(item.sub, depth + 1);
}

// The item named by command (searched depth first through the popups) or by position.
bool locate_locked(HMENU h, UINT item, UINT flags, Menu** owner, int* pos, int depth = 0) {
  Menu* m = menu_locked(h);
  if (!m) return false;
  // A position counts in this menu alone; the popups are searched only for a command.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *owner = m;
    *pos = static_cast<int>(item);
    return true;
  }
  // The menu's own items are tried before the popups, so they win when an id occurs twice. Popup
  // items and separators are passed over: by command they cannot be found, only by position.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (!it.sub && !(it.flags & MF_SEPARATOR) && it.id == item) {
      *owner = m;
      *pos = static_cast<int>(i);
      return true;
    }
  }
  if (depth >= kMaxDepth) return false;
  for (auto& it : m->items)
    if (it.sub && locate_locked(it.sub, item, flags, owner, pos, depth + 1)) return true;
  return false;
}

// As locate_locked, and ERROR_MENU_ITEM_NOT_FOUND when there is no such item.
bool locate_or_fail_locked(HMENU h, UINT item, UINT flags, Menu** owner, int* pos) {
  if (locate_locked(h, item, flags, owner, pos)) return true;
  SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return false;
}

// Whether `inner` is `outer` or hangs somewhere below it (a popup put into itself would
// make every search endless).
bool contains_locked(HMENU outer, HMENU inner, int depth = 0) {
  if (outer == inner) return true;
  Menu* m = menu_locked(outer);
  if (!m || depth >= kMaxDepth) return false;
  for (auto& it : m->items)
    if (it.sub && contains_locked(it.sub, inner, depth + 1)) return true;
  return false;
}

// Builds an item from the arguments of InsertMenu or ModifyMenu. It writes *out only on success,
// so a refused call leaves the menu as it was. It fails only for popups: when the handle is not in
// the table, or when `menu` is that popup or hangs below it.
bool make_item_locked(HMENU menu, UINT flags, UINT_PTR id_or_popup, const char* text, Item* out) {
  Item item;
  item.flags = flags & kStateBits;
  if (flags & MF_SEPARATOR) {
    // A separator keeps only the two break bits; text, id and other state are dropped, whatever
    // the caller passed.
    item.flags = MF_SEPARATOR | (flags & (MF_MENUBREAK | MF_MENUBARBREAK));
    *out = item;
    return true;
  }
  if (flags & MF_POPUP) {
    auto sub = reinterpret_cast<HMENU>(id_or_popup);
    if (!menu_locked(sub) || contains_locked(sub, menu)) return false;
    item.sub = sub;
    item.id = kNoId;
  } else {
    item.id = static_cast<UINT>(id_or_popup);
  }
  item.text = text ? text : "";
  *out = item;
  return true;
}

void set_error(DWORD e) { SetLastError(e); }

// Builds a menu and, by recursion, its popups under the lock the caller holds. An entry becomes a
// popup by having entries of its own: MF_POPUP from the template is masked out and set again only
// when a popup was made. An entry marked as a popup but without entries therefore ends up as an
// ordinary command.
HMENU build_locked(const std::vector<MenuTemplateItem>& items, bool bar, int depth) {
  HMENU h = make_locked(bar);
  for (const auto& ti : items) {
    Item item;
    item.flags = ti.flags & kStateBits & ~MF_POPUP;
    item.text = ti.text;
    item.id = ti.id;
    if (!ti.items.empty() && depth < kMaxDepth) {
      item.sub = build_locked(ti.items, false, depth + 1);
      item.flags |= MF_POPUP;
      item.id = kNoId;
    } else if (ti.flags & MF_SEPARATOR) {
      item.flags = MF_SEPARATOR;
      item.text.clear();
      item.id = 0;
    }
    menu_locked(h)->items.push_back(std::move(item));
  }
  return h;
}

const std::vector<AcceleratorEntry>* accel_locked(HACCEL h) {
  auto& t = table();
  auto it = t.accels.find(reinterpret_cast<uintptr_t>(h));
  return it == t.accels.end() ? nullptr : &it->second;
}

}  // namespace

// An unknown handle gives an empty list, the same as a menu without items. Working on a copy lets
// callers draw and send messages without holding the lock.
std::vector<Item> items_of(HMENU menu) {
  std::lock_guard g(table().mu);
  Menu* m = menu_locked(menu);
  return m ? m->items : std::vector<Item>{};
}

bool is_system_menu(HMENU menu) {
  std::lock_guard g(table().mu);
  Menu* m = menu_locked(menu);
  return m && m->system;
}

void mark_system(HMENU menu) {
  std::lock_guard g(table().mu);
  if (Menu* m = menu_locked(menu)) m->system = true;
}

// locate_locked yields the owning menu as a pointer, so the table is walked once more to turn it
// back into a handle. The outputs are written only when the command is found.
bool find_command(HMENU menu, UINT id, HMENU* owner, int* pos) {
  std::lock_guard g(table().mu);
  Menu* m = nullptr;
  if (!locate_locked(menu, id, MF_BYCOMMAND, &m, pos)) return false;
  for (auto& [h, p] : table().menus)
    if (p.get() == m) *owner = reinterpret_cast<HMENU>(h);
  return true;
}

// Only the first tab splits: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the key part
// is empty.
Label split_label(const std::string& text) {
  auto tab = text.find('\t');
  if (tab == std::string::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

// A doubled ampersand stands for a literal one and is skipped as a pair, so "Save && E&xit" gives
// 'x'. The first single ampersand decides; if a byte outside ASCII follows it, there is no
// mnemonic. An ampersand at the very end is ignored.
char mnemonic_of(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i + 1]);
    return c < 0x80 ? static_cast<char>(std::tolower(c)) : 0;
  }
  return 0;
}

}  // namespace platform::menus

using namespace platform::menus;

HMENU CreateMenu() {
  std::lock_guard g(table().mu);
  return make_locked(true);
}

HMENU CreatePopupMenu() {
  std::lock_guard g(table().mu);
  return make_locked(false);
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard g(table().mu);
  if (!menu_locked(menu)) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  destroy_locked(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard g(table().mu);
  return menu_locked(menu) != nullptr;
}

HMENU LoadMenuIndirect(const MenuTemplate* tmpl) {
  if (!tmpl) return nullptr;
  std::lock_guard g(table().mu);
  return build_locked(tmpl->items, true, 0);
}

// The resource is looked up before any lock is taken, and LoadMenuIndirect locks for itself, so
// this function must not hold the mutex when it calls it.
HMENU LoadMenu(const char* module, UINT id) {
  std::string m = module ? module : platform::res::current_module();
  auto tmpl = platform::res::find_menu(m, id);
  if (!tmpl) {
    set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return LoadMenuIndirect(&*tmpl);
}

// Used as a position, kNoId lies past the end of the list, which InsertMenu takes as a request to
// append.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id_or_popup, const char* text) {
  return InsertMenu(menu, kNoId, flags | MF_BYPOSITION, id_or_popup, text);
}

BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id_or_popup, const char* text) {
  std::lock_guard g(table().mu);
  Menu* m = menu_locked(menu);
  if (!m) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // By command, the new item goes before the named one, in whichever popup holds it; by position,
  // it goes into `menu` itself. In a menu of three items, position 1 makes it the second item, and
  // 3 or more appends it.
  Menu* target = m;
  int pos = static_cast<int>(m->items.size());
  if (flags & MF_BYPOSITION) {
    if (item < m->items.size()) pos = static_cast<int>(item);  // past the end (or -1) appends
  } else if (!locate_or_fail_locked(menu, item, flags, &target, &pos)) {
    return FALSE;
  }
  Item made;
  if (!make_item_locked(menu, flags, id_or_popup, text, &made)) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  target->items.insert(target->items.begin() + pos, std::move(made));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id_or_popup, const char* text) {
  std::lock_guard g(table().mu);
  Menu* owner = nullptr;
  int pos = 0;
  if (!locate_or_fail_locked(menu, item, flags, &owner, &pos)) return FALSE;
  Item made;
  if (!make_item_locked(menu, flags, id_or_popup, text, &made)) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // The old popup is noted before the item is overwritten. It is destroyed only if the new item
  // carries a different one, so changing just the text of a popup item keeps its menu.
  HMENU old = owner->items[static_cast<size_t>(pos)].sub;
  owner->items[static_cast<size_t>(pos)] = std::move(made);
  if (old && old != owner->items[static_cast<size_t>(pos)].sub)
    destroy_locked(old);  // replaced popups go
  return TRUE;
}

namespace {

// RemoveMenu and DeleteMenu differ only in what becomes of the popup: the first leaves it in the
// table for the caller to use again or destroy, the second destroys it with the popups below it.
BOOL remove_item(HMENU menu, UINT item, UINT flags, bool destroy) {
  std::lock_guard g(table().mu);
  Menu* owner = nullptr;
  int pos = 0;
  if (!locate_or_fail_locked(menu, item, flags, &owner, &pos)) return FALSE;
  HMENU sub = owner->items[static_cast<size_t>(pos)].sub;
  owner->items.erase(owner->items.begin() + pos);
  if (destroy && sub) destroy_locked(sub);
  return TRUE;
}

}  // namespace

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return remove_item(menu, item, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return remove_item(menu, item, flags, true); }

// `flags` serves twice: MF_BYPOSITION selects the search, and MF_CHECKED gives the new state, its
// absence meaning unchecked. The old check state comes back, or 0xFFFFFFFF when there is no such
// item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard g(table().mu);
  Menu* owner = nullptr;
  int pos = 0;
  if (!locate_locked(menu, item, flags, &owner, &pos)) return kNoId;
  Item& it = owner->items[static_cast<size_t>(pos)];
  DWORD was = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return was;
}

// MF_ENABLED is zero, so passing it clears both the grey and the disabled bit. The result is the
// two old bits, or 0xFFFFFFFF without an item.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard g(table().mu);
  Menu* owner = nullptr;
  int pos = 0;
  if (!locate_locked(menu, item, flags, &owner, &pos)) return kNoId;
  Item& it = owner->items[static_cast<size_t>(pos)];
  DWORD was = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return was;
}

// All three items must be in the same menu, because the loop walks positions in one list. The ends
// may come in either order. By position, with first 2, last 5 and check 3, item 3 gets the mark
// and 2, 4 and 5 lose theirs; check 6 fails and changes nothing.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard g(table().mu);
  Menu* owner = nullptr;
  int from = 0, to = 0, at = 0;
  if (!locate_locked(menu, first, flags, &owner, &from)) return FALSE;
  Menu* other = nullptr;
  if (!locate_locked(menu, last, flags, &other, &to) || other != owner) return FALSE;
  if (!locate_locked(menu, check, flags, &other, &at) || other != owner) return FALSE;
  if (from > to) std::swap(from, to);
  if (at < from || at > to) return FALSE;
  for (int i = from; i <= to; ++i) {
    Item& it = owner->items[static_cast<size_t>(i)];
    if (it.flags & MF_SEPARATOR) continue;
    if (i == at)
      it.flags |= MF_CHECKED | MFT_RADIOCHECK;
    else
      it.flags &= ~MF_CHECKED;
  }
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard g(table().mu);
  Menu* m = menu_locked(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// A popup item and a missing item both give 0xFFFFFFFF, a separator gives 0.
UINT GetMenuItemID(HMENU menu, int pos) {
  std::lock_guard g(table().mu);
  Menu* m = menu_locked(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return kNoId;
  const Item& it = m->items[static_cast<size_t>(pos)];
  if (it.sub) return kNoId;
  return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

HMENU GetSubMenu(HMENU menu, int pos) {
  std::lock_guard g(table().mu);
  Menu* m = menu_locked(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(pos)].sub;
}

// Lengths are in bytes without the terminator. A null buffer asks for the full length.
int GetMenuString(HMENU menu, UINT item, char* buffer, int max_count, UINT flags) {
  std::string text;
  {
    std::lock_guard g(table().mu);
    Menu* owner = nullptr;
    int pos = 0;
    if (!locate_locked(menu, item, flags, &owner, &pos)) {
      if (buffer && max_count > 0) *buffer = 0;
      return 0;
    }
    text = owner->items[static_cast<size_t>(pos)].text;
  }
  if (!buffer) return static_cast<int>(text.size());
  if (max_count <= 0) return 0;
  // One byte is kept for the terminator, and the cut then moves back to the start of a UTF-8
  // character. For a text of the two bytes C3 A9 and max_count 2, n starts at 1, the byte there is
  // a continuation, and n becomes 0.
  size_t n = std::min(text.size(), static_cast<size_t>(max_count - 1));
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard g(table().mu);
  Menu* owner = nullptr;
  int pos = 0;
  if (!locate_locked(menu, item, flags, &owner, &pos)) return kNoId;
  const Item& it = owner->items[static_cast<size_t>(pos)];
  // For a popup the high byte is replaced by its item count, held at 255. A popup item whose only
  // flag is MF_POPUP (0x10) and whose menu has five items gives 0x0510.
  UINT state = it.flags & 0xFFFF;
  if (it.sub)
    if (Menu* sub = menu_locked(it.sub))
      state = (state & 0xFF) | (static_cast<UINT>(std::min<size_t>(sub->items.size(), 0xFF)) << 8);
  return state;
}

// ---- Accelerators ----

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  auto& t = table();
  std::lock_guard g(t.mu);
  uintptr_t h = t.next_accel++;
  t.accels[h] = std::vector<AcceleratorEntry>(entries, entries + count);
  return reinterpret_cast<HACCEL>(h);
}

HACCEL LoadAccelerators(const char* module, UINT id) {
  std::string m = module ? module : platform::res::current_module();
  auto entries = platform::res::find_accelerators(m, id);
  if (!entries || entries->empty()) {
    set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateAcceleratorTable(entries->data(), static_cast<int>(entries->size()));
}

BOOL DestroyAcceleratorTable(HACCEL h) {
  std::lock_guard g(table().mu);
  return table().accels.erase(reinterpret_cast<uintptr_t>(h)) ? TRUE : FALSE;
}

// A null `out` asks for the number of entries; otherwise at most `count` of them are copied.
int CopyAcceleratorTable(HACCEL h, ACCEL* out, int count) {
  std::lock_guard g(table().mu);
  auto* a = accel_locked(h);
  if (!a) return 0;
  if (!out) return static_cast<int>(a->size());
  int n = std::min(count, static_cast<int>(a->size()));
  for (int i = 0; i < n; ++i) out[i] = (*a)[static_cast<size_t>(i)];
  return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL h, MSG* msg) {
  if (!msg || !hwnd) return 0;
  const UINT kind = msg->message;
  const bool key = kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN;
  const bool chr = kind == WM_CHAR || kind == WM_SYSCHAR;
  if (!key && !chr) return 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Bit 29 of lParam tells that Alt was down when the message was made, even if it has been
  // released since.
  const bool alt = GetKeyState(VK_MENU) < 0 || ((msg->lParam >> 29) & 1);
  WORD cmd = 0;
  bool found = false;
  {
    std::lock_guard g(table().mu);
    auto* a = accel_locked(h);
    if (!a) return 0;
    // The first matching entry wins. Virtual key entries answer key presses and need Shift, Ctrl
    // and Alt exactly as stated, so Ctrl+S does not answer Ctrl+Shift+S. The others answer
    // characters, which Shift and Ctrl have already shaped, so only Alt is compared.
    for (const auto& e : *a) {
      bool virt = e.flags & FVIRTKEY;
      if (virt != key) continue;
      if (virt) {
        if (e.key != msg->wParam || bool(e.flags & FSHIFT) != shift ||
            bool(e.flags & FCONTROL) != ctrl || bool(e.flags & FALT) != alt)
          continue;
      } else if (e.key != msg->wParam || bool(e.flags & FALT) != alt) {
        continue;
      }
      cmd = e.cmd;
      found = true;
      break;
    }
  }
  if (!found) return 0;
  // A command that stands grey in the window's menu is swallowed; one of the system menu
  // goes as a system command.
  HMENU bar = GetMenu(hwnd);
  // The lock was released with the block above, because handlers of these messages may call menu
  // functions that take it. WM_INITMENU goes first so that the owner can enable or grey items
  // before their state is read.
  if (bar) SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  HMENU where = nullptr;
  int pos = 0;
  if (bar && find_command(bar, cmd, &where, &pos)) {
    if (GetMenuState(where, static_cast<UINT>(pos), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))
      return 1;
  } else if (HMENU sys = system_menu_if_made(hwnd); sys && find_command(sys, cmd, &where, &pos)) {
    SendMessage(hwnd, WM_SYSCOMMAND, cmd, 0);
    return 1;
  }
  // The 1 in the high word marks a command from an accelerator; a command chosen in a menu carries
  // 0 there.
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return 1;
}
