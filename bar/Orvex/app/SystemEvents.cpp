// What the system and the media devices tell the bar: a disc taken out of its drive, suspend
// and resume, a change of the display, the bar made active, and the end of what a device
// played.
#include <cctype>

#include "BarLayout.h"
#include "OrvexDlg.h"
#include "common/RegistryKey.h"
#include "orvex/OrvexNames.h"
#include "platform/media/notify.h"
#include "platform/ui.h"
#include "platform/ui/metrics.h"

using namespace orvex;

// The disc of the bar's CD drive about to go, or gone. The DVD player, when it plays from
// there, is asked to close; a gone disc is no longer where the catalogue has it and, unless
// the bar records, what played from it stops and the bar goes idle. A changer disc, and files
// of other drives, play on.
BOOL COrvexDlg::OnDeviceChange(UINT event, uintptr_t data) {
  if ((event != DBT_DEVICEQUERYREMOVE && event != DBT_DEVICEREMOVECOMPLETE) || !data) return TRUE;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  if (header->dbch_devicetype != DBT_DEVTYP_VOLUME || m_strCdromDrive.empty()) return TRUE;
  const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data);
  const char letter =
      static_cast<char>(std::toupper(static_cast<unsigned char>(m_strCdromDrive[0])));
  if (letter < 'A' || letter > 'Z' || !(volume->dbcv_unitmask & (1u << (letter - 'A'))))
    return TRUE;
  const auto closeDvdPlayer = [this] {
    if (m_pNotifier->m_nDvd == 0 || !m_hDvdWnd || !::IsWindow(m_hDvdWnd)) return false;
    ::PostMessage(m_hDvdWnd, RegisterWindowMessageA(orvex::kWmQvToDvdClose), 0, 0);
    return true;
  };
  if (event == DBT_DEVICEQUERYREMOVE) {
    closeDvdPlayer();
    return TRUE;
  }
  if (!(volume->dbcv_flags & DBTF_MEDIA)) return TRUE;
  if (m_pDeviceStatus) m_pDeviceStatus->SetCdRomState(0, 2);
  CString drive;
  drive += letter;
  drive += ':';
  RegisterDriveMedium(drive, "");
  if (IsRecording() || closeDvdPlayer()) return TRUE;
  CPlayItem* item = m_queue.GetCurrentItem();
  const bool fromDrive = item && item->m_strDevice != "changer" && item->m_strPath.size() >= 2 &&
                         std::toupper(static_cast<unsigned char>(item->m_strPath[0])) == letter &&
                         item->m_strPath[1] == ':';
  if (PlayState() != kStateTaken && !m_engine.IsCdAudio() && !fromDrive) return TRUE;
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  Stop();
  ResetToIdle();
  return TRUE;
}

// A suspend is refused while the bar records; otherwise what plays stops. After a resume the
// position tick runs again and the first display change (the display waking) is passed over.
LRESULT COrvexDlg::OnPowerBroadcast(UINT event, LPARAM) {
  m_bSkipDisplayChange = FALSE;
  switch (event) {
    case PBT_APMQUERYSUSPEND:
      DebugBox("PBT_APMQUERYSUSPEND received.");
      if (IsRecording()) return BROADCAST_QUERY_DENY;
      StopForSuspend();
      return TRUE;
    case PBT_APMSUSPEND:
      DebugBox("PBT_APMSUSPEND received.");
      if (IsRecording()) return BROADCAST_QUERY_DENY;
      Stop();
      KillTimer(kPositionTimer);
      return TRUE;
    case PBT_APMRESUMESUSPEND:
      DebugBox("PBT_APMRESUMESUSPEND received.");
      SetTimer(kPositionTimer, kTickMs, nullptr);
      m_bSkipDisplayChange = TRUE;
      return TRUE;
    default: return TRUE;
  }
}

