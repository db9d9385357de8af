/*
 * Fills a dialog from a copy of a content record and gathers the user's changes in that copy,
 * which the caller fetches with GetRecord. OnInitDialog shows the record, ChooseFile replaces the
 * fields that depend on the media file, and OnOK moves the typed texts into the copy before
 * closing. Artists go another way: their handlers work on m_artists and the list control together,
 * so Cancel does not bring a removed artist back. A row number must mean the same artist in both,
 * which is why the two are changed in step.
 */
#include "ContentInfoDlg.h"

#include "ArtistDlg.h"
#include "ListColumns.h"
#include "MessageBoxes.h"
#include "ShelfViewResources.h"
#include "identify/ClipProbe.h"
#include "outside/DiscStamp.h"
#include "platform/classlib/common_dialogs.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/listview.h"
#include "platform/text.h"

namespace shelfview {

BEGIN_MESSAGE_MAP(CContentInfoDlg, CDialog)
ON_WM_DESTROY()
ON_BN_CLICKED(kInfoBrowse, &CContentInfoDlg::ChooseFile)
ON_BN_CLICKED(kInfoAddArtist, &CContentInfoDlg::OnAddArtist)
ON_BN_CLICKED(kInfoEditArtist, &CContentInfoDlg::OnEditArtists)
ON_BN_CLICKED(kInfoDeleteArtist, &CContentInfoDlg::OnDeleteArtists)
ON_NOTIFY(NM_CLICK, kInfoArtists, &CContentInfoDlg::OnArtistListClicked)
ON_NOTIFY(NM_RCLICK, kInfoArtists, &CContentInfoDlg::OnArtistListClicked)
ON_NOTIFY(LVN_ITEMCHANGED, kInfoArtists, &CContentInfoDlg::OnArtistListKey)
ON_NOTIFY(NM_DBLCLK, kInfoArtists, &CContentInfoDlg::OnArtistListDoubleClicked)
END_MESSAGE_MAP()

CContentInfoDlg::CContentInfoDlg(IAVDBRoot* root, CContentsRecord& record, bool isDiscPackage,
                                 CWnd* pParent)
    : CDialog(kModule, kContentInfoTemplate, pParent ? pParent->m_hWnd : nullptr),
      m_bBrowse(!isDiscPackage) {
  // Leaving here keeps m_artists null, so the handlers below test it before each use.
  if (!record.GetContentsObject()) return;
  m_pRoot = root;
  m_record.Assign(record);
  // EnsureSelected and CloseContents act on the caller's record, not on the copy. The collection
  // has to be built between the two, while the contents are selected.
  if (record.EnsureSelected()) {
    m_artists = std::make_unique<CArtistCollection>(record.GetContentsObject());
    record.CloseContents();
  }
}

CContentInfoDlg::~CContentInfoDlg() = default;

int CContentInfoDlg::GetRecord(CContentsRecord& record) const {
  record.Assign(m_record);
  return 1;
}

void CContentInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kInfoArtists, m_artistList);
  DDX_Text(pDX, kInfoName, m_strName);
  DDV_MaxChars(pDX, m_strName, static_cast<int>(kMaxContentNameBytes));
  DDX_Text(pDX, kInfoLocation, m_strLocation);
  DDV_MaxChars(pDX, m_strLocation, kMaxContentLocationBytes);
  DDX_Text(pDX, kInfoMemo, m_strMemo);
  DDV_MaxChars(pDX, m_strMemo, kMaxContentMemoBytes);
  DDX_Text(pDX, kInfoDrive, m_strDrive);
}

