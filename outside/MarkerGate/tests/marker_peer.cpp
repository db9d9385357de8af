// A video window of another process for the marker tests.
//   markergate_peer NAME   makes a window with a marker object, publishes its handle under
//                          HKCU\Software\ZentaroTest\NAME "hWnd" and serves it until WM_CLOSE.
// Sent messages: "ZT_MARKER_TAKE" asks for the marker and answers IsHoldMutex;
// "ZT_MARKER_HOLDS" answers IsHoldMutex; "ZT_MARKER_REQUESTS" answers how many release
// requests arrived. A release request is answered as a video window does: the marker is
// given up.
#include <memory>
#include <string>

#include "outside/MarkerGate.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

std::unique_ptr<CiWLXMarker> g_marker;
UINT g_take, g_holds, g_requests_msg, g_release;
LRESULT g_requests = 0;

LRESULT proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_release) {
    ++g_requests;
    if (g_marker) g_marker->ReleaseMarkerMutex();
    return 0;
  }
  if (msg == g_take) {
    g_marker->GetMarkerMutex();
    return g_marker->IsHoldMutex();
  }
  if (msg == g_holds) return g_marker->IsHoldMutex();
  if (msg == g_requests_msg) return g_requests;
  if (msg == WM_CLOSE) {
    g_marker.reset();
    DestroyWindow(h);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_take = RegisterWindowMessage("ZT_MARKER_TAKE");
  g_holds = RegisterWindowMessage("ZT_MARKER_HOLDS");
  g_requests_msg = RegisterWindowMessage("ZT_MARKER_REQUESTS");
  g_release = CiWLXMarker::ReleaseRequestMessage();
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "ZentaroMarkerPeer";
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, "ZentaroMarkerPeer", argv[1], WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                          nullptr, nullptr, nullptr);
  if (!h) return 3;
  g_marker = std::make_unique<CiWLXMarker>(h);
  HKEY key = nullptr;
  std::string path = std::string("Software\\ZentaroTest\\") + argv[1];
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return 4;
  DWORD v = HandleToDword(h);
  RegSetValueExA(key, "hWnd", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return platform::ui::run_message_loop();
}
