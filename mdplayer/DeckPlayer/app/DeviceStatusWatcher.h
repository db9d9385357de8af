// CDeviceStatusWatcher: follows the input selector of the PC's built-in MD unit through
// the outside device-status object. Once started for a window, a thread of its own waits
// for the object's change event and posts "WM_DEVICE_STAT_NOTIFY" (wParam 1) to the
// window, which then reads the state on its own thread.
#pragma once

#include <thread>

#include "common/DeviceStatusClient.h"
#include "platform/types.h"
#include "platform/ui/messages.h"

namespace deckplayer {

inline constexpr const char* kDeviceStatusMessage = "WM_DEVICE_STAT_NOTIFY";
inline constexpr const char* kSelectorDevice = "ZqSelector";

class CDeviceStatusWatcher : public CDeviceStatusClient {
 public:
  CDeviceStatusWatcher() = default;
  ~CDeviceStatusWatcher() override;

  // Connects to the object (a failure says "Fail to Init"), makes the events and registers
  // the selector with the change event; false when the window is null or any step fails.
  bool Start(HWND window);
  // Starts the thread; false when one runs already or Start has not succeeded.
  bool StartThread();
  // Ends the thread (waiting for it) and the registration.
  void Stop();
  // The selector's current state.
  bool GetState(DWORD* value);

 private:
  HWND m_hWnd = nullptr;
  HANDLE m_hStopEvent = nullptr, m_hChangeEvent = nullptr;
  std::thread m_thread;
};

}  // namespace deckplayer
