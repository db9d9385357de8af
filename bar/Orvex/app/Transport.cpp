// The bar's position tick, its return to idle, its transport commands and its moves
// between items, with the changer answers they wait for.
#include <algorithm>

#include "BarLayout.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "PackedTime.h"
#include "Pump.h"
#include "mdplayer/DeckPlayerNames.h"
#include "orvex/OrvexNames.h"
#include "platform/classlib/app.h"
#include "platform/clock.h"
#include "platform/controls/message_box.h"
#include "platform/kernel.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

constexpr UINT kStringInsertCd = 318, kStringNoTitle = 322, kStringUnableToPlay = 324,
               kStringChangerUnavailable = 57346;

// The step of a fast forward or rewind by the seconds stepped so far.
int Ladder(int stepped) {
  // Each bound belongs to the smaller step: 10 still gives 1 and 11 gives 3. A count that starts
  // at 1 reaches 11 after ten ticks, then goes on with 14, 17 and so on.
  if (stepped <= 10) return 1;
  if (stepped <= 30) return 3;
  if (stepped <= 60) return 6;
  return 12;
}

// "Now" as a date value (days since 1899-12-30, the class library's date form).
double Now() {
  // Microseconds become seconds, then days. 25569 is the number of days from 1899-12-30 to
  // 1970-01-01, so 43200 seconds give 25569.5.
  const double seconds = static_cast<double>(platform::clock().wall_us()) / 1e6;
  return seconds / 86400.0 + 25569.0;
}

uint64_t TickCount() { return platform::clock().now_ms(); }

// Compares the device path only, so two discs of one changer count as the same changer. A null
// item gives false.
bool SameChanger(const CPlayItem* a, const CPlayItem* b) {
  return a && b && a->m_strDevice == "changer" && b->m_strDevice == "changer" &&
         a->m_strPath == b->m_strPath;
}

// Also true for one and the same changer. Next and Previous test SameChanger first, so for them it
// means two different changers.
bool BothChangers(const CPlayItem* a, const CPlayItem* b) {
  return a && b && a->m_strDevice == "changer" && b->m_strDevice == "changer";
}

}  // namespace

// ---- Small shared pieces -----------------------------------------------------------------

void COrvexDlg::RestartTimer() { SetTimer(kPositionTimer, kTickMs); }

// The order of an item in the unshuffled list, counted from 1, as the play history gets it. If
// shuffle position 0 holds index 4, the result is 5; without shuffle it is 1.
int COrvexDlg::OrderOfPosition(int position) const {
  return m_nPlayMode == kModeShuffle ? m_queue.GetIndexAt(position) + 1 : position + 1;
}

// Takes the unshuffled index, so callers in shuffle must convert the position first. The mark is
// set before the played seconds are read, or the sum would miss this item.
void COrvexDlg::MarkPlayed(int index) {
  m_titleDisplay.SetPlayed(index, 1);
  m_timeDisplay.SetPackagePlayed(m_titleDisplay.GetPlayedSeconds());
}

// An item length of 0 means that it is not known yet, and the engine is asked instead. The tick
// follows the same rule.
void COrvexDlg::ShowCurrentItem(CPlayItem* item) {
  if (!item) return;
  DWORD length = item->m_dwLength;
  if (!length) m_engine.GetLength(&length);
  SetSliderRange(length);
  m_titleDisplay.SetTitle(item->m_strName);
}

// The packed length is kept even when the slider has no window, so that RefreshSlider can apply it
// later.
void COrvexDlg::SetSliderRange(DWORD packed) {
  if (m_slider.m_hWnd) m_slider.SetRange(0, WholeSeconds(packed), FALSE);
  m_dwSliderLength = packed;
}

void COrvexDlg::SetSliderPos(DWORD packed) {
  if (m_slider.m_hWnd) m_slider.SetPos(WholeSeconds(packed));
  m_dwSliderPos = packed;
}

// Gives the slider the length and position last kept, which restores it after its window was made
// anew.
int COrvexDlg::RefreshSlider() {
  if (m_slider.m_hWnd) m_slider.SetPageSize(3);
  SetSliderRange(m_dwSliderLength);
  SetSliderPos(m_dwSliderPos);
  return 1;
}

int COrvexDlg::UpdateRegisterButtons() {
  // A queue with a package ID of 1 or more allows the playlist button, any other the register
  // button; the two are never enabled together here.
  const BOOL package = m_queue.GetPackageId() >= 1;
  ::EnableWindow(::GetDlgItem(m_hWnd, kRegister), !package);
  ::EnableWindow(::GetDlgItem(m_hWnd, kPlaylist), package);
  return package;
}

void COrvexDlg::EnableControls(BOOL enable) {
  // Nothing changes while recording, so the calls around a changer wait have no effect then.
  if (IsRecording()) return;
  m_pNotifier->SetEnabled(enable ? 1 : 0);
  if (enable) {
    ::EnableWindow(::GetDlgItem(m_hWnd, kPlaylist), m_queue.HasPackage());
    ::EnableWindow(::GetDlgItem(m_hWnd, kRegister), !m_queue.HasPackage());
  } else {
    ::EnableWindow(::GetDlgItem(m_hWnd, kPlaylist), FALSE);
  }
  if (m_slider.m_hWnd) m_slider.SetPageSize(3);
  m_timeDisplay.SetLength(m_timeDisplay.GetLength());
  m_timeDisplay.SetPosition(m_timeDisplay.GetPosition());
  // Stop is left out of this list and enabled below in both cases, so that a wait for a changer
  // can still be broken off.
  for (int id : {kJacket, kNext, kPlay, kPrev, kTimeDisplay, kPlayModeButton, kPlayModeDisplay,
                 kSearch, kPause, kFF, kRew, kMd, kDvd, kTimeButton, kSlider})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
  ::EnableWindow(::GetDlgItem(m_hWnd, kStop), TRUE);
  m_bControlsEnabled = enable;
}

void COrvexDlg::SetNormalPlayMode() {
  if (m_nPlayMode == kModeShuffle) {
    // The index must be read before Unshuffle, which drops the order that maps the position to it.
    const int index = m_queue.GetIndexAt(m_queue.GetCurrent());
    m_queue.Unshuffle();
    // A stopped bar begins again at the first item; otherwise the item in play stays current.
    // Position 2 holding index 7 makes 7 current, and items 0 to 6 are then marked as played.
    m_queue.SetCurrent(PlayState() == kStateStopped ? 0 : std::max(index, 0));
    if (!m_queue.GetCurrentItem()) {
      ResetToIdle();
    } else {
      m_titleDisplay.ClearPlayed();
      for (int i = 0; i < m_queue.GetCurrent(); ++i) m_titleDisplay.SetPlayed(i, 1);
    }
  }
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
}

