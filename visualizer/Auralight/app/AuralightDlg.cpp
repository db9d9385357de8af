/*
 * Runs the visualizer's main window from the command line to shutdown. OnInitDialog loads the
 * settings, prepares four layers and starts sound capture; a posted start-up message then
 * publishes the window handle and starts the render thread. That thread works on m_params and the
 * layers, so handlers that change the mode, the skin or the settings call StopRender first and
 * StartRender afterwards. Switching to or from full screen takes two steps, ToggleFullScreen and
 * then a timer, with m_nSwitching refusing another switch in between.
 */
#include "AuralightDlg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AuralightMenus.h"
#include "AuralightResources.h"
#include "common/SingleInstance.h"
#include "platform/classlib/menu.h"
#include "platform/com/com.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/kernel.h"
#include "platform/random.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"

namespace auralight {

namespace {

// The visualizer window: the picture area inside a black frame, the MENU button and its
// label; placed in pixels at start-up.
DialogTemplate MainTemplate() {
  DialogTemplate t;
  t.caption = "Auralight";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
            WS_VISIBLE;
  t.cx = 220;
  t.cy = 180;
  t.items = {
      {kFrameId, "Static", "", SS_LEFT, 0, 2, 2, 200, 160},
      {kPictureId, "Static", "", SS_LEFT, 0, 4, 4, 196, 156},
      {kMenuButtonId, "Button", "MENU", BS_PUSHBUTTON, 0, 2, 164, 12, 12},
      {kLabelId, "Static", "MENU", SS_LEFT, 0, 16, 164, 40, 12},
  };
  return t;
}

constexpr UINT_PTR kEnterFullScreenTimer = 1234, kLeaveFullScreenTimer = 1235;
// Windows uses the low four bits of a system command itself, so the id has to be a multiple of 16
// to survive the 0xFFF0 mask in OnSysCommand.
constexpr UINT kAboutSystemCommand = 16;
// Removed on entering full screen and put back by ToggleFullScreen and OnClose, which have to use
// the same set.
constexpr DWORD kWindowModeStyles = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX;

DialogTemplate AboutTemplate() {
  DialogTemplate t;
  t.caption = String(kAboutCaptionString);
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 180;
  t.cy = 58;
  // "#128" names the icon by its resource number, looked up in the module that OnAbout makes
  // current.
  t.items = {{-1, "Static", "#128", SS_ICON, 0, 8, 8, 21, 20},
             {-1, "Static", "Auralight Version 1.0", SS_LEFT, 0, 36, 10, 136, 8},
             {-1, "Static", "Music visualizer", SS_LEFT, 0, 36, 24, 136, 8},
             {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 123, 38, 50, 14}};
  return t;
}

// Takes edges, not a width and height, and skips a control that does not exist.
void SetRect(HWND window, int id, int left, int top, int right, int bottom) {
  if (HWND item = ::GetDlgItem(window, id))
    ::MoveWindow(item, left, top, right - left, bottom - top, TRUE);
}

}  // namespace

// Windows gives the same number for the same string in all programs of a session, which is how the
// bar and the settings utility can reach this window.
Messages::Messages()
    : close(RegisterWindowMessage(visualizer::kAuralightCloseMessage)),
      hwnd(RegisterWindowMessage(visualizer::kAuralightHwndMessage)),
      reload(RegisterWindowMessage(visualizer::kAuralightReloadMessage)) {}

const Messages& messages() {
  static const Messages m;
  return m;
}

// Matches by prefix and case, ignores unknown arguments and skips element 0, the program's name.
// When both size switches are given, the later one wins.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine c;
  auto starts = [](const char* arg, const char* prefix) {
    return std::strncmp(arg, prefix, std::strlen(prefix)) == 0;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (starts(arg, "/hWnd")) {
      // the rest of the argument, in decimal, with nothing before it
      const char* digits = arg + 5;
      char* end = nullptr;
      errno = 0;
      const unsigned long v = std::strtoul(digits, &end, 10);
      // strtoul alone would accept leading blanks or a sign, hence the test of the first
      // character: "/hWnd-1" is refused. The upper limit matters where unsigned long has 64 bits,
      // since 4294967296 parses there but does not fit a DWORD. Characters after the digits are
      // ignored, so "/hWnd12x" gives 12.
      if (*digits >= '0' && *digits <= '9' && errno == 0 && v <= 0xFFFFFFFFul) c.bar = DWORD(v);
    } else if (starts(arg, "/RNDOFF")) {
      c.randomOff = true;
    } else if (starts(arg, "/MAXIMIZE")) {
      c.maximize = 1;
    } else if (starts(arg, "/MINIMIZE")) {
      c.maximize = 0;
    }
  }
  return c;
}

