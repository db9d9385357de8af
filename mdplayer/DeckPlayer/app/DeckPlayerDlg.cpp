/*
 * Runs the player's main window. The deck's state comes in two ways: a 55 ms timer looks for
 * changed values, and registered messages report finished operations. Both update the list and
 * panels, and UpdateControls then enables the commands that IsAllowed grants for the current
 * Facts. m_nMode ties it together: it begins as starting, becomes ready once the start request is
 * dealt with, and changes while ejecting or dubbing. Handlers test the rules again themselves,
 * because buttons, menu items and remote keys share them.
 */
#include "DeckPlayerDlg.h"

#include <algorithm>
#include <cstdio>

#include "AutoProxy.h"
#include "ButtonFaces.h"
#include "DeckPlayerResources.h"
#include "DeviceStatusWatcher.h"
#include "ProgressDialog.h"
#include "RemoteKeys.h"
#include "common/PackageListBlock.h"
#include "mdplayer/DeckPlayerNames.h"
#include "mdplayer/deck/DeckController.h"
#include "mixerdevice/mixer_device.h"
#include "platform/clipboard.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/objects.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "uilibrary/uilibrary.h"

namespace deckplayer {

namespace {

constexpr UINT_PTR kPollTimer = 1;
// Also the length of one wait in WaitFor, so a blocking command still handles messages about as
// often as the poll runs.
constexpr UINT kPollMs = 55;
// The answer to the status read at start, taken on the window's own time.
constexpr UINT kMsgStatusAtStart = WM_APP + 1;

// A missing text gives an empty string, so callers can use the result without a test.
std::string String(UINT id) {
  return platform::res::find_string(platform::res::current_module(), id).value_or("");
}

// Two digits are a minimum, not a limit: 5 and 7 give "05:07", 125 and 7 give "125:07". Two
// full-size ints still fit the 32 bytes.
std::string LengthText(int minutes, int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
  return text;
}

// The rows' own texts are CP932 on the disc and UTF-8 in the window.
std::string Shown(const std::string& cp932) { return platform::text::cp932_to_utf8(cp932); }

}  // namespace

// The values are listed by position, so their order must stay that of the fields of
// DeckPlayerMessages. They are registered once, at the first call. Windows gives the same number
// for the same name in every process of the session, which is how the message sent by a second
// start matches the one handled here.
const DeckPlayerMessages& Messages() {
  static const DeckPlayerMessages m{
      RegisterWindowMessage(kUnitMdMessage),
      RegisterWindowMessage(kUnitProgressMessage),
      RegisterWindowMessage(kUnitSyncRecMessage),
      RegisterWindowMessage(mdplayer::kRegisterContentsMessage),
      RegisterWindowMessage(mdplayer::kClipboardMessage),
      RegisterClipboardFormat(kOrvexClipboardFormat),
      RegisterWindowMessage(kDeviceGateMessage),
      RegisterWindowMessage(kDeviceStatusMessage),
  };
  return m;
}

namespace {
// The map's registered numbers, filled before the first window reads the map.
UINT g_unitMd = 0, g_unitProgress = 0, g_unitSyncRec = 0, g_registerContents = 0, g_clipboard = 0,
     g_remoteKey = 0, g_deviceStatus = 0;
}  // namespace

// A registered entry keeps the address of its g_ variable, not its value, so the constructor can
// fill the numbers in later. Many buttons and menu items lead to the same handler; a rule for a
// command therefore belongs in the handler and not in one of its callers.
BEGIN_MESSAGE_MAP(CRIDezareDlg, CDialog)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_SYSCOMMAND()
ON_WM_DRAWITEM()
ON_MESSAGE(kMsgStatusAtStart, &CRIDezareDlg::OnStatusAtStart)
ON_MESSAGE(kMsgAutoProxy, &CRIDezareDlg::OnAutoProxy)
ON_BN_CLICKED(kTimeModeButton, &CRIDezareDlg::OnTimeModeButton)
ON_BN_CLICKED(kTextSetButton, &CRIDezareDlg::OnTextSetButton)
ON_COMMAND_RANGE(kCmdTitleSetAscii, kCmdTitleSetIso, &CRIDezareDlg::OnTitleSet)
ON_REGISTERED_MESSAGE(g_unitMd, &CRIDezareDlg::OnUnitMd)
ON_REGISTERED_MESSAGE(g_unitProgress, &CRIDezareDlg::OnUnitProgress)
ON_REGISTERED_MESSAGE(g_unitSyncRec, &CRIDezareDlg::OnUnitSyncRec)
ON_REGISTERED_MESSAGE(g_registerContents, &CRIDezareDlg::OnRegisterContents)
ON_REGISTERED_MESSAGE(g_clipboard, &CRIDezareDlg::OnClipboardList)
ON_BN_CLICKED(kPower, &CRIDezareDlg::OnPower)
ON_BN_CLICKED(kEject, &CRIDezareDlg::OnEject)
ON_BN_CLICKED(kStop, &CRIDezareDlg::OnStop)
ON_BN_CLICKED(kPlay, &CRIDezareDlg::OnPlay)
ON_BN_CLICKED(kPause, &CRIDezareDlg::OnPause)
ON_BN_CLICKED(kNext, &CRIDezareDlg::OnNext)
ON_BN_CLICKED(kPrevious, &CRIDezareDlg::OnPrevious)
ON_REGISTERED_MESSAGE(g_remoteKey, &CRIDezareDlg::OnRemoteKey)
ON_REGISTERED_MESSAGE(g_deviceStatus, &CRIDezareDlg::OnDeviceStatus)
ON_BN_CLICKED(kRecord, &CRIDezareDlg::OnRecord)
ON_BN_CLICKED(kStartDubbing, &CRIDezareDlg::StartDubbing)
ON_BN_CLICKED(kEndDubbing, &CRIDezareDlg::OnEndDubbing)
ON_COMMAND(kCmdStartDubbing, &CRIDezareDlg::StartDubbing)
ON_COMMAND(kCmdPowerOn, &CRIDezareDlg::OnPowerOn)
ON_COMMAND(kCmdPowerOff, &CRIDezareDlg::OnPowerOff)
ON_COMMAND(kCmdEject, &CRIDezareDlg::OnEject)
ON_COMMAND(kCmdStop, &CRIDezareDlg::OnStop)
ON_COMMAND(kCmdPlay, &CRIDezareDlg::OnPlay)
ON_COMMAND(kCmdPause, &CRIDezareDlg::OnPause)
ON_COMMAND(kCmdNext, &CRIDezareDlg::OnNext)
ON_COMMAND(kCmdPrevious, &CRIDezareDlg::OnPrevious)
ON_COMMAND(kCmdRecord, &CRIDezareDlg::OnRecord)
ON_COMMAND(kCmdEndDubbing, &CRIDezareDlg::OnEndDubbing)
ON_COMMAND(kCmdAbout, &CRIDezareDlg::OnAbout)
ON_COMMAND(kCmdClose, &CRIDezareDlg::OnFileClose)
ON_COMMAND_RANGE(kCmdTimeTrackElapsed, kCmdTimeDiscRemaining, &CRIDezareDlg::OnTimeMode)
ON_BN_CLICKED(kMove, &CRIDezareDlg::OnMove)
ON_BN_CLICKED(kDivide, &CRIDezareDlg::OnDivide)
ON_BN_CLICKED(kCombine, &CRIDezareDlg::OnCombine)
ON_BN_CLICKED(kABErase, &CRIDezareDlg::OnABErase)
ON_BN_CLICKED(kErase, &CRIDezareDlg::OnErase)
ON_COMMAND(kCmdMove, &CRIDezareDlg::OnMove)
ON_COMMAND(kCmdDivide, &CRIDezareDlg::OnDivide)
ON_COMMAND(kCmdCombine, &CRIDezareDlg::OnCombine)
ON_COMMAND(kCmdABErase, &CRIDezareDlg::OnABErase)
ON_COMMAND(kCmdErase, &CRIDezareDlg::OnErase)
ON_COMMAND(kCmdEraseAll, &CRIDezareDlg::OnEraseAll)
ON_COMMAND(kCmdPlaySelected, &CRIDezareDlg::OnPlaySelected)
ON_NOTIFY(NM_DBLCLK, kTrackList, &CRIDezareDlg::OnListDoubleClick)
ON_NOTIFY(LVN_ITEMCHANGED, kTrackList, &CRIDezareDlg::OnListItemChanged)
ON_NOTIFY(LVN_GETDISPINFO, kTrackList, &CRIDezareDlg::OnListDispInfo)
ON_WM_CONTEXTMENU()
ON_COMMAND(kCmdModifyName, &CRIDezareDlg::OnModifyName)
ON_BN_CLICKED(kLabelPrint, &CRIDezareDlg::OnLabelPrint)
ON_COMMAND(kCmdLabelPrint, &CRIDezareDlg::OnLabelPrint)
ON_COMMAND(kCmdHelp, &CRIDezareDlg::OnHelp)
ON_EN_KILLFOCUS(kDiscName, &CRIDezareDlg::OnDiscNameKillFocus)
END_MESSAGE_MAP()

CRIDezareDlg::CRIDezareDlg(CDeckController* controller, bool internalMd)
    : CDialog(kMainTemplate),
      m_pController(controller),
      m_bInternalMd(internalMd),
      m_layout(internalMd),
      m_inputLabel(kStrInputModeLabel, kStrInputModeFont, DT_CENTER),
      m_recLabel(kStrRecModeLabel, kStrRecModeFont, DT_CENTER),
      m_scale0(kStrScale0, kStrScaleFont, DT_LEFT),
      m_scale50(kStrScale50, kStrScaleFont, DT_CENTER),
      m_scale100(kStrScale100, kStrScaleFont, DT_RIGHT),
      m_timeLabel(kStrTimeLabel, kStrTimeLabelFont, DT_LEFT) {
  // The variables behind the message map are set before the window exists. Left at zero, the
  // registered messages would not find their handlers.
  const DeckPlayerMessages& m = Messages();
  g_unitMd = m.unitMd;
  g_unitProgress = m.unitProgress;
  g_unitSyncRec = m.unitSyncRec;
  g_registerContents = m.registerContents;
  g_clipboard = m.clipboard;
  g_remoteKey = m.remoteKey;
  g_deviceStatus = m.deviceStatus;
  m_settings.ReadDisplayModeText(&m_nTextMode);
  m_settings.ReadDisplayModeTime(&m_nTimeMode);
  // The mode is later added to the first time command's id to find the menu item to check, so a
  // stored value outside 0 to 3, such as 7, falls back to 0.
  if (m_nTimeMode < 0 || m_nTimeMode > 3) m_nTimeMode = 0;
  m_settings.ReadEnableSector4(&m_bSector4);
  // Mode 1 shows the second title set and needs it enabled; with the set off, a stored 1 becomes
  // 0, as does any other value.
  if (!m_bSector4 || m_nTextMode != 1) m_nTextMode = 0;
  m_settings.ReadEnableCopyTextSector1(&m_bCopyTextSector1);
  m_general.GetEnableOpticalRec(&m_bOpticalRec);
  m_settings.ReadEnableAnalogSyncRec(&m_bAnalogSyncRec);
  m_settings.ReadEnableCoaxialSyncRec(&m_bCoaxialSyncRec);
  m_settings.ReadEnableCuil(&m_bUseUiLibrary);
  m_general.GetHelpPath(&m_strHelpFile);
  m_general.GetHelpTopic(&m_nHelpTopic);
  CString photoRoot;
  m_bLabelToolInstalled = CPhotoSettings().GetPhotoRootPath(&photoRoot);
  m_hPowerDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_hEjectDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // All four events are manual-reset. The two title events begin signalled because no title write
  // is pending yet; the power and eject events begin unsignalled and are reset before each
  // operation.
  m_hDiscTitleDone = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  m_hTrackTitleDone = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  // The built-in unit's line of the sound card is muted while the unit records.
  if (m_bInternalMd) m_bMixer = m_mixer.CreateDispatch(outside::mixerdevice::CLSID_MixerDevice);
}

CRIDezareDlg::~CRIDezareDlg() {
  // A button does not take ownership of a bitmap given with BM_SETIMAGE, so the pictures are kept
  // in this list and deleted here.
  for (HBITMAP picture : m_skinPictures) DeleteObject(picture);
  // Covers a window that goes away before it applied the start request: a second start waiting on
  // the mutex is not held up further.
  ReleaseStartMutex();
  CloseHandle(m_hPowerDone);
  CloseHandle(m_hEjectDone);
  CloseHandle(m_hDiscTitleDone);
  CloseHandle(m_hTrackTitleDone);
  if (m_hCaptionFont) DeleteObject(m_hCaptionFont);
  if (m_hTrackIcons) ImageList_Destroy(m_hTrackIcons);
}

BOOL CRIDezareDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
    AppendMenu(system, MF_SEPARATOR, 0, nullptr);
    AppendMenu(system, MF_STRING, kSysCmdAbout, String(kStrAboutItem).c_str());
  }
  if (HMENU menu = LoadMenu(nullptr, kMainMenu)) {
    // Without the second title set the View menu has no title-set choice.
    if (!m_bSector4)
      if (HMENU view = GetSubMenu(menu, 2)) DeleteMenu(view, 0, MF_BYPOSITION);
    // Power and A-B erase are not offered for the built-in unit; LayOut hides their buttons to
    // match.
    if (m_bInternalMd) {
      DeleteMenu(menu, kCmdPowerOn, MF_BYCOMMAND);
      DeleteMenu(menu, kCmdPowerOff, MF_BYCOMMAND);
      DeleteMenu(menu, kCmdABErase, MF_BYCOMMAND);
    }
    ::SetMenu(m_hWnd, menu);
  }
  if (m_bInternalMd) {
    // The built-in unit's input comes from its selector, as the device status tells it.
    m_input.SetSourceMode(true);
    // The first state is read here because a change message comes only later; OnDeviceStatus keeps
    // the value current from then on.
    if (m_deviceStatus.Start(m_hWnd) && m_deviceStatus.StartThread()) {
      DWORD state = 0;
      if (m_deviceStatus.GetState(&state)) m_nInternalInput = static_cast<int>(state);
    }
  }
  m_hAccel = LoadAccelerators(nullptr, kAccelerators);

  m_list.Attach(kTrackList, this, this, &m_settings);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // The rows' state icons, drawn once into one strip.
  m_hTrackIcons = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, kTrackIconCount, 0);
  if (HDC screen = ::GetDC(nullptr)) {
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP strip = CreateCompatibleBitmap(screen, 16 * kTrackIconCount, 16);
    HGDIOBJ old = SelectObject(dc, strip);
    // Icon i is drawn at x = 16 * i, so icon 3 begins at pixel 48, and the image list cuts the
    // strip back into squares with the same numbers.
    for (int i = 0; i < kTrackIconCount; ++i) DrawTrackIcon(dc, 16 * i, 0, i);
    // The strip must be out of the device context before the image list reads it. The list takes a
    // copy, so the strip can be deleted afterwards.
    SelectObject(dc, old);
    ImageList_AddMasked(m_hTrackIcons, strip, kIconTransparent);
    DeleteObject(strip);
    DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
  }
  ListView_SetImageList(m_list.m_hWnd, m_hTrackIcons, LVSIL_SMALL);
  // These widths are the starting values, which the settings may replace.
  int widths[3] = {45, 180, 50};
  m_settings.ReadColumnWidthNo(&widths[0]);
  m_settings.ReadColumnWidthContent(&widths[1]);
  m_settings.ReadColumnWidthDuration(&widths[2]);
  m_list.InsertColumn(0, String(kStrColumnNo).c_str(), LVCFMT_LEFT, widths[0]);
  m_list.InsertColumn(1, String(kStrColumnContent).c_str(), LVCFMT_LEFT, widths[1]);
  m_list.InsertColumn(2, String(kStrColumnDuration).c_str(), LVCFMT_LEFT, widths[2]);

  CDisplayPanel* panels[] = {&m_time,   &m_input,   &m_channel,  &m_inputLabel, &m_recLabel,
                             &m_scale0, &m_scale50, &m_scale100, &m_timeLabel};
  const int ids[] = {kTimePanel, kInputModePanel, kChannelPanel, kInputModeLabel, kRecModeLabel,
                     kScale0,    kScale50,        kScale100,     kTimeLabel};
  // The two arrays run in parallel: panel i takes over the control with id i, so an entry added to
  // one needs its partner at the same place in the other. Subclassing comes before the Create
  // calls below.
  for (size_t i = 0; i < std::size(panels); ++i) {
    panels[i]->SubclassDlgItem(ids[i], this);
    panels[i]->Attach(this);
  }
  m_time.Create();
  m_input.Create();
  m_channel.Create();
  for (CLabelPanel* l :
       {&m_inputLabel, &m_recLabel, &m_scale0, &m_scale50, &m_scale100, &m_timeLabel})
    l->Create();
  m_fastForward.SubclassDlgItem(kFastForward, this);
  // A search lasts as long as the button is held: the first action runs on press, the second on
  // release.
  m_fastForward.SetActions([this] { StartFastForward(); }, [this] { StopSearch(); });
  m_fastRewind.SubclassDlgItem(kFastRewind, this);
  m_fastRewind.SetActions([this] { StartFastRewind(); }, [this] { StopSearch(); });
  // Next, Previous and Stop show their pressed skin while held (when their command is
  // allowed); the click on release does the command.
  const std::pair<CHoldButton*, std::pair<int, Command>> held[] = {
      {&m_next, {kNext, Command::kNextPrevious}},
      {&m_previous, {kPrevious, Command::kNextPrevious}},
      {&m_stop, {kStop, Command::kStop}}};
  for (const auto& [button, what] : held) {
    const auto [control, command] = what;
    button->SubclassDlgItem(control, this);
    // The ids are captured by value because the actions run long after this loop and its table are
    // gone. Whether the command is allowed is asked at the press, not now.
    button->SetActions(
        [this, control, command] {
          if (IsAllowed(command, Facts())) SetSkinState(control, 2);
        },
        [this, control] { SetSkinState(control, 1); });
  }
  m_usage.SubclassDlgItem(kUsageBar, this);
  m_usage.Attach(this);
  m_frame.SubclassDlgItem(kFrame, this);
  m_separatorTop.SubclassDlgItem(kSeparatorTop, this);
  m_separatorBottom.SubclassDlgItem(kSeparatorBottom, this);
  if (m_bUseUiLibrary) {
    RegisterSkins();
  } else {
    m_separatorTop.SetColours(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    m_separatorBottom.SetColours(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  }
  if (!m_bInternalMd) ::ShowWindow(::GetDlgItem(m_hWnd, kInputModePanel), SW_HIDE);

  // A second start reads this handle from the settings to find the window; OnDestroy clears it
  // again.
  m_settings.WriteMainWindowHandle(static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_hWnd)));
  if (m_pController) m_pController->SetOwnerWindow(this);
  SetTimer(kPollTimer, kPollMs, nullptr);
  // When the read cannot even be started no event will follow, so the failure is handled on the
  // spot. Otherwise the answer arrives as code 8 in OnUnitMd.
  if (m_pController && !m_pController->StartReadStatus()) StatusAtStart(false);
  PlaceWindow();
  LayOut();
  LOGFONT lf{};
  lf.lfHeight = 11;
  lf.lfWeight = 400;
  lf.lfCharSet = 128;
  // The structure was zeroed and one byte is left out of the copy, so a font name that is too long
  // is cut and still ends in a null.
  String(kStrCaptionFont).copy(lf.lfFaceName, sizeof lf.lfFaceName - 1);
  m_hCaptionFont = CreateFontIndirect(&lf);
  m_remote.Open(m_hWnd, 2, 1000);
  for (int id : {kDiscNameLabel, kTextSetCaption, kTimeCaption})
    ::SendMessage(::GetDlgItem(m_hWnd, id), WM_SETFONT, reinterpret_cast<WPARAM>(m_hCaptionFont),
                  TRUE);
  UpdateControls();
  SetAutomationWindow(m_hWnd);
  return TRUE;
}

