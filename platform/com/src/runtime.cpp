#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "local.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/kernel/library.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

struct ThreadState {
  int count = 0;
  DWORD model = 0;
};
thread_local ThreadState t_init;

// A loaded server library and its entry points.
struct Server {
  platform::kernel::Library library;
  DllGetClassObjectFn get_class_object = nullptr;
  DllCanUnloadNowFn can_unload_now = nullptr;
  // When DllCanUnloadNow first answered S_OK with no use of the library since (tick
  // count), or 0 while it is in use.
  uint64_t unused_since = 0;
};

// Held while a library is loaded and asked for a factory, so that CoFreeUnusedLibraries
// cannot unload it in between (recursive: a server may create objects itself).
std::recursive_mutex g_servers_mu;
std::map<std::string, std::unique_ptr<Server>>& servers() {
  static auto* m = new std::map<std::string, std::unique_ptr<Server>>();  // lives to the end
  return *m;
}

// The HKCR default value of `path`, or empty.
bool read_default(const std::string& path, std::string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  bool ok = false;
  if (RegQueryValueExA(key, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::string data(size, '\0');
    if (RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
        ERROR_SUCCESS) {
      data.resize(std::min<size_t>(size, data.size()));
      while (!data.empty() && data.back() == '\0') data.pop_back();
      *out = data;
      ok = true;
    }
  }
  RegCloseKey(key);
  return ok;
}

// Loads (once) the library at `path`.
// Called with g_servers_mu held.
HRESULT load_server(const std::string& path, Server** out) {
  auto it = servers().find(path);
  if (it != servers().end()) {
    it->second->unused_since = 0;  // used again: a pending unload starts over
    *out = it->second.get();
    return S_OK;
  }
  auto server = std::make_unique<Server>();
  server->library = platform::kernel::Library(path);
  if (!server->library.ok()) return CO_E_DLLNOTFOUND;
  server->get_class_object =
      reinterpret_cast<DllGetClassObjectFn>(server->library.symbol("DllGetClassObject"));
  server->can_unload_now =
      reinterpret_cast<DllCanUnloadNowFn>(server->library.symbol("DllCanUnloadNow"));
  if (!server->get_class_object) return CO_E_ERRORINDLL;
  *out = server.get();
  servers().emplace(path, std::move(server));
  return S_OK;
}

std::string clsid_key(REFCLSID clsid) { return "CLSID\\" + platform::com::guid_to_string(clsid); }

}  // namespace

namespace platform::com::detail {
bool thread_initialised() { return t_init.count > 0; }
}  // namespace platform::com::detail

HRESULT CoInitializeEx(void*, DWORD model) {
  if (t_init.count > 0) {
    if (t_init.model != model) return RPC_E_CHANGED_MODE;
    ++t_init.count;
    return S_FALSE;
  }
  t_init.count = 1;
  t_init.model = model;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// Libraries stay loaded after the last CoUninitialize: a server library carries its own
// copy of the platform code, whose process-wide state would be lost (and leaked) by
// unloading it. CoFreeUnusedLibraries unloads on request.
void CoUninitialize() {
  if (t_init.count == 0) return;
  --t_init.count;
}

// A library that answers S_OK is not unloaded at once: the thread that released its last
// object may still be returning through the library's code (the object's destructor gives
// up the module lock before it has finished). It goes once it has stayed unused for the
// delay, measured from the first call that found it unused; any use in between starts over.
void CoFreeUnusedLibrariesEx(DWORD unload_delay_ms, DWORD) {
  std::lock_guard lock(g_servers_mu);
  const uint64_t now = std::max<uint64_t>(platform::clock().now_ms(), 1);
  for (auto it = servers().begin(); it != servers().end();) {
    Server& s = *it->second;
    if (!s.can_unload_now || s.can_unload_now() != S_OK) {
      s.unused_since = 0;
      ++it;
      continue;
    }
    if (s.unused_since == 0) s.unused_since = now;
    if (now - s.unused_since >= unload_delay_ms)
      it = servers().erase(it);
    else
      ++it;
  }
}

void CoFreeUnusedLibraries() { CoFreeUnusedLibrariesEx(kDefaultUnloadDelayMs, 0); }

HRESULT CoGetClassObject(REFCLSID clsid, CLSCTX context, void*, REFIID iid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (t_init.count == 0) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (!read_default(clsid_key(clsid) + "\\InprocServer32", &path)) return REGDB_E_CLASSNOTREG;
  if (path.empty()) return CO_E_DLLNOTFOUND;
  std::lock_guard lock(g_servers_mu);
  Server* server = nullptr;
  HRESULT hr = load_server(path, &server);
  if (FAILED(hr)) return hr;
  hr = server->get_class_object(clsid, iid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, CLSCTX context, REFIID iid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (t_init.count == 0) return CO_E_NOTINITIALIZED;
  // Another program's object: asked for alone, or when no library serves the class.
  if (context & CLSCTX_LOCAL_SERVER) {
    std::string path;
    if (!(context & CLSCTX_INPROC) || !read_default(clsid_key(clsid) + "\\InprocServer32", &path))
      return platform::com::detail::create_local_object(clsid, outer, iid, ppv);
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, iid, ppv);
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  return platform::com::clsid_from_progid(platform::com::utf8_from_olestr(progid), clsid);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  return platform::com::clsid_from_text(platform::com::utf8_from_olestr(text), clsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
  if (!progid) return E_INVALIDARG;
  *progid = nullptr;
  std::string name;
  if (!read_default(clsid_key(clsid) + "\\ProgID", &name) || name.empty())
    return REGDB_E_CLASSNOTREG;
  std::u16string w = platform::text::utf8_to_utf16(name);
  auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
  *progid = out;
  return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR out, int max) {
  std::string s = platform::com::guid_to_string(guid);
  if (!out || max < static_cast<int>(s.size()) + 1) return 0;
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<OLECHAR>(s[i]);
  out[s.size()] = 0;
  return static_cast<int>(s.size()) + 1;
}

namespace platform::com {

HRESULT clsid_from_progid(std::string_view progid, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  if (progid.empty() || progid.find('\\') != std::string_view::npos) return CO_E_CLASSSTRING;
  std::string text;
  if (!read_default(std::string(progid) + "\\CLSID", &text)) return CO_E_CLASSSTRING;
  return guid_from_string(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT clsid_from_text(std::string_view text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text.empty() && text.front() == '{')
    return guid_from_string(text, clsid) ? S_OK : CO_E_CLASSSTRING;
  return clsid_from_progid(text, clsid);
}

std::string inproc_server_path(REFCLSID clsid) {
  std::string path;
  read_default(clsid_key(clsid) + "\\InprocServer32", &path);
  return path;
}

HRESULT register_server_library(const std::string& path, bool unregister) {
  platform::kernel::Library library(path);
  if (!library.ok()) return CO_E_DLLNOTFOUND;
  auto fn = reinterpret_cast<DllRegisterServerFn>(
      library.symbol(unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  if (!fn) return CO_E_ERRORINDLL;
  return fn();
}

}  // namespace platform::com
