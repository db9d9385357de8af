/*
 * Records sound on the user-interface thread and turns it into pictures on a second thread that
 * draws into another program's window. Captured buffers arrive as window messages and are received
 * into samples_; ThreadMain converts them, transforms them and hands the result to the view.
 * Settings are read at startup and again when a registered message asks for it, so the messages
 * carry no colours or modes themselves. samples_lock_ guards the samples and view_lock_ the view,
 * while analysis_ belongs to the drawing thread alone. Neither lock may be held when StopThread is
 * called, because it waits for a thread that takes both.
 */
#include "BandMeterDlg.h"

#include <cstring>
#include <mutex>
#include <string>

#include "common/RegistryKey.h"
#include "platform/classlib/menu.h"
#include "platform/clock.h"
#include "platform/controls/button.h"
#include "platform/controls/static.h"
#include "platform/resources.h"

namespace bandmeter {

namespace {

// Builds a new key object on each call, so no setting is cached here and a later read sees what
// the bar has written since.
CRegistryKey Settings(const char* section) {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, section);
}

// The fallback goes in as the starting value and comes back if the read does not replace it.
DWORD ReadDword(const char* name, DWORD fallback) {
  DWORD v = fallback;
  Settings(kSection).ReadDword(name, v);
  return v;
}

// The low four bits must stay clear, because OnSysCommand masks them off before comparing.
constexpr UINT kAboutCommand = 0x10;
// How often the analyzer looks whether the bar and the window it draws into still exist:
// a bar that was killed tells nobody.
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchPeriodMs = 500;

DialogTemplate AboutTemplate() {
  DialogTemplate t;
  t.caption = "About BandMeter";
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 180;
  t.cy = 44;
  // "#128" names the icon by number and has to agree with kIconId.
  t.items = {{-1, "Static", "#128", SS_ICON, 0, 8, 8, 21, 20},
             {-1, "Static", "BandMeter Version 1.0", SS_LEFT, 0, 36, 12, 80, 8},
             {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 123, 10, 50, 14}};
  return t;
}

// A dialog that is never shown: no visible style, no size.
DialogTemplate HiddenTemplate() {
  DialogTemplate t;
  t.caption = "BandMeter";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  return t;
}

}  // namespace

// Windows gives the same number for the same string to every program in the session, which is how
// both sides agree on these messages without fixed values.
Messages::Messages()
    : hwnd(RegisterWindowMessage(visualizer::kBandMeterHwndMessage)),
      drawing_stopped(RegisterWindowMessage(visualizer::kBandMeterDrawingStoppedMessage)),
      quit(RegisterWindowMessage(visualizer::kBandMeterQuitMessage)),
      display_mode(RegisterWindowMessage(visualizer::kBandMeterDisplayModeMessage)),
      change_colour(RegisterWindowMessage(visualizer::kBandMeterColourMessage)),
      change_bk_colour(RegisterWindowMessage(visualizer::kBandMeterBackColourMessage)),
      quit_request(RegisterWindowMessage(visualizer::kBandMeterQuitRequestMessage)),
      retarget(RegisterWindowMessage(visualizer::kBandMeterRetargetMessage)) {}

// Registers the messages on the first call and hands out the same set afterwards.
const Messages& messages() {
  static const Messages m;
  return m;
}

BEGIN_MESSAGE_MAP(CBandMeterDlg, CDialog)
ON_MESSAGE(kCaptureMessage, &CBandMeterDlg::OnCapture)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(visualizer::kBandMeterRetargetMessage),
                      &CBandMeterDlg::OnRetarget)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(visualizer::kBandMeterDisplayModeMessage),
                      &CBandMeterDlg::OnDisplayMode)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(visualizer::kBandMeterColourMessage),
                      &CBandMeterDlg::OnColourChange)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(visualizer::kBandMeterBackColourMessage),
                      &CBandMeterDlg::OnBackColourChange)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(visualizer::kBandMeterQuitRequestMessage),
                      &CBandMeterDlg::OnQuitRequest)
ON_WM_WINDOWPOSCHANGING()
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_POWERBROADCAST()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CBandMeterDlg::CBandMeterDlg(HWND target) : CDialog(HiddenTemplate()), m_hTarget(target) {}

// Covers a thread still running when the object goes, since destroying a joinable std::thread ends
// the program. After OnDestroy has stopped it, this does nothing.
CBandMeterDlg::~CBandMeterDlg() { StopThread(); }

HWND CBandMeterDlg::ReadBarWindow() {
  DWORD bar = 0;
  Settings(kBarSection).ReadDword("hWnd", bar);
  return DwordToHandle(bar);
}