namespace {

// The code is handed to the skin object unchanged. The two tables belong to different objects, so
// an entry cannot simply be moved from one to the other.
struct SkinEntry {
  int control;
  LONG code;
};
// The buttons the skin object draws, with the pictures they stand for.
constexpr SkinEntry kSkinned[] = {
    {kPower, 0x60000},          {kEject, 0x60001},      {kStop, 0x10004},
    {kPlay, 0x10001},           {kPause, 0x10002},      {kPrevious, 0x20005},
    {kNext, 0x20004},           {kFastRewind, 0x20003}, {kFastForward, 0x20002},
    {kMove, 0x50001},           {kDivide, 0x50004},     {kCombine, 0x50000},
    {kABErase, 0x50003},        {kErase, 0x50002},      {kTextSetButton, 0x60002},
    {kTimeModeButton, 0x60002}, {kRecord, 0x10003},
};
// The buttons the bitmap-button object draws, with their bitmaps.
constexpr SkinEntry kBitmapSkinned[] = {
    {kStartDubbing, 13024}, {kEndDubbing, 13032}, {kLabelPrint, 13040}};

}  // namespace

// Gives the buttons their skins and fetches the colours. Each object is created on its own: if one
// is not available, its group is left without a skin and the others still work. Cookies are kept
// just for the first group, which is why SetSkinState has no effect on the bitmap buttons.
void CRIDezareDlg::RegisterSkins() {
  using namespace outside::uilibrary;
  // A skinned button shows the picture it is given (its own text would not fit).
  auto picture = [this](HWND button, int control) {
    RECT r{};
    ::GetClientRect(button, &r);
    HBITMAP bmp = MakeButtonPicture(control, r.right - r.left, r.bottom - r.top);
    // Without a picture the button must keep its text, so the text is removed only after this
    // test.
    if (!bmp) return;
    m_skinPictures.push_back(bmp);
    ::SetWindowText(button, "");
    ::SendMessage(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
  };
  if (m_skinButtons.CreateDispatch(CLSID_UIButtonSkin)) {
    for (const SkinEntry& e : kSkinned) {
      HWND button = ::GetDlgItem(m_hWnd, e.control);
      if (!button) continue;
      picture(button, e.control);
      const LONG flags =
          e.control == kTextSetButton || e.control == kTimeModeButton ? 0x603 : 0x600;
      LONG cookie = 0;
      m_skinButtons.Invoke1Five(static_cast<LONG>(HandleToDword(button)), flags, 0x400, 2, e.code,
                                &cookie);
      // The cookie names this button in later state changes. A value of 0 means that none was
      // given, and SetSkinState then leaves the button alone.
      m_cookies[e.control] = cookie;
    }
  }
  m_skinAux.CreateDispatch(CLSID_UITextButton);  // kept, never called
  if (m_bitmapButtons.CreateDispatch(CLSID_UIBitmapButton)) {
    for (const SkinEntry& e : kBitmapSkinned) {
      HWND button = ::GetDlgItem(m_hWnd, e.control);
      if (!button) continue;
      picture(button, e.control);
      LONG cookie = 0;
      m_bitmapButtons.Invoke1FiveC(static_cast<LONG>(HandleToDword(button)), 0, e.code, 0x600, 1,
                                   &cookie);
    }
  }
  if (m_colourObject.CreateDispatch(CLSID_UIColourScheme)) ApplyPanelColours();
}

// Reads the colours first, each with its own fallback, and then hands them to the panels, so one
// colour that fails does not spoil the rest. Without the colour object the panels keep what they
// have.
void CRIDezareDlg::ApplyPanelColours() {
  if (!m_colourObject.m_lpDispatch) return;
  // A colour the object does not give keeps the panel's own.
  auto scheme = [this](LONG a, LONG b, LONG c, COLORREF fallback) {
    // A zero return marks success. The mask keeps the three colour bytes of a COLORREF and drops
    // the top byte.
    LONG value = 0;
    return m_colourObject.Invoke2Three(a, b, c, &value) == 0
               ? static_cast<COLORREF>(value) & 0x00FFFFFF
               : fallback;
  };
  auto system = [this](LONG index, COLORREF fallback) {
    LONG value = 0;
    return m_colourObject.Invoke1One(index, &value) == 0 ? static_cast<COLORREF>(value) & 0x00FFFFFF
                                                         : fallback;
  };
  const COLORREF a = scheme(0x40001, 2, 255, RGB(226, 78, 0)),
                 b = scheme(0x40001, 1, 0, RGB(113, 39, 0)),
                 c = scheme(0x30001, 2, 0, RGB(0, 0, 0)),
                 d = scheme(0x40002, 2, 255, RGB(255, 0, 0)),
                 e = system(20, GetSysColor(COLOR_BTNHIGHLIGHT)),
                 f = system(16, GetSysColor(COLOR_BTNSHADOW)),
                 g = system(21, GetSysColor(COLOR_3DDKSHADOW));
  // The panels have different classes, and a braced list needs one element type, hence the casts
  // to the common base.
  for (CDisplayPanel* p :
       {static_cast<CDisplayPanel*>(&m_time), static_cast<CDisplayPanel*>(&m_input),
        static_cast<CDisplayPanel*>(&m_channel), static_cast<CDisplayPanel*>(&m_inputLabel),
        static_cast<CDisplayPanel*>(&m_recLabel), static_cast<CDisplayPanel*>(&m_scale0),
        static_cast<CDisplayPanel*>(&m_scale50), static_cast<CDisplayPanel*>(&m_scale100),
        static_cast<CDisplayPanel*>(&m_timeLabel)})
    p->SetColours(a, b, c);
  m_usage.SetColours(a, b, d);
  m_separatorTop.SetColours(e, g);
  m_separatorBottom.SetColours(e, g);
  m_frame.SetFaceColour(c);
  m_frame.SetLightColour(e);
  m_frame.SetOuterShadowColour(f);
  m_frame.SetInnerShadowColour(g);
}

// State 2 is the pressed look and 1 the released one. A control without a cookie is passed over,
// so callers need not ask whether the UI library is in use.
void CRIDezareDlg::SetSkinState(int control, LONG state) {
  const auto it = m_cookies.find(control);
  if (it != m_cookies.end() && it->second) m_skinButtons.Invoke2One(it->second, state);
}

// A paused state presses two buttons: pause during playback shows Play and Pause down, pause
// during recording shows Record and Pause down. Stop and the search buttons are let up at each
// change.
void CRIDezareDlg::SetTransportSkins(int playState) {
  if (!m_skinButtons.m_lpDispatch) return;
  const bool playing = playState == kStatePlaying, paused = playState == kStatePaused,
             recording = playState == kStateRecording,
             recordPaused = playState == kStateRecordingPaused;
  SetSkinState(kStop, 1);
  SetSkinState(kFastForward, 1);
  SetSkinState(kFastRewind, 1);
  SetSkinState(kPlay, playing || paused ? 2 : 1);
  SetSkinState(kPause, paused || recordPaused ? 2 : 1);
  SetSkinState(kRecord, recording || recordPaused ? 2 : 1);
}

// Works out the window size that gives the layout its exact client area, and keeps both sizes: the
// client size as the base for OnSize, the outer one as the minimum for OnGetMinMaxInfo.
void CRIDezareDlg::PlaceWindow() {
  RECT client{};
  m_layout.GetClientSize(&client);
  m_nDefaultClientWidth = client.right;
  m_nDefaultClientHeight = client.bottom;
  RECT window = client;
  AdjustWindowRectEx(&window, static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_STYLE)),
                     ::GetMenu(m_hWnd) != nullptr,
                     static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_EXSTYLE)));
  // The client area begins at 0,0, so the left and top edges here are usually negative; only the
  // differences between the edges are used.
  m_defaultWindow = window;
  WINDOWPLACEMENT p{};
  // A stored placement wins over the computed size.
  if (m_settings.ReadMainWindowPlacement(&p)) {
    SetWindowPlacement(m_hWnd, &p);
    return;
  }
  // The window keeps the position it was opened at, except that a top edge above the screen's zero
  // line is brought down to it.
  const int width = window.right - window.left, height = window.bottom - window.top;
  RECT now{};
  ::GetWindowRect(m_hWnd, &now);
  ::MoveWindow(m_hWnd, now.left, std::max<int>(now.top, 0), width, height, TRUE);
}

