/*
 * Two named-mutex locks and the settings record of who holds the first. CVpmLock takes ownership
 * by waiting and, when the mutex already exists, first asks the recorded window to quit. Acquire
 * and Release leave that record alone; publishing and clearing it are separate calls. CRecModeLock
 * signals by its mutex merely existing, so testing it needs no wait.
 */
#include "StartLocks.h"

#include "common/RegistryKey.h"
#include "orvex/OrvexNames.h"
#include "platform/kernel.h"
#include "platform/kernel/library.h"
#include "platform/registry.h"
#include "platform/shell/help.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

namespace orvex {

namespace {

CRegistryKey VpmKey() { return CRegistryKey(kZentaroMaker, kVpmFamily, kVpmSection); }

}  // namespace

CVpmLock::~CVpmLock() { Release(); }

BOOL CVpmLock::Acquire() {
  if (m_hMutex) return TRUE;
  m_hMutex = CreateMutexA(nullptr, FALSE, kVpmLockMutex);
  if (!m_hMutex) return FALSE;
  // Read straight after the creation, before another call can change the last error. Existence
  // only shows that a handle is open elsewhere; the wait below settles ownership.
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  const CRegistryKey key = VpmKey();
  if (existed) {
    DWORD holder = 0;
    key.ReadDword(kVpmValueHwnd, holder);
    HWND window = DwordToHandle(holder);
    DWORD seconds = 10;
    key.ReadDword(kVpmValueWaitTime, seconds);
    // Only a live window is asked; its answer may take as long as the holder may take.
    if (holder && IsWindow(window)) {
      ULONG_PTR answer = 0;
      SendMessageTimeoutA(window, RegisterWindowMessageA(kWmVpmLockQuitRequest), 0, 0,
                          SMTO_ABORTIFHUNG, seconds * 1000, &answer);
    }
  }
  DWORD seconds = 10;
  key.ReadDword(kVpmValueWaitTime, seconds);
  // A mutex abandoned by a holder that ended without releasing it also counts as acquired. A
  // WaitTime of 10 waits up to 10000 ms.
  if (WaitForSingleObject(m_hMutex, seconds * 1000) == WAIT_TIMEOUT) {
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return FALSE;
  }
  return TRUE;
}

void CVpmLock::Release() {
  if (!m_hMutex) return;
  ReleaseMutex(m_hMutex);
  CloseHandle(m_hMutex);
  m_hMutex = nullptr;
}

void PublishVpmHolder(HWND bar) {
  CRegistryKey key = VpmKey();
  key.WriteDword(kVpmValueHwnd, HandleToDword(bar));
  key.WriteString(kVpmValueAppName, kProgramName);
}

void ClearVpmHolder(HWND bar) {
  CRegistryKey key = VpmKey();
  DWORD holder = 0;
  // Another program may have published its own window since, and that record must stay.
  if (!key.ReadDword(kVpmValueHwnd, holder) || holder != HandleToDword(bar) || !holder) return;
  key.WriteDword(kVpmValueHwnd, 0);
  key.WriteString(kVpmValueAppName, "");
}

CRecModeLock::~CRecModeLock() {
  if (m_hRecModeLock) {
    ReleaseMutex(m_hRecModeLock);
    CloseHandle(m_hRecModeLock);
  }
}

int CRecModeLock::SetRecModeLock(int on) {
  if (on == 1) {
    if (m_nDepth > 0) {
      ++m_nDepth;
      return 1;
    }
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kRecModeLockMutex);
    if (!mutex) return 0;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      // Another holder has it: the lock stands, this take keeps no handle.
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    } else {
      m_hRecModeLock = mutex;
    }
    m_nDepth = 1;
    return 1;
  }
  if (m_nDepth == 0) return 0;
  // From depth 2 the mutex stays; from 1 it is closed, unless the take kept no handle.
  if (--m_nDepth == 0 && m_hRecModeLock) {
    ReleaseMutex(m_hRecModeLock);
    CloseHandle(m_hRecModeLock);
    m_hRecModeLock = nullptr;
  }
  return 1;
}

int CRecModeLock::IsRecModeLocked() {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kRecModeLockMutex);
  if (!mutex) return 0;
  const int existed = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
  // The probe creates the mutex when nobody has it, so leaving this handle open would itself make
  // the lock look held.
  CloseHandle(mutex);
  return existed;
}

}  // namespace orvex