BOOL CBandMeterDlg::OnInitDialog() {
  const std::string about = platform::res::find_string(kModule, kAboutItemString).value_or("");
  // Without the text there is no About item, and no stray separator either.
  if (CMenu* system = GetSystemMenu(FALSE); system && !about.empty()) {
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, kAboutCommand, about.c_str());
  }
  m_icon.Set(m_hWnd, kModule, kIconId);
  Settings(kSection).WriteDword("hWnd", HandleToDword(m_hWnd));
  m_hBar = ReadBarWindow();
  // Without the bar there is nothing to draw for; the steps below still run and the
  // program then shuts down.
  if (!m_hBar) EndDialog(-1);
  ::PostMessage(m_hBar, messages().hwnd, HandleToDword(m_hWnd), 0);
  ::SetTimer(m_hWnd, kWatchTimer, kWatchPeriodMs, nullptr);

  // Target, mode and colours are set before StartThread, so the first picture already uses them.
  SetViewTarget();
  ReadMode();
  ReadColours();

  DWORD show_errors = 0;
  if (Settings(kSection).ReadDword("ErrorMessage", show_errors))
    m_capture.m_bShowErrors = static_cast<int>(show_errors);
  {
    std::lock_guard g(samples_lock_);
    // 128 is the midpoint of unsigned 8-bit sound; Convert subtracts it, so these samples become
    // exactly 0.
    std::fill(samples_.begin(), samples_.end(), 128);
  }
  // Without a capture no thread runs until a retarget or a colour change starts one; it
  // then draws silence.
  if (m_capture.Start(m_hWnd) != 0) return TRUE;
  StartThread();
  return TRUE;
}

void CBandMeterDlg::SetViewTarget() {
  const int w = static_cast<int>(ReadDword("ViewWidth", 280));
  const int h = static_cast<int>(ReadDword("ViewHeight", 72));
  std::lock_guard g(view_lock_);
  view_.SetTarget(m_hTarget, 0, 0, w, h);
}

void CBandMeterDlg::ReadMode() {
  const int mode = static_cast<int>(ReadDword("CurrentAnalyzerViewMode", CAnalyzerView::kLevel));
  std::lock_guard g(view_lock_);
  view_.SetMode(mode);
}

// Each colour missing from the settings leaves the view's present one in place. The lock is held
// over the whole table, so no picture mixes old and new colours.
void CBandMeterDlg::ReadColours() {
  struct Colour {
    const char* name;
    void (CAnalyzerView::*set)(COLORREF);
  } static const kColours[] = {
      {"BackgroundColor", &CAnalyzerView::SetBackgroundColor},
      {"WaveLeftColor", &CAnalyzerView::SetWaveLeftColor},
      {"WaveRightColor", &CAnalyzerView::SetWaveRightColor},
      {"WaveBackColor", &CAnalyzerView::SetWaveBackColor},
      {"LevelColor", &CAnalyzerView::SetLevelColor},
      {"LevelBackColor", &CAnalyzerView::SetLevelBackColor},
      {"LevelTopColor", &CAnalyzerView::SetLevelTopColor},
      {"SpectrumColor", &CAnalyzerView::SetSpectrumColor},
      {"SpectrumTopColor", &CAnalyzerView::SetSpectrumTopColor},
  };
  CRegistryKey settings = Settings(kSection);
  std::lock_guard g(view_lock_);
  for (const Colour& c : kColours) {
    DWORD v = 0;
    if (settings.ReadDword(c.name, v)) (view_.*c.set)(v);
  }
}

void CBandMeterDlg::StartThread() {
  if (running_) return;
  running_ = true;
  thread_ = std::thread([this] { ThreadMain(); });
}

