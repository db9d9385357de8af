// The small modal dialogs of the title lookup: the choice of source, the store search
// keyword, the choice among several CDDB matches, the confirmation before a found album
// is handed back, the notice after registration and the choice of one disc of an album.
#pragma once

#include "platform/cstring.h"
#include "platform/ui_dialog.h"

class CTitleFetch;

// Lists the sources the settings switch on; on OK `m_source` is 0 store, 1 CDDB, 2 the
// local CD database.
class CSourceSelectDlg : public CDialog {
 public:
  explicit CSourceSelectDlg(HWND owner = nullptr);
  BOOL m_localListed = FALSE;
  CString m_settingsKey;
  int m_source = 0;
  BOOL m_byKey = FALSE;
  BOOL m_storeListed = FALSE;
  BOOL m_cddbListed = FALSE;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// The keyword of a store search. On OK `m_kind` is 1 artist, 2 album title, 3 song title
// or 4 product number, and `m_keyword` its text.
class CKeywordDlg : public CDialog {
 public:
  // Runs with the library's own resources (its icons).
  INT_PTR DoModal() override;
  CKeywordDlg(HWND owner, CString album_title, CString artist);
  BOOL m_showHelp = FALSE;
  BOOL m_firstFocus = FALSE;
  CString m_keyword;
  int m_kind = 0;
  CString m_albumTitle, m_artist, m_productNumber, m_songTitle;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;

 private:
  void OnHelp();
};

// The client's matches in the order the server sent them; `m_chosen` the position of the
// chosen line, -1 when none.
class CMatchChoiceDlg : public CDialog {
 public:
  CMatchChoiceDlg(HWND owner, const CTitleFetch& client);
  const CTitleFetch& m_client;
  int m_chosen = -1;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// Yes (IDOK) or No (IDCANCEL); Yes remembers under the user key whether to ask again.
class CRegisterConfirmDlg : public CDialog {
 public:
  // Runs with the library's own resources (its icons).
  INT_PTR DoModal() override;
  CRegisterConfirmDlg();
  CString m_userKey;
  CString m_message;
  int m_check = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// After a registration: whether to show the artist's page, remembered under the key.
class CRegisterDoneDlg : public CDialog {
 public:
  // Runs with the library's own resources (its icons).
  INT_PTR DoModal() override;
  CRegisterDoneDlg();
  CString m_key;
  int m_check = 1;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// One disc of an album of `discs`; `m_chosen` its index from 0, whatever way the dialog
// closes.
class CSelectCdDlg : public CDialog {
 public:
  explicit CSelectCdDlg(int discs);
  int m_chosen = 0;
  int m_discs;
  CString m_message;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};
