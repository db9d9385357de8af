// The search window's dialogs: CD Select, HDD Search, Package List, Various List, the
// Objective Search sheet with its two pages and artist lists, and the two detail dialogs.
#pragma once

#include <vector>

#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/classlib/sheet.h"
#include "platform/cstring.h"

namespace seekpane {

class CSeekPaneDlg;

// Puts a dialog in the middle of the window it belongs to (its owner, else the search
// window), wholly on that window's monitor.
void PlaceDialog(HWND dialog);

// Asks which disc of a changer to play: 1 .. capacity.
class CCdSelectDlg : public CDialog {
 public:
  CCdSelectDlg(CWnd* parent, int capacity);
  int m_disc = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()

 private:
  int m_capacity;
  CSpinButtonCtrl m_spin;
};

// A folder and a kind of media file for the hard-disk search.
class CHddSearchDlg : public CDialog {
 public:
  explicit CHddSearchDlg(CWnd* parent);
  CString m_folder;
  CString m_formatText;
  int m_format = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnBrowse();
  void OnFolderChosen();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadFolders();
  void TakeFormat();
  void SelectFolder(const CString& path);
  CString m_slots[6];  // 1..5
  CComboBox m_formats, m_folders;
};

// Package List: which kind of packages to list.
class CPackageListDlg : public CDialog {
 public:
  explicit CPackageListDlg(CWnd* parent);
  int m_index = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// Various List: which history or play-count list.
class CVariousListDlg : public CDialog {
 public:
  explicit CVariousListDlg(CWnd* parent);
  int m_index = 0;
  CString m_text;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// A list of names to pick one from (the creators of the packages, or the artists).
class CNameListDlg : public CDialog {
 public:
  CNameListDlg(CWnd* parent, UINT templateId, int listId, std::vector<CString> names);
  CString m_chosen;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  int m_listId;
  std::vector<CString> m_names;
};
std::vector<CString> CreatorNames(CSeekPaneDlg* window);
std::vector<CString> ArtistNames(CSeekPaneDlg* window);

class COSPSheet;

// The two pages of the Objective Search sheet. Each has OK and Cancel of its own.
class CSearchPage : public CPropertyPage {
 public:
  CSearchPage(COSPSheet* sheet, UINT templateId, bool packages);
  int m_way = 0;  // 0 by texts, 1 by creator / artist
  // The page's own OK (search) or Cancel: the sheet then closes.
  void Finish(bool search);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  COSPSheet* m_sheet;
  bool m_packages;
};

class COSPSheet : public CPropertySheet {
 public:
  explicit COSPSheet(CSeekPaneDlg* window);
  CSeekPaneDlg* m_window;
  CSearchPage m_main;   // "Package Search"
  CSearchPage m_mainC;  // "Contents Search"
  bool m_done = false;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CPackageInfoDlg : public CDialog {
 public:
  CPackageInfoDlg(CSeekPaneDlg* window, LONG packageId);

 protected:
  BOOL OnInitDialog() override;

 private:
  CSeekPaneDlg* m_window;
  LONG m_id;
  CListCtrl m_urls;
};

class CContentInfoDlg : public CDialog {
 public:
  CContentInfoDlg(CSeekPaneDlg* window, LONG contentsId);

 protected:
  BOOL OnInitDialog() override;

 private:
  CSeekPaneDlg* m_window;
  LONG m_id;
  CListCtrl m_artists;
};

}  // namespace seekpane
