// The library's application object and what the library keeps for the whole process: one
// playlist window at most, the owner of its message boxes, the bar's window they disable,
// and whether the window's closing save is a quiet one.
#pragma once

#include "platform/classlib/app.h"
#include "platform/ui/types.h"

namespace shelfview {

class CShelfViewApp : public CWinApp {
 public:
  CShelfViewApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
  // Offers a message to the library's own windows only: from the message's window up
  // through its parents, each window of the library's making in turn.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  DECLARE_MESSAGE_MAP()
};

struct ModuleState {
  // Set by RunLibrary just before it makes the window; cleared once the window is gone.
  bool windowOpen = false;
  // The playlist window (owner of every message box) and the bar's window (disabled with
  // the search window while a box is open).
  HWND boxOwner = nullptr;
  HWND barWindow = nullptr;
  // Raised for the window's closing save: a refused name is then not reported.
  bool quietSave = false;
  // How deep FilterDLLMsg is: the library's windows pre-translate only through it.
  int filterDepth = 0;
};

ModuleState& Module();

// The library's windows that pre-translate messages (the playlist window), added while
// their native window lives.
void AddFilteredWindow(HWND window);
void RemoveFilteredWindow(HWND window);
bool IsFilteredWindow(HWND window);

// The number of a registered message of the library, registered by name on first use and
// kept for the life of the process (message maps keep its address).
const UINT& RegisteredMessage(const char* name);
// Registers every registered message of the library.
void RegisterMessages();

}  // namespace shelfview
