// The list view, its header and image lists driven as a user drives them (mouse and keys
// through the input queue, delays on the virtual clock), with what the parent is told, and
// their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "owner_window.h"
#include "platform/clock.h"
#include "platform/controls/edit.h"
#include "platform/controls/input.h"
#include "platform/controls/listview.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/golden.h"

namespace {

// What the parent was told.
struct Told {
  UINT code;
  int item;
  int sub;
  UINT old_state, new_state;
  bool has_text;
  std::string text;
};
std::vector<Told> g_told;
std::vector<DRAWITEMSTRUCT> g_drawn;
std::vector<std::vector<std::string>> g_rows;  // the texts the comparer and callbacks look up
int g_sort_column = -1;
LRESULT g_begin_edit_answer = 0, g_end_edit_answer = 0;
bool g_careless = false;        // an LVN_GETDISPINFO answer filling the whole buffer, no NUL
bool g_take_over_edit = false;  // subclass the label edit and force its width
WNDPROC g_edit_before = nullptr;
HWND g_edit_seen = nullptr;

LRESULT forced_edit_proc(HWND e, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 123;
  return CallWindowProc(g_edit_before, e, msg, w, l);
}

int by_column(LPARAM a, LPARAM b, LPARAM column) {
  return g_rows[static_cast<size_t>(a)][static_cast<size_t>(column)].compare(
      g_rows[static_cast<size_t>(b)][static_cast<size_t>(column)]);
}

LRESULT parent_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DRAWITEM) {
    g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return DefWindowProc(h, msg, w, l);
  auto* hdr = reinterpret_cast<NMHDR*>(l);
  Told t{hdr->code, -1, 0, 0, 0, false, {}};
  switch (hdr->code) {
    case LVN_ITEMCHANGED:
    case LVN_ITEMCHANGING:
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG:
    case LVN_COLUMNCLICK:
    case LVN_INSERTITEM:
    case LVN_DELETEITEM: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
      t.item = nm->iItem, t.sub = nm->iSubItem, t.old_state = nm->uOldState,
      t.new_state = nm->uNewState;
      break;
    }
    case NM_CLICK:
    case NM_DBLCLK:
    case NM_RCLICK: {
      auto* nm = reinterpret_cast<NMITEMACTIVATE*>(l);
      t.item = nm->iItem, t.sub = nm->iSubItem;
      break;
    }
    case LVN_BEGINLABELEDIT:
    case LVN_ENDLABELEDIT: {
      auto* di = reinterpret_cast<NMLVDISPINFO*>(l);
      t.item = di->item.iItem;
      t.has_text = di->item.pszText != nullptr;
      if (t.has_text) t.text = di->item.pszText;
      break;
    }
    case LVN_GETDISPINFO: {
      auto* di = reinterpret_cast<NMLVDISPINFO*>(l);
      t.item = di->item.iItem, t.sub = di->item.iSubItem;
      if (di->item.mask & LVIF_TEXT) {
        std::string s =
            "cb " + std::to_string(di->item.iItem) + "." + std::to_string(di->item.iSubItem);
        if (g_careless)
          std::memset(di->item.pszText, 'x', static_cast<size_t>(di->item.cchTextMax));
        else
          std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s",
                        s.c_str());
      }
      if (di->item.mask & LVIF_IMAGE) di->item.iImage = 1;
      break;
    }
  }
  g_told.push_back(t);
  switch (hdr->code) {
    case LVN_COLUMNCLICK:
      g_sort_column = t.sub;
      ListView_SortItems(hdr->hwndFrom, by_column, t.sub);
      return 0;
    case LVN_BEGINLABELEDIT:
      g_edit_seen = ListView_GetEditControl(hdr->hwndFrom);
      if (g_take_over_edit && g_edit_seen)
        g_edit_before = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
            g_edit_seen, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(forced_edit_proc)));
      return g_begin_edit_answer;
    case LVN_ENDLABELEDIT: return g_end_edit_answer;
  }
  return 0;
}

class ListView : public ::testing::Test {
 protected:
  void SetUp() override {
    g_told.clear();
    g_drawn.clear();
    g_rows.clear();
    g_sort_column = -1;
    g_begin_edit_answer = g_end_edit_answer = 0;
    g_careless = g_take_over_edit = false;
    g_edit_seen = nullptr;
    parent_ = controls_test::owner_window("ListParent", parent_proc, 50, 50, 520, 360);
    ASSERT_NE(parent_, nullptr);
    font_ = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  }
  void TearDown() override {
    DestroyWindow(parent_);
    DeleteObject(font_);
  }

