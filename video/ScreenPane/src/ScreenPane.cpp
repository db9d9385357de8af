/*
 * Runs the video window of a VideoCD player: it shows the disc's picture, turns clicks, keys and
 * combo choices into moves through the disc's lists, and keeps the window's size, panel and
 * full-screen state. Open builds the engine, m_pVcd, and the window when there is none; navigation
 * goes through DoTransition or a direct selection to CurrentPlay, which starts an item. A 250 ms
 * tick and the MCI end notices then drive time-outs and the next item. m_rcSaved holds the window
 * rectangle without the extra panel, and m_bLayoutReady is cleared while the code itself resizes
 * the window. DestroyWindow and Close only hide the window; the destructor is what destroys it.
 */
#include "video/ScreenPane.h"

#include <cstdlib>
#include <cstring>

#include "common/SkinDispatch.h"
#include "outside/FxPane.h"
#include "outside/MarkerGate.h"
#include "platform/classlib/app.h"
#include "platform/com/com.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/gdi.h"
#include "platform/kernel/power.h"
#include "platform/resources.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"
#include "video/DgvCtrl.h"
#include "video/MovieLayout.h"
#include "video/PlayItem.h"
#include "video/ScreenLayout.h"
#include "video/VcdCtrl.h"
#include "video/names.h"

using namespace screenpane;

namespace {

// Posted to m_hNotify by CurrentPlay once an item has been told to play, whatever result Play
// gave.
constexpr UINT kItemStarted = WM_USER + 110;
constexpr UINT kVkNumpad0 = 0x60, kVkNumpad9 = 0x69;
constexpr UINT kCmdHelp = 57670;

// The numeric keypad keys' two-digit entry, one for the whole process.
struct KeyEntry {
  // 0 while no digit waits, 1 while pending holds the first digit of a number.
  int state = 0;
  int pending = 0;
} g_keys;

// Positions here are dialog units and only a starting point: PutExtendedMenu and PutConfigControls
// move the controls to the pixel rectangles that PanelLayout gives.
DialogTemplate ScreenTemplate() {
  DialogTemplate t;
  t.caption = "Orvex [VideoCD Window]";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
  t.cx = 203;
  t.cy = 259;
  auto item = [&](int id, const char* cls, const char* text, DWORD style, int x, int y, int cx,
                  int cy, bool hidden = false) {
    t.items.push_back({id, cls, text, style, 0, x, y, cx, cy, hidden});
  };
  item(kCfgButton, "Button", "CFG", BS_PUSHBUTTON, 2, 243, 12, 12);
  item(kConfigLabel, "Static", "CONFIG", 0, 16, 246, 28, 8);
  item(kMenuLabel, "Static", "MENU", 0, 46, 246, 26, 8);
  item(kMenuCombo, "ComboBox", "", CBS_DROPDOWN, 72, 243, 22, 60);
  item(kSceneLabel, "Static", "SCENE", 0, 96, 246, 20, 8);
  item(kSceneCombo, "ComboBox", "", CBS_DROPDOWN, 117, 243, 28, 60);
  item(kAudioLabel, "Static", "AUDIO", 0, 146, 246, 18, 8);
  item(kAudioCombo, "ComboBox", "", CBS_DROPDOWNLIST, 164, 243, 36, 60);
  item(kReturnButton, "Button", "RETURN2", BS_PUSHBUTTON, 170, 243, 26, 13);
  item(kPbcButton, "Button", "PBC", BS_OWNERDRAW, 190, 230, 10, 8, true);
  item(kEffectButton, "Button", "EFFECT", BS_PUSHBUTTON | WS_DISABLED, 0, 0, 10, 8, true);
  item(kMaxButton, "Button", "MAX", BS_PUSHBUTTON, 0, 0, 10, 8, true);
  item(kCloseButton, "Button", "CLOSE", BS_PUSHBUTTON, 0, 0, 10, 8, true);
  item(kIndicator, "Button", "INDICATOR", BS_OWNERDRAW | WS_DISABLED, 0, 0, 10, 8, true);
  return t;
}

}  // namespace

void screenpane::AnnounceModule(std::unique_ptr<CSkinDispatch>& startup) {
  moviepane::AnnounceModule(startup, reinterpret_cast<const void*>(&AnnounceModule));
}

void screenpane::AddToolTips(CToolTipCtrl& tips, CWnd* window,
                             std::initializer_list<int> controls) {
  // An existing tip window ends the call, so a second call cannot add the same tools twice.
  // LPSTR_TEXTCALLBACK makes the tip ask for its text when needed, through TTN_NEEDTEXT, which
  // OnToolTipText answers.
  if (tips.m_hWnd || !tips.Create(window)) return;
  tips.Activate(TRUE);
  for (int id : controls)
    if (CWnd* control = window->GetDlgItem(id)) tips.AddTool(control, LPSTR_TEXTCALLBACK);
}

namespace {

CString LoadText(UINT id) {
  // Zeroed, so a string that cannot be loaded comes back empty; longer texts are cut at 255
  // characters.
  char buffer[256] = {};
  LoadString(kModule, id, buffer, sizeof buffer);
  return buffer;
}

// A combo's text as a 16-bit decimal number (0 when it is none).
unsigned long ComboNumber(const CString& text) {
  // The cast keeps the low 16 bits: "12" gives 12, "abc" gives 0 and "65537" gives 1. Callers take
  // 0 as nothing entered.
  return static_cast<unsigned short>(std::strtoul(text.c_str(), nullptr, 10));
}

CString WindowText(HWND h) {
  // Holds 63 characters and the terminator, which is ample for the numbers typed in the combos.
  char buffer[64] = {};
  ::GetWindowText(h, buffer, sizeof buffer);
  return buffer;
}

void ClientSize(HWND h, int* width, int* height) {
  // Starts at zero, so a failed call yields a size of 0 by 0 and not stray values.
  RECT c{};
  ::GetClientRect(h, &c);
  *width = c.right - c.left;
  *height = c.bottom - c.top;
}

}  // namespace

UINT CScreenPane::PrefsSheetRequestedMessage() {
  return RegisterWindowMessage(video::kPrefsSheetRequestedMessage);
}
UINT CScreenPane::MarkerReleaseMessage() { return CiWLXMarker::ReleaseRequestMessage(); }

void CScreenPane::PutMarkerLine(CDC* dc, long left, long right, long y) {
  moviepane::PutMarkerLine(dc, left, right, y);
}
void CScreenPane::PutBlackLine(CDC* dc, long width, long y) {
  moviepane::PutBlackLine(dc, width, y);
}

