// The player window's life: made, started, told of the system's and other programs'
// messages (its message map), and closed.
#include "ClipTheaterDlg.h"

#include <cctype>
#include <cstring>

#include "PlayerSettings.h"
#include "audio/names.h"
#include "common/RegistryKey.h"
#include "options/PrefsSheet.h"
#include "outside/FxPane.h"
#include "outside/MarkerGate.h"
#include "outside/SpinKnob.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/menu.h"
#include "platform/controls/common_controls.h"
#include "platform/kernel/library.h"
#include "platform/registry.h"
#include "platform/ui/pictures.h"
#include "platform/ui/scroll.h"
#include "uilibrary/uilibrary.h"
#include "video/DgvCtrl.h"
#include "video/VcdCtrl.h"

using namespace cliptheater;

namespace cliptheater {

// Gives 0 when the value is missing, which OnInitDialog and OnActivate take as not wanted.
DWORD ReadMarkerWanted() {
  DWORD v = 0;
  OrvexKey().ReadDword("iWLX", v);
  return v;
}

// The user's settings win over the machine's. A value shorter than 48 bytes counts as missing, and
// a longer one is cut. When neither root has one, geometry is left untouched, so the caller has to
// clear it beforehand.
bool ReadGeometry(BYTE (&geometry)[48]) {
  static constexpr const char* kOrvex = "Software\\Kova Corporation\\Zentaro\\Orvex";
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    platform::registry::Value v;
    if (platform::registry::read_value(root, kOrvex, "Geometry", v) != ERROR_SUCCESS ||
        v.data.size() < 48)
      continue;
    std::memcpy(geometry, v.data.data(), 48);
    if (root == HKEY_LOCAL_MACHINE) OrvexKey().WriteBinary("Geometry", geometry, 48);
    return true;
  }
  return false;
}

}  // namespace cliptheater

// Messages without a handler here fall through to CDialog. The range entries cover each id from
// kPlay to kReturn, so a new control numbered between them would reach the transport handlers too.
// Registered messages get their numbers at run time from their names, which is why they need their
// own kind of entry. Several commands have two ids with one handler, so both must be kept in step.
BEGIN_MESSAGE_MAP(CClipTheaterDlg, CDialog)
// the window's life
ON_WM_ACTIVATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_DEVICECHANGE()
ON_MESSAGE(MM_MCINOTIFY, &CClipTheaterDlg::OnMciNotify)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kEffectOperationMessage),
                      &CClipTheaterDlg::OnEffectOperation)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kEffectOffMessage), &CClipTheaterDlg::OnEffectOff)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kMarkerReleaseRequestMessage),
                      &CClipTheaterDlg::OnMarkerReleaseRequest)
// transport
ON_COMMAND_RANGE(kPlay, kReturn, &CClipTheaterDlg::OnTransportClicked)
ON_CONTROL_RANGE(kButtonPressed, kPlay, kReturn, &CClipTheaterDlg::OnTransportPressed)
ON_CONTROL_RANGE(kButtonReleasedOutside, kPlay, kReturn,
                 &CClipTheaterDlg::OnTransportReleasedOutside)