  HWND list(DWORD style, int cx = 500, int cy = 300) {
    HWND h = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy,
                            parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(77)), nullptr);
    SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return h;
  }
  // A report of five columns and `rows` rows whose data is the row's number; the texts
  // are kept in g_rows for the comparer.
  HWND report(int rows, DWORD style = 0, DWORD ex = LVS_EX_FULLROWSELECT) {
    HWND h = list(LVS_REPORT | LVS_SHOWSELALWAYS | style);
    ListView_SetExtendedListViewStyle(h, ex);
    const char* titles[] = {"Title", "Artist", "Format", "Length", "Place"};
    for (int k = 0; k < 5; ++k) {
      LVCOLUMN c;
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      c.pszText = const_cast<char*>(titles[k]);
      c.cx = k == 0 ? 130 : 90;
      c.fmt = k == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      c.iSubItem = k;
      ListView_InsertColumn(h, k, &c);
    }
    const char* formats[] = {"MP3", "WAV", "ATRAC", "CD"};
    for (int i = 0; i < rows; ++i) {
      // column texts in orders that differ from the row order
      std::vector<std::string> r = {"Song " + std::to_string((i * 7919) % rows + 1000),
                                    "Artist " + std::to_string((rows - i) % 37 + 10),
                                    formats[i % 4], std::to_string(100 + (i * 31) % 500),
                                    "Shelf " + std::to_string(i % 9)};
      g_rows.push_back(r);
      LVITEM it;
      it.mask = LVIF_TEXT | LVIF_PARAM;
      it.iItem = i;
      it.pszText = const_cast<char*>(r[0].c_str());
      it.lParam = i;
      ListView_InsertItem(h, &it);
      for (int k = 1; k < 5; ++k) ListView_SetItemText(h, i, k, r[static_cast<size_t>(k)].c_str());
    }
    return h;
  }
  static POINT screen(HWND h, int x, int y) { return controls_test::screen(h, x, y); }
  static void pump() { controls_test::pump(); }
  static RECT rect(HWND h, int i, int code = LVIR_BOUNDS) {
    RECT r;
    ListView_GetItemRect(h, i, &r, code);
    return r;
  }
  static POINT middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void click(HWND h, POINT client_pt, UINT down = WM_LBUTTONDOWN) {
    POINT p = screen(h, client_pt.x, client_pt.y);
    platform::ui::user_mouse(p, down);
    platform::ui::user_mouse(p, down + 1);
    pump();
  }
  std::vector<Told> of(UINT code) const {
    std::vector<Told> out;
    for (const Told& t : g_told)
      if (t.code == code) out.push_back(t);
    return out;
  }
  static std::string text(HWND h, int i, int sub) {
    char buf[300];
    ListView_GetItemText(h, i, sub, buf, sizeof buf);
    return buf;
  }
  static std::vector<UINT> states(HWND h) {
    std::vector<UINT> s;
    for (int i = 0; i < ListView_GetItemCount(h); ++i)
      s.push_back(ListView_GetItemState(h, i, 0xFFFF));
    return s;
  }

  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
};

// ---- Sorting, columns, the header ----------------------------------------------------

TEST_F(ListView, AThousandRowReportSortsByAColumnClickThroughItsComparer) {
  HWND h = report(1000);
  ASSERT_EQ(ListView_GetItemCount(h), 1000);
  // the selected, focused row and the selection mark stay with their item
  ListView_SetItemState(h, 10, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(h, 10);
  HWND header = ListView_GetHeader(h);
  ASSERT_NE(header, nullptr);
  for (int column : {1, 0, 3}) {
    RECT title;
    SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(column),
                reinterpret_cast<LPARAM>(&title));
    click(header, middle(title));
    ASSERT_EQ(of(LVN_COLUMNCLICK).size(), 1u) << column;
    EXPECT_EQ(g_sort_column, column);
    g_told.clear();
    for (int i = 1; i < 1000; ++i)
      ASSERT_LE(text(h, i - 1, column), text(h, i, column)) << "column " << column << " row " << i;
    int selected = ListView_GetNextItem(h, -1, LVNI_SELECTED);
    LVITEM it;
    it.mask = LVIF_PARAM;
    it.iItem = selected;
    ListView_GetItem(h, &it);
    EXPECT_EQ(it.lParam, 10);
    EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_FOCUSED), selected);
    EXPECT_EQ(ListView_GetSelectionMark(h), selected);
    EXPECT_EQ(text(h, selected, 2), g_rows[10][2]);  // the sub-items travel with the row
  }
  // a comparer that contradicts itself gives some order and loses nothing
  ListView_SortItems(
      h, [](LPARAM, LPARAM, LPARAM) { return 1; }, 0);
  std::set<LPARAM> seen;
  for (int i = 0; i < 1000; ++i) {
    LVITEM it;
    it.mask = LVIF_PARAM;
    it.iItem = i;
    ListView_GetItem(h, &it);
    seen.insert(it.lParam);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST_F(ListView, ColumnsKeepTheirWidthsInSixteenBitsAndADraggedDividerResizesTheColumn) {
  HWND h = report(3, LVS_NOSORTHEADER);
  // the width is the low 16 bits, signed; a column that is not there has none
  EXPECT_TRUE(SendMessage(h, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(77, 0x1234)));
  EXPECT_EQ(ListView_GetColumnWidth(h, 1), 77);
  EXPECT_EQ(ListView_GetColumnWidth(h, 5), 0);
  EXPECT_FALSE(ListView_SetColumnWidth(h, 5, 10));
  // the title's width plus room, as the program sizes a column from its title
  int title = ListView_GetStringWidth(h, "Artist");
  EXPECT_GT(title, 20);
  EXPECT_LT(title, 60);
  ListView_SetColumnWidth(h, 1, LVSCW_AUTOSIZE_USEHEADER);
  EXPECT_GE(ListView_GetColumnWidth(h, 1), title);
  // the header without buttons tells no column click
  HWND header = ListView_GetHeader(h);
  RECT t0;
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&t0));
  click(header, middle(t0));
  EXPECT_TRUE(of(LVN_COLUMNCLICK).empty());
  // the divider at column 0's right edge dragged 40 px right
  POINT from = screen(header, t0.right - 1, (t0.top + t0.bottom) / 2);
  platform::ui::user_drag(from, POINT{from.x + 40, from.y}, 4);
  pump();
  EXPECT_EQ(ListView_GetColumnWidth(h, 0), 170);
  EXPECT_EQ(rect(h, 0, LVIR_LABEL).right, 170);
  EXPECT_FALSE(of(HDN_ENDTRACK).empty());  // the list's parent hears the header
  // the sub-item rectangles follow the widths
  RECT sub;
  ListView_GetSubItemRect(h, 1, 2, LVIR_LABEL, &sub);
  EXPECT_EQ(sub.left, 170 + ListView_GetColumnWidth(h, 1));
  EXPECT_EQ(sub.right - sub.left, ListView_GetColumnWidth(h, 2));
  EXPECT_EQ(sub.top, rect(h, 1).top);
}