// Clears the flag, then waits for the loop to notice it, which takes at most the rest of one pass
// including its 20 ms sleep. Afterwards the view can be changed without a lock until StartThread
// is called.
void CBandMeterDlg::StopThread() {
  if (!running_) return;
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

void CBandMeterDlg::ThreadMain() {
  while (running_) {
    platform::clock().sleep_ms(20);
    {
      // Convert takes its own copy of the channels, so the slower transform runs without holding
      // up OnCapture.
      std::lock_guard g(samples_lock_);
      analysis_.Convert(samples_.data());
    }
    analysis_.Transform();
    std::lock_guard g(view_lock_);
    analysis_.UpdatePeaks();
    view_.Draw(analysis_.peaks(), analysis_.left(), analysis_.right(), kPoints);
  }
}

// Stops drawing before anything changes, then looks the bar up again, as it may have a new window
// by now. A null target leaves the thread stopped but the program running, ready for a later
// retarget.
void CBandMeterDlg::Retarget(HWND target) {
  StopThread();
  m_hTarget = target;
  m_hBar = ReadBarWindow();
  if (!m_hBar) {
    EndDialog(-1);
    return;
  }
  ::PostMessage(m_hBar, messages().hwnd, HandleToDword(m_hWnd), 0);
  SetViewTarget();
  if (!m_hTarget)
    ::PostMessage(m_hBar, messages().drawing_stopped, 0, 0);
  else
    StartThread();
}

void CBandMeterDlg::OnTimer(UINT_PTR id) {
  // A null handle is not a lost window: with m_hTarget null the analyzer is only paused and must
  // not end here.
  if (id != kWatchTimer) {
    Default();
    return;
  }
  // The bar went without a word (it was killed, or crashed): nothing is left to draw for.
  if ((m_hBar && !::IsWindow(m_hBar)) || (m_hTarget && !::IsWindow(m_hTarget))) EndDialog(0);
}

// The target is cleared first, so a pass still under way finds no window to draw into. That lock
// is released before StopThread, or the thread could wait for it while being joined.
void CBandMeterDlg::OnDestroy() {
  ::KillTimer(m_hWnd, kWatchTimer);
  {
    std::lock_guard g(view_lock_);
    view_.SetTarget(nullptr, 0, 0, 0, 0);
  }
  StopThread();
  m_capture.Close();
  ::PostMessage(m_hBar, messages().quit, 0, 0);
  Default();
}

LRESULT CBandMeterDlg::OnCapture(WPARAM, LPARAM header) {
  {
    std::lock_guard g(samples_lock_);
    m_capture.Receive(m_hWnd, reinterpret_cast<WAVEHDR*>(header), samples_.data());
  }
  m_capture.DrainWaiting(m_hWnd);
  return 0;
}

LRESULT CBandMeterDlg::OnRetarget(WPARAM target, LPARAM) {
  Retarget(DwordToHandle(static_cast<DWORD>(target)));
  return 0;
}

LRESULT CBandMeterDlg::OnDisplayMode(WPARAM, LPARAM) {
  ReadMode();
  return 0;
}

// Starts the thread even if it was stopped before, for example after a failed capture.
LRESULT CBandMeterDlg::OnColourChange(WPARAM, LPARAM) {
  StopThread();
  ReadColours();
  StartThread();
  return 0;
}

LRESULT CBandMeterDlg::OnBackColourChange(WPARAM, LPARAM) {
  DWORD colour = 0;
  if (Settings(kSection).ReadDword("BackgroundColor", colour)) {
    // The thread is joined before the colour is set, which is why no view_lock_ is taken here.
    StopThread();
    view_.SetBackgroundColor(colour);
    StartThread();
  }
  return 0;
}

LRESULT CBandMeterDlg::OnQuitRequest(WPARAM, LPARAM) {
  EndDialog(0);
  return 0;
}

// Never shown, whatever asks.
void CBandMeterDlg::OnWindowPosChanging(WINDOWPOS* pos) {
  pos->flags &= ~SWP_SHOWWINDOW;
  Default();
}

void CBandMeterDlg::OnSysCommand(UINT id, LPARAM) {
  // Windows uses the low four bits of a system command itself, so 0x10 to 0x1F all count as About.
  if ((id & 0xFFF0) != kAboutCommand) {
    Default();
    return;
  }
  platform::res::ModuleScope own(kModule);  // the box's icon is the program's
  CDialog(AboutTemplate(), m_hWnd).DoModal();
}

void CBandMeterDlg::OnPaint() {
  if (!m_icon.PaintIfMinimized(m_hWnd)) Default();
}

// The recording stops before the machine sleeps and starts again when it wakes.
UINT CBandMeterDlg::OnPowerBroadcast(UINT event, LPARAM) {
  if (event == PBT_APMSUSPEND) {
    m_capture.Close();
    MSG dropped;
    // Buffer messages still queued belong to the capture just closed, so they are removed before
    // OnCapture can receive their headers.
    while (PeekMessage(&dropped, m_hWnd, kCaptureMessage, kCaptureMessage, PM_REMOVE)) {
    }
  } else if (event == PBT_APMRESUMESUSPEND) {
    m_capture.Start(m_hWnd);
  }
  return TRUE;
}

// Ends the dialog, which destroys the window (and so runs the shutdown).
void CBandMeterDlg::OnClose() { EndDialog(IDCANCEL); }

}  // namespace bandmeter
