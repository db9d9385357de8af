/*
 * Makes a report list draw its own rows, with the highlight running on past the last column.
 * SetFullRowSel switches the owner-draw style, after which the list calls DrawItem for each row it
 * paints. The stock control knows only the columns' width, so OnSize records the client width and
 * the focus and paint handlers use it to invalidate the extra part.
 */
#include "ListCtrlDx.h"

#include <algorithm>

#include "platform/controls/menu.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

BEGIN_MESSAGE_MAP(CListCtrlDx, CListCtrl)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CListCtrlDx::SetFullRowSel(BOOL on) {
  ::LockWindowUpdate(m_hWnd);
  m_bFullRow = on;
  // The return value comes from comparing styles, so setting the same mode twice gives FALSE the
  // second time and no repaint.
  const DWORD before = GetStyle();
  ModifyStyle(on ? 0 : LVS_OWNERDRAWFIXED, on ? LVS_OWNERDRAWFIXED : 0);
  const BOOL changed = before != GetStyle();
  if (changed && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT) Invalidate();
  ::LockWindowUpdate(nullptr);
  return changed;
}

void CListCtrlDx::OnSize(UINT, int cx, int) {
  // Stored before the default handling, so that drawing it sets off already uses the new width.
  m_nClientWidth = cx;
  Default();
}

void CListCtrlDx::RepaintSelection() {
  const int focused = GetNextItem(-1, LVNI_FOCUSED);
  RECT r;
  auto repaint = [&](int item) {
    if (item < 0 || !GetItemRect(item, &r, LVIR_BOUNDS)) return;
    r.right = std::max<LONG>(r.right, m_nClientWidth);
    ::InvalidateRect(m_hWnd, &r, FALSE);
  };
  repaint(focused);
  // Without LVS_SHOWSELALWAYS the highlight comes and goes with the focus, so every selected row
  // needs repainting. With it only the focus rectangle changes.
  if (!(GetStyle() & LVS_SHOWSELALWAYS))
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
      repaint(i);
  UpdateWindow();
}

void CListCtrlDx::OnSetFocus(CWnd* old) {
  Default();
  // Focus coming from a child of the list, such as its label editor, needs no repaint; OnKillFocus
  // treats the opposite move alike.
  if (m_bFullRow && !(old && ::GetParent(old->m_hWnd) == m_hWnd)) RepaintSelection();
}

void CListCtrlDx::OnKillFocus(CWnd* next) {
  Default();
  if (m_bFullRow && !(next && ::GetParent(next->m_hWnd) == m_hWnd)) RepaintSelection();
}

void CListCtrlDx::OnPaint() {
  if (m_bFullRow && m_bClientWidthSel && GetItemCount() > 0) {
    RECT first;
    if (GetItemRect(0, &first, LVIR_BOUNDS) && first.right < m_nClientWidth) {
      // Columns ending at 200 in a client 260 wide give a strip from 199 to 260. It must be
      // invalidated before Default so that this same paint covers it.
      RECT strip{first.right - 1, 0, m_nClientWidth, 0};
      RECT client;
      GetClientRect(&client);
      strip.bottom = client.bottom;
      ::InvalidateRect(m_hWnd, &strip, FALSE);
    }
  }
  Default();
}

void CListCtrlDx::DrawItem(DRAWITEMSTRUCT* dis) {
  HDC dc = dis->hDC;
  const int item = static_cast<int>(dis->itemID);
  const UINT state = GetItemState(item, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
  const bool focus = ::GetFocus() == m_hWnd;
  const bool highlight = ((state & LVIS_SELECTED) && (focus || (GetStyle() & LVS_SHOWSELALWAYS))) ||
                         (state & LVIS_DROPHILITED);
  RECT row, label;
  GetItemRect(item, &row, LVIR_BOUNDS);
  GetItemRect(item, &label, LVIR_LABEL);
  // The row starts at the label, so the area left of it isn't filled.
  row.left = label.left;
  if (m_bClientWidthSel) row.right = std::max<LONG>(row.right, m_nClientWidth);
  const COLORREF old_text = ::GetTextColor(dc), old_back = ::GetBkColor(dc);
  const COLORREF back = highlight ? ::GetSysColor(COLOR_HIGHLIGHT) : ::GetSysColor(COLOR_WINDOW);
  ::SetTextColor(dc,
                 highlight ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkColor(dc, back);
  HBRUSH brush = ::CreateSolidBrush(back);
  ::FillRect(dc, &row, brush);
  ::DeleteObject(brush);
  auto measure = [&](const CString& t) {
    SIZE s{};
    ::GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &s);
    return static_cast<int>(s.cx);
  };
  RECT cell = label;
  for (int column = 0;; ++column) {
    LVCOLUMN info{};
    info.mask = LVCF_FMT | LVCF_WIDTH;
    // There is no column count; the loop ends at the first index the list doesn't know.
    if (!GetColumn(column, &info)) break;
    // Column 0 keeps the label rectangle; later cells start where the previous one ended.
    if (column > 0) {
      cell.left = cell.right;
      cell.right = cell.left + info.cx;
    }
    const CString text = GetItemText(item, column);
    // The margin is twice the inset, one for each side: a later column 80 wide leaves 68 for text.
    const int margin = column == 0 ? 4 : 12, inset = column == 0 ? 2 : 6;
    const CString shown = FitText(text, cell.right - cell.left, margin, measure);
    RECT inner{cell.left + inset, cell.top, cell.right - inset, cell.bottom};
    UINT align = DT_LEFT;
    // Shortened text stays left-aligned whatever the column's format, so its beginning stays in
    // view. Column 0 is left-aligned in any case.
    if (column > 0 && shown == text) {
      if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) align = DT_RIGHT;
      if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) align = DT_CENTER;
    }
    ::DrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &inner,
               align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
  }
  if ((state & LVIS_FOCUSED) && focus) ::DrawFocusRect(dc, &row);
  ::SetTextColor(dc, old_text);
  ::SetBkColor(dc, old_back);
}