// ---- Selection -------------------------------------------------------------------------

TEST_F(ListView, ShiftAndArrowKeysTellOneItemChangedForEachItemThatChanged) {
  HWND h = report(20);
  click(h, middle(rect(h, 3)));
  ASSERT_EQ(ListView_GetNextItem(h, -1, LVNI_SELECTED), 3);
  struct Step {
    std::vector<UINT> keys;
    std::vector<int> selected;
    int focus;
  } steps[] = {
      {{VK_SHIFT, VK_DOWN}, {3, 4}, 4},
      {{VK_SHIFT, VK_DOWN}, {3, 4, 5}, 5},
      {{VK_SHIFT, VK_UP}, {3, 4}, 4},
      {{VK_SHIFT, VK_UP}, {3}, 3},
      {{VK_SHIFT, VK_UP}, {2, 3}, 2},  // past the mark it grows the other way
      {{VK_DOWN}, {3}, 3},             // a plain key keeps one
      {{VK_SHIFT, VK_END}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 19},
      {{VK_HOME}, {0}, 0},
      {{VK_CONTROL, VK_DOWN}, {0}, 1},  // Ctrl moves the focus only
      {{VK_CONTROL, VK_SPACE}, {0, 1}, 1},
  };
  for (const Step& s : steps) {
    std::vector<UINT> before = states(h);
    g_told.clear();
    for (size_t k = 0; k + 1 < s.keys.size(); ++k)
      platform::ui::user_key_stroke(h, s.keys[k], true);
    platform::ui::user_key(h, s.keys.back());
    for (size_t k = s.keys.size() - 1; k-- > 0;) platform::ui::user_key_stroke(h, s.keys[k], false);
    pump();
    std::vector<UINT> after = states(h);
    std::multiset<int> told;
    for (const Told& t : of(LVN_ITEMCHANGED)) {
      told.insert(t.item);
      EXPECT_EQ(t.old_state, before[static_cast<size_t>(t.item)]);
      EXPECT_EQ(t.new_state, after[static_cast<size_t>(t.item)]);
    }
    std::multiset<int> changed;
    for (size_t i = 0; i < after.size(); ++i)
      if (before[i] != after[i]) changed.insert(static_cast<int>(i));
    EXPECT_EQ(told, changed) << "keys " << s.keys.back();
    std::vector<int> selected;
    for (int i = ListView_GetNextItem(h, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(h, i, LVNI_SELECTED))
      selected.push_back(i);
    EXPECT_EQ(selected, s.selected) << "keys " << s.keys.back();
    EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_FOCUSED), s.focus);
    EXPECT_EQ(ListView_GetSelectedCount(h), s.selected.size());
    ASSERT_FALSE(of(LVN_KEYDOWN).empty());  // the parent hears every key first
  }
}

TEST_F(ListView, TheMouseSelectsClicksDoubleClicksAndStartsDragsAndTheParentMayRefuseAChange) {
  HWND h = report(10);
  click(h, middle(rect(h, 2)));
  auto clicks = of(NM_CLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].item, 2);
  EXPECT_EQ(ListView_GetItemState(h, 2, LVIS_SELECTED | LVIS_FOCUSED),
            LVIS_SELECTED | LVIS_FOCUSED);
  // Ctrl adds, a plain click keeps one
  platform::ui::user_key_stroke(h, VK_CONTROL, true);
  click(h, middle(rect(h, 5)));
  platform::ui::user_key_stroke(h, VK_CONTROL, false);
  EXPECT_EQ(ListView_GetSelectedCount(h), 2u);
  // a press on a selected row of several and a drag: both stay selected, the drag is told
  // with the row pressed, and no click
  g_told.clear();
  POINT from = screen(h, middle(rect(h, 2)).x, middle(rect(h, 2)).y);
  platform::ui::user_drag(from, POINT{from.x, from.y + 30}, 3);
  pump();
  auto drags = of(LVN_BEGINDRAG);
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].item, 2);
  EXPECT_TRUE(of(NM_CLICK).empty());
  EXPECT_EQ(ListView_GetSelectedCount(h), 2u);
  EXPECT_EQ(GetCapture(), nullptr);
  // double click and right click name the row and the column
  g_told.clear();
  RECT sub;
  ListView_GetSubItemRect(h, 7, 3, LVIR_LABEL, &sub);
  POINT p = screen(h, middle(sub).x, middle(sub).y);
  platform::ui::user_mouse(p, WM_LBUTTONDOWN);
  platform::ui::user_mouse(p, WM_LBUTTONUP);
  platform::ui::user_mouse(p, WM_LBUTTONDOWN);
  platform::ui::user_mouse(p, WM_LBUTTONUP);
  pump();
  auto dbl = of(NM_DBLCLK);
  ASSERT_EQ(dbl.size(), 1u);
  EXPECT_EQ(dbl[0].item, 7);
  EXPECT_EQ(dbl[0].sub, 3);
  click(h, middle(rect(h, 4)), WM_RBUTTONDOWN);
  auto right = of(NM_RCLICK);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].item, 4);
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_SELECTED), 4);
  // below the last row a click clears the selection and names no row
  g_told.clear();
  click(h, POINT{50, rect(h, 9).bottom + 20});
  ASSERT_EQ(of(NM_CLICK).size(), 1u);
  EXPECT_EQ(of(NM_CLICK)[0].item, -1);
  EXPECT_EQ(ListView_GetSelectedCount(h), 0u);
}

