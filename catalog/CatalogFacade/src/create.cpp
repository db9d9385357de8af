// Objects of the content catalogue's own classes.
#include "facade.h"

namespace catalogfacade {

namespace {
std::span<const platform::com::ClassEntry> g_ownClasses;
}  // namespace

void SetOwnClasses(std::span<const platform::com::ClassEntry> classes) { g_ownClasses = classes; }

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = platform::com::server_get_class_object(g_ownClasses, clsid, IID_IClassFactory,
                                                      reinterpret_cast<void**>(&factory));
  // A class of another module (or no table): the class store knows it.
  if (hr == CLASS_E_CLASSNOTAVAILABLE)
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

}  // namespace catalogfacade