void CRIDezareDlg::LayOut() {
  for (int row = 0; row < kLayoutRows; ++row) {
    RECT r{};
    m_layout.GetRect(row, &r);
    // A layout row whose control is not in the dialog is passed over.
    HWND control = ::GetDlgItem(m_hWnd, CMainLayout::ControlOf(row));
    if (control) ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  const bool titleSet = m_bSector4;
  ::ShowWindow(::GetDlgItem(m_hWnd, kTextSetButton), titleSet ? SW_SHOW : SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, kTextSetCaption), titleSet ? SW_SHOW : SW_HIDE);
  if (m_bInternalMd) {
    ::ShowWindow(::GetDlgItem(m_hWnd, kABErase), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, kPower), SW_HIDE);
  }
}

// Stretches the two separators and the track list; only the list gets taller. With a default
// client area of 400 by 300, a resize to 460 by 350 adds 60 to the three widths and 50 to the
// list's height. Each size is worked out from the layout's own rectangle and not from the present
// one, so repeated resizing adds up no error.
void CRIDezareDlg::OnSize(UINT type, int cx, int cy) {
  // A size message can come before PlaceWindow has set the default size; there is nothing to
  // compare with until then. The empty client area of a minimised window is ignored too.
  if (type == SIZE_MINIMIZED || !m_nDefaultClientWidth) return;
  const int dx = std::max(0, cx - m_nDefaultClientWidth),
            dy = std::max(0, cy - m_nDefaultClientHeight);
  for (int row : {kRowSeparatorTop, kRowSeparatorBottom, kRowTrackList}) {
    RECT r{};
    m_layout.GetRect(row, &r);
    const int extraHeight = row == kRowTrackList ? dy : 0;
    if (HWND control = ::GetDlgItem(m_hWnd, CMainLayout::ControlOf(row)))
      ::MoveWindow(control, r.left, r.top, r.right - r.left + dx, r.bottom - r.top + extraHeight,
                   TRUE);
  }
}