// The TTN_NEEDTEXT range spans the full id range because a tool added by window is identified by
// its handle, not by a small control id. The registered messages get their numbers at run time, so
// they cannot be ordinary ON_MESSAGE entries.
BEGIN_MESSAGE_MAP(CScreenPane, CDialog)
ON_COMMAND(kCloseButton, &CScreenPane::OnCloseButton)
ON_COMMAND(kMaxButton, &CScreenPane::OnMaximize)
ON_COMMAND(kReturnButton, &CScreenPane::Retn)
ON_COMMAND(kPbcButton, &CScreenPane::OnPbcButton)
ON_CONTROL(CBN_EDITCHANGE, kMenuCombo, &CScreenPane::OnMenuEdited)
ON_CONTROL(CBN_EDITCHANGE, kSceneCombo, &CScreenPane::OnSceneEdited)
ON_CONTROL(CBN_EDITCHANGE, kAudioCombo, &CScreenPane::OnSceneEdited)
ON_CONTROL(CBN_SELENDOK, kMenuCombo, &CScreenPane::OnMenuChosen)
ON_CONTROL(CBN_SELENDOK, kSceneCombo, &CScreenPane::OnSceneChosen)
ON_CONTROL(CBN_SELENDOK, kAudioCombo, &CScreenPane::OnAudioChosen)
ON_COMMAND(kCmdOriginalSize, &CScreenPane::OnDefSize)
ON_COMMAND(kCmdNormalSize, &CScreenPane::OnNormalSize)
ON_COMMAND(kCmdWideSize, &CScreenPane::OnWideSize)
ON_COMMAND(kCmdRestore, &CScreenPane::LeaveFullScreen)
ON_COMMAND(kEffectButton, &CScreenPane::OnEffect)
ON_COMMAND(kCmdEffects, &CScreenPane::OnEffect)
ON_COMMAND(kCmdEffects2, &CScreenPane::OnEffect)
ON_COMMAND(kCmdOption, &CScreenPane::OnOption)
ON_COMMAND(kCmdConfig, &CScreenPane::OnConfig)
ON_COMMAND(kCmdConfig2, &CScreenPane::OnConfig)
ON_COMMAND(kCmdQuorvel, &CScreenPane::OnQuorvel)
ON_COMMAND(kCmdQuorvel2, &CScreenPane::OnQuorvel)
ON_COMMAND(kCmdTop, &CScreenPane::OnTop)
ON_COMMAND(kCmdTop2, &CScreenPane::OnTop)
ON_COMMAND(kCfgButton, &CScreenPane::OnCfgButton)
ON_COMMAND(kCmdHelp, &CScreenPane::OnHelpCommand)
ON_NOTIFY_RANGE(TTN_NEEDTEXT, 0, 0xFFFFFFFFu, &CScreenPane::OnToolTipText)
ON_MESSAGE(MM_MCINOTIFY, &CScreenPane::OnMciNotify)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_SIZING()
ON_WM_GETMINMAXINFO()
ON_WM_NCHITTEST()
ON_MESSAGE(WM_DISPLAYCHANGE, &CScreenPane::OnDisplayChange)
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_CONTEXTMENU()
ON_WM_SYSCOMMAND()
ON_WM_ACTIVATE()
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kMarkerReleaseRequestMessage),
                      &CScreenPane::OnMarkerReleaseRequest)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kEffectOperationMessage),
                      &CScreenPane::OnEffectOperationMessage)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kEffectOffMessage), &CScreenPane::OnEffectOffMessage)
END_MESSAGE_MAP()

CScreenPane::CScreenPane(CWnd* parent)
    : CDialog(ScreenTemplate(), parent ? parent->m_hWnd : nullptr), m_pParent(parent) {
  AnnounceModule(m_pStartup);
  m_pKeypad = new CVcdControlDlg(this);
  m_pKeypad->SetOwnerPane(this);
  m_hArrow = LoadCursor(nullptr, IDC_ARROW);
  m_hHotSpot = LoadCursor(kModule, MAKEINTRESOURCE(kHotSpotCursor));
  // Windows returns the same number for the same name throughout a session, so these ids match
  // those of any other window that registers the names.
  m_uEffectOperation = RegisterWindowMessage(kEffectOperationMessage);
  m_uEffectOff = RegisterWindowMessage(kEffectOffMessage);
  m_uMarkerRelease = MarkerReleaseMessage();
  PrefsSheetRequestedMessage();
  // Given to the three combo boxes in OnInitDialog and owned by this object until the destructor.
  m_hFont = ::CreateFont(12, 6, 0, 0, 0, 0, 0, 0, 0, 4, 48, 0, 6, "MS Sans Serif");
}

CScreenPane::~CScreenPane() {
  delete m_pKeypad;  // its destructor forgets itself here
  if (m_hFont) DeleteObject(m_hFont);
  // The marker was made with this window's handle, so it goes before the window is destroyed.
  m_pMarker.reset();
  if (m_hCfgMenu) DestroyMenu(m_hCfgMenu);
  // Calls the base class by name because this class's own DestroyWindow only hides the window.
  if (m_hWnd) CDialog::DestroyWindow();
  for (HICON icon : {m_hIcon, m_hSmallIcon})
    if (icon) DestroyIcon(icon);
  if (m_hHotSpot) DestroyCursor(m_hHotSpot);
}

// Null while no disc is open, so callers test the result before use.
CDgvCtrl* CScreenPane::Player() const { return m_pVcd ? m_pVcd->GetDgvCtrl() : nullptr; }