// A remembered place is used once: the flag is cleared here and set again by RememberMovieWindow,
// so a window that is already open is not moved back on a later call. A place on no monitor
// becomes (64, 64).
void COrvexDlg::PlaceMovieWindow() {
  if (m_bMovieValid) {
    CPoint at = m_ptMovie;
    if (!MonitorFromPoint(at, MONITOR_DEFAULTTONULL)) at = CPoint(64, 64);
    m_engine.SetFramePosition(at.x, at.y);
    m_bMovieValid = FALSE;
  }
  m_engine.ShowPane();
  m_engine.SetOwner(m_hWnd);
}

void COrvexDlg::RememberMovieWindow() {
  // The place has to be read before the window is destroyed below. Without a pane the old place
  // stays as it was.
  RECT r;
  if (m_engine.HasPane() && m_engine.GetPaneRect(&r)) {
    m_ptMovie = CPoint(r.left, r.top);
    m_bMovieValid = TRUE;
  }
  m_engine.DestroyMovieWindow();
}

void COrvexDlg::SendPlaySourceToMd() {
  // 0 stands for any source that is not a changer.
  m_changerLink.SendEventToMd(mdplayer::kBarEventPlaySource, m_engine.IsChanger() ? m_nChanger : 0);
}
void COrvexDlg::LeaveRecordingMode() {
  m_pNotifier->SetRecordFlag(0);
  m_playModeIcon.SetRecordDisplay(0);
  if (m_pOutputSwitch->RestoreSwitches()) {
  }
  // Comes after RestoreSwitches, so the switches have their former settings back before this call.
  m_pOutputSwitch->LockSWs(0, 0);
}

// ---- Idle ------------------------------------------------------------------------------

void COrvexDlg::ResetToIdle() {
  // The engine is closed in the stopped state, and idle is set only once the movie window is gone.
  SetPlayState(kStateStopped);
  m_nPlayMode = kModeNormal;
  m_engine.Close();
  if (m_engine.HasPane()) {
    RECT r;
    if (m_engine.GetPaneRect(&r)) {
      m_ptMovie = CPoint(r.left, r.top);
      m_bMovieValid = TRUE;
    }
    m_engine.DestroyMovieWindow();
  }
  SetPlayState(kStateIdle);
  // The tick is off while the queue and the displays are emptied. RestartTimer sets it again
  // below, but OnTimer passes ticks on unused as long as the bar is idle.
  KillTimer(kPositionTimer);
  m_titleDisplay.StopScrolling();
  m_queue.Clear();
  m_queue.SetTitle(LoadText(kStringNoTitle), 0);
  // -1 means no current item, which goes with the emptied queue.
  m_queue.SetCurrent(-1);
  m_queue.m_nSource = 0;
  m_queue.SetPackageId(0);
  ::EnableWindow(::GetDlgItem(m_hWnd, kRegister), TRUE);
  ::EnableWindow(::GetDlgItem(m_hWnd, kPlaylist), FALSE);
  m_timeDisplay.SetPosition(0);
  m_timeDisplay.SetLength(0);
  m_titleDisplay.ClearTracks();
  ShowJacket();
  m_titleDisplay.SetTitle(m_queue.GetTitle());
  m_titleDisplay.Redraw();
  RestartTimer();
  ::EnableWindow(::GetDlgItem(m_hWnd, kGo), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, kUrlCombo), FALSE);
  m_engine.ClearPlaying();
}

// ---- The 400 ms tick ----------------------------------------------------------------------

void COrvexDlg::OnTimer(UINT_PTR id) {
  if (id != kPositionTimer || PlayState() == kStateIdle) {
    Default();
    return;
  }
  Tick();
}

