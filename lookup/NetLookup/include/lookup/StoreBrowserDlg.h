// CStoreBrowserDlg: the window in which the user searches the online CD store. It shows
// the store's pages in the browser control; on an album's product page the register
// button downloads the page again and takes the album's data block from its text. It ends
// with OK and the data block (register), OK with m_newSearch set (new search), or Cancel
// (closed).
#pragma once

#include <memory>

#include "platform/cstring.h"
#include "platform/net/browser.h"
#include "platform/ui_dialog.h"

class CStoreBrowserDlg : public CDialog, private CWebBrowserEvents {
 public:
  // The marker that starts the store's data block in a product page.
  static constexpr const char* kMarker = "<!--START_KOVA_DATA_BLOCK";
  // Downloads of the product page before the user is told the data did not come.
  static constexpr int kDownloads = 6;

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

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}      // Enter does not close the window
  void OnCancel() override {}  // nor does Esc
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) override;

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
};