// The high bit of GetKeyState tells that the key is down; the low bit is only the toggle state.
bool CScreenPane::ShiftHeld() const { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// ---- Showing and hiding ------------------------------------------------------------------------

int CScreenPane::Create() {
  // The first call makes the dialog. Later calls only show it again, and only while an engine
  // exists; the result is m_bShown, not whether a window was made.
  if (!m_hWnd) {
    platform::res::ModuleScope scope(kModule);
    CDialog::Create(m_pParent ? m_pParent->m_hWnd : nullptr);
    // Reads the settings, m_bMarkerWanted among them. On the first call no marker exists yet, so
    // the request for it is left to the end of this method.
    UpdateVideoWindow(0);
  } else if (m_pVcd) {
    ShowWindow(SW_SHOW);
    m_bShown = 1;
  }
  // Covers the case where Open ran before there was a window and so had to skip this step.
  if (m_pVcd && m_hWnd) m_pVcd->CreateFxPane(m_hWnd);
  if (!m_pMarker && m_hWnd) m_pMarker = std::make_unique<CiWLXMarker>(m_hWnd);
  if (m_bMarkerWanted) AskForMarker();
  return m_bShown;
}

// Hides the window and keeps its handle, so a later Create can show it with its controls intact.
// The marker is dropped here and made anew by Create. The result is that of ShowWindow: nonzero if
// the window was visible before.
BOOL CScreenPane::DestroyWindow() {
  if (m_hWnd) m_pMarker.reset();
  if (m_pKeypad) m_pKeypad->DestroyWindow();
  if (m_pVcd) m_pVcd->DestroyFxPane();
  m_bLayoutReady = true;
  m_bShown = 0;
  return m_hWnd ? ::ShowWindow(m_hWnd, SW_HIDE) : FALSE;
}

BOOL CScreenPane::OnInitDialog() {
  ::SetWindowText(m_hWnd, LoadText(31).c_str());
  ::SetDlgItemText(m_hWnd, kConfigLabel, LoadText(30).c_str());
  ::SetDlgItemText(m_hWnd, kMenuLabel, LoadText(33).c_str());
  ::SetDlgItemText(m_hWnd, kSceneLabel, LoadText(34).c_str());
  ::SetDlgItemText(m_hWnd, kAudioLabel, LoadText(35).c_str());
  if (!m_hIcon) m_hIcon = LoadIcon(kModule, MAKEINTRESOURCE(kLargeIcon));
  if (!m_hSmallIcon)
    m_hSmallIcon =
        static_cast<HICON>(LoadImage(kModule, MAKEINTRESOURCE(kSmallIcon), IMAGE_ICON, 16, 16, 0));
  ::SendMessage(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessage(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  // Greys the close entry of the system menu; a posted SC_CLOSE is caught in PreTranslateMessage
  // and hides the window instead.
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE))
    EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  m_menuCombo.Attach(Item(kMenuCombo));
  m_sceneCombo.Attach(Item(kSceneCombo));
  m_audioCombo.Attach(Item(kAudioCombo));
  m_pbcButton.SubclassDlgItem(kPbcButton, this);
  SkinButton(m_pCfgSkin, Item(kCfgButton), 1539, 1, 65537, 255, &m_nCfgCookie);
  SkinButton(m_pReturnSkin, Item(kReturnButton), 1536, 1024, 16, 0x80000, &m_nReturnCookie);
  AddToolTips(m_tips, this, {kCloseButton, kMaxButton, kReturnButton, kPbcButton, kEffectButton});
  SetAudioComboBox();
  // A provisional choice; Open replaces it with the engine's own channel.
  m_audioCombo.SetCurSel(2);
  for (int id : {kMenuCombo, kSceneCombo, kAudioCombo})
    ::SendMessage(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
  // Places the window without the panel first; StretchDialog below then adds kPanelHeight to the
  // same saved rectangle.
  MoveWindow(m_rcSaved);
  m_bPanelOpen = true;
  Show(true);
  StretchDialog();
  // An engine is already there when Open made the window itself, so the player's notices and the
  // scene list are tied to the new window here.
  if (CDgvCtrl* player = Player()) {
    player->SetNotifyHwnd(m_hWnd);
    SetSceneComboBox();
  }
  RedrawDialog();
  m_bLayoutReady = true;
  return TRUE;
}

// ---- Opening and closing ------------------------------------------------------------------------

int CScreenPane::Open(CString drive_root) {
  // An engine left open goes (its items with it).
  m_pCurrent = nullptr;
  // The new engine is built before the assignment frees the old one, so m_pCurrent must already be
  // null: it pointed to an item of the old engine.
  m_pVcd = std::make_unique<CVcdCtrl>(drive_root.c_str(), m_hWnd, 1);
  m_bDiscOpen = true;
  try {
    m_pVcd->Load(0xFFFFFFFF);
  } catch (const CVcdCtrlException&) {
    // A disc that cannot be loaded leaves no half-open engine: StatusCode then gives 0 and the
    // navigation calls return without effect.
    m_pVcd.reset();
    m_bDiscOpen = false;
    ::MessageBox(m_hWnd, LoadText(9).c_str(), nullptr, MB_ICONEXCLAMATION);
    return 0;
  }
  if (m_hWnd) m_pVcd->CreateFxPane(m_hWnd);
  if (m_hWnd) m_audioCombo.SetCurSel(m_pVcd->GetAuSel());
  m_pVcd->SetPlayBackMode(0);
  // Makes the Enter key read the Menu box until the user edits another one.
  m_bMenuEdited = true;
  m_bTimeoutPending = m_bItemEnded = m_bAudioOnly = false;
  // Create runs OnInitDialog, which finds m_pVcd set and fills the scene list. It must therefore
  // come after the load has succeeded.
  if (!m_hWnd) Create();
  if (CDgvCtrl* player = Player()) player->SetNotifyHwnd(m_hWnd);
  m_audioCombo.SetCurSel(m_pVcd->GetAuSel());
  // Leaves full screen and returns to the natural size with the panel open, so a new disc does not
  // inherit the last one's layout.
  OnDefSize();
  ::SetTimer(m_hWnd, kTimer, 250, nullptr);
  ResetAutoPaused();
  SetSceneComboBox();
  RedrawAM();
  ShowWindow(SW_SHOW);
  m_bShown = 1;
  // Keeps the display from going dark for as long as the disc is open; ES_CONTINUOUS makes the
  // request last until Close withdraws it.
  SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
  return 1;
}

int CScreenPane::Close() {
  // ES_CONTINUOUS alone clears the display request that Open made.
  SetThreadExecutionState(ES_CONTINUOUS);
  if (m_pVcd) {
    if (CDgvCtrl* player = Player()) {
      // The window is detached before the player closes, so notices are no longer directed here
      // while the engine is being taken down.
      player->SetNotifyHwnd(nullptr);
      player->Close();
      m_pVcd->DestroyFxPane();
    }
    if (m_pKeypad) m_pKeypad->DestroyWindow();
    // Cleared before the engine goes, since the item belongs to it.
    m_pCurrent = nullptr;
    m_pVcd.reset();
  }
  if (m_hWnd) ShowWindow(SW_HIDE);
  m_bShown = 0;
  m_bItemEnded = true;
  m_bDiscOpen = false;
  m_bMenuEdited = true;
  m_bAudioOnly = false;
  return 1;
}

// ---- Transport
// -----------------------------------------------------------------------------------

int CScreenPane::StatusCode() const {
  // Codes for callers: 0 without a disc, 2 for a disc with no current item, otherwise the item's
  // status mapped as 1 to 1, 2 to 3 and 0 to 4. The rest of the class treats 3 as paused. Codes 1,
  // 3 and 4 therefore imply that both m_pVcd and m_pCurrent are set.
  if (!m_pVcd) return 0;
  if (!m_pCurrent) return 2;
  switch (m_pCurrent->GetStatus()) {
    case 1: return 1;
    case 2: return 3;
    case 0: return 4;
    default: return 0;
  }
}

int CScreenPane::Status(unsigned long* code) {
  const int status = StatusCode();
  if (code) *code = static_cast<unsigned long>(status);
  return status;
}

int CScreenPane::Play() {
  // Play resumes a paused item and otherwise takes the default transition. In that second case it
  // returns 1 even if the transition started nothing.
  if (StatusCode() == 3) return ResumeStream();
  DoTransition(kTransDefault);
  return 1;
}

int CScreenPane::Pause() {
  if (!m_pCurrent) return 0;
  // Set before the stream pauses so that the next tick does not take the pause for one the stream
  // made itself. When this call resumes instead, OnTick clears the flag once the status is no
  // longer 3.
  m_bUserPaused = true;
  ResetAutoPaused();
  switch (StatusCode()) {
    case 1:
    case 4: return m_pCurrent->Pause();
    // Pausing a paused item resumes it, so Pause works as a toggle.
    case 3: return ResumeStream();
    default: return 0;
  }
}

int CScreenPane::ResumeStream() { return m_pCurrent ? m_pCurrent->Resume() : 0; }

int CScreenPane::Stop() {
  // With no disc open nothing is touched. Otherwise the current item is stopped and forgotten and
  // the engine's list is set back, after which StatusCode gives 2.
  if (!m_bDiscOpen) return 0;
  const int result = m_pCurrent ? m_pCurrent->Stop() : 0;
  m_pCurrent = nullptr;
  if (m_pVcd) m_pVcd->InitCurrentList();
  m_bTimeoutPending = false;
  return result;
}

int CScreenPane::Seek(unsigned long packed) {
  CDgvCtrl* player = Player();
  if (!player) return 0;
  int out_of_range = 0;
  // The position arrives as packed TMSF and the player wants milliseconds. It reports a position
  // beyond the stream through the flag, which becomes a result of 0.
  player->Seek(TMSFToMs(static_cast<DWORD>(packed)), &out_of_range);
  return out_of_range ? 0 : 1;
}

int CScreenPane::Position(unsigned long* packed) {
  CDgvCtrl* player = Player();
  if (!player) return 0;
  const long ms = player->GetPlayingPosInMilliSec();
  // The player answers -1 when it has no position; the caller's value is then left untouched and 0
  // returned.
  if (ms == -1) return 0;
  *packed = MsToTMSF(static_cast<unsigned long>(ms));
  return 1;
}

int CScreenPane::Length(unsigned long* packed) {
  CDgvCtrl* player = Player();
  if (!player) return 0;
  const long ms = player->GetStreamLengthInMilliSec();
  // As in Position, -1 means no length is known and *packed stays as it was.
  if (ms == -1) return 0;
  *packed = MsToTMSF(static_cast<unsigned long>(ms));
  return 1;
}

// ---- Navigation ---------------------------------------------------------------------------------

int CScreenPane::Numeric(unsigned long n) {
  // Numbers are transition codes counted up from kTransNumeric, so 12 becomes kTransNumeric + 12.
  // The result is 1 whether or not the list has such a link.
  DoTransition(kTransNumeric + static_cast<unsigned>(n));
  ResetAutoPaused();
  return 1;
}

void CScreenPane::Prev() {
  DoTransition(kTransPrev);
  ResetAutoPaused();
}
void CScreenPane::Next() {
  DoTransition(kTransNext);
  ResetAutoPaused();
}
void CScreenPane::Retn() {
  DoTransition(kTransReturn);
  ResetAutoPaused();
}
void CScreenPane::Default() {
  DoTransition(kTransDefault);
  ResetAutoPaused();
}

// The common path for Prev, Next, Retn, Default, Numeric and the time-out. A playable item starts,
// an item marked as not to be jumped to changes nothing, and a code that leads nowhere stops
// playing.
void CScreenPane::DoTransition(unsigned code) {
  if (!m_pVcd) return;
  CPlayItem* item = m_pVcd->GetNextPlayItem(code);
  // The default action of a list without a default link is its time-out link.
  if (!item && code == kTransDefault && m_pVcd->CanTransit(kTransTimeout))
    item = m_pVcd->GetNextPlayItem(kTransTimeout);
  if (item && !item->IsCantJumpPlayItem()) CurrentPlay(item);
  // No item while the engine still allows the code leaves playback alone. The test uses the code
  // that was asked for, even when the time-out link was tried in its place.
  if (!item && !m_pVcd->CanTransit(code)) Stop();
}

// Makes the item current and starts it. The item must not be null and callers must already have
// checked IsCantJumpPlayItem, for neither is tested here.
int CScreenPane::CurrentPlay(CPlayItem* item) {
  // The set of allowed numbers depends on where the engine now stands, so the Menu box is refilled
  // for each item.
  SetMenuComboBox(true);
  m_pCurrent = item;
  if (m_bPanelOpen) Show(true);
  CDgvCtrl* player = Player();
  // The stream that was running is stopped before the new item is examined and played.
  if (player) player->Stop();
  item->MpegAudioChecker();
  m_bAudioOnly = (player && player->IsAudioOnly()) || item->WhichIsMode() == CPlayItem::ModeCdAudio;
  if (m_bAudioOnly) {
    // Remembers that the audio box was disabled for a sound-only item, so that the next item with
    // a picture enables it again.
    m_bAudioHeld = true;
    if (player) player->OnEffectOff(0, 0);
    if (m_hWnd) ::EnableWindow(Item(kAudioCombo), FALSE);
  } else {
    // Closes the player and blacks out the picture area, so the old picture does not stay while
    // the new item starts.
    AntiPinkBack();
    if (m_bAudioHeld && m_hWnd) ::EnableWindow(Item(kAudioCombo), TRUE);
    m_bAudioHeld = false;
  }
  const int result = item->Play("MPEGVideo", 0x400);
  if (m_hNotify) ::PostMessage(m_hNotify, kItemStarted, 0, 0);
  if (m_hWnd && !::IsWindowVisible(m_hWnd)) ShowWindow(SW_SHOW);
  m_bShown = 1;
  // Cleared for the new item; until its end notice sets it again, OnTick will not take the
  // time-out link.
  m_bItemEnded = false;
  // The keypad may be open while items change, so its Return key has to follow the new position.
  if (m_pKeypad && m_pKeypad->m_hWnd) m_pKeypad->EnableReturn(m_pVcd->CanTransit(kTransReturn));
  return result;
}

void CScreenPane::AntiPinkBack() {
  if (CDgvCtrl* player = Player()) player->Close();
  if (!m_hWnd) return;
  int w = 0, h = 0;
  ClientSize(m_hWnd, &w, &h);
  CRect area(0, 0, w, h);
  if (!m_bFullScreen) {
    if (m_bPanelOpen) h -= kPanelHeight;
    // The margins of the framed picture. With the panel closed, a client area of 400 by 300 gives
    // (16, 14, 384, 257); with it open, the panel's height comes off first. Full screen paints the
    // whole client area.
    area = CRect(16, 14, w - 16, h - 43);
  }
  HDC dc = ::GetDC(m_hWnd);
  ::FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ::ReleaseDC(m_hWnd, dc);
}

void CScreenPane::ResetAutoPaused() {
  // Ends the engine's auto-pause wait after the user has acted. m_bAutoPaused itself stays set
  // until OnTick sees a status other than 3.
  if (m_bAutoPaused && m_pVcd) m_pVcd->AutoPauseOccured(0);
}

int CScreenPane::SelectScene(unsigned long list_id) {
  if (!m_pVcd) return 0;
  CPlayItem* item = m_pVcd->SelectByListId(static_cast<WORD>(list_id));
  // Beyond a missing or barred item, this also refuses without a window or an open disc, so 0 can
  // mean any of these.
  if (!item || item->IsCantJumpPlayItem() || !m_hWnd || !m_bDiscOpen) return 0;
  const int result = CurrentPlay(item);
  SetMenuComboBox(true);
  return result;
}

int CScreenPane::SelectTrackInScene(unsigned short track) {
  if (!m_pVcd) return 0;
  CPlayItem* item = m_pVcd->SelectByTrack(track);
  if (!item || item->IsCantJumpPlayItem() || !m_hWnd || !m_bDiscOpen) return 0;
  return CurrentPlay(item);
}

unsigned long CScreenPane::GetListIdByTrack(unsigned short track) {
  return m_pVcd ? m_pVcd->GetListIdByTrack(track) : 0;
}

unsigned short CScreenPane::CanFunction() {
  if (!m_pVcd) return 0;
  // Bits 0 to 4 stand for transition codes 1 to 5, bit 5 says that number 1 can be chosen, and the
  // high byte counts the numbers allowed in an unbroken run from 1. With codes 1 and 3 and numbers
  // 1 to 12 the result is 0x05 | 0x20 | 0x0C00 = 0x0C25.
  unsigned short bits = 0;
  for (unsigned code = 1; code <= 5; ++code)
    if (m_pVcd->CanTransit(code)) bits |= static_cast<unsigned short>(1u << (code - 1));
  // Counting ends at the first gap: if 1, 2 and 4 are allowed, the count is 2. The limit of 99
  // fits easily in the high byte.
  unsigned n = 0;
  while (n < 99 && m_pVcd->CanTransit(kTransNumeric + n + 1)) ++n;
  if (n >= 1) bits |= static_cast<unsigned short>(0x20 | n << 8);
  return bits;
}

int CScreenPane::SetAuSel(int channel) {
  CDgvCtrl* player = Player();
  // Channels are 0 to 2, the same as the indexes of the audio box, so one value serves the player
  // and the box.
  if (channel < 0 || channel > 2 || !player) return 0;
  player->SetAuSel(channel);
  if (m_hWnd) m_audioCombo.SetCurSel(channel);
  return 1;
}

int CScreenPane::GetAuSel() {
  CDgvCtrl* player = Player();
  // -1 means there is no player; 0 is a real channel.
  return player ? player->GetAuSel() : -1;
}

CString CScreenPane::GetFilePath() { return m_pCurrent ? m_pCurrent->GetFilePath() : CString(); }
unsigned short CScreenPane::GetTrackNo() { return m_pCurrent ? m_pCurrent->GetTrackNo() : 0; }

// ---- The tick and the end of an item
// ---------------------------------------------------------------

void CScreenPane::OnTick() {
  ::KillTimer(m_hWnd, kTimer);
  // The timer is stopped on entry and set again at the end, so a slow transition cannot run into
  // another tick. Any status but paused clears both pause flags, ready for the next pause.
  if (StatusCode() != 3) {
    m_bAutoPaused = m_bUserPaused = false;
  } else if (!m_bAutoPaused && !m_bUserPaused) {
    // The stream paused itself: the engine counts its auto-pause wait.
    m_bAutoPaused = true;
    // Needs no test of m_pVcd, because a status of 3 is only given while an engine exists.
    m_pVcd->AutoPauseOccured(1);
  }
  // Paused time is not counted against the list's time-out. The engine test matters because Close
  // leaves the timer running.
  if (m_pVcd && StatusCode() != 3) {
    CDgvCtrl* player = Player();
    // The step of 250 must match the timer's period in milliseconds. ClockDown comes first in the
    // test, so the clock is advanced even while the item has not ended.
    if (m_pVcd->ClockDown(250) == 1 && m_bItemEnded) {
      // Set before the transition so that OnEndNotice can tell end notices that arrive around a
      // time-out from an ordinary end.
      m_bTimeoutPending = true;
      DoTransition(kTransTimeout);
    } else if (player && m_pCurrent && m_pCurrent->WhichIsMode() == CPlayItem::ModeMpeg &&
               player->HandleGraphEvent()) {
      m_pVcd->AMStop();  // the last picture stays
    }
  }
  ::SetTimer(m_hWnd, kTimer, 250, nullptr);
}

void CScreenPane::OnEndNotice(WPARAM wparam, LPARAM lparam) {
  // A failure is passed on to the owner unchanged and does not move to another item.
  if (wparam == MCI_NOTIFY_FAILURE) {
    if (m_hNotify) ::PostMessage(m_hNotify, MM_MCINOTIFY, wparam, lparam);
    return;
  }
  // Aborted and superseded notices come from stopping or replacing a stream, not from its end, so
  // they must not advance the list.
  if (wparam != MCI_NOTIFY_SUCCESSFUL || !m_pVcd) return;
  // While a time-out is pending, a list with a default link ignores the notice and the flag stays
  // set. Without such a link the flag is cleared and the notice handled as usual.
  if (m_bTimeoutPending && m_pVcd->CanTransit(kTransDefault)) return;
  m_bTimeoutPending = false;
  CDgvCtrl* player = Player();
  if (!player) return;
  // A late notice of the MPEG device while a CD audio item plays.
  if (m_pCurrent && m_pCurrent->WhichIsMode() == CPlayItem::ModeCdAudio &&
      static_cast<WORD>(lparam) != player->GetMciDeviceId())
    return;
  // A stream that paused itself has not ended; the engine's wait decides when it goes on.
  if (m_bAutoPaused) return;
  // Stays true if no next item follows, which is what lets OnTick take the time-out link.
  // CurrentPlay clears it again.
  m_bItemEnded = true;
  CPlayItem* item = m_pVcd->GetNextPlayItem(kTransEndOfItem);
  if (item && !item->IsCantJumpPlayItem()) CurrentPlay(item);
}

// ---- Numbers and combos
// --------------------------------------------------------------------------------

void CScreenPane::OnNumberKey(int digit) {
  // The first digit only waits, with no time limit, until a second one arrives. A single-digit
  // number therefore needs a leading zero: 0 then 5 selects 5.
  if (g_keys.state == 0) {
    g_keys.pending = digit;
    g_keys.state = 1;
    return;
  }
  // The remainder keeps one digit of the first key: 1 then 2 gives 1 * 10 + 2 = 12.
  const int n = g_keys.pending % 10 * 10 + digit;
  g_keys.state = 0;
  // The keypad is closed before the number is acted on, since the entry is complete.
  if (m_pKeypad && m_pKeypad->m_hWnd) m_pKeypad->DestroyWindow();
  Numeric(static_cast<unsigned long>(n));
  g_keys.pending = 0;
}

void CScreenPane::SetMenuComboBox(bool fill) {
  if (!m_hWnd) return;
  ::SendMessage(m_menuCombo.m_hWnd, CB_SHOWDROPDOWN, FALSE, 0);
  m_menuCombo.ResetContent();
  if (fill && m_pVcd) {
    // The whole range is tried, because the allowed numbers may have gaps, unlike the run that
    // CanFunction counts.
    for (unsigned n = 1; n <= 99; ++n)
      if (m_pVcd->CanTransit(kTransNumeric + n)) m_menuCombo.AddString(std::to_string(n).c_str());
  }
  // Show enables the Menu box only when it has entries, so it must run after the refill.
  if (m_bPanelOpen) Show(true);
}

void CScreenPane::SetSceneComboBox() {
  if (!m_hWnd) return;
  m_sceneCombo.ResetContent();
  if (!m_pVcd) return;
  // List ids are taken to run from 1 without gaps, so the first missing id ends the list.
  for (unsigned long id = 1; id <= 32767 && m_pVcd->ExistListId(id); ++id)
    m_sceneCombo.AddString(std::to_string(id).c_str());
}

void CScreenPane::SetAudioComboBox() {
  m_audioCombo.ResetContent();
  // The order of the strings is the channel order: the index of an entry is passed straight to
  // SetAuSel, so the entries must not be sorted or rearranged.
  for (UINT id : {10u, 12u, 11u}) m_audioCombo.AddString(LoadText(id).c_str());
}

void CScreenPane::OnOK() {
  // The Enter key acts on whichever number box m_bMenuEdited points to. The base OnOK is not
  // called, so Enter does not end the dialog, and an empty or zero entry does nothing.
  if (m_bMenuEdited) {
    if (unsigned long n = ComboNumber(WindowText(m_menuCombo.m_hWnd))) Numeric(n);
  } else {
    if (unsigned long n = ComboNumber(WindowText(m_sceneCombo.m_hWnd))) SelectScene(n);
    m_sceneCombo.SetCurSel(-1);
  }
}

// ---- The extra panel and the picture
// --------------------------------------------------------------------

void CScreenPane::StretchDialog() {
  // MoveWindow sends WM_SIZE and WM_MOVE before it returns. With the flag cleared, OnSize and
  // OnMove do not record a rectangle or lay out the controls in the middle of the change.
  m_bLayoutReady = false;
  m_bPanelOpen = true;
  CRect r = m_rcSaved;
  // m_rcSaved excludes the panel, so the height is added to a copy and the saved rectangle stays
  // as it was.
  r.bottom += kPanelHeight;
  MoveWindow(r);
  PutExtendedMenu();
  m_bLayoutReady = true;
}

void CScreenPane::ShrinkDialog() {
  m_bLayoutReady = false;
  m_bPanelOpen = false;
  MoveWindow(m_rcSaved);
  m_bLayoutReady = true;
  // OnSize skipped its layout while the flag was off, so the CFG button and its label are moved to
  // the new bottom edge here.
  PutConfigControls();
  int w = 0, h = 0;
  ClientSize(m_hWnd, &w, &h);
  RECT strip{0, h - 43, w, h};
  ::InvalidateRect(m_hWnd, &strip, TRUE);
}

// Shows or hides the panel's controls and sets what can be used: Return only while the engine has
// a return link, the Menu box only while it lists a number. It must be called again whenever
// either may have changed.
void CScreenPane::Show(bool on) {
  if (!m_hWnd) return;
  for (int id :
       {kMenuCombo, kSceneCombo, kAudioCombo, kMenuLabel, kSceneLabel, kAudioLabel, kReturnButton})
    ::ShowWindow(Item(id), on ? SW_SHOW : SW_HIDE);
  ::EnableWindow(Item(kSceneCombo), on);
  ::EnableWindow(Item(kReturnButton), on && m_pVcd && m_pVcd->CanTransit(kTransReturn));
  ::EnableWindow(Item(kMenuCombo), on && m_menuCombo.GetCount() > 0);
}

void CScreenPane::PutExtendedMenu() {
  if (!m_hWnd) return;
  int w = 0, h = 0;
  ClientSize(m_hWnd, &w, &h);
  // PanelLayout works from the saved width and the current client size, so this must run after the
  // window has its final size.
  for (const PlacedControl& c : PanelLayout(m_rcSaved.Width(), h, w))
    ::MoveWindow(Item(c.id), c.rect.left, c.rect.top, c.rect.Width(), c.rect.Height(), TRUE);
  RECT strip{0, h - 43, w, h};
  ::InvalidateRect(m_hWnd, &strip, TRUE);
}

void CScreenPane::RedrawDialog() {
  if (!m_hWnd) return;
  ::ValidateRect(m_hWnd, nullptr);
  // The controls are laid out for the state of the panel first; the picture follows, as RedrawAM
  // draws it straight to the window.
  if (m_bPanelOpen) {
    PutExtendedMenu();
  } else {
    PutConfigControls();
  }
  RedrawAM();
}

void CScreenPane::PutConfigControls() {
  // "CFG" and its label stay at the bottom whether or not the panel is open.
  int w = 0, h = 0;
  ClientSize(m_hWnd, &w, &h);
  for (const PlacedControl& c : PanelLayout(m_rcSaved.Width(), h, w)) {
    if (c.id == kCfgButton || c.id == kConfigLabel)
      ::MoveWindow(Item(c.id), c.rect.left, c.rect.top, c.rect.Width(), c.rect.Height(), TRUE);
  }
}

void CScreenPane::RedrawAM() {
  if (!m_pVcd || !m_hWnd) return;
  int w = 0, h = 0;
  ClientSize(m_hWnd, &w, &h);
  CDgvCtrl* player = Player();
  if (!player) {
    // Without a player there is nothing to draw, so the picture area is only marked for the normal
    // background paint.
    RECT area{16, 14, w - 10, h - 27};
    ::InvalidateRect(m_hWnd, &area, TRUE);
    return;
  }
  const CRect video = VideoRect(w, h, m_bFullScreen);
  // The picture's place has to be given to the player before it is sized and drawn.
  player->SetVideoPos(video.left, video.top);
  player->DgvPut(video.Width(), video.Height());
  HDC dc = ::GetDC(m_hWnd);
  player->DgvUpdate(dc, video.Width(), video.Height());
  ::ReleaseDC(m_hWnd, dc);
}

int CScreenPane::NonClientHeight() const {
  if (!m_hWnd) return 0;
  RECT w, c;
  ::GetWindowRect(m_hWnd, &w);
  ::GetClientRect(m_hWnd, &c);
  // Height of caption and borders together: a window 300 high with a client area of 270 gives 30.
  return (w.bottom - w.top) - (c.bottom - c.top);
}

int CScreenPane::NonClientWidth() const {
  if (!m_hWnd) return 0;
  RECT w, c;
  ::GetWindowRect(m_hWnd, &w);
  ::GetClientRect(m_hWnd, &c);
  return (w.right - w.left) - (c.right - c.left);
}

void CScreenPane::RecordSaved() {
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  m_rcSaved = w;
  // Keeps the rule that m_rcSaved never includes the panel. Code that opens the panel adds
  // kPanelHeight back, so leaving this out would make the window grow with each resize.
  if (m_bPanelOpen) m_rcSaved.bottom -= kPanelHeight;
}

void CScreenPane::OnDefSize() {
  LeaveFullScreen();
  // Takes only the size from m_rcNatural and keeps the window where it is.
  m_rcSaved.right = m_rcSaved.left + m_rcNatural.Width();
  m_rcSaved.bottom = m_rcSaved.top + m_rcNatural.Height();
  m_bPanelOpen = true;
  m_rcAspect = m_rcSaved;
  // Without a window the stored rectangles are still updated, and OnInitDialog uses them when it
  // is made.
  if (!m_hWnd) return;
  CRect r = m_rcSaved;
  r.bottom += kPanelHeight;
  m_bLayoutReady = false;
  MoveWindow(r);
  m_bLayoutReady = true;
  PutExtendedMenu();
  Show(true);
}

void CScreenPane::OnAspectSize(int num, int den) {
  if (!m_hWnd) return;
  // The height left for the picture once caption, borders and margins are taken off. A saved
  // height of 300 with the panel closed and 30 for the frame leaves 300 - 30 - 41 = 229. The 41
  // here and the 26 below are the margins of RedrawAM's empty area: 14 + 27 and 16 + 10.
  const int height =
      m_rcSaved.Height() + (m_bPanelOpen ? kPanelHeight : 0) - NonClientHeight() - 41;
  const CSize picture = AspectPictureSize(num, den, height, 202, GetSystemMetrics(SM_CXMAXTRACK));
  ::SetWindowPos(m_hWnd, nullptr, m_rcSaved.left, m_rcSaved.top, picture.cx + NonClientWidth() + 26,
                 picture.cy + NonClientHeight() + 41, SWP_NOZORDER);
  RecordSaved();
  // The new shape becomes the reference that OnSizing hands to ApplySizing.
  m_rcAspect = m_rcSaved;
}

void CScreenPane::OnMaximize() {
  if (!m_hWnd) return;
  // Toggles between the framed window and full screen. The style is read before either branch
  // changes it, so both start from the bits in force.
  const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
  if (!m_bFullScreen) {
    // The panel is closed first, so the maximised window holds only the picture.
    if (m_bPanelOpen) ShrinkDialog();
    m_bFullScreen = true;
    Show(false);
    for (int id : {kCfgButton, kConfigLabel}) ::ShowWindow(Item(id), SW_HIDE);
    // Without a caption the maximised window can cover the whole screen. Windows applies the
    // changed style only after the SetWindowPos call with SWP_FRAMECHANGED that follows.
    SetWindowLong(m_hWnd, GWL_STYLE, style & ~(WS_CAPTION | WS_MAXIMIZEBOX));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // Keeps OnSize from recording and laying out while ShowWindow changes the size.
    m_bLayoutReady = false;
    ShowWindow(SW_MAXIMIZE);
    m_bLayoutReady = true;
    SetWindowPosFlag(m_nTopmost);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  } else {
    m_bFullScreen = false;
    SetWindowLong(m_hWnd, GWL_STYLE, style | WS_CAPTION | WS_MAXIMIZEBOX);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    m_bLayoutReady = false;
    ShowWindow(SW_RESTORE);
    m_bLayoutReady = true;
    RedrawAM();
    for (int id : {kCfgButton, kConfigLabel}) ::ShowWindow(Item(id), SW_SHOW);
    // Coming back from full screen opens the panel, whether or not it was open before.
    StretchDialog();
    Show(true);
    SetWindowPosFlag(m_nTopmost);
  }
  RedrawAM();
}

void CScreenPane::LeaveFullScreen() {
  // OnMaximize is a toggle, so calling it without this test would enter full screen.
  if (m_bFullScreen) OnMaximize();
}

// ---- Settings
// ----------------------------------------------------------------------------------------------

void CScreenPane::SetWindowPosFlag(int topmost) {
  // Stored even without a window, so that OnMaximize can apply it again after a change of style.
  m_nTopmost = topmost;
  if (m_pKeypad) m_pKeypad->SetTopmost(topmost);
  if (!m_hWnd) return;
  ::SetWindowPos(m_hWnd, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawAM();
}

void CScreenPane::AskForMarker() {
  if (!m_pMarker) return;
  m_pMarker->GetMarkerMutex();
  // The repaint draws the marker lines, which PaintBackground shows only while the mutex is held;
  // if it was not obtained, nothing changes on screen.
  if (m_pMarker->IsHoldMutex()) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CScreenPane::UpdateVideoWindow(int keep) {
  // Zero reads the settings again and applies them; any other value only renews the marker
  // according to the last known setting.
  if (keep == 0) {
    if (CDgvCtrl* player = Player()) player->ApplyPictureSettings();
    m_bMarkerWanted = moviepane::MarkerEnabled();
    const int status = StatusCode();
    if (m_pVcd && (status == 3 || status == 4)) {
      // A stream that is not running shows no new frame by itself, so stopping and pausing again
      // makes the new picture settings visible.
      m_pVcd->AMStop();
      m_pVcd->AMPause();
    }
    if (m_hWnd)
      ::SetWindowPos(m_hWnd, moviepane::GeometryTopmost() ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0,
                     0, SWP_NOMOVE | SWP_NOSIZE);
  }
  if (!m_hWnd || !m_pMarker) return;
  if (m_bMarkerWanted) {
    AskForMarker();
  } else {
    m_pMarker->ReleaseMarkerMutex();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
}

void CScreenPane::SetFrameSize(CSize size) {
  if (m_bPanelOpen && m_hWnd) ShrinkDialog();
  m_bPanelOpen = false;
  if (m_bFullScreen) {
    m_bFullScreen = false;
    if (m_hWnd) ShowWindow(SW_RESTORE);
  }
  // Changes only the stored rectangles, keeping the top left corner. The window itself takes the
  // new size when OnDefSize applies m_rcNatural.
  m_rcSaved.right = m_rcSaved.left + size.cx;
  m_rcSaved.bottom = m_rcSaved.top + size.cy + NonClientHeight();
  m_rcNatural = m_rcSaved;
}

void CScreenPane::SetFrameMultified(unsigned k) {
  if (k == 0) return;
  if (m_bPanelOpen && m_hWnd) ShrinkDialog();
  m_bPanelOpen = false;
  if (m_bFullScreen) {
    m_bFullScreen = false;
    if (m_hWnd) ShowWindow(SW_RESTORE);
  }
  const int width = m_rcSaved.Width(), height = m_rcSaved.Height();
  // Only the picture scales, not the fixed margins of 32 (16 + 16) and 57 (14 + 43). A saved size
  // of 384 by 297 with k = 2 gives 32 + 2 * 352 = 736 by 57 + 2 * 240 = 537. It starts from the
  // saved size, so repeated calls multiply.
  m_rcSaved.right = m_rcSaved.left + 32 + static_cast<int>(k) * (width - 32);
  m_rcSaved.bottom = m_rcSaved.top + 57 + static_cast<int>(k) * (height - 57);
  m_rcNatural = m_rcSaved;
}

void CScreenPane::SetFramePosition(CPoint point) {
  // Only the stored position moves, and not in full screen, where the window's place is fixed.
  if (m_bFullScreen) return;
  m_rcSaved.OffsetRect(point.x - m_rcSaved.left, point.y - m_rcSaved.top);
}

// ---- Menus and commands
// --------------------------------------------------------------------------------------

void CScreenPane::ShowMenu(int which, CPoint at) {
  HMENU menu = LoadMenu(kModule, 638);
  if (!menu) return;
  MenuState state;
  state.full_screen = m_bFullScreen;
  // Lets ComposeMenu know whether the window has the size that OnDefSize would give it.
  state.at_natural_size = m_rcSaved.Size() == m_rcNatural.Size();
  HMENU sub = GetSubMenu(menu, which);
  ComposeMenu(sub, which, state);
  if (which == 1) {
    // The CFG menu stays loaded until the next press.
    if (m_hCfgMenu) DestroyMenu(m_hCfgMenu);
    m_hCfgMenu = menu;
    TrackPopupMenu(sub, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    return;
  }
  TrackPopupMenu(sub, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
  // The chosen command is posted as WM_COMMAND, so the menu can go as soon as tracking ends. The
  // submenu is destroyed with it.
  DestroyMenu(menu);
}

void CScreenPane::PostOption(WPARAM what) {
  // Posted, not sent, so the menu command returns before the owner acts on it.
  if (m_hNotify) ::PostMessage(m_hNotify, PrefsSheetRequestedMessage(), what, 0);
}

void CScreenPane::OnEffect() {
  if (m_bAudioOnly) return;
  if (CDgvCtrl* player = Player()) player->ShowFxPane();
}

// The play-back control button opens and closes the panel.
void CScreenPane::OnPbcButton() {
  if (m_bPanelOpen) {
    ShrinkDialog();
    Show(false);
  } else {
    StretchDialog();
    Show(true);
  }
}

// A number chosen in the Menu box selects it, one in the Scene box goes to that scene, the
// Audio box chooses the channel.
void CScreenPane::OnComboChosen(int id) {
  CComboBox& combo = id == kMenuCombo    ? m_menuCombo
                     : id == kSceneCombo ? m_sceneCombo
                                         : m_audioCombo;
  const int selected = combo.GetCurSel();
  // Negative when the list has no selection.
  if (selected < 0) return;
  if (id == kAudioCombo) {
    if (CDgvCtrl* player = Player()) player->SetAuSel(selected);
    return;
  }
  CString text;
  // The text is copied out first because a choice in the Menu box may reach CurrentPlay, which
  // empties that very list.
  combo.GetLBText(selected, text);
  if (unsigned long n = ComboNumber(text))
    id == kMenuCombo ? (void)Numeric(n) : (void)SelectScene(n);
  // The Scene box is left without a selection, as OnOK leaves it; the Menu box is refilled by
  // CurrentPlay.
  if (id == kSceneCombo) combo.SetCurSel(-1);
}

void CScreenPane::OnMenuChosen() { OnComboChosen(kMenuCombo); }

void CScreenPane::OnSceneChosen() { OnComboChosen(kSceneCombo); }

void CScreenPane::OnAudioChosen() { OnComboChosen(kAudioCombo); }

void CScreenPane::OnCfgButton() {
  CPoint at;
  // Screen coordinates, which is what TrackPopupMenu expects.
  GetCursorPos(&at);
  ShowMenu(1, at);
}

BOOL screenpane::FillToolTip(NMHDR* header, UINT text, LRESULT* result) {
  auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
  // Handles only tools that are identified by window, as AddToolTips makes them; text 0 means
  // there is no tip.
  if (!text || !(info->uFlags & TTF_IDISHWND)) return FALSE;
  const CString s = LoadText(text);
  std::strncpy(info->szText, s.c_str(), sizeof info->szText - 1);
  // strncpy adds no terminator when the text fills the buffer, so one is set here and a long tip
  // is cut.
  info->szText[sizeof info->szText - 1] = '\0';
  info->lpszText = info->szText;
  // With no module given, lpszText is read as a plain string and not as a resource id.
  info->hinst = nullptr;
  if (result) *result = 0;
  return TRUE;
}

int CScreenPane::OnToolTips(UINT, NMHDR* header, LRESULT* result) {
  UINT text = 0;
  switch (::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom))) {
    case kCloseButton: text = 13; break;
    case kMaxButton: text = 14; break;
    case kReturnButton: text = 16; break;
    // The button opens or closes the panel, so its tip depends on which it would do now.
    case kPbcButton: text = m_bPanelOpen ? 18 : 17; break;
    case kEffectButton: text = 15; break;
    default: return FALSE;
  }
  return FillToolTip(header, text, result);
}

void CScreenPane::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
  OnToolTips(0, header, result);
}

BOOL CScreenPane::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)) {
    // The tip control sees mouse messages only if they are relayed to it before dispatch.
    if (m_tips.m_hWnd) m_tips.RelayEvent(msg);
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    // Shift+F10 and a queued context menu message, even one for a child control, go to the dialog
    // itself. The position of -1 makes OnContextMenu use a fixed point inside the window.
    if ((key && msg->wParam == VK_F10 && ShiftHeld()) || msg->message == WM_CONTEXTMENU) {
      ::SendMessage(m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), -1);
      return TRUE;
    }
    // Help requests are swallowed here, so the dialog's default help handling does not see them.
    if ((key && msg->wParam == VK_F1) || msg->message == WM_HELP) return TRUE;
    // Windows uses the low four bits of the command internally, so they are masked off before the
    // comparison.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
      DestroyWindow();
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

// ---- Painting, mouse and the window's messages
// ---------------------------------------------------------------

BOOL CScreenPane::PaintBackground(HDC dc) {
  // Sets the controls' visibility and enabled state again on each background paint while the panel
  // is open.
  if (m_bPanelOpen && !m_bFullScreen) Show(true);
  int w = 0, h = 0;
  ClientSize(m_hWnd, &w, &h);
  CDC* cdc = CDC::FromHandle(dc);
  const bool marker = m_pMarker && m_pMarker->IsHoldMutex();
  if (m_bFullScreen) {
    PutBlackLine(cdc, w, h - 2);
    // Marker lines go on the top and bottom rows only while the mutex is held; otherwise the same
    // rows are painted black, which also wipes earlier marker lines.
    for (int row : {0, h - 1}) marker ? PutMarkerLine(cdc, 0, w, row) : PutBlackLine(cdc, w, row);
  } else {
    DefWindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // The skinned frame is the UI library's, made for each paint; without it the default
    // erase stays and the window's place is not recorded.
    using namespace outside::uilibrary;
    IUIFramePainter* painter = nullptr;
    if (FAILED(CoCreateInstance(CLSID_UIFramePainter, nullptr, CLSCTX_INPROC_SERVER,
                                IUIFramePainter::kIID, reinterpret_cast<void**>(&painter))) ||
        !painter)
      return TRUE;
    const CRect inner(kInsetLeft, kInsetTop, w - kInsetRight, h - kInsetBottom);
    painter->Paint(dc, kFramePicture, kFrameFlags, &inner);
    const RECT grip{w - 16, h - 16, w, h};
    painter->Paint(dc, kFrameSizeGrip, kFrameFlags, &grip);
    painter->Release();
    if (marker) {
      PutMarkerLine(cdc, inner.left + 4, inner.right - 4, inner.top + 2);
      PutMarkerLine(cdc, inner.left + 4, inner.right - 4, inner.bottom - 4);
    }
  }
  // Records the window's place after painting; the early return above, taken without a painter,
  // skips this.
  RecordSaved();
  return TRUE;
}

void CScreenPane::PressAt(POINT p) {
  if (!m_pVcd) return;
  int w = 0, h = 0;
  ClientSize(m_hWnd, &w, &h);
  POINT area{};
  // Hot spots are kept in the disc's own picture coordinates, so the client point is converted
  // first; a failed conversion counts as no hot spot.
  if (ToAreaSpace(p, w, h, m_bFullScreen, &area) && m_pVcd->IsOnHotSpot(area)) {
    CPlayItem* item = m_pVcd->GetNextPlayItem(kTransClick, &area);
    if (!item) {
      // A hot spot that leads to no item stops playback, and one that leads to a barred item does
      // nothing. Either way the press is used up and the keypad stays closed.
      Stop();
    } else if (!item->IsCantJumpPlayItem()) {
      CurrentPlay(item);
    }
    return;
  }
  // The limits are inclusive: a framed client area of 400 by 300 accepts x up to 384 and y up to
  // 295. Holding Shift keeps the keypad from opening.
  const int right = m_bFullScreen ? w : w - 16, bottom = m_bFullScreen ? h : h - 5;
  if (p.x >= 0 && p.y >= 0 && p.x <= right && p.y <= bottom && !ShiftHeld() && m_pKeypad) {
    m_pKeypad->ShowAt(p.x, p.y);
    m_pKeypad->EnableReturn(m_pVcd->CanTransit(kTransReturn));
    RedrawAM();
  }
}

void CScreenPane::MoveAt(POINT p) {
  bool hot = false;
  if (m_pVcd) {
    int w = 0, h = 0;
    ClientSize(m_hWnd, &w, &h);
    POINT area{};
    // The same test as in PressAt, so the hot-spot cursor appears exactly where a press would be
    // taken as a hot spot.
    hot = ToAreaSpace(p, w, h, m_bFullScreen, &area) && m_pVcd->IsOnHotSpot(area);
  }
  SetCursor(hot ? m_hHotSpot : m_hArrow);
}

LRESULT CScreenPane::OnMciNotify(WPARAM flags, LPARAM device) {
  OnEndNotice(flags, device);
  return 0;
}

void CScreenPane::OnDestroy() {
  // The player lets go of the window before its handle becomes invalid.
  if (CDgvCtrl* player = Player()) player->DgvWindow(nullptr);
  CWnd::Default();
}

void CScreenPane::OnSize(UINT, int, int) {
  // Off while StretchDialog, ShrinkDialog, OnDefSize or OnMaximize change the size; those methods
  // do their own layout.
  if (m_bLayoutReady) {
    RecordSaved();
    // With Shift held the earlier shape is kept, so m_rcAspect remains the reference for
    // ApplySizing during the drag.
    if (!ShiftHeld()) m_rcAspect = m_rcSaved;
    RedrawDialog();
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  CWnd::Default();
}

void CScreenPane::OnMove(int, int) {
  if (m_bLayoutReady) {
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    // Only shifts the saved rectangle; its size, which excludes the panel, stays untouched.
    m_rcSaved.OffsetRect(w.left - m_rcSaved.left, w.top - m_rcSaved.top);
  }
  RedrawAM();
  CWnd::Default();
}

void CScreenPane::OnSizing(UINT, RECT* rect) {
  screenpane::ApplySizing(rect, ShiftHeld(), m_rcAspect, m_bPanelOpen);
}

void CScreenPane::OnGetMinMaxInfo(MINMAXINFO* info) {
  moviepane::SetTrackingLimits(info, 202, m_bPanelOpen ? 66 : 42);
}

// The window's own edges and grip; in full screen, or elsewhere, the default's answer.
LRESULT CScreenPane::OnNcHitTest(CPoint point) {
  // 0 stands for no special part of the window, and the default hit test then decides.
  const LRESULT hit = m_bFullScreen ? 0 : HitTest(point, m_rcSaved, m_bPanelOpen);
  return hit ? hit : CWnd::Default();
}

LRESULT CScreenPane::OnDisplayChange(WPARAM, LPARAM) {
  RecordSaved();
  return 1;
}

BOOL CScreenPane::OnEraseBkgnd(CDC* dc) { return PaintBackground(dc->m_hDC); }

void CScreenPane::OnTimer(UINT_PTR id) {
  // Other timers on this window are left to the default processing.
  if (id == static_cast<UINT_PTR>(kTimer))
    OnTick();
  else
    CWnd::Default();
}

void CScreenPane::OnLButtonDown(UINT, CPoint point) {
  PressAt(point);
  CWnd::Default();
}

void CScreenPane::OnMouseMove(UINT, CPoint point) {
  MoveAt(point);
  CWnd::Default();
}

// A double click on the picture fills the screen.
void CScreenPane::OnLButtonDblClk(UINT, CPoint point) {
  if (m_pVcd) {
    int w = 0, h = 0;
    ClientSize(m_hWnd, &w, &h);
    // Leaves out the panel, and in the framed window the margins as well, so a double click on the
    // controls' strip does not switch to full screen. The area is the same one AntiPinkBack
    // blackens.
    CRect area(0, 0, w, m_bPanelOpen ? h - kPanelHeight : h);
    if (!m_bFullScreen) area = CRect(16, 14, area.right - 16, area.bottom - 43);
    if (area.PtInRect(point)) OnMaximize();
  }
  CWnd::Default();
}

// The numeric pad's digits enter a number (and go on as usual); other keys end here.
void CScreenPane::OnKeyDown(UINT key, UINT, UINT) {
  // With Num Lock off the pad sends arrow and editing keys instead, so those presses do not enter
  // digits.
  if (key >= kVkNumpad0 && key <= kVkNumpad9) {
    OnNumberKey(static_cast<int>(key - kVkNumpad0));
    CWnd::Default();
  }
}

void CScreenPane::OnContextMenu(CWnd*, CPoint at) {
  // Both coordinates are -1 when the menu was asked for by keyboard; a point just inside the
  // client area is used instead.
  if (at.x == -1 && at.y == -1) {
    at = CPoint(5, 5);
    ::ClientToScreen(m_hWnd, &at);
  }
  ShowMenu(0, at);
}

// Maximising fills the screen; the default processing follows.
void CScreenPane::OnSysCommand(UINT id, LPARAM) {
  const UINT command = id & 0xFFF0;
  if (command >= SC_MAXIMIZE && command <= SC_MAXIMIZE + 15) OnMaximize();
  CWnd::Default();
}

void CScreenPane::OnActivate(UINT state, CWnd*, BOOL) {
  // The marker can have been given up to another window through OnMarkerReleaseRequest, so it is
  // asked for again when this window becomes active.
  if (state != WA_INACTIVE && m_bMarkerWanted) AskForMarker();
  CWnd::Default();
}

LRESULT CScreenPane::OnMarkerReleaseRequest(WPARAM, LPARAM) {
  // Gives the mutex up; the repaint that follows then removes the marker lines.
  if (m_pMarker) m_pMarker->ReleaseMarkerMutex();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return 0;
}

// The effect window's choice; a still picture shows it at once.
LRESULT CScreenPane::OnEffectOperationMessage(WPARAM effect, LPARAM value) {
  if (CDgvCtrl* player = Player()) {
    player->OnEffectOperation(effect, value);
    const int status = StatusCode();
    if (status == 3 || status == 4) {
      // As in UpdateVideoWindow, stopping and pausing again redraws a picture that is not moving.
      // m_pVcd is set here, because a player was found through it.
      m_pVcd->AMStop();
      m_pVcd->AMPause();
    }
  }
  return 0;
}

LRESULT CScreenPane::OnEffectOffMessage(WPARAM effect, LPARAM value) {
  if (CDgvCtrl* player = Player()) player->OnEffectOff(effect, value);
  return 0;
}
