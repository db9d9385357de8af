// The Package Information dialog: everything the catalogue keeps of the shown package,
// edited on a copy of its record with its own list of web links (the caller writes both
// back after OK); and the URL Setting dialog, which enters or edits one link.
#pragma once

#include <vector>

#include "PackageRecord.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/cstring.h"

namespace shelfview {

inline constexpr int kMaxPackageCodeBytes = 32;
inline constexpr int kMaxPackageCreatorBytes = 32;
inline constexpr int kMaxPackageKindBytes = 16;
inline constexpr int kMaxPackageMemoBytes = 256;

class CUrlSettingDlg : public CDialog {
 public:
  // A new link: the address starts as the web scheme's prefix, the name empty.
  explicit CUrlSettingDlg(CWnd* pParent = nullptr);
  CUrlSettingDlg(const CString& name, const CString& address, CWnd* pParent = nullptr);
  const CString& GetName() const { return m_strName; }
  const CString& GetAddress() const { return m_strAddress; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CString m_strName, m_strAddress;
};

class CPackageInfoDlg : public CDialog {
 public:
  explicit CPackageInfoDlg(const CPackageRecord& record, CWnd* pParent = nullptr);
  ~CPackageInfoDlg() override;

  void SetUrlCount(int count) { m_urls.resize(static_cast<size_t>(count < 0 ? 0 : count)); }
  int SetUrl(int index, const CString& title, const CString& address);
  int GetUrlCount() const { return static_cast<int>(m_urls.size()); }
  int GetUrl(int index, CPackageUrl& out) const;
  // The edited record's columns and cover into `record`.
  void GetRecord(CPackageRecord& record) const { record.Assign(m_record); }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnDestroy();
  void OnNameChanged();
  void OnBrowse();
  void OnAddUrl();
  void OnEditUrl();
  void OnDeleteUrl();
  void OnUrlListClicked(NMHDR* header, LRESULT* result);
  void OnUrlListDoubleClicked(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void FillUrlList();
  void UpdateUrlButtons();
  CPackageRecord m_record;
  std::vector<CPackageUrl> m_urls;
  CString m_strCover, m_strJacketAtStart;
  CString m_strUrlDefault;
  CListCtrl m_urlList;
};

}  // namespace shelfview
