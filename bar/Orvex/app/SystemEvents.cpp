// What the system tells the bar: suspend and resume, and a change of the display.
#include "OrvexDlg.h"
#include "platform/ui.h"
#include "platform/ui/metrics.h"

using namespace orvex;

// A suspend is refused while the bar records; otherwise what plays stops. After a resume the
// position tick runs again and the first display change (the display waking) is passed over.
LRESULT COrvexDlg::OnPowerBroadcast(UINT event, LPARAM) {
  m_bSkipDisplayChange = FALSE;
  switch (event) {
    case PBT_APMQUERYSUSPEND:
      DebugBox("PBT_APMQUERYSUSPEND received.");
      if (IsRecording()) return BROADCAST_QUERY_DENY;
      StopForSuspend();
      return TRUE;
    case PBT_APMSUSPEND:
      DebugBox("PBT_APMSUSPEND received.");
      if (IsRecording()) return BROADCAST_QUERY_DENY;
      Stop();
      KillTimer(kPositionTimer);
      return TRUE;
    case PBT_APMRESUMESUSPEND:
      DebugBox("PBT_APMRESUMESUSPEND received.");
      SetTimer(kPositionTimer, kTickMs, nullptr);
      m_bSkipDisplayChange = TRUE;
      return TRUE;
    default: return TRUE;
  }
}

// The stored places of the movie and jacket windows come back to (64, 64) when they lie on
// no monitor any more.
LRESULT COrvexDlg::OnDisplayChange(WPARAM, LPARAM) {
  if (m_bSkipDisplayChange) {
    m_bSkipDisplayChange = FALSE;
    return 1;
  }
  for (CPoint* place : {&m_ptMovie, &m_ptJacket})
    if (!MonitorFromPoint(*place, MONITOR_DEFAULTTONULL)) *place = CPoint(64, 64);
  if (PlayState() != kStateIdle && m_engine.HasPane()) PlaceMovieWindow();
  m_bMovieValid = TRUE;
  m_bJacketValid = TRUE;
  return 1;
}