ON_COMMAND(kCmdPlay, &CClipTheaterDlg::OnPlayAction)
ON_COMMAND(kCmdPause, &CClipTheaterDlg::OnPauseAction)
ON_COMMAND(kCmdStop, &CClipTheaterDlg::OnStopAction)
ON_COMMAND(kCmdPrevious, &CClipTheaterDlg::OnCmdPrevious)
ON_COMMAND(kCmdNext, &CClipTheaterDlg::OnCmdNext)
ON_WM_KEYDOWN()
ON_WM_HSCROLL()
ON_WM_LBUTTONDOWN()
ON_CBN_EDITCHANGE(kMenuCombo, &CClipTheaterDlg::OnMenuEdited)
ON_CBN_EDITCHANGE(kSceneCombo, &CClipTheaterDlg::OnSceneEdited)
ON_CBN_SELCHANGE(kMenuCombo, &CClipTheaterDlg::OnMenuChosen)
ON_CBN_SELCHANGE(kSceneCombo, &CClipTheaterDlg::OnSceneChosen)
ON_CBN_SELENDOK(kAudioCombo, &CClipTheaterDlg::OnAudioChosen)
ON_COMMAND(kCmdDrive, &CClipTheaterDlg::OnDriveDialog)
ON_COMMAND(kCmdDrive2, &CClipTheaterDlg::OnDriveDialog)
ON_MESSAGE(kMsgDriveRequest, &CClipTheaterDlg::OnDriveRequestMessage)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kSpinKnobMessage), &CClipTheaterDlg::OnSpinKnobMessage)
// the display panel
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_COMMAND(kMute, &CClipTheaterDlg::OnMute)
ON_COMMAND(kVolumeDown, &CClipTheaterDlg::OnVolumeDown)
ON_COMMAND(kVolumeUp, &CClipTheaterDlg::OnVolumeUp)
ON_COMMAND(kVolumePanel, &CClipTheaterDlg::OnVolumePanel)
ON_MESSAGE(kMsgLevelDone, &CClipTheaterDlg::OnLevelDone)
ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, &CClipTheaterDlg::OnMixerChange)
// geometry
ON_WM_SIZE()
ON_WM_SIZING()
ON_WM_NCHITTEST()
ON_WM_LBUTTONDBLCLK()
ON_COMMAND(kToSimple, &CClipTheaterDlg::ToggleFullMode)
ON_COMMAND(kToFull, &CClipTheaterDlg::ToggleFullMode)
ON_COMMAND(kCmdFullMode, &CClipTheaterDlg::ToggleFullMode)
ON_COMMAND(kCmdSimpleMode, &CClipTheaterDlg::ToggleFullMode)
ON_COMMAND(kCmdStandardSize, &CClipTheaterDlg::OnCmdStandardSize)
ON_COMMAND(kCmdRestore, &CClipTheaterDlg::OnCmdRestore)
ON_COMMAND(kCmdAspect43, &CClipTheaterDlg::OnCmdAspect43)
ON_COMMAND(kCmdAspect169, &CClipTheaterDlg::OnCmdAspect169)
// menus
ON_WM_CONTEXTMENU()
ON_WM_INITMENUPOPUP()
ON_WM_SYSCOMMAND()
ON_COMMAND(kSettings, &CClipTheaterDlg::OnSettingsMenu)
ON_COMMAND(kTimeMenu, &CClipTheaterDlg::OnTimeMenu)
ON_COMMAND(kCmdElapsed, &CClipTheaterDlg::OnCmdElapsed)
ON_COMMAND(kCmdRemaining, &CClipTheaterDlg::OnCmdRemaining)
ON_COMMAND(kHelp, &CClipTheaterDlg::OnHelp)
ON_COMMAND(kCmdHelp, &CClipTheaterDlg::OnHelp)
ON_COMMAND(kCmdAbout, &CClipTheaterDlg::OnAbout)
ON_COMMAND(kCmdProperty, &CClipTheaterDlg::OnDiscProperty)
ON_COMMAND(kCmdTopmost, &CClipTheaterDlg::OnAlwaysOnTop)
ON_COMMAND(kCmdTopmost2, &CClipTheaterDlg::OnAlwaysOnTop)
ON_COMMAND(kCmdEffects, &CClipTheaterDlg::OnEffects)
ON_COMMAND(kCmdEffects2, &CClipTheaterDlg::OnEffects)
ON_COMMAND(kCmdOptions, &CClipTheaterDlg::OnOptions)
ON_COMMAND(kCmdOptions2, &CClipTheaterDlg::OnOptions)
ON_COMMAND(kCmdMarker, &CClipTheaterDlg::OnMarkerCommand)
ON_COMMAND(kCmdMarker2, &CClipTheaterDlg::OnMarkerCommand)
ON_COMMAND(kCmdExit, &CClipTheaterDlg::OnExit)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kPrefsSheetModifiedMessage),
                      &CClipTheaterDlg::OnOptionsModified)
END_MESSAGE_MAP()

CClipTheaterDlg::CClipTheaterDlg(HWND parent)
    : CClipTheaterDlg(std::make_unique<CVcdPlayController>(), parent) {}

// The keypad keeps to the same controller by reference, so m_pController has to be declared before
// m_pKeypad: members are built in that order and destroyed in reverse.
CClipTheaterDlg::CClipTheaterDlg(std::unique_ptr<CVcdPlayController> controller, HWND parent)
    : CDialog(kModule, kWindowTemplate, parent),
      m_pController(std::move(controller)),
      m_pKeypad(std::make_unique<CVcdKeypadDlg>(*m_pController)) {
  m_monitor.Open("Monitor.bmp");
  // The volume panel, told that the Video CD player uses the sound.
  if (m_volumePanel.CreateDispatch(audio::kLevelPanelProgId)) {
    BOOL ok = FALSE;
    // A panel that refuses the call must not stop the window from being built, so the
    // COleException ends here and ok is not looked at.
    try {
      m_volumePanel.InvokeHelper(4, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I2, static_cast<short>(3));
    } catch (const COleException&) {
    }
  }
  CString drive;
  // "D:" becomes "D:\" here, since the disc code is given a root path. Without a setting
  // m_strDrive keeps its initial "Q:\", so its first character can be read at any time.
  if (VideoCdKey().ReadString("cdrom_drive", drive) && !drive.empty()) {
    if (drive.back() != '\\') drive += '\\';
    m_strDrive = drive;
  }
}

