#include "AutoProxy.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "DeckPlayerDlg.h"
#include "mdplayer/DeckPlayerNames.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/com/server.h"

namespace deckplayer {

namespace {

constexpr CLSID kClassId = platform::com::guid("{86123645-C2DD-11D2-8038-00104B334F22}");
constexpr IID kInterfaceId = platform::com::guid("{86123647-C2DD-11D2-8038-00104B334F22}");
constexpr const char* kDescription = "RIDezare Application";

// The main window as the runtime's threads see it.
std::mutex g_mu;
std::condition_variable g_changed;
HWND g_window = nullptr;
bool g_windowGone = false;

// The window, waited for while the program is still starting; null once it has gone (or
// when it never came).
HWND WaitForWindow() {
  std::unique_lock lock(g_mu);
  g_changed.wait_for(lock, std::chrono::milliseconds(kLocalServerStartMs),
                     [] { return g_window != nullptr || g_windowGone; });
  return g_window;
}

class CAutoProxyFactory final : public platform::com::ComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    HWND window = WaitForWindow();
    if (!window) return CO_E_SERVER_STOPPING;
    CRIDezareDlgAutoProxy* proxy = nullptr;
    if (!::SendMessage(window, kMsgAutoProxy, 1, reinterpret_cast<LPARAM>(&proxy)) || !proxy)
      return CO_E_SERVER_STOPPING;
    HRESULT hr = proxy->InternalQueryInterface(iid, ppv);
    proxy->InternalRelease();  // the creation's own reference
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

CRIDezareDlgAutoProxy::CRIDezareDlgAutoProxy(CRIDezareDlg* dialog) : m_pDialog(dialog) {}

CRIDezareDlgAutoProxy::~CRIDezareDlgAutoProxy() = default;

void CRIDezareDlgAutoProxy::DetachDialog() {
  std::lock_guard lock(g_mu);
  m_pDialog = nullptr;
}

IUnknown* CRIDezareDlgAutoProxy::FindInterface(REFIID iid) {
  if (iid == kInterfaceId) return static_cast<IDispatch*>(this);
  return DispatchObject::FindInterface(iid);
}

void CRIDezareDlgAutoProxy::OnFinalRelease() {
  HWND window = nullptr;
  {
    std::lock_guard lock(g_mu);
    if (m_pDialog) window = g_window;
  }
  // The window deletes the proxy on its own thread; a window that has gone (or goes
  // before it answers) has let go of the proxy already.
  if (window && ::SendMessage(window, kMsgAutoProxy, 0, reinterpret_cast<LPARAM>(this))) return;
  delete this;
}

void SetAutomationWindow(HWND window) {
  {
    std::lock_guard lock(g_mu);
    g_window = window;
  }
  g_changed.notify_all();
}

void ClearAutomationWindow() {
  {
    std::lock_guard lock(g_mu);
    g_window = nullptr;
    g_windowGone = true;
  }
  g_changed.notify_all();
}

DWORD RegisterAutomation(bool forClient) {
  if (!forClient) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
      platform::com::register_local_server(kClassId, mdplayer::kAutomationProgId, kDescription,
                                           {self.string()});
    return 0;
  }
  auto* factory = new CAutoProxyFactory();
  DWORD cookie = 0;
  // Every object a client creates starts a copy of the program of its own.
  if (FAILED(
          CoRegisterClassObject(kClassId, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie)))
    cookie = 0;
  factory->Release();
  return cookie;
}

void RevokeAutomation(DWORD cookie) {
  if (cookie) CoRevokeClassObject(cookie);
}

}  // namespace deckplayer
