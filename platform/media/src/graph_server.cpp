// The in-process server of the filter graph's class, so that CoCreateInstance makes a
// graph. The graph itself lives in the media library.
#include <atomic>
#include <new>

#include "platform/com/server.h"
#include "platform/media/graph.h"

namespace {

class GraphFactory final : public platform::com::ComObject<IClassFactory> {
 public:
  explicit GraphFactory(IUnknown* outer = nullptr) : ComObject(outer) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return platform::media::create_instance(CLSID_FilterGraph, iid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      platform::com::module_lock();
    else
      platform::com::module_unlock();
    return S_OK;
  }
};

HRESULT make_graph_factory(REFIID iid, void** ppv) {
  auto* factory = new (std::nothrow) GraphFactory();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->InternalQueryInterface(iid, ppv);
  factory->InternalRelease();
  return hr;
}

const platform::com::ClassEntry kClasses[] = {
    {CLSID_FilterGraph, nullptr, "Filter Graph", &make_graph_factory},
};

}  // namespace

ZENTARO_COM_SERVER_EXPORTS(kClasses)