BOOL CContentInfoDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_artistList to its control, so it comes
  // before any use of the list. It also puts the still empty text members into the fields; the
  // record's texts must be set after it.
  CDialog::OnInitDialog();
  const ContentDialogFields f = m_record.DialogFields();
  SetDlgItemText(kInfoName, f.name);
  SetDlgItemText(kInfoDuration, f.length);
  SetDlgItemText(kInfoCreated, f.created);
  SetDlgItemText(kInfoModified, f.modified);
  SetDlgItemText(kInfoMemo, f.memo);
  SetDlgItemText(kInfoFormat, f.format);
  SetDlgItemText(kInfoLocation, f.location);
  SetDlgItemText(kInfoDrive, f.unitSubtype);
  SetDlgItemText(kInfoMedium, f.mediumNumber);
  ::EnableWindow(::GetDlgItem(m_hWnd, kInfoBrowse), m_bBrowse);
  ::EnableWindow(::GetDlgItem(m_hWnd, kInfoEditArtist), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, kInfoDeleteArtist), FALSE);
  SetFullRowSelect(&m_artistList);
  // Keeps the selected artists visible when the focus moves to the Edit or Delete button.
  m_artistList.ModifyStyle(0, LVS_SHOWSELALWAYS);
  MakeArtistColumns(&m_artistList);
  if (m_artists) m_artists->ShowAll(&m_artistList);
  UpdateArtistList();
  return TRUE;
}

void CContentInfoDlg::OnDestroy() {
  // The widths are read from the control, so this has to run while the list window still exists.
  SaveArtistColumnWidths(&m_artistList);
  CDialog::OnDestroy();
}

// The copy takes all three texts before the tests for an empty name or location. A refused OK
// therefore leaves the dialog open with the copy already changed, and the next OK writes the texts
// again.
void CContentInfoDlg::OnOK() {
  GetDlgItemText(kInfoName, m_strName);
  GetDlgItemText(kInfoLocation, m_strLocation);
  GetDlgItemText(kInfoMemo, m_strMemo);
  m_record.SetName(m_strName);  // a name too long is said and the old one stays
  m_record.SetLocation(m_strLocation);
  m_record.SetMemo(m_strMemo);
  if (m_strName.IsEmpty()) {
    ShowMessage(kStrNameNotGiven);
    return;
  }
  if (m_strLocation.IsEmpty()) {
    ShowMessage(kStrLocationNotGiven);
    return;
  }
  EndDialog(IDOK);
}

// ---- Artists ---------------------------------------------------------------------------------

void CContentInfoDlg::UpdateArtistButtons() {
  // Searching from -1 starts at the first row. No selection gives -1, while row 0 is a valid hit,
  // hence the >= 0.
  const bool selected = m_artistList.GetNextItem(-1, LVNI_SELECTED) >= 0;
  ::EnableWindow(::GetDlgItem(m_hWnd, kInfoEditArtist), selected);
  ::EnableWindow(::GetDlgItem(m_hWnd, kInfoDeleteArtist), selected);
}

void CContentInfoDlg::UpdateArtistList() {
  m_artistList.EnableWindow(m_artistList.GetItemCount() > 0);
}

void CContentInfoDlg::OnArtistListClicked(NMHDR*, LRESULT* result) {
  UpdateArtistButtons();
  *result = 0;
}

void CContentInfoDlg::OnArtistListKey(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // The XOR leaves a bit set only where old and new state differ. A row going from 0 to
  // LVIS_SELECTED passes; one that only gains LVIS_FOCUSED does not. Selection by keyboard reaches
  // the buttons this way.
  if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
    UpdateArtistButtons();
  *result = 0;
}

void CContentInfoDlg::OnArtistListDoubleClicked(NMHDR*, LRESULT* result) {
  OnEditArtists();
  *result = 0;
}

void CContentInfoDlg::OnAddArtist() {
  CWaitCursor wait;
  CArtistDlg dialog(m_pRoot, this);
  if (dialog.DoModal() != IDOK) return;
  wait.Restore();
  CString kind, name;
  dialog.GetCategory(kind);
  dialog.GetName(name);
  if (m_artists) m_artists->Add(&m_artistList, kind, name);
  UpdateArtistList();
  UpdateArtistButtons();
}