// Works in stages: show the current item, wind a fast forward or rewind, look for an end in three
// ways, then refresh the display. A stage may move the queue or stop the play, so later stages
// read the item and PlayState() again, while `state` stays the state at entry.
void COrvexDlg::Tick() {
  TransportState& t = Transport();
  const int state = PlayState();
  if (state == kStateIdle) return;
  if (state == kStateTaken) {
    m_titleDisplay.Redraw();
    return;
  }
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    m_titleDisplay.SetCurrent(-1);
    m_timeDisplay.SetPosition(0);
    return;
  }
  const int position = m_queue.GetCurrent();
  // The title display lists the tracks unshuffled, so a shuffle position is turned into its index
  // first.
  const int shown = m_nPlayMode == kModeShuffle ? m_queue.GetIndexAt(position) : position;
  m_titleDisplay.SetCurrent(shown);
  m_titleDisplay.SetBlink(state == kStatePlaying ? 1 : 0);
  DWORD length = item->m_dwLength;
  if (!length) m_engine.GetLength(&length);
  DWORD pos = 0;
  if (!m_engine.GetPosition(&pos)) pos = 0;
  const bool cd = item->m_strDevice == "cdaudio";
  const bool last = position >= m_queue.GetCount() - 1;

  if (state == kStateFF) {
    // The position has left the track being wound, so the disc is paused and the last target
    // inside the track stays in force.
    if (cd && PackedTrack(pos) != t.currentTrack) {
      m_engine.Pause();
      return;
    }
    const int step = Ladder(t.seekSteps);
    t.seekSteps += step;
    if (cd) {
      // FastStart paused the disc, so its position stands still and seekSteps is the whole
      // distance from there. At 0:40 the first tick raises seekSteps from 1 to 2 and gives 0:42,
      // the next gives 0:43. The item's length is the upper limit.
      const int target = std::min(WholeSeconds(pos) + t.seekSteps, item->GetSeconds());
      t.seekTarget = Pack(item->m_nTrack, target / 60, target % 60, 0);
      // The disc has not moved; showing the target makes the time and the slider follow the
      // winding. FastEnd starts the play from it.
      pos = t.seekTarget;
    } else {
      // Here the engine itself moves on each tick, so it gets the single step and not the sum.
      m_engine.StepForward(step);
    }
  } else if (state == kStateRew) {
    const int step = Ladder(t.seekSteps);
    t.seekSteps += step;
    if (cd) {
      // The same sum backwards, stopped at the start of the track: at 0:05 with seekSteps 7 the
      // target is 0:00.
      const int target = std::max(WholeSeconds(pos) - t.seekSteps, 0);
      t.seekTarget = Pack(item->m_nTrack, target / 60, target % 60, 0);
      pos = t.seekTarget;
    } else {
      m_engine.StepBack(step);
    }
  } else if (state == kStatePlaying && cd) {
    // Has to come before the comparison below, which would otherwise take this value for a later
    // track and move on instead of stopping.
    if (PackedTrack(pos) == 0xF8) {
      Stop();
      return;
    }
    // A CD runs on into the next track by itself, so a higher track number shows that the item
    // ended: with currentTrack 3, a position in track 4.
    if (t.currentTrack < PackedTrack(pos)) {
      switch (m_nPlayMode) {
        case kModeSingleRepeat:
          // In this mode Stop leaves the queue on its item, so Play starts the same one again.
          Stop();
          Play(0);
          break;
        case kModeOnce:
          Stop();
          m_nPlayMode = kModeNormal;
          break;
        case kModeShuffle:
          // The disc would go on with its next track, not with the next one of the shuffle, so
          // Next has to start that one.
          MarkPlayed(m_queue.GetIndexAt(position));
          if (last)
            Stop();
          else
            Next();
          return;
        default:
          MarkPlayed(position);
          // For this source the queue is moved by Next, item by item. After the last item Stop has
          // set the queue to its first, which is where all repeat goes on.
          if (m_queue.m_nSource == 2) {
            if (last) {
              Stop();
              if (m_nPlayMode == kModeAllRepeat) Play(0);
            } else {
              Next();
            }
            return;
          }
          // The whole disc plays on by itself: the queue follows it.
          if (!m_queue.GetItemAt(position + 1)) {
            ResetToIdle();
            return;
          }
          m_queue.SetCurrent(position + 1);
          item = m_queue.GetCurrentItem();
          m_titleDisplay.SetTitle(item->m_strName);
          // Must follow the queue, or the next tick would find the track number higher again and
          // move one more item on.
          t.currentTrack = item->m_nTrack;
          {
            DWORD itemLength = item->m_dwLength;
            if (!itemLength) m_engine.GetLength(&itemLength);
            SetSliderRange(itemLength);
          }
      }
    }
  }
  if (PlayState() == kStatePlaying && item && item->m_strDevice == "changer" &&
      (t.changerTrackEvent || t.changerTrackEvent2)) {
    // Both flags are cleared before the move, so one report from the changer moves the bar once.
    t.changerTrackEvent = t.changerTrackEvent2 = FALSE;
    if (m_nPlayMode == kModeSingleRepeat) {
      PrevOrRestart();
    } else if (m_nPlayMode == kModeOnce) {
      Stop();
      if (!IsRecording()) m_nPlayMode = kModeNormal;
    } else {
      const int current = m_queue.GetCurrent();
      // Marked here as well as in Next, because after the last item Next is not called.
      MarkPlayed(m_nPlayMode == kModeShuffle ? m_queue.GetIndexAt(current) : current);
      if (current >= m_queue.GetCount() - 1) {
        Stop();
        if (m_nPlayMode == kModeAllRepeat) Play(0);
      } else {
        Next();
      }
    }
  }
  // The stages above may have moved or emptied the queue, so the earlier pointer is not used
  // further.
  item = m_queue.GetCurrentItem();
  if (PlayState() == kStatePlaying && item) {
    DWORD mode = 0;
    m_engine.GetMode(&mode);
    DWORD now = 0, itemLength = item->m_dwLength;
    if (!itemLength) m_engine.GetLength(&itemLength);
    m_engine.GetPosition(&now);
    // The low byte is left out, so the times need not agree in their finest part: 0x00031E0A and
    // 0x00031E45 both become 0x00031E00.
    const bool atEnd = (now & 0xFFFFFF00u) == (itemLength & 0xFFFFFF00u);
    // Mode 4 is an end by itself. Mode 1 counts only when the position has reached the length, and
    // not for a changer, whose end comes through the track events above.
    if (mode == 4 || (mode == 1 && atEnd && item->m_strDevice != "changer")) {
      // Holds the whole window for a second before the move, since the tick runs in its message
      // handler.
      Sleep(1000);
      if (m_nPlayMode == kModeSingleRepeat) {
        PrevOrRestart();
      } else if (m_nPlayMode == kModeOnce) {
        Stop();
        m_nPlayMode = kModeNormal;
      } else if (m_queue.GetCurrent() >= 0) {
        if (m_queue.GetCurrent() >= m_queue.GetCount() - 1) {
          Stop();
          if (m_nPlayMode == kModeAllRepeat) Play(0);
        } else {
          Next();
        }
      }
    }
  }
  // The display.
  if (PlayState() == kStateStopped) pos = 0;
  item = m_queue.GetCurrentItem();
  // Fast forward and rewind pass this by, so for a CD `pos` is still the target worked out above.
  if (item && (PlayState() == kStatePlaying || PlayState() == kStatePaused)) {
    length = item->m_dwLength;
    if (!length) m_engine.GetLength(&length);
    if (PlayState() != kStateFF && PlayState() != kStateRew && !m_engine.GetPosition(&pos)) pos = 0;
  }
  m_timeDisplay.SetPosition(pos);
  m_timeDisplay.SetLength(length);
  SetSliderRange(length);
  // While freezeTime is set the slider's position is left alone; its range and the time display
  // still follow.
  if (!t.freezeTime) SetSliderPos(pos);
  m_titleDisplay.Redraw();
}

// ---- Reports ----------------------------------------------------------------------------