// Destroys what this class made itself. m_hIcon is left alone because it was loaded as a shared
// icon, which the system owns. The qualified call on the keypad goes straight to CDialog's
// DestroyWindow, past any override.
CClipTheaterDlg::~CClipTheaterDlg() {
  CloseSpinKnob();
  if (m_hSmallIcon) DestroyIcon(m_hSmallIcon);
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
  m_pOptions.reset();
  m_pMarker.reset();
  if (m_pKeypad->m_hWnd) m_pKeypad->CDialog::DestroyWindow();
}

// Builds the window in dependent steps: texts and keys, display and skins, then size and position,
// and last the parts that need a finished window, such as the marker, the jog dial and the disc's
// data. Nothing that fails in the later steps keeps the window from opening.
BOOL CClipTheaterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(120));
  for (const auto& [id, text] :
       {std::pair{kSettingLabel, 114}, std::pair{kMenuLabel, 115}, std::pair{kSceneLabel, 116},
        std::pair{kAudioLabel, 117}, std::pair{kTrackLabel, 146}, std::pair{kTimeLabel, 147}})
    SetDlgItemText(id, LoadText(static_cast<unsigned>(text)));
  SendDlgItemMessage(kSlider, TBM_SETPAGESIZE, 0, 3);
  Enable(kSlider, FALSE);
  // Ctrl+R, Ctrl+P, Ctrl+T and the Left and Right arrows work the transport buttons.
  const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'P', kPause},
                        {FVIRTKEY | FCONTROL, 'R', kPlay},
                        {FVIRTKEY | FCONTROL, 'T', kStop},
                        {FVIRTKEY, VK_LEFT, kPrevious},
                        {FVIRTKEY, VK_RIGHT, kNext}};
  // The count has to match the keys array. The test keeps an existing table from being replaced
  // and lost.
  if (!m_hAccel) m_hAccel = CreateAcceleratorTable(keys, 5);
  SetUpDisplay();
  m_hIcon = static_cast<HICON>(
      LoadImage(kModule, MAKEINTRESOURCE(kIconMain), IMAGE_ICON, 32, 32, LR_SHARED));
  // Loaded without LR_SHARED, so this handle belongs to the window and the destructor must destroy
  // it.
  m_hSmallIcon =
      static_cast<HICON>(LoadImage(kModule, MAKEINTRESOURCE(kIconMain), IMAGE_ICON, 16, 16, 0));
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  SetUpSkins();
  m_level.SubclassDlgItem(kLevelMonitor, this);
  m_level.Initialize(m_hWnd, 68, 32, 32, 2);
  m_level.ShowWindow(SW_HIDE);
  m_level.SetWindowText("");
  ReadMuteState();
  auto* audio = GetDlgItemAs<CComboBox>(kAudioCombo);
  // The order of adding fixes the positions: text 108 comes last, so index 2 below selects it.
  for (unsigned text : {107u, 109u, 108u}) audio->AddString(LoadText(text));
  audio->SetCurSel(2);
  m_bFullMode = TRUE;
  ShowNormalControls(TRUE);
  StandardSize();
  // The window starts in the middle of the screen.
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  // A 400-pixel window on a 1024-pixel screen starts at x = 312. A window larger than the screen
  // gives a negative value, which is replaced by 0 below so that its top left corner stays
  // visible.
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - (w.right - w.left)) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - (w.bottom - w.top)) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x > 0 ? x : 0, y > 0 ? y : 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SaveWindowRect();
  LayoutControls();
  SetTimer(kTickTimer, kTickMs);
  // Set only after the sizing, centring and layout above, so it tells these first size changes
  // from later ones.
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
  // Both conditions count: the value must be readable and exactly 1. Otherwise m_pMarker stays
  // null, and the handlers that use it test for that.
  if (CRegistryKey(kZentaroMaker, "Zentaro", "general")
          .ReadMachineDword("EnableQuorvel", quorvel) &&
      quorvel == 1) {
    if (!m_pMarker) m_pMarker = std::make_unique<CiWLXMarker>(m_hWnd);
    m_dwMarkerWanted = ReadMarkerWanted();
    // The marker's mutex is asked for only when the stored setting wants it; OnActivate asks again
    // each time the window is activated.
    if (m_dwMarkerWanted) {
      m_pMarker->GetMarkerMutex();
      m_pMarker->IsHoldMutex();
    }
  }
  OpenSpinKnob();
  // Posted, not sent, so the request is handled once this function has returned and the dialog's
  // message loop runs, after the disc data below is read. The test admits 0, because only the
  // initial -1 means that no drive was given.
  if (m_nStartDrive >= 0) PostMessage(kMsgDriveRequest, static_cast<WPARAM>(m_nStartDrive), 0);
  // When the disc cannot be read, the members keep their initial values: version 0x0200, an empty
  // album and zero totals.
  if (m_discInfo.Load(m_strDrive)) {
    m_wVersion = m_discInfo.GetVersion();
    m_strAlbum = m_discInfo.GetAlbumId();
    m_dwTotalBytes = m_discInfo.GetTotalBytes();
    m_dwTracks = m_discInfo.GetTrackFiles();
  }
  UpdateStatusDisplay();
  // TRUE lets the system give the focus to the first control.
  return TRUE;
}

