/*
 * Runs the tuner program from a dialog that stays hidden: it owns the tuner and opens, updates and
 * closes the visible windows. Timers create the main window, poll the tuner and empty its queue of
 * data groups, while registered messages bring in commands from outside and private messages tell
 * of changes within. A window is entered in the members after its Create has succeeded, and
 * handlers test those pointers because a message can arrive when the window does not exist.
 * OnClose takes everything down in a fixed order, and the destructor deals with whatever is left.
 */
#include "TunerControllerDlg.h"

#include <cstdio>
#include <cstdlib>

#include "ProgramDlg.h"
#include "RadioDeskApp.h"
#include "RadioDeskResources.h"
#include "TickerDlg.h"
#include "TunerMainDlg.h"
#include "VolumeDlg.h"
#include "common/RegistryKey.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/SavedDataDlg.h"
#include "fmtuner/Tuner.h"
#include "platform/classlib/menu.h"
#include "platform/controls/menu.h"
#include "platform/kernel/library.h"
#include "platform/kernel/thread.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"

using namespace radiodesk;

namespace {

UINT Registered(const char* name) { return ::RegisterWindowMessage(name); }
// Zero until the constructor registers the names. RegisterWindowMessage gives the same number to
// each program that asks for the same string, which is how senders outside this process can reach
// the handlers.
UINT g_msgRemote, g_msgRegister, g_msgMDRec, g_msgAutoScan, g_msgStatus, g_msgEmergency;

void RegisterMessages() {
  g_msgRemote = Registered(kRemoteControlMessage);
  g_msgRegister = Registered(kRegisterContentsMessage);
  g_msgMDRec = Registered(kMDRecMessage);
  g_msgAutoScan = Registered(kAutoScanMessage);
  g_msgStatus = Registered(kStatusMessage);
  g_msgEmergency = Registered(kEmergencyMessage);
}

constexpr UINT_PTR kCreateMainTimer = 1, kStatusTimer = 2, kRepeatTimer = 4, kPresetPickerTimer = 5,
                   kQueueTimer = 1043;
// OnSysCommand masks off the low four bits, which Windows uses itself, so the id has to be a
// multiple of 16 and below 0xF000, where the system's own commands begin.
constexpr UINT kAboutCommand = 16;
constexpr int kMixerMute = 28, kMixerVolume = 18;

}  // namespace

BEGIN_MESSAGE_MAP(CTunerControllerDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
AFX_WM(0x0037 /* WM_QUERYDRAGICON */, c.result = reinterpret_cast<LRESULT>(self->m_hIcon);)
ON_WM_CLOSE()
AFX_WM(WM_ACTIVATEAPP, self->OnActivateApp(static_cast<BOOL>(c.wParam));)
ON_WM_WINDOWPOSCHANGING()
ON_WM_INITMENUPOPUP()
ON_WM_TIMER()
ON_COMMAND(3005, &CTunerControllerDlg::OnManualMode)
ON_COMMAND(3006, &CTunerControllerDlg::OnPresetMode)
ON_REGISTERED_MESSAGE(g_msgRemote, &CTunerControllerDlg::OnRemoteControl)
ON_REGISTERED_MESSAGE(g_msgRegister, &CTunerControllerDlg::OnRegisterContentsMessage)
ON_REGISTERED_MESSAGE(g_msgMDRec, &CTunerControllerDlg::OnMDRec)
ON_REGISTERED_MESSAGE(g_msgAutoScan, &CTunerControllerDlg::OnAutoScan)
ON_REGISTERED_MESSAGE(g_msgStatus, &CTunerControllerDlg::OnIgnored)
ON_REGISTERED_MESSAGE(g_msgEmergency, &CTunerControllerDlg::OnIgnored)
ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, &CTunerControllerDlg::OnMixerChange)
ON_MESSAGE(kBookmarksChangedMessage, &CTunerControllerDlg::OnBookmarksChanged)
ON_MESSAGE(kAutoPageMessage, &CTunerControllerDlg::OnAutoPage)
ON_MESSAGE(kStationChangedMessage, &CTunerControllerDlg::OnStationChanged)
ON_MESSAGE(kTakeDataGroupMessage, &CTunerControllerDlg::OnTakeDataGroup)
ON_MESSAGE(kArrangeProgramsMessage, &CTunerControllerDlg::OnArrange)
ON_MESSAGE(kAlwaysOnTopMessage, &CTunerControllerDlg::OnAlwaysOnTop)
ON_MESSAGE(kSavesRunningMessage, &CTunerControllerDlg::OnSavesRunning)
ON_MESSAGE(kSavedDataClosedMessage, &CTunerControllerDlg::OnSavedDataClosed)
ON_MESSAGE(radiodesk::kAirDataFailedMessage, &CTunerControllerDlg::OnAirDataFailed)
ON_MESSAGE(kVolumeClosedMessage, &CTunerControllerDlg::OnVolumeClosed)
ON_MESSAGE(kTickerClosedMessage, &CTunerControllerDlg::OnTickerClosed)
END_MESSAGE_MAP()

