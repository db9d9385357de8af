// The launcher program: one copy at a time, the UI library's check, then its bar.
#pragma once

#include <memory>

#include "common/SingleInstance.h"
#include "common/SkinDispatch.h"
#include "platform/classlib/app.h"

class CSpringboardApp : public CWinApp {
 public:
  CSpringboardApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The window class registered for the screen window.
  static const char* ScreenClass();

 private:
  CSkinDispatch m_uiLibrary;
  CSkinDispatch m_windowClass;
  DWORD m_useUILib = 1;
  std::unique_ptr<CSingleInstance> m_instance;
};
