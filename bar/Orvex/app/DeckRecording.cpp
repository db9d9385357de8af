// Record mode: the bar playing for a recording to MiniDisc. The port server asks for it
// by a start of the bar with "/RecMode:" switches (forwarded as WM_USER+113): enter (the
// changer locked, the MD side told), load and cue a package, continue, leave. Also the
// reload of a drive some requests ask for, and the posts to the search window and the
// playlist window (found through the handles they publish).
#include "Loaders.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "Pump.h"
#include "RiDezareRelay.h"
#include "mdplayer/DeckPlayerNames.h"
#include "orvex/OrvexNames.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

constexpr UINT kRecStringNoPackage = 304, kRecStringUnsupported = 308;

// The changer of the last request to enter record mode (0 at start).
int g_nRecChanger = 0;

}  // namespace

// ---- Other programs' windows ---------------------------------------------------------------

int COrvexDlg::PostToPlaylistWindow(UINT msg, WPARAM w, LPARAM l) {
  DebugBox("PostMessageToPlayListWindow");
  HWND window = PublishedWindow("database", "MainWindowHandle");
  if (!window) return 0;
  ::PostMessage(window, msg, w, l);
  return 1;
}

int COrvexDlg::PostToSearchWindow(UINT msg, WPARAM w, LPARAM l) {
  DebugBox("PostMessageToPackageSelectWindow");
  HWND window = PublishedWindow("SeekPane", "SeekPane_hWnd");
  if (!window) return 0;
  ::PostMessage(window, msg, w, l);
  return 1;
}

int COrvexDlg::SendToSearchWindow(UINT msg, WPARAM w, LPARAM l) {
  DebugBox("SendMessageToPackageSelectWindow");
  HWND window = PublishedWindow("SeekPane", "SeekPane_hWnd");
  if (!window) return 0;
  // The search window lives in the bar's process as a rule; one of another process that
  // hangs does not hang the bar.
  ULONG_PTR answer = 0;
  SendMessageTimeoutA(window, msg, w, l, SMTO_ABORTIFHUNG, 5000, &answer);
  return 1;
}

void COrvexDlg::ReloadDrive(const CString& drive) {
  // Read again: the disc may have changed since.
  m_discSense.Forget();
  m_discSense.Analyse(drive);
  if (drive.IsEmpty() || !IsMediaPresent(drive)) {
    ShowNoDisc();
    return;
  }
  if (!LoadDiscFromCatalogue(drive)) RecognizeDisc(drive);
}

// ---- Entering and leaving ------------------------------------------------------------------

void COrvexDlg::EnterRecordingMode(int changer) {
  m_playModeIcon.SetRecordDisplay(1);
  m_pNotifier->SetRecordFlag(1);
  m_engine.SetRecordMode(1);
  m_changerLink.SendEventToMd(mdplayer::kBarEventLockGranted, 0);
  if (changer >= 1 && changer <= 3) {
    m_changerLink.LockDevice(changer, 1);
    // The changer in remote operation: the relay answers the MD side for it.
    m_nChanger = changer;
    m_pStateCtl->m_nChanger = changer;
    m_pStateCtl->Reset(0);
  }
}

void COrvexDlg::LeaveRecordMode() {
  LeaveRecordingMode();
  m_engine.SetRecordMode(0);
  SignalChangerWaits();
  m_timeDisplay.SetPosition(0);
  m_bBusy = FALSE;
  m_nChangerState = 4;
  if (PlayState() == kStateIdle) return;
  if (m_engine.IsChanger()) {
    m_changerLink.Stop(m_engine.GetChanger(), 1);
    m_changerLink.RemoteOn(m_engine.GetChanger(), 0);
    m_changerLink.LockDevice(m_engine.GetChanger(), 0);
  } else {
    m_engine.Stop(1);
    m_engine.Close();
  }
  if (m_engine.IsMovie() || m_engine.HasPane()) RememberMovieWindow();
  SetPlayState(kStateStopped);
  m_queue.SetCurrent(0);
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  m_titleDisplay.ClearPlayed();
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetRecordDisplay(0);
  SetSliderRange(item->m_dwLength);
  m_titleDisplay.SetTitle(m_queue.GetTitle());
}