// ---- Hit tests, rectangles, scrolling -------------------------------------------------

TEST_F(ListView, HitTestsNameNowhereBelowTheLastRowAndRectanglesFollowTheScroll) {
  HWND h = report(5);
  RECT r0 = rect(h, 0), r4 = rect(h, 4);
  EXPECT_EQ(r0.left, 0);
  EXPECT_EQ(r0.right, 130 + 4 * 90);
  EXPECT_EQ(rect(h, 1).top, r0.bottom);
  struct Case {
    POINT pt;
    int item;
    UINT flags;
  } cases[] = {
      {middle(r0), 0, LVHT_ONITEMLABEL},
      {POINT{400, middle(r4).y}, 4, LVHT_ONITEMLABEL},  // full-row: any column
      {POINT{50, r4.bottom + 5}, -1, LVHT_NOWHERE},     // below the last row
      {POINT{50, -5}, -1, LVHT_ABOVE},
      {POINT{50, 400}, -1, LVHT_BELOW},
      {POINT{-3, 30}, -1, LVHT_TOLEFT},
  };
  for (const Case& c : cases) {
    LVHITTESTINFO info;
    info.pt = c.pt;
    EXPECT_EQ(ListView_HitTest(h, &info), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(info.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
  // without full-row selection only column 0 is the item
  ListView_SetExtendedListViewStyleEx(h, LVS_EX_FULLROWSELECT, 0);
  LVHITTESTINFO info;
  info.pt = POINT{400, middle(r4).y};
  EXPECT_EQ(ListView_HitTest(h, &info), -1);
  info.pt = POINT{400, middle(r4).y};
  EXPECT_EQ(ListView_SubItemHitTest(h, &info), 4);
  EXPECT_EQ(info.iSubItem, 4);

  // a long list: EnsureVisible brings a row into view, scrolling moves every rectangle
  HWND big = report(300);
  int page = ListView_GetCountPerPage(big);
  EXPECT_GT(page, 5);
  int row_h = rect(big, 1).top - rect(big, 0).top;
  RECT before = rect(big, 100);
  ListView_EnsureVisible(big, 100, FALSE);
  EXPECT_EQ(ListView_GetTopIndex(big), 100 - page + 1);
  EXPECT_EQ(rect(big, 100).top, before.top - (100 - page + 1) * row_h);
  RECT rc;
  GetClientRect(big, &rc);
  EXPECT_LE(rect(big, 100).bottom, rc.bottom);
  ListView_Scroll(big, 0, -3 * row_h);
  EXPECT_EQ(ListView_GetTopIndex(big), 100 - page + 1 - 3);
  ListView_EnsureVisible(big, 0, FALSE);
  EXPECT_EQ(ListView_GetTopIndex(big), 0);
  ListView_Scroll(big, 0, 100000);  // held at the last page
  EXPECT_EQ(ListView_GetTopIndex(big), 300 - page);
  // a key that moves the focus off the page scrolls it into view
  SetFocus(big);
  ListView_SetItemState(big, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  platform::ui::user_key(big, VK_END);
  pump();
  EXPECT_EQ(ListView_GetNextItem(big, -1, LVNI_FOCUSED), 299);
  EXPECT_EQ(ListView_GetTopIndex(big), 300 - page);
  platform::ui::user_key(big, VK_HOME);
  pump();
  EXPECT_EQ(ListView_GetTopIndex(big), 0);
}

// The window's bars over a report: rows down (top index, rows per page, row count), pixels
// across (origin, client width, columns' width). A program that asks whether it can scroll
// reads "line down" as position + page <= maximum, so the values must be exactly these.
TEST_F(ListView, TheReportsBarsFollowItsRowsAndColumnsAndTheUsersBarScrollsIt) {
  auto has = [](HWND w, DWORD bit) { return (GetWindowLongPtr(w, GWL_STYLE) & bit) != 0; };
  auto bar = [](HWND w, int which) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(w, which, &si));
    return si;
  };
  auto can_scroll_down = [&](HWND w) {
    SCROLLINFO si = bar(w, SB_VERT);
    return si.nPos + static_cast<int>(si.nPage) <= si.nMax;
  };
  // everything fits: no bar
  HWND small = report(5);
  EXPECT_FALSE(has(small, WS_VSCROLL));
  EXPECT_FALSE(has(small, WS_HSCROLL));
  DestroyWindow(small);

  // 100 rows need the vertical bar; it narrows the client area below the columns' 490
  // pixels, so the horizontal bar comes too
  HWND h = report(100);
  ASSERT_TRUE(has(h, WS_VSCROLL));
  ASSERT_TRUE(has(h, WS_HSCROLL));
  RECT rc;
  GetClientRect(h, &rc);
  EXPECT_EQ(rc.right, 500 - 16);
  EXPECT_EQ(rc.bottom, 300 - 16);
  int page = ListView_GetCountPerPage(h);
  SCROLLINFO v = bar(h, SB_VERT), x = bar(h, SB_HORZ);
  EXPECT_EQ(v.nMin, 0);
  EXPECT_EQ(v.nMax, 99);
  EXPECT_EQ(static_cast<int>(v.nPage), page);
  EXPECT_EQ(v.nPos, 0);
  EXPECT_EQ(x.nMax, 130 + 4 * 90 - 1);
  EXPECT_EQ(static_cast<LONG>(x.nPage), rc.right);
  EXPECT_EQ(x.nPos, 0);
  EXPECT_TRUE(can_scroll_down(h));

  // the user's bar: the down arrow, the page area below the thumb, the thumb dragged to the end
  RECT wr;
  GetWindowRect(h, &wr);
  auto press_release = [&](POINT from, POINT to) {
    platform::ui::user_mouse(from, WM_LBUTTONDOWN);
    platform::ui::user_mouse(to, WM_MOUSEMOVE);
    platform::ui::user_mouse(to, WM_LBUTTONUP);
    pump();
  };
  POINT down_arrow{wr.right - 8, wr.bottom - 16 - 8};
  press_release(down_arrow, down_arrow);
  EXPECT_EQ(ListView_GetTopIndex(h), 1);
  EXPECT_EQ(bar(h, SB_VERT).nPos, 1);
  POINT below_thumb{wr.right - 8, wr.bottom - 16 - 16 - 4};
  press_release(below_thumb, below_thumb);
  EXPECT_EQ(ListView_GetTopIndex(h), 1 + page);
  EXPECT_EQ(rect(h, 1 + page).top, rect(h, 0).top + (1 + page) * (rect(h, 1).top - rect(h, 0).top));
  // the thumb sits just below the up arrow plus its share of the track
  int track = (wr.bottom - wr.top - 16) - 2 * 16;
  int thumb_top = wr.top + 16 + track * (1 + page) / 100;
  press_release(POINT{wr.right - 8, thumb_top + 3}, POINT{wr.right - 8, wr.bottom + 50});
  EXPECT_EQ(ListView_GetTopIndex(h), 100 - page);
  EXPECT_EQ(bar(h, SB_VERT).nPos, 100 - page);
  EXPECT_FALSE(can_scroll_down(h));
  // a program asking for a line more (as drop targets do near the edge) is held at the end
  SendMessage(h, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(ListView_GetTopIndex(h), 99 - page);
  EXPECT_TRUE(can_scroll_down(h));

  // sideways: the right arrow moves the rows and the header by a step
  HWND header = ListView_GetHeader(h);
  POINT right_arrow{wr.right - 16 - 8, wr.bottom - 8};
  press_release(right_arrow, right_arrow);
  int step = bar(h, SB_HORZ).nPos;
  EXPECT_GT(step, 0);
  EXPECT_EQ(rect(h, 0).left, -step);
  RECT hr;
  GetWindowRect(header, &hr);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  EXPECT_EQ(hr.left, origin.x - step);
  // the picture: both bars with their thumbs where the rows are, the header moved with the rows
  UpdateWindow(parent_);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(h, shot));
  testkit::expect_golden(shot,
                         std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "listview_scrolled.png");

  // keys and EnsureVisible move the bar with the rows
  ListView_EnsureVisible(h, 0, FALSE);
  EXPECT_EQ(bar(h, SB_VERT).nPos, 0);

  // rows deleted until they fit: the vertical bar goes, and with the width it gave back the
  // columns fit and the horizontal one goes too
  while (ListView_GetItemCount(h) > 5) ListView_DeleteItem(h, ListView_GetItemCount(h) - 1);
  EXPECT_FALSE(has(h, WS_VSCROLL));
  EXPECT_FALSE(has(h, WS_HSCROLL));
  EXPECT_EQ(rect(h, 0).left, 0);
  // a wider column brings the horizontal bar back alone
  ListView_SetColumnWidth(h, 4, 200);
  EXPECT_TRUE(has(h, WS_HSCROLL));
  EXPECT_FALSE(has(h, WS_VSCROLL));
  EXPECT_EQ(bar(h, SB_HORZ).nMax, 130 + 3 * 90 + 200 - 1);
}

// ---- Label editing --------------------------------------------------------------------

TEST_F(ListView, LabelEditsEndWithTheTextOrWithNoneWhenEscaped) {
  HWND h = report(5, LVS_EDITLABELS);
  SetFocus(h);
  // Escape: the end is told with no text, and the item keeps its own
  std::string old = text(h, 2, 0);
  HWND e = ListView_EditLabel(h, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(g_edit_seen, e);  // the edit exists when the parent is asked
  EXPECT_EQ(ListView_GetEditControl(h), e);
  platform::ui::user_type(e, "Changed");
  platform::ui::user_key(e, VK_ESCAPE);
  pump();
  auto ends = of(LVN_ENDLABELEDIT);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_FALSE(ends[0].has_text);
  EXPECT_EQ(ends[0].item, 2);
  EXPECT_EQ(text(h, 2, 0), old);
  EXPECT_EQ(ListView_GetEditControl(h), nullptr);
  EXPECT_FALSE(IsWindow(e));
  // Enter: the text is told; the item takes it only when the parent answers yes
  struct Case {
    LRESULT answer;
    const char* expect;
  } cases[] = {{0, nullptr}, {1, "Renamed"}};
  for (const Case& c : cases) {
    g_told.clear();
    g_end_edit_answer = c.answer;
    e = ListView_EditLabel(h, 2);
    ASSERT_NE(e, nullptr);
    SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Renamed"));
    platform::ui::user_key(e, VK_RETURN);
    pump();
    ends = of(LVN_ENDLABELEDIT);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].has_text);
    EXPECT_EQ(ends[0].text, "Renamed");
    EXPECT_EQ(text(h, 2, 0), c.expect ? c.expect : old);
  }
  // the parent refuses the edit: no edit is left
  g_begin_edit_answer = 1;
  EXPECT_EQ(ListView_EditLabel(h, 1), nullptr);
  EXPECT_EQ(ListView_GetEditControl(h), nullptr);
}

TEST_F(ListView,
       AClickOnTheFocusedRowStartsTheEditAfterTheDoubleClickTimeAndTheParentMayTakeItOver) {
  platform::ScopedVirtualClock clock;
  HWND h = report(5, LVS_EDITLABELS);
  g_take_over_edit = true;
  POINT label = middle(rect(h, 1, LVIR_LABEL));
  click(h, label);  // chooses the row
  clock->advance(GetDoubleClickTime() + 10);
  pump();
  EXPECT_TRUE(of(LVN_BEGINLABELEDIT).empty());
  click(h, label);  // on the chosen row: the edit starts once a double click is ruled out
  clock->advance(GetDoubleClickTime() - 10);
  pump();
  EXPECT_TRUE(of(LVN_BEGINLABELEDIT).empty());
  clock->advance(20);
  pump();
  ASSERT_EQ(of(LVN_BEGINLABELEDIT).size(), 1u);
  HWND e = ListView_GetEditControl(h);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GetFocus(), e);
  // the list places and widens the edit as the text grows; the parent's subclass has its say
  platform::ui::user_type(e, "A much longer title than before");
  pump();
  RECT er;
  GetWindowRect(e, &er);
  EXPECT_EQ(er.right - er.left, 123);
  // the focus going elsewhere ends the edit keeping the text
  SetFocus(parent_);
  pump();
  auto ends = of(LVN_ENDLABELEDIT);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].has_text);
  EXPECT_EQ(ends[0].text, "A much longer title than before");
}

