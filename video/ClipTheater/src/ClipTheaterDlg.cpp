/*
 * Runs the main window of a Video CD player: button clicks, shortcuts, menu commands, timer ticks
 * and device messages become calls on one playback controller, and the window paints the frame
 * around the picture. OnCommand and OnMessage are the two entrances, and both lead to the same
 * action methods, so a button, a key and the jog dial behave alike. A half-second timer moves the
 * controller on and then refreshes the display, the scan and the combo boxes. A null engine means
 * that no disc is open, and an engine may be without a player, so methods fetch both afresh and
 * test them before use. Sizing rests on m_bZoom, m_bFullMode and m_rcSaved, with m_bLayoutReady
 * holding back the WM_SIZE handler while the code moves the window itself.
 */
#include "ClipTheaterDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "ClipTheaterApp.h"
#include "DriveSelectDlg.h"
#include "Geometry.h"
#include "MovieLayout.h"
#include "PlayerMenus.h"
#include "common/RegistryKey.h"
#include "common/SkinDispatch.h"
#include "options/PrefsSheet.h"
#include "outside/MarkerGate.h"
#include "outside/SpinKnob.h"
#include "platform/classlib/controls.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/menu.h"
#include "platform/controls/static.h"
#include "platform/kernel/library.h"
#include "platform/registry.h"
#include "platform/ui/pictures.h"
#include "platform/ui/scroll.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"
#include "video/DgvCtrl.h"
#include "video/PlayItem.h"
#include "video/VcdCtrl.h"

using namespace cliptheater;

namespace {

constexpr UINT_PTR kTickTimer = 1;
// Fires once per click: OnKeypadDelay kills it when it first runs, and a double click kills it
// before that.
constexpr UINT_PTR kKeypadTimer = 2;
// Where the keypad shows, from the window's top-left corner.
constexpr POINT kKeypadOffset{380, 50};
// OnTick also hands this number to ClockDown, so the timer's period and the controller's countdown
// change together.
constexpr UINT kTickMs = 500;
constexpr unsigned kCannotOpen = 106;  // "Cannot open Video CD."

CRegistryKey VideoCdKey() { return CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD"); }
CRegistryKey OrvexKey() { return CRegistryKey(kZentaroMaker, "Zentaro", "Orvex"); }

// "iWLX": whether the picture-enhancement marker is wanted; 0 when it cannot be read.
DWORD ReadMarkerWanted() {
  DWORD v = 0;
  OrvexKey().ReadDword("iWLX", v);
  return v;
}

// The 48 bytes of "Geometry": the current user's, else the machine's (then copied to the
// current user). False when neither can be read.
bool ReadGeometry(BYTE (&geometry)[48]) {
  static constexpr const char* kOrvex = "Software\\Kova Corporation\\Zentaro\\Orvex";
  // The order matters: the machine's value is looked at when the user's is missing, unreadable or
  // too short.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    platform::registry::Value v;
    // A value shorter than 48 bytes counts as missing, so the copy below cannot read past its end.
    // Of a longer one the first 48 bytes are used.
    if (platform::registry::read_value(root, kOrvex, "Geometry", v) != ERROR_SUCCESS ||
        v.data.size() < 48)
      continue;
    std::memcpy(geometry, v.data.data(), 48);
    // From now on the user has a copy, which the next read finds first and OnAlwaysOnTop can
    // change without touching the machine's.
    if (root == HKEY_LOCAL_MACHINE) OrvexKey().WriteBinary("Geometry", geometry, 48);
    return true;
  }
  // The array stays as the caller set it, which is why callers zero it first: byte 12 then reads
  // as not on top.
  return false;
}

// A dialog of the program's templates whose controls `fill` sets when it opens.
class CFilledDlg : public CDialog {
 public:
  // The function runs inside DoModal, once the controls exist, and not here. Whatever it captures
  // must still be alive then.
  CFilledDlg(UINT id, HWND parent, std::function<void(CFilledDlg&)> fill)
      : CDialog(kModule, id, parent), m_fill(std::move(fill)) {}

 protected:
  // Returning TRUE lets the dialog manager set the first focus itself.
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
  // With LR_SHARED the system owns the icon, so nothing has to destroy it. If it cannot be loaded,
  // the control keeps what it had.
  if (HICON icon = static_cast<HICON>(
          LoadImage(kModule, MAKEINTRESOURCE(kIconMain), IMAGE_ICON, 32, 32, LR_SHARED)))
    dlg.SendDlgItemMessage(id, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// The first of two digits typed on the numeric pad; one entry for the whole program.
int g_firstDigit = -1;
// With Num Lock on the pad sends 0x60 to 0x69, so the key minus this constant is the digit: 0x67
// gives 7.
constexpr UINT kNumpad0 = 0x60;  // the numeric pad's 0; 1 to 9 follow

// The transport row, then the full-mode panel: the ids LayoutControls places.
constexpr int kTransport[] = {kPlay,    kPause,  kStop, kPrevious,   kNext,        kRewind,
                              kForward, kReturn, kMute, kVolumeDown, kVolumePanel, kVolumeUp};
// The menu and scene boxes, the time with its label and the level are left out, because
// ShowNormalControls shows them by conditions of their own.
constexpr int kPanelControls[] = {kMenuLabel,    kSceneLabel,       kAudioCombo,  kAudioLabel,
                                  kTimeMenu,     kTimeDisplayLabel, kSettings,    kSettingLabel,
                                  kDisplayPanel, kTrackLabel,       kTrackNumber, kSlider,
                                  kHelp};

// The height of caption and borders together. A window 340 high with a client area 312 high gives
// 28. It is measured live, so the answer changes when ToggleZoom takes the caption away.
int WindowHeightLessClient(HWND hwnd) {
  RECT w, c;
  GetWindowRect(hwnd, &w);
  GetClientRect(hwnd, &c);
  return (w.bottom - w.top) - (c.bottom - c.top);
}

// The same for the left and right borders, which AspectSize needs to get from a picture width to a
// window width.
int WindowWidthLessClient(HWND hwnd) {
  RECT w, c;
  GetWindowRect(hwnd, &w);
  GetClientRect(hwnd, &c);
  return (w.right - w.left) - (c.right - c.left);
}

}  // namespace

namespace cliptheater {

void ShowAbout(HWND owner) {
  CFilledDlg about(kAboutTemplate, owner, [](CFilledDlg& d) { PutIcon(d, kAboutIcon); });
  about.DoModal();
}

}  // namespace cliptheater

// Makes a controller of its own and passes it to the constructor below, where all the set-up is
// done.
CClipTheaterDlg::CClipTheaterDlg(HWND parent)
    : CClipTheaterDlg(std::make_unique<CVcdPlayController>(), parent) {}

// Takes ownership of the controller, which must not be null. Members are initialised in the order
// the class declares them, so m_pController has to be declared before m_pKeypad, which is built
// from *m_pController.
CClipTheaterDlg::CClipTheaterDlg(std::unique_ptr<CVcdPlayController> controller, HWND parent)
    : CDialog(kModule, kWindowTemplate, parent),
      m_pController(std::move(controller)),
      m_pKeypad(std::make_unique<CVcdKeypadDlg>(*m_pController)) {
  // The idle picture, which OnEraseBackground draws while no disc is open.
  m_monitor.Open("Monitor.bmp");
  // The volume panel, told that the Video CD player uses the sound.
  if (m_volumePanel.CreateDispatch("LevelPanel.MixerWindow2")) {
    BOOL ok = FALSE;
    // The volume panel is an extra: an error it throws is dropped, so that the player opens
    // without it.
    try {
      m_volumePanel.InvokeHelper(4, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I2, static_cast<short>(3));
    } catch (const COleException&) {
    }
  }
  // The drive of an earlier session. WriteDrive stores it without the backslash and it is put back
  // here, so "E:" becomes "E:\". A missing or empty value leaves m_strDrive as it was.
  CString drive;
  if (VideoCdKey().ReadString("cdrom_drive", drive) && !drive.empty()) {
    if (drive.back() != '\\') drive += '\\';
    m_strDrive = drive;
  }
}

CClipTheaterDlg::~CClipTheaterDlg() {
  CloseSpinKnob();
  // This icon was loaded without LR_SHARED and belongs to the window. m_hIcon is shared and must
  // not be destroyed.
  if (m_hSmallIcon) DestroyIcon(m_hSmallIcon);
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
  m_pOptions.reset();
  m_pMarker.reset();
  // The qualified name goes past any DestroyWindow of the keypad's own class and removes the
  // window itself, while the keypad object is still alive.
  if (m_pKeypad->m_hWnd) m_pKeypad->CDialog::DestroyWindow();
}

// Sets the window up in an order that counts: the controls are subclassed and filled before the
// first layout, the layout is done before m_bLayoutReady lets WM_SIZE act, and the disc is looked
// at last, when there is a display to show it on.
BOOL CClipTheaterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(120));
  for (const auto& [id, text] :
       {std::pair{kSettingLabel, 114}, std::pair{kMenuLabel, 115}, std::pair{kSceneLabel, 116},
        std::pair{kAudioLabel, 117}, std::pair{kTrackLabel, 146}, std::pair{kTimeLabel, 147}})
    SetDlgItemText(id, LoadText(static_cast<unsigned>(text)));
  SendDlgItemMessage(kSlider, TBM_SETPAGESIZE, 0, 3);
  // UpdateStatusDisplay enables the slider as soon as the current item has a length.
  Enable(kSlider, FALSE);
  // Ctrl+R, Ctrl+P, Ctrl+T and the Left and Right arrows work the transport buttons.
  const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'P', kPause},
                        {FVIRTKEY | FCONTROL, 'R', kPlay},
                        {FVIRTKEY | FCONTROL, 'T', kStop},
                        {FVIRTKEY, VK_LEFT, kPrevious},
                        {FVIRTKEY, VK_RIGHT, kNext}};
  // The 5 is the number of entries in keys and must follow it. The table is made once, kept if the
  // dialog opens again, and freed by the destructor.
  if (!m_hAccel) m_hAccel = CreateAcceleratorTable(keys, 5);
  SetUpDisplay();
  m_hIcon = static_cast<HICON>(
      LoadImage(kModule, MAKEINTRESOURCE(kIconMain), IMAGE_ICON, 32, 32, LR_SHARED));
  m_hSmallIcon =
      static_cast<HICON>(LoadImage(kModule, MAKEINTRESOURCE(kIconMain), IMAGE_ICON, 16, 16, 0));
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  SetUpSkins();
  m_level.SubclassDlgItem(kLevelMonitor, this);
  m_level.Initialize(m_hWnd, 68, 32, 32, 2);
  // The level shares its place in the panel with the time, so it stays hidden until OnVolumeStep
  // shows it.
  m_level.ShowWindow(SW_HIDE);
  m_level.SetWindowText("");
  // Comes after Initialize because the mute state is read through m_level.
  ReadMuteState();
  auto* audio = static_cast<CComboBox*>(GetDlgItem(kAudioCombo));
  // The order of the entries has a meaning: OnCommand passes the selected index straight to
  // SetAuSel. Text 108 is added last and so has index 2, the one selected at the start.
  for (unsigned text : {107u, 109u, 108u}) audio->AddString(LoadText(text));
  audio->SetCurSel(2);
  // Set before the next two calls, since both ShowNormalControls and the move inside StandardSize
  // depend on the mode.
  m_bFullMode = TRUE;
  ShowNormalControls(TRUE);
  StandardSize();
  // The window starts in the middle of the screen.
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  // On a screen 640 wide a window 400 wide starts at (640 - 400) / 2 = 120. A window larger than
  // the screen gives a negative number, which the call below replaces by 0 so that the top-left
  // corner stays in view.
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - (w.right - w.left)) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - (w.bottom - w.top)) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x > 0 ? x : 0, y > 0 ? y : 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // A move without a change of size sends no WM_SIZE, so the new place has to be saved by hand.
  SaveWindowRect();
  LayoutControls();
  SetTimer(kTickTimer, kTickMs);
  // From here on WM_SIZE saves the rectangle, lays out the controls and places the video.
  m_bLayoutReady = TRUE;
  // A tip for each button and the slider.
  static constexpr std::pair<int, unsigned> kTips[] = {
      {kPlay, 129},     {kPause, 130},       {kStop, 128},   {kPrevious, 131}, {kNext, 132},
      {kRewind, 133},   {kForward, 134},     {kReturn, 150}, {kMute, 135},     {kVolumeDown, 136},
      {kVolumeUp, 138}, {kVolumePanel, 137}, {kHelp, 142},   {kSettings, 141}, {kTimeMenu, 140},
      {kToSimple, 139}, {kToFull, 151},      {kSlider, 148}};
  if (!m_tooltip.m_hWnd && m_tooltip.Create(this)) {
    m_tooltip.Activate(TRUE);
    for (const auto& [id, text] : kTips) m_tooltip.AddTool(GetDlgItem(id), LoadText(text));
  }
  // "Geometry" of the current user (copied from the machine's when missing): byte 12 is
  // always on top.
  BYTE geometry[48] = {};
  if (ReadGeometry(geometry) && geometry[12] == 1) SetTopMost(TRUE);
  // The picture-enhancement marker, when the suite offers it.
  DWORD quorvel = 0;
  if (CRegistryKey(kZentaroMaker, "Zentaro", "general")
          .ReadMachineDword("EnableQuorvel", quorvel) &&
      quorvel == 1) {
    if (!m_pMarker) m_pMarker = std::make_unique<CiWLXMarker>(m_hWnd);
    m_dwMarkerWanted = ReadMarkerWanted();
    if (m_dwMarkerWanted) {
      m_pMarker->GetMarkerMutex();
      // The answer is not kept, because each painting asks again through HoldsMarker.
      m_pMarker->IsHoldMutex();
    }
  }
  OpenSpinKnob();
  // Posted and not called, so that the disc is opened after the set-up here has finished. A
  // negative number means that no drive was asked for.
  if (m_nStartDrive >= 0) PostMessage(kMsgDriveRequest, static_cast<WPARAM>(m_nStartDrive), 0);
  // Reads the disc's details for the display without opening it for playing. When this fails, the
  // four members keep the values they had.
  if (m_discInfo.Load(m_strDrive)) {
    m_wVersion = m_discInfo.GetVersion();
    m_strAlbum = m_discInfo.GetAlbumId();
    m_dwTotalBytes = m_discInfo.GetTotalBytes();
    m_dwTracks = m_discInfo.GetTrackFiles();
  }
  UpdateStatusDisplay();
  return TRUE;
}

