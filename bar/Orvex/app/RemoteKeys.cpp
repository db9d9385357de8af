// Outside control of the bar: the DVD player's reports, the remote control's keys
// ("EntPCRC"), the jog dial's turns and pushes, and the other programs' requests to play a
// track of the drive or to play.
#include <cstdio>

#include "LinkMessages.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "orvex/OrvexNames.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

// String 409.
constexpr UINT kStringDvdStarting = 409;

// Parts of an "EntPCRC" key word.
struct RemoteKey {
  int code, trackMark, hold, target;
  explicit RemoteKey(LPARAM key)
      : code(static_cast<int>(key & 0xFF)),
        trackMark(static_cast<int>((key >> 8) & 0xFF)),
        hold(static_cast<int>((key >> 16) & 0xFF)),
        target(static_cast<int>((key >> 24) & 0x0F)) {}
};

}  // namespace

// ---- The DVD player -----------------------------------------------------------------------

void COrvexDlg::OnDvdButton() {
  const int state = PlayState();
  if (state != kStateIdle && state != kStateStopped &&
      ::MessageBox(m_hWnd, LoadText(kStringDvdStarting), kProgramName, MB_OKCANCEL) != IDOK)
    return;
  OnStopCommand();
}

LRESULT COrvexDlg::OnDvdSucceeded(WPARAM window, LPARAM) {
  if (!window) {
    m_hDvdWnd = nullptr;
    if (m_bDebug) DebugBox("DVDPlayer open failed");
    m_pNotifier->SetDvdFlag(3);
    m_pNotifier->SetDvdFlag(0);
  } else {
    m_hDvdWnd = DwordToHandle(static_cast<DWORD>(window));
    if (m_bDebug) DebugBox("DVDPlayer open succeeded");
    m_pNotifier->SetDvdFlag(2);
  }
  if (m_hEvents[kEventDvd]) SetEvent(m_hEvents[kEventDvd]);
  return 0;
}

LRESULT COrvexDlg::OnDvdClosed(WPARAM, LPARAM) {
  if (m_bDebug) DebugBox("DVD Player closed");
  m_pNotifier->SetDvdFlag(0);
  m_hDvdWnd = nullptr;
  return 0;
}

// ---- The remote control and the jog dial --------------------------------------------------

LRESULT COrvexDlg::OnRemoteKey(WPARAM w, LPARAM key) {
  if (m_bDebug) {
    char text[64];
    std::snprintf(text, sizeof text, "wParam=%08lx lParam=%08lx", static_cast<unsigned long>(w),
                  static_cast<unsigned long>(key));
    DebugBox(text);
  }
  const RemoteKey k(key);
  if (k.target == 2 || k.target == 3) return 0;  // another program's key
  // While the DVD player is open, every key is its own.
  const int dvd = m_pNotifier->m_nDvd;
  if ((dvd == 1 || dvd == 2) && m_hDvdWnd && ::IsWindow(m_hDvdWnd)) {
    ::PostMessage(m_hDvdWnd, g_linkMessages.remoteKey, w, key);
    return 0;
  }
  BringToFront();
  if (k.trackMark == 1) {
    OnPlayTrackPost(static_cast<WPARAM>(k.code), 0);
    return 0;
  }
  auto enabled = [this](int id) {
    HWND control = ::GetDlgItem(m_hWnd, id);
    return control && ::IsWindowEnabled(control);
  };
  switch (k.code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      if (PlayState() != kStateTaken) OnPlayTrackPost(static_cast<WPARAM>(k.code), 0);
      break;
    case 10:
      OnStopCommand();
      ReloadDrive(m_strCdromDrive);
      break;
    case 21:
      if (enabled(kMuting)) ToggleMute();
      break;
    // PREV and NEXT light as a click on them does, and move as it does.
    case 25:
      if (enabled(kPrev)) {
        OnTransportReleased(kPrev);
        OnPrevClicked();
      }
      break;
    case 26:
      if (enabled(kNext)) {
        OnTransportReleased(kNext);
        OnNextClicked();
      }
      break;
    case 27:
      if (enabled(kPlay)) OnPlayButton();
      break;
    case 28:
      if (enabled(kRew)) {
        if (k.hold == 1) OnOwnRewLong(0, 0);
        if (k.hold == 2) OnOwnRewEnd(0, 0);
      }
      break;
    case 29:
      if (enabled(kFF)) {
        if (k.hold == 1) OnOwnFFLong(0, 0);
        if (k.hold == 2) OnOwnFFEnd(0, 0);
      }
      break;
    case 31:
      if (enabled(kStop)) OnStopCommand();
      break;
    case 32:
      if (enabled(kPause)) TogglePause();
      break;
    case 39: OnTimeDisplayClicked(); break;
    case 41:
      if (enabled(kPlayModeButton)) CyclePlayMode();
      break;
    case 42: ::SendMessage(m_hWnd, RegisterWindowMessageA(kWmZqRecAllTrackPost), 0, 0); break;
    case 43: ::SendMessage(m_hWnd, RegisterWindowMessageA(kWmZqRecOneTrackPost), 0, 0); break;
    default: break;
  }
  return 0;
}

LRESULT COrvexDlg::OnSpinKnob(WPARAM direction, LPARAM) {
  if (m_bDebug) {
    char text[32];
    std::snprintf(text, sizeof text, "SpinKnob %lu", static_cast<unsigned long>(direction));
    DebugBox(text);
  }
  switch (direction) {
    case 1: Next(); break;
    case 2: PrevOrRestart(); break;
    case 3:
      if (PlayState() == kStatePlaying)
        TogglePause();
      else if (PlayState() == kStateStopped || PlayState() == kStatePaused)
        OnPlayButton();
      break;
    default: break;
  }
  return 0;
}

// ---- Play requests of other programs ------------------------------------------------------

// Plays track `track` (1: the current item) of what is loaded, after reading the drive
// again when asked. Ignored while recording and in shuffle.
LRESULT COrvexDlg::OnPlayTrackPost(WPARAM track, LPARAM reload) {
  if (IsRecording() || m_nPlayMode == kModeShuffle) return 0;
  if (m_bDebug) DebugBox("OnMxPlayTrackPost");
  OnStopCommand();
  if (reload) ReloadDrive(m_strCdromDrive);
  for (WPARAM i = 1; i < track; ++i) m_queue.Next();
  Play(0);
  return 0;
}
