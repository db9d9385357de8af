// The player's menus: the context, CONFIG and TIME menus composed from the window's state,
// the system menu, and what their items open (the About box, the disc's properties, the
// option window, the effect window, always on top, the marker, help).
#include "PlayerMenus.h"

#include <functional>

#include "ClipTheaterApp.h"
#include "ClipTheaterDlg.h"
#include "Geometry.h"
#include "PlayerLook.h"
#include "PlayerSettings.h"
#include "common/RegistryKey.h"
#include "options/PrefsSheet.h"
#include "outside/MarkerGate.h"
#include "platform/classlib/menu.h"
#include "platform/controls/menu.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "video/DgvCtrl.h"
#include "video/PlayItem.h"
#include "video/VcdCtrl.h"

namespace cliptheater {

namespace {

// Popup `which` of menu 132, taken out of the menu that holds it.
HMENU Load(PlayerMenu which) {
  HMENU bar = LoadMenu(kModule, kMenus);
  if (!bar) return CreatePopupMenu();
  HMENU popup = GetSubMenu(bar, static_cast<int>(which));
  RemoveMenu(bar, static_cast<UINT>(which), MF_BYPOSITION);
  DestroyMenu(bar);
  return popup ? popup : CreatePopupMenu();
}

bool Topmost() {
  BYTE geometry[48] = {};
  CRegistryKey orvex(kZentaroMaker, "Zentaro", "Orvex");
  if (!orvex.ReadBinary("Geometry", geometry, 48)) return false;
  return geometry[12] == 1;
}

void Check(HMENU m, UINT id, bool on) {
  CheckMenuItem(m, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}
void Gray(HMENU m, UINT id, bool gray) {
  EnableMenuItem(m, id, MF_BYCOMMAND | (gray ? MF_GRAYED : MF_ENABLED));
}

// The items both the context and the CONFIG menu carry, by their ids in that menu.
void ComposeSettings(HMENU m, UINT options, UINT topmost, UINT marker, UINT effects,
                     const MenuState& s) {
  Check(m, options, false);
  Check(m, topmost, Topmost());
  DWORD v = 0;
  CRegistryKey orvex(kZentaroMaker, "Zentaro", "Orvex");
  Check(m, marker, orvex.ReadDword("iWLX", v) && v != 0);
  DWORD effects_on = 0;
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex\\VideoWindow")
      .ReadDword("enable_effects", effects_on);
  Gray(m, effects, s.audio_only_or_no_player);
  Check(m, effects, effects_on == 1);
  DWORD quorvel = 0;
  if (CRegistryKey(kZentaroMaker, "Zentaro", "general")
          .ReadMachineDword("EnableQuorvel", quorvel) &&
      quorvel != 1)
    RemoveMenu(m, marker, MF_BYCOMMAND);
}

}  // namespace

HMENU ComposePlayerMenu(PlayerMenu which, const MenuState& s) {
  HMENU m = Load(which);
  if (which == PlayerMenu::Time) {
    Check(m, kCmdElapsed, !s.remaining_time);
    Check(m, kCmdRemaining, s.remaining_time);
    return m;
  }
  if (which == PlayerMenu::Config) {
    ComposeSettings(m, kCmdOptions2, kCmdTopmost2, kCmdMarker2, kCmdEffects2, s);
    return m;
  }
  if (s.standard_size) RemoveMenu(m, kCmdStandardSize, MF_BYCOMMAND);
  if (s.zoomed) {
    for (UINT id :
         {UINT(kCmdAspect43), UINT(kCmdAspect169), UINT(kCmdFullMode), UINT(kCmdSimpleMode)})
      RemoveMenu(m, id, MF_BYCOMMAND);
  } else {
    RemoveMenu(m, kCmdRestore, MF_BYCOMMAND);
    RemoveMenu(m, s.full_mode ? kCmdFullMode : kCmdSimpleMode, MF_BYCOMMAND);
  }
  ComposeSettings(m, kCmdOptions, kCmdTopmost, kCmdMarker, kCmdEffects, s);
  Gray(m, kCmdPrevious, !s.can_previous);
  Gray(m, kCmdNext, !s.can_next);
  return m;
}

}  // namespace cliptheater

using namespace cliptheater;

namespace {

constexpr unsigned kCannotOpen = 106;  // "Cannot open Video CD."

// A dialog of the program's templates whose controls `fill` sets when it opens.
class CFilledDlg : public CDialog {
 public:
  CFilledDlg(UINT id, HWND parent, std::function<void(CFilledDlg&)> fill)
      : CDialog(kModule, id, parent), m_fill(std::move(fill)) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_fill(*this);
    return TRUE;
  }