// ---- Owner-drawn rows, texts from the parent -----------------------------------------

TEST_F(ListView, AnOwnerDrawnListAsksItsParentToDrawEachRowInView) {
  HWND h = report(200, LVS_OWNERDRAWFIXED);
  ListView_SetItemState(h, 1, LVIS_SELECTED, LVIS_SELECTED);
  g_drawn.clear();
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  int page = ListView_GetCountPerPage(h);
  // the rows in view, the last perhaps in part; not the 200
  ASSERT_GE(static_cast<int>(g_drawn.size()), page);
  ASSERT_LE(static_cast<int>(g_drawn.size()), page + 1);
  for (size_t i = 0; i < g_drawn.size(); ++i) {
    const DRAWITEMSTRUCT& d = g_drawn[i];
    EXPECT_EQ(d.CtlType, ODT_LISTVIEW);
    EXPECT_EQ(d.CtlID, 77u);
    EXPECT_EQ(d.itemID, i);
    EXPECT_EQ(d.itemData, i);
    EXPECT_EQ(d.hwndItem, h);
    EXPECT_EQ(d.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, i == 1);
    RECT b = rect(h, static_cast<int>(i));
    EXPECT_EQ(d.rcItem.top, b.top);
    EXPECT_EQ(d.rcItem.bottom, b.bottom);
    EXPECT_EQ(d.rcItem.right, b.right);
  }
}