LRESULT COrvexDlg::OnRecMode(WPARAM w, LPARAM l) {
  const int package = static_cast<int>(w);
  const DWORD packed = static_cast<DWORD>(l);
  const int order = static_cast<int>(packed & 0xFFFF);
  const int request = static_cast<int>((packed >> 20) & 15);
  const int referDb = static_cast<int>((packed >> 24) & 15);
  if (m_bDebug) {
    CString text;
    text.Format("OnRecMode PackageID(%d), RecMode(%d), order(%d), referDB(%d)", package, request,
                order - 1, referDb);
    DebugBox(text);
  }
  switch (request) {
    case 0:
      g_nRecChanger = order;
      SetNormalPlayMode();
      Stop();
      EnterRecordingMode(order);
      PostToSearchWindow(WM_CLOSE, 0, 0);
      PostToPlaylistWindow(WM_CLOSE, 0, 0);
      break;
    case 1: {
      if (package != -1) {
        if (package != m_queue.GetPackageId() && !LoadPackage(package)) {
          ::MessageBox(m_hWnd, LoadText(kRecStringNoPackage), kProgramName, MB_OK);
          LeaveRecordingMode();
          return 0;
        }
        m_queue.SetCurrent(std::max(order - 1, 0));
        CPlayItem* item = m_queue.GetCurrentItem();
        if (!item) {
          ::MessageBox(m_hWnd, LoadText(kRecStringNoPackage), kProgramName, MB_OK);
          ResetToIdle();
          ::EnableWindow(m_hWnd, TRUE);
          return 0;
        }
        m_pOutputSwitch->LockSWs(1, 0);
        m_pOutputSwitch->SaveSwitches();
        m_pOutputSwitch->SetSW1(item->m_strDevice == "cdaudio"   ? 2
                                : item->m_strDevice == "changer" ? 1
                                                                 : 5,
                                0);
        if (item->m_nKind == kKindMpeg2 && m_bNoMpeg2) {
          BringToFront();
          ::MessageBox(m_hWnd, FormatText(kRecStringUnsupported, item->m_strPath), kProgramName,
                       MB_OK | MB_ICONEXCLAMATION);
          ResetToIdle();
          return 0;
        }
        if (item->m_strDevice == "changer") {
          m_nChanger = item->m_nChanger;
          m_nChangerDisc = item->m_nDisc;
          m_nChangerTrack = item->m_nTrack;
        }
      }
      m_nPlayMode = kModeOnce;
      CueForRecording();
      break;
    }
    case 2:
      m_nPlayMode = kModeOnce;
      PlayForRecording();
      break;
    case 3:
      if (g_nRecChanger >= 1 && g_nRecChanger <= 3) m_changerLink.LockDevice(g_nRecChanger, 0);
      LeaveRecordMode();
      break;
    default: break;
  }
  return 0;
}

// ---- Playing for the recording -----------------------------------------------------------

void COrvexDlg::PlayForRecording() {
  TransportState& t = Transport();
  CWaitCursor wait;
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  t.changerTrackEvent2 = FALSE;
  const bool movie = item->m_strDevice == "movie";
  const int state = PlayState();
  if (state == kStatePaused) {
    if (movie && !m_engine.IsShown()) {
      PlaceMovieWindow();
    } else if (!m_engine.Play(item->m_nSpan, 0)) {
      ReportPlayError();
      return;
    }
    SetPlayState(kStatePlaying);
  } else if (state == kStatePlaying) {
    if (movie && !m_engine.IsShown())
      PlaceMovieWindow();
    else
      m_engine.Pause();
    SetPlayState(kStatePaused);
  } else if (state == kStateStopped) {
    if (!OpenAndStart(item, 0)) return;
  } else {
    return;
  }
  DWORD length = item->m_dwLength;
  if (!length) m_engine.GetLength(&length);
  m_timeDisplay.SetLength(length);
  m_titleDisplay.SetTitle(item->m_strName);
  m_pNotifier->SetRecordFlag(3);
}
