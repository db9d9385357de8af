// CRIDezareApp: the MD player's application object. One copy runs at a time; a second
// start hands a package from its command line to the running copy's window. The first copy
// starts the deck controller, leaves its command line as the start request, and runs the
// main window modally.
#pragma once

#include "MDSettings.h"
#include "mdplayer/deck/DeckController.h"
#include "platform/classlib/app.h"

namespace deckplayer {

class CRIDezareApp : public CWinApp {
 public:
  CRIDezareApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  // A start while another copy runs: bring its window forward and, for a package, hand it
  // over once the running copy has applied its own start request.
  void HandOver();
  void NotifyPortServer();

  CDeckController m_controller;
  CMDSettings m_settings;
  HANDLE m_hInstanceMutex = nullptr;
  HANDLE m_hSyncRecMutex = nullptr;
  bool m_bStarted = false;
  bool m_bComInitialised = false;
  DWORD m_nAutomationCookie = 0;
};

// How long a second start waits for the running copy to apply its start request.
inline constexpr DWORD kHandOverWaitMs = 60000;
// How long the hand-over message may take to be answered.
inline constexpr UINT kHandOverSendMs = 10000;

}  // namespace deckplayer
