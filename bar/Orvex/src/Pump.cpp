/*
 * Runs the message loop inside a wait, so that handlers can set the awaited event on this same
 * thread.
 */
#include "Pump.h"

#include "platform/classlib/app.h"
#include "platform/kernel.h"
#include "platform/ui.h"

namespace orvex {

int PumpWaitMessages(int restoreCursor) {
  CWinApp* app = AfxGetApp();
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // PeekMessageA has removed the quit message; posting it again lets the outer loop end too.
      PostQuitMessage(static_cast<int>(m.wParam));
      return 0;
    }
    if (!app || !app->PreTranslateMessage(&m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  if (app) {
    for (LONG count = 0; app->OnIdle(count); ++count) {
    }
  }
  if (restoreCursor && app) app->RestoreWaitCursor();
  return 1;
}

bool WaitPumping(HANDLE event, int slices) {
  for (int i = 0; i < slices; ++i) {
    if (WaitForSingleObject(event, 100) == WAIT_OBJECT_0) return true;
    PumpWaitMessages(1);
  }
  // Catches an event set during the last pumping.
  return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

}  // namespace orvex
