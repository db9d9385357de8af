// What the playlist window's commands do around the document: the header's save before
// the package is handed on, the bar and the search window disabled around boxes and
// dialogs, the ready flag while a long command runs, and the window refreshed afterwards.
#include "ListColumns.h"
#include "MessageBoxes.h"
#include "PlayListDlg.h"
#include "RegisterPackageDlg.h"
#include "SettingsKeys.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "library/ShelfViewNames.h"
#include "platform/kernel/objects.h"
#include "platform/shell_notify.h"

namespace shelfview {

// Carries out the window's commands around m_doc, which itself does the saving, playing, dubbing
// and printing. Commands that use the package first go through CommitHeader, so that the texts
// typed into the header are offered for saving. Creating, duplicating and deleting capture the
// column widths before the document changes the list, and RefreshAfterPackageChange then brings
// header, cover and command states into line. While m_bReady is false, OnShowRequest refuses to
// show another package; BeginLongCommand and EndLongCommand switch that flag together with the bar
// and the search window.
void CPlayListDlg::BeginLongCommand() {
  m_bReady = false;
  EnableBarAndSearch(false);
}

void CPlayListDlg::EndLongCommand() {
  EnableBarAndSearch(true);
  m_bReady = true;
}

// SavePackage runs at most four times: once with the texts as typed, then once after each of up to
// three name dialogs. A failure for any reason other than a taken name skips both the dialogs and
// the message, and only the false result tells of it.
bool CPlayListDlg::CommitHeader(bool tellBar) {
  EnableBarAndSearch(false);
  m_doc.ReadPackageFields(&m_name, &m_creator, &m_memo);
  bool saved = m_doc.SavePackage() != 0;
  // While the name is what the catalogue refuses, the user may give another one.
  for (int retry = 0; !saved && m_doc.NameTaken() && retry < 3; ++retry) {
    CString current;
    m_name.GetWindowText(current);
    CString chosen = current;
    CRegisterPackageDlg dialog(current, this);
    dialog.DoModal();
    dialog.GetName(chosen);
    m_name.SetWindowText(chosen);
    m_doc.ReadPackageFields(&m_name, &m_creator, &m_memo);
    saved = m_doc.SavePackage() != 0;
  }
  // A header the catalogue would not take under any name given stays in the window; the
  // user hears that it was not saved, and nothing changed for the bar to hear about.
  if (!saved && m_doc.NameTaken()) {
    CString name;
    m_name.GetWindowText(name);
    ShowMessage(kStrSavePackageFailed, name);
  }
  // Reached on success and failure alike, so a caller that needs the bar disabled afterwards has
  // to disable it again, as OnLabelPrint does.
  EnableBarAndSearch(true);
  if (saved && tellBar) m_doc.NotifyPackageChanged();
  return saved;
}

void CPlayListDlg::RefreshAfterPackageChange() {
  m_doc.ShowPackageHeader(&m_name, &m_creator, &m_kind, &m_length, &m_memo);
  ShowPackageCover();
  UpdateState();
}

void CPlayListDlg::RememberColumnWidths() {
  if (m_doc.HasPackage()) CaptureContentsColumnWidths(&m_list);
}

// The order counts from 1 and is read back by OnInitDialog, which selects row order - 1: the 1
// from OnDuplicate selects the first row, the 0 from OnNewPackage selects none. Without a positive
// package id nothing is written and the earlier values stay.
void CPlayListDlg::WriteStartupValues(int order) {
  long id = 0;
  m_doc.GetPackageId(&id);
  if (id <= 0) return;
  CDatabaseKey key;
  key.WriteDword(library::kStartupContentsOrderValue, static_cast<DWORD>(order));
  key.WriteDword(library::kStartupPackageIdValue, static_cast<DWORD>(id));
}

// ---- Packages ------------------------------------------------------------------------------

void CPlayListDlg::OnNewPackage() {
  BeginLongCommand();
  if (AskMessage(kStrNewPackageQuestion, "") == IDYES) {
    CommitHeader(true);
    RememberColumnWidths();
    if (m_doc.CreatePackage(&m_list)) RefreshAfterPackageChange();
  }
  EndLongCommand();
  WriteStartupValues(0);
}

void CPlayListDlg::OnDuplicate() {
  BeginLongCommand();
  CommitHeader(false);
  RememberColumnWidths();
  if (m_doc.DuplicatePackage(&m_list)) RefreshAfterPackageChange();
  EndLongCommand();
  WriteStartupValues(1);
}

void CPlayListDlg::OnDuplicateFromPopup() {
  CommitHeader(false);
  OnDuplicate();
}

void CPlayListDlg::OnDeletePackage() {
  m_bReady = false;
  EnableBarAndSearch(false);
  // From here OnShowRequest finds the event unsignalled; only a failed deletion signals it again,
  // since success leads straight to the close.
  ResetEvent(m_hRequestEvent);
  RememberColumnWidths();
  if (!m_doc.DeletePackage(&m_list)) {
    SetEvent(m_hRequestEvent);
    EnableBarAndSearch(true);
    m_bReady = true;
    return;
  }
  RefreshAfterPackageChange();
  EnableBarAndSearch(true);
  // Closing ends in PostNcDestroy, which deletes this object, so no member may be touched after
  // this line.
  SendMessage(WM_CLOSE);
}

void CPlayListDlg::OnLabelPrint() {
  m_bReady = false;
  CommitHeader(false);
  EnableBarAndSearch(false);
  m_doc.PrintLabel();
  EnableBarAndSearch(true);
  m_bReady = true;
}

void CPlayListDlg::OnClosePlayList() { OnCancel(); }

// ---- Play and dub --------------------------------------------------------------------------

void CPlayListDlg::PlayOrDubChoice(bool dub) {
  // This is the lowest selected row, or -1. With rows 2 and 5 selected, playing passes on row 2
  // alone, while dubbing hands the document the list with its whole selection.
  const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (dub) {
    if (selected >= 0)
      m_doc.DubSelectedContents(&m_list);
    else
      m_doc.DubPackage();
  } else {
    if (selected >= 0)
      m_doc.PlayContent(selected);
    else
      m_doc.PlayPackage();
  }
}

void CPlayListDlg::OnPlay() {
  if (m_list.GetItemCount() == 0) return;
  CommitHeader(true);
  PlayOrDubChoice(false);
}

void CPlayListDlg::OnPlayButton() {
  CommitHeader(true);
  PlayOrDubChoice(false);
}

void CPlayListDlg::OnPackagePlay() {
  if (m_list.GetItemCount() == 0) return;
  CommitHeader(true);
  m_doc.PlayPackage();
}

void CPlayListDlg::OnDubbing() {
  // OnInitDialog deletes the menu item when dubbing is disabled, but the command stays mapped, so
  // it is also refused here.
  if (!m_bDubbingEnabled) return;
  CommitHeader(true);
  PlayOrDubChoice(true);
}

void CPlayListDlg::OnDubButton() {
  CommitHeader(true);
  PlayOrDubChoice(true);
}

void CPlayListDlg::OnPackageDubbing() {
  CommitHeader(true);
  m_doc.DubPackage();
}

// ---- The header, details, settings and help --------------------------------------------------

LRESULT CPlayListDlg::OnHeaderEnter(WPARAM, LPARAM) {
  CommitHeader(true);
  return 0;
}

LRESULT CPlayListDlg::OnHeaderClicked(WPARAM, LPARAM) {
  // Each search starts after the row just cleared: with rows 1 and 4 selected it visits 1, then 4,
  // then gets -1 and stops.
  for (int row = -1; (row = m_list.GetNextItem(row, LVNI_SELECTED)) >= 0;)
    m_list.SetItemState(row, 0, LVIS_SELECTED);
  UpdateMenuState();
  return 0;
}

void CPlayListDlg::OnDetailContent() {
  m_bReady = false;
  CommitHeader(false);
  // CommitHeader has just enabled the bar and the search window, so they are disabled once more
  // for the edit.
  EnableBarAndSearch(false);
  const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) {
    m_doc.EditContentInformation(&m_list, selected);
    m_list.SetFocus();
    m_list.SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  EnableBarAndSearch(true);
  m_bReady = true;
}

void CPlayListDlg::OnDetailPackage() {
  m_bReady = false;
  CommitHeader(false);
  EnableBarAndSearch(false);
  if (m_doc.EditPackageInformation())
    m_doc.ShowPackageHeader(&m_name, &m_creator, &m_kind, &m_length, &m_memo);
  ShowPackageCover();
  EnableBarAndSearch(true);
  m_bReady = true;
}

void CPlayListDlg::OnOrvexSettings() {
  if (m_hBarWnd)
    ::SendMessage(m_hBarWnd, RegisteredMessage(library::kPrefsSheetRequestedMessage),
                  library::kPrefsSheetPageSet, 0);
}

void CPlayListDlg::OnHelp() {
  CGeneralKey key;
  CString path;
  DWORD topic = 0;
  if (!key.ReadString("HelpPath", path) || path.IsEmpty()) return;
  if (!key.ReadDword("HelpTopicShelfView", topic)) return;
  HtmlHelp(m_hWnd, path, HH_HELP_CONTEXT, topic);
}

}  // namespace shelfview
