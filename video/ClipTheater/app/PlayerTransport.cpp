// The player window's transport: playing, pausing and stopping, the transport row's buttons,
// the keys, the position slider, the Menu, Scene and Audio boxes, the jog dial and the
// choice of drive.
#include <cstdlib>

#include "ClipTheaterDlg.h"
#include "DriveSelectDlg.h"
#include "Geometry.h"
#include "PlayerSettings.h"
#include "outside/SpinKnob.h"
#include "platform/classlib/controls.h"
#include "platform/kernel/library.h"
#include "platform/registry.h"
#include "platform/ui/pictures.h"
#include "platform/ui/scroll.h"
#include "video/DgvCtrl.h"
#include "video/PlayItem.h"
#include "video/VcdCtrl.h"

using namespace cliptheater;

namespace {

// Where the keypad shows, from the window's top-left corner.
constexpr POINT kKeypadOffset{380, 50};
constexpr unsigned kCannotOpen = 106;  // "Cannot open Video CD."

// The first of two digits typed on the numeric pad; one entry for the whole program.
int g_firstDigit = -1;
constexpr UINT kNumpad0 = 0x60;  // the numeric pad's 0; 1 to 9 follow

}  // namespace

void CClipTheaterDlg::OnPlayAction() {
  if (m_pController->GetStatus() != CVcdPlayController::StatusPlaying) SetLook(kPlay, 1);
  m_dwHeld &= ~1u;
  if (!m_pController->GetEngine()) {
    if (!m_discInfo.Load(m_strDrive)) return;
    m_wVersion = m_discInfo.GetVersion();
    m_strAlbum = m_discInfo.GetAlbumId();
    m_dwTotalBytes = m_discInfo.GetTotalBytes();
    m_dwTracks = m_discInfo.GetTrackFiles();
    if (!m_pController->Open(m_hWnd, m_strDrive)) {
      MessageBox(LoadText(kCannotOpen), nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    if (m_wVersion == 0x0200)
      m_pController->BuildSceneList();
    else
      m_pController->ClearLists();
    if (m_pController->Play(m_hWnd, m_strDrive)) PlaceVideo();
    return;
  }
  m_pController->Play(m_hWnd, m_strDrive);
}

void CClipTheaterDlg::OnPauseAction() {
  SetLook(kPause, 1);
  m_dwHeld &= ~2u;
  m_pController->Pause();
}

void CClipTheaterDlg::OnStopAction() {
  for (int id : {kStop, kPause, kPlay}) SetLook(id, 1);
  m_dwHeld &= ~4u;
  m_pController->Stop();
  m_pController->Close();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  m_pKeypad->DestroyWindow();
}

void CClipTheaterDlg::OnTransportClicked(UINT id) {
  OnTransportButton(static_cast<int>(id), BN_CLICKED);
}

void CClipTheaterDlg::OnTransportPressed(UINT id) {
  OnTransportButton(static_cast<int>(id), kButtonPressed);
}

void CClipTheaterDlg::OnTransportReleasedOutside(UINT id) {
  OnTransportButton(static_cast<int>(id), kButtonReleasedOutside);
}

// The transport buttons: pressed (16), let go outside (17), clicked (a release on the
// button, a key or an accelerator). A button let go outside still does its action.
void CClipTheaterDlg::OnTransportButton(int id, WORD code) {
  const bool press = code == cliptheater::kButtonPressed;
  const bool act = code == cliptheater::kButtonReleasedOutside || code == BN_CLICKED;
  if (!press && !act) return;
  // Pressed or clicked, the button lights; Play, Pause and Stop go back to normal in their
  // actions, the others when they act.
  if (code != cliptheater::kButtonReleasedOutside) SetLook(id, 2);
  if (act && id != kPlay && id != kPause && id != kStop) SetLook(id, 1);
  switch (id) {
    case kPlay:
      if (press) m_dwHeld |= 1u;
      if (act) OnPlayAction();
      break;
    case kPause:
      if (press) m_dwHeld |= 2u;
      if (act) OnPauseAction();
      break;
    case kStop:
      if (press) m_dwHeld |= 4u;
      if (act) OnStopAction();
      break;
    case kPrevious:
      if (act) m_pController->Previous();
      break;
    case kNext:
      if (act) m_pController->Next();
      break;
    case kReturn:
      if (act) m_pController->Return();
      break;
    case kRewind:
    case kForward:
      // held down it scans every tick; a click only flashes
      if (press) m_nScan = id == kRewind ? 1 : 2;
      if (act) m_nScan = 0;
      break;
    default: break;
  }
}

void CClipTheaterDlg::OnCmdPrevious() { m_pController->Previous(); }

void CClipTheaterDlg::OnCmdNext() { m_pController->Next(); }

void CClipTheaterDlg::OnKeyDown(UINT key, UINT, UINT) { OnKey(key); }

// Keys that reach the window itself: Page Up and Down, R, P and T, and two digits of the
// numeric pad for a menu number.
void CClipTheaterDlg::OnKey(UINT key) {
  if (key == VK_PRIOR) {
    m_pController->Previous();
  } else if (key == VK_NEXT) {
    m_pController->Next();
  } else if (GetKeyState(VK_CONTROL) >= 0 && (key == 'R' || key == 'P' || key == 'T')) {
    if (key == 'R') OnPlayAction();
    if (key == 'P') OnPauseAction();
    if (key == 'T') OnStopAction();
  } else if (key >= kNumpad0 && key <= kNumpad0 + 9) {
    const int d = static_cast<int>(key - kNumpad0);
    if (g_firstDigit < 0) {
      g_firstDigit = d;
      return;
    }
    const unsigned n = static_cast<unsigned>(g_firstDigit * 10 + d);
    g_firstDigit = -1;
    m_pKeypad->DestroyWindow();
    m_pController->SelectNumber(n);
  }
}

void CClipTheaterDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  const HWND from = bar ? bar->m_hWnd : nullptr;
  if (from == ::GetDlgItem(m_hWnd, kSlider))
    OnSlider(code, static_cast<int>(static_cast<short>(pos)));
}

void CClipTheaterDlg::OnSlider(UINT code, int pos) {
  auto* slider = GetDlgItemAs<CSliderCtrl>(kSlider);
  if (code == SB_PAGELEFT || code == SB_PAGERIGHT) {
    ScanStep(code == SB_PAGELEFT);
    return;
  }
  if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION) return;
  if (code == SB_THUMBTRACK) KillTimer(kTickTimer);
  DWORD len = 0, at = 0;
  m_pController->GetLength(&len);
  const BOOL have = m_pController->GetPosition(&at);
  const int total = static_cast<int>(((len >> 8) & 0xFF) * 60 + ((len >> 16) & 0xFF));
  int n = pos;
  if (code == SB_THUMBPOSITION) n = have ? (n > total ? total : n) : total;
  const int now = static_cast<int>(((at >> 8) & 0xFF) * 60 + ((at >> 16) & 0xFF));
  if (code == SB_THUMBPOSITION || (now > total ? total : now) != n) {
    m_pController->Pause();
    m_pController->Seek((at & 0xFF) | static_cast<DWORD>(n / 60) << 8 |
                        static_cast<DWORD>(n % 60) << 16);
    m_pController->Resume();
  }
  if (code == SB_THUMBPOSITION) SetTimer(kTickTimer, kTickMs);
  slider->SetPos(n);
}