// Enter selects the number typed in the box edited last.
void CClipTheaterDlg::OnOK() {
  // Text that is empty or not a number comes back from NumberIn as 0 and selects nothing.
  if (m_bMenuEdited) {
    if (int n = NumberIn(kMenuCombo); n > 0) m_pController->SelectNumber(static_cast<unsigned>(n));
    return;
  }
  if (int n = NumberIn(kSceneCombo); n > 0) m_pController->SelectScene(static_cast<WORD>(n));
  static_cast<CComboBox*>(GetDlgItem(kSceneCombo))->SetCurSel(-1);
}

// Escape does not close the player.
void CClipTheaterDlg::OnCancel() {}

// Reads the leading digits: "12" gives 12, while empty text or "x" gives 0. Callers therefore
// treat n > 0 as the sign that a number was typed.
int CClipTheaterDlg::NumberIn(int combo) {
  CString text;
  GetDlgItemText(combo, text);
  return std::atoi(text.c_str());
}

// Receives buttons, menu items, shortcuts and combo boxes, told apart by id. The notification code
// matters for the transport buttons and the combo boxes; the other commands act whatever the code
// is.
BOOL CClipTheaterDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  // Each id from kPlay to kReturn is taken here, so a new command numbered inside that range would
  // not reach the switch below.
  if (id >= kPlay && id <= kReturn) return OnTransportButton(id, code);
  switch (id) {
    case kCmdPlay: OnPlayAction(); return TRUE;
    case kCmdPause: OnPauseAction(); return TRUE;
    case kCmdStop: OnStopAction(); return TRUE;
    case kCmdPrevious: m_pController->Previous(); return TRUE;
    case kCmdNext: m_pController->Next(); return TRUE;
    case kToSimple:
    case kToFull:
    case kCmdFullMode:
    case kCmdSimpleMode: ToggleFullMode(); return TRUE;
    case kCmdStandardSize:
      // The zoom has to end first: LayoutControls does nothing while zoomed, and StandardSize
      // measures the caption that the zoom removes.
      if (m_bZoom) ToggleZoom();
      StandardSize();
      return TRUE;
    case 32772:
      if (m_bZoom) ToggleZoom();
      return TRUE;
    case kCmdAspect43:
    case kCmdAspect169: AspectSize(id == kCmdAspect169); return TRUE;
    case kCmdElapsed:
    // Nothing is redrawn here. UpdateStatusDisplay reads the flag at the next tick and writes the
    // time in the chosen form.
    case kCmdRemaining: m_bRemaining = id == kCmdRemaining; return TRUE;
    case kCmdDrive:
    case kCmdDrive2: OnDriveDialog(); return TRUE;
    case kHelp:
    case kCmdHelp: ShowHelp(m_hWnd); return TRUE;
    case kCmdAbout: ShowAbout(m_hWnd); return TRUE;
    case kMute: OnMute(); return TRUE;
    case kSettings:
    case kTimeMenu: {
      // The menu opens at the mouse pointer, wherever the button itself is.
      POINT at{0, 0};
      ::GetCursorPos(&at);
      ShowMenu(id == kSettings ? 1 : 2, at);
      return TRUE;
    }
    case kCmdProperty: OnDiscProperty(); return TRUE;
    case 32778:
    case 32782: OnAlwaysOnTop(); return TRUE;
    case 32776:
    case 32780: {
      // the effect window, for a picture
      CVcdCtrl* engine = m_pController->GetEngine();
      CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr;
      if (player && !m_pController->IsAudioOnly()) player->ShowFxPane();
      return TRUE;
    }
    case 32775:
    case 32779:
      // the option window with the picture quality page
      if (!m_pOptions) m_pOptions = std::make_unique<COptionDlg>();
      m_pOptions->Create(this, 5);
      return TRUE;
    case kVolumeDown:
    case kVolumeUp: OnVolumeStep(id == kVolumeUp); return TRUE;
    case kVolumePanel:
      // The panel's object may not have been created in the constructor. The button then does
      // nothing.
      if (m_volumePanel.m_lpDispatch) {
        BOOL shown = FALSE;
        try {
          m_volumePanel.InvokeHelper(1, DISPATCH_METHOD, VT_BOOL, &shown, VTS_NONE);
        } catch (const COleException&) {
        }
      }
      return TRUE;
    case kCmdMarker:
    case kCmdMarker2: OnMarkerCommand(); return TRUE;
    // Goes through the system command so that this exit and the caption's close button share one
    // path: the default handling turns SC_CLOSE into WM_CLOSE, which stops the disc first.
    case kCmdExit: PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); return TRUE;
    case kMenuCombo:
    case kSceneCombo: {
      auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
      if (code == CBN_EDITCHANGE) {
        // Tells OnOK which of the two boxes Enter refers to.
        m_bMenuEdited = id == kMenuCombo;
      } else if (code == CBN_SELCHANGE) {
        CString text;
        // During CBN_SELCHANGE the edit field still holds the old text, so the new one is fetched
        // from the list by its index and written there by hand. Without a selection the text stays
        // empty, n is 0 and nothing is played.
        const int sel = combo->GetCurSel();
        if (sel >= 0) combo->GetLBText(sel, text);
        combo->SetWindowText(text);
        const int n = std::atoi(text.c_str());
        if (id == kMenuCombo) {
          if (n > 0) m_pController->SelectNumber(static_cast<unsigned>(n));
        } else {
          if (n > 0) m_pController->SelectScene(static_cast<WORD>(n));
          combo->SetCurSel(-1);
          // Clearing the selection also empties the edit field, so the chosen number is written
          // back.
          combo->SetWindowText(text);
        }
      }
      return TRUE;
    }
    case kAudioCombo:
      // This code comes when a choice is accepted, not while the user is moving through the list.
      if (code == CBN_SELENDOK) {
        CVcdCtrl* engine = m_pController->GetEngine();
        if (CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr)
          player->SetAuSel(static_cast<CComboBox*>(GetDlgItem(kAudioCombo))->GetCurSel());
      }
      return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
  }
}

