/*
 * Runs the modal dialogs for one bookmark and for the whole list, each on its own copy of the
 * data. The caller hands the copy in before DoModal and fetches it afterwards. In the list dialog
 * a row number serves directly as a position in m_list, so a handler that changes the list calls
 * Rebuild to bring rows, details and buttons back into step. Renaming opens the edit dialog on a
 * copy of the selected bookmark, and the bookmark file is written on OK.
 */
#include "BookmarkDlgs.h"

#include <cstdio>

#include "RadioDeskResources.h"
#include "common/RegistryKey.h"
#include "fmtuner/RadioDeskNames.h"
#include "platform/controls/menu.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

using namespace radiodesk;

namespace {
// A control that the dialog does not have is passed over without a tip.
void AddTip(CToolTipCtrl& tips, CWnd* dlg, int id, UINT string) {
  if (CWnd* w = dlg->GetDlgItem(id)) tips.AddTool(w, LoadText(string).c_str());
}
}  // namespace

CBookmarkEditDlg::CBookmarkEditDlg(int mode, CWnd* parent)
    : CDialog(kModule, IDD_BOOKMARK_EDIT, parent ? parent->m_hWnd : nullptr), m_nMode(mode) {}

BOOL CBookmarkEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDCANCEL, LoadText(2033).c_str());
  const CString station = m_bookmark.GetStationName(), program = m_bookmark.GetProgramName();
  // Adding proposes a name made of station and program, such as "Station - News"; renaming starts
  // from the present name. Either is just text in the edit box until OnOK stores it.
  if (m_nMode == 0) {
    char caption[512];
    // The resource text is itself the format, so its conversions must fit two strings, station
    // first and program second. A longer caption is cut to the buffer.
    std::snprintf(caption, sizeof caption, LoadText(2079).c_str(), station.c_str(),
                  program.c_str());
    SetWindowText(caption);
    SetDlgItemText(1114, LoadText(2080).c_str());
    SetDlgItemText(1110, (station + " - " + program).c_str());
  } else {
    SetWindowText(LoadText(2088).c_str());
    SetDlgItemText(1114, LoadText(2092).c_str());
    SetDlgItemText(1110, m_bookmark.GetName().c_str());
  }
  SetDlgItemText(1115, LoadText(2081).c_str());
  m_tips.Create(this);
  AddTip(m_tips, this, IDOK, 2120);
  AddTip(m_tips, this, IDCANCEL, 2121);
  AddTip(m_tips, this, 1110, 2122);
  m_tips.Activate(TRUE);
  return TRUE;
}

BOOL CBookmarkEditDlg::PreTranslateMessage(MSG* pMsg) {
  // The tip control sees mouse messages only when they are relayed. Messages can arrive before
  // OnInitDialog has created it, hence the test.
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

// Takes the name from the edit box, even an empty one. Cancel does not come here, so the bookmark
// then keeps its old name.
void CBookmarkEditDlg::OnOK() {
  CString name;
  GetDlgItemText(1110, name);
  m_bookmark.SetName(name);
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CBookmarkListDlg, CDialog)
ON_LBN_SELCHANGE(1057, &CBookmarkListDlg::OnSelect)
ON_BN_CLICKED(1120, &CBookmarkListDlg::OnUp)
ON_BN_CLICKED(1113, &CBookmarkListDlg::OnDown)
ON_BN_CLICKED(1042, &CBookmarkListDlg::OnRename)
ON_BN_CLICKED(1119, &CBookmarkListDlg::OnDelete)
ON_BN_CLICKED(1039, &CBookmarkListDlg::OnHelp)
END_MESSAGE_MAP()

CBookmarkListDlg::CBookmarkListDlg(CWnd* parent)
    : CDialog(kModule, IDD_BOOKMARK_LIST, parent ? parent->m_hWnd : nullptr) {}

BOOL CBookmarkListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::pair<int, UINT> texts[] = {{1120, 2047}, {1113, 2048},     {1042, 2088}, {1119, 2089},
                                        {1039, 2087}, {IDCANCEL, 2038}, {1116, 2084}, {1115, 2083}};
  for (const auto& [id, string] : texts) SetDlgItemText(id, LoadText(string).c_str());
  SetWindowText(LoadText(2082).c_str());
  m_tips.Create(this);
  const std::pair<int, UINT> tips[] = {{1057, 2123}, {IDOK, 2124}, {IDCANCEL, 2125}, {1120, 2126},
                                       {1113, 2127}, {1042, 2128}, {1119, 2129},     {1039, 2130}};
  for (const auto& [id, string] : tips) AddTip(m_tips, this, id, string);
  m_tips.Activate(TRUE);
  Rebuild(0);
  GetDlgItem(1057)->SetFocus();
  // FALSE keeps the focus set on the list; TRUE would let the dialog move it to its first control.
  return FALSE;
}