void CClipTheaterDlg::ScanStep(bool rewind) {
  DWORD len = 0, at = 0;
  m_pController->GetLength(&len);
  const int total = static_cast<int>(((len >> 8) & 0xFF) * 60 + ((len >> 16) & 0xFF));
  if (total == 0) return;
  m_pController->Pause();
  if (!m_pController->GetPosition(&at)) at = len;
  int p = static_cast<int>(((at >> 8) & 0xFF) * 60 + ((at >> 16) & 0xFF));
  p = rewind ? (p - 3 < 1 ? 0 : p - 3) : (p + 3 > total ? total : p + 3);
  m_pController->Seek((at & 0xFF) | static_cast<DWORD>(p / 60) << 8 |
                      static_cast<DWORD>(p % 60) << 16 | (at & 0xFF000000));
  m_pController->Resume();
}

void CClipTheaterDlg::OnTick() {
  KillTimer(kTickTimer);
  m_pController->Tick();
  if (m_pController->GetStatus() != CVcdPlayController::StatusPaused)
    m_pController->ClockDown(kTickMs);
  if (!m_bZoom) UpdateStatusDisplay();
  if (m_nScan == 1 || m_nScan == 2) ScanStep(m_nScan == 1);
  RefillCombos();
  SetTimer(kTickTimer, kTickMs);
}

