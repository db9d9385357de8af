// The port server's window: connections through the registered message, the idle timer,
// power notices, the status labels and (with "debug" on) the log panes.
#include <cstring>
#include <deque>
#include <mutex>

#include "common/RegistryKey.h"
#include "devicelink/porthub/PortHub.h"
#include "devicelink/porthub/Window.h"
#include "platform/ui.h"

using namespace devicelink;

namespace {

constexpr UINT kStartIdle = WM_APP + 1;
constexpr UINT kRefresh = WM_APP + 2;
constexpr UINT kIdlePeriod = 60000;
constexpr const char* kClassName = "PortHubWindow";

CPortHubWindow* g_window = nullptr;

LRESULT CALLBACK_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_window && (g_window->Hwnd() == hwnd || !g_window->Hwnd())) return g_window->Handle(hwnd, msg, wp, lp);
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

void append_to_pane(CString& pane, const CString& text) {
  CString t = text + "\r\n";
  if (t.GetLength() > 8192) {
    int colon = t.Find(':');
    t = (colon >= 0 ? t.Left(colon) : CString()) + "!!! Too Big Data !!!\r\n";
  }
  if (pane.GetLength() + t.GetLength() >= 8192) pane.Empty();
  pane += t;
}

CPortHubWindow::CPortHubWindow() {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
  CString debug;
  m_debug = key.ReadString("debug", debug) && (debug == "on" || debug == "On" || debug == "ON");
  m_manager.SetDebug(m_debug);
  for (int i = 0; i < 4; ++i) {
    m_state[i] = "close";
    m_count[i] = "0";
  }
}

CPortHubWindow::~CPortHubWindow() {
  if (m_mutex) CloseHandle(m_mutex);
}

bool CPortHubWindow::Create() {
  WNDCLASS wc;
  wc.lpfnWndProc = &CALLBACK_proc;
  wc.lpszClassName = kClassName;
  RegisterClass(&wc);
  g_window = this;
  m_hwnd = CreateWindowEx(0, kClassName, "COM Port Server", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr);
  return m_hwnd != nullptr && !m_quitAtOnce;
}

void CPortHubWindow::Detach() {
  m_manager.SetOwner(nullptr);
  m_manager.CloseAll();
  if (m_timer) KillTimer(m_hwnd, m_timer);
  m_timer = 0;
}

void CPortHubWindow::Quit() {
  Detach();
  if (m_hwnd) DestroyWindow(m_hwnd);
}

void CPortHubWindow::StopIdleTimer() {
  // Called on the window thread (a connect).
  if (m_timer && m_hwnd) KillTimer(m_hwnd, m_timer);
  m_timer = 0;
}

void CPortHubWindow::StartIdleTimer() {
  if (m_hwnd) PostMessage(m_hwnd, kStartIdle, 0, 0);
}

void CPortHubWindow::UpdateStatus(int index, bool open, int count) {
  if (index < 0 || index > 3) return;
  {
    std::lock_guard lk(m_mu);
    m_state[index] = open ? "open" : "close";
    m_count[index] = CString::Formatted("%d", count);
  }
  if (!m_hidden && m_hwnd) PostMessage(m_hwnd, WM_PAINT, 0, 0);
}

void CPortHubWindow::Log(const std::string& text, int kind) {
  if (!m_debug) return;
  {
    std::lock_guard lk(m_mu);
    m_log.push_back({text, kind});
  }
  if (m_hwnd) PostMessage(m_hwnd, kRefresh, 0, 0);
}

CString CPortHubWindow::Label(int index, bool count) {
  std::lock_guard lk(m_mu);
  return count ? m_count[index] : m_state[index];
}

CString CPortHubWindow::Pane(int id) {
  std::lock_guard lk(m_mu);
  return m_panes[id];
}

