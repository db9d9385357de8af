// Menus on the screen: popup windows, the modal loop that tracks a chain of open popups
// (from TrackPopupMenu, the menu bar or the system menu), the menu bar drawn in the frame,
// the system menu, and the menu keys of the default window procedure.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <unordered_map>

#include "menu_model.h"
#include "platform/gdi.h"
#include "platform/log.h"
#include "platform/ui/extension.h"

namespace platform::menus {

namespace {

// Shows menus and runs a modal message loop over them until a command is chosen or the menu is
// cancelled. The centre is track: it fills a Tracker, opens the first popup or bar item, and hands
// keys to on_key and the mouse to on_mouse, which open and close levels of the chain and end the
// loop by setting done. The chosen id returns to the caller, and deliver posts it to the owner.
// Window messages enter through menu_default, and g_windows keeps each window's bar and system
// menu under its own lock. Popups are drawn from copies of the items, not from the live menu.
constexpr const char* kPopupClass = "#32768";
constexpr int kEdge = 3;         // the raised edge around a popup
constexpr int kCheckSpace = 18;  // the column of check marks left of the text
constexpr int kArrowSpace = 18;  // the column of submenu arrows right of the text
constexpr int kSeparator = 8;
constexpr int kBarPad = 6;  // left and right of a bar item's text

// The font is made on first use and shared from then on. Callers select it and put the old font
// back, but must not delete it.
HFONT menu_font() {
  static HFONT font =
      CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
  return font;
}

// Separators, grey and disabled items can be neither reached by the arrow keys nor chosen; `grey`
// below leaves separators out of the question.
bool selectable(const Item& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }
bool grey(const Item& it) { return it.flags & (MF_GRAYED | MF_DISABLED); }

// An empty string measures 0 by 0 without a call to DrawText. The ampersand of a mnemonic does not
// count towards the width, as DrawText treats it as a prefix here too.
SIZE text_size(HDC dc, const std::string& s) {
  RECT r{0, 0, 0, 0};
  if (!s.empty())
    DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// ---- What each window keeps: its bar, its system menu, the bar item lit while tracked ----

struct WindowMenus {
  HMENU bar = nullptr;
  HMENU system = nullptr;
  int hot = -1;
};
// Guards g_windows only. It is separate from the menu table's mutex, and the code here calls menu
// functions after letting go of it, so the two are not held together.
std::mutex g_windows_mu;
std::unordered_map<DWORD, WindowMenus> g_windows;

// Returns a copy, so the caller holds no lock afterwards; a window without an entry gives null
// menus and no lit item.
WindowMenus window_menus(HWND hwnd) {
  std::lock_guard g(g_windows_mu);
  auto it = g_windows.find(HandleToDword(hwnd));
  return it == g_windows.end() ? WindowMenus{} : it->second;
}

// Creates the window's entry if there is none. `f` runs with the lock held, so it should only set
// fields: calling window_menus or redrawing the bar from it would wait on the same mutex.
template <typename F>
void update_window_menus(HWND hwnd, F f) {
  std::lock_guard g(g_windows_mu);
  f(g_windows[HandleToDword(hwnd)]);
}

// ---- The menu bar's geometry (window coordinates) ----

bool bar_rect(HWND hwnd, RECT* out) {
  // The bar lies directly above the client area, outside any sunken client edge, and the result
  // counts from the window's corner. With the window at (100,100), the client area at (104,150),
  // no edge and a height of 20, left is 4, top is 30 and the bottom is 50, where the client area
  // starts.
  int h = platform::ui::menu_bar_height(hwnd);
  if (h <= 0) return false;
  RECT wr, client;
  if (!GetWindowRect(hwnd, &wr) || !GetClientRect(hwnd, &client)) return false;
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  int edge =
      (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
  int left = o.x - wr.left - edge, top = o.y - wr.top - edge - h;
  *out = RECT{left, top, left + client.right + 2 * edge, top + h};
  return true;
}

// Each bar item's rectangle in window coordinates, left to right.
std::vector<RECT> bar_items(HWND hwnd, const std::vector<Item>& items) {
  // One rectangle per item in the same order, so callers can use one index for both lists. The
  // list is empty when the window shows no bar.
  std::vector<RECT> rects;
  RECT bar;
  if (!bar_rect(hwnd, &bar)) return rects;
  HDC dc = GetWindowDC(hwnd);
  HGDIOBJ old = SelectObject(dc, menu_font());
  int x = bar.left;
  for (const auto& it : items) {
    SIZE s = text_size(dc, split_label(it.text).text);
    int w = (it.flags & MF_SEPARATOR) ? kBarPad : s.cx + 2 * kBarPad;
    // The right side is held at the bar's edge while x runs on. An item wholly past the edge gets
    // a rectangle with its right before its left, which no point can hit.
    rects.push_back(RECT{x, bar.top, std::min<LONG>(x + w, bar.right), bar.bottom});
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return rects;
}

// The lit item comes from the window's own entry and not from the Tracker, so the bar can be
// painted the same way whether or not a loop is running.
void paint_bar(HWND hwnd) {
  WindowMenus wm = window_menus(hwnd);
  RECT bar;
  if (!wm.bar || !bar_rect(hwnd, &bar)) return;
  auto items = items_of(wm.bar);
  auto rects = bar_items(hwnd, items);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old = SelectObject(dc, menu_font());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.flags & MF_SEPARATOR) continue;
    RECT r = rects[i];
    bool hot = static_cast<int>(i) == wm.hot;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(hot        ? COLOR_HIGHLIGHTTEXT
                                 : grey(it) ? COLOR_GRAYTEXT
                                            : COLOR_MENUTEXT));
    std::string label = split_label(it.text).text;
    DrawText(dc, label.c_str(), static_cast<int>(label.size()), &r,
             DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}

// RDW_UPDATENOW paints before the call returns, so the highlight follows the key or the pointer at
// once. The painting reads g_windows, so the caller must not hold its lock.
void redraw_bar(HWND hwnd) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

// ---- A popup window: its items as they were when it opened ----

struct PopupView {
  HMENU menu = nullptr;
  std::vector<Item> items;
  std::vector<RECT> rects;  // client coordinates
  int sel = -1;
  int key_x = 0;  // where the key texts start
  SIZE size{};    // the whole window
};

void layout(PopupView& v) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menu_font());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // A row is the font's height plus 6, but at least 17 pixels; separators have a fixed height of
  // their own.
  int row = std::max<int>(tm.tmHeight + 6, 17);
  int label_w = 0, key_w = 0;
  for (const auto& it : v.items) {
    if (it.flags & MF_SEPARATOR) continue;
    Label l = split_label(it.text);
    label_w = std::max<int>(label_w, text_size(dc, l.text).cx);
    if (!l.key.empty()) key_w = std::max<int>(key_w, text_size(dc, l.key).cx);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The key column and its gap of 16 take room only when some item has a key text. With labels 80
  // wide and keys 40 wide, inner is 18 + 80 + 16 + 40 + 18 = 172, the keys start at 3 + 18 + 80 +
  // 16 = 117, and the whole window is 178 wide.
  int inner = kCheckSpace + label_w + (key_w ? 16 + key_w : 0) + kArrowSpace;
  v.key_x = kEdge + kCheckSpace + label_w + 16;
  int y = kEdge;
  v.rects.clear();
  for (const auto& it : v.items) {
    int h = (it.flags & MF_SEPARATOR) ? kSeparator : row;
    v.rects.push_back(RECT{kEdge, y, kEdge + inner, y + h});
    y += h;
  }
  v.size = SIZE{inner + 2 * kEdge, y + kEdge};
}

// A check mark, or a dot for a radio item, in the check column of `r`.
void draw_check(HDC dc, const RECT& r, bool radio, COLORREF colour) {
  int cx = r.left + kCheckSpace / 2, cy = (r.top + r.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
  if (radio) {  // a round dot, row by row
    // Half the width of each of the seven rows: the dot is 2, 4, 6, 6, 6, 4 and 2 pixels wide from
    // top to bottom.
    static const int kHalf[] = {1, 2, 3, 3, 3, 2, 1};
    for (int d = 0; d < 7; ++d) {
      RECT row{cx - kHalf[d], cy - 3 + d, cx + kHalf[d], cy - 2 + d};
      FillRect(dc, &row, brush);
    }
  } else {
    for (int d = 0; d < 3; ++d) {  // a tick three pixels thick
      MoveToEx(dc, cx - 3, cy - 1 + d, nullptr);
      LineTo(dc, cx - 1, cy + 1 + d);
      LineTo(dc, cx + 4, cy - 4 + d);
    }
  }
  // The old pen and brush go back first, since GDI objects should not be deleted while selected
  // into a device context.
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
}

void draw_arrow(HDC dc, const RECT& r, COLORREF colour) {
  int x = r.right - kArrowSpace / 2 - 2, cy = (r.top + r.bottom) / 2;
  POINT tri[3] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
  Polygon(dc, tri, 3);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
}

void paint_popup(HWND h, const PopupView& v) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  // The whole window is painted each time, background included, which is why popup_proc can answer
  // WM_ERASEBKGND without erasing.
  RECT all{0, 0, v.size.cx, v.size.cy};
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  RECT edge = all;
  DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  HGDIOBJ old = SelectObject(dc, menu_font());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < v.items.size(); ++i) {
    const Item& it = v.items[i];
    RECT r = v.rects[i];
    if (it.flags & MF_SEPARATOR) {
      RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    bool hot = static_cast<int>(i) == v.sel;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    Label l = split_label(it.text);
    RECT text{r.left + kCheckSpace, r.top, v.key_x, r.bottom};
    RECT key{v.key_x, r.top, r.right - kArrowSpace, r.bottom};
    // Draws the text, key, check mark and arrow of one item in a single colour, shifted by `dx`
    // both across and down, so that the etched look below is two calls of the same drawing.
    auto draw = [&](int dx, COLORREF colour) {
      SetTextColor(dc, colour);
      RECT t = text, k = key;
      OffsetRect(&t, dx, dx);
      OffsetRect(&k, dx, dx);
      DrawText(dc, l.text.c_str(), static_cast<int>(l.text.size()), &t,
               DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (!l.key.empty())
        DrawText(dc, l.key.c_str(), static_cast<int>(l.key.size()), &k,
                 DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (it.flags & MF_CHECKED) {
        RECT c = r;
        OffsetRect(&c, dx, dx);
        draw_check(dc, c, it.flags & MFT_RADIOCHECK, colour);
      }
      if (it.sub) {
        RECT a = r;
        OffsetRect(&a, dx, dx);
        draw_arrow(dc, a, colour);
      }
    };
    // The light copy, one pixel down and right, has to come first so that the dark copy covers it
    // and only a bright rim remains. On the highlight, a grey item is drawn once in plain grey
    // instead.
    if (grey(it) && !hot) {
      draw(1, GetSysColor(COLOR_3DHILIGHT));  // grey items are etched
      draw(0, GetSysColor(COLOR_3DSHADOW));
    } else {
      draw(0, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : grey(it) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    }
  }
  SelectObject(dc, old);
  EndPaint(h, &ps);
}

// The popup does no work of its own beyond painting. Selection and choice belong to the tracking
// loop, which takes mouse messages from the queue before they are dispatched to a window.
LRESULT popup_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;  // a press leaves the window it serves active
    case WM_PAINT:
      if (auto v = platform::ui::model_of<PopupView>(h)) {
        paint_popup(h, *v);
        return 0;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return 0;  // the tracking loop reads the mouse
  }
  return DefWindowProc(h, msg, w, l);
}

// The comma expression exists for its side effect: the window class is registered during static
// initialization, before open creates a window of it.
[[maybe_unused]] const bool popup_registered =
    (platform::ui::register_system_class(kPopupClass, popup_proc, 0x8000), true);

RECT work_area(POINT pt) {
  MONITORINFO mi;
  GetMonitorInfo(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcWork;
}

// ---- The tracking loop ----

struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;
  std::shared_ptr<PopupView> view;
  RECT screen{};
};

// The state of one run of the loop. `chain` holds the open popups from the first to the deepest;
// it may be empty only while a bar is being tracked, when a bar item is lit without its popup.
// `chosen` stays 0 unless a command was picked.
struct Tracker {
  UINT flags = 0;
  HWND owner = nullptr;
  bool notify = true;
  bool system = false;  // the commands are system commands
  // the bar the loop runs over (its window, its items and their screen rectangles)
  HWND bar = nullptr;
  HMENU bar_menu = nullptr;
  std::vector<Item> bar_items;
  std::vector<RECT> bar_rects;
  int bar_sel = -1;
  std::vector<Level> chain;
  bool done = false;
  UINT chosen = 0;
};

// The loop running on this thread, if there is one. It keeps track from starting a second one and
// lets EndMenu reach the first.
thread_local Tracker* tl_tracker = nullptr;

// Tells the owner which item is lit. A popup item is named by its position and a command by its
// id. A null item sends flags of 0xFFFF with no menu, the sign that the menu has closed.
void menu_select(Tracker& t, HMENU menu, int pos, const Item* it) {
  if (!t.notify || !IsWindow(t.owner)) return;
  if (!it) {
    SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    return;
  }
  UINT flags = (it->flags & 0xFFFF) | MF_HILITE;
  WORD id = it->sub ? static_cast<WORD>(pos) : static_cast<WORD>(it->id);
  SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(id, static_cast<WORD>(flags)),
              reinterpret_cast<LPARAM>(menu));
}

// The selection is stored twice: in the Tracker for the loop and in the window's entry for
// painting. The redraw comes after the update has released its lock, because painting takes that
// lock again.
void set_bar_hot(Tracker& t, int i) {
  t.bar_sel = i;
  if (!t.bar) return;
  update_window_menus(t.bar, [&](WindowMenus& wm) { wm.hot = i; });
  redraw_bar(t.bar);
}

// Selecting the same item again does nothing, so moving the mouse within one item causes neither
// repainting nor messages. With -1 the highlight goes away and the owner is not told.
void select(Tracker& t, size_t level, int i) {
  Level& lv = t.chain[level];
  if (lv.view->sel == i) return;
  lv.view->sel = i;
  InvalidateRect(lv.wnd, nullptr, FALSE);
  if (i >= 0) menu_select(t, lv.menu, i, &lv.view->items[static_cast<size_t>(i)]);
}

// Closes popups from the deepest up until `level` of them remain; 0 closes all. Each level is
// copied and leaves the chain before its window is destroyed, so a handler run by these calls does
// not find a closed popup in the chain.
void close_from(Tracker& t, size_t level) {
  while (t.chain.size() > level) {
    Level lv = t.chain.back();
    t.chain.pop_back();
    DestroyWindow(lv.wnd);
    if (t.notify && IsWindow(t.owner))
      SendMessage(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(lv.menu), 0);
  }
}

// Places a popup of `size`: at the point as the flags say, or beside the parent item, or
// under the bar item; kept on the monitor's work area.
RECT place(const Tracker& t, SIZE size, POINT at, UINT flags, const RECT* beside,
           const RECT* exclude) {
  RECT work = work_area(at);
  int x = at.x, y = at.y;
  if (beside) {  // a submenu: right of its item, else left of its popup
    x = beside->right - kEdge;
    y = beside->top - kEdge;
    // The new level is not in the chain yet, so its last entry is still the parent popup.
    // Overlapping by kEdge hides the raised edges between the two.
    if (x + size.cx > work.right) x = t.chain.back().screen.left - size.cx + kEdge;
  } else {
    if (flags & TPM_CENTERALIGN)
      x -= size.cx / 2;
    else if (flags & TPM_RIGHTALIGN)
      x -= size.cx;
    if (flags & TPM_VCENTERALIGN)
      y -= size.cy / 2;
    else if (flags & TPM_BOTTOMALIGN)
      y -= size.cy;
    // Only the default alignment flips, and only if the popup fits on the other side. At x 1900,
    // with a width of 200 and a work area from 0 to 1920, the right side would be 2100, so x
    // becomes 1700. The vertical case below works alike.
    if (x + size.cx > work.right && x - size.cx >= work.left &&
        !(flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN)))
      x -= size.cx;  // flipped to the point's left rather than cut
    if (y + size.cy > work.bottom && y - size.cy >= work.top &&
        !(flags & (TPM_VCENTERALIGN | TPM_BOTTOMALIGN)))
      y -= size.cy;
  }
  // The popup moves only if it would really cover the excluded rectangle: with TPM_VERTICAL below
  // it or else above it, otherwise to its right or else its left.
  if (exclude) {
    RECT r{x, y, x + size.cx, y + size.cy}, overlap;
    if (IntersectRect(&overlap, &r, exclude)) {
      if (flags & TPM_VERTICAL)
        y = (exclude->bottom + size.cy <= work.bottom) ? exclude->bottom : exclude->top - size.cy;
      else
        x = (exclude->right + size.cx <= work.right) ? exclude->right : exclude->left - size.cx;
    }
  }
  // The inner max keeps the upper bound from falling under the lower one, which std::clamp
  // requires. A popup larger than the work area then starts at its left or top edge.
  x = std::clamp<int>(x, work.left, std::max<int>(work.left, work.right - size.cx));
  y = std::clamp<int>(y, work.top, std::max<int>(work.top, work.bottom - size.cy));
  return RECT{x, y, x + size.cx, y + size.cy};
}

// Opens `menu` as the next level (after telling the owner); false when it has no items.
bool open(Tracker& t, HMENU menu, int index, POINT at, const RECT* beside, const RECT* exclude) {
  if (t.notify && IsWindow(t.owner))
    SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                MAKELPARAM(static_cast<WORD>(index), t.system ? 1 : 0));
  auto view = std::make_shared<PopupView>();
  view->menu = menu;
  // The items are read only after WM_INITMENUPOPUP has been answered, so what the owner adds,
  // removes or greys in its handler shows up in this popup.
  view->items = items_of(menu);
  if (view->items.empty()) return false;
  layout(*view);
  RECT r = place(t, view->size, at, t.flags, beside, exclude);
  HWND wnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, r.left,
                            r.top, r.right - r.left, r.bottom - r.top, t.owner, nullptr, nullptr);
  if (!wnd) return false;
  platform::log_debug("menu", "a drop-down at (%ld,%ld) %ldx%ld", static_cast<long>(r.left),
                      static_cast<long>(r.top), static_cast<long>(r.right - r.left),
                      static_cast<long>(r.bottom - r.top));
  // The view is attached before the window is shown, because popup_proc paints from it.
  platform::ui::set_window_model(wnd, view);
  t.chain.push_back(Level{menu, wnd, view, r});
  // SW_SHOWNA shows the popup without activating it, so the owner stays the active window while
  // its menu is open.
  ShowWindow(wnd, SW_SHOWNA);
  return true;
}

// The next selectable item in direction `dir`, wrapping around. In a list of four, going down from
// 3 gives 0 and going up from 0 gives 3. From -1 it starts at the first item or, going up, at the
// last. At most n items are tried, `from` itself last, and -1 means none can be selected.
int step(const std::vector<Item>& items, int from, int dir) {
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = (i < 0) ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
    if (selectable(items[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

// Opens the submenu of the deepest popup's item `i`; `first` selects its first item.
void open_sub(Tracker& t, int i, bool first) {
  size_t level = t.chain.size() - 1;
  const Item& it = t.chain[level].view->items[static_cast<size_t>(i)];
  if (!it.sub || grey(it)) return;
  // The item's rectangle is in the popup's client coordinates, and place needs it on the screen.
  RECT item = t.chain[level].view->rects[static_cast<size_t>(i)];
  OffsetRect(&item, t.chain[level].screen.left, t.chain[level].screen.top);
  if (open(t, it.sub, i, POINT{item.right, item.top}, &item, nullptr) && first)
    select(t, t.chain.size() - 1, step(t.chain.back().view->items, -1, 1));
}

// Opens bar item `i`'s popup (or lights it alone when `drop` is false).
void open_bar_item(Tracker& t, int i, bool drop, bool first) {
  // Any open popups close before the highlight moves, so the chain holds popups of one bar item at
  // a time. The owner hears of the new item even if nothing drops.
  close_from(t, 0);
  set_bar_hot(t, i);
  if (i < 0) return;
  const Item& it = t.bar_items[static_cast<size_t>(i)];
  menu_select(t, t.bar_menu, i, &it);
  if (!drop || !it.sub || grey(it)) return;
  RECT r = t.bar_rects[static_cast<size_t>(i)];
  if (open(t, it.sub, i, POINT{r.left, r.bottom}, nullptr, nullptr) && first)
    select(t, 0, step(t.chain.back().view->items, -1, 1));
}

void choose(Tracker& t, const Item& it) {
  t.chosen = it.id;
  t.done = true;
}

// Ends the loop with nothing chosen; `why` for whoever chases a menu that closed.
void cancel(Tracker& t, const char* why) {
  platform::log_debug("menu", "the menu closes: %s", why);
  t.chosen = 0;
  t.done = true;
}

// Acts on the item (a command is chosen, a popup opened with its first item selected).
void activate(Tracker& t, int i) {
  // With no popup open, the index refers to the bar; otherwise it refers to the deepest popup. The
  // caller must pass an index from that same list.
  if (t.chain.empty()) {  // a bar item
    const Item& it = t.bar_items[static_cast<size_t>(i)];
    if (it.sub)
      open_bar_item(t, i, true, true);
    else if (selectable(it))
      choose(t, it);
    return;
  }
  const Item& it = t.chain.back().view->items[static_cast<size_t>(i)];
  if (it.sub)
    open_sub(t, i, true);
  else if (selectable(it))
    choose(t, it);
}

void on_key(Tracker& t, WPARAM vk) {
  // Taken once at the start, since the actions below change the chain.
  const bool on_bar = t.chain.empty();
  if (on_bar && !t.bar) {
    cancel(t, "a key with no bar");
    return;
  }
  // Moving along the bar keeps its state: if a popup was open, the neighbour's popup opens too,
  // and if an item was only lit, the neighbour is only lit.
  auto move_bar = [&](int dir) {
    int i = step(t.bar_items, t.bar_sel, dir);
    if (i >= 0) open_bar_item(t, i, !on_bar, true);
  };
  switch (vk) {
    case VK_DOWN:
    case VK_UP: {
      if (on_bar) {
        if (t.bar_sel >= 0) open_bar_item(t, t.bar_sel, true, true);
        return;
      }
      size_t level = t.chain.size() - 1;
      select(t, level,
             step(t.chain[level].view->items, t.chain[level].view->sel, vk == VK_DOWN ? 1 : -1));
      return;
    }
    case VK_RIGHT: {
      // Right enters the selected item's submenu if it has one that is not grey. In every other
      // case it goes on to the next bar item, and does nothing for a menu without a bar.
      if (!on_bar) {
        int sel = t.chain.back().view->sel;
        if (sel >= 0 && t.chain.back().view->items[static_cast<size_t>(sel)].sub &&
            !grey(t.chain.back().view->items[static_cast<size_t>(sel)])) {
          open_sub(t, sel, true);
          return;
        }
      }
      if (t.bar) move_bar(1);
      return;
    }
    case VK_LEFT:
      // Left steps out of a submenu first; only from the first popup, or from the bar itself, does
      // it go to the previous bar item.
      if (t.chain.size() > 1)
        close_from(t, t.chain.size() - 1);
      else if (t.bar)
        move_bar(-1);
      return;
    case VK_ESCAPE:
      // Escape goes back one step at a time: a submenu closes first, then the first popup, leaving
      // its bar item lit, and then the loop ends. Without a bar, the first popup ends it directly.
      if (t.chain.size() > 1)
        close_from(t, t.chain.size() - 1);
      else if (t.bar && !on_bar)
        close_from(t, 0);
      else
        cancel(t, "Escape");
      return;
    case VK_RETURN: {
      int sel = on_bar ? t.bar_sel : t.chain.back().view->sel;
      if (sel >= 0) activate(t, sel);
      return;
    }
    case VK_MENU:
    case VK_F10: cancel(t, "Alt or F10"); return;
    default: break;
  }
  // The virtual key codes of letters and digits equal their ASCII codes, with letters in upper
  // case, while mnemonic_of gives lower case. The first selectable match acts at once without
  // Enter; a grey item with the same letter is passed over.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    const auto& items = on_bar ? t.bar_items : t.chain.back().view->items;
    char want = static_cast<char>(std::tolower(static_cast<int>(vk)));
    for (size_t i = 0; i < items.size(); ++i) {
      if (mnemonic_of(split_label(items[i].text).text) != want || !selectable(items[i])) continue;
      if (!on_bar) select(t, t.chain.size() - 1, static_cast<int>(i));
      activate(t, static_cast<int>(i));
      return;
    }
  }
}

// Which popup (deepest first) and item the screen point is on; level -1 for the bar,
// -2 for neither. The item is -1 on a popup's edge.
std::pair<int, int> hit(const Tracker& t, POINT pt) {
  // The deepest popup is asked first because a submenu overlaps its parent and lies on top of it.
  for (size_t k = t.chain.size(); k-- > 0;) {
    const Level& lv = t.chain[k];
    if (!PtInRect(&lv.screen, pt)) continue;
    POINT c{pt.x - lv.screen.left, pt.y - lv.screen.top};
    for (size_t i = 0; i < lv.view->rects.size(); ++i)
      if (PtInRect(&lv.view->rects[i], c)) return {static_cast<int>(k), static_cast<int>(i)};
    return {static_cast<int>(k), -1};
  }
  for (size_t i = 0; i < t.bar_rects.size(); ++i)
    if (PtInRect(&t.bar_rects[i], pt)) return {-1, static_cast<int>(i)};
  return {-2, -1};
}

void on_mouse(Tracker& t, UINT msg, POINT pt) {
  auto [level, item] = hit(t, pt);
  bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
              msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDOWN;
  // The right button chooses only if the menu was opened with TPM_RIGHTBUTTON, though a press of
  // it counts like any other press.
  bool up = msg == WM_LBUTTONUP || (msg == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
  if (level == -2) {
    if (down) {
      platform::log_debug("menu", "a press at (%ld,%ld) outside the menu", static_cast<long>(pt.x),
                          static_cast<long>(pt.y));
      cancel(t, "a press outside");
    }
    return;
  }
  if (level == -1) {  // the bar
    if (item < 0 || (t.bar_items[static_cast<size_t>(item)].flags & MF_SEPARATOR)) return;
    // Pressing the lit item again closes its menu. Passing over another item switches to that one
    // only while a popup is open; otherwise the pointer moves over the bar without effect. A bar
    // item without a popup is lit by the press and chosen by the release.
    if (down && item == t.bar_sel && !t.chain.empty()) {
      cancel(t, "a second press on the open item");
    } else if (down || (msg == WM_MOUSEMOVE && item != t.bar_sel && !t.chain.empty())) {
      open_bar_item(t, item, true, false);
    } else if (up && t.chain.empty() && selectable(t.bar_items[static_cast<size_t>(item)]) &&
               !t.bar_items[static_cast<size_t>(item)].sub) {
      choose(t, t.bar_items[static_cast<size_t>(item)]);
    }
    return;
  }
  if (item < 0) return;
  auto lv = static_cast<size_t>(level);
  // A copy, since closing and opening levels below changes the chain this item was read from.
  const Item it = t.chain[lv].view->items[static_cast<size_t>(item)];
  // True while the pointer is on the item whose submenu is already open. That submenu then stays
  // as it is instead of being closed and opened again with each small movement.
  bool open_here = t.chain.size() > lv + 1 && t.chain[lv].view->sel == item;
  if (msg == WM_MOUSEMOVE || down) {
    if (!open_here) {
      close_from(t, lv + 1);
      select(t, lv, (it.flags & MF_SEPARATOR) ? -1 : item);
      if (it.sub && !grey(it)) open_sub(t, item, false);
    }
    return;
  }
  // A press only selects or opens; a command is chosen on release. The button can thus be held
  // down, dragged through the menu and let go on the wanted item.
  if (up && !it.sub && selectable(it)) choose(t, it);
}

}  // namespace

UINT track(HMENU menu, UINT flags, POINT at, HWND owner, const RECT* exclude, HWND bar,
           int bar_item, bool keyboard) {
  // Returns 0 without sending anything when the menu or owner is not valid, or when this thread
  // already tracks a menu.
  if (!IsMenu(menu) || !IsWindow(owner) || tl_tracker) return 0;
  Tracker t;
  t.flags = flags;
  t.owner = owner;
  t.notify = !(flags & TPM_NONOTIFY);
  t.system = is_system_menu(menu);
  if (bar) {
    t.bar = bar;
    t.bar_menu = menu;
    t.bar_items = items_of(menu);
    t.bar_rects = bar_items(bar, t.bar_items);
    RECT wr;
    GetWindowRect(bar, &wr);
    // bar_items counts from the window's corner, while the loop compares with screen points, so
    // the rectangles are shifted once here.
    for (auto& r : t.bar_rects) OffsetRect(&r, wr.left, wr.top);
    if (t.bar_items.empty()) return 0;
    if (platform::log_enabled(platform::LogLevel::kDebug)) {
      const RECT& first = t.bar_rects.front();
      platform::log_debug("menu",
                          "the bar of window (%ld,%ld)-(%ld,%ld) from item %d; its first "
                          "item at (%ld,%ld)-(%ld,%ld)",
                          static_cast<long>(wr.left), static_cast<long>(wr.top),
                          static_cast<long>(wr.right), static_cast<long>(wr.bottom), bar_item,
                          static_cast<long>(first.left), static_cast<long>(first.top),
                          static_cast<long>(first.right), static_cast<long>(first.bottom));
    }
  }
  // Set before the first message to the owner, so that a handler can already end this loop with
  // EndMenu, and a menu it tries to open meanwhile is refused.
  tl_tracker = &t;
  if (t.notify) {
    SendMessage(owner, WM_ENTERMENULOOP, bar ? FALSE : TRUE, 0);
    SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  }
  bool started;
  if (bar) {
    // Undoes the caller's coding of an item that is lit without dropping: 2 opens item 2, while -3
    // gives -1 + 3 = 2 and only lights it. The result is held within the bar.
    int i = std::clamp(bar_item >= 0 ? bar_item : -1 - bar_item, 0,
                       static_cast<int>(t.bar_items.size()) - 1);
    open_bar_item(t, i, bar_item >= 0, keyboard);
    started = true;
  } else {
    started = open(t, menu, 0, at, nullptr, exclude);
  }
  HWND had_capture = GetCapture();
  // With the capture, the mouse reaches this loop even outside the program's windows, so a press
  // elsewhere can close the menu. The earlier holder was noted first, for the release at the end.
  if (started) SetCapture(owner);
  MSG m;
  while (started && !t.done) {
    if (!IsWindow(owner)) {
      cancel(t, "its window went");
      break;
    }
    if (!GetMessage(&m, nullptr, 0, 0)) {
      // GetMessage has taken WM_QUIT out of the queue. It is posted again with the same exit code,
      // or the program's own loop would not learn that it should end.
      PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
      cancel(t, "the program quits");
      break;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      on_key(t, m.wParam);
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR ||
               m.message == WM_SYSCHAR) {
      // taken by the menu
    } else if ((m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) ||
               (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCRBUTTONDBLCLK + 3)) {
      // Messages from window frames are mapped onto their client counterparts, which lie in the
      // same order: WM_NCLBUTTONDOWN becomes WM_LBUTTONDOWN. on_mouse then needs one set of
      // messages, and it uses m.pt, which is in screen coordinates for both.
      UINT client =
          m.message >= WM_MOUSEMOVE ? m.message : m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
      on_mouse(t, client, m.pt);
    } else {
      // Painting, timers and other messages go on as usual while the menu is open; keys and mouse
      // do not reach the windows.
      DispatchMessage(&m);
    }
  }
  close_from(t, 0);
  if (t.bar) set_bar_hot(t, -1);
  // If the owner had the capture before the menu opened, it keeps it.
  if (GetCapture() == owner && had_capture != owner) ReleaseCapture();
  // Cleared before the closing messages, so that their handlers can open another menu.
  tl_tracker = nullptr;
  if (t.notify && IsWindow(owner)) {
    menu_select(t, nullptr, 0, nullptr);
    SendMessage(owner, WM_EXITMENULOOP, bar ? FALSE : TRUE, 0);
  }
  return t.chosen;
}

namespace {

// After the loop: the chosen command reaches the owner as a post (the system menu's as
// WM_SYSCOMMAND).
void deliver(HWND owner, HMENU menu, UINT id) {
  // Zero stands for nothing chosen. The command is posted, so it runs from the owner's message
  // loop after the tracking calls have returned.
  if (!id) return;
  if (is_system_menu(menu))
    PostMessage(owner, WM_SYSCOMMAND, id, 0);
  else
    PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

// ---- The system menu ----

struct SysItem {
  const char* text;
  UINT id;
};

HMENU make_system_menu(HWND hwnd) {
  auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  HMENU m = CreatePopupMenu();
  // A window that can be resized, minimized or maximized gets the full list; any other gets only
  // Move and Close.
  bool full = style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  static const SysItem kFull[] = {{"&Restore", SC_RESTORE},
                                  {"&Move", SC_MOVE},
                                  {"&Size", SC_SIZE},
                                  {"Mi&nimize", SC_MINIMIZE},
                                  {"Ma&ximize", SC_MAXIMIZE}};
  if (full)
    for (const auto& it : kFull) AppendMenu(m, MF_STRING, it.id, it.text);
  else
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  // The mark makes track and deliver treat the commands as WM_SYSCOMMAND instead of WM_COMMAND.
  mark_system(m);
  return m;
}

// The items follow the window's state before the owner sees the menu.
void prepare_system_menu(HWND hwnd, HMENU m) {
  auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  // For a maximized window with all its boxes, Restore and Minimize are enabled while Move, Size
  // and Maximize are grey. Items missing from the short menu are simply not found. Close is left
  // alone, so a program that greyed it keeps it grey.
  bool iconic = IsIconic(hwnd), zoomed = IsZoomed(hwnd), normal = !iconic && !zoomed;
  auto set = [&](UINT id, bool on) {
    EnableMenuItem(m, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  set(SC_RESTORE, !normal);
  set(SC_MOVE, !zoomed);
  set(SC_SIZE, normal && (style & WS_THICKFRAME));
  set(SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX));
  set(SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX));
}

// The system menu under the window's icon box.
void track_system_menu(HWND hwnd) {
  if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_SYSMENU)) return;
  HMENU m = GetSystemMenu(hwnd, FALSE);
  if (!m) return;
  // This comes before tracking sends WM_INITMENU, so the owner's own changes in that handler have
  // the last word.
  prepare_system_menu(hwnd, m);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  int edge =
      (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
  // The top left corner of the menu bar, or of the client area if there is no bar, moved out past
  // a sunken edge. The line below keeps it from falling left of the window.
  POINT at{o.x - edge, o.y - edge - platform::ui::menu_bar_height(hwnd)};
  at.x = wr.left + std::max<int>(0, static_cast<int>(at.x - wr.left));
  deliver(hwnd, m, track(m, TPM_LEFTBUTTON, at, hwnd, nullptr, nullptr, -1, false));
}

// The bar tracked from a press on its item `item`.
void track_bar(HWND hwnd, int item) {
  HMENU bar = window_menus(hwnd).bar;
  if (!bar) return;
  deliver(hwnd, bar, track(bar, TPM_LEFTBUTTON, POINT{}, hwnd, nullptr, hwnd, item, false));
}

// The pointer comes in screen coordinates and the rectangles count from the window's corner.
// Separators and empty places on the bar give -1.
int bar_item_at(HWND hwnd, POINT screen) {
  HMENU bar = window_menus(hwnd).bar;
  if (!bar) return -1;
  auto items = items_of(bar);
  auto rects = bar_items(hwnd, items);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT p{screen.x - wr.left, screen.y - wr.top};
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], p) && !(items[i].flags & MF_SEPARATOR)) return static_cast<int>(i);
  return -1;
}

// Alt pressed and released alone opens the bar by keyboard.
thread_local bool tl_alt_alone = false;

HWND root_of(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root ? root : hwnd;
}

// Whether the window's system menu (when it has one made) has its Close item grey: the
// caption's close box and Alt+F4 then do nothing.
bool close_greyed(HWND hwnd) {
  HMENU sys = system_menu_if_made(hwnd);
  if (!sys) return false;
  UINT state = GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND);
  // 0xFFFFFFFF means the menu has no Close item. It has every bit set, so without the first test a
  // missing item would look grey.
  return state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED));
}