// Maximize and restore share one handler because it toggles on m_bFullScreen.
BEGIN_MESSAGE_MAP(CAuralightDlg, CDialog)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(visualizer::kAuralightReloadMessage),
                      &CAuralightDlg::OnReloadSettings)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(visualizer::kAuralightHwndMessage),
                      &CAuralightDlg::OnBarWindow)
ON_MESSAGE(kStartUpMessage, &CAuralightDlg::OnStartUp)
ON_MESSAGE(MM_WIM_DATA, &CAuralightDlg::OnWaveData)
ON_WM_POWERBROADCAST()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_TIMER()
ON_WM_SYSCOMMAND()
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_HELP, &CAuralightDlg::OnHelp)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_SIZING()
ON_WM_NCHITTEST()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_COMMAND(kCmdMaximize, &CAuralightDlg::OnFullScreen)
ON_COMMAND(kCmdRestore, &CAuralightDlg::OnFullScreen)
ON_COMMAND(kCmdSettings, &CAuralightDlg::OnSettings)
ON_COMMAND(kCmdHelp, &CAuralightDlg::OnHelpCommand)
ON_COMMAND(kCmdAbout, &CAuralightDlg::OnAbout)
ON_COMMAND(kCmdExit, &CAuralightDlg::OnExit)
ON_COMMAND(kCmdRandom, &CAuralightDlg::OnRandom)
ON_COMMAND(kMenuButtonId, &CAuralightDlg::OnMenuButton)
ON_COMMAND_RANGE(kCmdFirstSkin, kCmdLastSkin, &CAuralightDlg::OnSkin)
END_MESSAGE_MAP()

CAuralightDlg::CAuralightDlg(const CommandLine& command)
    : CDialog(MainTemplate()),
      m_command(command),
      m_hBar(DwordToHandle(command.bar)),
      m_graphic(std::make_unique<CGraphicLayer>(LoadPainterSettings())) {}

// Destroying a std::thread that is still joinable would end the program, so the thread is joined
// here on any path that left it running.
CAuralightDlg::~CAuralightDlg() { StopRender(); }

// Copies the settings into the parameters the render thread uses, so call it only while that
// thread is stopped. bRandomSwitch is not touched; the two callers set it themselves afterwards.
void CAuralightDlg::ApplySettings() {
  RenderParams& p = m_params;
  p.nMode = m_settings.nMode;
  p.nDrawLayer = m_settings.nDrawLayer;
  p.nImageWidth = m_settings.nImageWidth;
  p.nImageHeight = m_settings.nImageHeight;
  p.nTriggerFreqIndexMin = m_settings.nTriggerFreqIndexMin;
  p.nTriggerFreqIndexMax = m_settings.nTriggerFreqIndexMax;
  p.dTriggerThreshold = m_settings.TriggerThreshold();
  p.dTriggerDifference = m_settings.TriggerDifference();
  LayerParams& lp = p.layer;
  lp.bCrossFade = m_settings.bCrossFade;
  lp.nCrossFadeInterval = m_settings.nCrossFadeInterval;
  lp.bMixTwoImage = m_settings.bMixTwoImage;
  lp.bChangeColorKind = m_settings.bChangeColorKind;
  lp.nChangeColorKind = m_settings.nChangeColorKind;
  lp.bRotateAnglePerFrame = m_settings.bRotateAnglePerFrame;
  lp.nRotateAnglePerFrame = m_settings.nRotateAnglePerFrame;
  lp.bZoom = m_settings.bZoom;
  lp.zoomRect = m_settings.zoomRect;
  lp.nZoomPercentage = m_settings.nZoomPercentage;
  lp.bMoveImage = m_settings.bMoveImage;
  lp.nMoveImage = m_settings.nMoveImage;
  lp.nAnalyzerType = m_settings.nAnalyzerType;
  lp.nGraphicRotateAnglePerFrame = m_settings.nGraphicRotateAnglePerFrame;
  lp.nZoomIndex = m_settings.nZoomIndex;
  lp.nAveragePixel = m_settings.nAveragePixel;
  // Dividing by 255.0 keeps the fraction: a stored 245 gives a factor of about 0.96.
  lp.fadeFactor = m_settings.nDecreaseIntensityPerFrame / 255.0;
}