// Sets the default outer size as the smallest the user can drag to. Requests before PlaceWindow
// keep the system's limits.
void CRIDezareDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (!m_nDefaultClientWidth) return;
  info->ptMinTrackSize.x = m_defaultWindow.right - m_defaultWindow.left;
  info->ptMinTrackSize.y = m_defaultWindow.bottom - m_defaultWindow.top;
}

void CRIDezareDlg::OnSysCommand(UINT id, LPARAM lparam) {
  // Windows uses the low four bits of a system command itself, so they are masked off. The id of
  // the About item must have those bits clear to match.
  if ((id & 0xFFF0) == kSysCmdAbout) {
    OnAbout();
    return;
  }
  Default();
}

void CRIDezareDlg::OnDrawItem(int id, DRAWITEMSTRUCT* item) {
  if (!item || !HasButtonFace(id)) {
    Default();
    return;
  }
  DrawButtonFace(item->hDC, item->rcItem, id, (item->itemState & ODS_SELECTED) != 0,
                 (item->itemState & ODS_DISABLED) == 0, (item->itemState & ODS_FOCUS) != 0);
}

// Looks two levels down, in the submenus of the menus on the bar, for the one that holds the
// command; items without a submenu give null and are skipped. The result still belongs to the menu
// bar, so the caller must not destroy it. Null means that the window has no such menu.
HMENU CRIDezareDlg::PopupHolding(UINT command) {
  HMENU bar = ::GetMenu(m_hWnd);
  for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
    HMENU top = GetSubMenu(bar, i);
    for (int j = 0; top && j < GetMenuItemCount(top); ++j) {
      HMENU sub = GetSubMenu(top, j);
      if (sub && GetMenuState(sub, command, MF_BYCOMMAND) != static_cast<UINT>(-1)) return sub;
    }
  }
  return nullptr;
}

// The time display's choices, below the button.
void CRIDezareDlg::OnTimeModeButton() {
  HMENU times = PopupHolding(kCmdTimeTrackElapsed);
  if (!times) return;
  // Brings the check marks and grey items up to date before the menu is seen. The choice comes
  // back as an ordinary WM_COMMAND and is handled by OnTimeMode.
  UpdateControls();
  RECT r{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, kTimeModeButton), &r);
  TrackPopupMenu(times, TPM_LEFTALIGN, r.left, r.bottom, 0, m_hWnd, nullptr);
}

// The title sets, below the button.
void CRIDezareDlg::OnTextSetButton() {
  HMENU sets = PopupHolding(kCmdTitleSetAscii);
  if (!sets || !IsAllowed(Command::kTitleSet, Facts())) return;
  UpdateControls();
  RECT r{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, kTextSetButton), &r);
  TrackPopupMenu(sets, TPM_LEFTALIGN, r.left, r.bottom, 0, m_hWnd, nullptr);
}

// The disc name and the list are both filled from the set that m_nTextMode selects, so both are
// read again. Choosing the current set changes nothing.
void CRIDezareDlg::OnTitleSet(UINT id) {
  const int mode = id == kCmdTitleSetIso ? 1 : 0;
  if (mode == m_nTextMode || !IsAllowed(Command::kTitleSet, Facts())) return;
  m_nTextMode = mode;
  RefreshDiscName();
  FillTrackList();
  UpdateControls();
}

void CRIDezareDlg::OnAbout() { CDialog(kAboutTemplate, this).DoModal(); }

BOOL CRIDezareDlg::PreTranslateMessage(MSG* msg) {
  // Enter and Escape in the list's title box end its edit (kept or not), nothing else.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) &&
      msg->hwnd && msg->hwnd == ListView_GetEditControl(m_list.m_hWnd)) {
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    return TRUE;
  }
  // Enter in the disc name would otherwise act as the dialog's default button. Moving the focus to
  // the list makes the edit box lose it, and OnDiscNameKillFocus then deals with the text.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
      msg->hwnd == ::GetDlgItem(m_hWnd, kDiscName)) {
    m_list.SetFocus();
    return TRUE;
  }
  // Accelerators come after the edit boxes' keys, so an accelerator on Enter or Escape cannot cut
  // into a title edit.
  if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

// ---- The deck's state --------------------------------------------------------------------

DeckFacts CRIDezareDlg::Facts() {
  // Takes one snapshot of everything the command rules depend on. Without a controller or unit the
  // deck's own fields keep their defaults, while mode, settings and selection are still filled in.
  DeckFacts f;
  f.mode = m_nMode;
  f.sector4 = m_bSector4;
  f.copyTextSector1 = m_bCopyTextSector1;
  // The list has no window until OnInitDialog attaches it; the selection counts as empty before
  // that.
  f.selected = static_cast<int>(m_list.m_hWnd ? m_list.GetSelectedCount() : 0);
  f.labelTool = m_bLabelToolInstalled;
  if (!m_pController || !m_pController->Unit()) return f;
  CDeckUnitState* unit = m_pController->Unit();
  f.powerOn = unit->PeekPowerOff() == 0;
  f.disc = m_pController->HasDisc();
  f.writable = m_pController->IsWritable();
  f.playState = unit->PeekPlayState();
  int count = 0;
  if (m_pController->Model() && m_pController->Model()->GetTrackCount(count)) f.trackCount = count;
  return f;
}

void CRIDezareDlg::UpdateControls() {
  if (!m_hWnd) return;
  // One snapshot serves all the tests below, so buttons and menu items cannot disagree within one
  // update. Call this after each change of mode, deck state or selection that the rules depend on.
  const DeckFacts f = Facts();
  auto enable = [&](int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on); };
  enable(kPower, IsAllowed(Command::kPower, f));
  enable(kEject, IsAllowed(Command::kEject, f));
  enable(kStop, IsAllowed(Command::kStop, f));
  enable(kPlay, IsAllowed(Command::kPlayButton, f));
  enable(kPause, IsAllowed(Command::kPlayButton, f));
  enable(kNext, IsAllowed(Command::kNextPrevious, f));
  enable(kPrevious, IsAllowed(Command::kNextPrevious, f));
  enable(kFastForward, IsAllowed(Command::kSearch, f));
  enable(kFastRewind, IsAllowed(Command::kSearch, f));
  enable(kRecord, IsAllowed(Command::kRecordButton, f));
  enable(kStartDubbing, IsAllowed(Command::kStartDubbing, f));
  enable(kEndDubbing, IsAllowed(Command::kEndDubbing, f));
  enable(kTextSetButton, IsAllowed(Command::kTitleSet, f));
  enable(kMove, IsAllowed(Command::kMove, f));
  enable(kDivide, IsAllowed(Command::kDivide, f));
  enable(kCombine, IsAllowed(Command::kCombine, f));
  enable(kABErase, IsAllowed(Command::kDivide, f) && !m_bInternalMd);
  enable(kErase, IsAllowed(Command::kErase, f));
  enable(kLabelPrint, IsAllowed(Command::kLabelPrint, f));
  // While packages are queued the list stays enabled even if the rule says no, since its rows can
  // still be dragged.
  enable(kTrackList, IsAllowed(Command::kTrackList, f) || f.mode == kModeDubbingList);
  enable(kDiscName, IsAllowed(Command::kDiscNameEdit, f));
  // In the dubbing list the limit lies behind the disc's own tracks and the entries already
  // passed: 12 tracks and index 0 give 12. Outside that mode, dragging is either open to all rows
  // or off, as the Move command allows.
  m_list.SetMinimumDropGap(f.mode == kModeDubbingList     ? m_nDubBase + m_nDubIndex
                           : IsAllowed(Command::kMove, f) ? kAnyRow
                                                          : kNoDrag);
  if (HMENU menu = ::GetMenu(m_hWnd)) {
    auto item = [&](UINT id, bool on) { EnableMenuItem(menu, id, on ? MF_ENABLED : MF_GRAYED); };
    item(kCmdPowerOn, IsAllowed(Command::kPower, f) && !f.powerOn);
    item(kCmdPowerOff, IsAllowed(Command::kPower, f) && f.powerOn);
    item(kCmdEject, IsAllowed(Command::kEject, f));
    item(kCmdPlay, IsAllowed(Command::kPlayMenu, f));
    item(kCmdStop, IsAllowed(Command::kStop, f));
    item(kCmdPause, IsAllowed(Command::kPauseMenu, f));
    item(kCmdNext, IsAllowed(Command::kNextPrevious, f));
    item(kCmdPrevious, IsAllowed(Command::kNextPrevious, f));
    item(kCmdRecord, IsAllowed(Command::kRecordMenu, f));
    item(kCmdStartDubbing, IsAllowed(Command::kStartDubbing, f));
    item(kCmdEndDubbing, IsAllowed(Command::kEndDubbing, f));
    item(kCmdMove, IsAllowed(Command::kMove, f));
    item(kCmdDivide, IsAllowed(Command::kDivide, f));
    item(kCmdCombine, IsAllowed(Command::kCombine, f));
    item(kCmdABErase, IsAllowed(Command::kDivide, f));
    item(kCmdErase, IsAllowed(Command::kErase, f));
    item(kCmdEraseAll, IsAllowed(Command::kEraseAll, f));
    item(kCmdLabelPrint, IsAllowed(Command::kLabelPrint, f));
    item(kCmdTitleSetAscii, IsAllowed(Command::kTitleSet, f));
    item(kCmdTitleSetIso, IsAllowed(Command::kTitleSet, f));
    // The two title-set marks are set as opposites, so one of them is checked at any time.
    CheckMenuItem(menu, kCmdTitleSetIso, m_nTextMode == 1 ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(menu, kCmdTitleSetAscii, m_nTextMode == 1 ? MF_UNCHECKED : MF_CHECKED);
    // The time commands have consecutive ids in the order of the time modes, so mode 2 checks the
    // third item.
    for (UINT id = kCmdTimeTrackElapsed; id <= kCmdTimeDiscRemaining; ++id)
      CheckMenuItem(
          menu, id,
          id - kCmdTimeTrackElapsed == static_cast<UINT>(m_nTimeMode) ? MF_CHECKED : MF_UNCHECKED);
  }
  ::InvalidateRect(m_usage.m_hWnd, nullptr, FALSE);
}

