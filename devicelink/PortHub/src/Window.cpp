// The port server's window: connections through the registered message, the idle timer,
// power notices, the tray icon, the status labels and (with "debug" on) the log panes.
#include "devicelink/porthub/Window.h"

#include <algorithm>
#include <cstring>

#include "common/RegistryKey.h"
#include "platform/com/com.h"
#include "platform/shell/system.h"
#include "platform/shell_notify.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

using namespace devicelink;
using namespace porthub;

namespace {

constexpr UINT kStartIdle = WM_APP + 1;
constexpr UINT kRefresh = WM_APP + 2;
constexpr UINT kIdlePeriod = 60000;
// Messages the window layer leaves to the window itself.
constexpr UINT kSetIcon = 0x0080, kQueryDragIcon = 0x0037;
constexpr WPARAM kIconSmall = 0, kIconBig = 1;

CString load_string(UINT id) {
  char text[256] = {};
  LoadString(kModule, id, text, sizeof text);
  return text;
}

// Exactly these three spellings count, so "oN" leaves debug off. The constructor reads the setting
// once, and a change takes effect at the next start.
bool debug_setting() {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  CString debug;
  return key.ReadString("debug", debug) && (debug == "on" || debug == "On" || debug == "ON");
}

// Sets a control's text only when it changed (a static repaints on every set).
void set_item_text(HWND dlg, int id, const CString& text) {
  char now[64] = {};
  // Up to 62 bytes are compared. The buffer holds 63 and a terminator, so a longer text in the
  // control reads back as 63 bytes and cannot pass for a match; longer new texts are set without
  // comparing.
  if (text.GetLength() < static_cast<int>(sizeof now) - 1) {
    ::GetDlgItemText(dlg, id, now, sizeof now);
    if (text == now) return;
  }
  ::SetDlgItemText(dlg, id, text);
}

}  // namespace

// An entry above 8192 bytes, line end included, shrinks to its part up to the first colon and a
// notice. A pane that would reach 8192 is emptied first: 8000 bytes held and 200 new leave just
// the new 200.
void append_to_pane(CString& pane, const CString& text) {
  CString t = text + "\r\n";
  if (t.GetLength() > 8192) {
    int colon = t.Find(':');
    t = (colon >= 0 ? t.Left(colon) : CString()) + "!!! Too Big Data !!!\r\n";
  }
  if (pane.GetLength() + t.GetLength() >= 8192) pane.Empty();
  pane += t;
}

BEGIN_MESSAGE_MAP(CPortHubWindow, CDialog)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kConnectionMessage), &CPortHubWindow::OnConnection)
ON_MESSAGE(kStartIdle, &CPortHubWindow::OnStartIdle)
ON_MESSAGE(kRefresh, &CPortHubWindow::OnRefresh)
ON_MESSAGE(kTrayCallback, &CPortHubWindow::OnTray)
ON_MESSAGE(kQueryDragIcon, &CPortHubWindow::OnQueryDragIcon)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_WINDOWPOSCHANGING()
ON_WM_POWERBROADCAST()
ON_COMMAND(IDOK, &CPortHubWindow::OnHide)
ON_COMMAND(IDCANCEL, &CPortHubWindow::OnNothing)  // Esc and Cancel do nothing
ON_COMMAND(kResetId, &CPortHubWindow::OnReset)
ON_COMMAND(kResetDataId, &CPortHubWindow::OnResetData)
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPortHubWindow::CPortHubWindow() : m_debug(debug_setting()) {
  if (auto t = platform::res::find_dialog(kModule, m_debug ? kDiagnosticDialog : kStatusDialog))
    SetTemplate(*t);
  m_manager.SetDebug(m_debug);
  for (int i = 0; i < 4; ++i) {
    m_state[i] = "close";
    m_count[i] = "0";
  }
  m_icon = LoadIcon(kModule, MAKEINTRESOURCE(kIconMain));
}

CPortHubWindow::~CPortHubWindow() {
  if (m_icon) DestroyIcon(m_icon);
}

// False for a second instance too: OnInitDialog has then set m_quitAtOnce and destroyed the
// window.
bool CPortHubWindow::Create() {
  return CDialog::Create(nullptr) && m_hwnd != nullptr && !m_quitAtOnce;
}