// The tip control has to see the mouse messages before they are used up. The accelerators come
// ahead of CDialog, whose own key handling would otherwise take the Left and Right arrows to move
// between controls. They act for the whole window, whichever child has the focus.
BOOL CClipTheaterDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tooltip.m_hWnd) m_tooltip.RelayEvent(pMsg);
  if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CClipTheaterDlg::OnActivate(UINT state, CWnd*, BOOL) {
  // Another program may have taken the marker while this window was in the background, so it is
  // requested again on activation. The repaint follows only if the mutex is really held.
  if (state != WA_INACTIVE && m_dwMarkerWanted && m_pMarker) {
    m_pMarker->GetMarkerMutex();
    if (m_pMarker->IsHoldMutex()) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  Default();
}

// Playing is stopped before the controller closes, and both are skipped when there is no engine.
// The timer ends first so that no tick follows the close; EndDialog then lets DoModal return in
// InitInstance.
void CClipTheaterDlg::OnClose() {
  if (m_pController->GetEngine()) {
    OnStopAction();
    m_pController->Close();
  }
  KillTimer(kTickTimer);
  EndDialog(IDCANCEL);
}

void CClipTheaterDlg::OnDestroy() {
  CVcdCtrl* engine = m_pController->GetEngine();
  // The player is given a null window while this one still exists, as WM_DESTROY arrives before
  // the handle becomes invalid.
  if (CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr) player->DgvWindow(nullptr);
  Default();
}

void CClipTheaterDlg::OnTimer(UINT_PTR id) {
  if (id == kTickTimer) OnTick();
  if (id == kKeypadTimer) OnKeypadDelay();
}

// The disc taken out of the player's drive stops it and forgets the disc.
BOOL CClipTheaterDlg::OnDeviceChange(UINT event, uintptr_t data) {
  // Some device events carry no data, so the pointer is tested before the header is read. The
  // header's type then decides whether the larger volume structure may be read.
  if (event != DBT_DEVICEREMOVECOMPLETE || !data) return TRUE;
  const auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  if (hdr->dbch_devicetype != DBT_DEVTYP_VOLUME) return TRUE;
  const auto* vol = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data);
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(m_strDrive[0])));
  // DBTF_MEDIA means that the disc changed, not the drive itself. Bit 0 of the mask is A:, so
  // drive Q: tests bit 16, 0x10000. The letter check keeps the shift within the mask.
  if ((vol->dbcv_flags & DBTF_MEDIA) && letter >= 'A' && letter <= 'Z' &&
      (vol->dbcv_unitmask & (1u << (letter - 'A')))) {
    OnStopAction();
    m_discInfo.MarkNotLoaded();
    ::SetFocus(::GetDlgItem(m_hWnd, kMute));
  }
  return TRUE;
}

LRESULT CClipTheaterDlg::OnMciNotify(WPARAM flags, LPARAM device) {
  // Only a run that reached its end counts. Notifications for an aborted, superseded or failed
  // command are dropped, so stopping an item is not taken for its end.
  if (flags == MCI_NOTIFY_SUCCESSFUL) m_pController->OnEndOfItem(LOWORD(device));
  return 0;
}

LRESULT CClipTheaterDlg::OnEffectOperation(WPARAM effect, LPARAM value) {
  CVcdCtrl* engine = m_pController->GetEngine();
  CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr;
  if (!player) return 0;
  player->OnEffectOperation(effect, value);
  // a still picture shows the new effect at once
  const unsigned status = m_pController->GetStatus();
  // Limited to these two states because AMStop would break into a running playback. The engine
  // needs no test of its own here: player can only be set when engine is.
  if (status == CVcdPlayController::StatusPaused || status == CVcdPlayController::StatusIdle) {
    engine->AMStop();
    engine->AMPause();
  }
  return 0;
}

LRESULT CClipTheaterDlg::OnEffectOff(WPARAM effect, LPARAM value) {
  CVcdCtrl* engine = m_pController->GetEngine();
  // Unlike OnEffectOperation, this passes the change on without redrawing a still picture.
  if (CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr)
    player->OnEffectOff(effect, value);
  return 0;
}

LRESULT CClipTheaterDlg::OnMarkerReleaseRequest(WPARAM, LPARAM) {
  // The mutex is released before the repaint is requested, so the window is painted in its state
  // without the marker.
  if (m_pMarker) m_pMarker->ReleaseMarkerMutex();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return 0;
}