void CRIDezareDlg::RefreshDiscName() {
  std::string title;
  if (m_pController && m_pController->Model())
    title = m_nTextMode == 1 ? m_pController->Model()->GetDiscSecondTitle()
                             : m_pController->Model()->GetDiscAsciiTitle();
  ::SetDlgItemText(m_hWnd, kDiscName, Shown(title).c_str());
}

// The index counts from 0, while the deck's track numbers count from 1. Without a model the title
// is empty.
std::string CRIDezareDlg::TitleOfTrack(int index) {
  std::string title;
  CMDDiscModel* model = m_pController ? m_pController->Model() : nullptr;
  if (model) {
    if (m_nTextMode == 1)
      model->GetTrackSecondTitle(index, title);
    else
      model->GetTrackAsciiTitle(index, title);
  }
  return Shown(title);
}

// Rebuilds the list from the disc model and, in the dubbing list, adds the queued entries after
// it. Returns false when the track count or one of the lengths is not known; in the second case
// the rows made so far stay in the list.
bool CRIDezareDlg::FillTrackList() {
  CMDDiscModel* model = m_pController ? m_pController->Model() : nullptr;
  int count = 0;
  if (!model || !model->GetTrackCount(count)) return false;
  // Drawing is off while the rows are replaced, which avoids flicker. From here on the function
  // must reach the line that turns it on again, so the loop below leaves with break and not with
  // return.
  m_list.SendMessage(WM_SETREDRAW, FALSE);
  m_list.DeleteAllItems();
  bool whole = true;
  for (int i = 0; i < count; ++i) {
    int minutes = 0, seconds = 0;
    if (!model->GetTrackLength(i, minutes, seconds)) {
      whole = false;
      break;
    }
    // With I_IMAGECALLBACK the list asks for the icon whenever it draws the row, through
    // LVN_GETDISPINFO. Redrawing the icon's square is therefore enough to make a new state show.
    m_list.InsertItem(i, std::to_string(i + 1).c_str(), I_IMAGECALLBACK);
    m_list.SetItemText(i, 1, TitleOfTrack(i).c_str());
    m_list.SetItemText(i, 2, LengthText(minutes, seconds).c_str());
  }
  // Queued rows are numbered on from the last row, so they are added only behind a complete track
  // list.
  if (whole && m_nMode == kModeDubbingList) AddQueuedRows(0);
  m_list.SendMessage(WM_SETREDRAW, TRUE);
  m_list.Invalidate();
  return whole;
}

// Appends the entries from the given index on, leaving earlier ones as they are. With 12 rows
// present the next entry becomes row 12 and shows "13"; 225 seconds show as "03:45".
void CRIDezareDlg::AddQueuedRows(int from) {
  int entries = 0;
  m_dubbingList.GetTrackCount(&entries);
  for (int e = from; e < entries; ++e) {
    const int row = m_list.GetItemCount();
    std::string title;
    if (m_nTextMode == 1)
      m_dubbingList.GetTrackWideTitle(e, &title);
    else
      m_dubbingList.GetTrackDiscTitle(e, &title);
    long seconds = 0;
    m_dubbingList.GetTrackDuration(e, &seconds);
    m_list.InsertItem(row, std::to_string(row + 1).c_str(), I_IMAGECALLBACK);
    m_list.SetItemText(row, 1, Shown(title).c_str());
    m_list.SetItemText(
        row, 2, LengthText(static_cast<int>(seconds / 60), static_cast<int>(seconds % 60)).c_str());
  }
  if (m_list.GetItemCount() > 0) m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
}

// Only the icons' squares are drawn again: the list's header, a child of the list, stays.
void CRIDezareDlg::InvalidateIcons(int row) {
  // A negative row stands for all rows. OnTimer passes the current track less one, so track 4
  // redraws row 3 and a track number of 0 redraws them all.
  const int first = row >= 0 ? row : 0, last = row >= 0 ? row : m_list.GetItemCount() - 1;
  for (int r = first; r <= last; ++r) {
    RECT icon{};
    if (m_list.GetItemRect(r, &icon, LVIR_ICON)) ::InvalidateRect(m_list.m_hWnd, &icon, FALSE);
  }
}

// Empties what is shown; the disc model itself is not touched.
void CRIDezareDlg::ClearDisc() {
  ::SetDlgItemText(m_hWnd, kDiscName, "");
  m_list.DeleteAllItems();
}

// ---- What the panels show ----------------------------------------------------------------

bool CRIDezareDlg::GetDisplayTime(int* minutes, int* seconds, bool* remaining) {
  *remaining = false;
  // A false return means that there is no time to show: no unit, power off or no disc.
  if (!m_pController || !m_pController->Unit()) return false;
  CDeckUnitState* unit = m_pController->Unit();
  if (unit->PeekPowerOff() != 0 || !m_pController->HasDisc()) return false;
  if (m_nMode == kModeStarting) {
    *minutes = *seconds = 0;
    return true;
  }
  // A stopped deck shows the disc's total time whatever time mode is chosen.
  if (unit->PeekPlayState() == kStateStopped)
    return m_pController->GetDiscTotalTime(*minutes, *seconds);
  int track = 0, first = 0, m = 0, s = 0;
  // Modes 1 and 3 count down and set the remaining flag, for the track and the disc. Mode 2 is the
  // time elapsed on the disc, and the default is the time elapsed in the track.
  switch (m_nTimeMode) {
    case 1: *remaining = true; return m_pController->GetRemainingInTrack(*minutes, *seconds);
    case 2: return m_pController->GetElapsedInDisc(track, *minutes, *seconds);
    case 3: *remaining = true; return m_pController->GetRemainingInDisc(*minutes, *seconds);
    default:
      unit->PeekTime(first, m, s);
      *minutes = m;
      *seconds = s;
      // A negative value means that the unit has not reported a time yet.
      return m >= 0 && s >= 0;
  }
}

bool CRIDezareDlg::GetInputMode(int* mode) {
  // The built-in unit's input is the one kept from the device status; the deck is not asked.
  if (m_bInternalMd) {
    *mode = m_nInternalInput;
    return true;
  }
  if (!m_pController || !m_pController->Unit()) return false;
  return m_pController->Unit()->GetInput(*mode);
}

bool CRIDezareDlg::GetChannelMode(int* mode) {
  if (!m_pController || !m_pController->Unit()) return false;
  return m_pController->Unit()->GetMono(*mode);
}

// The names cross over here: the total asked for by the usage bar is the disc's capacity, while
// the controller's total time is what GetDiscUsedTime returns.
bool CRIDezareDlg::GetDiscTotalTime(int* minutes, int* seconds) {
  return m_pController && m_pController->GetDiscCapacity(*minutes, *seconds);
}

bool CRIDezareDlg::GetDiscUsedTime(int* minutes, int* seconds) {
  return m_pController && m_pController->GetDiscTotalTime(*minutes, *seconds);
}

bool CRIDezareDlg::GetQueuedDubbingSeconds(int* seconds) {
  if (m_nMode != kModeDubbingList && m_nMode != kModeDubbing && m_nMode != kModeStoppingDubbing)
    return false;
  // Sums from the current entry on, so entries already dubbed are not counted twice, once as
  // queued and once as used disc time.
  return m_dubbingList.GetTotalDuration(m_nDubIndex, seconds);
}

void CRIDezareDlg::InvalidatePanels() {
  for (CWnd* w :
       std::initializer_list<CWnd*>{&m_time, &m_input, &m_channel, &m_inputLabel, &m_recLabel,
                                    &m_scale0, &m_scale50, &m_scale100, &m_timeLabel})
    ::InvalidateRect(w->m_hWnd, nullptr, FALSE);
}

