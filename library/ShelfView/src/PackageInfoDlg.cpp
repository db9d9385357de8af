/*
 * Runs two modal dialogs: one edits a package's texts, cover path and links, the other the name
 * and address of a single link. The package dialog works on its own record, assigned from the
 * caller's, and on m_urls, which the list control mirrors row for row. Each change to the links
 * goes to m_urls first, then FillUrlList rebuilds the rows and UpdateUrlButtons adjusts the
 * buttons. OnOK moves the fields into the record and closes the dialog only when name and kind are
 * given.
 */
#include "PackageInfoDlg.h"

#include "ListColumns.h"
#include "MessageBoxes.h"
#include "RegisterPackageDlg.h"
#include "SettingsKeys.h"
#include "ShelfViewResources.h"
#include "platform/classlib/common_dialogs.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/listview.h"

namespace shelfview {

namespace {

constexpr char kUrlDefaultValue[] = "URLDefault";

// The web scheme's prefix a new address starts with (also when the string is missing).
CString UrlPrefix() {
  CString prefix = LoadText(kStrUrlPrefix);
  return prefix.IsEmpty() ? CString("http://") : prefix;
}

}  // namespace

// ---- URL Setting -------------------------------------------------------------------------------

CUrlSettingDlg::CUrlSettingDlg(CWnd* pParent)
    : CDialog(kModule, kUrlSettingTemplate, pParent ? pParent->m_hWnd : nullptr),
      m_strAddress(UrlPrefix()) {}

// Used for editing: the address is taken as it is, even when empty, with no prefix put in.
CUrlSettingDlg::CUrlSettingDlg(const CString& name, const CString& address, CWnd* pParent)
    : CDialog(kModule, kUrlSettingTemplate, pParent ? pParent->m_hWnd : nullptr),
      m_strName(name),
      m_strAddress(address) {}

void CUrlSettingDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kUrlAddress, m_strAddress);
  // Each length check directly follows the exchange of its own field, since a failed check refers
  // to the control exchanged last.
  DDV_MaxChars(pDX, m_strAddress, static_cast<int>(kMaxUrlBytes));
  DDX_Text(pDX, kUrlName, m_strName);
  DDV_MaxChars(pDX, m_strName, static_cast<int>(kMaxUrlBytes));
}

BOOL CUrlSettingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // EM_LIMITTEXT stops typing and pasting beyond the limit but not text set by the program; the
  // checks in DoDataExchange cover the value on its way back.
  SendDlgItemMessage(kUrlAddress, EM_LIMITTEXT, kMaxUrlBytes, 0);
  SendDlgItemMessage(kUrlName, EM_LIMITTEXT, kMaxUrlBytes, 0);
  // The address goes on after what it holds (the scheme's prefix of a new link).
  HWND address = ::GetDlgItem(m_hWnd, kUrlAddress);
  ::SetFocus(address);
  const auto end = static_cast<WPARAM>(m_strAddress.GetLength());
  ::SendMessage(address, EM_SETSEL, end, static_cast<LPARAM>(end));
  return FALSE;  // the focus is set
}

// ---- Package Information
// -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPackageInfoDlg, CDialog)
ON_WM_DESTROY()
ON_EN_CHANGE(kPkgName, &CPackageInfoDlg::OnNameChanged)
ON_BN_CLICKED(kPkgCoverBrowse, &CPackageInfoDlg::OnBrowse)
ON_BN_CLICKED(kPkgAddUrl, &CPackageInfoDlg::OnAddUrl)
ON_BN_CLICKED(kPkgEditUrl, &CPackageInfoDlg::OnEditUrl)
ON_BN_CLICKED(kPkgDeleteUrl, &CPackageInfoDlg::OnDeleteUrl)
ON_NOTIFY(NM_CLICK, kPkgUrls, &CPackageInfoDlg::OnUrlListClicked)
ON_NOTIFY(NM_RCLICK, kPkgUrls, &CPackageInfoDlg::OnUrlListClicked)
ON_NOTIFY(LVN_ITEMCHANGED, kPkgUrls, &CPackageInfoDlg::OnUrlListClicked)
ON_NOTIFY(NM_DBLCLK, kPkgUrls, &CPackageInfoDlg::OnUrlListDoubleClicked)
END_MESSAGE_MAP()

CPackageInfoDlg::CPackageInfoDlg(const CPackageRecord& record, CWnd* pParent)
    : CDialog(kModule, kPackageInfoTemplate, pParent ? pParent->m_hWnd : nullptr) {
  // The edits go to this record, not to the one the caller passed in.
  m_record.Assign(record);
  // The prefix stands in when no default address can be read from the registry; OnDestroy writes
  // the value back.
  if (!CDatabaseKey().ReadString(kUrlDefaultValue, m_strUrlDefault)) m_strUrlDefault = UrlPrefix();
}

