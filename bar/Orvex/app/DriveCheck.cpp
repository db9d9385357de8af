// Other programs steering the bar: the drive check tool (and another start of the bar with
// "/DevChg") reporting a drive's new disc, and the search window reporting a deleted
// package.
#include "DriveCheck.h"

#include <algorithm>

#include "Loaders.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "StartLocks.h"
#include "common/RegistryKey.h"
#include "orvex/OrvexNames.h"
#include "platform/ui.h"

namespace orvex {

DriveCheckMessages g_driveCheckMessages;

void RegisterDriveCheckMessages() {
  g_driveCheckMessages.driveCheck = RegisterWindowMessageA(kWmDriveCheckDevChange);
  g_driveCheckMessages.packageDeleted = RegisterWindowMessageA(kWmSeekPaneToQvPkgDelete);
  g_driveCheckMessages.playlistPackageDeleted = RegisterWindowMessageA(kWmQvToPlaylistPkgDelete);
  g_driveCheckMessages.cdromSetting = RegisterWindowMessageA(kWmPrefsSheetCdromSetting);
}

}  // namespace orvex

using namespace orvex;

// A drive's medium changed. Drive code 0 is the bar's CD drive, 1..26 the drives A: to Z:
// (the drive becomes the bar's CD drive), 101..103 a changer, whose disc (lParam bits
// 16..27) is loaded and played; lParam's low 16 bits the order to start at (from 1).
LRESULT COrvexDlg::OnDriveDevChange(WPARAM code, LPARAM l) {
  if (m_bBusy || IsRecording() || CRecModeLock::IsRecModeLocked() || m_pNotifier->m_nDvd != 0)
    return 0;
  // Codes that name neither a drive letter nor a changer: nothing to load.
  if ((code > 26 && code <= 100) || code > 103) return 0;
  m_bDiscInserted = TRUE;
  CWaitCursor wait;
  const int order = static_cast<int>(l & 0xFFFF) - 1;
  CString drive;
  if (code == 0) {
    drive = m_strCdromDrive;
  } else if (code < 100) {
    drive.Format("%c:", static_cast<char>('A' + code - 1));
    m_strCdromDrive = drive;
  }
  // The report says the medium changed: what was read of the drive before no longer holds.
  m_discSense.Forget();
  if (!drive.IsEmpty()) m_discSense.Analyse(drive);
  Stop();
  SetPlayState(kStateStopped);
  m_lastPackage.pending = FALSE;
  KillTimer(kPositionTimer);
  if (code > 100) {
    // A changer's disc: loaded and played once the changer has it ready.
    m_nChanger = static_cast<int>(code - 100);
    m_bDiscInserted = FALSE;
    m_nPlayMode = kModeNormal;
    m_playModeIcon.SetNormal();
    m_nChangerDisc = static_cast<int>((static_cast<DWORD>(l) >> 16) & 0xFFF);
    m_nChangerTrack = static_cast<int>(l & 0xFFFF);
    m_engine.SetAnalyzerHold(0);
    return PlayChangerDisc(m_nChanger, m_nChangerDisc, m_nChangerTrack);
  }
  if (drive.IsEmpty() || !IsMediaPresent(drive)) {
    ShowNoDisc();
    m_bDiscInserted = FALSE;
    return 0;
  }
  if (!LoadDiscFromCatalogue(drive)) {
    RecognizeDisc(drive);
    const int what = m_discSense.Sense().WhatIs();
    if (m_bDiscInserted && (what == 32 || what == 33) && m_bAutoRegMusicCD) RegisterDiscPackage(0);
    m_bDiscInserted = FALSE;
    if (IsRecording()) return 0;
  } else {
    m_bDiscInserted = FALSE;
    const CPlayItem* item = m_queue.GetCurrentItem();
    if (item && (item->m_strPath.Left(2) == "CD" || item->m_strPath.IsEmpty() ||
                 item->m_nKind == kKindCdAudio)) {
      RegisterDriveMedium(drive, item->m_strMediumKey);
      m_queue.SetAllPaths(drive);
      m_queue.SetAllDevices("cdaudio");
    }
  }
  // Nothing the bar plays (a data disc, a disc it could not read).
  if (PlayState() == kStateIdle) return 0;
  m_queue.m_nSource = 1;
  const int count = m_queue.GetCount();
  m_queue.SetCurrent(std::clamp(order, 0, std::max(count - 1, 0)));
  if (!m_queue.GetCurrentItem()) {
    ResetToIdle();
    return 0;
  }
  m_titleDisplay.SetTitle(m_queue.GetTitle());
  RestartTimer();
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  if (m_queue.GetCurrentItem()->m_strDevice == "movie") BringToFront();
  m_engine.SetAnalyzerHold(0);
  // A disc that starts a program of its own is left to it.
  if (m_discSense.Sense().AutoRun().IsEmpty()) Play(0);
  return 1;
}

// The search window deleted a package: the playlist window hears it too; when it is the
// package the bar holds, the bar stops and reads its drive again.
LRESULT COrvexDlg::OnSeekPanePkgDelete(WPARAM package, LPARAM l) {
  PostToPlaylistWindow(g_driveCheckMessages.playlistPackageDeleted, package, l);
  const int held = m_queue.GetPackageId();
  if (held == 0 || static_cast<int>(package) != held) return 0;
  Stop();
  m_bDiscInserted = FALSE;
  ::PostMessage(m_hWnd, kMsgPlayDrive, 0, CommandBase(0, 15));
  return 0;
}

// The option sheet's CD drive page stored a drive: it becomes the bar's CD drive, whose
// disc is read and played from its first item.
LRESULT COrvexDlg::OnCdromSetting(WPARAM, LPARAM) {
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection)
      .ReadString(kValueCdromDrive, m_strCdromDrive);
  m_recModeLock.SetRecModeLock(1);
  Stop();
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  m_queue.Unshuffle();
  m_queue.SetCurrent(0);
  SetPlayState(kStateStopped);
  KillTimer(kPositionTimer);
  m_recModeLock.SetRecModeLock(0);
  CWaitCursor wait;
  const CString drive = m_strCdromDrive;
  m_discSense.Forget();
  if (!drive.IsEmpty()) m_discSense.Analyse(drive);
  if (drive.IsEmpty() || !IsMediaPresent(drive)) {
    ResetToIdle();
    return 0;
  }
  if (!LoadDiscFromCatalogue(drive)) {
    RecognizeDisc(drive);
    const int what = m_discSense.Sense().WhatIs();
    if ((what == 32 || what == 33) && m_bAutoRegMusicCD) RegisterDiscPackage(0);
  } else if (const CPlayItem* item = m_queue.GetCurrentItem()) {
    RegisterDriveMedium(drive, item->m_strMediumKey);
    if (item->m_strPath.Left(2) == "CD" || item->m_strPath.IsEmpty() ||
        item->m_nKind == kKindCdAudio) {
      m_queue.SetAllPaths(drive);
      m_queue.SetAllDevices("cdaudio");
    }
  }
  // Nothing the bar plays on the disc.
  if (PlayState() == kStateIdle || !m_queue.GetCurrentItem()) return 0;
  m_engine.SetAnalyzerHold(0);
  Play(0);
  RestartTimer();
  return 0;
}
