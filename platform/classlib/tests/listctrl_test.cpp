// The list control wrapper as the programs use it: a derived list drawing its own rows,
// handling its label edits itself (reflected notifications) with a self-sizing edit it
// takes over, iterating its selection; a row dragged to another place in the same list;
// image lists owned by their objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "peer.h"
#include "platform/classlib/ddx.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/classlib/msgmap.h"
#include "platform/classlib/ole.h"
#include "platform/clock.h"
#include "platform/controls/input.h"
#include "platform/gdi.h"
#include "platform/ui.h"

namespace {

constexpr int kList = 20;

DialogTemplate list_template() {
  DialogTemplate t;
  t.caption = "List";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 240;
  t.cy = 160;
  t.items = {{kList, WC_LISTVIEW, "",
              LVS_REPORT | LVS_EDITLABELS | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | WS_TABSTOP, 0,
              5, 5, 230, 150}};
  return t;
}

// The edit a label is typed in, kept 150 pixels wide whatever the list asks.
class WideEdit : public CEdit {
 protected:
  void OnWindowPosChanging(WINDOWPOS* pos) {
    pos->cx = 150;
    CEdit::OnWindowPosChanging(pos);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(WideEdit, CEdit)
ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

class OwnList : public CListCtrl {
 public:
  std::vector<UINT> drawn;
  std::vector<std::string> ends;  // "<none>" for a cancelled edit
  WideEdit editor;

  void DrawItem(DRAWITEMSTRUCT* dis) override { drawn.push_back(dis->itemID); }

 protected:
  void OnBeginLabelEdit(NMHDR* hdr, LRESULT* result) {
    editor.SubclassWindow(GetEditControl()->m_hWnd);
    editor.LimitText(8);
    *result = FALSE;
  }
  void OnEndLabelEdit(NMHDR* hdr, LRESULT* result) {
    auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
    ends.push_back(di->item.pszText ? di->item.pszText : "<none>");
    if (di->item.pszText) SetItemText(di->item.iItem, 0, di->item.pszText);
    editor.UnsubclassWindow();
    *result = FALSE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnList, CListCtrl)
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &OwnList::OnBeginLabelEdit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &OwnList::OnEndLabelEdit)
END_MESSAGE_MAP()

class ListDialog : public CDialog {
 public:
  ListDialog() : CDialog(list_template()) {}
  OwnList m_list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kList, m_list); }
};

void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

TEST(ListCtrl, ADerivedListDrawsItsRowsAndEditsItsLabelsItself) {
  ListDialog d;
  ASSERT_TRUE(d.Create());
  d.ShowWindow(SW_SHOW);
  OwnList& l = d.m_list;
  l.InsertColumn(0, "Title", LVCFMT_LEFT, 120);
  l.InsertColumn(1, "Time", LVCFMT_RIGHT, 60);
  for (int i = 0; i < 4; ++i) {
    l.InsertItem(i, ("Track " + std::to_string(i + 1)).c_str());
    l.SetItemText(i, 1, "3:00");
    l.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
  }
  EXPECT_EQ(l.GetItemText(2, 0), "Track 3");
  EXPECT_EQ(l.GetItemData(3), 103u);

  // the rows reach the list's own DrawItem through its parent
  ::RedrawWindow(l.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(l.drawn, (std::vector<UINT>{0, 1, 2, 3}));

  // the selection walked in list order
  l.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  l.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  std::vector<int> selected;
  for (POSITION pos = l.GetFirstSelectedItemPosition(); pos;)
    selected.push_back(l.GetNextSelectedItem(pos));
  EXPECT_EQ(selected, (std::vector<int>{1, 3}));
  EXPECT_EQ(l.GetSelectedCount(), 2u);

  // a label edit taken over by the list's own editor: its limit and width hold
  l.SetFocus();
  CEdit* e = l.EditLabel(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(e->m_hWnd), &l.editor);
  platform::ui::user_type(e->m_hWnd, "Intro and more");
  pump();
  CString text;
  l.editor.GetWindowText(text);
  EXPECT_EQ(text, "Intro an");  // 8 bytes
  CRect r;
  l.editor.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 150);
  platform::ui::user_key(l.editor.m_hWnd, VK_RETURN);
  pump();
  ASSERT_EQ(l.ends.size(), 1u);
  EXPECT_EQ(l.ends[0], "Intro an");
  EXPECT_EQ(l.GetItemText(1, 0), "Intro an");
  EXPECT_EQ(l.editor.m_hWnd, nullptr);
  // Escape: told with no text, the title stays
  e = l.EditLabel(2);
  ASSERT_NE(e, nullptr);
  platform::ui::user_type(e->m_hWnd, "X");
  platform::ui::user_key(e->m_hWnd, VK_ESCAPE);
  pump();
  ASSERT_EQ(l.ends.size(), 2u);
  EXPECT_EQ(l.ends[1], "<none>");
  EXPECT_EQ(l.GetItemText(2, 0), "Track 3");
  d.DestroyWindow();
}

// ---- A row dragged within its list ---------------------------------------------------

// A list whose rows the user reorders by dragging them: the drag starts from the list's
// begin-drag notice with the first selected row's index as its data; the list is its own
// drop target, lighting the row under the pointer and moving the dragged row into the gap
// above it (below the last row: to the end).
class ReorderList : public CListCtrl {
 public:
  CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormat("Row move data"));
  DROPEFFECT effect = 0xFFFF;
  int drags = 0;