CPackageInfoDlg::~CPackageInfoDlg() = default;

int CPackageInfoDlg::SetUrl(int index, const CString& title, const CString& address) {
  // Replaces an existing link only; an index equal to the count is refused, so this cannot append.
  if (index < 0 || index >= GetUrlCount()) return 0;
  m_urls[static_cast<size_t>(index)] = {title, address};
  return 1;
}

int CPackageInfoDlg::GetUrl(int index, CPackageUrl& out) const {
  // On a bad index the result is 0 and out is left untouched.
  if (index < 0 || index >= GetUrlCount()) return 0;
  out = m_urls[static_cast<size_t>(index)];
  return 1;
}

void CPackageInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kPkgUrls, m_urlList);
}

BOOL CPackageInfoDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_urlList to its control; the list must not
  // be used before this.
  CDialog::OnInitDialog();
  const PackageDialogFields f = m_record.DialogFields();
  SendDlgItemMessage(kPkgName, EM_LIMITTEXT, kMaxPackageNameBytes, 0);
  SendDlgItemMessage(kPkgCode, EM_LIMITTEXT, kMaxPackageCodeBytes, 0);
  SendDlgItemMessage(kPkgCreator, EM_LIMITTEXT, kMaxPackageCreatorBytes, 0);
  SendDlgItemMessage(kPkgMemo, EM_LIMITTEXT, kMaxPackageMemoBytes, 0);
  SetDlgItemText(kPkgName, f.name);
  SetDlgItemText(kPkgKind, f.kind);
  SetDlgItemText(kPkgDuration, f.length);
  SetDlgItemText(kPkgCode, f.code);
  SetDlgItemText(kPkgCreator, f.creator);
  SetDlgItemText(kPkgCreated, f.created);
  SetDlgItemText(kPkgModified, f.modified);
  SetDlgItemText(kPkgMemo, f.memo);
  // Both members start with the same path, so OnOK sees a difference only if the cover field has
  // changed since.
  m_record.GetJacketFile(m_strJacketAtStart);
  m_strCover = m_strJacketAtStart;
  SetDlgItemText(kPkgCover, m_strCover);
  const std::vector<CString> titles = {LoadText(kStrNameTooLong), LoadText(kStrUrlColumn)};
  const int widths[] = {100, 300};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>(titles[static_cast<size_t>(i)].c_str());
    column.cx = widths[i];
    m_urlList.InsertColumn(i, &column);
  }
  SetFullRowSelect(&m_urlList);
  FillUrlList();
  UpdateUrlButtons();
  return TRUE;
}

void CPackageInfoDlg::OnDestroy() {
  // Runs however the dialog was closed, Cancel included. An empty value is not written, so
  // whatever the registry holds stays.
  if (!m_strUrlDefault.IsEmpty()) CDatabaseKey().WriteString(kUrlDefaultValue, m_strUrlDefault);
  CDialog::OnDestroy();
}

// Keeps OK unavailable while the name is empty. The kind has no such guard, so only OnOK checks
// it.
void CPackageInfoDlg::OnNameChanged() {
  CString name;
  GetDlgItemText(kPkgName, name);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !name.IsEmpty());
}

void CPackageInfoDlg::OnBrowse() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, LoadText(kStrImageFilter), this);
  if (dialog.DoModal() != IDOK) return;
  CWaitCursor wait;
  // Only the field and the member change here; the record's cover is left to OnOK, so browsing and
  // then cancelling leaves it as it was.
  m_strCover = dialog.GetPathName();
  SetDlgItemText(kPkgCover, m_strCover);
}

void CPackageInfoDlg::OnOK() {
  CString name, kind, code, creator, memo;
  GetDlgItemText(kPkgName, name);
  GetDlgItemText(kPkgKind, kind);
  GetDlgItemText(kPkgCode, code);
  GetDlgItemText(kPkgCreator, creator);
  GetDlgItemText(kPkgMemo, memo);
  // The cover is read back from the field, so the text shown there counts, not the last path
  // chosen in OnBrowse.
  GetDlgItemText(kPkgCover, m_strCover);
  m_record.SetName(name);
  m_record.SetKind(kind);
  m_record.SetCode(code);
  m_record.SetCreator(creator);
  m_record.SetMemo(memo);
  // Returning without EndDialog keeps the dialog open, so the user can fill in the missing field
  // and press OK again.
  if (name.IsEmpty()) {
    ShowMessage(kStrNameNotGiven);
    return;
  }
  if (kind.IsEmpty()) {
    ShowMessage(kStrKindNotGiven);
    return;
  }
  // The cover changes in the catalogue only when it was changed here (and once: a refused
  // OK above leaves it alone), an empty path taking it away.
  if (m_strCover != m_strJacketAtStart) {
    m_record.SetJacketImage(m_strCover, FALSE);
    m_strJacketAtStart = m_strCover;
  }
  EndDialog(IDOK);
}

