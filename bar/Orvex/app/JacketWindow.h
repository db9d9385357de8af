// The jacket window: the picture of what the bar has loaded, larger, at its own size or a
// multiple of it (menu 293 on a right click), with the queue's title as its caption. The
// bar keeps one object and makes its window anew for each jacket.
#pragma once

#include "Widgets.h"
#include "platform/classlib/dialog.h"
#include "platform/cstring.h"

class CJacketWindow : public CDialog {
 public:
  explicit CJacketWindow(CWnd* parent);

  // Makes the window (hidden) from its template.
  BOOL Create();
  void SetPath(const CString& path) { m_strPath = path; }
  void SetTitle(const CString& title) { m_strTitle = title; }
  // Loads the picture again (a picture that fails keeps the one shown), takes its size,
  // the caption and the size of the zoom chosen. 1.
  int Reload();
  // Moves the window's top-left corner to (x, y), keeping its size.
  void SetPosition(int x, int y);
  // Sizes the window for a picture of w x h, within the work area of its monitor.
  void Resize(int w, int h, UINT zoom);

  CJacketStatic m_picture;
  CString m_strPath;
  CString m_strTitle;
  int m_nPictureWidth = 0, m_nPictureHeight = 0;
  UINT m_nZoom;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  DECLARE_MESSAGE_MAP()
  void OnZoom(UINT id);
  void OnHide();
  void OnNothing() {}
  void OnSize(UINT type, int cx, int cy);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnSysCommand(UINT id, LPARAM l);
  void OnClose();
  void OnContextMenu(CWnd* wnd, CPoint point);

 private:
  // The picture's size at 100 % from the control; false when it holds none.
  bool TakePictureSize();
  CWnd* m_pParent;
};

// Asks for the number of a package to load (template 170): at most 8 characters.
class CPackageNumberDlg : public CDialog {
 public:
  explicit CPackageNumberDlg(CWnd* parent);
  CString m_strNumber;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
