// The entry points of a filter library over its factory templates. Linked into each
// filter library (not into the media library itself), so the module lock it counts, the
// table it reads and the module it names are the library's own.
#include <atomic>
#include <filesystem>
#include <new>
#include <string>

#include "platform/com/object.h"
#include "platform/com/server.h"
#include "platform/media/filterreg.h"
#include "platform/resources.h"

namespace {

// The library's resources are registered under its file's name: "libWaveGauge.so" is
// "WaveGauge".
std::string module_name() {
  std::string stem =
      std::filesystem::path(platform::com::module_path(&g_cTemplates)).stem().string();
  if (stem.rfind("lib", 0) == 0) stem.erase(0, 3);
  return stem;
}

// The module lock of its life is ComObject's.
class FilterClassFactory final : public platform::com::ComObject<IClassFactory> {
 public:
  explicit FilterClassFactory(const CFactoryTemplate* t) : template_(t) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    HRESULT hr = S_OK;
    CUnknown* object = nullptr;
    {
      platform::res::ModuleScope scope(module_name());
      object = template_->CreateInstance(outer, &hr);
    }
    if (!object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    object->CountInModule(&platform::com::detail::module_locks);
    object->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = object->NonDelegatingQueryInterface(iid, ppv);
    object->NonDelegatingRelease();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      platform::com::module_lock();
    else
      platform::com::module_unlock();
    return S_OK;
  }

 private:
  const CFactoryTemplate* template_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID iid,
                                                                            void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (int i = 0; i < g_cTemplates; ++i) {
    if (!g_Templates[i].IsClassID(clsid)) continue;
    auto* factory = new (std::nothrow) FilterClassFactory(&g_Templates[i]);
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, ppv);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return platform::com::server_can_unload();
}

HRESULT AMovieDllRegisterServer2(BOOL do_register) {
  return platform::media::register_filter_templates(
      g_Templates, g_cTemplates, platform::com::module_path(&g_cTemplates), do_register);
}