void CRIDezareDlg::SetPanelsActive(bool on) {
  for (CDisplayPanel* p : std::initializer_list<CDisplayPanel*>{
           &m_time, &m_input, &m_channel, &m_inputLabel, &m_recLabel, &m_scale0, &m_scale50,
           &m_scale100, &m_timeLabel})
    on ? p->Activate() : p->Deactivate();
  InvalidatePanels();
}

// ---- The 55 ms poll ----------------------------------------------------------------------

void CRIDezareDlg::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  m_retired.clear();
  if (!m_pController || !m_pController->Unit()) return;
  CDeckUnitState* unit = m_pController->Unit();
  // 16 ticks of 55 ms make 880 ms, so the blink changes a little more than once a second.
  if (++m_nTicks >= 16) {
    m_nTicks = 0;
    m_bBlink = !m_bBlink;
    // The current row's icon blinks; in mode 1 every row is drawn again.
    InvalidateIcons(m_nMode == kModeReady ? -1 : m_nCurrentTrack - 1);
  }
  m_pController->PumpFrame();
  if (unit->TimeChanged()) ::InvalidateRect(m_time.m_hWnd, nullptr, FALSE);
  const UINT syncRec = Messages().unitSyncRec;
  if (unit->MonoChanged()) {
    ::InvalidateRect(m_channel.m_hWnd, nullptr, FALSE);
    // The dubbing code is told by posted messages, with 10 or 11 as the reason, and so runs after
    // this poll is finished and not in the middle of it.
    if (m_nMode == kModeDubbingList || m_nMode == kModeDubbing) PostMessage(syncRec, 10, 0);
  }
  if (!m_bInternalMd && unit->InputChanged()) {
    ::InvalidateRect(m_input.m_hWnd, nullptr, FALSE);
    if (m_nMode == kModeDubbingList) PostMessage(syncRec, 11, 0);
  }
  int v = 0;
  if (unit->NoDiscChanged()) {
    unit->GetNoDisc(v);
    // The name and the list describe a disc that is no longer there, so they are emptied before
    // the commands are worked out again.
    if (!m_pController->HasDisc()) ClearDisc();
    UpdateControls();
    ::InvalidateRect(m_time.m_hWnd, nullptr, FALSE);
  }
  if (unit->PowerOffChanged()) {
    unit->GetPowerOff(v);
    if (v != 0) ClearDisc();
    UpdateControls();
    // A value of 0 means power on, so the power button looks pressed while the deck is on.
    SetSkinState(kPower, v == 0 ? 2 : 1);
    SetPanelsActive(v == 0);
  }
  if (unit->PlayStateChanged()) {
    unit->GetPlayState(v);
    m_list.Invalidate(FALSE);
    UpdateControls();
    SetTransportSkins(v);
    // A deck that stops in the middle of a dubbing run is reported at once, as the run may have to
    // end or go on with its next entry.
    if (m_nMode == kModeDubbing && v == kStateStopped) PostMessage(syncRec, 10, 0);
    if (m_bMixer) {
      BOOL done = FALSE;
      // The mute follows each change of play state: on for recording and paused recording, off
      // otherwise. A mixer that refuses the call must not break the poll, so its exception is
      // dropped.
      try {
        m_mixer.InvokeHelper(outside::mixerdevice::kNamedMute, DISPATCH_METHOD, VT_BOOL, &done,
                             VTS_BSTR VTS_BOOL, "MD",
                             v == kStateRecording || v == kStateRecordingPaused);
      } catch (const CException&) {
      }
    }
  }
  CMDDiscModel* model = m_pController->Model();
  if (model && (model->TotalTimeChanged() || model->CapacityChanged())) {
    int m = 0, s = 0;
    // The values are not used. The calls clear the changed marks, without which the panels would
    // be redrawn at each tick; the panels fetch the times themselves when they draw.
    model->GetAndClearTotalTime(m, s);
    model->GetAndClearCapacity(m, s);
    ::InvalidateRect(m_usage.m_hWnd, nullptr, FALSE);
    ::InvalidateRect(m_time.m_hWnd, nullptr, FALSE);
  }
  if (unit->PositionChanged()) {
    int first = 0, track = 0;
    if (unit->GetPosition(first, track)) {
      m_nCurrentTrack = track;
      ::InvalidateRect(m_time.m_hWnd, nullptr, FALSE);
      // Two rows change when the track does, the old and the new one, so all the icons are drawn
      // again.
      InvalidateIcons(-1);
    }
  }
}

// ---- Unit events ---------------------------------------------------------------------------

LRESULT CRIDezareDlg::OnUnitMd(WPARAM code, LPARAM result) {
  // A result of 0 is a failure. These codes go on to the switch even then, because something must
  // react to it; other failed events end here. Code 4 with 0 is dropped and leaves the list as it
  // is, while code 8 with 0 goes on and reports that the deck did not answer.
  static const int kReportedFailures[] = {3, 5, 8, 9, 10, 11, 12, 20, 22};
  if (result == 0 && std::find(std::begin(kReportedFailures), std::end(kReportedFailures),
                               static_cast<int>(code)) == std::end(kReportedFailures))
    return 0;
  switch (code) {
    case 2: RefreshDiscName(); break;
    case kMdWriteDiscTitle:
      RefreshDiscName();
      // The event is set before the message box opens, so code waiting for the write is not held
      // up until the user closes the box.
      SetEvent(m_hDiscTitleDone);
      if (result == 2) m_message.DiscNameFailed();
      break;
    case kMdWriteTrackTitle: {
      int track = 0;
      // The record gives the track number from 1 and the row counts from 0. The title is read back
      // from the model, so the list shows what the model now holds.
      if (m_pController->OperationRecord().TakeTitleWrite(track) && track >= 1)
        m_list.SetItemText(track - 1, 1, TitleOfTrack(track - 1).c_str());
      SetEvent(m_hTrackTitleDone);
      if (result == 2) m_message.ContentNameFailed();
      break;
    }
    case 4:
      // The disc has been read. During the start this is the moment to apply the start request,
      // since queueing needs the track count and times. A dubbing list in progress keeps its mode,
      // and FillTrackList puts its rows back.
      FillTrackList();
      RefreshDiscName();
      ::InvalidateRect(m_time.m_hWnd, nullptr, FALSE);
      if (m_nMode == kModeStarting) {
        if (!ApplyStartRequest()) m_nMode = kModeReady;
      } else if (m_nMode != kModeDubbingList) {
        m_nMode = kModeReady;
      }
      UpdateControls();
      break;
    case 8:
      // Answered after the deck's worker has been let go: it may ask the user.
      PostMessage(kMsgStatusAtStart, result != 0);
      break;
    case 13:
      // A new track gets a bare numbered row. While dubbing, the queued entry already has its row,
      // and another one would count the track twice.
      if (m_nMode != kModeDubbingList && m_nMode != kModeDubbing &&
          m_nMode != kModeStoppingDubbing) {
        const int row = m_list.GetItemCount();
        m_list.InsertItem(row, std::to_string(row + 1).c_str(), I_IMAGECALLBACK);
      }
      break;
    case kMdEraseTracks:
    case kMdDivideStart:
    case kMdMoveTrack:
    case kMdCombine:
    case kMdDivideExecute:
    case kMdABEraseStart:
    case kMdABEraseSetA:
    case kMdABEraseNearB:
    case kMdABEraseSetB: OnEditEvent(static_cast<int>(code), result); break;
    case 22:
      if (result == 0) {
        m_message.CannotEraseAll();
      } else {
        // The old contents are gone, so the view is emptied and the disc is read again; code 4
        // then fills the list from the new state.
        ClearDisc();
        m_pController->StartReadAll();
      }
      break;
    case 23: m_pController->StartReadAll(); break;
    case 24: ::InvalidateRect(m_usage.m_hWnd, nullptr, FALSE); break;
    case 25:
      // The mode is set back before the event, so OnEject finds the window ready when its wait
      // ends.
      m_nMode = kModeReady;
      UpdateControls();
      SetEvent(m_hEjectDone);
      break;
    case 26: SetEvent(m_hPowerDone); break;
    default: break;
  }
  return 0;
}

LRESULT CRIDezareDlg::OnStatusAtStart(WPARAM ok, LPARAM) {
  StatusAtStart(ok != 0);
  return 0;
}

void CRIDezareDlg::StatusAtStart(bool ok) {
  if (!ok) {
    m_message.ReceiveFailed();
    PostMessage(WM_CLOSE);
  }
  if (m_pController && m_pController->HasDisc() && m_pController->IsTocReady()) {
    const int state = m_pController->Unit()->PeekPlayState();
    if (state < 0) return;
    if (state == kStateStopped) {
      m_pController->StartStop();
    } else if (state == 1 || state == 2 || state == 5 || state == 7 || state == 8) {
      m_pController->StartReadAll();
    } else if (m_message.ExitEditAndRecord() == IDYES) {
      m_pController->StartStop();
    } else {
      PostMessage(WM_CLOSE);
    }
    return;
  }
  // There is no disc to read first, so the start request is applied at once.
  if (!ApplyStartRequest()) m_nMode = kModeReady;
  UpdateControls();
}

