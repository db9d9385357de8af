// CStateNotifier: the bar's play state (0 nothing loaded, 1 stopped, 2 playing, 3 paused,
// 4 fast forward, 5 fast rewind, 6 another program has the devices), its recording field
// (0 off, 1 record mode, 3 playing for a recording) and its DVD field (0 none, 1 opening,
// 2 open, 3 failed). Every change is posted to the bar's window as
// "WM_ORVEX_STATE_CHANGE" with wParam (dvd & 15) << 8 | (record & 15) << 4 | (play & 15),
// except while the notifier is disabled (the bar's controls are), when changes are kept
// and posted once it is enabled again.
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

class CStateNotifier {
 public:
  CStateNotifier() = default;

  void SetTarget(HWND target) { m_hTarget = target; }
  void SetPlayState(int value);
  void SetRecordFlag(int value);
  void SetDvdFlag(int value);
  void SetEnabled(int value);
  void Notify();
  // The message's wParam for the fields as they stand.
  WPARAM StateWord() const;

  HWND m_hTarget = nullptr;
  int m_nPlayState = 0;
  int m_nRecord = 0;
  int m_nDvd = 0;
  int m_bEnabled = 1;
};
