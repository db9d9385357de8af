// The list view: items with sub-items shown as a report (rows under a header), a list or
// small icons. Items keep their text, image, data and state; selection and focus follow
// the mouse and keys with LVN_ITEMCHANGING/LVN_ITEMCHANGED for each item that changes; a
// label is edited in place through an edit control the parent may take over; rows may be
// drawn by the parent (LVS_OWNERDRAWFIXED). Painting touches only the rows in view.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <strings.h>

#include "control.h"
#include "paint.h"
#include "platform/controls/edit.h"
#include "platform/controls/listview.h"

namespace platform::controls::listview {

namespace {

// Set by release() for the length of the double-click time and killed by the next press, by a
// double click and by begin_edit(), so a second click that comes in time counts as a double click
// and opens no edit.
constexpr UINT_PTR kEditTimer = 1;  // the label edit that starts after a click on the focused item
constexpr int kDragDistance = 4;    // the mouse moved this far with a button down starts a drag
constexpr int kTextBuffer = 260;    // the room given to the parent for an LVN_GETDISPINFO text
constexpr int kLabelMargin = 2;     // each side of column 0's text
constexpr int kCellMargin = 6;      // each side of the other columns' text

// An item as stored. Texts that the parent keeps are marked in the callbacks mask and stay empty
// here, so readers go through text_of_item() and image_of_item() instead of taking the fields as
// they are.
struct Item {
  std::string text;               // sub-item 0
  std::vector<std::string> subs;  // sub-items 1.. (only as many as were set)
  LPARAM param = 0;
  int image = 0;
  UINT state = 0;
  uint32_t callbacks = 0;  // bit k: sub-item k's text is asked of the parent
};

// A column is a view onto the items' texts: its subitem says which text it shows, and this need
// not match its position. Inserting or deleting a column therefore leaves the items' texts
// untouched.
struct Column {
  std::string text;
  int width = 0;
  int fmt = LVCFMT_LEFT;
  int subitem = 0;
};

// The state behind one list window. The focus, mark and edit_item fields are plain indices into
// items, so code that inserts, erases or reorders items has to move them along. The cached
// measures must be set to 0 when the font, the images or the labels they were taken from change.
struct ListModel {
  std::vector<Item> items;
  std::vector<Column> cols;
  HWND header = nullptr;
  HIMAGELIST images[3] = {};
  COLORREF bk = 0, text = 0, textbk = 0;
  DWORD ex = 0;
  UINT callback_mask = 0;
  // For small icons this counts rows of icons, not items. In the list view max_top() is 0, so it
  // stays 0 there and xorg does the scrolling.
  int top = 0;   // the first row in view (report and small icons)
  int xorg = 0;  // pixels scrolled to the left
  // Mirrors the LVIS_FOCUSED bit of the items: set_state() changes both together, so the two must
  // not be written apart. It is -1 when no item has the focus.
  int focus = -1;
  int mark = -1;  // where a Shift-extended selection starts
  bool has_focus = false;
  // the label being edited
  HWND edit = nullptr;
  int edit_item = -1;
  // Set while end_edit() runs. The parent's answer to LVN_ENDLABELEDIT may move the focus, and the
  // edit's WM_KILLFOCUS would then end the same edit a second time.
  bool ending_edit = false;
  // a press that may become a click or a drag
  bool pressing = false;
  bool press_right = false;
  int press_item = -1;
  POINT press_pt{};
  bool select_only_on_release = false;  // a plain press on one of several selected items
  bool edit_on_release = false;         // a press on the label of the focused, selected item
  // measures (0: measure again)
  int row_h = 0;
  int header_h = 0;
  int cell_w = 0;
  // The view the header and bars were last arranged for. paint() compares it with the window's
  // style, which is how a changed view style is noticed without a message of its own.
  int laid_out_view = -1;
  // the window's bars as last set (range, page, position), so unchanged ones are not set again
  struct Bar {
    bool known = false;
    int max = 0, pos = 0;
    UINT page = 0;
  } bars[2];
  // Set while keep_in_range() sets the bars, because the WM_SIZE that a bar can cause calls
  // keep_in_range() again from inside.
  bool updating_bars = false;
};

DWORD view_of(HWND h) { return style_of(h) & LVS_TYPEMASK; }
bool report(HWND h) { return view_of(h) == LVS_REPORT; }
int count(const ListModel& m) { return static_cast<int>(m.items.size()); }
bool valid(const ListModel& m, int i) { return i >= 0 && i < count(m); }

// ---- Measures -----------------------------------------------------------------------

struct FontDC {
  // Holds the window's DC with the control's font selected for as long as a measurement lasts. The
  // destructor puts the former font back before it releases the DC, so the object belongs in a
  // short scope and must not be copied, or the DC would be released twice.
  HWND h;
  HDC dc;
  HGDIOBJ old = nullptr;
  explicit FontDC(HWND w) : h(w), dc(GetDC(w)) {
    if (HFONT f = control_font(w)) old = SelectObject(dc, f);
  }
  ~FontDC() {
    if (old) SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
  int width(const std::string& s) const {
    SIZE sz{};
    GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    return sz.cx;
  }
};

// A missing image list measures 0 by 0, so callers can add its width or compare its height without
// testing for it.
SIZE image_size(HIMAGELIST l) {
  int cx = 0, cy = 0;
  if (l) ImageList_GetIconSize(l, &cx, &cy);
  return SIZE{cx, cy};
}

// The row is as high as the tallest of the font, the small images and the state images, plus one
// pixel. With a font height of 13 and 16-pixel images that is max(14, 17) = 17. The result is at
// least 1, which is why 0 can mean "measure again" and why other code may divide by the row
// height.
void measure(HWND h, ListModel& m) {
  if (m.row_h) return;
  FontDC f(h);
  TEXTMETRIC tm{};
  GetTextMetrics(f.dc, &tm);
  int row = tm.tmHeight + 1;
  row = std::max<int>(row, image_size(m.images[LVSIL_SMALL]).cy + 1);
  row = std::max<int>(row, image_size(m.images[LVSIL_STATE]).cy + 1);
  m.row_h = row;
  m.header_h = (style_of(h) & LVS_NOCOLUMNHEADER) ? 0 : tm.tmHeight + 7;
}

int row_height(HWND h, ListModel& m) {
  measure(h, m);
  return m.row_h;
}

int header_height(HWND h, ListModel& m) {
  measure(h, m);
  return report(h) ? m.header_h : 0;
}

int total_width(const ListModel& m) {
  int w = 0;
  for (const Column& c : m.cols) w += c.width;
  return w;
}

RECT client(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  return rc;
}

// Whole rows that fit below the header (at least one).
int per_page(HWND h, ListModel& m) {
  // Partly visible rows do not count: 205 pixels of room and rows of 20 give 10. The lower bound
  // of 1 keeps paging and scrolling moving when the window is lower than its header and one row.
  int room = client(h).bottom - header_height(h, m);
  return std::max(1, room / row_height(h, m));
}

// The width of a cell of the list and small-icon views: the widest label and its images.
int cell_width(HWND h, ListModel& m);

// Items per column (list view) or per row (small icons).
int per_line(HWND h, ListModel& m) {
  RECT rc = client(h);
  if (view_of(h) == LVS_LIST) return std::max<int>(1, rc.bottom / row_height(h, m));
  return std::max<int>(1, rc.right / std::max(1, cell_width(h, m)));
}

// The largest first row that still fills the view: 100 report rows with 10 to a page give 90.
// Small icons count rows of icons instead, with the item count rounded up to whole rows.
int max_top(HWND h, ListModel& m) {
  if (report(h)) return std::max(0, count(m) - per_page(h, m));
  if (view_of(h) == LVS_LIST) return 0;
  int lines = (count(m) + per_line(h, m) - 1) / per_line(h, m);
  return std::max<int>(0, lines - client(h).bottom / row_height(h, m));
}

// The width of what scrolls sideways: the columns of the report, the list view's columns
// of items; the small icons are laid out within the client area.
int content_width(HWND h, ListModel& m) {
  if (report(h)) return total_width(m);
  if (view_of(h) != LVS_LIST) return 0;
  // Rounds up to whole columns: 25 items at 10 per column take 3 columns, so 3 cell widths.
  return ((count(m) + per_line(h, m) - 1) / per_line(h, m)) * cell_width(h, m);
}

int max_xorg(HWND h, ListModel& m) {
  return std::max<int>(0, content_width(h, m) - client(h).right);
}

// The header across the top, moved with the horizontal scroll; hidden outside the report.
void layout(HWND h, ListModel& m) {
  if (!m.header) return;
  // Noted before the early return below, so that a view without a header also counts as laid out
  // and paint() does not repeat the work each time.
  m.laid_out_view = static_cast<int>(view_of(h));
  bool shown = report(h) && !(style_of(h) & LVS_NOCOLUMNHEADER);
  if (!shown) {
    ShowWindow(m.header, SW_HIDE);
    return;
  }
  RECT rc = client(h);
  // The header starts at -xorg, so it must be xorg wider than the client area to reach the right
  // edge. With a client width of 300 scrolled by 100, a width of 400 covers -100 to 300, even if
  // the columns end sooner.
  SetWindowPos(m.header, nullptr, -m.xorg, 0, std::max<int>(rc.right + m.xorg, total_width(m)),
               header_height(h, m), SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(m.header, SW_SHOWNA);
}

// Sets one of the window's bars (range 0..max, page, position) when it changed. A bar
// whose page covers its range is hidden by the window layer; a new range on a bar already
// shown redraws the frame with the next paint, so filling a list row by row costs no drawing.
void set_bar(HWND h, ListModel::Bar& b, int which, int max, int page, int pos) {
  UINT pg = static_cast<UINT>(std::max(page, 0));
  // Scrolling, inserting and resizing all end up here, mostly with the same values. Returning
  // early keeps these calls from touching the window's frame.
  if (b.known && b.max == max && b.page == pg && b.pos == pos) return;
  b = ListModel::Bar{true, max, pos, pg};
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = max;
  si.nPage = pg;
  si.nPos = pos;
  SetScrollInfo(h, which, &si, FALSE);
  if (IsWindowVisible(h)) {
    // The empty rectangle adds nothing to the client area to be painted; RDW_FRAME is what marks
    // the frame, and so the bars, for the next paint.
    RECT none{};
    RedrawWindow(h, &none, nullptr, RDW_INVALIDATE | RDW_FRAME);
  }
}

// Keeps the first row and the horizontal origin within what can be scrolled, and the
// window's bars over them: the report scrolls by rows down (a page is the whole rows below
// the header) and by pixels across; the list view by pixels across its columns; the small
// icons by rows of icons down. A bar that comes or goes changes the client area, and so
// what fits: the bars are set again until the client area holds still.
void keep_in_range(HWND h, ListModel& m) {
  // Clamped even on a nested call, since the client area may have just shrunk and callers use top
  // and xorg right after this returns.
  m.top = std::clamp(m.top, 0, max_top(h, m));
  m.xorg = std::clamp(m.xorg, 0, max_xorg(h, m));
  if (m.updating_bars) return;  // a bar shown or hidden sends WM_SIZE, which comes back here
  m.updating_bars = true;
  // One bar can bring the other: a vertical bar narrows the client area, the columns then no
  // longer fit, and the horizontal bar takes away height. Three passes bound the loop in case
  // showing and hiding would alternate.
  for (int pass = 0; pass < 3; ++pass) {
    RECT before = client(h);
    m.top = std::clamp(m.top, 0, max_top(h, m));
    m.xorg = std::clamp(m.xorg, 0, max_xorg(h, m));
    int rows = 0, rows_page = 0;
    if (report(h)) {
      rows = count(m);
      rows_page = per_page(h, m);
    } else if (view_of(h) != LVS_LIST) {
      int line = per_line(h, m);
      rows = (count(m) + line - 1) / line;
      rows_page = std::max<int>(1, before.bottom / row_height(h, m));
    }
    // A range is inclusive, hence rows - 1. For 100 rows and a page of 10 the bar runs from 0 to
    // 99 and its last position is 99 - 10 + 1 = 90, the same as max_top(). The list view passes 0
    // rows and so has nothing to scroll down.
    set_bar(h, m.bars[SB_VERT], SB_VERT, std::max(0, rows - 1), rows_page, m.top);
    set_bar(h, m.bars[SB_HORZ], SB_HORZ, std::max(0, content_width(h, m) - 1), before.right,
            m.xorg);
    RECT after = client(h);
    if (EqualRect(&before, &after)) break;
  }
  m.updating_bars = false;
}

// ---- Texts and the parent's answers ---------------------------------------------------

LRESULT tell(HWND h, UINT code, NMHDR* hdr) { return notify_parent(h, hdr, code); }

// The result is never null: a sub-item that was not set reads as a shared empty string. The
// pointer reaches into the item and is good only until the items or their texts change, so
// text_of_item() returns a copy.
const std::string* stored_text(const Item& it, int sub) {
  static const std::string empty;
  if (sub == 0) return &it.text;
  if (sub > 0 && static_cast<size_t>(sub) <= it.subs.size())
    return &it.subs[static_cast<size_t>(sub - 1)];
  return &empty;
}

// The mask has 32 bits, so sub-items from 32 on are not asked of the parent. The range test comes
// first because shifting by 32 or more, or by a negative count, is undefined.
bool text_is_callback(const Item& it, int sub) {
  return sub >= 0 && sub < 32 && (it.callbacks >> sub) & 1;
}

// LVN_GETDISPINFO for what the parent keeps; `what` is LVIF_TEXT, LVIF_IMAGE or both.
void ask_parent(HWND h, ListModel& m, int i, int sub, UINT what, std::string* text, int* image) {
  char buffer[kTextBuffer] = {};
  NMLVDISPINFO di;
  // This reference serves to fill the request and must not be used after tell(): the parent may
  // insert or delete items while it answers, which can move the vector's storage.
  Item& it = m.items[static_cast<size_t>(i)];
  di.item.mask = what;
  di.item.iItem = i;
  di.item.iSubItem = sub;
  di.item.pszText = buffer;
  di.item.cchTextMax = kTextBuffer;
  di.item.lParam = it.param;
  di.item.state = it.state;
  di.item.iImage = it.image;
  tell(h, LVN_GETDISPINFO, &di.hdr);
  if (text) {
    // the answer in our buffer is read within it; a pointer of the parent's own as it is
    const char* p = di.item.pszText;
    if (!p || p == LPSTR_TEXTCALLBACK)
      text->clear();
    else if (p == buffer)
      text->assign(buffer, strnlen(buffer, kTextBuffer));
    else
      text->assign(p);
  }
  if (image) *image = di.item.iImage;
  // The parent asks for its answer to be kept. The text or image is stored in the item and the
  // text's callback bit is cleared, so later reads find it here and send no further notice.
  if (di.item.mask & LVIF_DI_SETITEM) {
    // The item may have been deleted during the notice, so the index is checked and the item
    // looked up afresh before anything is written.
    if (!valid(m, i)) return;
    Item& again = m.items[static_cast<size_t>(i)];
    if (text && (what & LVIF_TEXT) && sub >= 0 && sub < 32) {
      again.callbacks &= ~(1u << sub);
      if (sub == 0)
        again.text = *text;
      else {
        // The sub-item may lie beyond those stored so far; the ones in between are created empty.
        if (again.subs.size() < static_cast<size_t>(sub))
          again.subs.resize(static_cast<size_t>(sub));
        again.subs[static_cast<size_t>(sub - 1)] = *text;
      }
    }
    if (image && (what & LVIF_IMAGE)) again.image = *image;
  }
}

// The one way to read an item's text for drawing, measuring or searching. It may send
// LVN_GETDISPINFO to the parent, so a caller should expect parent code to run here and should not
// hold references into the items across the call.
std::string text_of_item(HWND h, ListModel& m, int i, int sub) {
  const Item& it = m.items[static_cast<size_t>(i)];
  if (!text_is_callback(it, sub)) return *stored_text(it, sub);
  std::string t;
  ask_parent(h, m, i, sub, LVIF_TEXT, &t, nullptr);
  return t;
}

// The parent's answer is returned as given and can still be negative, which draw_item() takes as
// no image.
int image_of_item(HWND h, ListModel& m, int i) {
  const Item& it = m.items[static_cast<size_t>(i)];
  if (it.image != I_IMAGECALLBACK) return it.image;
  int image = I_IMAGENONE;
  ask_parent(h, m, i, 0, LVIF_IMAGE, nullptr, &image);
  return image;
}

void set_text(Item& it, int sub, const char* text) {
  if (sub < 0) return;
  bool callback = text == LPSTR_TEXTCALLBACK;
  // Setting an ordinary text, or a null one, takes a sub-item back from the parent by clearing its
  // bit. For sub-item 2 the bit is 1 << 2 = 4.
  if (sub < 32)
    it.callbacks = callback ? (it.callbacks | (1u << sub)) : (it.callbacks & ~(1u << sub));
  std::string value = callback || !text ? std::string() : std::string(text);
  if (sub == 0) {
    it.text = std::move(value);
    return;
  }
  // Sub-item k lives at subs[k - 1]. Setting sub-item 3 on an item without any makes three
  // entries, the first two empty.
  if (it.subs.size() < static_cast<size_t>(sub)) it.subs.resize(static_cast<size_t>(sub));
  it.subs[static_cast<size_t>(sub - 1)] = std::move(value);
}

// Measures the label of each item, asking the parent for callback texts, and therefore keeps the
// result. Even an empty list gives 4 * kLabelMargin = 8 pixels, so a measured width is never
// mistaken for the 0 that asks for a new measurement.
int cell_width(HWND h, ListModel& m) {
  if (m.cell_w) return m.cell_w;
  FontDC f(h);
  int widest = 0;
  for (int i = 0; i < count(m); ++i) widest = std::max(widest, f.width(text_of_item(h, m, i, 0)));
  m.cell_w = image_size(m.images[LVSIL_STATE]).cx + image_size(m.images[LVSIL_SMALL]).cx + widest +
             4 * kLabelMargin;
  return m.cell_w;
}

// ---- Geometry -------------------------------------------------------------------------

// Where each part of an item lies, in client coordinates.
struct Parts {
  RECT bounds;  // the whole row (report) or cell
  RECT state;   // the state image
  RECT icon;    // the small image
  RECT label;   // column 0's text
};

// The left edge of column k in client coordinates, negative when scrolled out. With columns 100
// and 50 wide and xorg 30, column 2 starts at 120. Passing the number of columns gives the right
// edge of the last one.
int column_left(const ListModel& m, int k) {
  int x = -m.xorg;
  for (int c = 0; c < k; ++c) x += m.cols[static_cast<size_t>(c)].width;
  return x;
}

// Works out an item's place from its index alone, so it also answers for items out of view, whose
// coordinates then lie outside the client area. Drawing, hit testing, invalidation and the label
// edit all use it and so agree on where an item is.
Parts parts_of(HWND h, ListModel& m, int i) {
  Parts p;
  int rh = row_height(h, m);
  int left, top, right;
  if (report(h)) {
    left = -m.xorg;
    top = header_height(h, m) + (i - m.top) * rh;
    right = left + total_width(m);
  } else {
    int cw = cell_width(h, m), line = per_line(h, m);
    if (view_of(h) == LVS_LIST) {
      // Items run down the columns: with 10 per column and cells of 80, item 13 lies in column 1,
      // row 3, at x = 80 - xorg.
      left = (i / line) * cw - m.xorg;
      top = (i % line) * rh;
    } else {
      // Items run along the rows: with 5 per row and top at 1, item 13 lies in row 2, place 3, so
      // at x = 3 cells and y = 1 row.
      left = (i % line) * cw;
      top = (i / line - m.top) * rh;
    }
    right = left + cw;
  }
  p.bounds = RECT{left, top, right, top + rh};
  int sw = image_size(m.images[LVSIL_STATE]).cx, iw = image_size(m.images[LVSIL_SMALL]).cx;
  p.state = RECT{left, top, left + sw, top + rh};
  p.icon = RECT{left + sw, top, left + sw + iw, top + rh};
  int label_right = report(h) ? (m.cols.empty() ? left : left + m.cols[0].width) : right;
  // In a column 0 narrower than its images the label becomes empty at the icon's right edge,
  // rather than a rectangle whose right lies left of its left.
  p.label = RECT{p.icon.right, top, std::max<int>(p.icon.right, label_right), top + rh};
  return p;
}

bool full_row(HWND h, const ListModel& m) { return report(h) && (m.ex & LVS_EX_FULLROWSELECT); }

// LVIR_SELECTBOUNDS leaves out the state image and covers icon and label, or icon to the end of
// the row when full rows are selected. Codes not listed give the whole row or cell.
RECT item_rect(HWND h, ListModel& m, int i, int code) {
  Parts p = parts_of(h, m, i);
  switch (code) {
    case LVIR_ICON: return p.icon;
    case LVIR_LABEL: return p.label;
    case LVIR_SELECTBOUNDS:
      if (full_row(h, m)) return RECT{p.icon.left, p.bounds.top, p.bounds.right, p.bounds.bottom};
      return RECT{p.icon.left, p.bounds.top, p.label.right, p.bounds.bottom};
    default: return p.bounds;
  }
}

// The rectangle of sub-item `sub`'s column in row `i` (column 0 from its left edge).
bool subitem_rect(HWND h, ListModel& m, int i, int sub, int code, RECT* out) {
  // A report without columns still answers for sub-item 0, as if it had one.
  if (!report(h) || sub < 0 || static_cast<size_t>(sub) >= std::max<size_t>(1, m.cols.size()))
    return false;
  Parts p = parts_of(h, m, i);
  if (sub == 0) {
    *out = code == LVIR_BOUNDS ? p.bounds : code == LVIR_ICON ? p.icon : p.label;
    return true;
  }
  int left = column_left(m, sub);
  RECT r{left, p.bounds.top, left + m.cols[static_cast<size_t>(sub)].width, p.bounds.bottom};
  // The other columns draw no image, so their icon rectangle is empty but keeps its position and
  // height.
  if (code == LVIR_ICON) r.right = r.left;
  *out = r;
  return true;
}

// The rows in view, first to last (report and small icons); for the list view the items of
// the columns in view.
std::pair<int, int> in_view(HWND h, ListModel& m) {
  RECT rc = client(h);
  int n = count(m);
  // A last index below the first makes the callers' loops run zero times.
  if (n == 0) return {0, -1};
  int rh = row_height(h, m);
  if (report(h)) {
    // Rounds up to take in a row cut off at the bottom: 205 pixels and rows of 20 give 11 rows,
    // one more than per_page(). From top 3 that is rows 3 to 13, or fewer if the items end before.
    int rows = (rc.bottom - header_height(h, m) + rh - 1) / rh;
    return {m.top, std::min(n - 1, m.top + std::max(0, rows) - 1)};
  }
  int cw = std::max(1, cell_width(h, m)), line = per_line(h, m);
  if (view_of(h) == LVS_LIST) {
    // The extra column covers a scroll position within a column. With cells of 80, a width of 200
    // and xorg at 40, three columns from the first would reach 200 exactly and a larger offset
    // would leave a gap at the right.
    int first_col = m.xorg / cw, cols = (rc.right + cw - 1) / cw + 1;
    return {std::min(n - 1, first_col * line), std::min(n - 1, (first_col + cols) * line - 1)};
  }
  int lines = (rc.bottom + rh - 1) / rh;
  return {std::min(n - 1, m.top * line), std::min(n - 1, (m.top + lines) * line - 1)};
}

// Tests a point against the items in view. Points outside the client area return at once with
// their direction flags, before items are looked at. With `subitem` set, a point anywhere in a
// report row counts as on the item; otherwise the other columns count only when full rows are
// selected.
LVHITTESTINFO hit_test(HWND h, ListModel& m, POINT pt, bool subitem) {
  LVHITTESTINFO info;
  info.pt = pt;
  RECT rc = client(h);
  info.flags = 0;
  if (pt.y < 0) info.flags |= LVHT_ABOVE;
  if (pt.y >= rc.bottom) info.flags |= LVHT_BELOW;
  if (pt.x < 0) info.flags |= LVHT_TOLEFT;
  if (pt.x >= rc.right) info.flags |= LVHT_TORIGHT;
  if (info.flags) return info;
  auto [first, last] = in_view(h, m);
  for (int i = first; i <= last; ++i) {
    Parts p = parts_of(h, m, i);
    if (pt.y < p.bounds.top || pt.y >= p.bounds.bottom) continue;
    if (pt.x < p.bounds.left || pt.x >= p.bounds.right) continue;
    if (report(h)) {
      int sub = 0;
      // Adds up the column widths until the point lies left of the running edge. With columns of
      // 100 and 50, x = 120 fails against 100 and stops at 150, column 1. A column of width 0
      // cannot be hit.
      for (int x = column_left(m, 0); sub < static_cast<int>(m.cols.size()); ++sub) {
        x += m.cols[static_cast<size_t>(sub)].width;
        if (pt.x < x) break;
      }
      info.iSubItem = m.cols.empty() ? 0 : std::min<int>(sub, static_cast<int>(m.cols.size()) - 1);
    }
    UINT on = PtInRect(&p.state, pt)                                ? LVHT_ONITEMSTATEICON
              : PtInRect(&p.icon, pt)                               ? LVHT_ONITEMICON
              : PtInRect(&p.label, pt) || full_row(h, m) || subitem ? LVHT_ONITEMLABEL
                                                                    : 0;
    if (on) {
      info.flags = on;
      info.iItem = i;
      return info;
    }
    // The items' bounds do not overlap, so once one contains the point no later one can match.
    break;
  }
  info.flags = LVHT_NOWHERE;
  info.iItem = -1;
  return info;
}

// ---- Drawing --------------------------------------------------------------------------

bool redraw_on(HWND h) { return IsWindowVisible(h); }

// Repaints the item's row or cell, widened to the right edge of the client area. Items out of view
// are skipped, so a state change on a long selection costs no painting for rows that are not
// shown.
void invalidate_item(HWND h, ListModel& m, int i) {
  if (!valid(m, i) || !redraw_on(h)) return;
  auto [first, last] = in_view(h, m);
  if (i < first || i > last) return;
  RECT r = parts_of(h, m, i).bounds;
  r.right = std::max<LONG>(r.right, client(h).right);
  if (report(h)) r.left = std::min<LONG>(r.left, 0);
  InvalidateRect(h, &r, FALSE);
}

void invalidate_from(HWND h, ListModel& m, int i) {
  if (!redraw_on(h)) return;
  // In the list and small-icon views an inserted or removed item moves the others to new cells,
  // and a changed cell width moves them all, so the whole area is repainted.
  if (!report(h)) {
    InvalidateRect(h, nullptr, FALSE);
    return;
  }
  auto [first, last] = in_view(h, m);
  if (i > last && last >= first) return;
  RECT rc = client(h);
  // A change above the view shifts the rows that are shown, so the band then starts at the first
  // row in view. It does not start above the header's lower edge.
  rc.top = std::max<LONG>(header_height(h, m), parts_of(h, m, std::max(i, m.top)).bounds.top);
  InvalidateRect(h, &rc, FALSE);
}

void fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

UINT align_of(int fmt) {
  switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

void draw_text(HDC dc, const std::string& s, RECT r, UINT align) {
  if (r.right <= r.left || s.empty()) return;
  DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r,
           align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Draws back to front: text background, highlight, images, label, other columns, focus rectangle.
// The caller must have selected the font and set a transparent background mode, since the label is
// measured and drawn with the DC as it is.
void draw_item(HWND h, ListModel& m, HDC dc, int i) {
  const Item& it = m.items[static_cast<size_t>(i)];
  Parts p = parts_of(h, m, i);
  bool selected = it.state & LVIS_SELECTED;
  bool shown = selected && (m.has_focus || (style_of(h) & LVS_SHOWSELALWAYS));
  // Lit means the highlight colours: a selected item while the list has the focus, or a drop
  // target in either case. A selected item without the focus is dim if LVS_SHOWSELALWAYS is set,
  // and is otherwise drawn like an unselected one.
  bool lit = (shown && m.has_focus) || (it.state & LVIS_DROPHILITED);
  bool dim = shown && !lit;  // the selection of a list without the focus
  std::string label = text_of_item(h, m, i, 0);
  RECT mark_area;  // what the highlight and the focus rectangle cover
  if (full_row(h, m)) {
    mark_area = RECT{p.label.left, p.bounds.top, p.bounds.right, p.bounds.bottom};
  } else {
    SIZE sz{};
    GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &sz);
    mark_area = RECT{p.label.left, p.label.top,
                     std::min<LONG>(p.label.right, p.label.left + sz.cx + 2 * kLabelMargin),
                     p.label.bottom};
  }
  if (m.textbk != CLR_NONE && m.textbk != m.bk) fill(dc, p.bounds, m.textbk);
  if (lit || dim) fill(dc, mark_area, GetSysColor(lit ? COLOR_HIGHLIGHT : COLOR_3DFACE));
  // state image, then the small image (a cut item half faded, a lit one half highlighted)
  if (UINT s = (it.state & LVIS_STATEIMAGEMASK) >> 12; s && m.images[LVSIL_STATE]) {
    SIZE sz = image_size(m.images[LVSIL_STATE]);
    ImageList_Draw(m.images[LVSIL_STATE], static_cast<int>(s) - 1, dc, p.state.left,
                   p.state.top + (p.bounds.bottom - p.bounds.top - sz.cy) / 2, ILD_TRANSPARENT);
  }
  if (m.images[LVSIL_SMALL]) {
    int image = image_of_item(h, m, i);
    if (image >= 0) {
      SIZE sz = image_size(m.images[LVSIL_SMALL]);
      // The overlay number occupies the same bits in the item state as in the drawing style, so it
      // is passed on without a shift.
      UINT style = ILD_TRANSPARENT | (it.state & LVIS_OVERLAYMASK);
      COLORREF fg = CLR_DEFAULT;
      if (it.state & LVIS_CUT)
        style |= ILD_BLEND50, fg = m.bk;
      else if (lit)
        style |= ILD_BLEND50;
      ImageList_DrawEx(m.images[LVSIL_SMALL], image, dc, p.icon.left,
                       p.icon.top + (p.bounds.bottom - p.bounds.top - sz.cy) / 2, 0, 0, CLR_NONE,
                       fg, style);
    }
  }
  COLORREF normal = m.text;
  SetTextColor(dc, lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : normal);
  RECT lr{p.label.left + kLabelMargin, p.label.top, p.label.right - kLabelMargin, p.label.bottom};
  draw_text(dc, label, lr, DT_LEFT);
  if (report(h)) {
    // Without full-row selection the highlight ends with the label, so the other columns go back
    // to the normal colour; highlight text on the plain background could be unreadable.
    if (!full_row(h, m)) SetTextColor(dc, normal);
    RECT rc = client(h);
    for (size_t k = 1; k < m.cols.size(); ++k) {
      int left = column_left(m, static_cast<int>(k));
      // Columns lie left to right, so nothing after this one can be in view. A column scrolled out
      // to the left is merely skipped, because later ones may show.
      if (left >= rc.right) break;
      const Column& c = m.cols[k];
      if (left + c.width <= 0) continue;
      RECT r{left + kCellMargin, p.bounds.top, left + c.width - kCellMargin, p.bounds.bottom};
      draw_text(dc, text_of_item(h, m, i, c.subitem), r, align_of(c.fmt));
    }
  }
  if ((it.state & LVIS_FOCUSED) && m.has_focus) DrawFocusRect(dc, &mark_area);
}

// Fills the area to be painted, then draws the items that touch it. The fill is what allows
// WM_ERASEBKGND to do nothing and the invalidations to ask for no erasing.
void paint(HWND h) {
  auto m = model<ListModel>(h);
  // The view's style changed since the last layout, so the cells, bars and header are brought up
  // to date. This comes before BeginPaint because bars and header can change the client area about
  // to be drawn.
  if (m->laid_out_view != static_cast<int>(view_of(h))) {
    m->cell_w = 0;
    keep_in_range(h, *m);
    layout(h, *m);
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  fill(dc, ps.rcPaint, m->bk);
  HGDIOBJ old_font = nullptr;
  if (HFONT f = control_font(h)) old_font = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  bool owner = report(h) && (style_of(h) & LVS_OWNERDRAWFIXED);
  auto [first, last] = in_view(h, *m);
  // The index is checked on each round because drawing asks the parent for texts and images, or
  // lets it draw, and it may delete items while doing so.
  for (int i = first; i <= last && valid(*m, i); ++i) {
    RECT b = parts_of(h, *m, i).bounds;
    // The row counts as reaching the right edge of the painted area, so an owner-drawn row is sent
    // even when just the space beside its columns needs painting. The rectangle handed to the
    // parent stays the row's own.
    if (owner) b.right = std::max<LONG>(b.right, ps.rcPaint.right);
    if (b.bottom <= ps.rcPaint.top || b.top >= ps.rcPaint.bottom || b.right <= ps.rcPaint.left ||
        b.left >= ps.rcPaint.right)
      continue;
    if (owner) {
      const Item& it = m->items[static_cast<size_t>(i)];
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_LISTVIEW;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                      ((it.state & LVIS_FOCUSED) && m->has_focus ? ODS_FOCUS : 0);
      dis.hwndItem = h;
      dis.hDC = dc;
      dis.rcItem = parts_of(h, *m, i).bounds;
      dis.itemData = static_cast<ULONG_PTR>(it.param);
      if (HWND parent = GetParent(h))
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    draw_item(h, *m, dc, i);
  }
  if (old_font) SelectObject(dc, old_font);
  EndPaint(h, &ps);
}

// ---- State changes --------------------------------------------------------------------

LRESULT tell_change(HWND h, UINT code, int i, const Item& it, UINT old_state, UINT new_state) {
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.uOldState = old_state;
  nm.uNewState = new_state;
  nm.uChanged = LVIF_STATE;
  nm.lParam = it.param;
  return tell(h, code, &nm.hdr);
}

// Item `i`'s state bits under `mask` become `state`: asked (LVN_ITEMCHANGING, which may
// refuse), changed, told (LVN_ITEMCHANGED) — one notice for the item whatever bits changed.
// Focusing an item takes the focus from the one that had it; in a single-selection list
// selecting one clears the others.
bool set_state(HWND h, ListModel& m, int i, UINT state, UINT mask) {
  if (!valid(m, i)) return false;
  UINT old = m.items[static_cast<size_t>(i)].state;
  UINT now = (old & ~mask) | (state & mask);
  // Nothing to change counts as success and sends no notice.
  if (now == old) return true;
  if (tell_change(h, LVN_ITEMCHANGING, i, m.items[static_cast<size_t>(i)], old, now)) return false;
  // The former focus is taken away first, through a nested call that tells the parent about that
  // item and sets m.focus to -1. The new item can then take the focus without two items holding
  // it.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED) && m.focus != i && valid(m, m.focus))
    set_state(h, m, m.focus, 0, LVIS_FOCUSED);
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (style_of(h) & LVS_SINGLESEL))
    for (int k = 0; k < count(m); ++k)
      if (k != i && (m.items[static_cast<size_t>(k)].state & LVIS_SELECTED))
        set_state(h, m, k, 0, LVIS_SELECTED);
  if (!valid(m, i)) return false;  // the parent deleted it meanwhile
  Item& it = m.items[static_cast<size_t>(i)];
  // Read again, because the notices above ran parent code that may have changed this same item.
  // Using the values from before would undo such a change.
  old = it.state;
  now = (old & ~mask) | (state & mask);
  it.state = now;
  if (now & LVIS_FOCUSED)
    m.focus = i;
  else if (m.focus == i)
    m.focus = -1;
  invalidate_item(h, m, i);
  tell_change(h, LVN_ITEMCHANGED, i, it, old, now);
  return true;
}

// Selects exactly the items from `first` to `last`, `also` gaining `extra` (the focus):
// the item that had the focus changes first, in one step, so that no item is told twice.
void select_range(HWND h, ListModel& m, int first, int last, int also, UINT extra) {
  if (first > last) std::swap(first, last);
  // Works out the bits item k should have and which of them matter, and says whether it differs.
  // An item that is already right is left alone and causes no notice.
  auto want = [&](int k, UINT* state, UINT* mask) {
    *mask = LVIS_SELECTED | (k == also ? extra : 0) |
            (k == m.focus && k != also && (extra & LVIS_FOCUSED) ? LVIS_FOCUSED : 0);
    *state = (k >= first && k <= last ? LVIS_SELECTED : 0) | (k == also ? extra : 0);
    return (m.items[static_cast<size_t>(k)].state & *mask) != *state;
  };
  UINT state, mask;
  // Example: item 5 has focus and selection, item 2 is clicked. The loop below would reach item 2
  // first, which takes the focus from 5, and later deselect 5 in a second notice. Handling 5 first
  // clears both bits at once.
  if (int old = m.focus; valid(m, old) && old != also && want(old, &state, &mask))
    set_state(h, m, old, state, mask);
  for (int k = 0; k < count(m); ++k)
    if (want(k, &state, &mask)) set_state(h, m, k, state, mask);
}

// Scrolls as little as needed: an item before the view becomes the first one shown, an item after
// it the last.
void ensure_visible(HWND h, ListModel& m, int i, bool partial_ok) {
  if (!valid(m, i)) return;
  int old_top = m.top, old_x = m.xorg;
  if (report(h)) {
    int page = per_page(h, m);
    if (i < m.top)
      m.top = i;
    else if (i >= m.top + page) {
      int rh = row_height(h, m), room = client(h).bottom - header_height(h, m);
      // With 205 pixels of room, rows of 20 and top at 0, row 10 starts at 200 and shows 5 pixels.
      // That is enough when partial_ok is set; otherwise top becomes 10 - 10 + 1 = 1.
      bool partly = (i - m.top) * rh < room;
      if (!(partial_ok && partly)) m.top = i - page + 1;
    }
  } else if (view_of(h) == LVS_LIST) {
    int cw = cell_width(h, m), col = i / per_line(h, m), width = client(h).right;
    if (col * cw < m.xorg)
      m.xorg = col * cw;
    else if ((col + 1) * cw > m.xorg + width)
      m.xorg = (col + 1) * cw - width;
  } else {
    int line = i / per_line(h, m), lines = std::max<int>(1, client(h).bottom / row_height(h, m));
    if (line < m.top)
      m.top = line;
    else if (line >= m.top + lines)
      m.top = line - lines + 1;
  }
  keep_in_range(h, m);
  if (m.top != old_top || m.xorg != old_x) {
    // The header is a child window and does not follow xorg by itself; without this its titles
    // would stand over the wrong columns.
    if (m.xorg != old_x) layout(h, m);
    InvalidateRect(h, nullptr, FALSE);
  }
}

// Adds the distances unchecked and lets keep_in_range() cut them to what can be scrolled, so
// callers may pass more than is left. Nothing is repainted when the position ends up the same.
void scroll_by(HWND h, ListModel& m, int dx, int lines) {
  int old_top = m.top, old_x = m.xorg;
  m.top += lines;
  m.xorg += dx;
  keep_in_range(h, m);
  if (m.xorg != old_x) layout(h, m);
  if (m.top != old_top || m.xorg != old_x) InvalidateRect(h, nullptr, FALSE);
}

// ---- Label editing --------------------------------------------------------------------

WNDPROC g_edit_proc = nullptr;  // the edit control's own procedure under our subclass

void end_edit(HWND h, ListModel& m, bool keep);

LRESULT label_edit_proc(HWND e, UINT msg, WPARAM w, LPARAM l) {
  HWND list = GetParent(e);
  switch (msg) {
    case WM_KEYDOWN:
      // Return keeps the text and Escape drops it. The key is swallowed in both cases, so the edit
      // control does not see it.
      if (w == VK_RETURN || w == VK_ESCAPE) {
        if (auto m = model<ListModel>(list); m && m->edit == e) {
          // Asked before end_edit(), which destroys the edit window. The list takes the focus back
          // only if the edit had it, so as not to pull it from another window.
          bool had_focus = GetFocus() == e;
          end_edit(list, *m, w == VK_RETURN);
          if (had_focus) SetFocus(list);
        }
        return 0;
      }
      break;
    case WM_CHAR:
      // The characters that follow the Return and Escape keys, swallowed too.
      if (w == '\r' || w == 0x1B) return 0;
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProc(g_edit_proc, e, msg, w, l);
      // Losing the focus keeps the text. The comparison with m->edit matters: begin_edit() and
      // end_edit() clear that field before they destroy the window, so the focus lost through
      // destruction does not end the edit again.
      if (auto m = model<ListModel>(list); m && m->edit == e) end_edit(list, *m, true);
      return r;
    }
  }
  return CallWindowProc(g_edit_proc, e, msg, w, l);
}

// The edit as wide as its text (at least the label), which a taken-over edit may change as
// its position is asked to change.
void fit_edit(HWND h, ListModel& m) {
  if (!m.edit || !valid(m, m.edit_item)) return;
  RECT label = item_rect(h, m, m.edit_item, LVIR_LABEL);
  int width;
  {
    FontDC f(h);
    width = f.width(text_of(m.edit)) + 4 * kLabelMargin + 8;
  }
  width = std::max<int>(width, label.right - label.left);
  SetWindowPos(m.edit, nullptr, label.left, label.top - 1, width, label.bottom - label.top + 2,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND begin_edit(HWND h, ListModel& m, int i) {
  // An edit already open is ended first, keeping its text. This sends a notice in which the parent
  // may delete items, so the index is checked after it.
  if (m.edit) end_edit(h, m, true);
  if (!valid(m, i)) return nullptr;
  KillTimer(h, kEditTimer);
  // Must come before the label's rectangle is taken, since scrolling moves it.
  ensure_visible(h, m, i, false);
  RECT label = item_rect(h, m, i, LVIR_LABEL);
  std::string text = text_of_item(h, m, i, 0);
  // Created without WS_VISIBLE: the parent can still refuse or rearrange the edit in
  // LVN_BEGINLABELEDIT, and it is shown only after that.
  HWND e = CreateWindowEx(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT,
                          label.left, label.top - 1, label.right - label.left,
                          label.bottom - label.top + 2, h, nullptr, nullptr);
  if (!e) return nullptr;
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(control_font(h)), FALSE);
  SendMessage(e, EM_SETSEL, 0, -1);
  WNDPROC before = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(label_edit_proc)));
  if (!g_edit_proc) g_edit_proc = before;
  // Set before the parent is told, so that LVM_GETEDITCONTROL already returns the new edit inside
  // its handler.
  m.edit = e;
  m.edit_item = i;
  // the parent may refuse, or take the edit over (subclass it, limit and place it) now
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  NMLVDISPINFO di;
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = i;
  di.item.pszText = buffer.data();
  di.item.cchTextMax = static_cast<int>(buffer.size());
  di.item.lParam = m.items[static_cast<size_t>(i)].param;
  di.item.state = m.items[static_cast<size_t>(i)].state;
  // The edit may also have been ended from within the handler. In that case m.edit no longer holds
  // it and it has been destroyed, so it must not be touched again here.
  if (tell(h, LVN_BEGINLABELEDIT, &di.hdr) || m.edit != e) {
    if (m.edit == e) {
      m.edit = nullptr;
      m.edit_item = -1;
      DestroyWindow(e);
    }
    return nullptr;
  }
  fit_edit(h, m);
  ShowWindow(e, SW_SHOW);
  SetFocus(e);
  return e;
}

// Ends the label edit: LVN_ENDLABELEDIT with the edit's text, or with no text when
// cancelled; a non-zero answer to a kept text makes it the item's.
void end_edit(HWND h, ListModel& m, bool keep) {
  if (!m.edit || m.ending_edit) return;
  m.ending_edit = true;
  HWND e = m.edit;
  int i = m.edit_item;
  // Taken before the notice. This copy becomes the label, so what the parent writes into the
  // buffer it is given has no effect on the item.
  std::string text = text_of(e);
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  NMLVDISPINFO di;
  di.item.mask = LVIF_TEXT;
  di.item.iItem = i;
  di.item.pszText = keep ? buffer.data() : nullptr;
  di.item.cchTextMax = keep ? static_cast<int>(buffer.size()) : 0;
  if (valid(m, i)) di.item.lParam = m.items[static_cast<size_t>(i)].param;
  LRESULT r = valid(m, i) ? tell(h, LVN_ENDLABELEDIT, &di.hdr) : 0;
  // A label the parent supplies on request is not stored here even when accepted; the parent is
  // expected to give the new text the next time it is asked.
  if (keep && r && valid(m, i) && !text_is_callback(m.items[static_cast<size_t>(i)], 0)) {
    m.items[static_cast<size_t>(i)].text = text;
    // The new label may be wider, or the old one may have been the widest.
    m.cell_w = 0;
  }
  m.edit = nullptr;
  m.edit_item = -1;
  DestroyWindow(e);
  m.ending_edit = false;
  invalidate_item(h, m, i);
}

// ---- Mouse and keys -------------------------------------------------------------------

void tell_click(HWND h, UINT code, int i, int sub, POINT pt) {
  NMITEMACTIVATE nm;
  nm.iItem = i;
  nm.iSubItem = sub;
  nm.ptAction = pt;
  nm.uKeyFlags =
      (GetKeyState(VK_SHIFT) < 0 ? 0x4u : 0u) | (GetKeyState(VK_CONTROL) < 0 ? 0x1u : 0u);
  tell(h, code, &nm.hdr);
}

// With keep at -1 no item is spared and the whole selection goes. Items already unselected are
// passed over without a notice.
void clear_others(HWND h, ListModel& m, int keep) {
  for (int k = 0; k < count(m); ++k)
    if (k != keep && valid(m, k) && (m.items[static_cast<size_t>(k)].state & LVIS_SELECTED))
      set_state(h, m, k, 0, LVIS_SELECTED);
}

// Handles a button going down: moves the focus, changes the selection by button and modifier keys,
// and notes the press for moved() and release(), which decide whether it becomes a drag or a
// click. A single-selection list ignores Shift and Ctrl here.
void press(HWND h, ListModel& m, POINT pt, bool right) {
  // Read before SetFocus() changes it. The click that brings the focus to the list must not also
  // start a label edit.
  bool had_focus = m.has_focus;
  if (GetFocus() != h) SetFocus(h);
  LVHITTESTINFO hit = hit_test(h, m, pt, false);
  int i = hit.iItem;
  bool shift = GetKeyState(VK_SHIFT) < 0 && !(style_of(h) & LVS_SINGLESEL);
  bool ctrl = GetKeyState(VK_CONTROL) < 0 && !(style_of(h) & LVS_SINGLESEL);
  m.select_only_on_release = false;
  m.edit_on_release = false;
  if (i >= 0) {
    bool selected = m.items[static_cast<size_t>(i)].state & LVIS_SELECTED;
    RECT label = parts_of(h, m, i).label;
    m.edit_on_release = !right && !shift && !ctrl && had_focus && selected && i == m.focus &&
                        (style_of(h) & LVS_EDITLABELS) && (hit.flags & LVHT_ONITEMLABEL) &&
                        PtInRect(&label, pt);
    if (right) {
      // A right press on a selected item leaves the selection whole, so that what follows applies
      // to all selected items; on another item it selects that one alone.
      if (selected)
        set_state(h, m, i, LVIS_FOCUSED, LVIS_FOCUSED);
      else
        select_range(h, m, i, i, i, LVIS_FOCUSED);
      m.mark = i;
    } else if (ctrl) {
      set_state(h, m, i, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED,
                LVIS_SELECTED | LVIS_FOCUSED);
      m.mark = i;
    } else if (shift) {
      // The mark is left where it is, so repeated Shift clicks extend from the same item: with the
      // mark at 3, clicking 7 selects 3 to 7 and then clicking 1 selects 1 to 3. Without a valid
      // mark the item itself is the start.
      select_range(h, m, valid(m, m.mark) ? m.mark : i, i, i, LVIS_FOCUSED);
    } else if (selected) {
      // keeps the others selected until the release, so that they can be dragged together
      set_state(h, m, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      m.select_only_on_release = true;
      m.mark = i;
    } else {
      select_range(h, m, i, i, i, LVIS_FOCUSED);
      m.mark = i;
    }
  } else if (!right && !ctrl && !shift) {
    clear_others(h, m, -1);
  }
  m.pressing = true;
  m.press_right = right;
  m.press_item = i;
  m.press_pt = pt;
  // With the capture the release or the drag is noticed even when the mouse has left the window.
  SetCapture(h);
}

void release(HWND h, ListModel& m, POINT pt) {
  if (!m.pressing) return;
  // Cleared before the capture is given up, because that sends WM_CAPTURECHANGED, which clears it
  // as well. Everything needed from the press is in other fields.
  m.pressing = false;
  bool right = m.press_right;
  if (GetCapture() == h) ReleaseCapture();
  // The press turned out to be a click and not a drag, so the selection now shrinks to the pressed
  // item. This precedes NM_CLICK, and the parent sees the final selection in its handler.
  if (m.select_only_on_release && valid(m, m.press_item)) clear_others(h, m, m.press_item);
  LVHITTESTINFO hit = hit_test(h, m, pt, true);
  tell_click(h, right ? NM_RCLICK : NM_CLICK, hit.iItem, hit.iSubItem, pt);
  if (m.edit_on_release && hit.iItem == m.press_item)
    SetTimer(h, kEditTimer, GetDoubleClickTime(), nullptr);
}

// Turns a press into a drag once the mouse is 4 pixels away along either axis: a move by 3 and 3
// does nothing, one by 4 and 0 starts it. The press is over from then on, so the later release
// sends no click and a selection of several items stays whole.
void moved(HWND h, ListModel& m, POINT pt) {
  if (!m.pressing) return;
  if (std::abs(pt.x - m.press_pt.x) < kDragDistance &&
      std::abs(pt.y - m.press_pt.y) < kDragDistance)
    return;
  m.pressing = false;
  m.edit_on_release = false;
  if (GetCapture() == h) ReleaseCapture();
  if (!valid(m, m.press_item)) return;
  NMLISTVIEW nm;
  nm.iItem = m.press_item;
  // The drag is reported from where the button went down, not from where the mouse is now.
  nm.ptAction = m.press_pt;
  nm.lParam = m.items[static_cast<size_t>(m.press_item)].param;
  tell(h, m.press_right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &nm.hdr);
}

void key(HWND h, ListModel& m, UINT vk) {
  NMLVKEYDOWN kd;
  kd.wVKey = static_cast<WORD>(vk);
  // The parent hears the key first and may change the list while doing so; the count and the focus
  // are read after it for that reason.
  tell(h, LVN_KEYDOWN, &kd.hdr);
  int n = count(m);
  if (n == 0) return;
  bool single = style_of(h) & LVS_SINGLESEL;
  bool shift = GetKeyState(VK_SHIFT) < 0 && !single;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  int cur = m.focus;
  int step = report(h) ? 1 : 1;
  // A page in the report is one row less than what fits, so with 10 rows the key moves by 9 and
  // one row stays in view for orientation. In the other views it is one column or one row of
  // icons.
  int page = report(h) ? std::max(1, per_page(h, m) - 1) : per_line(h, m);
  int to;
  switch (vk) {
    case VK_UP: to = cur < 0 ? 0 : cur - step; break;
    case VK_DOWN: to = cur < 0 ? 0 : cur + step; break;
    case VK_LEFT:
    case VK_RIGHT:
      if (report(h)) {
        scroll_by(h, m, vk == VK_LEFT ? -16 : 16, 0);
        return;
      }
      // In the list view the neighbour to the side is a whole column away: with 10 items per
      // column, Right goes from item 3 to item 13.
      to = cur < 0 ? 0
                   : cur + (view_of(h) == LVS_LIST ? per_line(h, m) : 1) * (vk == VK_LEFT ? -1 : 1);
      break;
    case VK_PRIOR: to = cur < 0 ? 0 : cur - page; break;
    case VK_NEXT: to = cur < 0 ? 0 : cur + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      if (valid(m, cur)) {
        bool sel = m.items[static_cast<size_t>(cur)].state & LVIS_SELECTED;
        // Space selects the focused item without touching the others. With Ctrl it toggles, so a
        // selected item is deselected.
        set_state(h, m, cur, ctrl && sel ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        m.mark = cur;
      }
      return;
    case VK_F2:
      if ((style_of(h) & LVS_EDITLABELS) && valid(m, cur)) begin_edit(h, m, cur);
      return;
    default: return;
  }
  // Moves past either end stop at the first or last item: Page Up from item 2 by 9 gives -7, which
  // becomes 0.
  to = std::clamp(to, 0, n - 1);
  // Ctrl moves the focus alone and leaves the selection and the mark as they are; Space can then
  // pick single items.
  if (ctrl && !shift) {
    set_state(h, m, to, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (shift) {
    // The first Shift move anchors the range at the item that had the focus. Later moves keep that
    // mark and grow or shrink the range from it.
    if (!valid(m, m.mark)) m.mark = valid(m, cur) ? cur : to;
    select_range(h, m, m.mark, to, to, LVIS_FOCUSED);
  } else {
    select_range(h, m, to, to, to, LVIS_FOCUSED);
    m.mark = to;
  }
  ensure_visible(h, m, to, false);
}

// ---- Items and columns ----------------------------------------------------------------

int insert_item(HWND h, ListModel& m, const LVITEM* in) {
  if (!in || in->iSubItem != 0 || in->iItem < 0) return -1;
  Item it;
  if (in->mask & LVIF_TEXT) set_text(it, 0, in->pszText);
  if (in->mask & LVIF_IMAGE) it.image = in->iImage;
  if (in->mask & LVIF_PARAM) it.param = in->lParam;
  UINT state = (in->mask & LVIF_STATE) ? (in->state & in->stateMask) : 0;
  int at = std::min(in->iItem, count(m));
  if (style_of(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    bool down = style_of(h) & LVS_SORTDESCENDING;
    // Finds the first item the new one belongs before, so equal texts keep the order of insertion.
    // The comparison ignores case and uses stored texts, which makes a callback label count as
    // empty. The index passed in is not used in a sorted list.
    auto before = [&](const Item& a) {
      int c = strcasecmp(it.text.c_str(), a.text.c_str());
      return down ? c > 0 : c < 0;
    };
    at = static_cast<int>(std::find_if(m.items.begin(), m.items.end(), before) - m.items.begin());
  }
  m.items.insert(m.items.begin() + at, std::move(it));
  // Indices at or after the new item move up by one. The value -1 for "none" stays, since `at` is
  // not negative.
  if (m.focus >= at) ++m.focus;
  if (m.mark >= at) ++m.mark;
  if (m.edit_item >= at) ++m.edit_item;
  // the cells of the list and small-icon views widen to a wider label (measuring them all
  // again per item would make filling a list quadratic)
  if (m.cell_w && !report(h)) {
    FontDC f(h);
    m.cell_w = std::max(m.cell_w, image_size(m.images[LVSIL_STATE]).cx +
                                      image_size(m.images[LVSIL_SMALL]).cx +
                                      f.width(text_of_item(h, m, at, 0)) + 4 * kLabelMargin);
  } else {
    m.cell_w = 0;
  }
  NMLISTVIEW nm;
  nm.iItem = at;
  nm.lParam = m.items[static_cast<size_t>(at)].param;
  tell(h, LVN_INSERTITEM, &nm.hdr);
  // The parent may have deleted the item in its LVN_INSERTITEM handler, hence the check.
  if (state && valid(m, at)) set_state(h, m, at, state, state | LVIS_SELECTED | LVIS_FOCUSED);
  keep_in_range(h, m);
  invalidate_from(h, m, at);
  return at;
}

// Erases the item and corrects focus and mark: deleting item 4 turns 6 into 5, leaves 2, and turns
// 4 into -1. No notices are sent and edit_item is left to the caller.
void forget(ListModel& m, int i) {
  m.items.erase(m.items.begin() + i);
  auto shift = [&](int& k) {
    if (k == i)
      k = -1;
    else if (k > i)
      --k;
  };
  shift(m.focus);
  shift(m.mark);
  m.cell_w = 0;
}

BOOL delete_item(HWND h, ListModel& m, int i) {
  if (!valid(m, i)) return FALSE;
  // The edit would otherwise stay open over a label that no longer exists. It is ended without
  // keeping its text.
  if (m.edit_item == i) end_edit(h, m, false);
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.lParam = m.items[static_cast<size_t>(i)].param;
  // Told while the item is still there, so the parent can look it up and free what its lParam
  // refers to.
  tell(h, LVN_DELETEITEM, &nm.hdr);
  if (!valid(m, i)) return FALSE;
  forget(m, i);
  if (m.edit_item > i) --m.edit_item;
  keep_in_range(h, m);
  invalidate_from(h, m, i);
  return TRUE;
}

BOOL delete_all(HWND h, ListModel& m) {
  end_edit(h, m, false);
  NMLISTVIEW nm;
  // A non-zero answer means the parent wants no LVN_DELETEITEM for the single items. Otherwise
  // they are told one by one before the list is cleared.
  if (!tell(h, LVN_DELETEALLITEMS, &nm.hdr))
    for (int i = 0; i < count(m); ++i) {
      NMLISTVIEW each;
      each.iItem = i;
      each.lParam = m.items[static_cast<size_t>(i)].param;
      tell(h, LVN_DELETEITEM, &each.hdr);
    }
  m.items.clear();
  m.focus = m.mark = -1;
  m.top = 0;
  m.cell_w = 0;
  keep_in_range(h, m);
  if (redraw_on(h)) InvalidateRect(h, nullptr, FALSE);
  return TRUE;
}

// The text may belong to any sub-item, but image, data and state belong to the item and are taken
// only with sub-item 0. State goes last and through set_state(), so the parent may refuse it after
// text and image are already changed; the result is then FALSE.
BOOL set_item(HWND h, ListModel& m, const LVITEM* in) {
  if (!in || !valid(m, in->iItem) || in->iSubItem < 0) return FALSE;
  Item& it = m.items[static_cast<size_t>(in->iItem)];
  if (in->mask & LVIF_TEXT) set_text(it, in->iSubItem, in->pszText);
  if (in->iSubItem == 0) {
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.param = in->lParam;
  }
  if (in->iSubItem == 0 && (in->mask & LVIF_TEXT)) m.cell_w = 0;
  invalidate_item(h, m, in->iItem);
  if (in->iSubItem == 0 && (in->mask & LVIF_STATE))
    return set_state(h, m, in->iItem, in->state, in->stateMask);
  return TRUE;
}

// Copies `s` into the caller's buffer of `size` bytes (cut to fit, NUL-ended); its length.
int copy_text(const std::string& s, char* out, int size) {
  if (!out || size <= 0) return 0;
  // One byte is kept for the ending NUL: "report" into 4 bytes gives "rep" and the length 3.
  // Without a buffer or room nothing is written and the length is 0.
  size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, s.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

// Fills just the fields named in the mask. Text and image come from the parent where it keeps
// them, so this call can send notices.
BOOL get_item(HWND h, ListModel& m, LVITEM* out) {
  if (!out || !valid(m, out->iItem)) return FALSE;
  const Item& it = m.items[static_cast<size_t>(out->iItem)];
  if (out->mask & LVIF_TEXT)
    copy_text(text_of_item(h, m, out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
  if (out->mask & LVIF_IMAGE)
    out->iImage = out->iSubItem == 0 ? image_of_item(h, m, out->iItem) : 0;
  if (out->mask & LVIF_PARAM) out->lParam = it.param;
  if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
  return TRUE;
}

int next_item(const ListModel& m, int start, UINT flags) {
  // The low byte of the search flags uses the same bits as the item state, so it can be compared
  // directly. With no bits set each item fits and the search simply steps to the neighbour.
  UINT want = flags & 0xFF;
  auto fits = [&](int k) { return (m.items[static_cast<size_t>(k)].state & want) == want; };
  if (flags & LVNI_ABOVE) {
    for (int k = std::min(start, count(m)) - 1; k >= 0; --k)
      if (fits(k)) return k;
    return -1;
  }
  // The start item itself is not considered, and -1 starts at the first item.
  for (int k = std::max(start + 1, 0); k < count(m); ++k)
    if (fits(k)) return k;
  return -1;
}

int find_item(HWND h, ListModel& m, int start, const LVFINDINFO* f) {
  if (!f) return -1;
  int n = count(m);
  // At most n steps, so a wrapping search ends. With 5 items, start 2 and LVFI_WRAP the order is
  // 3, 4, 0, 1, 2: the start item comes last. Without the flag the search stops at the end of the
  // list.
  for (int step = 1; step <= n; ++step) {
    int k = start + step;
    if (k >= n) {
      if (!(f->flags & LVFI_WRAP)) return -1;
      k -= n;
    }
    if (k < 0) continue;
    // A search by data takes precedence over one by text, and the text is then ignored. Text
    // comparisons ignore case.
    if (f->flags & LVFI_PARAM) {
      if (m.items[static_cast<size_t>(k)].param == f->lParam) return k;
    } else if ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && f->psz) {
      std::string t = text_of_item(h, m, k, 0);
      size_t len = std::strlen(f->psz);
      if ((f->flags & LVFI_PARTIAL) ? strncasecmp(t.c_str(), f->psz, len) == 0
                                    : strcasecmp(t.c_str(), f->psz) == 0)
        return k;
    }
  }
  return -1;
}

// Sorts by the caller's comparer of the items' data; the focus, the selection mark and an
// item being edited stay with their items.
BOOL sort_items(HWND h, ListModel& m, LPARAM value, PFNLVCOMPARE compare) {
  if (!compare) return FALSE;
  end_edit(h, m, false);
  // Sorts indices and leaves the items in place, so the comparer reads intact data during the sort
  // and the old position of each item stays known.
  std::vector<int> order(m.items.size());
  std::iota(order.begin(), order.end(), 0);
  // a merge sort: a comparer that contradicts itself gives some order, never a fault
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return compare(m.items[static_cast<size_t>(a)].param, m.items[static_cast<size_t>(b)].param,
                   value) < 0;
  });
  std::vector<Item> sorted;
  sorted.reserve(m.items.size());
  int focus = -1, mark = -1;
  for (size_t k = 0; k < order.size(); ++k) {
    // order[k] is the old index of the item now at k. With the order 2, 0, 1 and the focus at 0,
    // the item is found at k = 1 and the focus becomes 1.
    if (order[k] == m.focus) focus = static_cast<int>(k);
    if (order[k] == m.mark) mark = static_cast<int>(k);
    sorted.push_back(std::move(m.items[static_cast<size_t>(order[k])]));
  }
  m.items = std::move(sorted);
  m.focus = focus;
  m.mark = mark;
  if (redraw_on(h)) InvalidateRect(h, nullptr, FALSE);
  return TRUE;
}

void header_item(HWND h, ListModel& m, int k, UINT msg) {
  if (!m.header) return;
  const Column& c = m.cols[static_cast<size_t>(k)];
  HDITEM hi;
  hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  // The text is lent to the header for the length of the SendMessage call; the cast is needed
  // because the structure's field is not const.
  hi.pszText = const_cast<char*>(c.text.c_str());
  hi.cxy = c.width;
  hi.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
  SendMessage(m.header, msg, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&hi));
  (void)h;
}

// Follows a change to the columns: the total width decides the horizontal bar and the origin, and
// the header is laid out with the origin that results, so the order of the two calls matters.
void columns_changed(HWND h, ListModel& m) {
  keep_in_range(h, m);
  layout(h, m);
  if (redraw_on(h)) InvalidateRect(h, nullptr, FALSE);
}

int insert_column(HWND h, ListModel& m, int at, const LVCOLUMN* in) {
  if (!in || at < 0) return -1;
  at = std::min(at, static_cast<int>(m.cols.size()));
  Column c;
  if (in->mask & LVCF_FMT) c.fmt = in->fmt;
  if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
  if ((in->mask & LVCF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACK)
    c.text = in->pszText;
  // Without an explicit sub-item the column shows the one matching its position: a column added as
  // the third, at index 2, shows sub-item 2.
  c.subitem = (in->mask & LVCF_SUBITEM) ? std::max(0, in->iSubItem) : at;
  if (at == 0) c.fmt &= ~LVCFMT_JUSTIFYMASK;  // the first column is always left-aligned
  m.cols.insert(m.cols.begin() + at, std::move(c));
  header_item(h, m, at, HDM_INSERTITEM);
  columns_changed(h, m);
  return at;
}

// The width that shows column `k`'s widest text (and, with the header, its title).
int autosize(HWND h, ListModel& m, int k, bool with_header) {
  FontDC f(h);
  const Column& c = m.cols[static_cast<size_t>(k)];
  // Column 0 also holds the state and small images, so their widths are part of it, and its text
  // margin is the smaller one.
  int margin = k == 0 ? 2 * kLabelMargin + image_size(m.images[LVSIL_STATE]).cx +
                            image_size(m.images[LVSIL_SMALL]).cx
                      : 2 * kCellMargin;
  int widest = 0;
  for (int i = 0; i < count(m); ++i)
    widest = std::max(widest, f.width(text_of_item(h, m, i, c.subitem)) + margin);
  if (with_header) {
    widest = std::max(widest, f.width(c.text) + 2 * kCellMargin);
    if (static_cast<size_t>(k) + 1 == m.cols.size())
      widest = std::max(widest, client(h).right - (column_left(m, k) + m.xorg));
  }
  return widest;
}

BOOL set_column_width(HWND h, ListModel& m, int k, int cx) {
  if (k < 0 || static_cast<size_t>(k) >= m.cols.size()) return FALSE;
  // The two automatic widths are negative codes and have to be resolved before the width is
  // limited to 0 or more.
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER)
    cx = autosize(h, m, k, cx == LVSCW_AUTOSIZE_USEHEADER);
  m.cols[static_cast<size_t>(k)].width = std::max(0, cx);
  header_item(h, m, k, HDM_SETITEM);
  columns_changed(h, m);
  return TRUE;
}

BOOL get_column(ListModel& m, int k, LVCOLUMN* out) {
  if (!out || k < 0 || static_cast<size_t>(k) >= m.cols.size()) return FALSE;
  const Column& c = m.cols[static_cast<size_t>(k)];
  if (out->mask & LVCF_FMT) out->fmt = c.fmt;
  if (out->mask & LVCF_WIDTH) out->cx = c.width;
  if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subitem;
  if (out->mask & LVCF_TEXT) copy_text(c.text, out->pszText, out->cchTextMax);
  return TRUE;
}

BOOL set_column(HWND h, ListModel& m, int k, const LVCOLUMN* in) {
  if (!in || k < 0 || static_cast<size_t>(k) >= m.cols.size()) return FALSE;
  Column& c = m.cols[static_cast<size_t>(k)];
  // Column 0 stays left-aligned here as on insertion, whatever alignment the caller gives.
  if (in->mask & LVCF_FMT) c.fmt = k == 0 ? (in->fmt & ~LVCFMT_JUSTIFYMASK) : in->fmt;
  if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
  if (in->mask & LVCF_SUBITEM) c.subitem = std::max(0, in->iSubItem);
  if ((in->mask & LVCF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACK)
    c.text = in->pszText;
  header_item(h, m, k, HDM_SETITEM);
  columns_changed(h, m);
  return TRUE;
}

// What the header tells: a title's click becomes LVN_COLUMNCLICK, a dragged divider the
// column's new width; the parent hears the header too.
LRESULT header_notice(HWND h, ListModel& m, WPARAM w, NMHDR* hdr) {
  auto* nh = reinterpret_cast<NMHEADER*>(hdr);
  // A click on a title is not passed on as it came: the parent gets LVN_COLUMNCLICK from the list
  // instead, with -1 for the item and the column in iSubItem.
  if (hdr->code == HDN_ITEMCLICK) {
    NMLISTVIEW nm;
    nm.iItem = -1;
    nm.iSubItem = nh->iItem;
    tell(h, LVN_COLUMNCLICK, &nm.hdr);
    return 0;
  }
  HWND parent = GetParent(h);
  // Other header notices go to the parent with the header as their sender, and its answer is
  // returned to the header. That lets the parent decide on notices the header asks about.
  LRESULT answer = parent ? SendMessage(parent, WM_NOTIFY, w, reinterpret_cast<LPARAM>(hdr)) : 0;
  if (hdr->code == HDN_ITEMCHANGED && nh->pitem && (nh->pitem->mask & HDI_WIDTH) &&
      nh->iItem >= 0 && static_cast<size_t>(nh->iItem) < m.cols.size()) {
    // The header already shows this width, so it is only copied into the column, without a message
    // back to the header.
    m.cols[static_cast<size_t>(nh->iItem)].width = nh->pitem->cxy;
    keep_in_range(h, m);
    if (redraw_on(h)) InvalidateRect(h, nullptr, FALSE);
  }
  return answer;
}

// Needed after a change of font or image list, since both cached sizes depend on them. They are
// cleared first, so that the range and layout calls measure afresh.
void reset_measures(HWND h, ListModel& m) {
  m.row_h = 0;
  m.cell_w = 0;
  keep_in_range(h, m);
  layout(h, m);
  if (redraw_on(h)) InvalidateRect(h, nullptr, FALSE);
}

// The window procedure. Fonts are dealt with first, for the header too, and the sizes are measured
// again only after font_message() has taken the new font. Without a model the message goes to the
// default procedure, so the cases below can rely on having one.
LRESULT list_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SETFONT) {
    if (auto m = model<ListModel>(h); m && m->header) SendMessage(m->header, WM_SETFONT, w, l);
  }
  if (LRESULT r; font_message(h, msg, w, l, &r)) {
    if (msg == WM_SETFONT)
      if (auto m = model<ListModel>(h)) reset_measures(h, *m);
    return r;
  }
  auto m = model<ListModel>(h);
  if (!m) return DefWindowProc(h, msg, w, l);
  auto pt_of = [](LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; };
  switch (msg) {
    case WM_CREATE:
      m->bk = GetSysColor(COLOR_WINDOW);
      m->text = GetSysColor(COLOR_WINDOWTEXT);
      // The same as the window background, so draw_item() skips the separate fill behind texts
      // until one of the two colours is changed.
      m->textbk = GetSysColor(COLOR_WINDOW);
      m->header = CreateWindowEx(0, WC_HEADER, "",
                                 WS_CHILD | ((style_of(h) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS), 0,
                                 0, 0, 0, h, nullptr, nullptr);
      keep_in_range(h, *m);
      layout(h, *m);
      return 0;
    case WM_PAINT: paint(h); return 0;
    // Reports the background as erased; paint() fills it, which avoids a flash between erasing and
    // drawing.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      keep_in_range(h, *m);
      layout(h, *m);
      m->cell_w = view_of(h) == LVS_REPORT ? m->cell_w : 0;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Set before the parent is told and before the repaint, because the colours of the selection
      // and the focus rectangle depend on it.
      m->has_focus = msg == WM_SETFOCUS;
      NMHDR hdr;
      tell(h, m->has_focus ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
      if (redraw_on(h)) InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Stops an edit waiting from an earlier click: the new press may be the second half of a
      // double click or go to another item.
      KillTimer(h, kEditTimer);
      press(h, *m, pt_of(l), msg == WM_RBUTTONDOWN);
      return 0;
    case WM_MOUSEMOVE: moved(h, *m, pt_of(l)); return 0;
    case WM_LBUTTONUP: release(h, *m, pt_of(l)); return 0;
    case WM_RBUTTONUP:
      release(h, *m, pt_of(l));
      break;  // the default procedure asks for the context menu
    case WM_LBUTTONDBLCLK: {
      KillTimer(h, kEditTimer);
      POINT pt = pt_of(l);
      press(h, *m, pt, false);
      // Ends the press that press() just began, so the button's release finds nothing to do and
      // sends no NM_CLICK after NM_DBLCLK.
      m->pressing = false;
      m->edit_on_release = false;
      if (GetCapture() == h) ReleaseCapture();
      LVHITTESTINFO hit = hit_test(h, *m, pt, true);
      tell_click(h, NM_DBLCLK, hit.iItem, hit.iSubItem, pt);
      return 0;
    }
    // Another window took the capture, so the release may not arrive here; the press is dropped.
    case WM_CAPTURECHANGED: m->pressing = false; return 0;
    case WM_TIMER:
      if (w == kEditTimer) {
        // A window timer repeats until it is killed, and this one is meant to fire once. The edit
        // opens only if the focused item is still selected and the list still has the focus.
        KillTimer(h, kEditTimer);
        if (valid(*m, m->focus) &&
            (m->items[static_cast<size_t>(m->focus)].state & LVIS_SELECTED) && m->has_focus)
          begin_edit(h, *m, m->focus);
        return 0;
      }
      break;
    case WM_KEYDOWN: key(h, *m, static_cast<UINT>(w)); return 0;
    case WM_MOUSEWHEEL: {
      // One notch away from the user is 120, so 1, and scrolls up by 3 rows; in the list view it
      // moves one column to the left.
      int notches = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
      if (report(h) || view_of(h) != LVS_LIST)
        scroll_by(h, *m, 0, -3 * notches);
      else
        scroll_by(h, *m, -notches * cell_width(h, *m), 0);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      if (l) break;  // a scroll bar control's, not the list's own
      bool vert = msg == WM_VSCROLL;
      // down: a row (report) or a row of icons; across: 16 pixels, or a column of the list view
      int line = vert ? 1 : view_of(h) == LVS_LIST ? std::max(1, cell_width(h, *m)) : 16;
      int page = vert ? (report(h) ? per_page(h, *m)
                                   : std::max<int>(1, client(h).bottom / row_height(h, *m)))
                      : std::max<int>(16, client(h).right - 16);
      int now = vert ? m->top : m->xorg, to = now;
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(h, vert ? SB_VERT : SB_HORZ, &si);
      switch (LOWORD(w)) {
        case SB_LINEUP: to = now - line; break;
        case SB_LINEDOWN: to = now + line; break;
        case SB_PAGEUP: to = now - page; break;
        case SB_PAGEDOWN: to = now + page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: to = si.nTrackPos; break;  // all 32 bits of where the thumb is
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: to = vert ? max_top(h, *m) : max_xorg(h, *m); break;
        default: return 0;
      }
      // The target is turned back into a distance so that scroll_by() does the clamping, the
      // header and the repaint for both directions.
      if (vert)
        scroll_by(h, *m, 0, to - now);
      else
        scroll_by(h, *m, to - now, 0);
      return 0;
    }
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(l) == m->edit && m->edit && HIWORD(w) == EN_CHANGE)
        fit_edit(h, *m);
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr && hdr->hwndFrom == m->header) return header_notice(h, *m, w, hdr);
      return 0;
    }
    case WM_NCDESTROY: KillTimer(h, kEditTimer); break;

    // ---- items
    case LVM_GETITEMCOUNT: return count(*m);
    // Only reserves room to speed up filling; the number of items does not change.
    case LVM_SETITEMCOUNT: m->items.reserve(static_cast<size_t>(w)); return TRUE;
    case LVM_INSERTITEM: return insert_item(h, *m, reinterpret_cast<const LVITEM*>(l));
    case LVM_DELETEITEM: return delete_item(h, *m, static_cast<int>(w));
    case LVM_DELETEALLITEMS: return delete_all(h, *m);
    case LVM_SETITEM: return set_item(h, *m, reinterpret_cast<const LVITEM*>(l));
    case LVM_GETITEM: return get_item(h, *m, reinterpret_cast<LVITEM*>(l));
    case LVM_SETITEMTEXT: {
      auto* in = reinterpret_cast<LVITEM*>(l);
      if (!in) return FALSE;
      // A copy, since the message carries the item's index in wParam and sets the text alone. The
      // caller's structure is not altered.
      LVITEM it = *in;
      it.mask = LVIF_TEXT;
      it.iItem = static_cast<int>(w);
      return set_item(h, *m, &it);
    }
    case LVM_GETITEMTEXT: {
      auto* out = reinterpret_cast<LVITEM*>(l);
      if (!out || !valid(*m, static_cast<int>(w))) return 0;
      return copy_text(text_of_item(h, *m, static_cast<int>(w), out->iSubItem), out->pszText,
                       out->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<const LVITEM*>(l);
      if (!in) return FALSE;
      int i = static_cast<int>(w);
      // Index -1 addresses all items. Each is changed and told by itself, and a refusal for one
      // does not stop the others.
      if (i != -1) return set_state(h, *m, i, in->state, in->stateMask);
      for (int k = 0; k < count(*m); ++k) set_state(h, *m, k, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return valid(*m, static_cast<int>(w)) ? m->items[w].state & static_cast<UINT>(l) : 0;
    case LVM_GETNEXTITEM: return next_item(*m, static_cast<int>(w), static_cast<UINT>(l));
    case LVM_FINDITEM:
      return find_item(h, *m, static_cast<int>(w), reinterpret_cast<const LVFINDINFO*>(l));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(m->items.begin(), m->items.end(),
                           [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK: return m->mark;
    // Stored as given; the code that extends a selection checks that the mark is a valid index
    // before using it.
    case LVM_SETSELECTIONMARK: return std::exchange(m->mark, static_cast<int>(l));
    case LVM_SORTITEMS:
      return sort_items(h, *m, static_cast<LPARAM>(w), reinterpret_cast<PFNLVCOMPARE>(l));
    case LVM_SETCALLBACKMASK: m->callback_mask = static_cast<UINT>(w); return TRUE;
    case LVM_GETCALLBACKMASK: return m->callback_mask;

    // ---- geometry
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r || !valid(*m, static_cast<int>(w))) return FALSE;
      *r = item_rect(h, *m, static_cast<int>(w), r->left);
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r || !valid(*m, static_cast<int>(w))) return FALSE;
      // The caller passes the sub-item in r->top and the part in r->left. Both are read as
      // arguments before the same rectangle receives the answer.
      return subitem_rect(h, *m, static_cast<int>(w), r->top, r->left, r);
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<POINT*>(l);
      if (!p || !valid(*m, static_cast<int>(w))) return FALSE;
      RECT b = parts_of(h, *m, static_cast<int>(w)).bounds;
      *p = POINT{b.left, b.top};
      return TRUE;
    }
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<POINT*>(l);
      if (!p) return FALSE;
      *p = POINT{m->xorg, m->top * row_height(h, *m)};
      return TRUE;
    }
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return FALSE;
      *r = RECT{0, 0, report(h) ? total_width(*m) : client(h).right, count(*m) * row_height(h, *m)};
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(l);
      if (!info) return -1;
      *info = hit_test(h, *m, info->pt, msg == LVM_SUBITEMHITTEST);
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!valid(*m, static_cast<int>(w))) return FALSE;
      ensure_visible(h, *m, static_cast<int>(w), l != 0);
      return TRUE;
    case LVM_SCROLL: {
      int dy = static_cast<int>(l), rh = row_height(h, *m);
      // Pixels become whole rows, and a distance shorter than a row still moves by one: with rows
      // of 17, 40 gives 2, 5 gives 1 and -5 gives -1. The list view does not scroll down.
      int lines = report(h) || view_of(h) != LVS_LIST
                      ? dy / rh + (dy % rh != 0 && std::abs(dy) < rh ? (dy > 0 ? 1 : -1) : 0)
                      : 0;
      scroll_by(h, *m, static_cast<int>(static_cast<intptr_t>(w)), lines);
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      // In the list view the first item is that of the leftmost column, even if it is partly
      // scrolled out: xorg 160 with cells of 80 and 10 per column gives item 20.
      return report(h)                ? m->top
             : view_of(h) == LVS_LIST ? (m->xorg / std::max(1, cell_width(h, *m))) * per_line(h, *m)
                                      : 0;
    case LVM_GETCOUNTPERPAGE:
      if (report(h)) return per_page(h, *m);
      if (view_of(h) == LVS_LIST)
        return per_line(h, *m) * std::max<int>(1, client(h).right / std::max(1, cell_width(h, *m)));
      return count(*m);
    case LVM_REDRAWITEMS:
      for (int i = std::max(0, static_cast<int>(w)); i <= static_cast<int>(l) && valid(*m, i); ++i)
        invalidate_item(h, *m, i);
      return TRUE;
    case LVM_UPDATE:
      m->cell_w = 0;
      invalidate_item(h, *m, static_cast<int>(w));
      return TRUE;
    case LVM_GETSTRINGWIDTH: {
      const char* s = reinterpret_cast<const char*>(l);
      if (!s) return 0;
      FontDC f(h);
      return f.width(s);
    }

    // ---- columns
    case LVM_INSERTCOLUMN:
      return insert_column(h, *m, static_cast<int>(w), reinterpret_cast<const LVCOLUMN*>(l));
    case LVM_DELETECOLUMN:
      // An index of -1 arrives as a huge unsigned value, so this one comparison rejects it too.
      if (w >= m->cols.size()) return FALSE;
      m->cols.erase(m->cols.begin() + static_cast<ptrdiff_t>(w));
      if (m->header) SendMessage(m->header, HDM_DELETEITEM, w, 0);
      columns_changed(h, *m);
      return TRUE;
    case LVM_GETCOLUMN: return get_column(*m, static_cast<int>(w), reinterpret_cast<LVCOLUMN*>(l));
    case LVM_SETCOLUMN:
      return set_column(h, *m, static_cast<int>(w), reinterpret_cast<const LVCOLUMN*>(l));
    case LVM_GETCOLUMNWIDTH:
      if (view_of(h) == LVS_LIST) return cell_width(h, *m);
      return w < m->cols.size() ? m->cols[w].width : 0;
    case LVM_SETCOLUMNWIDTH:
      // The width is read as a signed 16-bit value, so that the negative codes for automatic width
      // survive.
      return set_column_width(h, *m, static_cast<int>(w), static_cast<int16_t>(LOWORD(l)));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(m->header);

    // ---- looks
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = m->ex;
      // wParam selects the bits to change, and 0 means all of them. With 0x21 set, a mask of 0x20
      // and a value of 0 leaves 0x01.
      m->ex = w ? (m->ex & ~static_cast<DWORD>(w)) | (static_cast<DWORD>(l) & static_cast<DWORD>(w))
                : static_cast<DWORD>(l);
      if (m->ex != old && redraw_on(h)) InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return m->ex;
    case LVM_SETIMAGELIST: {
      if (w > LVSIL_STATE) return 0;
      // The former list goes back to the caller and is not destroyed here; who frees it is up to
      // the caller.
      HIMAGELIST old = std::exchange(m->images[w], reinterpret_cast<HIMAGELIST>(l));
      reset_measures(h, *m);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: return w <= LVSIL_STATE ? reinterpret_cast<LRESULT>(m->images[w]) : 0;
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR: {
      COLORREF& c = msg == LVM_SETBKCOLOR ? m->bk : msg == LVM_SETTEXTCOLOR ? m->text : m->textbk;
      c = static_cast<COLORREF>(l);
      // The background is filled with this colour at each paint, so "none" becomes the window
      // colour. For the text background CLR_NONE is kept and means that no fill is drawn behind
      // the items.
      if (msg == LVM_SETBKCOLOR && c == CLR_NONE) c = GetSysColor(COLOR_WINDOW);
      if (redraw_on(h)) InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETBKCOLOR: return m->bk;
    case LVM_GETTEXTCOLOR: return m->text;
    case LVM_GETTEXTBKCOLOR: return m->textbk;

    // ---- label editing
    case LVM_EDITLABEL:
      if (static_cast<int>(w) == -1) {
        end_edit(h, *m, false);
        return 0;
      }
      if (GetFocus() != h && !m->edit) SetFocus(h);
      return reinterpret_cast<LRESULT>(begin_edit(h, *m, static_cast<int>(w)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(m->edit);
  }
  return DefWindowProc(h, msg, w, l);
}

// Registers the window class during static initialisation; the comma expression just gives the
// constant a value. CS_DBLCLKS is required for the window to receive WM_LBUTTONDBLCLK.
[[maybe_unused]] const bool list_registered =
    (platform::ui::register_system_class(WC_LISTVIEW, list_proc, 0, CS_DBLCLKS), true);

}  // namespace

}  // namespace platform::controls::listview
