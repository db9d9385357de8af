// The bookmark dialogs: adding or renaming one bookmark, and editing the list (order,
// names, deletion).
#pragma once

#include "fmtuner/Bookmark.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

// Edits the name of one bookmark; the other fields pass through unchanged. Call SetBookmark before
// DoModal, because the texts are built from it when the dialog opens.
class CBookmarkEditDlg : public CDialog {
 public:
  // mode 0 adds, 1 renames.
  CBookmarkEditDlg(int mode, CWnd* parent);
  void SetBookmark(const CBookmark& b) { m_bookmark = b; }
  // Carries the new name only after DoModal has returned IDOK.
  const CBookmark& GetBookmark() const { return m_bookmark; }

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;

 private:
  // Any value other than 0 is treated as renaming.
  int m_nMode;
  CBookmark m_bookmark;
  CToolTipCtrl m_tips;
};

class CBookmarkListDlg : public CDialog {
 public:
  explicit CBookmarkListDlg(CWnd* parent);
  void SetList(const CBookmarkList& list) { m_list = list; }
  const CBookmarkList& GetList() const { return m_list; }

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnSelect();
  void OnUp();
  void OnDown();
  void OnRename();
  void OnDelete();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void Rebuild(int select);
  void UpdateButtons();
  // The dialog's own copy, changed at once by moving, renaming and deleting; its order is the row
  // order.
  CBookmarkList m_list;
  CToolTipCtrl m_tips;
};