void CAuralightDlg::Layout() {
  // The picture is 327 - 7 = 320 wide and 249 - 9 = 240 high. Resize repeats these numbers with an
  // offset added, so change both together.
  SetRect(m_hWnd, kPictureId, 7, 9, 327, 249);
  SetRect(m_hWnd, kFrameId, 3, 4, 331, 254);
  SetRect(m_hWnd, kMenuButtonId, 3, 257, 23, 277);
  ::SetWindowText(::GetDlgItem(m_hWnd, kMenuButtonId), "");
  SetRect(m_hWnd, kLabelId, 27, 257, 27 + 40, 277);
  ::SetWindowText(::GetDlgItem(m_hWnd, kLabelId), String(kMenuLabelString).c_str());
  ::SetWindowText(m_hWnd, String(kTitleString).c_str());
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  ::MoveWindow(m_hWnd, r.left, r.top, 341, 305, TRUE);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // Resize and OnSizing measure growth from these two sizes, and OnGetMinMaxInfo uses the first as
  // the minimum. They are set after the move, so the size message it causes still finds
  // m_startClient empty and is ignored.
  m_startSize = {341, 305};
  m_startClient = {client.right, client.bottom};
}

void CAuralightDlg::OnSize(UINT, int width, int height) {
  Resize(width, height);
  Default();
}

void CAuralightDlg::Resize(int width, int height) {
  if (m_startClient.cx == 0) return;  // before the start-up layout
  // the window's state tells the kind of change (the size message may not carry it)
  if (::IsIconic(m_hWnd)) return;
  const bool maximized = ::IsZoomed(m_hWnd) != FALSE;
  for (int id : {kFrameId, kMenuButtonId, kLabelId})
    ::ShowWindow(::GetDlgItem(m_hWnd, id), maximized ? SW_HIDE : SW_SHOW);
  if (maximized) {
    SetRect(m_hWnd, kPictureId, 0, 0, width, height);
    return;
  }
  // the picture and its frame grow with the client area; the button and label keep to
  // the bottom edge
  const int dx = width - m_startClient.cx, dy = height - m_startClient.cy;
  // The top left stays put while the other edges move by the growth. A client area 100 wider and
  // 75 higher gives a picture of 420 x 315, still 4:3.
  SetRect(m_hWnd, kPictureId, 7, 9, 327 + dx, 249 + dy);
  SetRect(m_hWnd, kFrameId, 3, 4, 331 + dx, 254 + dy);
  SetRect(m_hWnd, kMenuButtonId, 3, 257 + dy, 23, 277 + dy);
  SetRect(m_hWnd, kLabelId, 27, 257 + dy, 27 + 40, 277 + dy);
}

