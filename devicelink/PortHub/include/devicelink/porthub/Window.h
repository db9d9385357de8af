// The port server's window (one per program): a dialog that starts hidden and is shown from
// the tray icon. The status dialog (102) shows the four COM ports; with "debug" on, the
// diagnostic dialog (103) also shows the bridge's clients and the frames passing.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <memory>

#include "common/SingleInstance.h"
#include "devicelink/porthub/PortHub.h"
#include "platform/classlib/dialog.h"

// Appends one text and a line end to a log pane of at most 8192 characters: an
// over-long text is cut to its part before the first ':' and "!!! Too Big Data !!!";
// a full pane is emptied first.
void append_to_pane(CString& pane, const CString& text);

namespace porthub {

// The module whose resources (dialogs, strings, icons) the window uses.
inline constexpr char kModule[] = "PortHub";
inline constexpr UINT kStatusDialog = 102, kDiagnosticDialog = 103;
inline constexpr UINT kTrayIconId = 1101, kTrayCallback = WM_USER + 100;
inline constexpr UINT kIconMain = 128, kIconTray = 132;
// Controls: the state and client count of COM1..COM4, the version text, the buttons, the
// bridge's labels and the five log panes.
inline constexpr int kStateIds[4] = {1001, 1002, 1005, 1007};
inline constexpr int kCountIds[4] = {1008, 1009, 1010, 1011};
inline constexpr int kVersionId = 1016, kResetId = 1006, kResetDataId = 1015;
inline constexpr int kBarLabelId = 1017, kMdLabelId = 1018;
inline constexpr int kPaneIds[5] = {1020, 1014, 1019, 1013, 1012};

}  // namespace porthub

class CPortHubWindow final : public CDialog, public IPortOwner {
 public:
  // Builds the port manager; the dialog is the diagnostic one when the setting "debug" is on.
  CPortHubWindow();
  ~CPortHubWindow() override;
  // Makes the (hidden) window; false when another instance runs (this one then ends at once).
  bool Create();
  HWND Hwnd() const { return m_hwnd; }
  CPortManager& Manager() { return m_manager; }
  bool Hidden() const { return m_hidden; }

  void StopIdleTimer() override;
  void StartIdleTimer() override;
  void UpdateStatus(int index, bool open, int count) override;
  void Log(const std::string& text, int kind) override;
  DWORD WindowHandle() override { return HandleToDword(m_hwnd); }

  // Label texts: state ("open"/"close") or client count of COM1..COM4 (index 0-3).
  CString Label(int index, bool count);
  CString Pane(int id);

 protected:
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()
  LRESULT OnConnection(WPARAM thread, LPARAM what);
  LRESULT OnStartIdle(WPARAM, LPARAM);
  LRESULT OnRefresh(WPARAM, LPARAM);
  LRESULT OnTray(WPARAM id, LPARAM mouse);
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);
  void OnTimer(UINT_PTR id);
  void OnPaint();
  void OnWindowPosChanging(WINDOWPOS* pos);
  UINT OnPowerBroadcast(UINT event, LPARAM);
  void OnHide();
  void OnReset();
  void OnResetData();
  void OnNothing() {}
  void OnClose() { Quit(); }
  void OnDestroy();

 private:
  void Detach();
  void Quit();
  void FlushLog();
  // What every paint does: the log into the panes, the labels, and hiding when hidden.
  void Refresh();
  void AddTrayIcon();
  void ShowFromTray();

  CPortManager m_manager;
  HWND m_hwnd = nullptr;
  std::unique_ptr<CSingleInstance> m_instance;  // held while this window serves
  HICON m_icon = nullptr;
  UINT_PTR m_timer = 0;
  bool m_debug = false;
  std::atomic<bool> m_hidden{true};
  bool m_quitAtOnce = false;
  bool m_trayAdded = false;
  CString m_version;
  std::mutex m_mu;
  CString m_state[4];
  CString m_count[4];
  std::deque<std::pair<std::string, int>> m_log;
  std::map<int, CString> m_panes;
};
