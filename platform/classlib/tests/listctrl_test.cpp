// The list control wrapper as the programs use it: a derived list drawing its own rows,
// handling its label edits itself (reflected notifications) with a self-sizing edit it
// takes over, iterating its selection; image lists owned by their objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/ddx.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/classlib/msgmap.h"
#include "platform/controls/input.h"

namespace {

constexpr int kList = 20;

DialogTemplate list_template() {
  DialogTemplate t;
  t.caption = "List";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 240;
  t.cy = 160;
  t.items = {{kList, WC_LISTVIEW, "", LVS_REPORT | LVS_EDITLABELS | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | WS_TABSTOP,
              0, 5, 5, 230, 150}};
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
  for (POSITION pos = l.GetFirstSelectedItemPosition(); pos;) selected.push_back(l.GetNextSelectedItem(pos));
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
