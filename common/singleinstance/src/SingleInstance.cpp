/*
 * Guards a program's start with a named mutex and announces the program to the UI library. The
 * constructor first probes for an existing mutex, then makes and takes its own; the destructor
 * gives back only a mutex that was taken. ActivateRunning and GreetUILibrary keep no state and do
 * not depend on the mutex.
 */
#include "common/SingleInstance.h"

#include <cstdint>

#include "common/SkinDispatch.h"
#include "platform/kernel.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "uilibrary/uilibrary.h"

CSingleInstance::CSingleInstance(LPCSTR name) {
  if (HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, name)) {
    CloseHandle(other);
    m_start = kAnotherRuns;
    return;
  }
  // Made unowned and then taken with a zero wait: if another copy made and took the same name
  // after the probe, the wait times out and the result stays kNotTaken.
  m_mutex = CreateMutexA(nullptr, FALSE, name);
  const DWORD taken = m_mutex ? WaitForSingleObject(m_mutex, 0) : WAIT_FAILED;
  // An abandoned mutex, whose owner ended without releasing it, still passes to the waiter.
  if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) {
    m_start = kFirst;
    return;
  }
  if (m_mutex) CloseHandle(m_mutex);
  m_mutex = nullptr;
}

CSingleInstance::~CSingleInstance() {
  if (!m_mutex) return;
  ReleaseMutex(m_mutex);
  CloseHandle(m_mutex);
}

HWND CSingleInstance::ActivateRunning(LPCSTR title) {
  HWND running = title ? FindWindowA(nullptr, title) : nullptr;
  if (!running) return nullptr;
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  SetForegroundWindow(running);
  SetForegroundWindow(GetLastActivePopup(running));
  return running;
}

LONG GreetUILibrary(LPCSTR product, bool* present) {
  CSkinDispatch ui;
  const bool there = ui.CreateDispatch(outside::uilibrary::CLSID_UILibrary);
  if (present) *present = there;
  if (!there) return -1;
  return ui.Invoke1Two(static_cast<LONG>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))),
                       static_cast<LONG>(GetCurrentThreadId()), product);
}
