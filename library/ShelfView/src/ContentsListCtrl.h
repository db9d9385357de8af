// The list of the shown package's contents (control 1000 of the playlist window) and the
// two small controls the library's lists use: the self-sizing edit of in-place editing and
// the full-row list of the dialogs.
//
// The contents list reorders contents by dragging (a halftone insertion mark shows where
// the dragged row lands), drags the selected contents out to other programs, takes
// dropped files and the suite's package data, edits a content's name and memo in place,
// opens the contents popup and plays a content on a double click.
#pragma once

#include "PackageTransfer.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/listctrl.h"

namespace shelfview {

class CPlayListDlg;

// An edit that stays where the list put it: on every move or resize it keeps its
// rectangle's top, left and height, and is as wide as its text plus 20 pixels.
class CLabelEditCtrl : public CEdit {
 public:
  void SetRect(int top, int left, int height) {
    m_top = top;
    m_left = left;
    m_height = height;
  }

 protected:
  void OnWindowPosChanging(WINDOWPOS* pos);
  DECLARE_MESSAGE_MAP()

 private:
  int m_top = 0, m_left = 0, m_height = 0;
};

// A report list that selects whole rows.
class CFullRowListCtrl : public CListCtrl {
 public:
  BOOL SubclassWindow(HWND hwnd);
};

class CContentsListCtrl : public CListCtrl {
 public:
  CContentsListCtrl();
  ~CContentsListCtrl() override;

  // Once, from the window's initialisation: styles, dropped files and the drop target.
  void Initialise(CPlayListDlg* window);
  // Takes dropped files (and lets rows be reordered) only while `accept`.
  void AcceptFiles(bool accept);
  bool HasSelection() const { return GetSelectedCount() > 0; }
  bool FilesRefused() const { return m_bFilesRefused; }
  // The row before which the insertion mark stands (-1: none).
  int MarkIndex() const { return m_nMarkIndex; }
  CContentsDropTarget& DropTarget() { return m_dropTarget; }

  // The column being edited in place (1 name, 4 memo; -1 none).
  int EditedColumn() const { return m_nEditedColumn; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnClick(NMHDR* header, LRESULT* result);
  void OnKeyDown(NMHDR* header, LRESULT* result);
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnBeginDrag(NMHDR* header, LRESULT* result);
  void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnTimer(UINT_PTR id);
  void OnPaint();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnDestroy();
  LRESULT OnDropFiles(WPARAM drop, LPARAM);
  LRESULT OnOrvexDropped(WPARAM kind, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // The column (1 to the last) under a client point, with its left edge; -1 for none.
  int ColumnAt(int row, int x, int* left) const;
  // The row a point lands before: the row under it, the row count below the last row,
  // -1 anywhere else.
  int InsertionIndex(CPoint point) const;
  // The band of the mark before row `index` (4 pixels high over that row's top edge, or
  // the last row's bottom edge for the row count); false for no band.
  bool MarkBand(int index, CRect* band) const;
  void MoveMark(int index);
  // Inverts the band of the mark before row `index`, within `within` when given.
  void InvertMark(int index, const RECT* within = nullptr);
  void SelectionChanged();

  CPlayListDlg* m_pWindow = nullptr;
  bool m_bDubbingEnabled = false;
  bool m_bFilesRefused = true;
  bool m_bDragging = false;
  int m_nMarkIndex = -1;
  int m_nDragStartIndex = -1;
  int m_nDropIndex = -1;
  CContentsDropTarget m_dropTarget;
  CLabelEditCtrl m_labelEditor;
  int m_nEditedColumn = -1;
  // A click on the name or memo of the row that already was the selected, focused one
  // edits it in place once the double-click time has passed without a second click.
  bool m_bEditOnRelease = false;
  int m_nPressRow = -1;
  CPoint m_pressPoint;
  bool m_bEditFromClick = false;
};

}  // namespace shelfview