// Handles a message and returns its result, or clears *handled to let the default handling go on.
// Branches that need both, such as WM_ACTIVATE, WM_SIZE and WM_DESTROY, do their own work and then
// clear it.
LRESULT CClipTheaterDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  *handled = true;
  // Registered messages get their numbers at run time, so they cannot be cases of the switch and
  // are compared ahead of it. The static variables keep each number after the first call.
  static const UINT effect_operation = RegisterWindowMessageA("WM_EFFECT_OPERATION");
  static const UINT effect_off = RegisterWindowMessageA("WM_EFFECT_OFF");
  if (msg == effect_operation || msg == effect_off) {
    CVcdCtrl* engine = m_pController->GetEngine();
    CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr;
    if (player && msg == effect_off) player->OnEffectOff(wparam, lparam);
    if (player && msg == effect_operation) {
      player->OnEffectOperation(wparam, lparam);
      // a still picture shows the new effect at once
      const unsigned status = m_pController->GetStatus();
      if (status == CVcdPlayController::StatusPaused || status == CVcdPlayController::StatusIdle) {
        // engine cannot be null here, because player was obtained from it.
        engine->AMStop();
        engine->AMPause();
      }
    }
    return 0;
  }
  static const UINT options_modified = RegisterWindowMessageA(kPrefsSheetModifiedMessage);
  if (msg == options_modified) {
    if (wparam != 1) ApplyVideoSettings();  // OK or Apply; Cancel changed nothing
    return 0;
  }
  static const UINT spin_knob = RegisterWindowMessageA("KovaSpinKnob");
  if (msg == spin_knob) {
    OnSpinKnob(wparam);
    return 0;
  }
  // The second test keeps message 0, WM_NULL, from passing for a request should the marker's
  // message number be 0.
  if (msg == CiWLXMarker::ReleaseRequestMessage() && msg != 0) {
    // The repaint that follows finds the marker released and draws the frame without its lines.
    if (m_pMarker) m_pMarker->ReleaseMarkerMutex();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return 0;
  }
  switch (msg) {
    case WM_ACTIVATE:
      // An activated window that wants the marker asks for it again and repaints if it holds it,
      // so that the lines appear. The default handling still runs for the dialog's own focus work.
      if (LOWORD(wparam) != WA_INACTIVE && m_dwMarkerWanted && m_pMarker) {
        m_pMarker->GetMarkerMutex();
        if (m_pMarker->IsHoldMutex()) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      *handled = false;
      return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBackground(reinterpret_cast<HDC>(wparam));
    case cliptheater::kMsgLevelDone: OnLevelDone(); return 0;
    case MM_MIXM_CONTROL_CHANGE: ReadMuteState(); return 0;
    case WM_CONTEXTMENU: {
      // The casts to short keep the sign, which is needed on a screen to the left of or above the
      // main one.
      POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      POINT client = at;
      ::ScreenToClient(m_hWnd, &client);
      // An lparam of -1 comes from the keyboard and carries no point. That case, and a click left
      // of or above the client area such as on the caption, goes to the default handling.
      if (lparam == -1 || client.x < 0 || client.y < 0) {
        *handled = false;
        return 0;
      }
      ShowMenu(0, at);
      return 0;
    }
    case WM_KEYDOWN: OnKey(static_cast<UINT>(wparam)); return 0;
    case WM_INITMENUPOPUP: {
      // The high word is nonzero for the system menu, the one adjusted here. Other popups pass
      // through unchanged.
      if (!HIWORD(lparam)) {
        *handled = false;
        return 0;
      }
      // The system menu offers what the window can do in its state: minimised, it can be
      // restored or zoomed; zoomed, restored or minimised; otherwise all but Restore.
      auto* menu = reinterpret_cast<HMENU>(wparam);
      // Minimised wins over zoomed: a zoomed window that has been minimised is offered the choices
      // of a minimised one.
      const bool iconic = ::IsIconic(m_hWnd), zoomed = !iconic && m_bZoom;
      auto item = [&](UINT command, bool on) {
        ::EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
      };
      item(SC_RESTORE, iconic || zoomed);
      item(SC_MAXIMIZE, !zoomed);
      item(SC_MINIMIZE, !iconic);
      item(SC_MOVE, !iconic && !zoomed);
      item(SC_SIZE, !iconic && !zoomed);
      return 0;
    }
    case WM_TIMER:
      if (wparam == kTickTimer) OnTick();
      if (wparam == kKeypadTimer) OnKeypadDelay();
      return 0;
    case WM_LBUTTONDOWN:
      OnPictureClick(POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The first click of the pair may have started this timer. Killing it keeps the keypad from
      // opening after the zoom.
      KillTimer(kKeypadTimer);
      // a double click on the picture zooms it to the screen and back
      const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      RECT area;
      ::GetClientRect(m_hWnd, &area);
      if (m_bFullMode) area.bottom -= kPanelHeight;
      if (!m_bZoom) {
        // For a client area of 400 by 300 in simple mode the picture takes x from 24 to 375 and y
        // from 8 to 246, since the right and bottom edges lie outside it.
        area.left += 24;
        area.right -= 24;
        area.top += 8;
        area.bottom -= 53;
      }
      if (p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom)
        ToggleZoom();
      return 0;
    }
    case kMsgDriveRequest: OnDriveRequest(static_cast<int>(wparam)); return 0;
    case MM_MCINOTIFY:
      // Only a completed playback counts as the end of an item. Notifications that it was aborted,
      // superseded or failed are ignored. The low word is the number of the device that finished.
      if (wparam == MCI_NOTIFY_SUCCESSFUL) m_pController->OnEndOfItem(LOWORD(lparam));
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off before
      // each comparison. 16 is the window's own entry for the about box.
      if ((wparam & 0xFFF0) == 16) {
        ShowAbout(m_hWnd);
        return 0;
      }
      // Maximising means the player's own zoom. A minimised window is left to the default
      // handling, which has to bring it back first, and the same goes for restoring below.
      if ((wparam & 0xFFF0) == SC_MAXIMIZE && !::IsIconic(m_hWnd)) {
        ToggleZoom();
        return 0;
      }
      if ((wparam & 0xFFF0) == SC_RESTORE && m_bZoom && !::IsIconic(m_hWnd)) {
        ToggleZoom();
        return 0;
      }
      *handled = false;
      return 0;
    case WM_CLOSE:
      if (m_pController->GetEngine()) {
        OnStopAction();
        m_pController->Close();
      }
      // Stopped before the dialog ends, so that no further tick works on a window that is closing.
      KillTimer(kTickTimer);
      EndDialog(IDCANCEL);
      return 0;
    case WM_DESTROY: {
      CVcdCtrl* engine = m_pController->GetEngine();
      // Takes the window away from a player that is still open, because the handle is no longer
      // valid after this message.
      if (CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr) player->DgvWindow(nullptr);
      *handled = false;
      return 0;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lparam) == ::GetDlgItem(m_hWnd, kSlider))
        OnSlider(LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
      return 0;
    case WM_SIZING: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      // Changes the proposed rectangle in place; returning TRUE makes Windows use the changed one.
      // A negative key state means that Shift is down.
      LimitSizing(r, WindowHeightLessClient(m_hWnd), m_bFullMode, GetKeyState(VK_SHIFT) < 0,
                  m_rcAspect);
      return TRUE;
    }
    case WM_SIZE:
      *handled = false;
      // A minimised window has no useful client area, so neither its rectangle nor a layout for it
      // is kept.
      if (m_bLayoutReady && !::IsIconic(m_hWnd)) {
        SaveWindowRect();
        // While Shift is held the reference rectangle stays as it was, so it does not drift as the
        // window is dragged to new sizes.
        if (GetKeyState(VK_SHIFT) >= 0) m_rcAspect = m_rcSaved;
        LayoutControls();
        PlaceVideo();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      return 0;
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProc(msg, wparam, lparam);
      RECT w;
      ::GetWindowRect(m_hWnd, &w);
      const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      // The grip in the corner is where the window can be sized with the mouse, and it is tested
      // first because the switch below would turn that corner into client area. The left, right
      // and bottom borders become client area, and the top one drags the window as the caption
      // does.
      if (OnSizeGrip(p, w, m_bZoom)) return HTBOTTOMRIGHT;
      switch (hit) {
        case HTLEFT:
        case HTRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT: return HTCLIENT;
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT: return HTCAPTION;
        default: return hit;
      }
    }
    case WM_DEVICECHANGE:
      if (wparam == DBT_DEVICEREMOVECOMPLETE && lparam) {
        const auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(lparam);
        if (hdr->dbch_devicetype == DBT_DEVTYP_VOLUME) {
          const auto* vol = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lparam);
          const char letter =
              static_cast<char>(std::toupper(static_cast<unsigned char>(m_strDrive[0])));
          // The mask has bit 0 for drive A, so a disc leaving drive E has bit 4, 0x10, set.
          // DBTF_MEDIA limits this to the disc and leaves out removal of the drive itself. A path
          // without a letter, such as "\", fails the range test and is ignored.
          if ((vol->dbcv_flags & DBTF_MEDIA) && letter >= 'A' && letter <= 'Z' &&
              (vol->dbcv_unitmask & (1u << (letter - 'A')))) {
            OnStopAction();
            // With the disc marked as gone, the next status update shows "--" and disables Stop,
            // Play and Pause. The focus goes to Mute, which that update does not disable.
            m_discInfo.MarkNotLoaded();
            ::SetFocus(::GetDlgItem(m_hWnd, kMute));
          }
        }
      }
      return TRUE;
    default: *handled = false; return 0;
  }
}

