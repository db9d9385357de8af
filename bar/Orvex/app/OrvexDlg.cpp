/*
 * Runs the bar's main window from construction to shutdown: it attaches and places the controls,
 * loads and saves the settings, paints the face and takes commands from buttons, menus and other
 * processes. OnInitDialog works in a strict order: skins and places, settings, devices, the start
 * command, and then the release of the wait mutex that a second start may be blocked on. The
 * window's handle lies in the registry between LoadSettings and CloseBar, which is how other
 * programs find it. Changes of the play state come back as one packed message that OnStateChange
 * turns into enabled controls and button looks. CloseBar saves the state before it clears the
 * queue and ends the modal dialog.
 */
#include "OrvexDlg.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#include "BarLayout.h"
#include "DriveCheck.h"
#include "LinkMessages.h"
#include "OrvexText.h"
#include "PackedTime.h"
#include "StartLocks.h"
#include "catalog/avdb.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "mdplayer/DeckPlayerNames.h"
#include "options/PrefsSheet.h"
#include "orvex/OrvexNames.h"
#include "outside/SpinKnob.h"
#include "platform/classlib/app.h"
#include "platform/classlib/ddx.h"
#include "platform/com/com.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/dragdrop.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/kernel.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "platform/ui/metrics.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"

using namespace orvex;

namespace {

// Registered messages of the window's map (numbered once the home is known, before the
// window exists).
UINT g_msgStateChange = 0, g_msgChangerControl = 0, g_msgVpmQuit = 0, g_msgPlayTrackPost = 0,
     g_msgRecAllTrackPost = 0, g_msgRecOneTrackPost = 0, g_msgPlayPost = 0,
     g_msgOpenSearchWindow = 0, g_msgDriveCheckDevChange = 0, g_msgQvClipboard = 0,
     g_msgOrvexDropped = 0, g_msgPrefsSheetRequested = 0, g_msgPrefsSheetModified = 0;

// RegisterWindowMessageA gives the same number to each process that registers the same text, which
// is how messages of other programs match the entries of the map below. Until this has run, the
// variables hold 0 and those entries match nothing useful.
void RegisterMessages() {
  g_msgStateChange = RegisterWindowMessageA(kWmOrvexStateChange);
  g_msgChangerControl = RegisterWindowMessageA(kWmTesslinkChangerControl);
  g_msgVpmQuit = RegisterWindowMessageA(kWmVpmLockQuitRequest);
  g_msgPlayTrackPost = RegisterWindowMessageA(kWmZqPlayTrackPost);
  g_msgRecAllTrackPost = RegisterWindowMessageA(kWmZqRecAllTrackPost);
  g_msgRecOneTrackPost = RegisterWindowMessageA(kWmZqRecOneTrackPost);
  g_msgPlayPost = RegisterWindowMessageA(kWmZqPlayPost);
  g_msgOpenSearchWindow = RegisterWindowMessageA(kWmZqOpenSearchWindow);
  g_msgDriveCheckDevChange = RegisterWindowMessageA(kWmDriveCheckDevChange);
  g_msgQvClipboard = RegisterWindowMessageA(kOrvexClipboardMessage);
  g_msgOrvexDropped = RegisterWindowMessageA(kWmOrvexDropped);
  g_msgPrefsSheetRequested = RegisterWindowMessageA(kWmPrefsSheetRequested);
  g_msgPrefsSheetModified = RegisterWindowMessageA(kWmPrefsSheetModified);
  RegisterLinkMessages();
  RegisterDriveCheckMessages();
}

CRegistryKey Section(const char* section) {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, section);
}

// The fallback is put in first and the read's result is not looked at, so a missing value gives
// the fallback.
DWORD ReadDword(const char* section, const char* name, DWORD fallback) {
  DWORD value = fallback;
  Section(section).ReadDword(name, value);
  return value;
}

CString ReadString(const char* section, const char* name) {
  CString value;
  Section(section).ReadString(name, value);
  return value;
}

CString CurrentDirectory() {
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

// "current_disc_kind" in its mapped form: 0, 1, 16, 17, 32, 33 give 0..5, other kinds 0.
DWORD MappedDiscKind(int kind) {
  switch (kind) {
    case 1: return 1;
    case 16: return 2;
    case 17: return 3;
    case 32: return 4;
    case 33: return 5;
    default: return 0;
  }
}

constexpr UINT kStringNoTitle = 322;
constexpr UINT kStringSpinTitle = 564, kStringSpinNext = 565, kStringSpinPrev = 566,
               kStringSpinPlayPause = 567;
constexpr UINT kIconMain = 128;

}  // namespace

namespace orvex {

TransportState& Transport() {
  // Built at the first call and shared by all callers, so it does not depend on the order in which
  // the files' static objects are constructed.
  static TransportState state;
  return state;
}

// Other programs leave their window handle in the registry as a number. A 0 or a missing value
// means no window, and IsWindow drops a handle left behind by a program that ended without
// clearing it.
HWND PublishedWindow(const char* section, const char* name) {
  DWORD value = 0;
  if (!Section(section).ReadDword(name, value) || !value) return nullptr;
  HWND window = DwordToHandle(value);
  return IsWindow(window) ? window : nullptr;
}

}  // namespace orvex

// The fast-forward, rewind and stop commands are written out as raw entries so that they can call
// the handlers of the private messages with zero parameters; a menu command and a button message
// thus take one path. The volume buttons also map the double click, because the second of two
// quick clicks arrives as one and has to count as well.
BEGIN_MESSAGE_MAP(COrvexDlg, CDialog)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_GETMINMAXINFO()
ON_WM_MOVE()
AFX_WM(WM_COPYDATA, c.result = self->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)),
                                                reinterpret_cast<COPYDATASTRUCT*>(c.lParam));)
AFX_WM(WM_DRAWITEM,
       self->OnDrawItem(static_cast<int>(c.wParam), reinterpret_cast<DRAWITEMSTRUCT*>(c.lParam));
       c.result = TRUE;)
ON_REGISTERED_MESSAGE(g_msgStateChange, &COrvexDlg::OnStateChange)
ON_REGISTERED_MESSAGE(g_msgChangerControl, &COrvexDlg::OnChangerControl)
ON_REGISTERED_MESSAGE(g_msgVpmQuit, &COrvexDlg::OnVpmlockQuitReuqst)
ON_REGISTERED_MESSAGE(g_msgPlayPost, &COrvexDlg::OnPlayPost)
ON_REGISTERED_MESSAGE(g_msgOpenSearchWindow, &COrvexDlg::OnNoAction)
ON_REGISTERED_MESSAGE(g_msgQvClipboard, &COrvexDlg::OnQvClipboard)
ON_REGISTERED_MESSAGE(g_msgOrvexDropped, &COrvexDlg::OnOrvexDropped)
ON_COMMAND(kCmdOpenFile, &COrvexDlg::OnOpenFile)
ON_COMMAND(kCmdCdromSettings, &COrvexDlg::OnCdromSettings)
ON_BN_CLICKED(kRegister, &COrvexDlg::OnRegisterClicked)
ON_COMMAND(kCmdRegister, &COrvexDlg::OnRegisterClicked)
ON_COMMAND(kCmdExternalDevice, &COrvexDlg::OnPlayExternalDevice)
ON_COMMAND(kCmdComPortSettings, &COrvexDlg::OnComPortSettings)
ON_CONTROL(kStaticClicked, kJacket, &COrvexDlg::ToggleJacketWindow)
ON_COMMAND(kCmdPackageNumber, &COrvexDlg::OnPackageNumber)
ON_MESSAGE(kMsgFF, &COrvexDlg::OnOwnFF)
ON_MESSAGE(kMsgRew, &COrvexDlg::OnOwnRew)
ON_MESSAGE(kMsgFFLong, &COrvexDlg::OnOwnFFLong)
ON_MESSAGE(kMsgRewLong, &COrvexDlg::OnOwnRewLong)
ON_MESSAGE(kMsgFFEnd, &COrvexDlg::OnOwnFFEnd)
ON_MESSAGE(kMsgRewEnd, &COrvexDlg::OnOwnRewEnd)
ON_MESSAGE(kMsgStop, &COrvexDlg::OnOwnStop)
ON_MESSAGE(kMsgPlayPackage, &COrvexDlg::OnPlayPackage)
ON_MESSAGE(kMsgPlayDrive, &COrvexDlg::OnPlayDrive)
ON_MESSAGE(kMsgPlayFile, &COrvexDlg::OnPlayFile)
ON_MESSAGE(kMsgRecMode, &COrvexDlg::OnRecMode)
ON_REGISTERED_MESSAGE(g_msgRecAllTrackPost, &COrvexDlg::OnRecAllTrackPost)
ON_REGISTERED_MESSAGE(g_msgRecOneTrackPost, &COrvexDlg::OnRecOneTrackPost)
ON_COMMAND(kCmdAddPackageToDubbing, &COrvexDlg::OnAddPackageToDubbingList)
ON_COMMAND(kCmdAddContentToDubbing, &COrvexDlg::OnAddContentToDubbingList)
ON_MESSAGE(kMsgStepPosition, &COrvexDlg::OnStepPositionMessage)
ON_MESSAGE(kMsgSeekPosition, &COrvexDlg::OnSeekPositionMessage)
ON_WM_HSCROLL()
ON_MESSAGE(kMsgDeviceMd, &COrvexDlg::OnNoAction)
AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, kCmdFF, kCmdFF, nullptr, self->OnOwnFF(0, 0); return TRUE;)
AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, kCmdRew, kCmdRew, nullptr, self->OnOwnRew(0, 0); return TRUE;)
AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, kCmdFFLong, kCmdFFLong, nullptr, self->OnOwnFFLong(0, 0);
              return TRUE;)
AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, kCmdRewLong, kCmdRewLong, nullptr, self->OnOwnRewLong(0, 0);
              return TRUE;)
AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, kCmdFFEnd, kCmdFFEnd, nullptr, self->OnOwnFFEnd(0, 0);
              return TRUE;)
AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, kCmdRewEnd, kCmdRewEnd, nullptr, self->OnOwnRewEnd(0, 0);
              return TRUE;)
AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, kCmdStop, kCmdStop, nullptr, self->OnOwnStop(0, 0);
              return TRUE;)
ON_BN_CLICKED(kPlay, &COrvexDlg::OnPlayClicked)
ON_BN_CLICKED(kStop, &COrvexDlg::OnStopClicked)
ON_BN_CLICKED(kNext, &COrvexDlg::OnNextClicked)
ON_BN_CLICKED(kPrev, &COrvexDlg::OnPrevClicked)
ON_BN_CLICKED(kPause, &COrvexDlg::OnPauseClicked)
ON_COMMAND(kCmdPlay, &COrvexDlg::OnPlayClicked)
ON_COMMAND(kCmdStopMenu, &COrvexDlg::OnStopClicked)
ON_COMMAND(kCmdNext, &COrvexDlg::OnNextClicked)
ON_COMMAND(kCmdPrevious, &COrvexDlg::Previous)
ON_COMMAND(kCmdPause, &COrvexDlg::OnPauseClicked)
ON_CONTROL_RANGE(0x10, kStop, kPrev, &COrvexDlg::OnTransportPressed)
ON_CONTROL_RANGE(0x10, kPause, kPause, &COrvexDlg::OnTransportPressed)
ON_CONTROL_RANGE(0x11, kStop, kPrev, &COrvexDlg::OnTransportReleased)
ON_CONTROL_RANGE(0x11, kPause, kPause, &COrvexDlg::OnTransportReleased)
// Buttons, menus and small commands (Face.cpp).
ON_CONTROL_RANGE(BN_CLICKED, kVolDown, kVolUp, &COrvexDlg::OnVolumeButton)
ON_CONTROL_RANGE(BN_DOUBLECLICKED, kVolDown, kVolUp, &COrvexDlg::OnVolumeButton)
ON_MESSAGE(kMsgLevelCleared, &COrvexDlg::OnLevelCleared)
ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, &COrvexDlg::OnMixerControlChange)
ON_MESSAGE(kMsgIconNotify, &COrvexDlg::OnIconNotify)
ON_BN_CLICKED(kMuting, &COrvexDlg::OnMutingClicked)
ON_CONTROL(kStaticClicked, kMutingLabel, &COrvexDlg::OnMutingClicked)
ON_BN_CLICKED(kVol, &COrvexDlg::OnVolClicked)
ON_COMMAND(kCmdVolumePanel, &COrvexDlg::OnVolClicked)
ON_BN_CLICKED(kTimeButton, &COrvexDlg::OnTimeMenu)
ON_BN_CLICKED(kTimeDisplay, &COrvexDlg::OnTimeDisplayClicked)
ON_COMMAND_RANGE(kCmdContentElapsed, kCmdPackageRemain, &COrvexDlg::OnTimeMode)
ON_BN_CLICKED(kPlayModeButton, &COrvexDlg::OnPlayModeMenu)
ON_CONTROL(5, kPlayModeDisplay, &COrvexDlg::CyclePlayMode)
ON_COMMAND_RANGE(kCmdNormal, kCmdShuffle, &COrvexDlg::OnPlayModeCommand)
ON_BN_CLICKED(kMinimize, &COrvexDlg::OnMinimizeClicked)
ON_BN_CLICKED(kClose, &COrvexDlg::OnCloseClicked)
ON_BN_CLICKED(kToFull, &COrvexDlg::OnToggleBarMode)
ON_BN_CLICKED(kPlaylist, &COrvexDlg::OnOpenPlaylist)
ON_COMMAND(kCmdOpenPlaylist, &COrvexDlg::OnOpenPlaylist)
ON_COMMAND(kCmdResumeLastPackage, &COrvexDlg::OnResumeLastPackage)
ON_COMMAND(kCmdAvPlayerSetup, &COrvexDlg::OnAvPlayerSetup)
// The frame, the context menu and the keys (Frame.cpp).
ON_WM_SYSCOMMAND()
ON_WM_CONTEXTMENU()
ON_WM_LBUTTONDOWN()
ON_COMMAND(kCmdExit, &COrvexDlg::OnExitCommand)
ON_COMMAND(kCmdExit2, &COrvexDlg::OnExitCommand)
ON_COMMAND(kCmdAbout, &COrvexDlg::OnAbout)
ON_COMMAND(kCmdFullMode, &COrvexDlg::OnFullMode)
ON_COMMAND(kCmdSimpleMode, &COrvexDlg::OnSimpleMode)
ON_BN_CLICKED(kOption, &COrvexDlg::OnOptionButton)
ON_COMMAND(kCmdSettings, &COrvexDlg::OnOptionButton)
ON_COMMAND(kCmdOptions, &COrvexDlg::OnOptionsCommand)
ON_REGISTERED_MESSAGE(g_msgPrefsSheetRequested, &COrvexDlg::OnPrefsSheetRequested)
ON_BN_CLICKED(kHelpButton, &COrvexDlg::OnHelp)
ON_COMMAND(kCmdHelp, &COrvexDlg::OnHelp)
ON_COMMAND(kCmdHelp2, &COrvexDlg::OnHelp)
ON_BN_CLICKED(kGo, &COrvexDlg::OnGo)
ON_REGISTERED_MESSAGE(g_msgPrefsSheetModified, &COrvexDlg::OnPrefsSheetModified)
ON_WM_POWERBROADCAST()
ON_MESSAGE(WM_DISPLAYCHANGE, &COrvexDlg::OnDisplayChange)
ON_MESSAGE(MM_MCINOTIFY, &COrvexDlg::OnMciNotify)
ON_WM_DEVICECHANGE()
ON_WM_ACTIVATE()
ON_MESSAGE(WM_SYSCOLORCHANGE, &COrvexDlg::OnSysColorChange)
// The analyzer area and the visualizer (Analyzer.cpp).
ON_BN_CLICKED(kDispMode, &COrvexDlg::OnDisplayModeButton)
ON_COMMAND_RANGE(kCmdAnalyzerLevel, kCmdAnalyzerWave, &COrvexDlg::OnDisplayModeCommand)
ON_COMMAND_RANGE(kCmdAnalyzerOff, kCmdAnalyzerOff, &COrvexDlg::OnDisplayModeCommand)
ON_REGISTERED_MESSAGE(g_linkMessages.bandMeterHwnd, &COrvexDlg::OnBandMeterHwnd)
ON_REGISTERED_MESSAGE(g_linkMessages.bandMeterQuit, &COrvexDlg::OnBandMeterQuit)
ON_REGISTERED_MESSAGE(g_linkMessages.bandMeterDrawingStopped, &COrvexDlg::OnBandMeterDrawingStopped)
ON_BN_CLICKED(kVisualizer, &COrvexDlg::OnVisualizer)
ON_COMMAND(kCmdAuralight, &COrvexDlg::OnVisualizer)
ON_REGISTERED_MESSAGE(g_linkMessages.visualizerLaunch, &COrvexDlg::OnVisualizerLaunch)
ON_REGISTERED_MESSAGE(g_linkMessages.visualizerClose, &COrvexDlg::OnVisualizerClose)
// The DVD player, the remote control, the jog dial, play requests (RemoteKeys.cpp).
ON_BN_CLICKED(kDvd, &COrvexDlg::OnDvdButton)
ON_REGISTERED_MESSAGE(g_linkMessages.dvdSucceeded, &COrvexDlg::OnDvdSucceeded)
ON_REGISTERED_MESSAGE(g_linkMessages.dvdClosed, &COrvexDlg::OnDvdClosed)
ON_REGISTERED_MESSAGE(g_linkMessages.remoteKey, &COrvexDlg::OnRemoteKey)
ON_REGISTERED_MESSAGE(g_linkMessages.spinKnob, &COrvexDlg::OnSpinKnob)
ON_REGISTERED_MESSAGE(g_linkMessages.playTrackPost, &COrvexDlg::OnPlayTrackPost)
// Drive-change reports and package deletions (DriveCheck.cpp).
ON_REGISTERED_MESSAGE(g_driveCheckMessages.driveCheck, &COrvexDlg::OnDriveDevChange)
ON_REGISTERED_MESSAGE(g_driveCheckMessages.packageDeleted, &COrvexDlg::OnSeekPanePkgDelete)
ON_REGISTERED_MESSAGE(g_driveCheckMessages.cdromSetting, &COrvexDlg::OnCdromSetting)
// The search window (SearchLink.cpp).
ON_BN_CLICKED(kSearch, &COrvexDlg::OnSearchButton)
ON_COMMAND(kCmdOpenPackageSearch, &COrvexDlg::OnOpenPackageSearch)
ON_MESSAGE(kMsgChangerSearch, &COrvexDlg::OnOpenChangerSearch)
END_MESSAGE_MAP()