TEST_F(ListView, TextsAndImagesKeptByTheParentAreAskedEachTimeAndReadWithinTheBuffer) {
  HWND h = report(0);
  LVITEM it;
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.iItem = 0;
  it.pszText = LPSTR_TEXTCALLBACK;
  it.iImage = I_IMAGECALLBACK;
  ListView_InsertItem(h, &it);
  ListView_SetItemText(h, 0, 2, LPSTR_TEXTCALLBACK);
  ListView_SetItemText(h, 0, 1, "own");
  EXPECT_EQ(text(h, 0, 0), "cb 0.0");
  EXPECT_EQ(text(h, 0, 2), "cb 0.2");
  EXPECT_EQ(text(h, 0, 1), "own");
  LVITEM img;
  img.mask = LVIF_IMAGE;
  img.iItem = 0;
  ListView_GetItem(h, &img);
  EXPECT_EQ(img.iImage, 1);
  EXPECT_EQ(of(LVN_GETDISPINFO).size(), 3u);
  // a parent that fills the whole buffer without an end: the text stops at the buffer
  g_careless = true;
  EXPECT_EQ(text(h, 0, 0), std::string(260, 'x'));
  // the caller's short buffer is filled and ended, never overrun
  char small[5] = {'#', '#', '#', '#', '#'};
  ListView_GetItemText(h, 0, 1, small, 3);
  EXPECT_STREQ(small, "ow");
  EXPECT_EQ(small[3], '#');
}

TEST_F(ListView, InsertingAndDeletingKeepFocusAndMarkOnTheirItems) {
  HWND h = report(6);
  ListView_SetItemState(h, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(h, 3);
  LVITEM it;
  it.mask = LVIF_TEXT;
  it.iItem = 1;
  it.pszText = const_cast<char*>("New");
  EXPECT_EQ(ListView_InsertItem(h, &it), 1);
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_FOCUSED), 4);
  EXPECT_EQ(ListView_GetSelectionMark(h), 4);
  EXPECT_TRUE(ListView_DeleteItem(h, 0));
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_SELECTED), 3);
  EXPECT_TRUE(ListView_DeleteItem(h, 3));
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_FOCUSED), -1);
  EXPECT_EQ(ListView_GetSelectionMark(h), -1);
  EXPECT_FALSE(ListView_DeleteItem(h, 99));
  it.iItem = 99;  // past the end: appended
  int appended = ListView_InsertItem(h, &it);
  EXPECT_EQ(appended, ListView_GetItemCount(h) - 1);
  // every row selected at once, then none (-1 is all rows)
  ListView_SetItemState(h, -1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(ListView_GetSelectedCount(h), static_cast<UINT>(ListView_GetItemCount(h)));
  ListView_SetItemState(h, -1, 0, LVIS_SELECTED);
  EXPECT_EQ(ListView_GetSelectedCount(h), 0u);
  g_told.clear();
  EXPECT_TRUE(ListView_DeleteAllItems(h));
  EXPECT_EQ(ListView_GetItemCount(h), 0);
  EXPECT_EQ(of(LVN_DELETEITEM).size(), 6u);  // each told, as the parent did not decline
}