// The stored places of the movie and jacket windows come back to (64, 64) when they lie on
// no monitor any more.
LRESULT COrvexDlg::OnDisplayChange(WPARAM, LPARAM) {
  if (m_bSkipDisplayChange) {
    m_bSkipDisplayChange = FALSE;
    return 1;
  }
  for (CPoint* place : {&m_ptMovie, &m_ptJacket})
    if (!MonitorFromPoint(*place, MONITOR_DEFAULTTONULL)) *place = CPoint(64, 64);
  if (PlayState() != kStateIdle && m_engine.HasPane()) PlaceMovieWindow();
  m_bMovieValid = TRUE;
  m_bJacketValid = TRUE;
  return 1;
}

// Made active, the bar has the movie window take its settings again and refresh its picture.
void COrvexDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  if (state != WA_INACTIVE && m_engine.HasPane()) m_engine.UpdateVideoWindow(1);
}

// The system's colours changed: the UI library's colour scheme is asked again, and the display
// panel, the analyzer's area and the analyzer itself take its colours.
LRESULT COrvexDlg::OnSysColorChange(WPARAM, LPARAM) {
  const LRESULT result = Default();
  LONG value = 0;
  if (m_colourObject.Invoke2Three(0x30001, 2, 0, &value) == 0)
    m_crPanelBack = m_crAreaBack = static_cast<COLORREF>(value);
  if (m_colourObject.Invoke2Three(0x40001, 2, 0, &value) == 0)
    m_crPanelLit = m_crAreaLit = static_cast<COLORREF>(value);
  if (m_colourObject.Invoke2Three(0x40001, 1, 0, &value) == 0)
    m_crPanelDim = m_crAreaDim = static_cast<COLORREF>(value);
  if (m_colourObject.Invoke1One(21, &value) == 0) m_crFrameDark = static_cast<COLORREF>(value);
  WriteAnalyzerColours();
  m_engine.PostAnalyzerColorChange();
  if (m_brPanelBack) DeleteObject(m_brPanelBack);
  m_brPanelBack = nullptr;
  const RECT area = orvex::DisplayArea(m_nBarMode);
  ::InvalidateRect(m_hWnd, &area, TRUE);
  ApplyBarColours();
  m_playModeIcon.Invalidate();
  m_titleDisplay.Redraw();
  return result;
}

void COrvexDlg::WriteAnalyzerColours() {
  // Under the names the analyzer reads.
  CRegistryKey analyzer(kZentaroMaker, kZentaroFamily, "Analyzer");
  analyzer.WriteDword("BackgroundColor", m_crAreaBack);
  analyzer.WriteDword("WaveLeftColor", m_crAreaLit);
  analyzer.WriteDword("LevelColor", m_crAreaLit);
  analyzer.WriteDword("SpectrumColor", m_crAreaLit);
  analyzer.WriteDword("LevelBackColor", m_crAreaDim);
  m_bAnalyzerColoursPending = FALSE;
}

// A device's play came to its end (or failed). Its end moves the bar on by the play mode, as
// the tick does when it sees an item end; a failure stops. A notice of a device whose item the
// bar has already left (the tick saw the same end first and the next item plays now) is passed
// over, so that no item is skipped.
LRESULT COrvexDlg::OnMciNotify(WPARAM flags, LPARAM device) {
  if (flags != MCI_NOTIFY_SUCCESSFUL && flags != MCI_NOTIFY_FAILURE) return 1;
  const int state = PlayState();
  if (state != kStatePlaying && state != kStatePaused) return 1;
  if (device != 0) {
    DWORD mode = 0;
    if (m_engine.GetMode(&mode) && mode == CPlayEngine::kPlaying) return 1;
  }
  if (flags == MCI_NOTIFY_FAILURE) {
    Stop();
    return 1;
  }
  switch (m_nPlayMode) {
    case kModeSingleRepeat:
      Stop();
      Play(0);
      break;
    case kModeOnce: Stop(); break;
    default:
      if (m_queue.GetCurrent() >= m_queue.GetCount() - 1) {
        Stop();
        if (m_nPlayMode == kModeAllRepeat) Play(0);
      } else {
        Next();
      }
  }
  return 1;
}
