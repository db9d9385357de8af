// The Content Information dialog: one content of the shown package, its name, memo and
// media file edited on a copy of its record (the caller saves the copy after OK), and its
// artists, which are added, changed and removed in the catalogue at once.
#pragma once

#include <memory>

#include "Collections.h"
#include "ContentsRecord.h"
#include "catalog/avdb.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/cstring.h"

namespace shelfview {

inline constexpr int kMaxContentLocationBytes = 1024;
inline constexpr int kMaxContentMemoBytes = 256;

class CContentInfoDlg : public CDialog {
 public:
  // Without a contents object in `record` the dialog edits nothing of the catalogue.
  CContentInfoDlg(IAVDBRoot* root, CContentsRecord& record, bool isDiscPackage,
                  CWnd* pParent = nullptr);
  ~CContentInfoDlg() override;
  // The edited record into `record`; 1.
  int GetRecord(CContentsRecord& record) const;
  // Lets the user choose the media file the content is.
  void ChooseFile();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnDestroy();
  void OnAddArtist();
  void OnEditArtists();
  void OnDeleteArtists();
  void OnArtistListClicked(NMHDR* header, LRESULT* result);
  void OnArtistListKey(NMHDR* header, LRESULT* result);
  void OnArtistListDoubleClicked(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateArtistButtons();
  void UpdateArtistList();
  IAVDBRoot* m_pRoot = nullptr;
  CContentsRecord m_record;
  std::unique_ptr<CArtistCollection> m_artists;
  bool m_bBrowse;
  CListCtrl m_artistList;
  CString m_strName, m_strLocation, m_strMemo, m_strDrive;
};

}  // namespace shelfview
