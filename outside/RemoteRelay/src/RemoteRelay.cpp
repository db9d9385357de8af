// RemoteRelay stand-in: hands out cookies, takes them back, logs every call
// ("RemoteRelay" call log).
#include "outside/RemoteRelay.h"

#include <mutex>
#include <set>
#include <string>

#include "outside/calllog.h"
#include "platform/ui.h"

namespace {

// Gives each enabled window a new nonzero cookie and keeps it in g_cookies until it is handed
// back, so disabling twice with one cookie returns FALSE the second time.
std::mutex g_mu;
std::set<DWORD> g_cookies;
DWORD g_next = 0x7700;

}  // namespace

extern "C" {

DWORD EnableVKovaRCD(HWND window) {
  DWORD cookie = 0;
  if (window && IsWindow(window)) {
    std::lock_guard lk(g_mu);
    cookie = g_next++;
    g_cookies.insert(cookie);
  }
  outside::log_call("RemoteRelay", std::string("EnableVKovaRCD() = ") + (cookie ? "cookie" : "0"));
  return cookie;
}

BOOL DisableVKovaRCD(DWORD cookie) {
  BOOL known;
  {
    std::lock_guard lk(g_mu);
    // Lookup and removal are one step under the lock, which is released before logging.
    known = g_cookies.erase(cookie) ? TRUE : FALSE;
  }
  outside::log_call("RemoteRelay", "DisableVKovaRCD(" + std::string(known ? "cookie" : "unknown") +
                                       ") = " + std::to_string(known));
  return known;
}

}  // extern "C"
