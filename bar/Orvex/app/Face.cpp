// The bar's small buttons and menus: the volume steps and the muting, the volume panel,
// the time display's modes, the play modes, the buttons of the simple bar and the
// notice of the bar's icon.
#include "BarLayout.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "common/RegistryKey.h"
#include "platform/controls/menu.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell/files.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"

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

// ---- The playlist window, the last package, the playback settings program
// ---------------------------

void COrvexDlg::OnOpenPlaylist() { ShowLibrary(m_queue.GetPackageId(), m_queue.GetCurrent() + 1); }

void COrvexDlg::OnResumeLastPackage() {
  m_lastPackage.pending = TRUE;
  ResumePendingPackage();
  SetPlayState(kStateStopped);
  Play(0);
}

// The playback settings program, found by its own "InstalledPath" under the machine's
// settings; nothing is said when it is not there.
void COrvexDlg::OnAvPlayerSetup() {
  char directory[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, directory);
  CString path;
  if (!CRegistryKey(kZentaroMaker, kZentaroFamily, "PlaybackPrefs")
           .ReadMachineString("InstalledPath", path) ||
      path.empty())
    return;
  ShellExecuteA(m_hWnd, nullptr, path.c_str(), nullptr, directory, SW_SHOWDEFAULT);
}

// ---- Skins, colours and the simple bar's background --------------------------------------------

void COrvexDlg::ApplySkinMode(LONG flags) {
  auto window = [this](int id) {
    return static_cast<LONG>(HandleToDword(::GetDlgItem(m_hWnd, id)));
  };
  struct Entry {
    int id;
    LONG flags, code;
    int cookie;  // a slot of m_skinCookies, -1 the shared scratch cookie
  };
  const LONG none = static_cast<LONG>(0x80000000u);
  const Entry entries[] = {
      {kStop, flags, 0x10004, kCookieStop},
      {kPlay, flags, 0x10001, kCookiePlay},
      {kPause, flags, 0x10002, kCookiePause},
      {kNext, flags, 0x20004, kCookieNext},
      {kPrev, flags, 0x20005, kCookiePrev},
      {kFF, flags, 0x20002, kCookieFF},
      {kRew, flags, 0x20003, kCookieRew},
      {kToFull, flags | 0x1020000, none, -1},
      {kClose, flags | 0x1040000, none, kCookieClose},
      {kMinimize, flags | 0x1010000, none, kCookieMinimize},
      {kMuting, flags, 0x60008, -1},
      {kVolDown, flags, 0x60005, -1},
      {kVolUp, flags, 0x60004, -1},
  };
  for (const Entry& e : entries) {
    LONG* cookie =
        e.cookie >= 0 ? &m_skinCookies[static_cast<size_t>(e.cookie)] : &m_nScratchCookie;
    m_skinButtons.Invoke1Five(window(e.id), e.flags, 0x400, 1, e.code, cookie);
  }
  m_skinAux.Invoke1FiveB(window(kVol), flags, 1, 0x50001, 0, &m_nScratchCookie);
}

void COrvexDlg::ApplyBarColours() {
  m_playModeIcon.SetBackColor(m_crPanelBack);
  m_playModeIcon.SetLitColor(m_crPanelLit);
  m_playModeIcon.SetUnlitColor(m_crPanelDim);
  m_timeDisplay.SetBackColor(m_crPanelBack);
  m_timeDisplay.SetTextColor(m_crPanelLit);
  m_titleDisplay.SetBackColor(m_crPanelBack);
  m_titleDisplay.SetLitColor(m_crPanelLit);
  m_titleDisplay.SetDimColor(m_crPanelDim);
  m_levelDisplay.SetColors(m_crPanelLit, m_crPanelDim, m_crPanelBack);
}

// The simple bar: its left end and a strip repeated along it from the bar's pictures (the
// one picture of the whole bar without the painter), a raised edge, and the display
// area's sunken frame.
void COrvexDlg::PaintSimpleBackground(HDC dc, COLORREF light, COLORREF shadow) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  auto* painter = reinterpret_cast<outside::uilibrary::IUIBitmapPainter*>(m_pFramePainter);
  if (painter && !m_bDebug) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 18, 48);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT end{0, 0, 17, 48};
    painter->DrawBitmap(memory, const_cast<char*>(kModule), kBitmapSimpleEnd, &end);
    BitBlt(dc, 0, 0, 17, 48, memory, 0, 0, SRCCOPY);
    const RECT strip{0, 0, 2, 48};
    painter->DrawBitmap(memory, const_cast<char*>(kModule), kBitmapSimpleStrip, &strip);
    for (int x = 17; x - 17 < client.right; x += 2)
      BitBlt(dc, x, 0, 2, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    auto line = [dc](COLORREF c, std::initializer_list<POINT> points) {
      HPEN pen = CreatePen(PS_SOLID, 1, c);
      HGDIOBJ previous = SelectObject(dc, pen);
      const POINT* p = points.begin();
      MoveToEx(dc, p->x, p->y, nullptr);
      for (++p; p != points.end(); ++p) LineTo(dc, p->x, p->y);
      SelectObject(dc, previous);
      DeleteObject(pen);
    };
    const LONG right = client.right - 1, bottom = client.bottom - 1;
    line(light, {{0, bottom}, {0, 0}, {right, 0}});
    line(shadow, {{0, bottom}, {right, bottom}, {right, -1}});
  } else if (HBITMAP whole = LoadBitmap(kModule, MAKEINTRESOURCE(kBitmapSimpleBar))) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, whole);
    BitBlt(dc, 0, 0, kSimpleWidth, kSimpleHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(whole);
  }
  if (m_pSkinObject) {
    const RECT area = DisplayArea(0);
    reinterpret_cast<outside::uilibrary::IUIFramePainter*>(m_pSkinObject)
        ->Paint(dc, outside::uilibrary::kFramePanel, outside::uilibrary::kFrameFlags, &area);
  }
}
