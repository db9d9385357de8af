// The locks of the bar's start and of its record mode, and its help binding.
#pragma once

#include <cstdint>

#include "platform/cstring.h"
#include "platform/kernel/handles.h"
#include "platform/shell/help.h"
#include "platform/types.h"
#include "platform/ui/types.h"

namespace orvex {

// The VPM lock the bar shares with the maker's other programs: the named mutex
// "kova_vpmlock_mutex", whose holder is published in the settings key VPM\Lock1.
class CVpmLock {
 public:
  CVpmLock() = default;
  // Releases and closes the mutex when it is held.
  ~CVpmLock();
  CVpmLock(const CVpmLock&) = delete;
  CVpmLock& operator=(const CVpmLock&) = delete;

  // Nonzero once the lock is held. When another program holds it, that program is asked
  // to quit (WM_VPMLOCK_QUIT_REQUEST, sent with a time-out so that a holder that hangs
  // cannot hang the bar), then the lock is waited for "WaitTime" seconds (10 by default).
  BOOL Acquire();
  void Release();
  BOOL IsHeld() const { return m_hMutex != nullptr; }

 private:
  HANDLE m_hMutex = nullptr;
};

// Publishes the bar as the VPM lock's holder (its window and the name "Orvex").
void PublishVpmHolder(HWND bar);
// Clears the holder's values when they still name the bar's window.
void ClearVpmHolder(HWND bar);

// "OrvexCannotShiftToRecMode": exists while the bar must not be switched into record
// mode. Takes nest: each take counts, and the mutex is released when the count comes back
// to 0, so that an inner release cannot lose the outer take.
class CRecModeLock {
 public:
  CRecModeLock() = default;
  ~CRecModeLock();
  CRecModeLock(const CRecModeLock&) = delete;
  CRecModeLock& operator=(const CRecModeLock&) = delete;

  // on = 1: takes the lock (1; 0 when the mutex cannot be made); when another holder has
  // it already, the take is kept without a handle. on = 0: gives one take back (1), 0 when
  // there was none.
  int SetRecModeLock(int on);
  // 1 while anybody holds the lock (this bar or another part of the process).
  static int IsRecModeLocked();
  int Depth() const { return m_nDepth; }

 private:
  HANDLE m_hRecModeLock = nullptr;
  int m_nDepth = 0;
};

// The help control, bound at first use (see platform/shell/help.h).
using platform::shell::CallHtmlHelp;

}  // namespace orvex