constexpr WPARAM kF4 = 0x73;

// True means the message was dealt with here and *result is its answer; false lets the default
// handling go on, even where some work was done.
bool menu_default(HWND hwnd, UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_NCCREATE: {  // a top-level window created with a menu has it as its bar
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
      // For a child window the hMenu field carries the control's id and not a menu, so the style
      // is tested before the handle is used.
      if (cs && !(cs->style & WS_CHILD) && cs->hMenu && IsMenu(cs->hMenu)) {
        update_window_menus(hwnd, [&](WindowMenus& wm) { wm.bar = cs->hMenu; });
        platform::ui::set_menu_bar_height(hwnd, GetSystemMetrics(SM_CYMENU));
      }
      return false;
    }
    // When Close is grey, the release on the close box is swallowed here and goes no further.
    case WM_NCLBUTTONUP: return static_cast<LRESULT>(w) == HTCLOSE && close_greyed(hwnd);
    case WM_NCPAINT: paint_bar(hwnd); return false;  // the frame is drawn as well
    case WM_NCLBUTTONDOWN:
      if (static_cast<LRESULT>(w) == HTMENU) {
        int item = bar_item_at(hwnd, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        if (item >= 0) track_bar(hwnd, item);
        return true;
      }
      if (static_cast<LRESULT>(w) == HTSYSMENU) {
        track_system_menu(hwnd);
        return true;
      }
      return false;
    case WM_NCDESTROY: {
      // The entry is copied and erased under the lock, and the menus are destroyed after it is
      // released. The window owns both its bar and its system menu at this point; a bar replaced
      // earlier through SetMenu is no longer in the entry and remains the program's to destroy.
      WindowMenus wm;
      {
        std::lock_guard g(g_windows_mu);
        auto it = g_windows.find(HandleToDword(hwnd));
        if (it == g_windows.end()) return false;
        wm = it->second;
        g_windows.erase(it);
      }
      if (wm.bar) DestroyMenu(wm.bar);
      if (wm.system) DestroyMenu(wm.system);
      return false;
    }
    case WM_CONTEXTMENU:
      // A child hands the request to its parent, which does the same if it is a child too, until a
      // window handles it or a top-level window is reached.
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) {
        if (HWND parent = GetParent(hwnd)) *result = SendMessage(parent, WM_CONTEXTMENU, w, l);
        return true;
      }
      return false;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      // The button message has client coordinates, while WM_CONTEXTMENU carries screen
      // coordinates.
      ClientToScreen(hwnd, &p);
      SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                  MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      bool shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0 || ((l >> 29) & 1);
      if (w == VK_MENU) {
        // Only noted here. Whether Alt was pressed alone is known when it is released.
        tl_alt_alone = true;
        return false;
      }
      tl_alt_alone = false;
      if (w == VK_APPS || (w == VK_F10 && shift)) {  // the keyboard's context menu: at no point
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        return true;
      }
      if (w == VK_F10) {
        SendMessage(root_of(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
      }
      if (w == kF4 && alt) {
        // The root window closes, not the child that has the focus. The key counts as handled even
        // if Close is grey.
        HWND root = root_of(hwnd);
        if (!close_greyed(root)) SendMessage(root, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
      }
      // Ctrl must be up, because AltGr arrives as Ctrl+Alt and is used to type characters. The key
      // is sent in lower case to match mnemonic_of: Alt+F arrives as 'f', and Alt+Space as a
      // space.
      if (alt && GetKeyState(VK_CONTROL) >= 0 &&
          (w == ' ' || (w >= 'A' && w <= 'Z') || (w >= '0' && w <= '9'))) {
        SendMessage(root_of(hwnd), WM_SYSCOMMAND, SC_KEYMENU,
                    static_cast<LPARAM>(std::tolower(static_cast<int>(w))));
        return true;
      }
      return false;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The exchange reads the mark and clears it in one step, so one press of Alt opens the bar
      // at most once.
      if (w == VK_MENU && std::exchange(tl_alt_alone, false)) {
        SendMessage(root_of(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
      }
      return false;
    case WM_SYSCOMMAND: {
      // The low four bits of a system command are reserved for the system's own use and must be
      // masked off before comparing.
      WPARAM sc = w & 0xFFF0;
      if (sc != SC_KEYMENU && sc != SC_MOUSEMENU) return false;
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) {
        *result = SendMessage(root_of(hwnd), msg, w, l);
        return true;
      }
      if (l == ' ') {
        track_system_menu(hwnd);
        return true;
      }
      HMENU bar = window_menus(hwnd).bar;
      // Without a bar there is nothing to open, and the key still counts as handled.
      if (!bar) return true;
      int item = 0;
      bool drop = false;
      if (l) {  // a mnemonic: its bar item opens, or its command is chosen
        auto items = items_of(bar);
        item = -1;
        for (size_t i = 0; i < items.size(); ++i)
          if (selectable(items[i]) &&
              mnemonic_of(split_label(items[i].text).text) == static_cast<char>(l)) {
            item = static_cast<int>(i);
            break;
          }
        if (item < 0) return true;
        // A bar item without a popup is a command in itself, so it is posted directly and the
        // tracking loop does not start.
        if (!items[static_cast<size_t>(item)].sub) {
          PostMessage(hwnd, WM_COMMAND,
                      MAKEWPARAM(static_cast<WORD>(items[static_cast<size_t>(item)].id), 0), 0);
          return true;
        }
        drop = true;
      } else {
        auto items = items_of(bar);
        // step gives -1 when no item can be selected; the first item is lit then.
        item = std::max(0, step(items, -1, 1));
      }
      // by keyboard: a mnemonic drops its popup with the first item selected; Alt or F10
      // alone lights the first item
      deliver(
          hwnd, bar,
          track(bar, TPM_LEFTBUTTON, POINT{}, hwnd, nullptr, hwnd, drop ? item : -1 - item, true));
      return true;
    }
  }
  return false;
}

// As with the window class, the hook is installed during static initialization, for the sake of
// the side effect.
[[maybe_unused]] const bool menu_hook_set = (platform::ui::set_menu_hook(menu_default), true);

}  // namespace

}  // namespace platform::menus

using namespace platform::menus;

// Child windows are refused, as they have no bar. A null menu takes the bar away. The previous
// menu is not destroyed; from here on it is the caller's to reuse or destroy.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd) || (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) || (menu && !IsMenu(menu)))
    return FALSE;
  update_window_menus(hwnd, [&](WindowMenus& wm) {
    wm.bar = menu;
    wm.hot = -1;
  });
  // Showing or hiding the bar changes the height of the client area, so it is measured before and
  // after. WM_SIZE is sent only if it differs, which spares the window a new layout when one menu
  // replaces another.
  RECT before;
  GetClientRect(hwnd, &before);
  platform::ui::set_menu_bar_height(hwnd, menu ? GetSystemMetrics(SM_CYMENU) : 0);
  RECT after;
  GetClientRect(hwnd, &after);
  if (!EqualRect(&before, &after))
    SendMessage(hwnd, WM_SIZE, 0,
                MAKELPARAM(static_cast<WORD>(after.right), static_cast<WORD>(after.bottom)));
  DrawMenuBar(hwnd);
  return TRUE;
}