void CClipTheaterDlg::OnLButtonDown(UINT, CPoint point) { OnPictureClick(point); }

// A click on a hot spot selects it; elsewhere on the picture, the keypad follows unless a
// second click makes it a double click.
void CClipTheaterDlg::OnPictureClick(POINT p) {
  if (!m_pController->GetEngine()) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const POINT at = ToPicturePoint(p, client.right, client.bottom, m_bZoom);
  if (m_pController->IsOnHotSpot(at.x, at.y)) {
    m_pController->SelectHotSpot(at.x, at.y);
    return;
  }
  RECT picture = client;
  if (!m_bZoom) {
    picture.left += kFrameMargins.left;
    picture.top += kFrameMargins.top;
    picture.right -= kFrameMargins.right;
    picture.bottom -= kFrameMargins.bottom + (m_bFullMode ? kPanelHeight : 0);
  }
  if (p.x >= 0 && p.y >= 0 && p.x >= picture.left && p.x < picture.right && p.y >= picture.top &&
      p.y < picture.bottom)
    SetTimer(kKeypadTimer, GetDoubleClickTime() + 100);
}

void CClipTheaterDlg::OnKeypadDelay() {
  KillTimer(kKeypadTimer);
  if (m_wVersion != 0x0200 || m_pKeypad->IsShown()) return;
  m_pKeypad->SetParent(m_hWnd);
  m_pKeypad->ShowAt(kKeypadOffset.x, kKeypadOffset.y);
  CVcdCtrl* engine = m_pController->GetEngine();
  m_pKeypad->EnableReturn(engine && engine->CanTransit(kTransReturn));
  PlaceVideo();
}

// Enter selects the number typed in the box edited last.
void CClipTheaterDlg::OnOK() {
  if (m_bMenuEdited) {
    if (int n = NumberIn(kMenuCombo); n > 0) m_pController->SelectNumber(static_cast<unsigned>(n));
    return;
  }
  if (int n = NumberIn(kSceneCombo); n > 0) m_pController->SelectScene(static_cast<WORD>(n));
  GetDlgItemAs<CComboBox>(kSceneCombo)->SetCurSel(-1);
}

// Escape does not close the player.
void CClipTheaterDlg::OnCancel() {}

int CClipTheaterDlg::NumberIn(int combo) {
  CString text;
  GetDlgItemText(combo, text);
  return std::atoi(text.c_str());
}

void CClipTheaterDlg::OnMenuEdited() { m_bMenuEdited = TRUE; }

void CClipTheaterDlg::OnSceneEdited() { m_bMenuEdited = FALSE; }

void CClipTheaterDlg::OnMenuChosen() { OnComboChosen(kMenuCombo); }

void CClipTheaterDlg::OnSceneChosen() { OnComboChosen(kSceneCombo); }