// ---- Construction -------------------------------------------------------------------------

COrvexDlg::COrvexDlg(orvex::DialogDevices devices)
    : CDialog(kModule, kTemplate, nullptr),
      m_engine(std::move(devices.player), std::move(devices.movies)),
      m_pOwnedChangerLink(devices.changer ? std::move(devices.changer)
                                          : std::make_unique<CChangerLink>()),
      m_changerLink(*m_pOwnedChangerLink) {
  // By now m_changerLink refers to the object that m_pOwnedChangerLink holds. Members are built in
  // the order of their declaration, so the class must declare the owner before the reference. A
  // caller that passes no changer gets a plain CChangerLink.
  RegisterMessages();
  m_messages = CommandMessages::Registered();
  CreateEvents();
  m_pNotifier = std::make_unique<CStateNotifier>();
  m_pDeviceGate = std::make_unique<CRemoteControlDriver>();
  m_pDeviceStatus = std::make_unique<CDeviceStatusClient>();
  m_pOutputSwitch = std::make_unique<COutputSwitch>();
  m_optionDlg = std::make_unique<COptionDlg>();
  if (m_levelPanel.Create()) m_levelPanel.fSetUsingDeviceType(3);
  // COM must be initialised on this thread by now; the application does that before it runs the
  // window. A failed creation leaves the pointer null, and the destructor tests for that.
  CoCreateInstance(outside::uilibrary::CLSID_UIFramePainter, nullptr, CLSCTX_INPROC_SERVER,
                   outside::uilibrary::IUIFramePainter::kIID,
                   reinterpret_cast<void**>(&m_pSkinObject));
  CoCreateInstance(outside::uilibrary::CLSID_UIBitmapPainter, nullptr, CLSCTX_INPROC_SERVER,
                   outside::uilibrary::IUIBitmapPainter::kIID,
                   reinterpret_cast<void**>(&m_pFramePainter));
  m_crPanelBack = PALETTERGB(0, 0, 0);
  m_crPanelLit = PALETTERGB(247, 99, 16);
  m_crPanelDim = PALETTERGB(82, 66, 57);
  m_crAreaBack = m_crAreaLit = m_crAreaDim = PALETTERGB(0, 0, 0);
  m_crFrameLight = m_crFrameShadow = m_crFrameDark = PALETTERGB(0, 0, 0);
  DWORD last = 0;
  // An id of 0 stands for no package, so it leaves m_lastPackage as it was. CloseBar writes this
  // value from the queue.
  if (Section(kSection).ReadDword("LastPlaybackedPackageID", last) && last)
    m_lastPackage.packageId = static_cast<int>(last);
}

void COrvexDlg::CreateEvents() {
  // The status and model events carry names, so other processes can open them; the rest are
  // private. They are manual-reset events: once CloseBar has set one it stays set, and a wait that
  // begins later returns at once too.
  for (int i = 0; i < kEventCount; ++i) {
    const char* name = i == kEventStatus  ? kStatEventName
                       : i == kEventModel ? kModelEventName
                                          : nullptr;
    m_hEvents[static_cast<size_t>(i)] = CreateEventA(nullptr, TRUE, FALSE, name);
  }
}

COrvexDlg::~COrvexDlg() {
  m_queue.Clear();
  m_dropTarget.Revoke();
  if (m_pCatalogRoot) m_pCatalogRoot->Release();
  m_pCatalogRoot = nullptr;
  m_pNotifier.reset();
  // Close comes before Unload, so that the driver is shut while its code is still loaded.
  if (m_pDeviceGate) {
    m_pDeviceGate->Close();
    m_pDeviceGate->Unload();
  }
  m_pDeviceGate.reset();
  if (m_pOutputSwitch) m_pOutputSwitch->Close();
  m_pOutputSwitch.reset();
  // The same order holds for the knob: its handle is closed before the library that made it is
  // freed.
  if (m_hSpinKnob) CloseSpinKnob(m_hSpinKnob);
  FreeSpinKnob();
  if (m_pSkinObject) m_pSkinObject->Release();
  if (m_pFramePainter) m_pFramePainter->Release();
  m_pDeviceStatus.reset();
  for (HANDLE& event : m_hEvents) {
    if (event) CloseHandle(event);
    event = nullptr;
  }
  if (m_brPanelBack) DeleteObject(m_brPanelBack);
}

// Just stores the values. PostStartCommand reads them once, in OnInitDialog, so this has to be
// called before the dialog runs; a later call changes nothing about the start command.
void COrvexDlg::SetStartValues(const CommandValues& v) {
  m_nStartPackage = v.package;
  m_nStartOrder = v.order;
  m_nStartMode = v.mode;
  m_nStartDrive = v.drive;
  m_nStartDisc = v.disc;
  m_bDebug = v.debug;
  m_nStartRecMode = v.recMode;
  m_bStartDeviceMD = v.deviceMd;
  m_nStartDeviceCd = v.deviceCd;
  m_nStartTrack = v.track;
  m_bStartRecAllTrack = v.recAllTrack;
  m_bStartRecOneTrack = v.recOneTrack;
  m_bStartPlay = v.play;
  m_strStartPath = v.path;
  m_bStartDevChg = v.devChg;
}

// Attaches the member objects to the template's controls. It runs from the base class's
// OnInitDialog; before that the members have no window, which OnEraseBkgnd checks by way of
// m_jacket.
void COrvexDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, kTitleDisplay, m_titleDisplay);
  DDX_Control(pDX, kTimeDisplay, m_timeDisplay);
  DDX_Control(pDX, kPlayModeDisplay, m_playModeIcon);
  DDX_Control(pDX, kLevelDisplay, m_levelDisplay);
  DDX_Control(pDX, kStop, m_btnStop);
  DDX_Control(pDX, kPlay, m_btnPlay);
  DDX_Control(pDX, kNext, m_btnNext);
  DDX_Control(pDX, kPrev, m_btnPrev);
  DDX_Control(pDX, kPause, m_btnPause);
  DDX_Control(pDX, kFF, m_btnFF);
  DDX_Control(pDX, kRew, m_btnRew);
  DDX_Control(pDX, kJacket, m_jacket);
  DDX_Control(pDX, kSlider, m_slider);
}

void COrvexDlg::DebugBox(const char* text) {
  // The box is modal, so with the debug option on, the start stops at each message until it is
  // dismissed.
  if (m_bDebug) ::MessageBox(m_hWnd, text, kProgramName, MB_OK);
}

// ---- First show --------------------------------------------------------------------------

