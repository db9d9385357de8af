// The position slider's seeking: its page keys step the position 3 seconds, its thumb
// shows a position while it moves and seeks there when let go. A changer disc seeks with
// the bus's seek-play command, its time display frozen until the changer reports again;
// other items seek in the play engine. WM_USER+105 and +106 ask the same of the bar.
#include "OrvexDlg.h"
#include "PackedTime.h"
#include "orvex/OrvexNames.h"
#include "platform/media/notify.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

constexpr int kStepSeconds = 3;
// How far before its end a changer track's seek may land.
constexpr int kChangerSeekMargin = 5;

bool NtFiveOrLater() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
         version.dwMajorVersion >= 5;
}

DWORD PackOfSeconds(int track, int seconds) { return Pack(track, seconds / 60, seconds % 60, 0); }

}  // namespace

int COrvexDlg::StepPosition(int, int back) {
  if (m_engine.IsCdAudio() && NtFiveOrLater()) return 0;
  if (m_engine.IsChanger()) return 1;
  if (PlayState() == kStateStopped || m_engine.GetPlayState() == CPlayEngine::kStopped) Play(0);
  m_engine.Pause();
  if (back)
    m_engine.StepBack(kStepSeconds);
  else
    m_engine.StepForward(kStepSeconds);
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return 0;
  }
  if (!m_engine.Play(item->m_nSpan, 0)) {
    ReportPlayError();
    return 0;
  }
  SetPlayState(kStatePlaying);
  DWORD pos = 0;
  m_engine.GetPosition(&pos);
  m_timeDisplay.SetPosition(pos);
  return 1;
}

int COrvexDlg::SeekToPosition(int seconds, int phase) {
  if (m_bBusy) return 0;
  TransportState& t = Transport();
  CPlayItem* item = m_queue.GetCurrentItem();
  const int track = item ? item->m_nTrack : 0;
  if (phase == 0) {
    KillTimer(kPositionTimer);
    m_timeDisplay.SetPosition(PackOfSeconds(track, seconds));
    if (item && item->m_strDevice == "changer") m_changerLink.ElapsedTimeReq(m_nChanger, 0);
    return 1;
  }
  if (phase == 2) {
    DWORD pos = 0;
    if (PlayState() != kStateStopped) m_engine.GetPosition(&pos);
    m_timeDisplay.SetPosition(pos);
    RestartTimer();
    return 1;
  }
  if (PlayState() == kStateStopped || m_engine.GetPlayState() == CPlayEngine::kStopped) {
    Play(0);
    item = m_queue.GetCurrentItem();
  }
  if (!item) {
    ResetToIdle();
    return 0;
  }
  if (item->m_strDevice == "changer") {
    const int limit = item->GetSeconds() - kChangerSeekMargin;
    if (seconds >= limit) seconds = limit;
    if (seconds <= 0) seconds = 1;
    if (m_changerLink.SeekPlay(m_nChanger, seconds) < 0) {
      m_changerLink.TrackTimeReq(m_nChanger, item->m_nTrack);
    } else {
      m_bBusy = TRUE;
      t.freezeTime = TRUE;
      m_timeDisplay.SetPosition(PackOfSeconds(item->m_nTrack, seconds));
    }
    m_changerLink.ElapsedTimeReq(m_nChanger, 1);
    RestartTimer();
    return 0;
  }
  m_engine.Pause();
  DWORD length = item->m_dwLength;
  if (!length) m_engine.GetLength(&length);
  if (seconds == WholeSeconds(length)) {
    // Let go at the very end: the item ends as it does by itself.
    ::PostMessage(m_hWnd, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
    RestartTimer();
    return 1;
  }
  BOOL played;
  if (item->m_strDevice == "cdaudio") {
    played =
        m_engine.PlayRange(Pack(item->m_nTrack, seconds / 60, seconds % 60, 10), item->m_dwLength);
  } else {
    played = m_engine.SeekToSecond(seconds) && m_engine.Play(item->m_nSpan, 0);
  }
  if (!played) {
    ReportPlayError();
    return 0;
  }
  SetPlayState(kStatePlaying);
  DWORD pos = 0;
  m_engine.GetPosition(&pos);
  m_timeDisplay.SetPosition(pos);
  RestartTimer();
  return 1;
}

LRESULT COrvexDlg::OnStepPositionMessage(WPARAM w, LPARAM l) {
  return StepPosition(static_cast<int>(w), static_cast<int>(l));
}

LRESULT COrvexDlg::OnSeekPositionMessage(WPARAM w, LPARAM l) {
  return SeekToPosition(static_cast<int>(w), static_cast<int>(l));
}

void COrvexDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (m_slider.m_hWnd && bar && bar->m_hWnd == m_slider.m_hWnd && m_dwSliderLength != 0) {
    switch (code) {
      case TB_PAGEUP: StepPosition(m_slider.GetPos(), 1); break;
      case TB_PAGEDOWN: StepPosition(m_slider.GetPos(), 0); break;
      case TB_THUMBPOSITION: SeekToPosition(static_cast<int>(pos), 1); break;
      case TB_THUMBTRACK: SeekToPosition(static_cast<int>(pos), 0); break;
      default: break;
    }
  }
  CDialog::OnHScroll(code, pos, bar);
}