 protected:
  void OnBeginDrag(NMHDR*, LRESULT* result) {
    ++drags;
    int row = GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0) {
      COleDataSource source;
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(int32_t));
      auto index = static_cast<int32_t>(row);
      std::memcpy(GlobalLock(h), &index, sizeof index);
      GlobalUnlock(h);
      source.CacheGlobalData(format, h);
      effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    }
    *result = 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ReorderList, CListCtrl)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, &ReorderList::OnBeginDrag)
END_MESSAGE_MAP()

class RowDropTarget : public COleDropTarget {
 public:
  explicit RowDropTarget(ReorderList& l) : list(l) {}
  ReorderList& list;
  // for each drag-over: the row under the pointer, and whether it was lit on the screen
  // (and no other unselected row was)
  struct Seen {
    int row;
    bool lit_alone;
  };
  std::vector<Seen> seen;
  std::atomic<int> overs{0}, scroll_asks{0}, top{0};  // read by the thread that drives the clock

  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override {
    return OnDragOver(wnd, data, keys, point);
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint point) override {
    if (!data->IsDataAvailable(list.format)) return DROPEFFECT_NONE;
    int row = list.HitTest(point);
    light(row);
    list.UpdateWindow();
    seen.push_back({row, lit_alone(row)});
    ++overs;
    return DROPEFFECT_MOVE;
  }
  DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keys, CPoint point) override {
    DROPEFFECT e = COleDropTarget::OnDragScroll(wnd, keys, point);
    top = list.GetTopIndex();
    ++scroll_asks;
    return e;
  }
  void OnDragLeave(CWnd*) override { light(-1); }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint point) override {
    light(-1);
    HGLOBAL h = data->GetGlobalData(list.format);
    if (!h) return FALSE;
    int32_t from = -1;
    if (GlobalSize(h) == sizeof from) std::memcpy(&from, GlobalLock(h), sizeof from);
    GlobalUnlock(h);
    GlobalFree(h);
    int gap = list.HitTest(point);
    if (gap < 0) gap = list.GetItemCount();
    if (from < 0 || from >= list.GetItemCount()) return FALSE;
    // a copy into the gap, then the source row (one further down when the gap was above it)
    int at = list.InsertItem(gap, list.GetItemText(from, 0));
    list.SetItemText(at, 1, list.GetItemText(from + (gap <= from ? 1 : 0), 1));
    list.DeleteItem(from + (gap <= from ? 1 : 0));
    return TRUE;
  }

 private:
  int lit_ = -1;
  void light(int row) {
    if (row == lit_) return;
    if (lit_ >= 0) list.SetItemState(lit_, 0, LVIS_DROPHILITED);
    if (row >= 0) list.SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
    lit_ = row;
  }
  bool lit_alone(int row) {
    platform::gdi::Surface shot;
    if (!platform::ui::capture_window(list.m_hWnd, shot)) return false;
    COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    uint32_t lit = 0xFF000000u | (GetRValue(hl) << 16) | (GetGValue(hl) << 8) | GetBValue(hl);
    int top = list.GetTopIndex(), end = std::min(list.GetItemCount(), top + list.GetCountPerPage());
    for (int i = top; i < end; ++i) {
      if (i != row && (list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)) continue;
      CRect r;
      list.GetItemRect(i, &r, LVIR_BOUNDS);
      if ((shot.at(r.left + 90, r.top + 2) == lit) != (i == row)) return false;
    }
    return true;
  }
};

DialogTemplate reorder_template() {
  DialogTemplate t;
  t.caption = "Tracks";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 240;
  t.cy = 160;
  t.items = {
      {kList, WC_LISTVIEW, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0, 5, 5, 230, 150}};
  return t;
}

class ReorderDialog : public CDialog {
 public:
  ReorderDialog() : CDialog(reorder_template()) {}
  ReorderList m_list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kList, m_list); }
};