BOOL COrvexDlg::OnInitDialog() {
  // Has to come first: it attaches the control members that the steps below use.
  CDialog::OnInitDialog();
  // 2. The display area's colours.
  m_crAreaBack = PALETTERGB(0, 0, 0);
  m_crAreaLit = PALETTERGB(240, 96, 20);
  m_crAreaDim = PALETTERGB(148, 80, 0);
  m_crFrameLight = m_crFrameShadow = m_crFrameDark = PALETTERGB(0, 0, 0);
  // 3, 4. The analyzer area and its display mode.
  if (HWND area = ::GetDlgItem(m_hWnd, kAnalyzerArea)) {
    m_engine.SetAnalyzerWindow(area);
    m_engine.SetScopeRect(0, 0, 200, 200);
  }
  m_engine.LoadAnalyzerSettings();
  // Holds the default while the read is tried. When the setting is missing, 1 is also written
  // back, so the registry and m_nAnalyzerViewMode agree.
  DWORD viewMode = 1;
  if (!Section("Analyzer").ReadDword("CurrentAnalyzerViewMode", viewMode))
    Section("Analyzer").WriteDword("CurrentAnalyzerViewMode", 1);
  m_nAnalyzerViewMode = static_cast<int>(viewMode);
  m_engine.SetScopeMode(m_nAnalyzerViewMode);
  // 5. Notifier, fonts, skins, layout, settings.
  m_pNotifier->SetTarget(m_hWnd);
  SetupFonts();
  // Comes before the first painting, since the panel colours are fetched along with the skins.
  RegisterSkins();
  m_levelDisplay.Init(m_hWnd, 65, 16, 32, 2);
  // The fixed places come before LoadSettings, because LoadSettings ends in SetBarMode, which puts
  // the controls that depend on the mode where they belong and sizes the window.
  PlaceControls();
  LoadSettings();
  // 6. A visualizer that runs already is told the bar's window and left running later.
  if (HWND visualizer = PublishedWindow("Auralight", "hWnd")) {
    ::PostMessage(visualizer, RegisterWindowMessageA(kWmZevuvezHwnd),
                  static_cast<WPARAM>(HandleToDword(m_hWnd)), 0);
    m_bVisualizerRunning = TRUE;
  }
  // 7. The fast buttons' messages.
  m_btnFF.SetDownMessage(kMsgFFLong);
  m_btnFF.SetUpMessage(kMsgFFEnd);
  m_btnRew.SetDownMessage(kMsgRewLong);
  m_btnRew.SetUpMessage(kMsgRewEnd);
  // 8.
  m_nAutorunMode = 1;
  // 9. The CD drive: the configured one when it is a CD-ROM drive, else the first.
  if (m_strCdromDrive.empty() ||
      platform::media::drive_type(m_strCdromDrive) != platform::media::DRIVE_CDROM) {
    // The search stops at the first match. With a hard disk at C: and CD drives at D: and E:, a
    // setting of "C:" becomes "D:". When no letter is a CD-ROM drive, the configured text stays as
    // it was.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const CString drive = CString(letter, 1) + ":";
      if (platform::media::drive_type(drive) == platform::media::DRIVE_CDROM) {
        m_strCdromDrive = drive;
        break;
      }
    }
  }
  // 10. The default pictures, when they are there.
  const CString dir = CurrentDirectory();
  const std::pair<CString*, const char*> pictures[] = {{&m_strPackageJacket, "upackage.bmp"},
                                                       {&m_strDiscJacket, "ucdrom.bmp"},
                                                       {&m_strNoJacket, "nopackage.bmp"}};
  for (auto [setting, file] : pictures) {
    // A path the user has configured is kept without a look at the file.
    if (!setting->empty()) continue;
    // The default is written into the setting first and taken back when it cannot be converted or
    // is not a regular file, so the setting does not end up naming a missing default picture.
    setting->Format("%s\\%s", dir.c_str(), file);
    const auto native = platform::path::to_native(*setting);
    // With an error code passed in, a path that cannot be examined gives false instead of an
    // exception.
    std::error_code ec;
    if (!native || !std::filesystem::is_regular_file(*native, ec)) setting->Empty();
  }
  m_jacket.LoadJacket(m_strNoJacket);
  // 11.
  InitToolTips();
  m_hAccel = LoadAccelerators(kModule, kAccelerators);
  m_bJacketValid = TRUE;
  // 12. The PC's devices, the display panel, the idle state, the changer link.
  if (m_dwRemocon && !m_strRemoteRelayPath.empty()) {
    CString text;
    m_hRemoteRelay = EnableRemoteRelay(m_strRemoteRelayPath, m_hWnd, &m_nRemoteRelayCookie, &text);
    DebugBox(text);
  }
  if (LoadSpinKnob()) {
    // The labels hold bare pointers into these strings. They must stay named variables that live
    // past OpenSpinKnob, as temporaries would be gone before it reads them.
    const CString title = LoadText(kStringSpinTitle), next = LoadText(kStringSpinNext),
                  prev = LoadText(kStringSpinPrev), push = LoadText(kStringSpinPlayPause);
    const SpinKnobLabels labels{title.c_str(), 0, next.c_str(), prev.c_str(), push.c_str()};
    m_hSpinKnob = OpenSpinKnob(m_hWnd, 0x10000, &labels);
    DebugBox(m_hSpinKnob ? "WkCaptureMessage succeeded" : "WkOpenSpinKnob failed.");
  } else {
    DebugBox("LoadSpinKnobDll failed");
  }
  ApplyBarColours();
  m_playModeIcon.LoadGlyphs();
  m_playModeIcon.SetNormal();
  ResetToIdle();
  DragAcceptFiles(m_hWnd, TRUE);
  m_dropTarget.Register(this, &m_strDroppedFiles, &m_receivedList);
  // From here on the changer link can report to this window, so the changer fields set below start
  // from known values before the dialog's loop begins to take messages.
  m_changerLink.SetNotifyWindow(m_hWnd);
  m_nPlayMode = kModeNormal;
  SetPlayState(kStateIdle);
  m_nChanger = 0;
  m_nChangerDisc = 1;
  m_nChangerTrack = 0;
  m_strChangerText1.Empty();
  m_strChangerText2.Empty();
  m_bChangerTocPending = FALSE;
  m_bBusy = FALSE;
  m_bDiscInserted = TRUE;
  m_bControlsEnabled = TRUE;
  m_engine.SetChangerLink(&m_changerLink);
  m_pNotifier->SetRecordFlag(0);
  // 13, 14. The start command, then the wait mutex is let go: a second start that waited
  // finds the window published and the start command on its way.
  PostStartCommand();
  // ReleaseMutex works only on the thread that owns the mutex, so the window has to run on the
  // application's own thread, which created it.
  if (m_hWaitHwndMutex) {
    ReleaseMutex(m_hWaitHwndMutex);
    CloseHandle(m_hWaitHwndMutex);
    m_hWaitHwndMutex = nullptr;
  }
  // 15. The disc in the configured drive.
  CString key;
  // Without a drive, or when the analysis does not give 1, the key stays empty and is written all
  // the same, so the key of an earlier disc does not survive in the registry.
  if (!m_strCdromDrive.empty() && m_discSense.Analyse(m_strCdromDrive) == 1)
    m_discSense.Sense().GetMediaKey(key);
  Section(kSection).WriteString("current_mediakey", key);
  // WhatIs counts only after an analysis that gave 1; otherwise the kind is 0. A kind of 32, for
  // example, is stored as 4.
  Section(kSection).WriteDword(
      "current_disc_kind",
      MappedDiscKind(m_discSense.LastResult() == 1 ? m_discSense.Sense().WhatIs() : 0));
  // 16. The icons.
  if (HICON big = static_cast<HICON>(
          LoadImage(kModule, MAKEINTRESOURCE(kIconMain), IMAGE_ICON, 32, 32, LR_SHARED)))
    ::SendMessage(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small =
          static_cast<HICON>(LoadImage(kModule, MAKEINTRESOURCE(kIconMain), IMAGE_ICON, 16, 16, 0)))
    ::SendMessage(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  // 17.
  m_engine.SetOwner(m_hWnd);
  m_engine.SetNotifyHwnd(m_hWnd);
  m_engine.SetLevelPanel(&m_levelPanel);
  // 18. The muting look.
  BOOL muted = FALSE;
  // The cookie is 0 when RegisterSkins could not register the label, and then there is no look to
  // set. Look 2 is muted, 1 is not muted.
  if (m_levelDisplay.GetMute(&muted) && m_dwSkinCookie)
    m_bitmapButtons.Invoke2OneB(m_dwSkinCookie, muted ? 2 : 1);
  // 19, 20.
  UpdateRegisterButtons();
  // A missing value reads as 0, so both buttons stay disabled until the setting is there and
  // nonzero.
  if (ReadDword("general", "EnableVisualizer", 0) == 0) {
    ::EnableWindow(::GetDlgItem(m_hWnd, kVisualizer), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kDispMode), FALSE);
  }
  // 22. The remote-control receiver and the sound output switch.
  m_pDeviceGate->Open(m_hWnd, 1, 1000);
  // A failure here does not stop the start; it shows up in the debug box alone.
  const BOOL switchOpen = m_pOutputSwitch->Open(m_hWnd, -1);
  DebugBox(switchOpen ? "ZQQelSndOut OpenDriver succeeded" : "ZQQelSndOut OpenDriver failed");
  // 23. The CD drive at the device-status object.
  if (m_pDeviceStatus->Create() == 0) {
    m_pDeviceStatus->RegisterDevice("ZQInstalledCd1", 0, 0, 0);
    m_pDeviceStatus->Call13(0);
  }
  // 24.
  BringToFront();
  // Set last on purpose: SetBarMode, called from LoadSettings during this set-up, shows a hidden
  // window only when this flag is set. Without that test the bar would appear half built.
  m_bInitDone = TRUE;
  return TRUE;
}

void COrvexDlg::SetupFonts() {
  HFONT base = reinterpret_cast<HFONT>(::SendDlgItemMessage(m_hWnd, kOption, WM_GETFONT, 0, 0));
  LOGFONT lf{};
  // Starts from the option button's font and falls back to the system's GUI font when the button
  // has none or it cannot be read.
  if (!base || !GetObject(base, sizeof lf, &lf))
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // A negative height asks for the height of the characters, without the internal leading that a
  // positive one would include.
  lf.lfHeight = -11;
  m_font.CreateFontIndirect(&lf);
  // WM_SETFONT hands over a handle, not a copy, so m_font must stay alive as long as these
  // controls use it.
  for (int id : {kOption, kHelpButton, kTimeLabel, kAnalyzerLabel, kPlayModeLabel, kUrlLabel,
                 kUrlCombo, kGo, kRegister})
    ::SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(m_font)), TRUE);
}