void CPortHubWindow::FlushLog() {
  std::lock_guard lk(m_mu);
  while (!m_log.empty()) {
    auto [text, kind] = m_log.front();
    m_log.pop_front();
    // 0 "Received Data"/misc, 1 "Send Data"/serial, 2 "Received Data"/serial, 3 "Send Data"/misc.
    static const int pane_of[4] = {1013, 1020, 1019, 1014};
    if (kind >= 0 && kind < 4) append_to_pane(m_panes[pane_of[kind]], text);
    const std::string prefix = (kind == 0 || kind == 2) ? " <- " : (kind == 1 || kind == 3) ? "" : "??? ";
    CString all(prefix + text);
    append_to_pane(m_panes[1012], all);
  }
}

LRESULT CPortHubWindow::Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  static const UINT connection = RegisterWindowMessage(kConnectionMessage);
  if (msg == connection && connection != 0) {
    if (lp == -1 || static_cast<DWORD>(lp) == 0xFFFFFFFFu) {
      if (m_manager.AllIdle() && (!m_debug || m_hidden)) Quit();
      return 0;
    }
    const DWORD thread = static_cast<DWORD>(wp);
    const int index = static_cast<int>(lp & 0xFF);
    const int form = static_cast<int>((lp >> 8) & 0xFF);
    if (thread == 0 || index >= 5) return 0;
    if (form == 0x01) m_manager.Disconnect(thread, index, true);
    else if (form == 0x00 || form == 0x10) m_manager.Connect(thread, index, form == 0x00);
    return 0;
  }
  switch (msg) {
    case WM_CREATE: {
      m_hwnd = hwnd;
      m_mutex = CreateMutexA(nullptr, FALSE, kServerMutexName);
      if (!m_mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another instance runs: leave it alone.
        if (m_mutex) CloseHandle(m_mutex);
        m_mutex = nullptr;
        m_quitAtOnce = true;
        return -1;
      }
      CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
      key.WriteDword(kValueHwnd, HandleToDword(hwnd));
      m_manager.SetOwner(this);
      m_version = CString("COM Port Server ") + "Ver 3.0.00.12150" + (m_debug ? " Debug" : "");
      return 0;
    }
    case kStartIdle:
      if (m_manager.Owner() && m_manager.AllIdle() && !m_timer) {
        for (UINT_PTR id = platform::ui::current_thread_id() + 1; !m_timer; ++id) m_timer = SetTimer(hwnd, id, kIdlePeriod, nullptr);
      }
      return 0;
    case WM_TIMER:
      if (wp == m_timer) {
        if (!m_debug || m_hidden) Quit();
      }
      return 0;
    case kRefresh:
    case WM_PAINT:
      if (m_debug) FlushLog();
      return 0;
    case WM_POWERBROADCAST:
      if (wp == PBT_APMQUERYSUSPEND) {
        const bool busy = !m_manager.AllIdle();
        Log(busy ? "PBT_APMQUERYSUSPEND Received -> Return BROADCAST_QUERY_DENY\r\n" : "PBT_APMQUERYSUSPEND Received -> Return TRUE\r\n", 3);
        return busy ? BROADCAST_QUERY_DENY : TRUE;
      }
      if (wp == PBT_APMSUSPEND || wp == PBT_APMRESUMECRITICAL || wp == PBT_APMRESUMESUSPEND) {
        Log(wp == PBT_APMSUSPEND ? "PBT_APMSUSPEND Received\n" : "PBT_APMRESUMESUSPEND Received\r\n", 3);
        m_manager.CloseAll();
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == 1006) m_manager.CloseAll();
      return 0;
    case WM_CLOSE:
      Quit();
      return 0;
    case WM_DESTROY: {
      Detach();
      if (m_mutex) CloseHandle(m_mutex);
      m_mutex = nullptr;
      CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
      key.WriteDword(kValueHwnd, 0);
      m_hwnd = nullptr;
      PostQuitMessage(0);
      return 0;
    }
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

namespace porthub {

int run(std::atomic<bool>* ready) {
  CPortHubWindow window;
  if (!window.Create()) {
    if (ready) *ready = true;
    return 0;
  }
  if (ready) *ready = true;
  return platform::ui::run_message_loop();
}

}  // namespace porthub
