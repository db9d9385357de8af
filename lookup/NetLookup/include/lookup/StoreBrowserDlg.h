// CStoreBrowserDlg: the window in which the user searches the online CD store. It shows
// the store's pages in the browser control; on an album's product page the register
// button downloads the page again and takes the album's data block from its text. It ends
// with OK and the data block (register), OK with m_newSearch set (new search), or Cancel
// (closed). It has no sizing frame: its edges are dragged from a band of its client area.
#pragma once

#include <memory>

#include "platform/classlib/controls.h"
#include "platform/cstring.h"
#include "platform/net/browser.h"
#include "platform/ui_dialog.h"

class CStoreBrowserDlg : public CDialog, private CWebBrowserEvents {
 public:
  // The marker that starts the store's data block in a product page.
  static constexpr const char* kMarker = "<!--START_KOVA_DATA_BLOCK";
  // Downloads of the product page before the user is told the data did not come.
  static constexpr int kDownloads = 6;
  // Width of the client-area band the window is resized from, and its smallest size.
  static constexpr int kBand = 6;
  static constexpr int kMinSize = 200;
  // Commands the window answers (none of its controls sends them).
  enum : UINT { kCmdMinimize = 3005, kCmdMaximize = 3006, kCmdRestore = 3008 };

  CStoreBrowserDlg();
  ~CStoreBrowserDlg() override;

  BOOL m_maximizing = FALSE;
  CString m_startAddress;
  CString m_userKey;
  CString m_settingsKey;
  BOOL m_found = FALSE;
  BOOL m_newSearch = FALSE;
  CString m_dataBlock;
  CString m_address;
  CWebBrowser2 m_browser;
  CString m_guidance;
  CString m_addressText;
  CToolTipCtrl m_tooltip;
  // Resizing from the client area: the edge or corner dragged (an HT* code, 0 for none),
  // the press and last pointer points (screen), the tracking rectangle and whether it is
  // drawn now.
  int m_dragMode = 0;
  POINT m_pressPoint{};
  POINT m_lastPoint{};
  RECT m_trackRect{};
  BOOL m_trackDrawn = FALSE;

  // The edge or corner under a client point (HTTOP, ..., HTBOTTOMRIGHT), 0 for none.
  int HitZone(POINT client) const;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}      // Enter does not close the window
  void OnCancel() override {}  // nor does Esc

  DECLARE_MESSAGE_MAP()
  void OnMinimize() { ::ShowWindow(m_hWnd, SW_MINIMIZE); }
  void OnBack();
  void OnForward();
  void OnStop();
  void OnRefreshPage();
  void OnNewSearch();
  void OnClose();
  LRESULT OnGoAgain(WPARAM, LPARAM);
  void OnSize(UINT, int, int);
  void OnMove(int, int);
  void OnMouseMove(UINT, CPoint point) { OnMouse(WM_MOUSEMOVE, point); }
  void OnLButtonDown(UINT, CPoint point) { OnMouse(WM_LBUTTONDOWN, point); }
  void OnLButtonUp(UINT, CPoint point) { OnMouse(WM_LBUTTONUP, point); }
  LRESULT OnCaptureChanged(WPARAM, LPARAM taker);
  BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL system);
  void OnSysCommand(UINT id, LPARAM);
  void OnDestroy();

 private:
  void BeforeNavigate2(const CString& url, BOOL* cancel) override;
  void DownloadBegin() override;
  void DownloadComplete() override;
  void NavigateComplete2(const CString& url) override;
  void CommandStateChange(long command, BOOL enable) override;

  void Layout();
  void SetGuidance(UINT id);
  void OnRegister();
  void SavePlacement();
  void AddTips();
  void OnMouse(UINT msg, POINT client);
  void EndDrag(bool take);
  void DrawTracking();
  void Maximize();
  void Restore();
  void ShowHelp();
  void Refresh();

  RECT normal_{};  // the window's place before it was maximized
};
