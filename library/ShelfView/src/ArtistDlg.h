// The Artist dialog: the category (the artist's role) and the name of one artist of a
// content, chosen from what the catalogue already holds or typed anew. Categories and
// names no artist uses any more can be deleted from the catalogue here.
#pragma once

#include <memory>

#include "Collections.h"
#include "catalog/avdb.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/cstring.h"

namespace shelfview {

inline constexpr int kMaxArtistKindBytes = 32;
inline constexpr int kMaxArtistNameBytes = 64;

class CArtistDlg : public CDialog {
 public:
  // A new artist: both texts empty.
  CArtistDlg(IAVDBRoot* root, CWnd* pParent);
  // An existing artist: its category and name.
  CArtistDlg(IAVDBRoot* root, const CArtistItem& artist, CWnd* pParent);
  ~CArtistDlg() override;

  void GetCategory(CString& out) const { out = m_strCategory; }
  void GetName(CString& out) const { out = m_strName; }
  // The item takes the dialog's category and name; 1.
  int ApplyTo(CArtistItem& artist) const;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCategoryTyped();
  void OnNameTyped();
  void OnCategoryChosen();
  void OnNameChosen();
  void OnDeleteCategory();
  void OnDeleteName();
  DECLARE_MESSAGE_MAP()

 private:
  // Reads both boxes' texts back (a choice in a list counts as its text).
  void ReadBack();
  void EnableOk(bool enable);
  void UpdateOkForTyping();
  IAVDBRoot* m_pRoot;
  std::unique_ptr<CArtkindCollection> m_kinds;
  std::unique_ptr<CArtnameCollection> m_names;
  CComboBox m_category, m_name;
  CString m_strCategory, m_strName;
};

}  // namespace shelfview