TEST(ListCtrl, ARowDraggedWithinTheListMovesToTheGapUnderTheDrop) {
  ReorderDialog d;
  ASSERT_TRUE(d.Create());
  d.ShowWindow(SW_SHOW);
  ReorderList& l = d.m_list;
  l.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  l.InsertColumn(0, "Title", LVCFMT_LEFT, 120);
  l.InsertColumn(1, "Time", LVCFMT_RIGHT, 60);
  auto fill = [&] {
    l.DeleteAllItems();
    for (int i = 0; i < 6; ++i) {
      l.InsertItem(i, ("Track " + std::to_string(i + 1)).c_str());
      l.SetItemText(i, 1, (std::to_string(i + 1) + ":00").c_str());
    }
  };
  // each row's title number, after checking its time moved with it
  auto order = [&] {
    std::vector<int> n;
    for (int i = 0; i < l.GetItemCount(); ++i) {
      n.push_back(std::stoi(std::string(l.GetItemText(i, 0)).substr(6)));
      EXPECT_EQ(std::string(l.GetItemText(i, 1)), std::to_string(n.back()) + ":00");
    }
    return n;
  };
  RowDropTarget target(l);
  ASSERT_TRUE(target.Register(&l));
  auto at = [&](int row) {
    CRect r;
    l.GetItemRect(row, &r, LVIR_BOUNDS);
    CPoint p(40, r.top + r.Height() / 2);
    ::ClientToScreen(l.m_hWnd, &p);
    return POINT{p.x, p.y};
  };
  struct Case {
    int from;
    std::vector<int> over;   // rows the pointer passes, the last the drop's
    bool below_last;         // dropped in the empty area below the last row
    std::vector<int> order;  // the rows' track numbers after the drop
  } cases[] = {
      {1, {2, 3, 4}, false, {1, 3, 4, 2, 5, 6}},  // down: into the gap above the row dropped on
      {4, {3, 1}, false, {1, 5, 2, 3, 4, 6}},     // up
      {0, {3, 5}, true, {2, 3, 4, 5, 6, 1}},      // below the last row: to the end
  };
  for (const Case& c : cases) {
    fill();
    target.seen.clear();
    l.effect = 0xFFFF;
    int drags = l.drags;
    POINT start = at(c.from);
    // press on the row, move past the drag distance, pass the rows, release
    platform::ui::user_mouse(start, WM_LBUTTONDOWN);
    platform::ui::user_mouse(POINT{start.x, start.y + 5}, WM_MOUSEMOVE);
    POINT last{};
    for (int row : c.over) platform::ui::user_mouse(last = at(row), WM_MOUSEMOVE);
    if (c.below_last) {
      CRect r;
      l.GetItemRect(l.GetItemCount() - 1, &r, LVIR_BOUNDS);
      CPoint p(40, r.bottom + 20);
      ::ClientToScreen(l.m_hWnd, &p);
      platform::ui::user_mouse(last = POINT{p.x, p.y}, WM_MOUSEMOVE);
    }
    platform::ui::user_mouse(last, WM_LBUTTONUP);
    pump();
    EXPECT_EQ(l.drags, drags + 1) << c.from;
    EXPECT_EQ(l.effect, static_cast<DROPEFFECT>(DROPEFFECT_MOVE)) << c.from;
    EXPECT_EQ(order(), c.order) << c.from;
    // each row the pointer was over was lit, and only it
    for (const auto& s : target.seen) EXPECT_TRUE(s.lit_alone) << c.from << " over " << s.row;
    std::vector<int> rows;
    for (const auto& s : target.seen)
      if (rows.empty() || rows.back() != s.row) rows.push_back(s.row);
    std::vector<int> expected = c.over;  // (the drag asks its first target at the first move)
    if (c.below_last) expected.push_back(-1);
    EXPECT_EQ(rows, expected) << c.from;
    // no row stays lit, the drag holds the mouse no more, and the list takes clicks again
    for (int i = 0; i < l.GetItemCount(); ++i)
      EXPECT_EQ(l.GetItemState(i, LVIS_DROPHILITED), 0u) << i;
    EXPECT_EQ(::GetCapture(), nullptr);
  }
  POINT p = at(3);
  platform::ui::user_mouse(p, WM_LBUTTONDOWN);
  platform::ui::user_mouse(p, WM_LBUTTONUP);
  pump();
  EXPECT_EQ(l.GetSelectedCount(), 1u);
  EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 3);
  target.Revoke();
  d.DestroyWindow();
}