void COrvexDlg::LoadSettings() {
  CRegistryKey bar = Section(kSection);
  // Publishes the window early in the set-up. The handle can therefore be found before the window
  // is ready, which is why a second start that sees no handle waits on the mutex and then reads
  // again.
  bar.WriteDword(kValueHwnd, HandleToDword(m_hWnd));
  m_bPackageResume = ReadDword(kSection, "EnablePackageResumePlay", 0) ? TRUE : FALSE;
  PublishVpmHolder(m_hWnd);
  bar.ReadString("default_nopackage_jacket_path", m_strNoJacket);
  bar.ReadString("default_package_jacket_path", m_strPackageJacket);
  bar.ReadString("default_cdrom_jacket_path", m_strDiscJacket);
  bar.ReadString(kValueCdromDrive, m_strCdromDrive);
  m_strDatabaseFile = ReadString("database", "DatabaseFile");
  m_strDatabaseFile2 = ReadString("database", "DatabaseFile2");
  m_strShelfViewPath = ReadString("database", "InstalledPath");
  m_strHelpPath = ReadString("general", "HelpPath");
  m_nHelpTopic = ReadDword("general", "HelpTopicOrvex", 0);
  m_strVitranaPath = ReadString("Vitrana", "InstalledPath");
  m_strDeckPlayerPath = ReadString(mdplayer::kSettingsSection, mdplayer::kValueInstalledPath);
  // The result is kept for the debug message below, which also speaks up when the value is
  // missing.
  const bool remocon = bar.ReadDword("kova_remocon", m_dwRemocon);
  CRegistryKey(kZentaroMaker, "Shared Info", "Shared DLLs")
      .ReadString("RemoteRelay.dll", m_strRemoteRelayPath);
  BYTE position[8] = {};
  // Eight bytes, x then y, lowest byte first. The bytes 2C 01 00 00 64 00 00 00 give x = 44 + 1 *
  // 256 = 300 and y = 100. The top byte is widened to DWORD before the shift, so that a negative
  // coordinate does not shift into the sign bit of an int.
  if (bar.ReadBinary("moviepane_position", position, 8)) {
    m_ptMovie = CPoint(static_cast<LONG>(position[0] | position[1] << 8 | position[2] << 16 |
                                         static_cast<DWORD>(position[3]) << 24),
                       static_cast<LONG>(position[4] | position[5] << 8 | position[6] << 16 |
                                         static_cast<DWORD>(position[7]) << 24));
    // CloseBar writes the movie position only when this flag is set, so a position that was not
    // known is not saved as a real one.
    m_bMovieValid = TRUE;
  }
  if (bar.ReadBinary("jacketdialog_position", position, 8))
    m_ptJacket = CPoint(static_cast<LONG>(position[0] | position[1] << 8 | position[2] << 16 |
                                          static_cast<DWORD>(position[3]) << 24),
                        static_cast<LONG>(position[4] | position[5] << 8 | position[6] << 16 |
                                          static_cast<DWORD>(position[7]) << 24));
  DWORD quorvel = 0;
  if (!Section("general").ReadDword("EnableQuorvel", quorvel)) bar.WriteDword("iWLX", 0);
  m_bAutoRegVideoCD = ReadDword(kSection, "AutoRegVideoCD", 1);
  m_bAutoRegMusicCD = ReadDword(kSection, "AutoRegMusicCD", 1);
  m_bAutoPlayVideoCD = ReadDword(kSection, "AutoPlayVideoCD2", 1);
  m_engine.SetHardwareMidi(static_cast<int>(ReadDword("general", "HardwareMIDI", 0)));
  m_bNoMpeg2 = ReadDword("general", "UnableToPlayMPEG2File", 0);
  m_bEnableControlTesslink = ReadDword("general", "EnableControlTesslink", 1);
  m_bEnableOpticalRec = ReadDword("general", "EnableOpticalRec", 0);
  m_bDvdInstalled = ReadDword("DVD", "Installed", 1);
  m_strDvdPlayerPath = ReadString("DVD", "InstalledPath");
  // The default is the optical recording setting read just above, so this line must stay after it.
  m_engine.SetEnableMuting(
      static_cast<int>(ReadDword(kSection, "EnableMuting", m_bEnableOpticalRec)));
  if (m_bDebug) {
    if (!remocon || !m_dwRemocon) DebugBox("kova_remocon is not set or 0\n");
    if (m_strRemoteRelayPath.empty()) DebugBox("RemoteRelay.dll is not set\n");
    CString text;
    text.Format("DVD\\install is(%d)", static_cast<int>(m_bDvdInstalled));
    DebugBox(text);
    text.Format("DVD\\InstalledPath is(%s)", m_strDvdPlayerPath.c_str());
    DebugBox(text);
  }
  // The window's place and layout.
  RECT place{};
  // The place is set first because SetBarMode keeps the window's top left corner and replaces its
  // size. Without a stored place the bar starts in full mode, whatever "BarState" says.
  if (LoadWindowPosition(&place)) {
    ::MoveWindow(m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 FALSE);
    SetBarMode(ReadDword(kSection, "BarState", 1) ? 1 : 0);
  } else {
    SetBarMode(1);
  }
}

// Builds a command from the values SetStartValues stored and lets FirstStartMessage turn it into
// at most one message. The debug flag is not copied, as it has already taken effect.
void COrvexDlg::PostStartCommand() {
  CommandValues v;
  v.package = m_nStartPackage;
  v.order = m_nStartOrder;
  v.mode = m_nStartMode;
  v.drive = m_nStartDrive;
  v.disc = m_nStartDisc;
  v.recMode = m_nStartRecMode;
  v.deviceMd = m_bStartDeviceMD;
  v.deviceCd = m_nStartDeviceCd;
  v.track = m_nStartTrack;
  v.recAllTrack = m_bStartRecAllTrack;
  v.recOneTrack = m_bStartRecOneTrack;
  v.play = m_bStartPlay;
  v.path = m_strStartPath;
  v.devChg = m_bStartDevChg;
  const CommandMessage m =
      FirstStartMessage(v, ReadDword(kSection, "DisableAutoLoadDefaultDrive", 0) != 0, m_messages);
  // A posted message waits for the dialog's loop, so it is handled after OnInitDialog is through.
  // A sent one runs its handler right here, before the wait mutex is released.
  if (m.how == CommandMessage::How::Post)
    ::PostMessage(m_hWnd, m.message, m.wParam, m.lParam);
  else if (m.how == CommandMessage::How::Send)
    ::SendMessage(m_hWnd, m.message, m.wParam, m.lParam);
}

BOOL COrvexDlg::IsMediaPresent(const CString& drive) {
  MCI_OPEN_PARMSA open{};
  // With MCI_OPEN_TYPE_ID this field carries a numeric device type in place of a string pointer,
  // hence the cast.
  open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
  open.lpstrElementName = drive.c_str();
  // Opened as shareable, so that the query can work while another user of the drive has it open.
  // MCI_WAIT makes the device id ready when the call returns.
  if (mciSendCommandA(
          0, MCI_OPEN,
          MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT,
          reinterpret_cast<DWORD_PTR>(&open)) != 0)
    return FALSE;
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_MEDIA_PRESENT;
  const MCIERROR error = mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                                         reinterpret_cast<DWORD_PTR>(&status));
  // Closed before the result is judged, so the device is released whether or not the status query
  // worked.
  mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, 0);
  // Both tests are needed: after a failed query dwReturn says nothing about the disc.
  return error == 0 && status.dwReturn != 0;
}

// ---- Shutdown ----------------------------------------------------------------------------

void COrvexDlg::OnClose() {
  if (IsRecording()) return;  // the recording must be left first
  CloseBar();
}

LRESULT COrvexDlg::OnVpmlockQuitReuqst(WPARAM, LPARAM) {
  // Posted so that the asking program gets its answer first and the close takes the normal way
  // through OnClose. During a recording the request is dropped, and the caller gets 0 in either
  // case.
  if (!IsRecording()) ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
  return 0;
}