// Without an engine this opens the disc: it reads the details, opens the controller, fills or
// clears the lists, plays, and then places the picture. A disc that cannot be read ends it
// silently, one that cannot be opened shows a message. With an engine it just calls Play again,
// which is also how playback goes on after a pause.
void CClipTheaterDlg::OnPlayAction() {
  if (m_pController->GetStatus() != CVcdPlayController::StatusPlaying) SetLook(kPlay, 1);
  // m_dwHeld records which buttons are being held down: bit 1 for Play, 2 for Pause, 4 for Stop.
  // OnTransportButton sets a bit on the press and the button's action clears it.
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
    // Version 2.0 is the one that gets a scene list, and OnKeypadDelay opens the keypad for it
    // alone. For the others the lists are cleared, so that no entries of an earlier disc remain.
    if (m_wVersion == 0x0200)
      m_pController->BuildSceneList();
    else
      m_pController->ClearLists();
    if (m_pController->Play(m_hWnd, m_strDrive)) PlaceVideo();
    return;
  }
  m_pController->Play(m_hWnd, m_strDrive);
}

// The number is a PlayerMenu value: 0 comes from a right click, 1 from the settings button, 2 from
// the time button. The state is gathered at each opening, so the menu shows the present moment.
// The composed menu belongs to this method, and the chosen item arrives later as a command in
// OnCommand.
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

// The disc's properties, read from the disc when no disc is open.
void CClipTheaterDlg::OnDiscProperty() {
  // With a disc open, the members filled when it was opened are shown and the disc is not read
  // again.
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
  // Zeroed first, because ReadGeometry may fail. Byte 12 then counts as off, is switched to 1, and
  // a fresh block of 48 bytes is written.
  BYTE geometry[48] = {};
  ReadGeometry(geometry);
  // Any value other than 1 counts as off, so it becomes 1. The other 47 bytes are written back as
  // they were read.
  geometry[12] = geometry[12] == 1 ? 0 : 1;
  OrvexKey().WriteBinary("Geometry", geometry, 48);
  SetTopMost(geometry[12] == 1);
}

// After the option window stored its settings: the picture settings, the marker and
// always-on-top are read again. A still picture is stopped and paused again so that it
// shows the new settings at once.
void CClipTheaterDlg::ApplyVideoSettings() {
  CVcdCtrl* engine = m_pController->GetEngine();
  // Comes before the stop and pause below, so that the picture they bring up is made with the new
  // settings.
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

void CClipTheaterDlg::SetTopMost(BOOL on) {
  // Kept for ToggleZoom, which puts the window on top again after changing its style.
  m_bTopMost = on;
  m_pKeypad->SetAlwaysOnTop(on);
  ::SetWindowPos(m_hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (!on) ::SetForegroundWindow(m_hWnd);
  PlaceVideo();
}

// Called at the start and whenever the mixer reports a change, so the icon also follows changes
// made by other programs. If the state cannot be read, the icon stays as it is.
void CClipTheaterDlg::ReadMuteState() {
  BOOL muted = FALSE;
  if (!m_level.ReadMute(&muted)) return;
  m_panel.m_bMute = muted;
  if (m_bFullMode && m_panel.m_hWnd) {
    // The mute icon's 16 by 16 pixels in the panel's own coordinates; the rest of the panel is not
    // repainted. OnMute uses the same numbers and must change with this.
    const RECT icon{57, 19, 73, 35};
    ::InvalidateRect(m_panel.m_hWnd, &icon, TRUE);
  }
}

// Takes the present state from the mixer and not from m_bMute, so the switch is right even if
// another program changed it a moment ago.
void CClipTheaterDlg::OnMute() {
  BOOL muted = FALSE;
  if (!m_level.ReadMute(&muted)) return;
  m_level.SetMute(!muted);
  m_panel.m_bMute = !muted;
  if (m_bFullMode) {
    const RECT icon{57, 19, 73, 35};
    ::InvalidateRect(m_panel.m_hWnd, &icon, TRUE);
  }
}

// The level takes the time's place while the volume is stepped.
void CClipTheaterDlg::OnVolumeStep(bool up) {
  // While this is set, UpdateStatusDisplay leaves the time alone and ShowNormalControls shows the
  // level in its place.
  m_bLevelShown = TRUE;
  // OnLevelDone starts the timer again. Until then no tick reaches the controller, the display or
  // the scan.
  KillTimer(kTickTimer);
  Show(kTimeLabel, FALSE);
  Show(kTime, FALSE);
  // In simple mode the volume still changes, but the panel is hidden and the level stays hidden
  // with it.
  if (m_bFullMode) m_level.ShowWindow(SW_SHOW);
  if (up)
    m_level.VolumeUp();
  else
    m_level.VolumeDown();
}

// Ends what OnVolumeStep began, when the level sends kMsgLevelDone. The time comes back just in
// full mode without zoom, as its controls are hidden otherwise, but the flag and the timer are
// restored in each case.
void CClipTheaterDlg::OnLevelDone() {
  if (!m_bZoom && m_bFullMode) {
    Show(kTimeLabel, TRUE);
    Show(kTime, TRUE);
    ::InvalidateRect(::GetDlgItem(m_hWnd, kTime), nullptr, TRUE);
  }
  m_bLevelShown = FALSE;
  m_level.ShowWindow(SW_HIDE);
  SetTimer(kTickTimer, kTickMs);
}

BOOL CClipTheaterDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tooltip.m_hWnd) m_tooltip.RelayEvent(pMsg);
  // Tried before the dialog's own key handling, which would use the arrow keys to move the focus.
  // A shortcut arrives in OnCommand with code 1, which OnTransportButton counts as a click.
  if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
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
  // Registry strings may carry their closing zero in the data. The text is cut at the first zero,
  // or taken whole when there is none.
  const std::string file = path->data.substr(0, path->data.find('\0'));
  if (file.empty()) return;
  m_hSpinKnobLib = LoadLibraryA(file.c_str());
  if (!m_hSpinKnobLib) return;
  // If the library lacks the function it stays loaded without a dial, and CloseSpinKnob then just
  // frees it. An opened dial reports its steps to this window through the "KovaSpinKnob" message.
  if (auto open =
          reinterpret_cast<WkOpenSpinKnobFn>(GetProcAddress(m_hSpinKnobLib, "WkOpenSpinKnob"))) {
    const SpinKnobLabels labels{"", 0, "NEXT", "PREV", "PLAY/PAUSE"};
    m_dwSpinKnob = open(m_hWnd, 0x10000, &labels);
  }
}

// The dial is closed before the library is freed, because the closing function lives in that
// library. Both handles are reset, so a second call does nothing.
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

// Ignored while no disc is open, so a push on the dial does not open one. A push plays when the
// status is paused and pauses in the other states.
void CClipTheaterDlg::OnSpinKnob(WPARAM step) {
  if (!m_pController->GetEngine()) return;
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
}

void CClipTheaterDlg::OnPauseAction() {
  // Back to the normal look for now. UpdateStatusDisplay lights the button once the controller
  // reports the pause.
  SetLook(kPause, 1);
  m_dwHeld &= ~2u;
  m_pController->Pause();
}