// A number chosen in the Menu box selects that entry; one chosen in the Scene box goes to
// that scene, and the box shows it without keeping it chosen.
void CClipTheaterDlg::OnComboChosen(int id) {
  auto* combo = GetDlgItemAs<CComboBox>(id);
  CString text;
  const int sel = combo->GetCurSel();
  if (sel >= 0) combo->GetLBText(sel, text);
  combo->SetWindowText(text);
  const int n = std::atoi(text.c_str());
  if (id == kMenuCombo) {
    if (n > 0) m_pController->SelectNumber(static_cast<unsigned>(n));
  } else {
    if (n > 0) m_pController->SelectScene(static_cast<WORD>(n));
    combo->SetCurSel(-1);
    combo->SetWindowText(text);
  }
}

void CClipTheaterDlg::OnAudioChosen() {
  CVcdCtrl* engine = m_pController->GetEngine();
  if (CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr)
    player->SetAuSel(GetDlgItemAs<CComboBox>(kAudioCombo)->GetCurSel());
}

LRESULT CClipTheaterDlg::OnDriveRequestMessage(WPARAM drive, LPARAM) {
  OnDriveRequest(static_cast<int>(drive));
  return 0;
}

void CClipTheaterDlg::OnDriveRequest(int drive) {
  m_strDrive = drive == 0 ? CString("\\") : CString::Formatted("%c:\\", 64 + drive);
  WriteDrive();
  if (m_pController->IsOpen()) OnStopAction();
  OnPlayAction();
}

void CClipTheaterDlg::OnDriveDialog() {
  CDriveSelectDlg dlg(m_hWnd, m_strDrive);
  if (dlg.DoModal() != IDOK) return;
  if (m_pController->IsOpen()) OnStopAction();
  m_strDrive = dlg.GetDrive();
  if (m_strDrive.empty() || m_strDrive.back() != '\\') m_strDrive += '\\';
  WriteDrive();
  OnPlayAction();
}

void CClipTheaterDlg::WriteDrive() {
  CString value = m_strDrive;
  if (!value.empty() && value.back() == '\\') value.pop_back();
  VideoCdKey().WriteString("cdrom_drive", value);
}

// The jog dial, when the machine's shared libraries name one: turned it moves to the next
// or previous item, pushed it plays or pauses. No library, no dial.
void CClipTheaterDlg::OpenSpinKnob() {
  if (m_hSpinKnobLib) return;
  // A string of at most 260 bytes; the name matches in any case.
  const auto path = platform::registry::Key::open(
                        HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Shared Info\\Shared DLLs")
                        .get("spinknob.dll");
  if (!path || path->type != REG_SZ || path->data.size() > 260) return;
  const std::string file = path->data.substr(0, path->data.find('\0'));
  if (file.empty()) return;
  m_hSpinKnobLib = LoadLibraryA(file.c_str());
  if (!m_hSpinKnobLib) return;
  if (auto open =
          reinterpret_cast<WkOpenSpinKnobFn>(GetProcAddress(m_hSpinKnobLib, "WkOpenSpinKnob"))) {
    const SpinKnobLabels labels{"", 0, "NEXT", "PREV", "PLAY/PAUSE"};
    m_dwSpinKnob = open(m_hWnd, 0x10000, &labels);
  }
}

void CClipTheaterDlg::CloseSpinKnob() {
  if (!m_hSpinKnobLib) return;
  if (m_dwSpinKnob) {
    if (auto close =
            reinterpret_cast<WkCloseSpinKnobFn>(GetProcAddress(m_hSpinKnobLib, "WkCloseSpinKnob")))
      close(m_dwSpinKnob);
    m_dwSpinKnob = 0;
  }
  FreeLibrary(m_hSpinKnobLib);
  m_hSpinKnobLib = nullptr;
}

LRESULT CClipTheaterDlg::OnSpinKnobMessage(WPARAM step, LPARAM) {
  if (!m_pController->GetEngine()) return 0;
  switch (step) {
    case kSpinKnobForward: m_pController->Next(); break;
    case kSpinKnobBackward: m_pController->Previous(); break;
    case kSpinKnobPush:
      if (m_pController->GetStatus() == CVcdPlayController::StatusPaused)
        OnPlayAction();
      else
        OnPauseAction();
      break;
    default: break;
  }
  return 0;
}
