// The port server's hidden window (one per program).
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "devicelink/porthub/PortHub.h"
#include "platform/ui.h"

// Appends one text and a line end to a log pane of at most 8192 characters: an
// over-long text is cut to its part before the first ':' and "!!! Too Big Data !!!";
// a full pane is emptied first.
void append_to_pane(CString& pane, const CString& text);

class CPortHubWindow final : public IPortOwner {
 public:
  CPortHubWindow();
  ~CPortHubWindow() override;
  // False when another instance runs (this one then ends at once).
  bool Create();
  HWND Hwnd() const { return m_hwnd; }
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  CPortManager& Manager() { return m_manager; }

  void StopIdleTimer() override;
  void StartIdleTimer() override;
  void UpdateStatus(int index, bool open, int count) override;
  void Log(const std::string& text, int kind) override;
  DWORD WindowHandle() override { return HandleToDword(m_hwnd); }

  // Label texts: state ("open"/"close") or client count of COM1..COM4 (index 0-3).
  CString Label(int index, bool count);
  CString Pane(int id);

 private:
  void Detach();
  void Quit();
  void FlushLog();

  CPortManager m_manager;
  HWND m_hwnd = nullptr;
  HANDLE m_mutex = nullptr;
  UINT_PTR m_timer = 0;
  bool m_debug = false;
  bool m_hidden = true;
  bool m_quitAtOnce = false;
  CString m_version;
  std::mutex m_mu;
  CString m_state[4];
  CString m_count[4];
  std::deque<std::pair<std::string, int>> m_log;
  std::map<int, CString> m_panes;
};
