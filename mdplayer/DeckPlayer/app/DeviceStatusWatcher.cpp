/*
 * Turns a device's status-change event into messages for a window. Start creates the stop and
 * change events, registers the change event with the device and keeps the window; StartThread
 * refuses to run before that. Watch then waits on both events in its own thread and posts
 * kDeviceStatusMessage for a change. Stop ends the thread first, so the destructor closes the
 * handles when Watch no longer waits on them.
 */
#include "DeviceStatusWatcher.h"

#include <sched.h>

#include "platform/controls/message_box.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/objects.h"
#include "platform/ui/queues.h"

namespace deckplayer {

namespace {

void Watch(HWND window, HANDLE stop, HANDLE change) {
  if (!window || !stop || !change) return;
  const UINT notify = RegisterWindowMessage(kDeviceStatusMessage);
  HANDLE waits[2] = {stop, change};
  for (bool going = true; going;) {
    const DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0) {
      ResetEvent(stop);
      going = false;
    } else if (which == WAIT_OBJECT_0 + 1) {
      // Reset before posting, so a change that arrives during the post sets the event again and is
      // not lost. Several changes between two waits give one message.
      ResetEvent(change);
      PostMessage(window, notify, 1, 0);
    } else {
      going = false;  // the wait itself failed
    }
    sched_yield();
  }
}

}  // namespace

CDeviceStatusWatcher::~CDeviceStatusWatcher() {
  Stop();
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
  if (m_hChangeEvent) CloseHandle(m_hChangeEvent);
}

bool CDeviceStatusWatcher::Start(HWND window) {
  if (!window) return false;
  if (Create() < 0) {
    MessageBoxA(window, "Fail to Init", nullptr, MB_OK);
    return false;
  }
  if (!m_hStopEvent) m_hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!m_hChangeEvent) m_hChangeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!m_hStopEvent || !m_hChangeEvent) return false;
  const DWORD event = static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_hChangeEvent));
  if (RegisterDevice(kSelectorDevice, event, 0, 0) != 0) return false;
  m_hWnd = window;
  return true;
}

bool CDeviceStatusWatcher::StartThread() {
  if (m_thread.joinable() || !m_hWnd) return false;
  m_thread = std::thread(Watch, m_hWnd, m_hStopEvent, m_hChangeEvent);
  return true;
}

void CDeviceStatusWatcher::Stop() {
  if (m_thread.joinable()) {
    SetEvent(m_hStopEvent);
    m_thread.join();
  }
  if (m_hWnd) Call8();  // the object sets the event no more
  m_hWnd = nullptr;
}

bool CDeviceStatusWatcher::GetState(DWORD* value) {
  DWORD state = 0;
  if (!value || Call11(&state) != 0) return false;
  *value = state;
  return true;
}

}  // namespace deckplayer