BOOL CAuralightDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string about = String(kAboutItemString);
  CMenu* system = GetSystemMenu(FALSE);
  if (system && !about.empty()) {
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, kAboutSystemCommand, about.c_str());
  }
  m_icon.Set(m_hWnd, kModule, kIconId);
  m_params.nMode = 0;
  m_params.layer.pictureTrigger = m_params.layer.imageTrigger = 0;
  LoadSettings(m_settings, platform::random());
  ApplySettings();
  m_params.bRandomSwitch = m_command.randomOff ? 0 : 1;
  // The command line overrides the stored choice; a negative value leaves it alone. OnStartUp acts
  // on the result.
  if (m_command.maximize >= 0) m_settings.WindowMaximize = m_command.maximize;
  Layout();

  m_skins = BuildSkinList(m_settings.SkinFolder, m_settings.nLayer3Index, m_settings.nMode);
  // ApplySettings copied nMode before the skin list was built; this takes the value as it stands
  // afterwards.
  m_params.nMode = m_settings.nMode;
  m_picture.Init(m_settings.nImageWidth, m_settings.nImageHeight, m_settings.PictureFolder, 256);
  m_image.Init(m_settings.nImageWidth, m_settings.nImageHeight, m_settings.ImageFolder, 256);
  m_graphic->Init(m_settings.nImageWidth, m_settings.nImageHeight, nullptr, 256);
  // The skin layer has a fixed size, whatever image size is set for the other three.
  m_skin.Init(320, 240, m_skins.basePath, 256);

  // Unsigned 8-bit sound rests at 128, not 0, so the buffer holds silence until the first
  // recording arrives.
  const std::vector<unsigned char> silence(SampleArea::kSize, 128);
  g_SampleBuffer.Write(silence.data(), silence.size());

  // the voice-command program holds the sound input: say so and end
  if (HANDLE voice = OpenMutexA(SYNCHRONIZE, FALSE, "KovaVoiceServerMutex")) {
    // Only the existence of the mutex matters, so the handle is closed at once.
    CloseHandle(voice);
    MessageBox(CString::Formatted(String(kVoiceCommandString).c_str(),
                                  String(kVoiceCommandNameString).c_str()),
               nullptr, MB_ICONINFORMATION);
    // Ends before the start-up message is posted, so no render thread starts and no window handle
    // is published.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (m_capture.Start(m_hWnd) != 0) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // StartRender refuses to run without this flag, so it is set before the start-up message can be
  // handled.
  m_bCapturing = true;
  ::PostMessage(m_hWnd, kStartUpMessage, 0, 0);
  if (m_tooltip.Create(this)) {
    m_tooltip.Activate(TRUE);
    m_tooltip.AddTool(GetDlgItem(kMenuButtonId), String(kMenuTipString).c_str());
  }
  return TRUE;
}