// The transport buttons: pressed (16), let go outside (17), clicked (0: a release on the
// button or a key; 1: an accelerator). A button let go outside still does its action.
BOOL CClipTheaterDlg::OnTransportButton(int id, WORD code) {
  const bool press = code == cliptheater::kButtonPressed;
  const bool act = code == cliptheater::kButtonReleasedOutside || code == BN_CLICKED || code == 1;
  // Other notifications, such as a change of focus, are reported as handled and do nothing.
  if (!press && !act) return TRUE;
  // Pressed or clicked, the button lights; Play, Pause and Stop go back to normal in their
  // actions, the others when they act.
  if (code != cliptheater::kButtonReleasedOutside) SetLook(id, 2);
  // A click on Next runs both calls, 2 and then 1, and so flashes. A press sets 2 and leaves the
  // button lit, and a release outside sets 1.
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
      // OnTick reads m_nScan: 1 scans back, 2 forward, 0 not at all. A press that is over before
      // the next tick therefore moves nothing.
      if (act) m_nScan = 0;
      break;
    default: break;
  }
  return TRUE;
}

// The display panel, its LCD texts with their fonts and colours, and the transport buttons.
void CClipTheaterDlg::SetUpDisplay() {
  m_panel.SubclassDlgItem(kDisplayPanel, this);
  // This order fixes the indexes: m_lcd[1] is the track number and m_lcd[3] the time, both here
  // and in UpdateStatusDisplay.
  const int lcd_ids[4] = {kTrackLabel, kTrackNumber, kTimeLabel, kTime};
  for (int i = 0; i < 4; ++i) m_lcd[i].SubclassDlgItem(lcd_ids[i], this);
  const int buttons[8] = {kPlay, kPause, kStop, kPrevious, kNext, kRewind, kForward, kReturn};
  for (int i = 0; i < 8; ++i) m_push[i].SubclassDlgItem(buttons[i], this);
  LOGFONT lf{};
  // A negative height asks for characters 20 pixels high, without the extra space a positive value
  // would count in.
  lf.lfHeight = -20;
  lf.lfWidth = 10;
  lf.lfWeight = 700;
  lf.lfOutPrecision = 4;
  lf.lfPitchAndFamily = 0x35;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", LoadText(121).c_str());
  // WM_SETFONT does not hand the font over, so it is a member and has to live as long as the
  // controls draw with it. If it cannot be made, the controls keep their old font.
  if (m_lcdFont.CreateFontIndirect(&lf)) {
    m_lcd[1].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_lcdFont.m_hObject), FALSE);
    m_lcd[3].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_lcdFont.m_hObject), FALSE);
  }
  // The labels in the dialog font at 11 pixels.
  LOGFONT small{};
  // A dialog without a font of its own answers 0. The structure then stays zeroed and the system
  // picks a face for the 11 pixels.
  if (HFONT dialog = reinterpret_cast<HFONT>(SendDlgItemMessage(kMenuLabel, WM_GETFONT, 0, 0)))
    ::GetObject(dialog, sizeof small, &small);
  small.lfHeight = -11;
  small.lfWidth = 0;
  if (m_smallFont.CreateFontIndirect(&small)) {
    for (int id : {kHelp, kVolumePanel, kMenuLabel, kSceneLabel, kAudioLabel, kTimeDisplayLabel,
                   kSettingLabel, kTrackLabel, kTimeLabel})
      SendDlgItemMessage(id, WM_SETFONT, reinterpret_cast<WPARAM>(m_smallFont.m_hObject), FALSE);
  }
  // The colours of the suite's scheme, when the UI library is there.
  CSkinDispatch colours;
  if (!colours.CreateDispatch(outside::uilibrary::CLSID_UIColourScheme)) return;
  LONG v = 0;
  // 0 is success. A colour is stored on success alone, so a failed call leaves the old colour and
  // not the value v still has from the call before.
  if (colours.Invoke2Three(0x30001, 2, 0, &v) == 0) m_panel.m_crPanel = static_cast<COLORREF>(v);
  if (colours.Invoke1One(20, &v) == 0) m_panel.m_crLight = static_cast<COLORREF>(v);
  if (colours.Invoke1One(21, &v) == 0) m_panel.m_crInner = static_cast<COLORREF>(v);
  if (colours.Invoke1One(16, &v) == 0) m_panel.m_crShadow = static_cast<COLORREF>(v);
  for (CLcdText& lcd : m_lcd) {
    if (colours.Invoke2Three(0x30001, 2, 0, &v) == 0) lcd.m_crBack = static_cast<COLORREF>(v);
    if (colours.Invoke2Three(0x40001, 2, 255, &v) == 0) lcd.m_crText = static_cast<COLORREF>(v);
  }
}

// The buttons' skins from the UI library's three button objects; an object that cannot be
// created leaves its buttons plain.
void CClipTheaterDlg::SetUpSkins() {
  // The interface takes a window as a 32-bit number. Window handles have no more than 32
  // significant bits even in a 64-bit program, so nothing is lost.
  auto window = [&](int id) { return static_cast<LONG>(HandleToDword(::GetDlgItem(m_hWnd, id))); };
  struct Skin {
    int id;
    LONG a, b, c, d;
  };
  static constexpr Skin kButtons[] = {
      {kPlay, 0x600, 0x400, 1, 0x10001},     {kPause, 0x600, 0x400, 1, 0x10002},
      {kStop, 0x600, 0x400, 1, 0x10004},     {kPrevious, 0x600, 0x400, 1, 0x20005},
      {kNext, 0x600, 0x400, 1, 0x20004},     {kRewind, 0x600, 0x400, 1, 0x20003},
      {kForward, 0x600, 0x400, 1, 0x20002},  {kReturn, 0x600, 0x400, 1, 0x80000},
      {kMute, 0x600, 0x400, 1, 0x60008},     {kVolumeDown, 0x600, 0x400, 1, 0x60005},
      {kVolumeUp, 0x600, 0x400, 1, 0x60004}, {kSettings, 0x603, 1, 0x10001, 0xFF},
      {kTimeMenu, 0x603, 1, 0x10001, 0xFF}};
  static constexpr Skin kTextButtons[] = {{kVolumePanel, 0x600, 1, 0x50001, 0xFF},
                                          {kHelp, 0x604, 1, 0x50001, 0xFF}};
  if (m_buttonSkin.CreateDispatch(outside::uilibrary::CLSID_UIButtonSkin)) {
    // Each call writes the skin's cookie into the map, where SetLook finds it by control id. The
    // map entry is made before the call, so it exists even when the call fails.
    for (const Skin& k : kButtons)
      m_buttonSkin.Invoke1Five(window(k.id), k.a, k.b, k.c, k.d, &m_skinCookies[k.id]);
  }
  if (m_textSkin.CreateDispatch(outside::uilibrary::CLSID_UITextButton)) {
    for (const Skin& k : kTextButtons)
      m_textSkin.Invoke1FiveB(window(k.id), k.a, k.b, k.c, k.d, &m_skinCookies[k.id]);
  }
  // The mode buttons show the program's own pictures (instance 0: this program).
  if (m_bitmapSkin.CreateDispatch(outside::uilibrary::CLSID_UIBitmapButton)) {
    m_bitmapSkin.Invoke1FiveC(window(kToSimple), 0, kBitmapToSimple, 0x600, 0x10000,
                              &m_skinCookies[kToSimple]);
    m_bitmapSkin.Invoke1FiveC(window(kToFull), 0, kBitmapToFull, 0x600, 0x10000,
                              &m_skinCookies[kToFull]);
  }
}

// State 1 is the normal look and 2 the lit one. A button without a cookie, or without the button
// object, is left alone. The map also holds cookies of the text and bitmap objects, so pass ids
// whose skin came from m_buttonSkin.
void CClipTheaterDlg::SetLook(int id, LONG state) {
  const auto it = m_skinCookies.find(id);
  if (it != m_skinCookies.end() && m_buttonSkin.m_lpDispatch)
    m_buttonSkin.Invoke2One(it->second, state);
}