void CContentInfoDlg::OnEditArtists() {
  CWaitCursor wait;
  int row = m_artistList.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    ShowMessage(kStrSelectArtist);
    return;
  }
  // Each selected artist gets a dialog of its own in turn. Cancel skips that one only, since the
  // search goes on below it.
  for (; row >= 0; row = m_artistList.GetNextItem(row, LVNI_SELECTED)) {
    CArtistItem* item = nullptr;
    if (!m_artists || !m_artists->GetAt(row, &item)) continue;
    CArtistDlg dialog(m_pRoot, *item, this);
    if (dialog.DoModal() != IDOK) continue;
    dialog.ApplyTo(*item);
    // The row is replaced only after a successful save, so the list does not show a change that
    // was refused.
    if (item->Save()) item->ReplaceListRow(&m_artistList, row);
  }
}

void CContentInfoDlg::OnDeleteArtists() {
  CWaitCursor wait;
  if (m_artistList.GetNextItem(-1, LVNI_SELECTED) < 0) {
    ShowMessage(kStrSelectArtist);
    return;
  }
  // Each search starts from the top because a removal moves the later rows up: with rows 1 and 3
  // selected, removing 1 turns 3 into 2. A row that stayed selected would be found again without
  // end, so a refusal must leave the loop.
  for (int row; (row = m_artistList.GetNextItem(-1, LVNI_SELECTED)) >= 0;) {
    // The first one the user keeps (or that cannot go) ends the removal.
    if (!m_artists || !m_artists->RemoveAt(row)) break;
    m_artistList.DeleteItem(row);
    UpdateArtistList();
    UpdateArtistButtons();
  }
}

// ---- The media file --------------------------------------------------------------------------

void CContentInfoDlg::ChooseFile() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     LoadText(kStrMediaFilter), this);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  CClipProbe probe(path);
  CString format;
  // Nothing has been written to the fields or the record yet, so a file without a known format
  // leaves the dialog as it was.
  if (!probe.GetFormat(format)) {
    ShowMessage(kStrFormatNotTreated, path);
    return;
  }
  SetDlgItemText(kInfoFormat, format);
  m_record.SetFormat(format);
  CString drive, rest;
  // Splits a drive path and drops the root's backslash: "D:\clips\a.avi" gives drive "D:" and rest
  // "clips\a.avi". "D:\" alone gives an empty rest.
  if (path.size() >= 2 && path[1] == ':') {
    drive = path.Left(2);
    rest = path.size() > 3 ? path.Mid(3) : CString();
    SetDlgItemText(kInfoMedium, "1");
    m_record.SetMediumNumber(1);
    m_record.SetMaxMedia(1);
  } else {
    // A path without a drive letter, such as a network share, is kept whole as the location, and
    // the drive stays empty.
    rest = path;
    SetDlgItemText(kInfoMedium, "");
  }
  SetDlgItemText(kInfoLocation, rest);
  m_record.SetLocation(rest);
  SetDlgItemText(kInfoDrive, drive);
  m_record.SetUnitSubtype(drive);
  m_record.SetUnitType(1);
  CDiscStamp stamp;
  stamp.SetDrive(path);
  CString key;
  if (stamp.GetMediaKeyStr(key)) m_record.SetMediumKey(key);
  double seconds = 0;
  if (probe.GetLength(&seconds)) {
    SetDlgItemText(kInfoDuration, HoursMinutesSeconds(seconds));
    m_record.SetLengthRSec(seconds);
  }
  CString title;
  // An untitled file leaves the present name alone.
  if (probe.GetTitle(title) && !title.IsEmpty()) {
    // A title from the file is held to the length a typed name may have.
    title = platform::text::cut_cp932(title, kMaxContentNameBytes);
    SetDlgItemText(kInfoName, title);
    m_record.SetName(title);
  }
  CString resolution;
  if (probe.GetResolution(resolution)) m_record.SetResolution(resolution);
}

}  // namespace shelfview