// The one way out of the dialog. The order matters: other windows are closed and playback stopped
// first, then the state is saved, then the queue is emptied. A program passed in is started after
// the registry no longer names this bar, so it does not find a bar that is about to vanish; with a
// null program nothing is started.
void COrvexDlg::CloseBar(const char* program, const char* parameters) {
  // 1-3. The windows of the other programs.
  if (HWND visualizer = PublishedWindow("Auralight", "hWnd"); visualizer && !m_bVisualizerRunning)
    ::PostMessage(visualizer, WM_CLOSE, 0, 0);
  if (m_hDvdWnd && IsWindow(m_hDvdWnd))
    ::PostMessage(m_hDvdWnd, RegisterWindowMessageA(kWmQvToDvdClose), 0, 0);
  if (HWND playlist = PublishedWindow("database", "MainWindowHandle"))
    ::PostMessage(playlist, WM_CLOSE, 0, 0);
  if (HWND search = PublishedWindow("SeekPane", "SeekPane_hWnd")) {
    ULONG_PTR answer = 0;
    // The other windows get a posted close; here the bar waits until the search window has handled
    // it, or for five seconds at most if that window does not answer.
    SendMessageTimeoutA(search, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
  }
  // 4.
  Stop();
  // 5. The state.
  CWaitCursor wait;
  CRegistryKey bar = Section(kSection);
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  CString place;
  // Stored as left, top, right and bottom: a window from (100, 80) to (680, 250) becomes
  // "100:80:680:250".
  place.Format("%i:%i:%i:%i", static_cast<int>(r.left), static_cast<int>(r.top),
               static_cast<int>(r.right), static_cast<int>(r.bottom));
  bar.WriteString("position", place);
  bar.WriteDword("BarState", static_cast<DWORD>(m_nBarMode));
  RECT movie{};
  // An open movie pane gives its present corner. Without one, the position loaded at the start is
  // kept and written again.
  if (m_engine.GetPaneRect(&movie)) {
    m_ptMovie = CPoint(movie.left, movie.top);
    m_bMovieValid = TRUE;
  }
  // The reverse of the decoding in LoadSettings: byte i of each coordinate is the value shifted
  // right by 8 * i. The cast to DWORD keeps negative coordinates intact, as on a monitor to the
  // left of the primary one: -8 is FFFFFFF8 and is stored as F8 FF FF FF.
  auto packed = [](CPoint p) {
    std::array<BYTE, 8> b{};
    for (int i = 0; i < 4; ++i) {
      b[static_cast<size_t>(i)] = static_cast<BYTE>(static_cast<DWORD>(p.x) >> (8 * i));
      b[static_cast<size_t>(i + 4)] = static_cast<BYTE>(static_cast<DWORD>(p.y) >> (8 * i));
    }
    return b;
  };
  // The array that packed returns is a temporary, but it lives to the end of the whole statement,
  // so data() is valid during the write.
  if (m_bMovieValid) bar.WriteBinary("moviepane_position", packed(m_ptMovie).data(), 8);
  if (m_bJacketValid) bar.WriteBinary("jacketdialog_position", packed(m_ptJacket).data(), 8);
  // From here PublishedWindow and a second start's own check read the 0 as no bar window.
  bar.WriteDword(kValueHwnd, 0);
  Section("general").WriteDword("hAppWnd", 0);
  bar.WriteDword("Height", 0);
  bar.WriteDword("autorun_mode", static_cast<DWORD>(m_nAutorunMode));
  // Has to be read before the queue is cleared below; the next start's constructor takes it up as
  // the last package.
  bar.WriteDword("LastPlaybackedPackageID", static_cast<DWORD>(m_queue.GetPackageId()));
  bar.WriteString(kValueCdromDrive, m_strCdromDrive);
  // The VPM lock's holder values name the bar no more.
  ClearVpmHolder(m_hWnd);
  // 6.
  m_queue.Clear();
  // 7.
  if (m_hRemoteRelay) {
    CString text;
    DisableRemoteRelay(m_hRemoteRelay, m_nRemoteRelayCookie, &text);
    m_hRemoteRelay = nullptr;
    DebugBox(text);
  }
  // 8.
  if (program)
    ShellExecuteA(m_hWnd, nullptr, program, parameters, CurrentDirectory(), SW_SHOWDEFAULT);
  // 9. No wait outlives the bar; the port server hears that the bar leaves.
  for (int i = 0; i < kEventCount; ++i)
    if (i != kEventDvd && m_hEvents[static_cast<size_t>(i)])
      SetEvent(m_hEvents[static_cast<size_t>(i)]);
  // Created just to learn whether the port server runs: ERROR_ALREADY_EXISTS means another process
  // has the name. Ownership is not asked for, and the handle is closed on either path, so the name
  // does not linger because of the bar.
  HANDLE porthub = CreateMutexA(nullptr, FALSE, devicelink::kServerMutexName);
  if (porthub) {
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      if (HWND server = PublishedWindow(devicelink::kSectionPortHub, devicelink::kValueHwnd))
        ::PostMessage(server, RegisterWindowMessageA(devicelink::kConnectionMessage), 0,
                      static_cast<LPARAM>(-1));
    }
    CloseHandle(porthub);
  }
  if (m_pDeviceStatus) {
    m_pDeviceStatus->Call14();
    m_pDeviceStatus->Call8();
  }
  // 10.
  EndDialog(IDCANCEL);
}

// ---- Painting ------------------------------------------------------------------------------

// The analyzer's area shows the display panel's background until the analyzer draws in it;
// the other static controls keep the dialog's colours.
HBRUSH COrvexDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  if (kind != CTLCOLOR_STATIC || !control || control->GetDlgCtrlID() != kAnalyzerArea)
    return reinterpret_cast<HBRUSH>(Default());
  // Made at the first request and kept, since Windows does not free a brush returned from here.
  // RegisterSkins deletes and nulls it when it fetches the colours, so the next request builds it
  // in the new colour; the destructor frees the last one.
  if (!m_brPanelBack) m_brPanelBack = CreateSolidBrush(m_crPanelBack);
  ::SetBkColor(dc->GetSafeHdc(), m_crPanelBack);
  return m_brPanelBack;
}

BOOL COrvexDlg::OnEraseBkgnd(CDC* dc) {
  // Before the controls are attached there is no layout to paint around, so the message is
  // answered as done.
  if (!m_jacket.m_hWnd) return TRUE;
  // The default erase comes first, because the lines and the display area are drawn on top of it.
  const BOOL result = static_cast<BOOL>(Default());
  HDC hdc = dc->m_hDC;
  COLORREF colour = 0;
  LONG value = 0;
  // A result of 0 means the colour scheme answered, and its colour is also stored in the member.
  // Otherwise the system colour is used and the member keeps its value. The shadow colour works
  // the same way.
  const COLORREF light = m_colourObject.Invoke1One(20, &value) == 0
                             ? (m_crFrameLight = static_cast<COLORREF>(value))
                             : GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = m_colourObject.Invoke1One(16, &value) == 0
                              ? (m_crFrameShadow = static_cast<COLORREF>(value))
                              : GetSysColor(COLOR_BTNSHADOW);
  // Asked again at each erase, so that a change of the scheme shows at the next repaint; on
  // failure the last colour stays.
  if (m_colourObject.Invoke2Three(0x30001, 2, 0, &value) == 0)
    m_crAreaBack = static_cast<COLORREF>(value);
  if (m_bAnalyzerColoursPending) WriteAnalyzerColours();
  // The old pen goes back into the device context before the new one is deleted, as GDI does not
  // delete an object that is still selected. LineTo leaves out its end point, so a line from 2 to
  // 575 colours the pixels 2 to 574.
  auto line = [hdc](COLORREF c, int x0, int y0, int x1, int y1) {
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    SelectObject(hdc, old);
    DeleteObject(pen);
  };
  // A shadow line with a light line right under it reads as an engraved groove. It is drawn in
  // both modes.
  line(shadow, 2, 89, 575, 89);
  line(light, 2, 90, 575, 90);
  if (m_nBarMode == 1) {
    // Drawn from the inside out: the fill, a dark line one pixel in, then the light and shadow
    // edges. The shadow lines come last, so they own the top right and bottom left corner pixels
    // they share with the light ones. Right and bottom lie outside the rectangle, hence the -1:
    // for a right of 110 the light column is x = 109.
    const RECT area = orvex::DisplayArea(1);
    HBRUSH brush = CreateSolidBrush(m_crAreaBack);
    FillRect(hdc, &area, brush);
    DeleteObject(brush);
    line(m_crFrameDark, area.left + 1, area.top + 1, area.right - 1, area.top + 1);
    line(m_crFrameDark, area.left + 1, area.top + 1, area.left + 1, area.bottom - 1);
    line(light, area.left, area.bottom - 1, area.right, area.bottom - 1);
    line(light, area.right - 1, area.top, area.right - 1, area.bottom);
    line(shadow, area.left, area.top, area.right, area.top);
    line(shadow, area.left, area.top, area.left, area.bottom);
  } else {
    PaintSimpleBackground(hdc, light, shadow);
  }
  (void)colour;
  return result;
}

void COrvexDlg::OnDrawItem(int id, DRAWITEMSTRUCT* item) {
  if (id == kTimeDisplay && item) m_timeDisplay.DrawItem(item);
}

// ---- Messages of other programs -------------------------------------------------------------

BOOL COrvexDlg::OnCopyData(CWnd*, COPYDATASTRUCT* data) {
  // The data comes from another process, so the tag, the pointer and the size are checked before a
  // byte is read.
  if (!data || data->dwData != kCopyDataPlayFile || !data->lpData || data->cbData == 0 ||
      data->cbData > 4096)
    return FALSE;
  // The path travels as its text and a terminating zero.
  const char* text = static_cast<const char*>(data->lpData);
  // Looks for the zero within the announced size, so the read does not run past the block. For
  // "a.mp3" with 6 bytes it stops at 5.
  size_t length = 0;
  while (length < data->cbData && text[length]) ++length;
  // No zero was found in the block, so the text is not complete and is refused.
  if (length == data->cbData) return FALSE;
  // Copied, because the sender's block is valid just while this message is handled. Paths are
  // appended, so a second one arriving soon after does not overwrite the first.
  m_forwardedPaths.emplace_back(text, length);
  return TRUE;
}