CTunerControllerDlg::CTunerControllerDlg() : CDialog(kModule, IDD_CONTROLLER) {
  RegisterMessages();
  if (m_uiLibrary.CreateDispatch(outside::uilibrary::CLSID_UILibrary))
    m_uiLibrary.Invoke1Three(0, static_cast<LONG>(::GetCurrentThreadId()), "");
  m_hIcon = ::LoadIcon(kModule, MAKEINTRESOURCE(IDI_TUNER));
  m_pTuner = std::make_unique<CTuner>();
  CSectionSettings fm(kSection);
  DWORD value = 0;
  if (fm.ReadDword(kScrollSpeedValue, value)) m_nScrollSpeed = static_cast<int>(value);
  if (fm.ReadDword(kShowHeaderValue, value)) m_bShowHeader = value != 0;
  if (fm.ReadDword(kBaseColorValue, value)) m_nBaseColor = static_cast<int>(value);
}

CTunerControllerDlg::~CTunerControllerDlg() {
  // Windows still held when the dialog ends without its close (a failed start).
  for (auto it = m_programWindows.rbegin(); it != m_programWindows.rend(); ++it)
    if ((*it)->GetSafeHwnd()) (*it)->DestroyWindow();
  m_programWindows.clear();
  // OnClose sets these pointers to null, so nothing is freed twice after a normal end. After a
  // failed start the tuner, being a member, outlives this body, so the windows go while it still
  // exists.
  if (m_pMainWnd) {
    m_pMainWnd->DestroyWindow();
    delete m_pMainWnd;
  }
  if (m_pVolume) {
    m_pVolume->DestroyWindow();
    delete m_pVolume;
  }
  if (m_pTicker) {
    m_pTicker->DestroyWindow();
    delete m_pTicker;
  }
  if (m_pSavedData) {
    m_pSavedData->DestroyWindow();
    delete m_pSavedData;
  }
}

// Milliseconds per page; speed 0 and values outside 1 to 3 get the slowest, 9000.
UINT CTunerControllerDlg::AutoPagePeriod(int speed) {
  switch (speed) {
    case 1: return 7000;
    case 2: return 5000;
    case 3: return 3000;
    default: return 9000;
  }
}

BOOL CTunerControllerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("FM Tuner");
  const CString about = LoadText(2025);
  if (CMenu* system = GetSystemMenu(FALSE); system && !about.IsEmpty()) {
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, kAboutCommand, about.c_str());
  }
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  ShowWindow(SW_HIDE);
  m_pTuner->Init(this);
  // Leaves the window handle in the settings until OnClose writes 0. A window handle has 32
  // significant bits even in a 64-bit process, so the cast to DWORD loses nothing.
  CSectionSettings(kSection).WriteDword(kMainWindowValue,
                                        static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_hWnd)));
  if (m_pTuner->IsPresetFileMissing()) {
    // The picker is modal, so it starts from a timer once initialisation is over. Clearing the
    // flag keeps it from being asked for again.
    SetTimer(kPresetPickerTimer, 200);
    m_pTuner->SetPresetFileMissing(FALSE);
  }
  SetTimer(kCreateMainTimer, 200);
  SetTimer(kStatusTimer, 5000);
  m_remote.Open(m_hWnd, 3, 1000);
  SetTimer(kQueueTimer, 1000);
  return TRUE;
}