BOOL CAuralightDlg::PreTranslateMessage(MSG* msg) {
  // The tooltip sees the message first, because the cases below may consume it.
  if (m_tooltip.m_hWnd) m_tooltip.RelayEvent(msg);
  switch (KeyBeforeDispatch(msg->message, msg->wParam, msg->lParam,
                            (::GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
    case KeyAction::Dispatch: return CDialog::PreTranslateMessage(msg);
    case KeyAction::ForceChange: g_bForceChange = 1; return TRUE;
    case KeyAction::Swallow: return TRUE;
    case KeyAction::ContextMenu: {
      // A key press has no position of its own, so the menu opens at the client area's top left
      // corner, in screen coordinates.
      POINT corner{0, 0};
      ::ClientToScreen(m_hWnd, &corner);
      ShowMenu(true, corner);
      return TRUE;
    }
  }
  return FALSE;
}

// Returns 0 and starts nothing when sound is not being captured or a thread already runs, so
// callers need not check either.
int CAuralightDlg::StartRender() {
  if (!m_bCapturing || g_bRendering) return 0;
  // Set before the thread is created, so the thread cannot start and find the flag still clear.
  g_bRendering = 1;
  m_params.window = m_hWnd;
  // These are plain pointers to members of this window; the thread must be joined before any of
  // them goes away.
  const Layers layers{&m_picture, &m_image, m_graphic.get(), &m_skin};
  m_render = std::thread([this, layers] { RenderThreadProc(&m_params, layers); });
  return 1;
}

// Clears the flag and waits for the thread to end; after that m_params and the layers belong to
// the caller alone. When nothing is rendering it returns at once and leaves m_settings as it is.
int CAuralightDlg::StopRender() {
  if (!g_bRendering) return 1;
  g_bRendering = 0;
  if (m_render.joinable()) m_render.join();
  // Brings the layer choice in m_params back into m_settings, which is what gets saved.
  m_settings.nDrawLayer = m_params.nDrawLayer;
  return 1;
}

void CAuralightDlg::OnClose() {
  StopRender();
  // Records how the window was closed: 1 only from full screen, which makes the next start go back
  // to it through OnStartUp.
  m_settings.WindowMaximize = 0;
  if (m_bFullScreen) {
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE,
                       ::GetWindowLongPtr(m_hWnd, GWL_STYLE) | kWindowModeStyles);
    ::ShowWindow(m_hWnd, SW_RESTORE);
    m_switcher.Restore();
    m_bFullScreen = false;
    m_settings.WindowMaximize = 1;
  }
  // The mode last used for rendering is the one to save. It is read after StopRender, when the
  // thread can no longer change it.
  m_settings.nMode = m_params.nMode;
  SaveOnClose(m_settings);
  EndDialog(IDCANCEL);
}

// Also runs when OnInitDialog gave up early. Writing 0 as the window handle tells the settings
// utility that no visualizer is running.
void CAuralightDlg::OnDestroy() {
  StopRender();
  m_capture.Close();
  if (m_hBar) ::PostMessage(m_hBar, messages().close, 0, 0);
  WriteWindowHandle(0);
  Default();
}

void CAuralightDlg::ToggleFullScreen() {
  // Stays set until OnTimer has finished, so a second double-click during the change does nothing.
  if (m_nSwitching) return;
  StopRender();
  m_nSwitching = 1;
  if (!m_bFullScreen) {
    ::GetWindowRect(m_hWnd, &m_savedRect);
    // The window's rectangle is saved before this call, because a change of screen size can move
    // windows. The rest waits for the timer, so messages caused by the change can be handled
    // first.
    m_switcher.Switch(640, 480);
    ::SetTimer(m_hWnd, kEnterFullScreenTimer, 10, nullptr);
  } else {
    m_switcher.Restore();
    ::SetTimer(m_hWnd, kLeaveFullScreenTimer, 10, nullptr);
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE,
                       ::GetWindowLongPtr(m_hWnd, GWL_STYLE) | kWindowModeStyles);
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

void CAuralightDlg::OnTimer(UINT_PTR id) {
  if (id != kEnterFullScreenTimer && id != kLeaveFullScreenTimer) {
    Default();
    return;
  }
  ::KillTimer(m_hWnd, id);
  // SetTimer repeats until stopped; the KillTimer above makes it fire just once per switch.
  if (id == kEnterFullScreenTimer) {
    ::SetWindowLongPtr(
        m_hWnd, GWL_STYLE,
        ::GetWindowLongPtr(m_hWnd, GWL_STYLE) & ~LONG_PTR(kWindowModeStyles | WS_MINIMIZE));
    // Set before the window is shown, so the paint and erase handlers already leave the drawing to
    // the render thread.
    m_bFullScreen = true;
    ::ShowCursor(FALSE);
    ::ShowWindow(m_hWnd, SW_MAXIMIZE);
    // topmost, over the whole (changed) screen: the window has no frame left to keep
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                   ::GetSystemMetrics(SM_CYSCREEN), 0);
  } else {
    ::ShowWindow(m_hWnd, SW_RESTORE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The rectangle saved on entering is applied after the screen has its old size again.
    const RECT& r = m_savedRect;
    ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ::ShowCursor(TRUE);
    m_bFullScreen = false;
  }
  // Rendering was stopped in ToggleFullScreen and resumes here in both directions; only then is
  // another switch allowed.
  StartRender();
  m_nSwitching = 0;
}

void CAuralightDlg::ShowMenu(bool context, POINT at) {
  const MenuState state{&m_skins, m_params.nMode, m_settings.nLayer3Index, m_bFullScreen};
  HMENU menu = context ? BuildContextMenu(state) : BuildButtonMenu(state);
  // the cursor, hidden in full screen, shows while the menu is open
  if (m_bFullScreen) ::ShowCursor(TRUE);
  ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
  // ShowCursor keeps a count, so the TRUE above needs exactly this one FALSE to hide the cursor
  // again.
  if (m_bFullScreen) ::ShowCursor(FALSE);
  ::DestroyMenu(menu);
}

void CAuralightDlg::ShowSkin(int index) {
  m_settings.nLayer3Index = index;
  // A negative index becomes a huge size_t, so one comparison covers both ends. The index itself
  // has already been stored, but mode and picture stay as they were.
  if (size_t(index) >= m_skins.names.size()) return;
  m_settings.nMode = 1;
  m_skins.basePath = m_settings.SkinFolder + "\\" + m_skins.names[size_t(index)];
  // The thread draws from m_skin, so it must have ended before Init loads the new one.
  StopRender();
  m_params.nMode = 1;
  m_skin.Init(320, 240, m_skins.basePath, 256);
  StartRender();
}

void CAuralightDlg::OnSettings() {
  // the window as the settings dialog sees it
  struct Host final : ISettingsHost {
    CAuralightDlg& d;
    explicit Host(CAuralightDlg& dlg) : d(dlg) {}
    void StopRender() override { d.StopRender(); }
    void StartRender() override { d.StartRender(); }
    int OpenPictureFolder(const CString& f) override { return d.m_picture.OpenFolder(f); }
    int OpenImageFolder(const CString& f) override { return d.m_image.OpenFolder(f); }
  } host(*this);
  // The host object lives on this stack frame, which is enough because the dialog is modal. While
  // it is open, m_nSettingsOpen makes OnHelp choose the settings topic.
  RunSettings(this, m_settings, host, m_nSettingsOpen,
              [](CSettingsDlg& dlg) { return dlg.DoModal(); });
}

void CAuralightDlg::OnAbout() {
  platform::res::ModuleScope own(kModule);  // the box's icon is the program's
  CDialog(AboutTemplate(), m_hWnd).DoModal();
}

void CAuralightDlg::OnPaint() {
  if (m_bFullScreen) {
    Default();  // the render thread draws the whole window
    return;
  }
  // A minimized window shows only its icon, and nothing more is painted then.
  if (m_icon.PaintIfMinimized(m_hWnd)) return;
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // the UI library's size grip in the corner by which the window is resized
  using namespace outside::uilibrary;
  IUIFramePainter* painter = nullptr;
  // If the library cannot supply the painter, the window is painted without the grip and can still
  // be resized.
  if (SUCCEEDED(CoCreateInstance(CLSID_UIFramePainter, nullptr, CLSCTX_INPROC_SERVER,
                                 IUIFramePainter::kIID, reinterpret_cast<void**>(&painter))) &&
      painter) {
    const RECT grip{client.right - 16, client.bottom - 16, client.right, client.bottom};
    painter->Paint(dc, kFrameSizeGrip, kFrameFlags, &grip);
    painter->Release();
  }
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CAuralightDlg::OnReloadSettings(WPARAM, LPARAM) {
  // Has to come before LoadSettings: StopRender writes the old nDrawLayer into m_settings and
  // would otherwise overwrite the value just loaded.
  StopRender();
  LoadSettings(m_settings, platform::random());
  ApplySettings();
  // A reload ends random switching, even when the program was started with it on.
  m_params.bRandomSwitch = 0;
  StartRender();
  return 0;
}

LRESULT CAuralightDlg::OnBarWindow(WPARAM bar, LPARAM) {
  // Replaces the handle given on the command line; OnDestroy sends its closing message to this
  // window.
  m_hBar = DwordToHandle(DWORD(bar));
  return 0;
}

LRESULT CAuralightDlg::OnStartUp(WPARAM, LPARAM) {
  // Published only now, when capture has succeeded and the message loop is running to receive what
  // others post.
  WriteWindowHandle(HandleToDword(m_hWnd));
  StartRender();
  if (m_settings.WindowMaximize == 1) ToggleFullScreen();
  return 0;
}

LRESULT CAuralightDlg::OnWaveData(WPARAM, LPARAM header) {
  // For this message lparam points to the finished wave header; its sound goes straight into the
  // area that Fill hands out.
  g_SampleBuffer.Fill([&](unsigned char* area) {
    m_capture.Receive(m_hWnd, reinterpret_cast<WAVEHDR*>(header), area);
  });
  m_capture.DrainWaiting(m_hWnd);
  return 0;
}

// Recording and drawing stop before the machine sleeps and start again when it wakes.
UINT CAuralightDlg::OnPowerBroadcast(UINT event, LPARAM) {
  if (event == PBT_APMSUSPEND) {
    StopRender();
    m_capture.Close();
    m_bCapturing = false;
    MSG dropped;
    // Wave messages still queued refer to the recording just closed; they are thrown away so that
    // OnWaveData does not handle them after waking.
    while (PeekMessage(&dropped, m_hWnd, MM_WIM_DATA, MM_WIM_DATA, PM_REMOVE)) {
    }
  } else if (event == PBT_APMRESUMESUSPEND) {
    // If recording cannot start again the flag stays false, and StartRender then does nothing.
    m_bCapturing = m_capture.Start(m_hWnd) == 0;
    StartRender();
  }
  return TRUE;
}

void CAuralightDlg::OnLButtonDown(UINT, CPoint) { g_bForceChange = 1; }

void CAuralightDlg::OnLButtonDblClk(UINT, CPoint) { ToggleFullScreen(); }

void CAuralightDlg::OnSysCommand(UINT id, LPARAM) {
  // The low four bits are masked off because Windows uses them itself. Maximizing, from the
  // caption button or the system menu, becomes the switch to full screen.
  if ((id & 0xFFF0) == SC_MAXIMIZE) {
    ToggleFullScreen();
    return;
  }
  if ((id & 0xFFF0) == kAboutSystemCommand) {
    OnAbout();
    return;
  }
  Default();
}

void CAuralightDlg::OnContextMenu(CWnd*, CPoint at) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  POINT inside = at;
  ::ScreenToClient(m_hWnd, &inside);
  // A right click on the caption or border lies outside the client area and opens no menu.
  if (::PtInRect(&client, inside)) ShowMenu(true, at);
}

LRESULT CAuralightDlg::OnHelp(WPARAM, LPARAM) {
  ShowHelp(m_hWnd, m_settings.HelpPath,
           m_nSettingsOpen ? m_settings.HelpTopicSettings : m_settings.HelpTopic);
  return TRUE;
}

void CAuralightDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  // The start-up size is also the smallest; before Layout has run, the system's own minimum
  // applies.
  if (m_startSize.cx) info->ptMinTrackSize = {m_startSize.cx, m_startSize.cy};
}

// The picture keeps 4:3 while the window is dragged by its corner.
void CAuralightDlg::OnSizing(UINT, RECT* r) {
  // Only the width beyond the start-up size is scaled, since borders, caption and button row do
  // not grow. A width of 441 gives 0.75 * (441 - 341) = 75 extra, so the height is 305 + 75 = 380.
  if (m_startSize.cx)
    r->bottom = r->top + LONG(0.75 * double(r->right - r->left - m_startSize.cx)) + m_startSize.cy;
}

// Only the bottom-right corner resizes.
LRESULT CAuralightDlg::OnNcHitTest(CPoint) {
  const LRESULT hit = Default();
  // HTLEFT to HTBOTTOMLEFT are the codes 10 to 16, the borders and corners other than the bottom
  // right one, 17. Reporting them as client area keeps a drag there from resizing. A dialog passes
  // its result through DWLP_MSGRESULT, so the value is stored as well as returned.
  if (hit >= HTLEFT && hit <= HTBOTTOMLEFT && hit != HTBOTTOMRIGHT) {
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, HTCLIENT);
    return HTCLIENT;
  }
  return hit;
}