// The background: black (or marker) lines along a zoomed picture; otherwise the UI
// library's picture frame with the panel-coloured strips inside it and the size grip in
// the corner. While no disc is open the idle picture fills the picture area.
BOOL CClipTheaterDlg::OnEraseBackground(HDC dc) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const int w = client.right, h = client.bottom;
  CDC* cdc = CDC::FromHandle(dc);
  const bool marker = HoldsMarker();
  if (m_bZoom) {
    // Zoomed, the lines are rows 0, h - 2 and h - 1. On a screen 600 high these are 0, 598 and
    // 599, which leaves rows 1 to 597 to the picture.
    moviepane::PutBlackLine(cdc, w, h - 2);
    for (int row : {0, h - 1})
      marker ? moviepane::PutMarkerLine(cdc, 0, w, row) : moviepane::PutBlackLine(cdc, w, row);
  } else {
    DefWindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    using namespace outside::uilibrary;
    IUIFramePainter* painter = nullptr;
    // If the painter cannot be had, the plain background drawn just before is what remains, and
    // the method ends there.
    if (FAILED(CoCreateInstance(CLSID_UIFramePainter, nullptr, CLSCTX_INPROC_SERVER,
                                IUIFramePainter::kIID, reinterpret_cast<void**>(&painter))) ||
        !painter)
      return TRUE;
    const RECT frame{kFrameMargins.left, kFrameMargins.top, w - kFrameMargins.right,
                     h - kFrameMargins.bottom - (m_bFullMode ? kPanelHeight : 0)};
    painter->Paint(dc, kFramePicture, kFrameFlags, &frame);
    // The mask keeps red, green and blue and drops the top byte, which in a COLORREF selects how
    // the colour is looked up.
    HBRUSH strip = CreateSolidBrush(m_panel.m_crPanel & 0xFFFFFF);
    // Each strip is 6 pixels wide, from 8 to 14 pixels inside the frame's edge, and stops 5 short
    // of its top and bottom.
    const RECT left{frame.left + 8, frame.top + 5, frame.left + 14, frame.bottom - 5};
    const RECT right{frame.right - 14, frame.top + 5, frame.right - 8, frame.bottom - 5};
    FillRect(dc, &left, strip);
    FillRect(dc, &right, strip);
    DeleteObject(strip);
    const RECT grip{w - 16, h - 16, w, h};
    painter->Paint(dc, kFrameSizeGrip, kFrameFlags, &grip);
    painter->Release();
    if (marker) {
      moviepane::PutMarkerLine(cdc, frame.left + 4, frame.right - 4, frame.top + 2);
      moviepane::PutMarkerLine(cdc, frame.left + 4, frame.right - 4, frame.bottom - 4);
    }
  }
  if (!m_pController->GetEngine()) {
    if (m_bZoom) {
      HBRUSH panel = CreateSolidBrush(m_panel.m_crPanel & 0xFFFFFF);
      // Paints over the lines drawn above in the same three rows. When the window holds the
      // marker, OnPaint puts its lines back afterwards.
      for (const RECT& line : {RECT{0, 0, w, 1}, RECT{0, h - 2, w, h}}) FillRect(dc, &line, panel);
      DeleteObject(panel);
      m_monitor.Render(dc, RECT{0, 1, w, h - 2});
    } else {
      const PictureArea a = PictureIn(client, false, m_bFullMode);
      m_monitor.Render(dc, RECT{a.x, a.y, a.x + a.width, a.y + a.height});
    }
  }
  // Keeps m_rcSaved in step with the window when the background is redrawn. A minimised window's
  // rectangle would spoil it and is left out.
  if (!::IsIconic(m_hWnd)) SaveWindowRect();
  return TRUE;
}

// Asked anew at each painting, since the marker can be given up between two of them.
bool CClipTheaterDlg::HoldsMarker() const { return m_pMarker && m_pMarker->IsHoldMutex(); }

// The marker lines along the picture frame while this window holds the marker, then the
// picture itself.
void CClipTheaterDlg::OnPaint() {
  PAINTSTRUCT ps;
  // When the background needs erasing, BeginPaint sends WM_ERASEBKGND, so OnEraseBackground has
  // finished before anything below is drawn.
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (::IsIconic(m_hWnd)) {
    // minimised: the program's icon in the middle
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    if (m_hIcon) DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, m_hIcon);
    ::EndPaint(m_hWnd, &ps);
    return;
  }
  // The lines are drawn here as well as in OnEraseBackground, because a repaint need not include
  // erasing the background.
  if (HoldsMarker()) {
    CDC* cdc = CDC::FromHandle(dc);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (m_bZoom) {
      const int h = client.bottom;
      moviepane::PutMarkerLine(cdc, 0, client.right, 0);
      moviepane::PutBlackLine(cdc, client.right, h - 2);
      moviepane::PutMarkerLine(cdc, 0, client.right, h - 1);
    } else {
      const RECT frame{client.left + kFrameMargins.left, client.top + kFrameMargins.top,
                       client.right - kFrameMargins.right,
                       client.bottom - kFrameMargins.bottom - (m_bFullMode ? kPanelHeight : 0)};
      moviepane::PutMarkerLine(cdc, frame.left + 4, frame.right - 4, frame.top + 2);
      moviepane::PutMarkerLine(cdc, frame.left + 4, frame.right - 4, frame.bottom - 4);
    }
  }
  // The picture is redrawn where it is; moving the video window from here would invalidate
  // this window again and paint for ever.
  CVcdCtrl* engine = m_pController->GetEngine();
  if (CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const PictureArea a = PictureIn(client, m_bZoom, m_bFullMode);
    player->DgvUpdate(dc, a.width, a.height);
  }
  ::EndPaint(m_hWnd, &ps);
}

void CClipTheaterDlg::OnMarkerCommand() {
  DWORD wanted = 0;
  // Switches the stored value: a missing one or 0 becomes 1, and any other number becomes 0, so a
  // 5 gives 1 - 1 = 0.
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

// Keys that reach the window itself: Page Up and Down, R, P and T, and two digits of the
// numeric pad for a menu number.
void CClipTheaterDlg::OnKey(UINT key) {
  if (key == VK_PRIOR) {
    m_pController->Previous();
  } else if (key == VK_NEXT) {
    m_pController->Next();
  } else if (GetKeyState(VK_CONTROL) >= 0 && (key == 'R' || key == 'P' || key == 'T')) {
    // These letters act here without Ctrl. With Ctrl they are accelerators, which
    // PreTranslateMessage takes before the window sees the key.
    if (key == 'R') OnPlayAction();
    if (key == 'P') OnPauseAction();
    if (key == 'T') OnStopAction();
  } else if (key >= kNumpad0 && key <= kNumpad0 + 9) {
    const int d = static_cast<int>(key - kNumpad0);
    // The first digit waits for the second without a time limit, and other keys do not clear it. 1
    // and then 2 selects 12; 0 and then 7 selects 7.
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

// Stop also closes the disc: the repaint brings back the idle picture, the keypad goes away, and
// the next Play reads and opens the disc again.
void CClipTheaterDlg::OnStopAction() {
  for (int id : {kStop, kPause, kPlay}) SetLook(id, 1);
  m_dwHeld &= ~4u;
  m_pController->Stop();
  m_pController->Close();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  m_pKeypad->DestroyWindow();
}

// A click on a hot spot selects it; elsewhere on the picture, the keypad follows unless a
// second click makes it a double click.
void CClipTheaterDlg::OnPictureClick(POINT p) {
  if (!m_pController->GetEngine()) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const POINT at = ToPicturePoint(p, client.right, client.bottom, m_bZoom);
  // Hot spots are tried before the frame is looked at, so a click on one acts at once and does not
  // start the keypad's timer.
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
  // The wait is the system's double-click time and 100 ms more, for example 600 ms with a setting
  // of 500. A second click in time arrives as WM_LBUTTONDBLCLK, which kills the timer.
  if (p.x >= 0 && p.y >= 0 && p.x >= picture.left && p.x < picture.right && p.y >= picture.top &&
      p.y < picture.bottom)
    SetTimer(kKeypadTimer, GetDoubleClickTime() + 100);
}

void CClipTheaterDlg::OnKeypadDelay() {
  KillTimer(kKeypadTimer);
  // The disc may have changed or been closed since the click, so the conditions are tested now and
  // not when the timer was set.
  if (m_wVersion != 0x0200 || m_pKeypad->IsShown()) return;
  m_pKeypad->SetParent(m_hWnd);
  m_pKeypad->ShowAt(kKeypadOffset.x, kKeypadOffset.y);
  CVcdCtrl* engine = m_pController->GetEngine();
  // Return is offered if the current item leads back somewhere. UpdateStatusDisplay keeps this up
  // to date afterwards.
  m_pKeypad->EnableReturn(engine && engine->CanTransit(kTransReturn));
  PlaceVideo();
}

// One beat of the player. The timer is stopped on entry and set again at the end, so no second
// beat can start inside a slow one, and the next comes half a second after this one has finished.
// The controller moves on first, so the display, the scan and the combo boxes all see its new
// state.
void CClipTheaterDlg::OnTick() {
  KillTimer(kTickTimer);
  m_pController->Tick();
  // The countdown stands still during a pause. It is given the nominal 500 ms, not the time that
  // really passed.
  if (m_pController->GetStatus() != CVcdPlayController::StatusPaused)
    m_pController->ClockDown(kTickMs);
  if (!m_bZoom) UpdateStatusDisplay();
  if (m_nScan == 1 || m_nScan == 2) ScanStep(m_nScan == 1);
  RefillCombos();
  SetTimer(kTickTimer, kTickMs);
}

// Derives the looks, texts, enabled states and slider afresh from the controller and the disc
// details, so it can be called at any time once the controls exist. Positions stay 0 when no disc
// is loaded, when playback is stopped or when they cannot be read.
void CClipTheaterDlg::UpdateStatusDisplay() {
  const unsigned s = m_pController->GetStatus();
  // Play lit while playing or at an item's end, Pause while paused; held down, lit anyway.
  using Ctl = CVcdPlayController;
  if (s == Ctl::StatusPlaying || s == Ctl::StatusIdle) SetLook(kPlay, 2);
  if (s == Ctl::StatusStopped || s == Ctl::StatusPaused) SetLook(kPlay, (m_dwHeld & 1u) ? 2 : 1);
  if (s == Ctl::StatusPaused) SetLook(kPause, 2);
  if (s == Ctl::StatusPlaying || s == Ctl::StatusStopped || s == Ctl::StatusIdle)
    SetLook(kPause, (m_dwHeld & 2u) ? 2 : 1);
  const BOOL loaded = m_discInfo.IsLoaded();
  DWORD pos = 0, len = 0;
  if (loaded && s != CVcdPlayController::StatusNone && s != CVcdPlayController::StatusStopped) {
    if (!m_pController->GetPosition(&pos)) pos = 0;
    if (!m_pController->GetLength(&len)) len = 0;
  }
  // Minutes are in bits 8 to 15 and seconds in bits 16 to 23. 0x1E0501 has minutes 5 and seconds
  // 0x1E, which is 30.
  const int pm = (pos >> 8) & 0xFF, ps = (pos >> 16) & 0xFF;
  const int lm = (len >> 8) & 0xFF, ls = (len >> 16) & 0xFF;

  // Stays empty during playback while the controller reports a track below 2.
  CString track;
  if (!loaded) {
    track = "--";
  } else if (s == CVcdPlayController::StatusNone || s == CVcdPlayController::StatusStopped) {
    track = CString::Formatted("%02d", static_cast<int>(m_dwTracks));
  } else if (const WORD t = m_pController->GetCurrentTrack(); t >= 2) {
    track = CString::Formatted("%02d", t - 1);  // the disc's first track holds its data
  }
  m_lcd[1].SetTextIfChanged(track);

  if (m_bFullMode && !m_bLevelShown) {
    CString time = " --:--";
    if (loaded && !m_bRemaining) {
      time = CString::Formatted(" %02d:%02d", pm, ps);
    } else if (loaded) {
      // With a length of 4:10 and a position of 1:30 this is (4 - 1) * 60 - 30 + 10 = 160 seconds,
      // shown as "-02:40". At or past the end it shows " 00:00", the space keeping the sign's
      // place.
      const int r = (lm - pm) * 60 - ps + ls;
      time = r > 0 ? CString::Formatted("-%02d:%02d", r / 60, r % 60) : CString(" 00:00");
    }
    m_lcd[3].SetTextIfChanged(time);
  }

  CVcdCtrl* engine = m_pController->GetEngine();
  Enable(kReturn, engine && engine->CanTransit(kTransReturn));
  Enable(kPrevious, engine && engine->CanTransit(kTransPrev));
  Enable(kNext, engine && engine->CanTransit(kTransNext));
  m_pKeypad->EnableReturn(engine && engine->CanTransit(kTransReturn));
  // Done once, because the buttons disabled below may hold the focus. Doing it at each tick would
  // take the focus from whatever the user chose later.
  if (!loaded && m_bFocusOnce) {
    m_bFocusOnce = FALSE;
    ::SetFocus(::GetDlgItem(m_hWnd, kMute));
  }
  for (int id : {kStop, kPlay, kPause}) Enable(id, loaded);

  if (!m_bZoom) {
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider));
    const int total = lm * 60 + ls;
    // The slider counts seconds, so 4:10 gives a range of 0 to 250. The range is set before the
    // position, because a slider forces its position into the range it has at that moment.
    if (total != 0) {
      slider->SetRange(0, total, TRUE);
      slider->SetPos(pm * 60 + ps);
    } else {
      slider->SetPos(0);
      slider->SetRange(0, 0, TRUE);
    }
    // An item without a length gives nothing to seek in, and ScanStep would return at once.
    for (int id : {kSlider, kRewind, kForward}) Enable(id, total != 0);
  }
}

// The controller raises a flag when a list changes and this method lowers it after refilling the
// box. Without the flags each tick would empty the boxes and lose what the user is typing or
// choosing.
void CClipTheaterDlg::RefillCombos() {
  if (m_pController->m_bMenuChanged) {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kMenuCombo));
    combo->ResetContent();
    for (BYTE n : m_pController->MenuList()) combo->AddString(CString::Formatted("%d", n));
    combo->EnableWindow(!m_pController->MenuList().empty());
    m_pController->m_bMenuChanged = FALSE;
    if (m_bFullMode) ShowNormalControls(TRUE);
  }
  if (m_pController->m_bSceneChanged) {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kSceneCombo));
    combo->ResetContent();
    for (WORD id : m_pController->SceneList()) combo->AddString(CString::Formatted("%d", id));
    combo->EnableWindow(!m_pController->SceneList().empty());
    m_pController->m_bSceneChanged = FALSE;
  }
}