BOOL CPortHubWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendMessage(m_hWnd, kSetIcon, kIconBig, reinterpret_cast<LPARAM>(m_icon));
  ::SendMessage(m_hWnd, kSetIcon, kIconSmall, reinterpret_cast<LPARAM>(m_icon));
  // The mutex is claimed before the registry, the tray or the ports are touched. It stays in the
  // member until OnDestroy, because other processes take it as the sign of a running server.
  m_instance = std::make_unique<CSingleInstance>(kServerMutexName);
  if (!m_instance->First()) {
    // Another instance runs: leave it (its ports, its settings, its tray icon) alone.
    m_instance.reset();
    m_quitAtOnce = true;
    ::DestroyWindow(m_hWnd);
    return FALSE;
  }
  // Set only once this instance is known to be the first; OnDestroy takes a null m_hwnd to mean
  // there is nothing to undo.
  m_hwnd = m_hWnd;
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  // Other processes find the server's window through this value; OnDestroy writes 0 back.
  key.WriteDword(kValueHwnd, HandleToDword(m_hwnd));
  AddTrayIcon();
  // Centred on the work area, still hidden.
  RECT area{}, r{};
  if (SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0) && ::GetWindowRect(m_hwnd, &r)) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    ::SetWindowPos(m_hwnd, nullptr, area.left + (area.right - area.left - w) / 2,
                   area.top + (area.bottom - area.top - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(m_hwnd, SW_HIDE);
  m_manager.SetOwner(this);
  m_version = load_string(21102) + " " + load_string(31106) + (m_debug ? " Debug" : "");
  Refresh();
  return TRUE;
}

void CPortHubWindow::AddTrayIcon() {
  // The icon is the module's, whatever module the calling code belongs to.
  platform::res::ModuleScope scope(kModule);
  NOTIFYICONDATA icon;
  icon.hWnd = m_hwnd;
  icon.uID = kTrayIconId;
  icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  icon.uCallbackMessage = kTrayCallback;
  // Remembered so that OnDestroy removes only an icon that was really added.
  m_trayAdded = Shell_NotifyIcon(NIM_ADD, &icon);
  icon.hIcon = kIconTray;
  const CString tip = load_string(21101);
  // At most 63 bytes, not ending inside a character.
  size_t n = std::min<size_t>(static_cast<size_t>(tip.GetLength()), sizeof icon.szTip - 1);
  // Steps back while the first byte left out is a UTF-8 continuation byte (binary 10xxxxxx). If a
  // three-byte character starts at byte 62, n goes from 63 to 62, finds the lead byte there and
  // stops, dropping the whole character.
  while (n > 0 && n < static_cast<size_t>(tip.GetLength()) &&
         (static_cast<unsigned char>(tip[n]) & 0xC0) == 0x80)
    --n;
  std::memcpy(icon.szTip, static_cast<const char*>(tip), n);
  icon.szTip[n] = 0;
  Shell_NotifyIcon(NIM_MODIFY, &icon);
}

void CPortHubWindow::ShowFromTray() {
  // Must come before ShowWindow: while m_hidden is set, OnWindowPosChanging strips the show flag.
  m_hidden = false;
  ::ShowWindow(m_hwnd, ::IsIconic(m_hwnd) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(m_hwnd);
  Refresh();
}

// The owner is cleared before the ports close, so a kStartIdle message arriving afterwards sets no
// timer. Quit gets here twice, directly and through OnDestroy, so every step has to bear
// repeating.
void CPortHubWindow::Detach() {
  m_manager.SetOwner(nullptr);
  m_manager.CloseAll();
  if (m_timer) ::KillTimer(m_hwnd, m_timer);
  m_timer = 0;
}

void CPortHubWindow::Quit() {
  Detach();
  if (m_hwnd) ::DestroyWindow(m_hwnd);
}

void CPortHubWindow::StopIdleTimer() {
  // Called on the window thread (a connect).
  if (m_timer && m_hwnd) ::KillTimer(m_hwnd, m_timer);
  m_timer = 0;
}

// Posts instead of setting the timer, so that m_timer is changed on the window's thread whichever
// thread calls.
void CPortHubWindow::StartIdleTimer() {
  if (m_hwnd) ::PostMessage(m_hwnd, kStartIdle, 0, 0);
}

// Only indexes 0 to 3 have a row; others are ignored. The posted WM_PAINT is a signal: OnPaint
// runs Refresh, which copies the stored texts into the labels. Nothing is posted while hidden, as
// ShowFromTray refreshes by itself.
void CPortHubWindow::UpdateStatus(int index, bool open, int count) {
  if (index < 0 || index > 3) return;
  {
    std::lock_guard lk(m_mu);
    m_state[index] = open ? "open" : "close";
    m_count[index] = CString::Formatted("%d", count);
  }
  if (!m_hidden && m_hwnd) ::PostMessage(m_hwnd, WM_PAINT, 0, 0);
}

// Only queues the entry; FlushLog moves it into the panes on the window's thread, so port threads
// never touch the controls.
void CPortHubWindow::Log(const std::string& text, int kind) {
  if (!m_debug) return;
  {
    std::lock_guard lk(m_mu);
    m_log.push_back({text, kind});
  }
  if (m_hwnd) ::PostMessage(m_hwnd, kRefresh, 0, 0);
}

CString CPortHubWindow::Label(int index, bool count) {
  std::lock_guard lk(m_mu);
  return count ? m_count[index] : m_state[index];
}

CString CPortHubWindow::Pane(int id) {
  std::lock_guard lk(m_mu);
  // Indexing the map creates an empty pane for an id not yet used.
  return m_panes[id];
}

// Empties the whole queue under one lock and keeps the last text of each pane in `changed`, so a
// control is set once however many entries it received.
void CPortHubWindow::FlushLog() {
  std::map<int, CString> changed;
  {
    std::lock_guard lk(m_mu);
    while (!m_log.empty()) {
      // A copy, since pop_front destroys the queued entry.
      auto [text, kind] = m_log.front();
      m_log.pop_front();
      // 0 "Received Data"/misc, 1 "Send Data"/serial, 2 "Received Data"/serial, 3 "Send Data"/misc.
      static const int pane_of[4] = {1013, 1020, 1019, 1014};
      if (kind >= 0 && kind < 4) {
        append_to_pane(m_panes[pane_of[kind]], text);
        changed[pane_of[kind]] = m_panes[pane_of[kind]];
      }
      const std::string prefix = (kind == 0 || kind == 2)   ? " <- "
                                 : (kind == 1 || kind == 3) ? ""
                                                            : "??? ";
      CString all(prefix + text);
      append_to_pane(m_panes[1012], all);
      changed[1012] = m_panes[1012];
    }
  }
  // The controls are set outside the lock: the port threads queue entries meanwhile.
  for (const auto& [id, text] : changed) {
    ::SetDlgItemText(m_hwnd, id, text);
    const WPARAM end = static_cast<WPARAM>(text.GetLength());
    ::SendDlgItemMessage(m_hwnd, id, EM_SETSEL, end, static_cast<LPARAM>(end));
    ::SendDlgItemMessage(m_hwnd, id, EM_SCROLLCARET, 0, 0);  // the newest lines in view
  }
}

// Runs on the window's thread. The shared texts are copied under m_mu and the controls set after
// its release, so port threads in UpdateStatus or Log do not wait for the dialog.
void CPortHubWindow::Refresh() {
  if (!m_hwnd) return;
  // A minimised window is hidden altogether, leaving the tray icon; ShowFromTray then finds it
  // iconic and restores it.
  if (::IsIconic(m_hwnd)) ::ShowWindow(m_hwnd, SW_HIDE);
  if (m_debug) FlushLog();
  CString state[4], count[4];
  {
    std::lock_guard lk(m_mu);
    std::copy(std::begin(m_state), std::end(m_state), state);
    std::copy(std::begin(m_count), std::end(m_count), count);
  }
  for (int i = 0; i < 4; ++i) {
    set_item_text(m_hwnd, kStateIds[i], state[i]);
    set_item_text(m_hwnd, kCountIds[i], count[i]);
  }
  set_item_text(m_hwnd, kVersionId, m_version);
  if (m_debug) {
    const DWORD bar = m_manager.BarThread(), md = m_manager.MdPlayerThread();
    set_item_text(m_hwnd, kBarLabelId,
                  bar ? CString::Formatted("Orvex:%lx", static_cast<unsigned long>(bar)) : "");
    set_item_text(m_hwnd, kMdLabelId,
                  md ? CString::Formatted("MD Editor:%lx", static_cast<unsigned long>(md)) : "");
  }
  if (m_hidden && ::IsWindowVisible(m_hwnd)) ::ShowWindow(m_hwnd, SW_HIDE);
}

// A client's connection request, or the bar's word that it goes (lParam -1): an idle
// server then ends.
LRESULT CPortHubWindow::OnConnection(WPARAM wp, LPARAM lp) {
  // Both forms of -1 are accepted: sign-extended to the full LPARAM, or 32 bits of ones with zeros
  // above.
  if (lp == -1 || static_cast<DWORD>(lp) == 0xFFFFFFFFu) {
    if (m_manager.AllIdle() && (!m_debug || m_hidden)) Quit();
    return 0;
  }
  const DWORD thread = static_cast<DWORD>(wp);
  // The low byte is the port index, the next one the form: 0x101 disconnects from index 1, 0x001
  // connects to it, and 0x011... forms other than 0x00, 0x01 and 0x10 are ignored.
  const int index = static_cast<int>(lp & 0xFF);
  const int form = static_cast<int>((lp >> 8) & 0xFF);
  if (thread == 0 || index >= 5) return 0;
  if (form == 0x01)
    m_manager.Disconnect(thread, index, true);
  else if (form == 0x00 || form == 0x10)
    m_manager.Connect(thread, index, form == 0x00);
  return 0;
}

LRESULT CPortHubWindow::OnStartIdle(WPARAM, LPARAM) {
  // Checked again on arrival, because a client may have connected since the message was posted. A
  // timer already running is kept, with its time.
  if (m_manager.Owner() && m_manager.AllIdle() && !m_timer) {
    // Tries successive ids until SetTimer accepts one.
    for (UINT_PTR id = platform::ui::current_thread_id() + 1; !m_timer; ++id)
      m_timer = ::SetTimer(m_hwnd, id, kIdlePeriod, nullptr);
  }
  return 0;
}

void CPortHubWindow::OnTimer(UINT_PTR id) {
  // StopIdleTimer zeroes m_timer, so a WM_TIMER still queued at a connect no longer matches and
  // cannot end the server.
  if (id != m_timer) return;
  // With debug on and the window showing, the server stays; the timer runs on and asks again a
  // minute later.
  if (!m_debug || m_hidden)
    Quit();
  else
    Invalidate();
}

LRESULT CPortHubWindow::OnRefresh(WPARAM, LPARAM) {
  Refresh();
  return 0;
}

void CPortHubWindow::OnPaint() {
  Refresh();
  Default();  // the dialog paints itself as usual
}

LRESULT CPortHubWindow::OnTray(WPARAM id, LPARAM mouse) {
  if (id == kTrayIconId && (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN)) ShowFromTray();
  return 0;
}

// Only the tray shows the window: while hidden, nothing else may.
void CPortHubWindow::OnWindowPosChanging(WINDOWPOS* pos) {
  if (!pos) return;
  if (m_hidden)
    pos->flags &= ~SWP_SHOWWINDOW;
  else
    pos->flags |= SWP_SHOWWINDOW;
}

LRESULT CPortHubWindow::OnQueryDragIcon(WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>(m_icon);
}

// The machine may sleep only while every port is idle; asleep and awake again, every port
// is closed.
UINT CPortHubWindow::OnPowerBroadcast(UINT event, LPARAM) {
  if (event == PBT_APMQUERYSUSPEND) {
    const bool busy = !m_manager.AllIdle();
    Log(busy ? "PBT_APMQUERYSUSPEND Received -> Return BROADCAST_QUERY_DENY\r\n"
             : "PBT_APMQUERYSUSPEND Received -> Return TRUE\r\n",
        3);
    return busy ? BROADCAST_QUERY_DENY : TRUE;
  }
  // Ports are closed on waking as well as on going to sleep, since a critical resume can come
  // without a suspend notice before it.
  if (event == PBT_APMSUSPEND || event == PBT_APMRESUMECRITICAL || event == PBT_APMRESUMESUSPEND) {
    Log(event == PBT_APMSUSPEND ? "PBT_APMSUSPEND Received\n" : "PBT_APMRESUMESUSPEND Received\r\n",
        3);
    m_manager.CloseAll();
    Invalidate();
  }
  return TRUE;
}

// OK hides the window; the program goes on.
void CPortHubWindow::OnHide() {
  // Set before hiding; otherwise OnWindowPosChanging would add the show flag to this very change.
  m_hidden = true;
  ::ShowWindow(m_hwnd, SW_HIDE);
}

void CPortHubWindow::OnReset() {
  m_manager.CloseAll();
  Refresh();
  Invalidate();
}

void CPortHubWindow::OnResetData() {
  if (!m_debug) return;
  {
    std::lock_guard lk(m_mu);
    // The stored texts must go along with the controls, or the next entry would bring the old text
    // back. Entries still queued in m_log are kept and appear at the next FlushLog.
    m_panes.clear();
  }
  for (int id : kPaneIds) ::SetDlgItemText(m_hwnd, id, "");
  Invalidate();
}

void CPortHubWindow::OnDestroy() {
  if (m_hwnd) {  // not a second instance that never took over
    // Ports close before the mutex is released below, so they are free by the time another server
    // can become the first.
    Detach();
    if (m_trayAdded) {
      NOTIFYICONDATA icon;
      icon.hWnd = m_hwnd;
      icon.uID = kTrayIconId;
      Shell_NotifyIcon(NIM_DELETE, &icon);
      m_trayAdded = false;
    }
    m_instance.reset();
    CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
    key.WriteDword(kValueHwnd, 0);
    m_hwnd = nullptr;
    PostQuitMessage(0);
  }
  Default();
}