// In full screen the render thread draws the whole window.
BOOL CAuralightDlg::OnEraseBkgnd(CDC*) {
  // TRUE says the background is done, which avoids a flash of the dialog colour between frames.
  if (m_bFullScreen) return TRUE;
  return static_cast<BOOL>(Default());
}

void CAuralightDlg::OnFullScreen() { ToggleFullScreen(); }

void CAuralightDlg::OnHelpCommand() { ShowHelp(m_hWnd, m_settings.HelpPath, m_settings.HelpTopic); }

// Posted rather than called, so the menu command finishes first; closing then goes through
// OnClose, which saves the settings.
void CAuralightDlg::OnExit() { ::PostMessage(m_hWnd, WM_CLOSE, 0, 0); }

void CAuralightDlg::OnRandom() {
  StopRender();
  // Both copies change: the render thread uses m_params, while ShowMenu, the settings dialog and
  // saving work with one or the other.
  m_params.nMode = m_settings.nMode = 0;
  StartRender();
}

void CAuralightDlg::OnMenuButton() {
  RECT r;
  ::GetWindowRect(::GetDlgItem(m_hWnd, kMenuButtonId), &r);
  ShowMenu(false, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void CAuralightDlg::OnSkin(UINT id) { ShowSkin(int(id - kCmdFirstSkin)); }

BOOL CAuralightApp::InitInstance() {
  // Held until this function returns, so a second copy is turned away for as long as the dialog
  // runs.
  const CSingleInstance instance(kMutexName);
  if (!instance.First()) return FALSE;  // another copy runs: end without a word
  CoInitialize(nullptr);
  GreetUILibrary("Orvex");  // nothing depends on its answer
  {
    // The inner block destroys the dialog before CoUninitialize. The pointers refer to the strings
    // in m_args, which must not change while they are parsed.
    std::vector<char*> argv;
    for (std::string& a : m_args) argv.push_back(a.data());
    CAuralightDlg dlg(auralight::ParseCommandLine(int(argv.size()), argv.data()));
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  CoUninitialize();
  // The dialog has already run to its end, so FALSE tells the framework not to start a message
  // loop.
  return FALSE;
}

}  // namespace auralight