// ---- Links
// ---------------------------------------------------------------------------------------

void CPackageInfoDlg::FillUrlList() {
  // Rebuilds the rows so that row i shows m_urls[i]; OnEditUrl and OnDeleteUrl use a row number
  // directly as an index and depend on this. Deleting the items also drops the selection, so
  // callers update the buttons afterwards.
  m_urlList.DeleteAllItems();
  for (int i = 0; i < GetUrlCount(); ++i) {
    const CPackageUrl& u = m_urls[static_cast<size_t>(i)];
    // Subitem 0 comes first because it inserts the row that the next call writes its address into.
    SetItemText(&m_urlList, i, 0, u.title, -1);
    SetItemText(&m_urlList, i, 1, u.url, -1);
  }
}

void CPackageInfoDlg::UpdateUrlButtons() {
  // GetNextItem gives -1 when no row is selected, which turns both buttons off.
  const bool selected = m_urlList.GetNextItem(-1, LVNI_SELECTED) >= 0;
  ::EnableWindow(::GetDlgItem(m_hWnd, kPkgEditUrl), selected);
  ::EnableWindow(::GetDlgItem(m_hWnd, kPkgDeleteUrl), selected);
}

// Serves left and right clicks as well as LVN_ITEMCHANGED, so a selection moved with the keyboard
// updates the buttons too.
void CPackageInfoDlg::OnUrlListClicked(NMHDR*, LRESULT* result) {
  UpdateUrlButtons();
  *result = 0;
}

void CPackageInfoDlg::OnUrlListDoubleClicked(NMHDR*, LRESULT* result) {
  OnEditUrl();
  *result = 0;
}

void CPackageInfoDlg::OnAddUrl() {
  CUrlSettingDlg dialog(this);
  if (dialog.DoModal() == IDOK) {
    CString name = dialog.GetName();
    const CString& address = dialog.GetAddress();
    // Only a link with both parts empty is dropped. With just an address, the address also serves
    // as the name, so the row has a visible title.
    if (!(name.IsEmpty() && address.IsEmpty())) {
      if (name.IsEmpty()) name = address;
      m_urls.push_back({name, address});
      FillUrlList();
    }
  }
  UpdateUrlButtons();
}

void CPackageInfoDlg::OnEditUrl() {
  const int row = m_urlList.GetSelectionMark();
  // The mark is -1 when there is none. A double click gets here without passing the Edit button,
  // so its disabled state is not enough.
  if (row < 0 || row >= GetUrlCount()) {
    ShowMessage(kStrSelectUrl);
    return;
  }
  // A reference into the vector: nothing may add or erase links while the dialog below is open, or
  // it would dangle.
  CPackageUrl& link = m_urls[static_cast<size_t>(row)];
  CUrlSettingDlg dialog(link.title, link.url, this);
  if (dialog.DoModal() == IDOK) {
    CString name = dialog.GetName();
    const CString& address = dialog.GetAddress();
    // Clearing both fields does not delete the link; it keeps its old name and address.
    if (!(name.IsEmpty() && address.IsEmpty())) {
      if (name.IsEmpty()) name = address;
      link = {name, address};
    }
  }
  FillUrlList();
  UpdateUrlButtons();
  GotoDlgCtrl(GetDlgItem(kPkgAddUrl));
}

void CPackageInfoDlg::OnDeleteUrl() {
  const int row = m_urlList.GetSelectionMark();
  if (row < 0 || row >= GetUrlCount()) {
    ShowMessage(kStrSelectUrl);
    FillUrlList();
    return;
  }
  // Erasing moves the later links down by one: with three links, deleting row 1 makes the former
  // link 2 the new link 1. The rows are therefore rebuilt.
  if (AskMessage(kStrDeleteUrlQuestion, m_urls[static_cast<size_t>(row)].title) == IDYES)
    m_urls.erase(m_urls.begin() + row);
  FillUrlList();
  UpdateUrlButtons();
  // The rebuilt list has no selection, so Edit and Delete are disabled; the focus moves to Add,
  // which stays usable.
  GotoDlgCtrl(GetDlgItem(kPkgAddUrl));
}

}  // namespace shelfview