// The progress windows stay objects of the window once made: a window closes while its
// own SetPosition may be dispatching the event that closes it.
LRESULT CRIDezareDlg::OnUnitProgress(WPARAM code, LPARAM value) {
  // Codes 1 to 4 belong to reading and 8 to 11 to erasing, in the same order: open, close,
  // position, text. So 10 moves the erase window's bar just as 3 moves the reading one's.
  const bool erase = code >= 8;
  std::unique_ptr<CProgressDialog>& progress = erase ? m_pEraseProgress : m_pReadProgress;
  char text[256];
  switch (code) {
    case 1:
    case 8:
      if (!progress)
        progress =
            std::make_unique<CProgressDialog>(erase ? kStrErasingCaption : kStrReadingCaption);
      if (!progress->IsOpen()) progress->Open(this);
      break;
    case 2:
    case 9:
      if (progress) progress->Close();
      break;
    case 3:
    case 10:
      // A position that arrives after the window was closed is ignored.
      if (progress && progress->IsOpen()) progress->SetPosition(static_cast<int>(value));
      break;
    case 4:
    case 11:
      if (progress && progress->IsOpen()) {
        // The resource text is itself a printf format and must take exactly one int, the value;
        // snprintf cuts a longer result to the buffer.
        std::snprintf(text, sizeof text, String(erase ? kStrErasingText : kStrReadingText).c_str(),
                      static_cast<int>(value));
        progress->SetStatusText(text);
      }
      break;
    default: break;
  }
  return 0;
}

// ---- The start request and queueing -------------------------------------------------------

void CRIDezareDlg::ReleaseStartMutex() {
  // Safe to call again: the handle is cleared after the first release. It is not closed here,
  // because the application object owns it. A mutex belongs to a thread, so this must run on the
  // thread that created it.
  if (!m_hStartMutex) return;
  ReleaseMutex(m_hStartMutex);
  m_hStartMutex = nullptr;
}

// Applies at most one request, in the order package, play, track, record: a package together with
// the play flag just queues the package. False means that nothing was asked for, and the callers
// then set the ready mode themselves.
bool CRIDezareDlg::ApplyStartRequest() {
  long package = 0, track = 0;
  short order = 0;
  bool play = false, record = false;
  m_settings.ReadRecordingPackageId(&package);
  m_settings.ReadRecordingOrder(&order);
  m_settings.ReadPlayback(&play);
  m_settings.ReadPlaybackTrack(&track);
  m_settings.ReadRecording(&record);
  bool applied = true;
  if (package >= 1) {
    QueuePackageForDubbing(package, order);
  } else if (play) {
    // OnPlay asks the rules, which look at the mode, so the starting mode has to end first. The
    // same holds for OnRecord below.
    m_nMode = kModeReady;
    OnPlay();
  } else if (track >= 1) {
    m_nMode = kModeReady;
    if (m_pController) m_pController->PlayTrack(1, static_cast<int>(track));
  } else if (record) {
    m_nMode = kModeReady;
    OnRecord();
  } else {
    applied = false;
  }
  // Released even when there was no request, since a second start may be waiting to hand over its
  // package.
  ReleaseStartMutex();
  return applied;
}

LRESULT CRIDezareDlg::OnRegisterContents(WPARAM order, LPARAM packageId) {
  // The second start sends this message and waits for the return, so it is held until the
  // queueing, with any message box it shows, is done or its time runs out.
  QueuePackageForDubbing(static_cast<long>(packageId), static_cast<short>(order));
  return 0;
}

LRESULT CRIDezareDlg::OnClipboardList(WPARAM, LPARAM) {
  if (!OpenClipboard(m_hWnd)) return 1;
  const UINT format = Messages().cfOrvex;
  if (!IsClipboardFormatAvailable(format)) {
    CloseClipboard();
    ::MessageBox(m_hWnd, "clipboard format is not CF_ORVEX", String(kMsgProgramTitle).c_str(),
                 MB_OK);
    return 1;
  }
  // The block is read only at its exact size, each text inside its field.
  auto block = CPackageListBlock::FromGlobalMemory(static_cast<HGLOBAL>(GetClipboardData(format)));
  // The clipboard is closed before the queueing, which may open a message box and would otherwise
  // keep other programs from using it.
  CloseClipboard();
  if (!block) return 1;
  QueueBlockForDubbing(*block);
  return 0;
}

void CRIDezareDlg::SwitchTitleSetForDubbing(bool start) {
  // With the second set enabled and copying to the first one off, dubbing writes titles to the
  // second set alone, so the window switches to that set for the run and goes back afterwards.
  const bool onlySecond = m_bSector4 && !m_bCopyTextSector1;
  if (start) {
    if (!onlySecond) return;
    // Saved even when the second set is already shown, because the end of the run restores this
    // value in either case.
    m_nSavedTextMode = m_nTextMode;
    if (m_nTextMode == 1) return;
    m_nTextMode = 1;
  } else if (onlySecond) {
    m_nTextMode = m_nSavedTextMode;
  }
  RefreshDiscName();
  FillTrackList();
}

// Checks power, disc, write protection, input and play state in that order, each with its own
// message, before the list of entries is touched. A refusal therefore leaves the queue as it was.
// Packages may be added to a waiting list but not to a run in progress.
bool CRIDezareDlg::QueuePackageForDubbing(long packageId, short order) {
  if (m_nMode == kModeDubbing || m_nMode == kModeStoppingDubbing) return false;
  CDeckUnitState* unit = m_pController ? m_pController->Unit() : nullptr;
  if (!unit || unit->PeekPowerOff() != 0) {
    m_message.DeckPowerOff();
    return false;
  }
  if (!m_pController->HasDisc()) {
    m_message.NoDisc();
    return false;
  }
  if (!m_pController->IsWritable()) {
    m_message.Protected();
    return false;
  }
  int input = -1;
  // Inputs 5 and 1 are accepted only with their own setting switched on; other inputs pass. The
  // built-in unit is not asked.
  if (!m_bInternalMd && unit->GetInput(input)) {
    if (input == 5 && !m_bCoaxialSyncRec) {
      m_message.InputCoaxial();
      return false;
    }
    if (input == 1 && !m_bAnalogSyncRec) {
      m_message.InputAnalog();
      return false;
    }
  }
  const int state = unit->PeekPlayState();
  // A negative state is not known and does not block the queueing.
  if (state >= 0 && state != kStateStopped) {
    m_message.DeckNotStopped();
    return false;
  }
  int count = 0;
  if (m_pController->Model()) m_pController->Model()->GetTrackCount(count);
  // The row of the first queued entry: the disc's own tracks come before it.
  m_nDubBase = count;
  int tm = 0, ts = 0, cm = 0, cs = 0;
  if (!m_pController->GetDiscTotalTime(tm, ts)) tm = ts = 0;
  if (!m_pController->GetDiscCapacity(cm, cs)) cm = cs = 0;
  // Borrows a minute so that the seconds do not go negative. With 74:20 of capacity and 70:50
  // used, 74:20 becomes 73:80, which leaves 60 * 3 + 30 = 210 seconds.
  if (ts > cs) {
    cm -= 1;
    cs += 60;
  }
  const int freeSeconds = 60 * (cm - tm) + (cs - ts);
  const bool allowPc = m_bOpticalRec || m_bAnalogSyncRec || m_bCoaxialSyncRec;
  int before = 0;
  m_dubbingList.GetTrackCount(&before);
  // A pending block marks a call from QueueBlockForDubbing; the package id and order are then not
  // used.
  const bool taken = m_pendingBlock
                         ? m_dubbingList.AddFromClipboardBlock(m_pendingBlock, count, allowPc,
                                                               freeSeconds, m_bSector4)
                         : m_dubbingList.AddFromCatalogue(packageId, order < 0 ? 0 : order, count,
                                                          allowPc, freeSeconds, m_bSector4);
  if (!taken) return false;
  int after = 0;
  m_dubbingList.GetTrackCount(&after);
  // The list may accept the call without adding an entry; the window then stays in its present
  // mode.
  if (after > before) {
    if (m_nMode != kModeDubbingList) {
      // Must come before the change of mode: it may refill the list, and FillTrackList adds the
      // queued rows in dubbing-list mode. In the other order the new entries would appear twice,
      // there and in AddQueuedRows below.
      SwitchTitleSetForDubbing(true);
      m_nMode = kModeDubbingList;
      m_nDubIndex = 0;
      UpdateControls();
    }
    AddQueuedRows(before);
    ::InvalidateRect(m_usage.m_hWnd, nullptr, FALSE);
  }
  return true;
}

bool CRIDezareDlg::QueueBlockForDubbing(const CPackageListBlock& block) {
  // The block is only borrowed for this call. The pointer is cleared afterwards so that a later
  // package from the catalogue is not taken for it.
  m_pendingBlock = &block;
  const bool taken = QueuePackageForDubbing(0, 0);
  m_pendingBlock = nullptr;
  return taken;
}

// A run in progress is only asked to stop, and its entries stay until it has ended. A waiting list
// is dropped at once. In other modes, also when a run is already stopping, nothing happens.
void CRIDezareDlg::EndDubbing() {
  if (m_nMode == kModeDubbing) {
    // The bar is told to stop; the next stop check ends the run.
    m_nMode = kModeStoppingDubbing;
    UpdateControls();
    if (m_pController) m_pController->ReleaseBar();
    return;
  }
  if (m_nMode != kModeDubbingList) return;
  m_dubbingList.RemoveAllTracks();
  m_nDubIndex = 0;
  // The entries and the mode go first, so the refills below show just the disc's tracks.
  m_nMode = kModeReady;
  SwitchTitleSetForDubbing(false);
  FillTrackList();
  UpdateControls();
}

// ---- Commands -----------------------------------------------------------------------------

void CRIDezareDlg::PumpMessages() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessage has taken the quit message out of the queue, so it is posted again for the outer
    // loop, which would otherwise not end.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!PreTranslateMessage(&msg) && !::IsDialogMessage(m_hWnd, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
}

// The awaited events are set by OnUnitMd, which runs on this same thread, so a plain wait would
// block forever. Each 55 ms slice is followed by a round of messages. The wait also ends when the
// window or the controller is gone, so a return does not prove that the operation finished.
void CRIDezareDlg::WaitFor(HANDLE event) {
  while (WaitForSingleObject(event, kPollMs) == WAIT_TIMEOUT) {
    PumpMessages();
    if (!m_hWnd || !m_pController || !m_pController->IsStarted()) return;
  }
}