void COrvexDlg::ReportPlayError() {
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Held while a message is up and released at the end. A case must therefore leave the switch
  // with break and not return, or the lock and the topmost place would remain.
  m_recModeLock.SetRecModeLock(1);
  // Read before it is reset, so that the next error starts from a clear state.
  const int kind = m_engine.GetErrorKind();
  m_engine.ResetErrorKind();
  switch (kind) {
    case CPlayEngine::kErrorNoAnswer: {
      CString changer;
      changer.Format("%d", m_engine.GetChanger());
      ::MessageBox(m_hWnd, FormatText(kStringChangerUnavailable, changer), kProgramName,
                   MB_OK | MB_ICONEXCLAMATION);
      m_changerLink.Stop(0, 1);
      break;
    }
    case CPlayEngine::kErrorOpen:
      ::MessageBox(m_hWnd, FormatText(kStringInsertCd, m_queue.GetTitle()), kProgramName,
                   MB_OK | MB_ICONEXCLAMATION);
      break;
    // The engine only knows the code here; the text for it is chosen by ReportChangerError.
    case CPlayEngine::kErrorChanger: ReportChangerError(m_engine.GetLastError()); break;
    default:
      ::MessageBox(m_hWnd, LoadText(kStringUnableToPlay), kProgramName, MB_OK | MB_ICONEXCLAMATION);
  }
  m_recModeLock.SetRecModeLock(0);
  ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int COrvexDlg::ReportChangerError(int code) {
  BringToFront();
  struct Text {
    int code;
    UINT string;
  };
  // Pairs a changer's error code with its string. A code that is not listed gets string 553 with
  // the number put in, and -1025 gets the changer's number in its text.
  static constexpr Text kTexts[] = {
      {-1001, 522}, {-1002, 523}, {-1003, 524}, {-1004, 525}, {-1005, 526},
      {-1021, 527}, {-1022, 528}, {-1023, 529}, {-1024, 530}, {-1025, 531},
      {-1101, 532}, {-1102, 533}, {-1201, 534}, {-1202, 535}, {-2001, 536},
      {-2101, 537}, {-2102, 538}, {-2103, 539}, {-2110, 540}, {-2201, 541},
      {-2202, 542}, {-2211, 543}, {-2221, 544}, {-2222, 545}, {576, 547},
  };
  CString text;
  const auto found = std::find_if(std::begin(kTexts), std::end(kTexts),
                                  [code](const Text& t) { return t.code == code; });
  if (found == std::end(kTexts)) {
    text = LoadText(553);
    CString number;
    number.Format("%d", code);
    text.Replace("%d", number);
  } else if (code == -1025) {
    CString changer;
    changer.Format("%d", m_nChanger);
    text = FormatText(531, changer);
  } else {
    text = LoadText(found->string);
  }
  // Cleared before the box opens, because the play button, Next and Previous do nothing while it
  // is set.
  m_bBusy = FALSE;
  ::MessageBox(m_hWnd, text, kProgramName, MB_OK | MB_ICONEXCLAMATION);
  return 1;
}

// Wakes whoever waits for a changer, except for the DVD event. No answer flag is set, so
// OpenAndStart and StartItem see m_bPlayingAnswer still FALSE and take the start as failed.
void COrvexDlg::SignalChangerWaits() {
  for (int i = 0; i < kEventCount; ++i)
    if (i != kEventDvd && m_hEvents[static_cast<size_t>(i)])
      SetEvent(m_hEvents[static_cast<size_t>(i)]);
}

// ---- Transport -----------------------------------------------------------------------------

bool COrvexDlg::OpenAndStart(CPlayItem* item, int cue) {
  // Opens the item, asks a changer for its status, starts the play and waits for a changer to
  // confirm it. The playing state is set only at the very end; each false return leaves the state
  // as it was for the caller.
  TransportState& t = Transport();
  const bool changer = item->m_strDevice == "changer";
  if (item->m_strDevice == "movie") {
    // The window is shown and given its owner before the file is opened; a failed open destroys it
    // again.
    PlaceMovieWindow();
    if (!m_engine.Open(item->m_strPath, item->m_strDevice)) {
      m_engine.Close();
      m_engine.DestroyMovieWindow();
      return false;
    }
  } else {
    if (changer) m_bBusy = TRUE;
    const BOOL opened =
        m_engine.Open(item->m_strPath, item->m_strDevice, item->m_nTrack, item->m_nDisc, m_hWnd);
    // The engine knows which changer it opened, and the requests below are sent to that number.
    if (m_engine.IsChanger()) {
      m_nChangerState = 0;
      m_nChanger = m_engine.GetChanger();
    }
    if (!opened) {
      m_engine.Close();
      m_bBusy = FALSE;
      ReportPlayError();
      if (m_engine.IsChanger()) m_changerLink.Stop(m_engine.GetChanger(), 1);
      return false;
    }
  }
  // Kept for the history entry that is written when this play ends.
  t.playStart = Now();
  t.startPosition = 0;
  t.currentTrack = item->m_nTrack;
  if (changer) {
    // The buttons are off while a changer is awaited, so every way out from here has to enable
    // them again.
    EnableControls(FALSE);
    // A request the link refuses is not waited for.
    if (RequestChangerAnswer(kEventStatus, &m_bStatusAnswer, 400,
                             [&] { return m_changerLink.StatusReq(m_nChanger); }) != 1) {
      // Nobody waits now, so the event goes back to its set state, as after a failed Play below.
      SetEvent(m_hEvents[kEventStatus]);
      EnableControls(TRUE);
      m_bBusy = FALSE;
      return false;
    }
  }
  // Reset before Play, because an answer may arrive while Play is still running and would be lost
  // by a later reset.
  ResetEvent(m_hEvents[kEventPlaying]);
  m_bPlayingAnswer = FALSE;
  if (!m_engine.Play(item->m_nSpan, cue)) {
    SetEvent(m_hEvents[kEventPlaying]);
    m_bBusy = FALSE;  // the buttons work again
    ReportPlayError();
    EnableControls(TRUE);
    return false;
  }
  if (changer) {
    // The event alone proves nothing, since SignalChangerWaits sets it too; the flag tells a real
    // answer from a broken-off wait.
    const bool answered = WaitPumping(m_hEvents[kEventPlaying], 400) && m_bPlayingAnswer;
    m_bBusy = FALSE;
    EnableControls(TRUE);
    if (!answered) {
      m_changerLink.Stop(m_nChanger, 1);
      return false;
    }
  }
  SetPlayState(kStatePlaying);
  return true;
}

// Starts, resumes or merely shows the current item, depending on the state. `cue` reaches the
// engine only on a start from stopped; a resume passes 0.
void COrvexDlg::Play(int cue) {
  TransportState& t = Transport();
  CWaitCursor wait;
  if (PlayState() == kStateIdle) {
    if (m_queue.GetCount() == 0) return;
    // An idle bar with items in its queue is treated as stopped, so that the start below applies.
    SetPlayState(kStateStopped);
  }
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  t.changerTrackEvent2 = FALSE;
  const int state = PlayState();
  if (state == kStateStopped) {
    if (m_lastPackage.pending) {
      // Bringing back the package can change the queue, so the item is fetched again afterwards.
      const BOOL reloaded = ResumePendingPackage();
      m_lastPackage.pending = FALSE;
      if (!reloaded) return;
      item = m_queue.GetCurrentItem();
      if (!item) return;
    }
    m_engine.SetPlaying();
    if (!OpenAndStart(item, cue)) return;
  } else if (state == kStatePlaying) {
    // Already playing: the only thing left to do is to bring back a movie window that is not
    // shown.
    if (item->m_strDevice == "movie" && !m_engine.IsShown()) PlaceMovieWindow();
  } else if (state == kStatePaused) {
    // A resume needs an engine that is still paused. If it is not, the item is started anew: with
    // the state set to stopped, the inner call takes the first branch and cannot come back here.
    if (m_engine.GetPlayState() == CPlayEngine::kPaused) {
      if (!m_engine.Play(item->m_nSpan, 0)) {
        ReportPlayError();
        return;
      }
      SetPlayState(kStatePlaying);
    } else {
      SetPlayState(kStateStopped);
      Play(0);
      return;
    }
  }
  ShowCurrentItem(m_queue.GetCurrentItem());
}

void COrvexDlg::OnPlayButton() {
  if (m_bBusy || Transport().nextInProgress) return;
  // Each start from stopped draws a new order; a resume from pause keeps the old one.
  if (m_nPlayMode == kModeShuffle && PlayState() == kStateStopped) m_queue.Shuffle(-1);
  Play(0);
}

void COrvexDlg::Stop() {
  CWaitCursor wait;
  // Comes first, so that a wait for a changer ends and sees the stop. The lines down to the idle
  // test run in every state.
  SignalChangerWaits();
  EnableControls(TRUE);
  m_timeDisplay.SetPosition(0);
  m_timeDisplay.SetPackagePlayed(0);
  m_bBusy = FALSE;
  // CueForRecording reads 4 after its wait as a stop and gives up the cue.
  m_nChangerState = 4;
  const int state = PlayState();
  if (state == kStateIdle) return;
  // Next has the timer off while it changes items and starts it again itself.
  if (!Transport().nextInProgress) RestartTimer();
  if (state == kStatePlaying || state == kStatePaused) {
    TransportState& t = Transport();
    if (m_queue.HasPackage() && !IsRecording()) {
      // The position goes into the history before the engine is stopped and closed below.
      DWORD position = 0;
      m_engine.GetPosition(&position);
      AddPlayToHistory(m_queue.GetPackageId(), OrderOfPosition(m_queue.GetCurrent()), t.playStart,
                       t.startPosition, position);
    }
    if (IsRecording()) {
      m_engine.Stop(0);
      if (!m_engine.IsChanger())
        m_changerLink.SendEventToMd(mdplayer::kBarEventSourceStopped, mdplayer::kBarEventValue);
    } else {
      m_engine.Stop(1);
    }
    // A changer is stopped but stays open; other devices are closed, with a second's pause before
    // and after that blocks the window.
    if (!m_engine.IsChanger()) {
      Sleep(1000);
      m_engine.Close();
      Sleep(1000);
    }
    if (m_engine.IsMovie()) RememberMovieWindow();
  }
  SetPlayState(kStateStopped);
  m_titleDisplay.SetTitle(m_queue.GetTitle());
  // Back to the first item, except in single repeat, where the callers' Play(0) relies on the item
  // staying current.
  if (m_nPlayMode != kModeSingleRepeat) m_queue.SetCurrent(0);
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  if (m_nPlayMode != kModeSingleRepeat) m_titleDisplay.ClearPlayed();
  // Playing once lasts for one play only.
  if (m_nPlayMode == kModeOnce) m_nPlayMode = kModeNormal;
  SetSliderRange(item->m_dwLength);
  m_titleDisplay.SetTitle(m_queue.GetTitle());
}

void COrvexDlg::OnStopCommand() {
  // While recording, the command ends the recording mode and reports the source, without calling
  // Stop here.
  if (IsRecording()) {
    LeaveRecordingMode();
    SendPlaySourceToMd();
  } else {
    Stop();
  }
}

// A shorter Stop for a coming suspend: it writes no history and keeps the queue position, the play
// mode and the played marks. OnPowerBroadcast refuses the suspend while recording, so that case is
// not handled here.
void COrvexDlg::StopForSuspend() {
  CWaitCursor wait;
  SignalChangerWaits();
  EnableControls(TRUE);
  m_timeDisplay.SetPosition(0);
  m_bBusy = FALSE;
  m_nChangerState = 4;
  const int state = PlayState();
  if (state == kStateIdle) return;
  if (!Transport().nextInProgress) RestartTimer();
  if (state == kStatePlaying || state == kStatePaused) {
    m_engine.Stop(1);
    Sleep(1000);
    m_engine.Close();
    if (m_engine.IsMovie()) RememberMovieWindow();
  }
  SetPlayState(kStateStopped);
}

// Opens the current item and leaves it paused at its start, ready for a recording. A changer
// reports when it has paused; any other device is paused here and reported as cued at once.
void COrvexDlg::CueForRecording() {
  TransportState& t = Transport();
  CWaitCursor wait;
  if (m_queue.GetCount() == 0) return;
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  t.changerTrackEvent2 = FALSE;
  const bool changer = item->m_strDevice == "changer";
  if (changer) m_bBusy = TRUE;
  if (item->m_strDevice == "movie") PlaceMovieWindow();
  const BOOL opened =
      m_engine.Open(item->m_strPath, item->m_strDevice, item->m_nTrack, item->m_nDisc, m_hWnd);
  if (m_engine.IsChanger()) {
    m_nChangerState = 0;
    m_nChanger = m_engine.GetChanger();
  }
  if (!opened) {
    ReportPlayError();
    SendPlaySourceToMd();
    return;
  }
  t.playStart = Now();
  t.startPosition = 0;
  t.currentTrack = item->m_nTrack;
  // Reset before Play, so that a quick pause answer is not lost.
  if (changer) ResetEvent(m_hEvents[kEventPause]);
  if (!m_engine.Play(0, 1)) {
    SetEvent(m_hEvents[kEventPause]);
    ReportPlayError();
    return;
  }
  if (changer) {
    const bool answered = WaitPumping(m_hEvents[kEventPause], 400);
    m_bBusy = FALSE;
    // The event may be set although the cue failed. State 3 or 4 shows that, 4 being what Stop
    // leaves behind.
    if (!answered || m_nChangerState == 3 || m_nChangerState == 4) {
      m_changerLink.Stop(m_nChanger, 1);
      SendPlaySourceToMd();
      ResetToIdle();
      return;
    }
  } else {
    m_engine.Pause();
    m_changerLink.SendEventToMd(mdplayer::kBarEventCued, mdplayer::kBarEventValue);
  }
  SetPlayState(kStatePaused);
  DWORD length = item->m_dwLength;
  if (!length) m_engine.GetLength(&length);
  SetSliderRange(length);
  m_titleDisplay.SetTitle(m_queue.GetTitle());
}

void COrvexDlg::TogglePause() {
  const int state = PlayState();
  int next = state;
  if (state == kStatePlaying) {
    m_engine.Pause();
    next = kStatePaused;
  } else if (state == kStatePaused) {
    // As in Play, an engine that is no longer paused cannot resume, so the item starts again from
    // the beginning.
    if (m_engine.GetPlayState() != CPlayEngine::kPaused) {
      SetPlayState(kStateStopped);
      Play(0);
      return;
    }
    CPlayItem* item = m_queue.GetCurrentItem();
    if (!item || !m_engine.Play(item->m_nSpan, 0)) {
      // The state stays paused after a failed resume.
      ReportPlayError();
      return;
    }
    next = kStatePlaying;
  } else {
    // Stopped, idle, winding and taken states ignore the command.
    return;
  }
  SetPlayState(next);
}

// ---- Fast forward and rewind -------------------------------------------------------------

void COrvexDlg::FastStart(bool forward) {
  SetButtonSkinState(m_skinCookies[forward ? kCookieFF : kCookieRew], 2);
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  // A changer winds by itself until FastEnd sends it a play command. A CD is only paused, because
  // Tick works out its target; other devices take their first step at once.
  if (item->m_strDevice == "changer") {
    if (forward)
      m_changerLink.FF(m_nChanger, 1);
    else
      m_changerLink.REW(m_nChanger, 1);
  } else {
    if (item->m_strDevice == "cdaudio")
      m_engine.Pause();
    else if (forward)
      m_engine.StepForward(1);
    else
      m_engine.StepBack(1);
    // The count Tick adds to; starting at 1, it begins with the smallest step of the ladder.
    Transport().seekSteps = 1;
  }
  SetPlayState(forward ? kStateFF : kStateRew);
}

void COrvexDlg::FastEnd(bool forward) {
  SetButtonSkinState(m_skinCookies[forward ? kCookieFF : kCookieRew], 1);
  SetPlayState(kStatePlaying);
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  BOOL started = TRUE;
  if (item->m_strDevice == "changer") {
    m_changerLink.Play(m_nChanger, 0, 0);
  } else {
    m_engine.Pause();
    // A CD stood still during the winding and now plays from the target Tick worked out last.
    // Other devices have moved already and play from where they are.
    if (item->m_strDevice == "cdaudio")
      started = m_engine.PlayRange(Transport().seekTarget, item->m_dwLength);
    else
      started = m_engine.Play(item->m_nSpan, 0);
  }
  if (!started) ReportPlayError();
}

LRESULT COrvexDlg::OnOwnFF(WPARAM, LPARAM) {
  DebugBox("FF");
  const int state = PlayState();
  // The range test relies on stopped, playing, paused, FF and rewind having neighbouring values.
  // Recording and an active DVD player block the key.
  if (state < kStateStopped || state > kStateRew || IsRecording() || m_pNotifier->m_nDvd) return 0;
  if (state == kStateStopped || state == kStatePaused)
    Play(0);
  else if (state == kStatePlaying)
    Next();
  return 0;
}

LRESULT COrvexDlg::OnOwnRew(WPARAM, LPARAM) {
  DebugBox("Rew");
  const int state = PlayState();
  if (state < kStateStopped || state > kStateRew || IsRecording() || m_pNotifier->m_nDvd) return 0;
  if (state == kStateStopped || state == kStatePaused) {
    Play(0);
  } else if (state == kStatePlaying) {
    DWORD position = 0;
    m_engine.GetPosition(&position);
    // Within the first two seconds the key goes to the item before; at 0:05 it restarts the
    // current one.
    if (WholeSeconds(position) < 2)
      Previous();
    else
      PrevOrRestart();
  }
  return 0;
}

LRESULT COrvexDlg::OnOwnFFLong(WPARAM, LPARAM) {
  DebugBox("FFLong");
  // Winding starts only from playing, which is also the state that FastEnd goes back to.
  if (PlayState() == kStatePlaying && !IsRecording() && !m_pNotifier->m_nDvd) FastStart(true);
  return 0;
}

LRESULT COrvexDlg::OnOwnRewLong(WPARAM, LPARAM) {
  DebugBox("RewLong");
  if (PlayState() == kStatePlaying && !IsRecording() && !m_pNotifier->m_nDvd) FastStart(false);
  return 0;
}

LRESULT COrvexDlg::OnOwnFFEnd(WPARAM, LPARAM) {
  // An end without a fast forward under way is ignored, so a release that comes late or twice does
  // nothing.
  if (PlayState() == kStateFF && !IsRecording() && !m_pNotifier->m_nDvd) FastEnd(true);
  return 0;
}

LRESULT COrvexDlg::OnOwnRewEnd(WPARAM, LPARAM) {
  if (PlayState() == kStateRew && !IsRecording() && !m_pNotifier->m_nDvd) FastEnd(false);
  return 0;
}

LRESULT COrvexDlg::OnOwnStop(WPARAM, LPARAM) {
  DebugBox("STOP");
  if (PlayState() == kStatePlaying || PlayState() == kStatePaused) OnStopCommand();
  return 0;
}

// ---- Buttons -------------------------------------------------------------------------------

void COrvexDlg::OnPlayClicked() {
  m_pNotifier->Notify();
  OnPlayButton();
}

void COrvexDlg::OnStopClicked() {
  OnStopCommand();
  m_engine.SetAnalyzerHold(0);
}

void COrvexDlg::OnNextClicked() { Next(); }
void COrvexDlg::OnPrevClicked() { PrevOrRestart(); }
void COrvexDlg::OnPauseClicked() { TogglePause(); }

void COrvexDlg::OnTransportPressed(UINT id) {
  // An ID that is not listed falls to PREV. Look 2 is the pressed one, and OnTransportReleased
  // sets 1.
  const int slot = id == kStop    ? kCookieStop
                   : id == kPlay  ? kCookiePlay
                   : id == kNext  ? kCookieNext
                   : id == kPause ? kCookiePause
                                  : kCookiePrev;
  SetButtonSkinState(m_skinCookies[static_cast<size_t>(slot)], 2);
}

void COrvexDlg::OnTransportReleased(UINT id) {
  if (id == kPlay) return;  // PLAY keeps its look until the state changes
  const int slot = id == kStop    ? kCookieStop
                   : id == kNext  ? kCookieNext
                   : id == kPause ? kCookiePause
                                  : kCookiePrev;
  SetButtonSkinState(m_skinCookies[static_cast<size_t>(slot)], 1);
}

// ---- Moves ----------------------------------------------------------------------------------

void COrvexDlg::Next() {
  // Moves one item on and starts it if the bar was playing. A call that comes in while another is
  // still starting an item only steps the queue and counts; the outer call then starts the item
  // reached. From item 3, two such calls lead to item 6, and 5 is never started.
  TransportState& t = Transport();
  if (!m_queue.GetCurrentItem() || m_bBusy) return;
  if (m_lastPackage.pending) {
    ResumePendingPackage();
    m_lastPackage.pending = FALSE;
  }
  CWaitCursor wait;
  if (PlayState() == kStateIdle) return;
  // The position of the item being left, kept for the history because the queue moves on before
  // the entry is written.
  int recorded = m_queue.GetCurrent();
  bool wrapped = false;
  if (m_queue.GetCurrent() >= m_queue.GetCount() - 1) {
    // After the last item only all repeat goes on. The played marks are cleared, and the item left
    // is the last one: with 10 items `recorded` is 9 and the history gets 10.
    if (m_nPlayMode != kModeAllRepeat) return;
    m_queue.Rewind();
    for (int i = 0; i < m_titleDisplay.TrackCount(); ++i) m_titleDisplay.SetPlayed(i, 0);
    recorded = m_queue.GetCount() - 1;
    wrapped = true;
  }
  if (m_nPlayMode == kModeShuffle) recorded = m_queue.GetIndexAt(recorded);
  if (!wrapped) {
    MarkPlayed(m_nPlayMode == kModeShuffle ? m_queue.GetIndexAt(m_queue.GetCurrent())
                                           : m_queue.GetCurrent());
  }
  CPlayItem* left = m_queue.GetCurrentItem();
  if (!wrapped) m_queue.Next();
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  switch (PlayState()) {
    case kStatePaused:
      // Moving on from a pause does not play: the device is closed and the bar becomes stopped.
      m_engine.Stop(0);
      m_engine.Close();
      m_engine.DestroyMovieWindow();
      SetPlayState(kStateStopped);
      [[fallthrough]];
    case kStateStopped:
    case kStateFF:
    // In these states only the title and the slider change to the new item.
    case kStateRew: ShowCurrentItem(item); return;
    default: break;
  }
  // Off during the change, or a tick could take the old device's position for the end of the new
  // item and move again.
  KillTimer(kPositionTimer);
  if (t.nextInProgress) {
    ++t.nextCount;
    return;
  }
  t.nextInProgress = TRUE;
  DWORD position = 0;
  // Read before the old play is stopped, for the history entry below.
  m_engine.GetPosition(&position);
  // Within one changer the device stays open and StartItem just opens the next disc or track.
  // Otherwise the old device is closed first, and a change between two changers gets an extra
  // second.
  if (!SameChanger(left, item)) {
    m_engine.Stop(1);
    m_engine.Close();
    if (BothChangers(left, item)) Sleep(1000);
  }
  AddPlayToHistory(m_queue.GetPackageId(), recorded + 1, t.playStart, t.startPosition, position);
  int result = StartItem(item);
  if (t.nextCount > 0) {
    m_bBusy = TRUE;
    CPlayItem* reached = m_queue.GetCurrentItem();
    // The first start has already switched to `item`, so the device it uses is what has to be
    // closed if the item reached lies elsewhere.
    if (!SameChanger(reached, item)) {
      m_engine.Stop(1);
      m_engine.Close();
      if (BothChangers(reached, item)) Sleep(2000);
    }
    result = StartItem(reached);
    m_bBusy = FALSE;
  }
  t.nextInProgress = FALSE;
  t.nextCount = 0;
  // StartItem answers 1 for playing, 0 for a failure and 2 for a play that was stopped on the way.
  // After 2 there is no report and the state stays as the stop left it.
  if (result == 0) {
    ReportPlayError();
    if (m_engine.IsChanger()) m_changerLink.RemoteOn(m_engine.GetChanger(), 0);
    SetPlayState(kStateStopped);
    RestartTimer();
    return;
  }
  if (result == 2) {
    if (m_engine.IsChanger()) m_changerLink.RemoteOn(m_engine.GetChanger(), 0);
    return;
  }
  SetPlayState(kStatePlaying);
  RestartTimer();
  ShowCurrentItem(m_queue.GetCurrentItem());
}

void COrvexDlg::Previous() {
  TransportState& t = Transport();
  if (m_bBusy) return;
  if (m_lastPackage.pending) {
    ResumePendingPackage();
    m_lastPackage.pending = FALSE;
  }
  // There is no step back from the first item, not even in all repeat.
  if (PlayState() == kStateIdle || m_queue.GetCurrent() <= 0 || !m_queue.GetCurrentItem()) return;
  CWaitCursor wait;
  CPlayItem* left = m_queue.GetCurrentItem();
  m_queue.Prev();
  const int stepped = m_queue.GetCurrent();
  // The item stepped back to will be heard again, so its mark and its share of the played time are
  // taken away.
  m_titleDisplay.SetPlayed(m_nPlayMode == kModeShuffle ? m_queue.GetIndexAt(stepped) : stepped, 0);
  m_timeDisplay.SetPackagePlayed(m_titleDisplay.GetPlayedSeconds());
  CPlayItem* item = m_queue.GetCurrentItem();
  switch (PlayState()) {
    case kStatePaused:
      m_engine.Stop(0);
      m_engine.Close();
      if (m_engine.IsMovie()) m_engine.DestroyMovieWindow();
      SetPlayState(kStateStopped);
      [[fallthrough]];
    case kStateStopped:
    case kStateFF:
    case kStateRew: ShowCurrentItem(item); return;
    default: break;
  }
  KillTimer(kPositionTimer);
  // Repeated calls are gathered as in Next: they step the queue and count, and the outer call
  // starts the item reached.
  if (t.prevInProgress) {
    ++t.prevCount;
    return;
  }
  t.prevInProgress = TRUE;
  // One changer is stopped lightly and stays in use, two changers get a pause between them, and
  // any other change closes the device.
  if (SameChanger(left, item)) {
    m_engine.Stop(0);
  } else if (BothChangers(left, item)) {
    m_engine.Stop(1);
    Sleep(1000);
  } else {
    m_engine.Stop(1);
    m_engine.Close();
  }
  int result = StartItemBack(item);
  if (t.prevCount > 0) {
    m_bBusy = TRUE;
    CPlayItem* reached = m_queue.GetCurrentItem();
    if (!SameChanger(reached, item)) {
      m_engine.Stop(1);
      m_engine.Close();
      Sleep(2000);
    }
    result = StartItemBack(reached);
    m_bBusy = FALSE;
  }
  t.prevInProgress = FALSE;
  t.prevCount = 0;
  if (result == 0) {
    ReportPlayError();
    if (m_engine.IsChanger()) m_changerLink.RemoteOn(m_engine.GetChanger(), 0);
    SetPlayState(kStateStopped);
    RestartTimer();
    return;
  }
  if (result == 2) {
    if (m_engine.IsChanger()) m_changerLink.RemoteOn(m_engine.GetChanger(), 0);
    return;
  }
  SetPlayState(kStatePlaying);
  RestartTimer();
  ShowCurrentItem(m_queue.GetCurrentItem());
}

void COrvexDlg::PrevOrRestart() {
  TransportState& t = Transport();
  CWaitCursor wait;
  const int state = PlayState();
  if (state == kStateIdle) return;
  // With nothing playing there is nothing to restart, so these states step back. A paused first
  // item has none before it and goes on below.
  if (state == kStateTaken || state == kStateStopped || t.prevInProgress ||
      (state == kStatePaused && m_queue.GetIndexAt(m_queue.GetCurrent()) != 0)) {
    Previous();
    return;
  }
  DWORD position = 0;
  m_engine.GetPosition(&position);
  // Less than a second has played, so a restart would change nothing and the key means the item
  // before.
  if (PackedMinutes(position) == 0 && PackedSeconds(position) == 0) {
    Previous();
    return;
  }
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return;
  }
  if (item->m_strDevice == "changer" || item->m_strDevice == "cdaudio") {
    const uint64_t now = TickCount();
    // A second press within two seconds steps back. At 0:45 the first press restarts the track;
    // the next, 1.5 seconds later, goes to the track before.
    const bool quick = now - t.lastRestartPress < 2000;
    t.lastRestartPress = now;
    if (quick) {
      Previous();
      return;
    }
  }
  // Each kind gets to its start in its own way: a CD is closed and opened again at the track, a
  // changer is stopped, and the rest are stopped and set to second 0.
  if (m_engine.IsCdAudio()) {
    m_engine.Close();
    if (!m_engine.Open(item->m_strPath, item->m_strDevice, item->m_nTrack, 0, m_hWnd)) {
      ReportPlayError();
      return;
    }
  } else if (m_engine.IsChanger()) {
    m_engine.Stop(0);
  } else {
    m_engine.Stop(1);
    m_engine.SeekToSecond(0);
  }
  // The broken-off play gets its own history entry with the position read before the stop;
  // playStart is renewed only after it.
  AddPlayToHistory(m_queue.GetPackageId(), OrderOfPosition(m_queue.GetCurrent()), t.playStart,
                   t.startPosition, position);
  if (!m_engine.Play(item->m_nSpan, 0)) {
    ReportPlayError();
    return;
  }
  SetPlayState(kStatePlaying);
  t.playStart = Now();
  t.startPosition = 0;
  m_titleDisplay.SetTitle(item->m_strName);
}

