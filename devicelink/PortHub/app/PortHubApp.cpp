/*
 * Starts COM, then makes the server's window, and at exit undoes both in reverse; a failed COM
 * start only shows a message and the start goes on.
 */
#include "PortHubApp.h"

#include "common/SingleInstance.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/resources.h"

BOOL CPortHubApp::InitInstance() {
  m_ole = SUCCEEDED(CoInitialize(nullptr));
  if (!m_ole) {
    char text[256] = {};
    LoadString(porthub::kModule, 21103, text, sizeof text);
    ::MessageBox(nullptr, text, nullptr, MB_OK);
  }
  GreetUILibrary("Orvex");  // the server works the same without the library
  m_window = std::make_unique<CPortHubWindow>();
  if (!m_window->Create()) return FALSE;
  m_pMainWnd = m_window.get();
  return TRUE;
}

int CPortHubApp::ExitInstance() {
  const int code = CWinApp::ExitInstance();
  // Cleared before the window is destroyed, so the base class never holds a dangling pointer.
  m_pMainWnd = nullptr;
  m_window.reset();
  if (m_ole) CoUninitialize();
  return code;
}