void CRIDezareDlg::OnPower() {
  const DeckFacts f = Facts();
  if (!m_pController || !IsAllowed(Command::kPower, f)) return;
  // Turning off goes through OnPowerOff and gets its question about a running recording.
  if (f.powerOn)
    OnPowerOff();
  else
    m_pController->PowerOn();
}

void CRIDezareDlg::OnPowerOn() {
  const DeckFacts f = Facts();
  if (m_pController && IsAllowed(Command::kPower, f) && !f.powerOn) m_pController->PowerOn();
}

void CRIDezareDlg::OnPowerOff() {
  const DeckFacts f = Facts();
  if (!m_pController || !IsAllowed(Command::kPower, f) || !f.powerOn) return;
  if (f.playState == kStateRecording && m_message.PowerOffWhileRecording() != IDYES) return;
  // Reset before the start: a signal left from an earlier power-off would end the wait at once,
  // and resetting after the start could wipe out a quick answer.
  ResetEvent(m_hPowerDone);
  if (m_pController->StartPowerOff()) WaitFor(m_hPowerDone);
}

void CRIDezareDlg::OnEject() {
  if (!m_pController || !IsAllowed(Command::kEject, Facts())) return;
  ResetEvent(m_hEjectDone);
  if (!m_pController->StartEject()) return;
  // Set once the deck has accepted the command, so that a refused eject leaves the mode alone.
  // Code 25 sets it back to ready.
  m_nMode = kModeEjecting;
  UpdateControls();
  WaitFor(m_hEjectDone);
}

void CRIDezareDlg::OnStop() {
  // Stop has another meaning while packages are queued or dubbed: it ends the dubbing instead of
  // stopping the deck directly.
  if (m_nMode == kModeDubbingList || m_nMode == kModeDubbing) {
    EndDubbing();
    return;
  }
  if (m_pController && IsAllowed(Command::kStop, Facts())) m_pController->Stop();
}

void CRIDezareDlg::OnPlay() {
  if (m_pController && IsAllowed(Command::kPlayMenu, Facts())) m_pController->Play();
}

void CRIDezareDlg::OnPause() {
  if (m_pController && IsAllowed(Command::kPauseMenu, Facts())) m_pController->Pause();
}

void CRIDezareDlg::OnNext() {
  if (m_pController && IsAllowed(Command::kNextPrevious, Facts())) m_pController->Next();
}

void CRIDezareDlg::OnPrevious() {
  if (m_pController && IsAllowed(Command::kNextPrevious, Facts())) m_pController->Previous();
}

void CRIDezareDlg::StartFastForward() {
  if (!m_pController || !IsAllowed(Command::kSearch, Facts())) return;
  m_pController->FastForward();
  SetSkinState(kFastForward, 2);
  SetSkinState(kFastRewind, 1);
}

void CRIDezareDlg::StartFastRewind() {
  if (!m_pController || !IsAllowed(Command::kSearch, Facts())) return;
  m_pController->FastRewind();
  SetSkinState(kFastRewind, 2);
  SetSkinState(kFastForward, 1);
}

// Runs on release and asks no rule, so a search still ends when the facts changed while the button
// was held.
void CRIDezareDlg::StopSearch() {
  SetSkinState(kFastForward, 1);
  SetSkinState(kFastRewind, 1);
  if (m_pController) m_pController->SearchEnd();
}

// A key of the remote control (the receiver library posts them to this window).
LRESULT CRIDezareDlg::OnRemoteKey(WPARAM, LPARAM record) {
  const RemoteKey key = DecodeRemoteKey(static_cast<uint32_t>(record));
  // Tested before the window is raised, so keys meant for other programs do not bring it to the
  // front.
  if (!key.forThisProgram) return 0;
  ::SetForegroundWindow(m_hWnd);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  switch (key.action) {
    case RemoteAction::kPlayTrack: {
      // As a track chosen in the list is played: never into a recording or a dubbing run.
      DeckFacts f = Facts();
      // The rule for playing from the list wants a selected row; the remote names the track
      // itself, so one is assumed.
      f.selected = 1;
      if (m_pController && IsAllowed(Command::kContextPlay, f) && f.powerOn && f.disc)
        m_pController->PlayTrack(1, key.track);
      break;
    }
    case RemoteAction::kPrevious: OnPrevious(); break;
    case RemoteAction::kNext: OnNext(); break;
    case RemoteAction::kPlay: OnPlay(); break;
    case RemoteAction::kFastRewind: StartFastRewind(); break;
    case RemoteAction::kFastForward: StartFastForward(); break;
    case RemoteAction::kEndSearch: StopSearch(); break;
    case RemoteAction::kRecord: OnRecord(); break;
    case RemoteAction::kStop: OnStop(); break;
    case RemoteAction::kPause: OnPause(); break;
    case RemoteAction::kNextTimeMode:
      // Steps through the four modes and wraps: from 3, (3 + 1) % 4 gives 0 again.
      OnTimeMode(kCmdTimeTrackElapsed + (m_nTimeMode + 1) % 4);
      break;
    case RemoteAction::kNone: break;
  }
  return 0;
}

void CRIDezareDlg::OnRecord() {
  // With packages queued, Record begins the dubbing run instead of a plain recording.
  if (m_nMode == kModeDubbingList || m_nMode == kModeDubbing) {
    StartDubbing();
    return;
  }
  if (!m_pController || !IsAllowed(Command::kRecordMenu, Facts())) return;
  // The digital source is connected when the unit reports a signal (internal MD: always).
  int noSignal = m_pController->Unit()->PeekNoInputSignal();
  if (!m_bInternalMd && noSignal != 0) {
    m_message.NoDigitalSource();
    return;
  }
  m_pController->Stop();
  m_pController->Record();
}

void CRIDezareDlg::OnEndDubbing() { EndDubbing(); }

void CRIDezareDlg::OnTimeMode(UINT id) {
  const int mode = static_cast<int>(id - kCmdTimeTrackElapsed);
  if (mode == m_nTimeMode) return;
  m_nTimeMode = mode;
  ::InvalidateRect(m_time.m_hWnd, nullptr, FALSE);
  UpdateControls();
}

// ---- Life ---------------------------------------------------------------------------------

void CRIDezareDlg::OnFileClose() { OnClose(); }

// A dubbing run refuses the close until it has stopped. Otherwise the window ends, or is just
// hidden while an automation client still holds the program.
void CRIDezareDlg::OnClose() {
  if (m_nMode == kModeDubbing || m_nMode == kModeStoppingDubbing) {
    m_message.CloseAfterStop();
    return;
  }
  m_remote.Close();
  // A client holds the program: the window only goes out of sight.
  if (m_pAutoProxy) {
    m_bClosedWhileHeld = true;
    ShowWindow(SW_HIDE);
    return;
  }
  EndDialog(IDOK);
}

LRESULT CRIDezareDlg::OnDeviceStatus(WPARAM, LPARAM) {
  DWORD state = 0;
  // When the state cannot be read, the last known input stays on show.
  if (m_deviceStatus.GetState(&state)) {
    m_nInternalInput = static_cast<int>(state);
    ::InvalidateRect(m_input.m_hWnd, nullptr, FALSE);
  }
  return 0;
}

// With a nonzero first argument it makes the proxy and writes it through the pointer in lparam;
// with zero, lparam is the proxy to delete. Both are plain addresses, so the sender must be in
// this process and wait for the answer. The result is 0 only when a client is already there.
LRESULT CRIDezareDlg::OnAutoProxy(WPARAM make, LPARAM lparam) {
  if (make) {
    if (m_pAutoProxy) return 0;  // one client per copy of the program
    m_pAutoProxy = new CRIDezareDlgAutoProxy(this);
    *reinterpret_cast<CRIDezareDlgAutoProxy**>(lparam) = m_pAutoProxy;
    return 1;
  }
  auto* proxy = reinterpret_cast<CRIDezareDlgAutoProxy*>(lparam);
  if (proxy == m_pAutoProxy) m_pAutoProxy = nullptr;
  delete proxy;
  // The window was closed while the client held the program: nothing keeps it now.
  if (m_bClosedWhileHeld && !m_pAutoProxy) EndDialog(IDOK);
  return 1;
}

void CRIDezareDlg::OnDestroy() {
  // The timer goes first, so no poll runs against parts that are being taken down below.
  KillTimer(kPollTimer);
  m_deviceStatus.Stop();
  ClearAutomationWindow();
  if (m_pAutoProxy) {
    // The proxy is detached and not deleted, because its client may still hold it; it must no
    // longer reach for this window.
    m_pAutoProxy->DetachDialog();
    m_pAutoProxy = nullptr;
  }
  WINDOWPLACEMENT p{};
  // GetWindowPlacement needs the length filled in before the call.
  p.length = sizeof p;
  if (GetWindowPlacement(m_hWnd, &p)) m_settings.WriteMainWindowPlacement(p);
  m_settings.WriteDisplayModeTime(m_nTimeMode);
  m_settings.WriteDisplayModeText(m_nTextMode);
  // From here on a second start finds no window in the settings and does not try to raise one that
  // is gone.
  m_settings.ClearMainWindowHandle();
  m_remote.Unload();
  m_mixer.ReleaseDispatch();
  m_bMixer = false;
  m_cookies.clear();
  if (m_pReadProgress) m_pReadProgress->Close();
  if (m_pEraseProgress) m_pEraseProgress->Close();
  m_pSeparateWnd.reset();
  m_pCombineWnd.reset();
  m_pABEraseWnd.reset();
  Default();
}

}  // namespace deckplayer