TEST_F(ListView, ASingleSelectionListOfSmallIconsRunsDownColumnsAndKeepsOneRowChosen) {
  HWND h = list(LVS_LIST | LVS_SINGLESEL, 300, 60);
  HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
  ListView_SetImageList(h, small, LVSIL_SMALL);
  for (int i = 0; i < 7; ++i) {
    LVITEM it;
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = i;
    it.iImage = i % 3;
    std::string name = "Drive " + std::to_string(i);
    it.pszText = name.data();
    ListView_InsertItem(h, &it);
  }
  // the rows fill a column, then the next one to the right
  RECT r0 = rect(h, 0), r1 = rect(h, 1);
  EXPECT_EQ(r1.left, r0.left);
  EXPECT_EQ(r1.top, r0.bottom);
  int per_column = 60 / (r0.bottom - r0.top);
  RECT next = rect(h, per_column);
  EXPECT_EQ(next.top, r0.top);
  EXPECT_EQ(next.left, r0.right);
  EXPECT_EQ(rect(h, 0, LVIR_ICON).right - rect(h, 0, LVIR_ICON).left, 16);
  // a click chooses one; a Ctrl+click another replaces it; Shift does not extend
  click(h, middle(rect(h, 1, LVIR_LABEL)));
  platform::ui::user_key_stroke(h, VK_CONTROL, true);
  click(h, middle(rect(h, per_column, LVIR_LABEL)));
  platform::ui::user_key_stroke(h, VK_CONTROL, false);
  EXPECT_EQ(ListView_GetSelectedCount(h), 1u);
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_SELECTED), per_column);
  platform::ui::user_key_stroke(h, VK_SHIFT, true);
  platform::ui::user_key(h, VK_DOWN);
  platform::ui::user_key_stroke(h, VK_SHIFT, false);
  pump();
  EXPECT_EQ(ListView_GetSelectedCount(h), 1u);
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_SELECTED), per_column + 1);
  // a selection set from the program also keeps one
  ListView_SetItemState(h, 0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(ListView_GetSelectedCount(h), 1u);
  EXPECT_EQ(ListView_GetNextItem(h, -1, LVNI_SELECTED), 0);
  ListView_SetImageList(h, nullptr, LVSIL_SMALL);
  ImageList_Destroy(small);
}

// ---- Image lists ----------------------------------------------------------------------

// A strip of `n` 16x16 images: image k is filled with colours[k] but for a 4x4 corner of
// `mask` colour at its top-left.
HBITMAP strip(int n, const std::vector<COLORREF>& colours, COLORREF mask) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16 * n, 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int k = 0; k < n; ++k) {
    RECT all{16 * k, 0, 16 * k + 16, 16}, corner{16 * k, 0, 16 * k + 4, 4};
    HBRUSH b = CreateSolidBrush(colours[static_cast<size_t>(k)]), m = CreateSolidBrush(mask);
    FillRect(dc, &all, b);
    FillRect(dc, &corner, m);
    DeleteObject(b);
    DeleteObject(m);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bmp;
}

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  explicit Canvas(COLORREF fill) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, 64, 32);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bmp);
    RECT all{0, 0, 64, 32};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

COLORREF half(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
             (GetBValue(a) + GetBValue(b)) / 2);
}