// Returns 1 when the item plays, 0 when it could not be opened or started, and 2 when the play was
// stopped meanwhile. Next depends on these values.
int COrvexDlg::StartItem(CPlayItem* item) {
  TransportState& t = Transport();
  if (!item) return 0;
  // Keeps the place of the old movie window before removing it, so a movie that follows another
  // opens in the same place.
  RememberMovieWindow();
  if (item->m_strDevice == "movie") {
    if (m_bMovieValid) {
      CPoint at = m_ptMovie;
      if (!MonitorFromPoint(at, MONITOR_DEFAULTTONULL)) at = CPoint(64, 64);
      m_engine.SetFramePosition(at.x, at.y);
      m_bMovieValid = FALSE;
    }
    Sleep(500);
    m_engine.ShowPane();
    Sleep(500);
    m_engine.SetOwner(m_hWnd);
    if (!m_engine.Open(item->m_strPath, item->m_strDevice)) {
      m_engine.Close();
      m_engine.DestroyMovieWindow();
      return 0;
    }
  } else {
    const BOOL opened =
        m_engine.Open(item->m_strPath, item->m_strDevice, item->m_nTrack, item->m_nDisc, m_hWnd);
    // A stop that came while Open ran wins: the item is not started, and 2 keeps Next from
    // reporting an error.
    if (PlayState() == kStateStopped) return 2;
    if (m_engine.IsChanger()) m_nChanger = m_engine.GetChanger();
    if (!opened) {
      m_engine.Close();
      return 0;
    }
  }
  RestartTimer();
  t.playStart = Now();
  t.startPosition = 0;
  t.currentTrack = item->m_nTrack;
  const bool changer = m_engine.IsChanger();
  if (changer) {
    // Reset before Play for the same reason as in OpenAndStart: the answer may come early.
    ResetEvent(m_hEvents[kEventPlaying]);
    m_bPlayingAnswer = FALSE;
  }
  if (!m_engine.Play(item->m_nSpan, 0)) {
    ::MessageBox(m_hWnd, LoadText(kStringUnableToPlay), kProgramName, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (changer) {
    // A track end left over from the item before must not count as the end of this one.
    t.changerTrackEvent2 = FALSE;
    // Keeps Next, Previous and the play button out while the answer is awaited.
    m_bBusy = TRUE;
    const bool answered = WaitPumping(m_hEvents[kEventPlaying], 400) && m_bPlayingAnswer;
    m_bBusy = FALSE;
    if (!answered) {
      // Stop leaves the timer alone here, since the Next around this call is still in progress.
      Stop();
      return 2;
    }
  }
  return 1;
}

// The counterpart of StartItem for Previous, with the same results. It writes the history entry
// itself, whereas Next writes its own before it calls StartItem.
int COrvexDlg::StartItemBack(CPlayItem* item) {
  TransportState& t = Transport();
  if (!item) return 0;
  // The entry is the play that ended: its order is the item that was playing (the one
  // after the current position, which has stepped back already).
  DWORD position = 0;
  m_engine.GetPosition(&position);
  // With position 4 playing, the queue already stands at 3, so 3 + 1 gives position 4 and, without
  // shuffle, order 5.
  AddPlayToHistory(m_queue.GetPackageId(), OrderOfPosition(m_queue.GetCurrent() + 1), t.playStart,
                   t.startPosition, position);
  RememberMovieWindow();
  if (item->m_strDevice == "movie") {
    if (m_bMovieValid) {
      CPoint at = m_ptMovie;
      if (!MonitorFromPoint(at, MONITOR_DEFAULTTONULL)) at = CPoint(64, 64);
      m_engine.SetFramePosition(at.x, at.y);
      m_bMovieValid = FALSE;
    }
    m_engine.ShowPane();
    m_engine.SetOwner(m_hWnd);
    if (!m_engine.Open(item->m_strPath, item->m_strDevice)) {
      m_engine.Close();
      m_engine.DestroyMovieWindow();
      return 0;
    }
  } else {
    const BOOL opened =
        m_engine.Open(item->m_strPath, item->m_strDevice, item->m_nTrack, item->m_nDisc, m_hWnd);
    // As in StartItem, a stop during Open ends the start without an error.
    if (PlayState() == kStateStopped) return 2;
    if (m_engine.IsChanger()) m_nChanger = m_engine.GetChanger();
    if (!opened) {
      m_engine.Close();
      return 0;
    }
  }
  RestartTimer();
  t.playStart = Now();
  t.startPosition = 0;
  Sleep(1000);
  t.currentTrack = item->m_nTrack;
  const bool changer = m_engine.IsChanger();
  if (changer) {
    ResetEvent(m_hEvents[kEventPlaying]);
    m_bPlayingAnswer = FALSE;
  }
  if (!m_engine.Play(item->m_nSpan, 0)) {
    ReportPlayError();
    return 0;
  }
  if (changer) {
    t.changerTrackEvent2 = FALSE;
    m_bBusy = TRUE;
    // A wait ended by SignalChangerWaits leaves the flag FALSE, so it counts as unanswered and the
    // bar stops.
    const bool answered = WaitPumping(m_hEvents[kEventPlaying], 400) && m_bPlayingAnswer;
    m_bBusy = FALSE;
    if (!answered) {
      Stop();
      return 2;
    }
  }
  return 1;
}