BOOL CBookmarkListDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

// Refills the list box in m_list order and selects row `select`; -1 leaves no row selected.
void CBookmarkListDlg::Rebuild(int select) {
  SendDlgItemMessage(1057, LB_RESETCONTENT);
  for (const CBookmark& b : m_list)
    SendDlgItemMessage(1057, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b.GetName().c_str()));
  SendDlgItemMessage(1057, LB_SETCURSEL, static_cast<WPARAM>(select));
  UpdateButtons();
  // Selecting by message sends no selection notice, so the details are refreshed by hand.
  OnSelect();
}

void CBookmarkListDlg::UpdateButtons() {
  const int sel = static_cast<int>(SendDlgItemMessage(1057, LB_GETCURSEL));
  const int count = m_list.GetCount();
  const bool any = count > 0;
  // With three bookmarks, row 0 can only move down, row 2 only up, and row 1 both ways.
  GetDlgItem(1120)->EnableWindow(any && sel > 0);
  GetDlgItem(1113)->EnableWindow(any && sel >= 0 && sel < count - 1);
  GetDlgItem(1042)->EnableWindow(any);
  GetDlgItem(1119)->EnableWindow(any);
}

void CBookmarkListDlg::OnSelect() {
  const int sel = static_cast<int>(SendDlgItemMessage(1057, LB_GETCURSEL));
  // With no row selected the index is -1, GetAt gives null and both detail fields are blanked.
  const CBookmark* b = m_list.GetAt(sel);
  CString station, program;
  if (b) {
    station = b->GetStationName();
    // A bookmark without a station name shows its frequency instead: 80.0f becomes "80.0".
    if (station.empty()) {
      char text[32];
      std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(b->GetFrequency()));
      station = text;
    }
    program = b->GetProgramName();
  }
  SetDlgItemText(1117, station.c_str());
  SetDlgItemText(1118, program.c_str());
  UpdateButtons();
}

void CBookmarkListDlg::OnUp() {
  const int sel = static_cast<int>(SendDlgItemMessage(1057, LB_GETCURSEL));
  // Moving row 2 up exchanges positions 1 and 2, then selects row 1, so the selection follows the
  // bookmark.
  if (sel > 0 && m_list.SwapWithNext(sel - 1)) Rebuild(sel - 1);
}

void CBookmarkListDlg::OnDown() {
  const int sel = static_cast<int>(SendDlgItemMessage(1057, LB_GETCURSEL));
  // SwapWithNext refuses the last row, which has no successor, and nothing is rebuilt.
  if (sel >= 0 && m_list.SwapWithNext(sel)) Rebuild(sel + 1);
}

void CBookmarkListDlg::OnRename() {
  const int sel = static_cast<int>(SendDlgItemMessage(1057, LB_GETCURSEL));
  CBookmark* b = m_list.GetAt(sel);
  if (!b) return;
  CBookmarkEditDlg dlg(1, this);
  // The edit dialog works on a copy; the bookmark in the list is overwritten only after OK.
  dlg.SetBookmark(*b);
  if (dlg.DoModal() != IDOK) return;
  *b = dlg.GetBookmark();
  Rebuild(sel);
}

void CBookmarkListDlg::OnDelete() {
  const int sel = static_cast<int>(SendDlgItemMessage(1057, LB_GETCURSEL));
  if (sel < 0) return;
  if (ShowMessage(m_hWnd, LoadText(2260), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  // The position must be the one read before the question, since Rebuild then resets the rows and
  // selects the one before it.
  m_list.RemoveAt(sel);
  Rebuild(sel - 1);
}

void CBookmarkListDlg::OnHelp() { ShowHelp(m_hWnd, 1320); }

void CBookmarkListDlg::OnOK() {
  CString path = kDefaultBookmarkFile;
  CSectionSettings(kSection).ReadString(kBookmarkFileValue, path);
  // A failed save is reported, but the dialog still ends with IDOK and GetList still gives the
  // edited list.
  if (!m_list.Save(path.c_str())) ShowMessage(m_hWnd, LoadText(2091));
  EndDialog(IDOK);
}