// An id without a control is skipped, so the tables of ids can be walked without checks.
void CClipTheaterDlg::Show(int id, BOOL show) {
  if (HWND h = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(h, show ? SW_SHOW : SW_HIDE);
}

void CClipTheaterDlg::Enable(int id, BOOL enable) {
  if (HWND h = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(h, enable);
}

// With FALSE it hides the controls, as the zoom needs. With TRUE it shows the transport row, the
// one mode button that leads to the other mode, and the panel unless m_bExtendedHidden is set. An
// empty menu or scene box is shown but disabled.
void CClipTheaterDlg::ShowNormalControls(BOOL show) {
  for (int id : kTransport) Show(id, show);
  Show(kToSimple, show && m_bFullMode);
  Show(kToFull, show && !m_bFullMode);
  const BOOL panel = show && !m_bExtendedHidden;
  for (int id : kPanelControls) Show(id, panel);
  for (int id : {kMenuCombo, kSceneCombo}) {
    Show(id, panel);
    const bool has = ::SendDlgItemMessage(m_hWnd, id, CB_GETCOUNT, 0, 0) > 0;
    Enable(id, panel && has);
  }
  // The time and the level use the same place, so m_bLevelShown lets one of them appear and not
  // both.
  Show(kTimeLabel, panel && !m_bLevelShown);
  Show(kTime, panel && !m_bLevelShown);
  Show(kLevelMonitor, panel && m_bLevelShown);
}

// Moves without repainting, since LayoutControls invalidates the whole window once at its end.
void CClipTheaterDlg::Item(int id, int x, int y, int w, int h) {
  if (HWND c = ::GetDlgItem(m_hWnd, id)) ::MoveWindow(c, x, y, w, h, FALSE);
}

void CClipTheaterDlg::LayoutControls() {
  // ToggleZoom has shrunk the controls to nothing, and a layout now would give them their sizes
  // back over the picture.
  if (m_bZoom) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // Rows are measured up from the bottom edge and columns from the left, so a larger window gives
  // its space to the picture. With a client area 300 high the transport row starts at 300 - 34 =
  // 266.
  const int b = client.bottom;
  struct Place {
    int id, x, w;
  };
  // The two mode buttons have the same place because ShowNormalControls shows one of them at a
  // time.
  static constexpr Place kRow[] = {
      {kStop, 6, 30},       {kPlay, 36, 30},        {kPause, 66, 30},        {kPrevious, 100, 28},
      {kNext, 128, 28},     {kRewind, 160, 28},     {kForward, 188, 28},     {kReturn, 220, 28},
      {kMute, 260, 26},     {kVolumeDown, 286, 20}, {kVolumePanel, 306, 28}, {kVolumeUp, 334, 20},
      {kToSimple, 366, 20}, {kToFull, 366, 20}};
  for (const Place& p : kRow) Item(p.id, p.x, b - 34, p.w, 20);
  if (m_bFullMode) {
    Item(kSlider, 6, b - 68, 150, 24);
    Item(kMenuCombo, 168, b - 64, 48, 20);
    Item(kMenuLabel, 168, b - 78, 78, 11);
    Item(kSceneCombo, 248, b - 64, 48, 20);
    Item(kSceneLabel, 248, b - 78, 48, 11);
    Item(kAudioCombo, 322, b - 64, 64, 20);
    Item(kAudioLabel, 322, b - 78, 58, 11);
    Item(kDisplayPanel, 6, b - 114, 150, 40);
    Item(kTrackLabel, 9, b - 111, 32, 10);
    Item(kTrackNumber, 14, b - 99, 27, 20);
    Item(kTimeLabel, 84, b - 111, 22, 10);
    Item(kTime, 84, b - 99, 68, 20);
    // Covers the time and its label together: it ends at b - 111 + 32 = b - 79, which is also the
    // lower edge of the time.
    Item(kLevelMonitor, 84, b - 111, 68, 32);
    Item(kTimeMenu, 168, b - 104, 20, 20);
    Item(kTimeDisplayLabel, 189, b - 104, 59, 20);
    Item(kSettings, 248, b - 104, 20, 20);
    Item(kSettingLabel, 269, b - 104, 53, 20);
    Item(kHelp, 322, b - 104, 64, 20);
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Fits the video to the present size, zoom and mode, and redraws it at once. Nothing happens while
// no disc is open, so callers need not check.
void CClipTheaterDlg::PlaceVideo() {
  CVcdCtrl* engine = m_pController->GetEngine();
  if (!engine) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const PictureArea a = PictureIn(client, m_bZoom, m_bFullMode);
  if (CDgvCtrl* player = engine->GetDgvCtrl()) {
    player->SetVideoPos(a.x, a.y);
    player->DgvPut(a.width, a.height);
    HDC dc = ::GetDC(m_hWnd);
    player->DgvUpdate(dc, a.width, a.height);
    ::ReleaseDC(m_hWnd, dc);
  } else {
    // Without a player there is no video to move, so the picture's area is repainted by the window
    // itself.
    const RECT r{24, 8, a.width + 24, a.height + 8};
    ::InvalidateRect(m_hWnd, &r, TRUE);
  }
}

// The rectangle is kept without the panel's height, as if in simple mode, and MoveToSaved adds the
// panel again. One saved rectangle thus serves both modes.
void CClipTheaterDlg::SaveWindowRect() {
  ::GetWindowRect(m_hWnd, &m_rcSaved);
  if (m_bFullMode) m_rcSaved.bottom -= kPanelHeight;
}

// The counterpart of SaveWindowRect. It uses the mode that is set now, so m_bFullMode must have
// its new value before the call.
void CClipTheaterDlg::MoveToSaved() {
  const int extra = m_bFullMode ? kPanelHeight : 0;
  ::MoveWindow(m_hWnd, m_rcSaved.left, m_rcSaved.top, m_rcSaved.right - m_rcSaved.left,
               m_rcSaved.bottom - m_rcSaved.top + extra, TRUE);
}

void CClipTheaterDlg::ToggleFullMode() {
  // Repainting during the moves calls SaveWindowRect and may overwrite m_rcSaved, so a copy is
  // held and put back before each move.
  const RECT saved = m_rcSaved;
  m_bExtendedHidden = m_bFullMode;
  m_bFullMode = !m_bFullMode;
  // MoveWindow sends WM_SIZE before it returns. With the flag off, that message does not save, lay
  // out or place anything halfway through the change.
  m_bLayoutReady = FALSE;
  m_rcSaved = saved;
  MoveToSaved();
  LayoutControls();
  m_bLayoutReady = TRUE;
  ShowNormalControls(TRUE);
  m_rcSaved = saved;
  MoveToSaved();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Zoomed, the picture fills the screen: no caption, no controls.
void CClipTheaterDlg::ToggleZoom() {
  // This rectangle is separate from m_rcSaved, because WM_SIZE stores the size of the zoomed
  // window there.
  if (!m_bZoom) {
    ::GetWindowRect(m_hWnd, &m_rcBeforeZoom);
    // Set before the window changes, so that the WM_SIZE messages sent on the way already place
    // the video for the zoom.
    m_bZoom = TRUE;
    ShowNormalControls(FALSE);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      // Child windows with ids outside kPlay to kToFull are left as they are. A new control needs
      // an id in this range to disappear with the others.
      if (::GetDlgCtrlID(child) < kPlay || ::GetDlgCtrlID(child) > kToFull) continue;
      ::MoveWindow(child, 0, 0, 0, 0, FALSE);
      ::ShowWindow(child, SW_HIDE);
    }
    const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
    // The frame does not follow the new style until SetWindowPos is called with SWP_FRAMECHANGED.
    SetWindowLong(m_hWnd, GWL_STYLE, style & ~static_cast<LONG>(WS_CAPTION | WS_MAXIMIZEBOX));
    ::ShowWindow(m_hWnd, SW_MAXIMIZE);
    // the window layer marks the window maximized; the screen is its size
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                   ::GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER | SWP_FRAMECHANGED);
    moviepane::BringToFront(m_hWnd);
  } else {
    m_bZoom = FALSE;
    const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
    SetWindowLong(m_hWnd, GWL_STYLE, style | static_cast<LONG>(WS_CAPTION | WS_MAXIMIZEBOX));
    ::ShowWindow(m_hWnd, SW_RESTORE);
    const RECT& r = m_rcBeforeZoom;
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_FRAMECHANGED);
    // m_bZoom is already cleared, or this would return at once. The controls get their sizes back
    // before they are shown.
    LayoutControls();
    ShowNormalControls(TRUE);
  }
  if (m_bTopMost)
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PlaceVideo();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CClipTheaterDlg::StandardSize() {
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  const int n = WindowHeightLessClient(m_hWnd);
  // n is the height of caption and borders: with 28 the rectangle is kStandardHeight + 24 high.
  // The top-left corner stays where it is, and the panel is not counted because MoveToSaved adds
  // it.
  m_rcSaved = {w.left, w.top, w.left + kStandardWidth, w.top + kStandardHeight + n - 4};
  m_rcAspect = m_rcSaved;
  // The old value is put back, not TRUE, because OnInitDialog calls this while the flag is still
  // off.
  const BOOL ready = m_bLayoutReady;
  m_bLayoutReady = FALSE;
  MoveToSaved();
  m_bLayoutReady = ready;
  // With WM_SIZE held back during the move, the layout has to be asked for here.
  LayoutControls();
}

// Works as StandardSize does, with a rectangle from AspectRectangle. Since WM_SIZE is held back,
// the reference for sizing, the layout and the video are brought up to date by hand.
void CClipTheaterDlg::AspectSize(bool wide) {
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  m_rcSaved = AspectRectangle(w, WindowWidthLessClient(m_hWnd), WindowHeightLessClient(m_hWnd),
                              m_bFullMode, wide, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
  const BOOL ready = m_bLayoutReady;
  m_bLayoutReady = FALSE;
  MoveToSaved();
  m_bLayoutReady = ready;
  m_rcAspect = m_rcSaved;
  LayoutControls();
  PlaceVideo();
}

void CClipTheaterDlg::OnDriveRequest(int drive) {
  // Drives count from 1 for A, so 5 gives 64 + 5 = 69, 'E', and the path "E:\". 0 stands for the
  // root of the current drive.
  m_strDrive = drive == 0 ? CString("\\") : CString::Formatted("%c:\\", 64 + drive);
  WriteDrive();
  // The old disc must be closed first, or OnPlayAction would find its engine and go on playing it.
  if (m_pController->IsOpen()) OnStopAction();
  OnPlayAction();
}

void CClipTheaterDlg::OnDriveDialog() {
  CDriveSelectDlg dlg(m_hWnd, m_strDrive);
  if (dlg.DoModal() != IDOK) return;
  // Stops the old disc before the path changes. A cancelled dialog has already returned and leaves
  // the playback alone.
  if (m_pController->IsOpen()) OnStopAction();
  m_strDrive = dlg.GetDrive();
  // Keeps the rule that m_strDrive ends in a backslash. An empty choice becomes "\".
  if (m_strDrive.empty() || m_strDrive.back() != '\\') m_strDrive += '\\';
  WriteDrive();
  OnPlayAction();
}

// Stores the path without its last backslash, which the constructor adds again. "\" is stored as
// an empty string, and the constructor skips that.
void CClipTheaterDlg::WriteDrive() {
  CString value = m_strDrive;
  if (!value.empty() && value.back() == '\\') value.pop_back();
  VideoCdKey().WriteString("cdrom_drive", value);
}

void CClipTheaterDlg::OnSlider(UINT code, int pos) {
  auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider));
  if (code == SB_PAGELEFT || code == SB_PAGERIGHT) {
    ScanStep(code == SB_PAGELEFT);
    return;
  }
  if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION) return;
  // While the thumb is dragged the tick stays off, or UpdateStatusDisplay would pull the thumb
  // back to the playing position. Letting go sends SB_THUMBPOSITION, which starts it again.
  if (code == SB_THUMBTRACK) KillTimer(kTickTimer);
  DWORD len = 0, at = 0;
  m_pController->GetLength(&len);
  const BOOL have = m_pController->GetPosition(&at);
  const int total = static_cast<int>(((len >> 8) & 0xFF) * 60 + ((len >> 16) & 0xFF));
  int n = pos;
  // The final position is held to the item's length. If the present position cannot be read, the
  // end is used.
  if (code == SB_THUMBPOSITION) n = have ? (n > total ? total : n) : total;
  const int now = static_cast<int>(((at >> 8) & 0xFF) * 60 + ((at >> 16) & 0xFF));
  // Letting go seeks each time. During the drag a seek is made just when the thumb stands on
  // another second than the playback.
  if (code == SB_THUMBPOSITION || (now > total ? total : now) != n) {
    m_pController->Pause();
    // Packs the target the way it was read, with the low byte kept: 95 seconds are 1 minute and 35
    // seconds, so 0x230100 is combined with that byte.
    m_pController->Seek((at & 0xFF) | static_cast<DWORD>(n / 60) << 8 |
                        static_cast<DWORD>(n % 60) << 16);
    m_pController->Resume();
  }
  if (code == SB_THUMBPOSITION) SetTimer(kTickTimer, kTickMs);
  slider->SetPos(n);
}

// Moves three seconds back or forward, with the playback paused around the seek. It serves both
// the held scan buttons, once a tick, and clicks beside the slider's thumb.
void CClipTheaterDlg::ScanStep(bool rewind) {
  DWORD len = 0, at = 0;
  m_pController->GetLength(&len);
  const int total = static_cast<int>(((len >> 8) & 0xFF) * 60 + ((len >> 16) & 0xFF));
  if (total == 0) return;
  m_pController->Pause();
  // When the position cannot be read, the step is taken from the end of the item.
  if (!m_pController->GetPosition(&at)) at = len;
  int p = static_cast<int>(((at >> 8) & 0xFF) * 60 + ((at >> 16) & 0xFF));
  // The result stays between 0 and the length. Going back, 4 gives 1 while 3 and less give 0;
  // going forward in 250 seconds, 248 gives 250.
  p = rewind ? (p - 3 < 1 ? 0 : p - 3) : (p + 3 > total ? total : p + 3);
  // Keeps the lowest and the highest byte of the position and replaces the minutes and seconds
  // between them.
  m_pController->Seek((at & 0xFF) | static_cast<DWORD>(p / 60) << 8 |
                      static_cast<DWORD>(p % 60) << 16 | (at & 0xFF000000));
  m_pController->Resume();
}