// Answers the open-search-window and kMsgDeviceMd messages with 0, so that they do not go on to
// the default handling.
LRESULT COrvexDlg::OnNoAction(WPARAM, LPARAM) { return 0; }

LRESULT COrvexDlg::OnPlayPost(WPARAM, LPARAM reload) {
  if (IsRecording()) return 0;
  // The reload comes before Play, so that playback starts on what the drive holds now.
  if (reload) ReloadDrive(m_strCdromDrive);
  Play(0);
  return 0;
}

// ---- The play state ----------------------------------------------------------------------------

LRESULT COrvexDlg::OnStateChange(WPARAM w, LPARAM) {
  // Three states packed four bits each: play lowest, then record, then DVD. 0x012 means play 2,
  // record 1, DVD 0. The DVD state outranks the record state, and that one outranks play, so in
  // this example the recording rules apply and the play value is not looked at.
  const int play = static_cast<int>(w & 15), record = static_cast<int>((w >> 4) & 15),
            dvd = static_cast<int>((w >> 8) & 15);
  constexpr int kControls[] = {kStop,   kPlay,   kPause,    kPrev,     kNext,           kRew,
                               kFF,     kSlider, kRegister, kPlaylist, kPlayModeButton, kTimeButton,
                               kSearch, kMd,     kDvd,      kClose};
  // The wanted state is collected here first and applied in one pass at the end, so a control is
  // not switched off and on again on the way.
  std::map<int, BOOL> enabled;
  for (int id : kControls) enabled[id] = TRUE;
  // Register and playlist exclude each other: a queue that already holds a package can be opened
  // as a playlist but not registered.
  enabled[kRegister] = !m_queue.HasPackage();
  enabled[kPlaylist] = m_queue.HasPackage();
  auto disable = [&](std::initializer_list<int> ids) {
    for (int id : ids) enabled[id] = FALSE;
  };
  auto looks = [&](LONG play_look, LONG pause_look) {
    SetButtonSkinState(m_skinCookies[kCookiePlay], play_look);
    SetButtonSkinState(m_skinCookies[kCookiePause], pause_look);
  };
  // Switches the Close entry of the system menu. The visible bit is taken off the style around the
  // change and put back afterwards; WM_NCPAINT with 1 as its region then repaints the whole frame,
  // so that the close button shows the new state.
  auto closeEntry = [&](UINT flags) {
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
      const LONG_PTR style = GetWindowLongPtr(m_hWnd, GWL_STYLE);
      const bool visible = style & WS_VISIBLE;
      if (visible) SetWindowLongPtr(m_hWnd, GWL_STYLE, style & ~WS_VISIBLE);
      EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | flags);
      if (visible) SetWindowLongPtr(m_hWnd, GWL_STYLE, style);
      ::SendMessage(m_hWnd, WM_NCPAINT, 1, 0);
    }
  };
  const bool cd = m_engine.IsCdAudio();
  // The device-status object hears about CD audio alone, except when a caller passes always.
  auto report = [&](DWORD code, BYTE flag, bool always = false) {
    if ((cd || always) && m_pDeviceStatus) m_pDeviceStatus->ReportEvent(code, flag);
  };
  const std::initializer_list<int> transport = {kStop, kPlay, kPause,  kPrev,     kNext,
                                                kRew,  kFF,   kSlider, kRegister, kPlaylist};
  // While the DVD player opens, every control in the list is off, Close included, and so is the
  // system menu's Close entry.
  if (dvd == 1) {
    closeEntry(MF_GRAYED);
    for (int id : kControls) enabled[id] = FALSE;
    DebugBox("DVD_OPENING");
  } else if (dvd == 2) {
    closeEntry(MF_ENABLED);
    // With the DVD player open, the bar can do nothing but close.
    for (int id : kControls) enabled[id] = id == kClose;
    DebugBox("DVD_OPENED");
  } else if (dvd == 3) {
    // Ends the DVD lock. The controls go back to enabled apart from the register and playlist
    // choice made above; the button looks are left alone.
    closeEntry(MF_ENABLED);
    DebugBox("DVD_ISNOT_RUNNING");
  } else if (record == 1 || record == 3) {
    // A recording leaves Stop, the time button and Close. A record value of 2 does not come here
    // but goes on to the play states.
    for (int id : kControls) enabled[id] = id == kStop || id == kTimeButton || id == kClose;
    if (record == 3) looks(2, 1);
  } else {
    switch (play) {
      case kStateIdle:
        disable(transport);
        looks(1, 1);
        report(4, 2);
        break;
      case kStateStopped:
        // With something in the queue Play must stay available, so only the position controls go
        // off. An empty queue looks the same as idle.
        if (m_queue.GetCount() > 0)
          disable({kRew, kFF, kSlider});
        else
          disable(transport);
        looks(1, 1);
        report(0x101, 1);
        break;
      case kStatePlaying:
        looks(2, 1);
        report(0x102, 1);
        break;
      case kStatePaused:
        // Fast movement needs running playback, but the slider stays on, so the position can still
        // be changed in a pause.
        disable({kRew, kFF});
        looks(1, 2);
        report(0x103, 1);
        break;
      // The fast states keep the play and pause looks of the state they came from, and leave the
      // controls enabled.
      case kStateFF: report(0x105, 1); break;
      case kStateRew: report(0x106, 1); break;
      default:
        // States without a case of their own are shown as stopped and reported even when the
        // source is not CD audio.
        disable({kRew, kFF, kSlider});
        looks(1, 1);
        report(0x101, 1, true);
    }
  }
  for (const auto& [id, on] : enabled)
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on);
  return 0;
}

// ---- Skins, placement and tool tips ------------------------------------------------------------

void COrvexDlg::SetButtonSkinState(LONG cookie, LONG state) {
  // A cookie of 0 means that the button was not registered, for instance because the skin library
  // is missing; the call is then left out.
  if (cookie) m_skinButtons.Invoke2One(cookie, state);
}

// Hands the controls to the skin library, one dispatch object for each kind of button, then
// fetches the panel colours. An object that cannot be created skips its group, and those buttons
// stay plain. It must run before OnInitDialog applies looks or colours, since the cookies used for
// that are filled here.
void COrvexDlg::RegisterSkins() {
  auto window = [this](int id) {
    return static_cast<LONG>(HandleToDword(::GetDlgItem(m_hWnd, id)));
  };
  using outside::uilibrary::CLSID_UIBitmapButton;
  using outside::uilibrary::CLSID_UIButtonSkin;
  using outside::uilibrary::CLSID_UIColourScheme;
  using outside::uilibrary::CLSID_UITextButton;
  if (m_skinButtons.CreateDispatch(CLSID_UIButtonSkin)) {
    struct Entry {
      int id;
      LONG flags, code;
      int cookie;  // a slot of m_skinCookies, -1 the shared scratch cookie
    };
    static constexpr Entry kEntries[] = {
        {kPlay, 0x600, 0x10001, kCookiePlay},
        {kPause, 0x600, 0x10002, kCookiePause},
        {kStop, 0x600, 0x10004, kCookieStop},
        {kNext, 0x600, 0x20004, kCookieNext},
        {kPrev, 0x600, 0x20005, kCookiePrev},
        {kFF, 0x600, 0x20002, kCookieFF},
        {kRew, 0x600, 0x20003, kCookieRew},
        {kPlayModeButton, 0x603, static_cast<LONG>(0x80000000u), -1},
        {kTimeButton, 0x603, static_cast<LONG>(0x80000000u), -1},
        {kSliderButton, 0x603, static_cast<LONG>(0x80000000u), -1},
        {kDispMode, 0x603, static_cast<LONG>(0x80000000u), -1},
        {kToFull, 0x1020000, static_cast<LONG>(0x80000000u), -1},
        {kClose, 0x1040000, static_cast<LONG>(0x80000000u), kCookieClose},
        {kMinimize, 0x1010000, static_cast<LONG>(0x80000000u), kCookieMinimize},
        {kMuting, 0x600, 0x60008, -1},
        {kVolDown, 0x600, 0x60005, -1},
        {kVolUp, 0x600, 0x60004, -1},
    };
    for (const Entry& e : kEntries) {
      // Buttons without a slot share the scratch cookie, which each registration may overwrite.
      // Their look cannot be changed later through SetButtonSkinState; a button that needs this
      // must get a slot.
      LONG* cookie =
          e.cookie >= 0 ? &m_skinCookies[static_cast<size_t>(e.cookie)] : &m_nScratchCookie;
      m_skinButtons.Invoke1Five(window(e.id), e.flags, 0x400, 1, e.code, cookie);
    }
  }
  if (m_bitmapButtons.CreateDispatch(CLSID_UIBitmapButton))
    m_bitmapButtons.Invoke1FiveC(window(kMutingLabel), 0, 380, 0x700, 0x10000, &m_dwSkinCookie);
  if (m_skinAux.CreateDispatch(CLSID_UITextButton)) {
    for (int id : {kPlaylist, kSearch, kVisualizer})
      m_skinAux.Invoke1FiveB(window(id), 0x602, 1, 0x50001, 0, &m_nScratchCookie);
    m_skinAux.Invoke1FiveB(window(kVol), 0x600, 1, 0x50001, 0, &m_nScratchCookie);
    for (int id : {kHelpButton, kOption, kRegister})
      m_skinAux.Invoke1FiveB(window(id), 0x604, 1, 0x50001, 255, &m_nScratchCookie);
  }
  // Set back to the defaults first, so a colour the scheme does not supply has a known value and
  // not one from an earlier scheme.
  m_crPanelBack = PALETTERGB(0, 0, 0);
  m_crPanelLit = PALETTERGB(247, 99, 16);
  m_crPanelDim = PALETTERGB(82, 66, 57);
  // The brush still has the old background, so it is dropped and OnCtlColor makes a new one when
  // it is next asked.
  if (m_brPanelBack) DeleteObject(m_brPanelBack);
  m_brPanelBack = nullptr;
  if (m_colourObject.CreateDispatch(CLSID_UIColourScheme)) {
    LONG value = 0;
    if (m_colourObject.Invoke2Three(0x30001, 2, 0, &value) == 0)
      m_crPanelBack = static_cast<COLORREF>(value);
    if (m_colourObject.Invoke2Three(0x40001, 2, 0, &value) == 0)
      m_crPanelLit = static_cast<COLORREF>(value);
    if (m_colourObject.Invoke2Three(0x40001, 1, 0, &value) == 0)
      m_crPanelDim = static_cast<COLORREF>(value);
  }
}