TEST(ImageList, MaskedStripsDrawTransparentOnABackgroundOrBlendedHalfWithTheHighlight) {
  const COLORREF magenta = RGB(255, 0, 255), wall = RGB(10, 200, 30);
  const std::vector<COLORREF> colours = {RGB(200, 40, 40), RGB(40, 40, 200), RGB(250, 250, 0)};
  HIMAGELIST l = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4);
  ASSERT_NE(l, nullptr);
  HBITMAP bmp = strip(3, colours, magenta);
  EXPECT_EQ(ImageList_AddMasked(l, bmp, magenta), 0);
  EXPECT_EQ(ImageList_AddMasked(l, bmp, magenta), 3);
  EXPECT_EQ(ImageList_GetImageCount(l), 6);
  struct Case {
    UINT style;
    COLORREF bk;
    COLORREF corner;  // where the mask colour was
    COLORREF body;
  };
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  Case cases[] = {
      {ILD_TRANSPARENT, CLR_NONE, wall, colours[1]},
      {ILD_NORMAL, CLR_NONE, wall, colours[1]},  // no background colour: transparent too
      {ILD_NORMAL, RGB(0, 0, 0), RGB(0, 0, 0), colours[1]},
      {ILD_TRANSPARENT, RGB(0, 0, 0), wall, colours[1]},
      {ILD_TRANSPARENT | ILD_BLEND50, CLR_NONE, wall, half(colours[1], hl)},
  };
  for (const Case& c : cases) {
    Canvas canvas(wall);
    ImageList_SetBkColor(l, c.bk);
    ASSERT_TRUE(ImageList_Draw(l, 1, canvas.dc, 8, 8, c.style));
    EXPECT_EQ(GetPixel(canvas.dc, 9, 9), c.corner) << c.style;
    EXPECT_EQ(GetPixel(canvas.dc, 8 + 10, 8 + 10), c.body) << c.style;
    EXPECT_EQ(GetPixel(canvas.dc, 8 + 16, 8 + 10), wall) << c.style;  // nothing past the image
  }
  // every pixel of a blended image is the half-and-half mix with the highlight colour
  {
    Canvas canvas(wall);
    ImageList_SetBkColor(l, CLR_NONE);
    ImageList_Draw(l, 2, canvas.dc, 0, 0, ILD_TRANSPARENT | ILD_BLEND50);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(GetPixel(canvas.dc, x, y), x < 4 && y < 4 ? wall : half(colours[2], hl))
            << x << "," << y;
    // against another colour (a cut item fades into the background)
    ImageList_DrawEx(l, 2, canvas.dc, 20, 0, 0, 0, CLR_NONE, RGB(0, 0, 0),
                     ILD_TRANSPARENT | ILD_BLEND50);
    EXPECT_EQ(GetPixel(canvas.dc, 30, 10), half(colours[2], RGB(0, 0, 0)));
  }
  // an overlay drawn over another image; replacing and removing
  EXPECT_TRUE(ImageList_SetOverlayImage(l, 2, 1));
  {
    Canvas canvas(wall);
    ImageList_Draw(l, 0, canvas.dc, 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
    EXPECT_EQ(GetPixel(canvas.dc, 10, 10), colours[2]);
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), wall);  // both clear there
  }
  EXPECT_TRUE(ImageList_Remove(l, 0));
  EXPECT_EQ(ImageList_GetImageCount(l), 5);
  EXPECT_FALSE(ImageList_Draw(l, 5, GetDC(nullptr), 0, 0, 0));
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  IMAGEINFO info;
  EXPECT_TRUE(ImageList_GetImageInfo(l, 1, &info));
  EXPECT_EQ(info.rcImage.right - info.rcImage.left, 16);
  DeleteObject(bmp);
  ImageList_Destroy(l);
}

TEST(ImageList, AMonochromeMaskMakesItsWhitePixelsTransparent) {
  HIMAGELIST l = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP image = strip(1, {RGB(0, 0, 200)}, RGB(0, 0, 200));
  std::vector<uint8_t> bits(2 * 16, 0);  // 16 rows of 16 bits, word aligned
  for (int y = 0; y < 8; ++y) bits[static_cast<size_t>(y) * 2] = 0xFF;  // top-left 8x8 white
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, bits.data());
  ASSERT_EQ(ImageList_Add(l, image, mask), 0);
  Canvas canvas(RGB(1, 2, 3));
  ImageList_Draw(l, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(canvas.dc, 3, 3), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(canvas.dc, 12, 12), RGB(0, 0, 200));
  DeleteObject(image);
  DeleteObject(mask);
  ImageList_Destroy(l);
}

// ---- The picture ----------------------------------------------------------------------

TEST_F(ListView, AFiveColumnReportWithFullRowSelectionLooksAsItShould) {
  HWND h = report(12);
  HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
  HBITMAP bmp = strip(2, {RGB(0, 128, 0), RGB(200, 120, 0)}, RGB(255, 255, 255));
  ImageList_AddMasked(small, bmp, RGB(255, 255, 255));
  ListView_SetImageList(h, small, LVSIL_SMALL);
  // a state image (a check mark's place) on the first row
  HIMAGELIST marks = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP mark_bmp = strip(1, {RGB(220, 0, 0)}, RGB(255, 255, 255));
  ImageList_AddMasked(marks, mark_bmp, RGB(255, 255, 255));
  ListView_SetImageList(h, marks, LVSIL_STATE);
  ListView_SetItemState(h, 0, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
  for (int i = 0; i < 12; ++i) {
    LVITEM it;
    it.mask = LVIF_IMAGE;
    it.iItem = i;
    it.iImage = i % 2;
    ListView_SetItem(h, &it);
  }
  SetFocus(h);
  click(h, middle(rect(h, 3)));
  ListView_SetItemState(h, 6, LVIS_DROPHILITED, LVIS_DROPHILITED);
  ListView_SetItemState(h, 8, LVIS_CUT, LVIS_CUT);
  UpdateWindow(parent_);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(h, shot));
  // the chosen row is lit from its label to the last column's end
  RECT r = rect(h, 3);
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  uint32_t lit = 0xFF000000u | (GetRValue(hl) << 16) | (GetGValue(hl) << 8) | GetBValue(hl);
  EXPECT_EQ(shot.at(r.right - 3, r.top + 2), lit);
  EXPECT_EQ(shot.at(rect(h, 3, LVIR_LABEL).left + 1, r.top + 2), lit);
  EXPECT_NE(shot.at(rect(h, 3, LVIR_LABEL).left, r.top), lit);  // the focus rectangle's dots
  // the state image at the row's left, the small image after it
  RECT state_row = rect(h, 0);
  EXPECT_EQ(shot.at(state_row.left + 8, state_row.top + 8), 0xFFDC0000u);
  EXPECT_EQ(rect(h, 0, LVIR_ICON).left, state_row.left + 16);
  testkit::expect_golden(shot,
                         std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "listview_report.png");
  ListView_SetImageList(h, nullptr, LVSIL_SMALL);
  ListView_SetImageList(h, nullptr, LVSIL_STATE);
  ImageList_Destroy(small);
  ImageList_Destroy(marks);
  DeleteObject(bmp);
  DeleteObject(mark_bmp);
}

}  // namespace
