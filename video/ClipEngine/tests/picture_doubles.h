// Stand-ins for the suite's two picture filters: in-place transforms that pass video
// through unchanged and record what their control interfaces were told. Registered
// under the filters' class ids for the life of a Registration.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/media/graph.h"
#include "platform/media/transform.h"
#include "video/PictureInterfaces.h"

namespace vcdtest {

// One log serves the whole process and nothing here empties it, so entries from an earlier test
// remain unless the test clears them. The setters append under mu, and a test reading the vectors
// while a graph runs should hold it too.
struct PictureLog {
  std::mutex mu;
  std::vector<int> effect_modes, effect_values;
  std::vector<std::vector<int>> parameters;
  // The pointers carry no reference, so they may be used just as long as someone else, such as the
  // graph, holds the filter.
  IBaseFilter* effects = nullptr;  // the last filters made (not held)
  IBaseFilter* enhance = nullptr;
  bool refuse_enhance = false;  // the enhancement filter cannot be made
};

inline PictureLog& picture_log() {
  // A local static in an inline function is one object shared by all source files that include
  // this header.
  static PictureLog log;
  return log;
}

class FakeEffects final : public CTransInPlaceFilter, public IImageEffects {
 public:
  DECLARE_IUNKNOWN
  static IBaseFilter* make() {
    HRESULT hr = S_OK;
    auto* f = new FakeEffects(&hr);
    // The object starts with a count of zero. This gives the caller the one reference it must
    // release.
    f->NonDelegatingAddRef();
    picture_log().effects = f;
    return f;
  }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    // The control interface is answered here, with a reference added by GetInterface. Everything
    // else goes to the base class, without which the filter could not be connected.
    if (iid == IID_IImageEffects) return GetInterface(static_cast<IImageEffects*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(iid, ppv);
  }
  HRESULT CheckInputType(const CMediaType* mt) override {
    return *mt->Type() == MEDIATYPE_Video ? S_OK : E_INVALIDARG;
  }
  // S_OK passes the sample on as it is, whereas S_FALSE would make the base class drop it.
  HRESULT Transform(IMediaSample*) override { return S_OK; }
  HRESULT SetEffectMode(int mode) override {
    std::lock_guard<std::mutex> lock(picture_log().mu);
    picture_log().effect_modes.push_back(mode);
    return S_OK;
  }
  // Reports 0 whatever was set, so tests must look in the log for the modes and values.
  HRESULT GetEffectMode(int* mode) override { return *mode = 0, S_OK; }
  HRESULT SetEffectValue(int value) override {
    std::lock_guard<std::mutex> lock(picture_log().mu);
    picture_log().effect_values.push_back(value);
    return S_OK;
  }
  HRESULT GetEffectValue(int* value) override { return *value = 0, S_OK; }

 private:
  // The final false tells the base class that Transform does not change the data.
  explicit FakeEffects(HRESULT* phr)
      : CTransInPlaceFilter(NAME("effects"), nullptr, CLSID_ImageEffects, phr, false) {}
};

class FakeEnhance final : public CTransInPlaceFilter, public IPictureEnhance {
 public:
  DECLARE_IUNKNOWN
  static IBaseFilter* make() {
    HRESULT hr = S_OK;
    auto* f = new FakeEnhance(&hr);
    f->NonDelegatingAddRef();
    picture_log().enhance = f;
    return f;
  }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_IPictureEnhance) return GetInterface(static_cast<IPictureEnhance*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(iid, ppv);
  }
  HRESULT CheckInputType(const CMediaType* mt) override {
    return *mt->Type() == MEDIATYPE_Video ? S_OK : E_INVALIDARG;
  }
  HRESULT Transform(IMediaSample*) override { return S_OK; }
  HRESULT GetParameters(int*, int*, int*, int*, int*, int*, int*, int*, int*) override {
    // The nine outputs are left untouched, so a caller cannot read settings back from this filter.
    return E_NOTIMPL;
  }
  HRESULT SetParameters(int a, int b, int c, int d, int e, int f, int g, int h, int i) override {
    std::lock_guard<std::mutex> lock(picture_log().mu);
    // Each call adds one row of nine values in argument order, so the last row is the latest
    // setting.
    picture_log().parameters.push_back({a, b, c, d, e, f, g, h, i});
    return S_OK;
  }

 private:
  explicit FakeEnhance(HRESULT* phr)
      : CTransInPlaceFilter(NAME("enhance"), nullptr, CLSID_PictureEnhance, phr, false) {}
};

// Registers the two stand-ins (once per process: the class table has no removal).
inline void register_picture_doubles() {
  // The initialiser of a local static runs once, even with several threads, so each test may call
  // this function freely.
  static const bool done = [] {
    platform::media::register_filter_class(CLSID_ImageEffects, [](IBaseFilter** out) {
      *out = FakeEffects::make();
      return S_OK;
    });
    platform::media::register_filter_class(CLSID_PictureEnhance, [](IBaseFilter** out) {
      // The flag is looked at on each creation, not at registration, so a test can switch the
      // refusal on and off later. On refusal the output pointer is not written.
      if (picture_log().refuse_enhance) return REGDB_E_CLASSNOTREG;
      *out = FakeEnhance::make();
      return S_OK;
    });
    return true;
  }();
  (void)done;
}

}  // namespace vcdtest