void CTunerControllerDlg::CreateMainWindow() {
  auto* main = new CTunerMainDlg;
  main->SetController(this);
  main->TakeDisplaySettings();
  if (main->Create(this)) {
    m_pMainWnd = main;
    // The timer ends only on success; after a failure the next tick, 200 ms later, tries again.
    KillTimer(kCreateMainTimer);
  } else {
    main->DestroyWindow();
    delete main;
  }
}

void CTunerControllerDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kCreateMainTimer:
      if (!m_pMainWnd) CreateMainWindow();
      break;
    case kStatusTimer:
      if (m_pTuner) {
        m_pTuner->PollStatus();
        if (m_pMainWnd) m_pMainWnd->PostMessage(kSignalLevelMessage, 0, 0);
      }
      break;
    case kRepeatTimer:
      // Each tick calls the scan for the key that OnRemoteKey has noted; 0 means none is held.
      if (m_pTuner && m_pMainWnd) {
        if (m_nRepeatKey == 28) m_pMainWnd->ScanDown();
        if (m_nRepeatKey == 29) m_pMainWnd->ScanUp();
      }
      break;
    case kPresetPickerTimer:
      // Stopped first: the picker runs its own message loop, in which another tick would open a
      // second one.
      KillTimer(kPresetPickerTimer);
      RunStationPicker();
      break;
    case kQueueTimer: DrainQueue(-1); break;
    default: break;
  }
  Default();
}

// A negative limit empties the queue. OnTakeDataGroup passes 1 and so handles one group per
// message, while the one-second timer passes -1 and picks up whatever has been left. An empty
// block is taken off and counted, but the station does not see it.
void CTunerControllerDlg::DrainQueue(int limit) {
  if (!m_pTuner) return;
  DataGroup block;
  for (int n = 0; limit < 0 || n < limit; ++n) {
    if (!m_pTuner->PopDataGroup(block)) break;
    if (!block.empty()) m_pTuner->GetStation().OnDataGroup(block);
  }
}

void CTunerControllerDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == kAboutCommand) {
    CAboutDlg about(this);
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

void CTunerControllerDlg::OnPaint() {
  if (!IsIconic()) {
    Default();
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(&rc);
  ::DrawIcon(dc, (rc.right - 32 + 1) / 2, (rc.bottom - 32 + 1) / 2, m_hIcon);
  ::EndPaint(m_hWnd, &ps);
}

void CTunerControllerDlg::OnActivateApp(BOOL active) {
  if (active && m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->SetForegroundWindow();
  Default();
}

void CTunerControllerDlg::OnWindowPosChanging(WINDOWPOS* pos) {
  // Takes the show request out of each position change, so that calls which would show the
  // controller, such as the start of the modal dialog itself, leave it hidden. Default has to see
  // the changed flags, so it comes afterwards.
  pos->flags &= ~SWP_SHOWWINDOW;
  Default();
}

void CTunerControllerDlg::OnInitMenuPopup(CMenu* menu, UINT index, BOOL system) {
  Default();
  if (CMenu* sys = GetSystemMenu(FALSE)) {
    sys->EnableMenuItem(SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
    sys->EnableMenuItem(SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
  }
}

void CTunerControllerDlg::OnManualMode() {
  if (m_pTuner) m_pTuner->SetTuningMode(0);
}

void CTunerControllerDlg::OnPresetMode() {
  if (m_pTuner) m_pTuner->SetTuningMode(1);
}

void CTunerControllerDlg::OnClose() {
  // Closing is refused while a recording or a save runs. Nothing has been changed at that point,
  // so the program goes on as before.
  if (m_pTuner && m_pTuner->IsMDRecording()) {
    MessageBox(LoadText(2182).c_str(), "FM Tuner", MB_OK);
    if (m_pMainWnd) m_pMainWnd->SetFocus();
    return;
  }
  if (m_pTuner && m_pTuner->GetRunningSaves() != 0) {
    MessageBox(LoadText(2227).c_str(), "FM Tuner", MB_OK);
    if (m_pMainWnd) m_pMainWnd->SetFocus();
    return;
  }
  if (m_pTuner) {
    m_pTuner->SetMute(TRUE);
    m_pTuner->ReleaseVolume();
    m_pTuner->SetStopFlag(TRUE);
    // The tuner itself keeps the thread's objects until the thread has ended: deleting it
    // waits for the thread without a limit, so nothing it uses goes away under it.
    if (HANDLE thread = m_pTuner->GetReceptionThread()) ::WaitForSingleObject(thread, 15000);
  }
  // The windows go before the tuner is deleted further down; the ticker, for one, asks GetTuner
  // for its pages when it paints.
  CloseProgramWindows();
  if (m_pSavedData && m_pSavedData->GetSafeHwnd()) m_pSavedData->SendMessage(WM_CLOSE);
  if (m_pTicker) {
    m_pTicker->DestroyWindow();
    delete m_pTicker;
    m_pTicker = nullptr;
  }
  if (m_pMainWnd) {
    m_pMainWnd->DestroyWindow();
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
  }
  m_remote.Close();
  m_pTuner.reset();
  CSectionSettings(kSection).WriteDword(kMainWindowValue, 0);
  if (m_pVolume) {
    m_pVolume->DestroyWindow();
    delete m_pVolume;
    m_pVolume = nullptr;
  }
  EndDialog(IDOK);
}

// ---- program windows ----

CProgramDlg* CTunerControllerDlg::OpenProgramWindow(int program, BOOL preference) {
  // At the limit the oldest window comes to the front and the caller gets null, the same result as
  // after a failed Create.
  if (static_cast<int>(m_programWindows.size()) >= kMaxProgramWindows) {
    m_programWindows.front()->SetForegroundWindow();
    return nullptr;
  }
  auto* window = new CProgramDlg;
  window->SetController(this);
  window->SetProgramNumber(program);
  window->SetDisplayPreference(preference);
  window->TakeDisplaySettings();
  // Counts the windows opened since CloseProgramWindows last ran, including those closed one by
  // one, so it can be larger than the list.
  window->SetOrdinal(m_nOpened);
  if (!window->Create(nullptr)) {
    window->DestroyWindow();
    delete window;
    return nullptr;
  }
  m_programWindows.push_back(window);
  window->SetAutoPage(m_nScrollSpeed, m_bAutoPage);
  ++m_nOpened;
  ::Sleep(100);
  window->PostMessage(kAlwaysOnTopMessage, IsAlwaysOnTop(), 0);
  return window;
}

void CTunerControllerDlg::CloseProgramWindows() {
  // Each window leaves the list as it closes.
  while (!m_programWindows.empty()) {
    CProgramDlg* last = m_programWindows.back();
    const size_t before = m_programWindows.size();
    // Sent, not posted: the window has to call ProgramWindowClosed before this returns. If the
    // list has not shrunk, the size test below takes it as a refusal and leaves the loop, which
    // would otherwise run for ever.
    last->SendMessage(WM_CLOSE);
    if (m_programWindows.size() == before) break;  // refused (a save runs)
  }
  m_nOpened = 0;
}

void CTunerControllerDlg::ProgramWindowClosed(CProgramDlg* window) {
  std::erase(m_programWindows, window);
}

void CTunerControllerDlg::SetDisplaySettings(BOOL show_header, int speed, int color) {
  // Stored before the windows are told, because SetShowHeader and SetBaseColor are called without
  // a value. The new values are kept in memory here and not written to the settings.
  m_bShowHeader = show_header;
  m_nScrollSpeed = speed;
  m_nBaseColor = color;
  for (auto it = m_programWindows.rbegin(); it != m_programWindows.rend(); ++it) {
    (*it)->SetShowHeader();
    (*it)->SetAutoPage(speed, m_bAutoPage);
    (*it)->SetBaseColor();
    (*it)->Invalidate();
  }
}

void CTunerControllerDlg::SetTwoLine(BOOL two_line) {
  m_bTwoLine = two_line;
  for (CProgramDlg* w : m_programWindows) w->PostMessage(kTwoLinesChangedMessage);
}

// Stacks the windows in columns from the top left. A window that does not fit below starts a new
// column; one that does not fit to the right starts a new layer, a third of its own size further
// in. On a 1024 by 768 desktop, windows of 400 by 300 go to (0,0), (0,300), (400,0) and (400,300);
// the fifth would need x = 800, which ends past 1024, so it goes to (133,100). The result has one
// place per size, in the same order.
std::vector<POINT> CTunerControllerDlg::Arrange(const RECT& desktop,
                                                const std::vector<SIZE>& sizes) {
  const int L = desktop.left, T = desktop.top;
  const int W = desktop.right - desktop.left, H = desktop.bottom - desktop.top;
  int x = L, y = T, ox = 0, oy = 0;
  std::vector<POINT> places;
  for (const SIZE& s : sizes) {
    const int w = s.cx, h = s.cy;
    if (y + h > H) {
      x = x + w + ox;
      y = oy;
    }
    if (x + w > W) {
      x = ox + w / 3;
      ox = x;
      y = oy + h / 3;
      oy = y;
    }
    places.push_back({x, y});
    y += h;
  }
  return places;
}

LRESULT CTunerControllerDlg::OnArrange(WPARAM, LPARAM) {
  RECT desktop;
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  std::vector<SIZE> sizes;
  for (CProgramDlg* w : m_programWindows) {
    RECT r;
    w->GetWindowRect(&r);
    sizes.push_back({r.right - r.left, r.bottom - r.top});
  }
  const std::vector<POINT> places = Arrange(desktop, sizes);
  // Places, sizes and the window list share one index, so the list must not change between the two
  // loops. Each window goes to the top in turn, which leaves the last one opened in front.
  for (size_t i = 0; i < places.size(); ++i)
    ::SetWindowPos(m_programWindows[i]->m_hWnd, HWND_TOP, places[i].x, places[i].y, sizes[i].cx,
                   sizes[i].cy, SWP_SHOWWINDOW);
  return 0;
}

// ---- saved data ----

CSavedDataDlg* CTunerControllerDlg::CreateSavedData(int program, int page) {
  auto* window = new CSavedDataDlg(m_pTuner.get(), program, page);
  if (!window->Create(this)) {
    window->DestroyWindow();
    delete window;
    return nullptr;
  }
  if (m_pMainWnd) {
    RECT r;
    m_pMainWnd->GetWindowRect(&r);
    window->SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  window->ShowWindow(SW_SHOW);
  m_pSavedData = window;
  return window;
}

void CTunerControllerDlg::ShowSavedData(int program, int page) {
  if (m_pSavedData) {
    m_pSavedData->ShowProgram(program, page);
    m_pSavedData->SetForegroundWindow();
    return;
  }
  CreateSavedData(program, page);
}

BOOL CTunerControllerDlg::AddCapture(const CString& file, BOOL show) {
  // An open window takes the file itself. Otherwise a window is opened for it when show is set,
  // and without show the entry goes into the stored list with no window at all.
  if (m_pSavedData) {
    m_pSavedData->RegisterSavedFile(file, show);
    return TRUE;
  }
  if (show) {
    CSavedDataDlg* window = CreateSavedData(-1, 0);
    if (!window) return FALSE;
    window->RegisterSavedFile(file, TRUE);
    return TRUE;
  }
  CCapProgramIndex entry;
  if (!entry.SetFileName(file)) return FALSE;
  entry.Load();
  CCapProgramIndexList list;
  // Loaded before the append, because Save would otherwise write a list with nothing but the new
  // entry.
  list.Load();
  list.Append(entry);
  list.Save();
  return TRUE;
}

LRESULT CTunerControllerDlg::OnSavedDataClosed(WPARAM, LPARAM) {
  if (m_pSavedData) {
    if (m_pSavedData->GetSafeHwnd()) m_pSavedData->DestroyWindow();
    delete m_pSavedData;
    m_pSavedData = nullptr;
  }
  return 0;
}

// ---- ticker and volume ----

void CTunerControllerDlg::OpenTicker(int program) {
  if (m_pTicker) return;
  auto* ticker = new CTickerDlg(program, this);
  ticker->Prepare();
  if (ticker->Create(nullptr)) {
    m_pTicker = ticker;
    ticker->ShowWindow(SW_SHOW);
    // Hidden only once the ticker exists, so a failed start leaves the main window in view.
    if (m_pMainWnd) m_pMainWnd->ShowWindow(SW_HIDE);
  } else {
    ticker->DestroyWindow();
    delete ticker;
  }
}

// Deletes the ticker, so it must not run inside one of the ticker's own handlers. The main window
// is shown again even if there was no ticker.
void CTunerControllerDlg::TickerClosed() {
  if (m_pTicker) {
    if (m_pTicker->GetSafeHwnd()) m_pTicker->DestroyWindow();
    delete m_pTicker;
    m_pTicker = nullptr;
  }
  if (m_pMainWnd) {
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->SetFocus();
  }
}

void CTunerControllerDlg::OpenVolumeWindow(int x, int y) {
  if (m_pVolume) {
    m_pVolume->SetForegroundWindow();
    return;
  }
  auto* volume = new CVolumeDlg(this);
  if (!volume->Create(this)) {
    volume->DestroyWindow();
    delete volume;
    return;
  }
  m_pVolume = volume;
  RECT r, desktop;
  volume->GetWindowRect(&r);
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Moves the window back in at the right and bottom edges: with a desktop 1024 wide and a window
  // 100 wide, x = 980 becomes 924.
  if (x + w > desktop.right) x = desktop.right - w;
  if (y + h > desktop.bottom) y = desktop.bottom - h;
  ::SetWindowPos(volume->m_hWnd, IsAlwaysOnTop() ? HWND_TOPMOST : HWND_NOTOPMOST, x, y, 0, 0,
                 SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CTunerControllerDlg::VolumeWindowClosed() {
  if (!m_pVolume) return;
  if (m_pVolume->GetSafeHwnd()) m_pVolume->DestroyWindow();
  delete m_pVolume;
  m_pVolume = nullptr;
}

// ---- the preset dialog library ----

int CTunerControllerDlg::RunStationPicker() {
  if (!m_pTuner) return -1;
  // The picker works on a copy, and only result 1 puts it into the tuner; after any other result
  // the area stays as it was.
  CAreaPreset area = m_pTuner->GetAreaCopy();
  CString path = kDefaultStationPicker;
  CRegistryKey(kZentaroMaker, kPresetFamily, kPresetSection).ReadString(kStationPickerValue, path);
  m_hStationPicker = ::LoadLibraryA(path.c_str());
  if (!m_hStationPicker) {
    MessageBox(LoadText(2090).c_str(), "FM Tuner", MB_OK | MB_ICONERROR);
    return -1;
  }
  m_pIsDoModal =
      reinterpret_cast<IsDoModalFn>(::GetProcAddress(m_hStationPicker, kStationPickerEntry));
  if (!m_pIsDoModal) return -1;
  const int result = m_pIsDoModal(&area, &m_pTuner->GetTunerDLL());
  if (result == 1) m_pTuner->SetArea(area);
  return result;
}

// ---- messages from outside ----

LRESULT CTunerControllerDlg::OnRegisterContentsMessage(WPARAM, LPARAM l) {
  OnRegisterContents(l);
  return 0;
}

void CTunerControllerDlg::OnRegisterContents(LPARAM value) {
  if (!m_pMainWnd) return;
  // The last digit decides: 1 to 9 choose preset index 0 to 8, and the rest of the number is
  // ignored. With digit 0 the number is hundredths of a megahertz. So 8253 picks index 2, 8250
  // tunes to 82.5, and 0 does nothing.
  const int digit = static_cast<int>(value % 10);
  char text[32];
  // Printing to one decimal and reading it back removes the rounding error of the multiplication;
  // a number ending in 0 has no finer digits to lose.
  std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(value - digit) * 0.01);
  const float mhz = static_cast<float>(std::atof(text));
  if (digit > 0)
    m_pMainWnd->SelectPresetIndex(digit - 1);
  else if (mhz > 0.0f)
    m_pMainWnd->TuneFrequency(mhz);
}

LRESULT CTunerControllerDlg::OnRemoteControl(WPARAM, LPARAM l) {
  OnRemoteKey(l);
  return 0;
}

void CTunerControllerDlg::BringForward(CWnd* window) {
  if (!window || !window->GetSafeHwnd()) return;
  const DWORD mine = ::GetCurrentThreadId();
  HWND foreground = ::GetForegroundWindow();
  const DWORD theirs = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
  // Windows can refuse SetForegroundWindow to a process that is not in front, so the input of the
  // foreground thread is joined for this one call. It is parted again at once, because joined
  // threads share focus and key state.
  const bool attach = theirs != 0 && theirs != mine;
  if (attach) ::AttachThreadInput(mine, theirs, TRUE);
  window->SetForegroundWindow();
  if (attach) ::AttachThreadInput(mine, theirs, FALSE);
  window->SetWindowPos(nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

// Unpacks one number: the key code is in bits 0 to 7, sub in 8 to 15, press in 16 to 23 and device
// in 24 to 27. For example, 0x0001001C is code 28 with press 1: one step down, and the repeat
// timer starts.
void CTunerControllerDlg::OnRemoteKey(LPARAM key) {
  const int device = static_cast<int>((key >> 24) & 0x0F);
  if (device == 1 || device == 2) return;
  BringForward(m_pTicker ? static_cast<CWnd*>(m_pTicker) : m_pMainWnd);
  const int code = static_cast<int>(key & 0xFF);
  const int sub = static_cast<int>((key >> 8) & 0xFF);
  const int press = static_cast<int>((key >> 16) & 0xFF);
  // With the ticker open a key does no more than bring it forward.
  if (m_pTicker || sub == 1 || !m_pMainWnd || !m_pTuner) return;
  CTunerMainDlg& main = *m_pMainWnd;
  // keybd_event feeds whichever window has the keyboard, so the cases below call this only while
  // the program menu is open; otherwise Enter or Escape would land somewhere else.
  auto tap = [](BYTE vk) {
    ::keybd_event(vk, 0, 0, 0);
    ::keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
  };
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      main.SetPresetMode();
      main.SelectPresetIndex(code - 1);
      break;
    case 12:
      if (main.HasProgramMenu()) tap(VK_RETURN);
      break;
    case 13:
      if (main.HasProgramMenu()) tap(VK_ESCAPE);
      break;
    case 25:
      main.SetPresetMode();
      main.TuneDown();
      break;
    case 26:
      main.SetPresetMode();
      main.TuneUp();
      break;
    case 27: {
      int muted = 0;
      // Switches the sound on and not off: the toggle runs only if the state could be read and is
      // muted.
      if (m_pTuner->IsMuted(muted) && muted == 1) main.ToggleMute();
      break;
    }
    case 28:
    case 29:
      main.SetManualMode();
      if (code == 28)
        main.TuneDown();
      else
        main.TuneUp();
      m_nRepeatKey = code;
      // After 2 seconds OnTimer begins to scan, and it goes on every 2 seconds until press 2
      // arrives.
      if (press == 1) SetTimer(kRepeatTimer, 2000);
      if (press == 2) {
        KillTimer(kRepeatTimer);
        m_nRepeatKey = 0;
      }
      break;
    case 30: main.StartRecording(); break;
    case 31:
      if (m_pTuner->IsMDRecording()) {
        main.StopRecording(TRUE);
      } else {
        int muted = 0;
        if (m_pTuner->IsMuted(muted) && muted == 1) main.ToggleMute();
      }
      break;
    case 34: main.ShowProgramMenu(); break;
    case 35:
    case 36:
    case 37:
    case 38:
      if (main.HasProgramMenu()) {
        static constexpr BYTE kKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
        // The table follows the codes in order: 37 gives entry 2, VK_LEFT.
        tap(kKeys[code - 35]);
      }
      break;
    case 44: main.ToggleSoundMode(); break;
    default: break;
  }
}

LRESULT CTunerControllerDlg::OnMDRec(WPARAM w, LPARAM l) {
  if (m_pMainWnd) m_pMainWnd->OnMDRecNotify(static_cast<int>(w), static_cast<int>(l));
  return 0;
}

LRESULT CTunerControllerDlg::OnAutoScan(WPARAM w, LPARAM l) {
  if (m_pMainWnd) m_pMainWnd->OnAutoScanNotify(static_cast<int>(w), static_cast<int>(l));
  return 0;
}

LRESULT CTunerControllerDlg::OnIgnored(WPARAM, LPARAM) { return 0; }

LRESULT CTunerControllerDlg::OnMixerChange(WPARAM, LPARAM l) {
  OnMixerControlChange(l);
  return 0;
}

void CTunerControllerDlg::OnMixerControlChange(LPARAM control) {
  if (!m_pTuner) return;
  if (control == kMixerMute) {
    int state = 0;
    // A notification can come for a state that is already known; the comparison keeps the windows
    // from being refreshed for nothing. The new state is stored before they are told.
    if (m_pTuner->IsMuted(state) && state != m_pTuner->GetMuteState()) {
      m_pTuner->SetMuteState(state);
      if (m_pMainWnd) m_pMainWnd->OnMixerChange();
      if (m_pVolume) m_pVolume->RefreshMute();
    }
  } else if (control == kMixerVolume) {
    int position = 0;
    if (!m_pTuner->GetVolumePosition(position) || position < 0) return;
    // Positions above 31 are neither kept nor shown, but the volume window and the main window's
    // timer are still served.
    if (position <= 31) {
      m_nVolumePosition = position;
      if (m_pMainWnd) m_pMainWnd->ShowVolume(position);
    }
    if (m_pVolume && m_pVolume->GetLevel() != m_pTuner->GetVolumeLevel()) m_pVolume->RefreshLevel();
    if (m_pMainWnd) m_pMainWnd->RestartVolumeTimer();
  }
}

LRESULT CTunerControllerDlg::OnBookmarksChanged(WPARAM, LPARAM) {
  for (auto it = m_programWindows.rbegin(); it != m_programWindows.rend(); ++it)
    (*it)->PostMessage(kRebuildBookmarkMenuMessage);
  if (m_pMainWnd) m_pMainWnd->PostMessage(kRebuildBookmarkMenuMessage);
  return 0;
}

LRESULT CTunerControllerDlg::OnAutoPage(WPARAM w, LPARAM) {
  // Each program window runs its own timer. The old one is stopped in any case, so a repeated 1
  // restarts it with the period of the current speed. OpenProgramWindow passes the flag on to
  // windows opened later.
  m_bAutoPage = w == 1;
  const UINT period = AutoPagePeriod(m_nScrollSpeed);
  for (auto it = m_programWindows.rbegin(); it != m_programWindows.rend(); ++it) {
    (*it)->KillTimer(CProgramDlg::kAutoPageTimer);
    if (m_bAutoPage) (*it)->SetTimer(CProgramDlg::kAutoPageTimer, period);
  }
  return 0;
}

LRESULT CTunerControllerDlg::OnStationChanged(WPARAM, LPARAM) {
  if (!m_pMainWnd) return 0;
  m_pMainWnd->RebuildProgramMenu();
  // Program windows follow the station only in multi-window mode; the main window's menu is
  // rebuilt either way.
  if (m_pMainWnd->IsMultiWindow())
    for (auto it = m_programWindows.rbegin(); it != m_programWindows.rend(); ++it)
      (*it)->RebuildProgramMenu();
  return 0;
}

LRESULT CTunerControllerDlg::OnTakeDataGroup(WPARAM, LPARAM) {
  DrainQueue(1);
  return 0;
}

LRESULT CTunerControllerDlg::OnAlwaysOnTop(WPARAM, LPARAM) {
  const BOOL on = IsAlwaysOnTop();
  for (auto it = m_programWindows.rbegin(); it != m_programWindows.rend(); ++it)
    (*it)->PostMessage(kAlwaysOnTopMessage, on);
  if (m_pMainWnd) m_pMainWnd->PostMessage(kAlwaysOnTopMessage, on);
  if (m_pTicker) m_pTicker->PostMessage(kAlwaysOnTopMessage, on);
  // The other windows get a posted message; the volume window is placed from here, with its
  // position and size kept.
  if (m_pVolume) {
    RECT r;
    m_pVolume->GetWindowRect(&r);
    ::SetWindowPos(m_pVolume->m_hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top,
                   r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
  }
  return 0;
}

LRESULT CTunerControllerDlg::OnSavesRunning(WPARAM w, LPARAM) {
  // A value of 1 locks the tuning and any other releases it.
  if (m_pMainWnd) m_pMainWnd->LockTuning(w == 1);
  return 0;
}

LRESULT CTunerControllerDlg::OnAirDataFailed(WPARAM, LPARAM) {
  // The box runs its own message loop, so the timers, and with them the emptying of the queue, go
  // on while it is open.
  MessageBox(LoadText(2256).c_str(), "FM Tuner", MB_OK | MB_ICONERROR);
  return 0;
}

// ---- the About box ----

CAboutDlg::CAboutDlg(CWnd* parent)
    : CDialog(kModule, IDD_ABOUT, parent ? parent->m_hWnd : nullptr) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}