// A bar that was destroyed while still set on the window is reported as none, so callers do not
// get a dead handle.
HMENU GetMenu(HWND hwnd) {
  if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) return nullptr;
  HMENU m = window_menus(hwnd).bar;
  return IsMenu(m) ? m : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // Without RDW_UPDATENOW the frame is only marked, and several changes to a menu can share one
  // repaint.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return TRUE;
}

HMENU platform::menus::system_menu_if_made(HWND hwnd) {
  HMENU m = window_menus(hwnd).system;
  return IsMenu(m) ? m : nullptr;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  HMENU old = nullptr, made = nullptr;
  // Reverting drops the window's own menu and returns null; the next call without `revert` builds
  // a fresh one with the default items. The handle is taken out under the lock and destroyed after
  // it is released.
  if (revert) {
    update_window_menus(hwnd, [&](WindowMenus& wm) { old = std::exchange(wm.system, nullptr); });
    if (old) DestroyMenu(old);
    return nullptr;
  }
  HMENU have = window_menus(hwnd).system;
  // The same menu is returned on each call, so changes made by the program last. A new one is
  // built only if there is none or it has been destroyed.
  if (have && IsMenu(have)) return have;
  made = make_system_menu(hwnd);
  update_window_menus(hwnd, [&](WindowMenus& wm) { wm.system = made; });
  return made;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
  UINT id = track(menu, flags, POINT{x, y}, owner, params ? &params->rcExclude : nullptr, nullptr,
                  -1, false);
  // With TPM_RETURNCMD the caller gets the id itself and nothing is posted; 0 means no choice.
  // Otherwise the command is posted and the result only says whether there was one.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  deliver(owner, menu, id);
  return id ? TRUE : FALSE;
}

// The unnamed integer and rectangle are accepted and ignored.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Works only from the thread that runs the menu, for example from a handler called during the
// loop. It sets the marks and returns; the popups close once the loop looks at `done` again.
BOOL EndMenu() {
  if (!tl_tracker) return FALSE;
  tl_tracker->done = true;
  tl_tracker->chosen = 0;
  return TRUE;
}