 private:
  std::function<void(CFilledDlg&)> m_fill;
};

// The program icon in the static control `id`.
void PutIcon(CDialog& dlg, int id) {
  if (HICON icon = static_cast<HICON>(
          LoadImage(kModule, MAKEINTRESOURCE(kIconMain), IMAGE_ICON, 32, 32, LR_SHARED)))
    dlg.SendDlgItemMessage(id, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

}  // namespace

namespace cliptheater {

void ShowAbout(HWND owner) {
  CFilledDlg about(kAboutTemplate, owner, [](CFilledDlg& d) { PutIcon(d, kAboutIcon); });
  about.DoModal();
}

}  // namespace cliptheater

void CClipTheaterDlg::ShowMenu(int which, POINT screen) {
  MenuState state;
  state.standard_size = m_rcSaved.right - m_rcSaved.left == kStandardWidth &&
                        m_rcSaved.bottom - m_rcSaved.top == kStandardHeight;
  state.zoomed = m_bZoom;
  state.full_mode = m_bFullMode;
  CVcdCtrl* engine = m_pController->GetEngine();
  state.audio_only_or_no_player = m_pController->IsAudioOnly() || !engine || !engine->GetDgvCtrl();
  state.can_previous = engine && engine->CanTransit(kTransPrev);
  state.can_next = engine && engine->CanTransit(kTransNext);
  state.remaining_time = m_bRemaining;
  HMENU menu = ComposePlayerMenu(static_cast<PlayerMenu>(which), state);
  ::TrackPopupMenu(menu, which == 0 ? TPM_RIGHTBUTTON : 0, screen.x, screen.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

// The context menu over the client area; elsewhere (the caption, the keyboard) the
// window's own.
void CClipTheaterDlg::OnContextMenu(CWnd*, CPoint at) {
  POINT client = at;
  ::ScreenToClient(m_hWnd, &client);
  if ((at.x == -1 && at.y == -1) || client.x < 0 || client.y < 0) {
    Default();
    return;
  }
  ShowMenu(0, at);
}

// The system menu offers what the window can do in its state: minimised, it can be
// restored or zoomed; zoomed, restored or minimised; otherwise all but Restore.
void CClipTheaterDlg::OnInitMenuPopup(CMenu* popup, UINT, BOOL system) {
  if (!system) {
    Default();
    return;
  }
  HMENU menu = popup ? popup->m_hMenu : nullptr;
  const bool iconic = ::IsIconic(m_hWnd), zoomed = !iconic && m_bZoom;
  auto item = [&](UINT command, bool on) {
    ::EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  item(SC_RESTORE, iconic || zoomed);
  item(SC_MAXIMIZE, !zoomed);
  item(SC_MINIMIZE, !iconic);
  item(SC_MOVE, !iconic && !zoomed);
  item(SC_SIZE, !iconic && !zoomed);
}

// The system menu's About item; maximising and restoring zoom the picture.
void CClipTheaterDlg::OnSysCommand(UINT id, LPARAM) {
  if ((id & 0xFFF0) == kSysCmdAbout) {
    ShowAbout(m_hWnd);
    return;
  }
  if ((id & 0xFFF0) == SC_MAXIMIZE && !::IsIconic(m_hWnd)) {
    ToggleZoom();
    return;
  }
  if ((id & 0xFFF0) == SC_RESTORE && m_bZoom && !::IsIconic(m_hWnd)) {
    ToggleZoom();
    return;
  }
  Default();
}

void CClipTheaterDlg::OnSettingsMenu() {
  POINT at{0, 0};
  ::GetCursorPos(&at);
  ShowMenu(1, at);
}

void CClipTheaterDlg::OnTimeMenu() {
  POINT at{0, 0};
  ::GetCursorPos(&at);
  ShowMenu(2, at);
}

void CClipTheaterDlg::OnCmdElapsed() { m_bRemaining = FALSE; }

void CClipTheaterDlg::OnCmdRemaining() { m_bRemaining = TRUE; }

void CClipTheaterDlg::OnHelp() { ShowHelp(m_hWnd); }

void CClipTheaterDlg::OnAbout() { ShowAbout(m_hWnd); }

void CClipTheaterDlg::OnExit() { PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }

// The effect window, for a picture.
void CClipTheaterDlg::OnEffects() {
  CVcdCtrl* engine = m_pController->GetEngine();
  CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr;
  if (player && !m_pController->IsAudioOnly()) player->ShowFxPane();
}

// The option window with the picture quality page.
void CClipTheaterDlg::OnOptions() {
  if (!m_pOptions) m_pOptions = std::make_unique<COptionDlg>();
  m_pOptions->Create(this, 5);
}

LRESULT CClipTheaterDlg::OnOptionsModified(WPARAM button, LPARAM) {
  if (button != 1) ApplyVideoSettings();  // OK or Apply; Cancel changed nothing
  return 0;
}

// The disc's properties, read from the disc when no disc is open.
void CClipTheaterDlg::OnDiscProperty() {
  if (!m_pController->GetEngine()) {
    if (!m_discInfo.Load(m_strDrive)) {
      MessageBox(LoadText(kCannotOpen), nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    m_wVersion = m_discInfo.GetVersion();
    m_strAlbum = m_discInfo.GetAlbumId();
    m_dwTotalBytes = m_discInfo.GetTotalBytes();
    m_dwTracks = m_discInfo.GetTrackFiles();
  }
  CFilledDlg property(kPropertyTemplate, m_hWnd, [this](CFilledDlg& d) {
    PutIcon(d, kPropertyIcon);
    d.SetDlgItemText(kPropertyAlbum, m_strAlbum);
    d.SetDlgItemText(kPropertyTypeLabel, LoadText(123));
    d.SetDlgItemText(kPropertyTracksLabel, LoadText(125));
    d.SetDlgItemText(kPropertySizeLabel, LoadText(126));
    d.SetDlgItemText(kPropertyType, VersionText(m_wVersion));
    d.SetDlgItemText(kPropertyTracks,
                     CString::Formatted("%lu", static_cast<unsigned long>(m_dwTracks)));
    d.SetDlgItemText(kPropertySize,
                     CString::Formatted("%lu", static_cast<unsigned long>(m_dwTotalBytes)));
  });
  property.DoModal();
}

// "Geometry" byte 12 is the always-on-top setting; the current user's copy is made from the
// machine's when missing.
void CClipTheaterDlg::OnAlwaysOnTop() {
  BYTE geometry[48] = {};
  ReadGeometry(geometry);
  geometry[12] = geometry[12] == 1 ? 0 : 1;
  OrvexKey().WriteBinary("Geometry", geometry, 48);
  SetTopMost(geometry[12] == 1);
}

// After the option window stored its settings: the picture settings, the marker and
// always-on-top are read again. A still picture is stopped and paused again so that it
// shows the new settings at once.
void CClipTheaterDlg::ApplyVideoSettings() {
  CVcdCtrl* engine = m_pController->GetEngine();
  if (CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr) player->ApplyPictureSettings();
  m_dwMarkerWanted = ReadMarkerWanted();
  const unsigned status = m_pController->GetStatus();
  if (engine &&
      (status == CVcdPlayController::StatusPaused || status == CVcdPlayController::StatusIdle)) {
    engine->AMStop();
    engine->AMPause();
  }
  BYTE geometry[48] = {};
  ReadGeometry(geometry);
  SetTopMost(geometry[12] == 1);
  if (m_hWnd && m_pMarker) {
    if (m_dwMarkerWanted) {
      m_pMarker->GetMarkerMutex();
      if (m_pMarker->IsHoldMutex()) ::InvalidateRect(m_hWnd, nullptr, TRUE);
    } else {
      m_pMarker->ReleaseMarkerMutex();
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
  }
}

void CClipTheaterDlg::OnMarkerCommand() {
  DWORD wanted = 0;
  const DWORD now = OrvexKey().ReadDword("iWLX", wanted) ? 1 - (wanted ? 1 : 0) : 1;
  OrvexKey().WriteDword("iWLX", now);
  m_dwMarkerWanted = now;
  if (m_pMarker) {
    if (now) {
      m_pMarker->GetMarkerMutex();
      m_pMarker->IsHoldMutex();
    } else {
      m_pMarker->ReleaseMarkerMutex();
    }
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