// Held near the bottom edge, the drag scrolls the list a row at a time (its bar follows) and
// the row is dropped among rows that were out of view when the drag began.
TEST(ListCtrl, ARowDraggedToTheBottomEdgeScrollsTheListAndLandsOutOfTheFirstView) {
  platform::ScopedVirtualClock clock;
  ReorderDialog d;
  ASSERT_TRUE(d.Create());
  d.ShowWindow(SW_SHOW);
  ReorderList& l = d.m_list;
  l.InsertColumn(0, "Title", LVCFMT_LEFT, 120);
  l.InsertColumn(1, "Time", LVCFMT_RIGHT, 60);
  for (int i = 0; i < 40; ++i) {
    l.InsertItem(i, ("Track " + std::to_string(i + 1)).c_str());
    l.SetItemText(i, 1, (std::to_string(i + 1) + ":00").c_str());
  }
  ASSERT_TRUE(l.GetStyle() & WS_VSCROLL);
  int page = l.GetCountPerPage();
  ASSERT_GT(page, 6);
  RowDropTarget target(l);
  ASSERT_TRUE(target.Register(&l));
  CRect r0, r1, client;
  l.GetItemRect(0, &r0, LVIR_BOUNDS);
  l.GetItemRect(1, &r1, LVIR_BOUNDS);
  l.GetClientRect(&client);
  // the screen point of the row shown in the view's place `k`, whatever the scroll
  auto slot = [&](int k) {
    int rh = r1.top - r0.top;
    POINT p{40, r0.top + k * rh + rh / 2};
    ::ClientToScreen(l.m_hWnd, &p);
    return p;
  };
  POINT start = slot(1);
  POINT edge{40, client.bottom - 4};
  ::ClientToScreen(l.m_hWnd, &edge);
  platform::ui::user_mouse(start, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{start.x, start.y + 5}, WM_MOUSEMOVE);
  platform::ui::user_mouse(edge, WM_MOUSEMOVE);
  int top_at_first_ask = -1;
  std::atomic<bool> driven{false};
  std::thread driver([&] {
    // entered at the edge; the drag asks again while the pointer rests, and the list
    // scrolls once it has rested there for the delay, then a row each interval
    uitest::eventually([&] { return target.overs.load() >= 1; });
    clock->advance(platform::ui::kDragRepeatMs);
    uitest::eventually([&] { return target.scroll_asks.load() >= 1; });
    top_at_first_ask = target.top.load();
    for (int lines = 1; lines <= 3; ++lines) {
      clock->advance(COleDropTarget::nScrollDelay);  // (the delay and the interval: both 50 ms)
      uitest::eventually([&] { return target.top.load() >= lines; });
    }
    platform::ui::user_mouse(slot(5), WM_MOUSEMOVE);
    platform::ui::user_mouse(slot(5), WM_LBUTTONUP);
    driven = true;
    ::PostMessage(d.m_hWnd, WM_NULL, 0, 0);  // wakes the loop below if the drag never began
  });
  while (l.effect == 0xFFFF && !driven) {
    MSG m;
    if (GetMessage(&m, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  driver.join();
  EXPECT_EQ(top_at_first_ask, 0);
  EXPECT_EQ(l.GetTopIndex(), 3);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  ASSERT_TRUE(::GetScrollInfo(l.m_hWnd, SB_VERT, &si));
  EXPECT_EQ(si.nPos, 3);
  // dropped on view place 5, now row 8: track 2 goes into the gap above it
  EXPECT_EQ(l.effect, static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  std::vector<int> expected = {1, 3, 4, 5, 6, 7, 8, 2, 9};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(std::string(l.GetItemText(static_cast<int>(i), 0)),
              "Track " + std::to_string(expected[i]))
        << i;
  EXPECT_EQ(l.GetItemCount(), 40);
  target.Revoke();
  d.DestroyWindow();
}

TEST(ListCtrl, ImageListsBelongToTheirObjectsNotToTheList) {
  ListDialog d;
  ASSERT_TRUE(d.Create());
  CImageList small;
  ASSERT_TRUE(small.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
  CBitmap strip;
  std::vector<uint32_t> pixels(32 * 16, 0x00FFFFFF);
  ASSERT_TRUE(strip.CreateBitmap(32, 16, 1, 32, pixels.data()));
  EXPECT_EQ(small.Add(&strip, RGB(255, 255, 255)), 0);
  EXPECT_EQ(small.GetImageCount(), 2);
  EXPECT_EQ(d.m_list.SetImageList(&small, LVSIL_SMALL), nullptr);
  CImageList* shown = d.m_list.GetImageList(LVSIL_SMALL);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetSafeHandle(), small.GetSafeHandle());
  d.DestroyWindow();
  // the list is gone; the image list is still whole, and its object frees it
  EXPECT_EQ(small.GetImageCount(), 2);
  EXPECT_TRUE(small.DeleteImageList());
  EXPECT_EQ(small.GetSafeHandle(), nullptr);
}

}  // namespace
