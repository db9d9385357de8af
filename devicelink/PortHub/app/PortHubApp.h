// CPortHubApp: the port server program. It takes no arguments: it greets the UI library,
// makes its hidden window (which ends at once when another copy serves) and runs the
// message loop until the window goes.
#pragma once

#include <memory>

#include "devicelink/porthub/Window.h"
#include "platform/classlib/app.h"

class CPortHubApp : public CWinApp {
 public:
  CPortHubApp() : CWinApp("PortHub") {}
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  std::unique_ptr<CPortHubWindow> m_window;
  bool m_ole = false;
};