void COrvexDlg::PlaceControls() {
  for (const FixedPlace& p : kFixedPlaces)
    if (HWND control = ::GetDlgItem(m_hWnd, p.id))
      ::SetWindowPos(control, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void COrvexDlg::InitToolTips() {
  // When the tool tip window cannot be created, the bar runs without tips; PreTranslateMessage
  // tests its handle for that case.
  if (!m_toolTip.Create(this)) return;
  m_toolTip.Activate(TRUE);
  for (const ToolTipEntry& t : kToolTips) {
    if (CWnd* control = GetDlgItem(t.id); control && control->m_hWnd) {
      const CString text = LoadText(t.string);
      m_toolTip.AddTool(control, text.c_str());
    }
  }
}

BOOL COrvexDlg::PreTranslateMessage(MSG* pMsg) {
  // The order decides who gets a key. The context menu key goes first, then the tool tip watches
  // the message without taking it, then the accelerators may use it up. The dialog's own keyboard
  // handling gets what is left.
  if (ContextMenuKey(pMsg)) return TRUE;
  if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
  if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void COrvexDlg::BringToFront() {
  HWND foreground = GetForegroundWindow();
  const DWORD mine = GetCurrentThreadId();
  const DWORD theirs = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  // Windows may refuse to let a background thread take the foreground. Sharing input with the
  // thread that holds it gets round the refusal. No attachment is made when there is no foreground
  // window or it belongs to this thread already.
  const bool attach = theirs && theirs != mine;
  if (attach) AttachThreadInput(mine, theirs, TRUE);
  ::SetForegroundWindow(m_hWnd);
  // Undone at once, since two threads that stay attached share focus and keyboard state, and a
  // hang in one would hold up the other.
  if (attach) AttachThreadInput(mine, theirs, FALSE);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
}

// ---- Layout ---------------------------------------------------------------------------------

int COrvexDlg::SetBarMode(int mode) {
  // The top left corner read here is what both modes keep; the size comes from the mode.
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  const BOOL visible = ::IsWindowVisible(m_hWnd);
  // The window stays mapped while it changes (a window hidden and shown again is placed
  // anew by a desktop's window manager); it draws nothing until the switch is done.
  if (visible) ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
  for (const LayoutPlace& p : kLayoutPlaces) {
    // Each entry holds x, y, width and height for both layouts; a mode other than 0 picks the full
    // one.
    const int* v = mode ? p.full : p.simple;
    if (HWND control = ::GetDlgItem(m_hWnd, p.id))
      ::SetWindowPos(control, nullptr, v[0], v[1], v[2], v[3],
                     SWP_NOZORDER | SWP_NOACTIVATE | (p.id == kJacket ? SWP_NOREDRAW : 0));
  }
  m_timeDisplay.SetLargeFont(mode);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  if (mode == 0) {
    // m_rcBar remembers the bar's size for OnGetMinMaxInfo, which cannot measure a window that is
    // minimised.
    m_rcBar = CRect(r.left, r.top, r.left + kSimpleWidth, r.top + kSimpleHeight);
    ::MoveWindow(m_hWnd, r.left, r.top, kSimpleWidth, kSimpleHeight, TRUE);
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  } else {
    // The full size is meant for the client area, so the frame is added to it. AdjustWindowRect
    // also moves the corner outwards, so the differences alone are used: a frame 3 pixels wide
    // with a 20 pixel caption adds 6 to the width and 26 to the height, while the bar stays at its
    // corner.
    RECT want{r.left, r.top, r.left + kFullWidth, r.top + kFullHeight};
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(m_hWnd, GWL_STYLE));
    // The caption bits are passed in by hand, because the style does not get them until
    // ModifyStyle below.
    if (AdjustWindowRect(&want, style | WS_CAPTION | WS_SYSMENU, FALSE)) {
      m_rcBar =
          CRect(r.left, r.top, r.left + (want.right - want.left), r.top + (want.bottom - want.top));
      ::MoveWindow(m_hWnd, r.left, r.top, want.right - want.left, want.bottom - want.top, TRUE);
    }
    ModifyStyle(0, WS_CAPTION | WS_SYSMENU, SWP_FRAMECHANGED);
  }
  m_skinButtons.Invoke1Five(0, mode ? 0x400 : 0x500, static_cast<LONG>(0x80000000u),
                            static_cast<LONG>(0x80000000u), static_cast<LONG>(0x80000000u),
                            &m_nScratchCookie);
  ApplySkinMode(mode ? 0x600 : 0x605);
  auto show = [this](std::initializer_list<int> ids, bool on) {
    for (int id : ids)
      if (HWND control = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  };
  // Must be set before the redraw at the end, because OnEraseBkgnd chooses its painting by it.
  m_nBarMode = mode ? 1 : 0;
  show({kOption, kHelpButton, kTimeButton, kPlaylist, kPlayModeButton, kSearch, kRegister,
        kPlayModeLabel, kTimeLabel},
       mode != 0);
  // Being in full mode is not enough for these two buttons: each also needs its own setting, so
  // LoadSettings has to read both before its call to SetBarMode.
  show({kDvd}, mode != 0 && m_bDvdInstalled);
  show({kMd}, mode != 0 && m_bEnableControlTesslink);
  show({kMinimize, kToFull, kClose}, mode == 0);
  show({kAnalyzerArea}, mode != 0);
  // Desktops keep a maximised window filling the screen, so the bar shows at its own size.
  if (visible) {
    ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(m_hWnd, nullptr, nullptr,
                   RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  } else if (m_bInitDone) {
    ::ShowWindow(m_hWnd, SW_SHOW);
  }
  m_titleDisplay.Redraw();
  m_pNotifier->Notify();
  return 1;
}

void COrvexDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  RECT r{};
  if (::IsIconic(m_hWnd))
    r = m_rcBar;
  else
    ::GetWindowRect(m_hWnd, &r);
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  // An empty rectangle, such as m_rcBar before the first layout, would pin the window to no size,
  // so the system's limits are kept then.
  if (width > 0 && height > 0) {
    info->ptMaxSize = {width, height};
    // Equal smallest and largest sizes keep the user from resizing the bar, and the equal
    // maximised size keeps it from growing when it is maximised.
    info->ptMinTrackSize = {width, height};
    info->ptMaxTrackSize = {width, height};
    POINT corner{r.left, r.top};
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR monitor = MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST);
    // The maximised position counts from the corner of the window's own monitor. A bar at (2020,
    // 100) on a second monitor that starts at x = 1920 gets (100, 100); on the primary monitor the
    // screen position is used as it is.
    if (monitor && GetMonitorInfo(monitor, &mi) && !(mi.dwFlags & MONITORINFOF_PRIMARY))
      info->ptMaxPosition = {r.left - mi.rcMonitor.left, r.top - mi.rcMonitor.top};
    else
      info->ptMaxPosition = corner;
  }
  Default();
}

// WM_MOVE brings the corner of the client area, so the arguments are set aside and the outer
// rectangle is read in screen coordinates.
void COrvexDlg::OnMove(int x, int y) {
  ::GetWindowRect(m_hWnd, &m_rcWindow);
  Default();
}
