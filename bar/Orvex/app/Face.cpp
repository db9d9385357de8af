// The bar's small buttons and menus: the volume steps and the muting, the volume panel,
// the time display's modes, the play modes, the buttons of the simple bar and the
// notice of the bar's icon.
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "platform/controls/menu.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

constexpr UINT kMenuTimeDisplay = 362, kMenuPlayMode = 363;

void ShowControl(HWND dialog, int id, bool on) {
  if (HWND control = ::GetDlgItem(dialog, id)) ::ShowWindow(control, on ? SW_SHOW : SW_HIDE);
}

// Shows the popup of menu `id` at the cursor with the entry at `checked` ticked and the
// entries `grey` greyed; the chosen command reaches the bar as WM_COMMAND.
void TrackMenu(HWND owner, UINT id, int checked, std::initializer_list<UINT> grey) {
  HMENU menu = LoadMenu(kModule, id);
  if (!menu) return;
  if (HMENU popup = GetSubMenu(menu, 0)) {
    CheckMenuItem(popup, static_cast<UINT>(checked), MF_BYPOSITION | MF_CHECKED);
    for (UINT command : grey) EnableMenuItem(popup, command, MF_BYCOMMAND | MF_GRAYED);
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
  }
  DestroyMenu(menu);
}

}  // namespace

// ---- Volume and muting --------------------------------------------------------------------

int COrvexDlg::ToggleMute() {
  BOOL muted = FALSE;
  if (!m_levelDisplay.GetMute(&muted)) return 0;
  if (!m_levelDisplay.SetMute(muted ? 0 : 1)) return 0;
  if (m_dwSkinCookie) m_bitmapButtons.Invoke2OneB(m_dwSkinCookie, muted ? 1 : 2);
  return 1;
}

// The level display takes the place of the play-mode icon (and, in the simple bar, of the
// time display) while it shows the volume.
void COrvexDlg::OnVolumeButton(UINT id) {
  ShowControl(m_hWnd, kPlayModeDisplay, false);
  if (m_nBarMode == 0) ShowControl(m_hWnd, kTimeDisplay, false);
  ShowControl(m_hWnd, kLevelDisplay, true);
  if (id == kVolUp)
    m_levelDisplay.VolumeUp();
  else
    m_levelDisplay.VolumeDown();
}

LRESULT COrvexDlg::OnLevelCleared(WPARAM, LPARAM) {
  ShowControl(m_hWnd, kLevelDisplay, false);
  ShowControl(m_hWnd, kTimeDisplay, true);
  ShowControl(m_hWnd, kPlayModeDisplay, true);
  return 0;
}

LRESULT COrvexDlg::OnMixerControlChange(WPARAM, LPARAM) {
  BOOL muted = FALSE;
  if (m_levelDisplay.GetMute(&muted) && m_dwSkinCookie)
    m_bitmapButtons.Invoke2OneB(m_dwSkinCookie, muted ? 2 : 1);
  return 0;
}

void COrvexDlg::OnMutingClicked() { ToggleMute(); }

void COrvexDlg::OnVolClicked() { m_levelPanel.fShow(); }

// ---- Time display -------------------------------------------------------------------------

void COrvexDlg::OnTimeMenu() {
  const bool taken = PlayState() == kStateTaken;
  TrackMenu(m_hWnd, kMenuTimeDisplay, m_timeDisplay.GetMode(),
            taken ? std::initializer_list<UINT>{kCmdPackageElapsed, kCmdPackageRemain}
                  : std::initializer_list<UINT>{});
}

void COrvexDlg::OnTimeMode(UINT id) {
  m_timeDisplay.SetMode(static_cast<int>(id - kCmdContentElapsed));
  m_timeDisplay.SetPosition(m_timeDisplay.GetPosition());
}

void COrvexDlg::OnTimeDisplayClicked() {
  const int modes = PlayState() == kStateTaken ? 2 : 4;
  m_timeDisplay.SetMode((m_timeDisplay.GetMode() + 1) % modes);
  m_timeDisplay.SetPosition(m_timeDisplay.GetPosition());
}

// ---- Play modes ---------------------------------------------------------------------------

void COrvexDlg::OnPlayModeMenu() {
  const bool taken = PlayState() == kStateTaken;
  TrackMenu(m_hWnd, kMenuPlayMode, std::clamp(m_nPlayMode, 0, 3),
            taken ? std::initializer_list<UINT>{kCmdAllRepeat, kCmdSingleRepeat, kCmdShuffle}
                  : std::initializer_list<UINT>{});
}

// Shuffles the queue: the current item first while something plays or pauses, everything
// otherwise; the played marks start again.
void COrvexDlg::ShuffleQueue() {
  const int state = PlayState();
  const bool keep = state == kStatePlaying || state == kStatePaused;
  m_queue.Shuffle(keep ? m_queue.GetIndexAt(m_queue.GetCurrent()) : -1);
  m_titleDisplay.ClearPlayed();
  m_queue.SetCurrent(0);
}

void COrvexDlg::OnPlayModeCommand(UINT id) {
  if (id == kCmdShuffle) {
    if (m_nPlayMode == kModeShuffle) return;
    m_nPlayMode = kModeShuffle;
    m_playModeIcon.SetShuffle();
    ShuffleQueue();
    CPlayItem* item = m_queue.GetCurrentItem();
    if (!item) {
      ResetToIdle();
      Stop();
      return;
    }
    Transport().currentTrack = item->m_nTrack;
  } else {
    SetNormalPlayMode();
    if (id == kCmdAllRepeat) {
      m_nPlayMode = kModeAllRepeat;
      m_playModeIcon.SetAllRepeat();
    } else if (id == kCmdSingleRepeat) {
      m_nPlayMode = kModeSingleRepeat;
      m_playModeIcon.SetSingleRepeat();
    }
  }
  m_timeDisplay.SetPackagePlayed(m_titleDisplay.GetPlayedSeconds());
}

void COrvexDlg::CyclePlayMode() {
  const int state = PlayState();
  if (state == kStateIdle) return;
  if (state == kStateTaken) {
    m_nPlayMode = kModeNormal;
    m_playModeIcon.SetNormal();
    return;
  }
  KillTimer(kPositionTimer);
  switch (m_nPlayMode) {
    case kModeNormal:
    case kModeOnce:
      m_nPlayMode = kModeAllRepeat;
      m_playModeIcon.SetAllRepeat();
      break;
    case kModeAllRepeat:
      m_nPlayMode = kModeSingleRepeat;
      m_playModeIcon.SetSingleRepeat();
      break;
    case kModeSingleRepeat: {
      m_nPlayMode = kModeShuffle;
      m_playModeIcon.SetShuffle();
      ShuffleQueue();
      if (CPlayItem* item = m_queue.GetCurrentItem())
        Transport().currentTrack = item->m_nTrack;
      else
        ResetToIdle();
      break;
    }
    default: SetNormalPlayMode();
  }
  RestartTimer();
}

// ---- The simple bar's own buttons, the icon's notice ------------------------------------------

void COrvexDlg::OnMinimizeClicked() { ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void COrvexDlg::OnCloseClicked() { ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

void COrvexDlg::OnToggleBarMode() { SetBarMode(m_nBarMode ? 0 : 1); }

LRESULT COrvexDlg::OnIconNotify(WPARAM w, LPARAM l) {
  if (w == 102 && (l == WM_LBUTTONDOWN || l == WM_RBUTTONDOWN)) {
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hWnd);
  }
  return 0;
}
