// The base of the objects an in-process server makes: reference counting (thread-safe),
// QueryInterface over the listed interfaces, aggregation (an outer object may own this
// one: the interfaces then delegate their IUnknown calls to the outer object, which
// holds this object's own IUnknown), and the module lock that keeps the server loaded
// while any object lives.
#pragma once

#include <atomic>
#include <new>
#include <tuple>
#include <utility>

#include "platform/com/unknown.h"

namespace platform::com {

// Lock count of the module (the server library or program) whose code makes the
// object. Every object holds one lock for its life; IClassFactory::LockServer adds more.
// The count is a hidden inline variable, so each shared library and program has its
// own even though the platform code itself is shared.
namespace detail {
inline __attribute__((visibility("hidden"))) std::atomic<LONG> module_locks{0};
}
inline void module_lock() { ++detail::module_locks; }
inline void module_unlock() { --detail::module_locks; }
inline LONG module_lock_count() { return detail::module_locks.load(); }

template <typename... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "an object has at least one interface");
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // IUnknown of every interface: delegates to the outer object when aggregated.
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    return outer_ ? outer_->QueryInterface(iid, ppv) : InternalQueryInterface(iid, ppv);
  }
  ULONG AddRef() override { return outer_ ? outer_->AddRef() : InternalAddRef(); }
  ULONG Release() override { return outer_ ? outer_->Release() : InternalRelease(); }

  // The object's own IUnknown, answered without delegation.
  HRESULT InternalQueryInterface(REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown) {
      found = outer_ ? static_cast<IUnknown*>(&inner_)
                     : static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      ((found == nullptr && iid == Interfaces::kIID ? (found = static_cast<Interfaces*>(this))
                                                    : found),
       ...);
      if (!found) found = FindInterface(iid);
    }
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    *ppv = found;
    return S_OK;
  }
  ULONG InternalAddRef() { return ++refs_; }
  ULONG InternalRelease() {
    ULONG n = --refs_;
    if (n == 0) {
      refs_ = 1;  // a release during destruction must not destroy twice
      OnFinalRelease();
    }
    return n;
  }

  // What an aggregating outer object holds: the non-delegating IUnknown.
  IUnknown* GetInnerUnknown() { return &inner_; }
  // The object's identity: the outer object's IUnknown when aggregated.
  IUnknown* GetControllingUnknown() {
    return outer_ ? outer_ : static_cast<IUnknown*>(static_cast<First*>(this));
  }
  bool IsAggregated() const { return outer_ != nullptr; }

 protected:
  // Starts with one reference, which the creator owns.
  explicit ComObject(IUnknown* outer = nullptr) : outer_(outer), inner_(this) { module_lock(); }
  virtual ~ComObject() { module_unlock(); }

  // Further interface ids the object answers (a base interface such as IDispatch of a
  // dual interface); the pointer returned is reference-counted by the caller.
  virtual IUnknown* FindInterface(REFIID iid) { return nullptr; }
  // Called when the last reference goes.
  virtual void OnFinalRelease() { delete this; }

 private:
  struct Inner final : IUnknown {
    explicit Inner(ComObject* o) : self(o) {}
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
      return self->InternalQueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return self->InternalAddRef(); }
    ULONG Release() override { return self->InternalRelease(); }
    ComObject* self;
  };

  std::atomic<ULONG> refs_{1};
  IUnknown* outer_;
  Inner inner_;
};

// A factory for objects of class T (constructed as T(IUnknown* outer)).
template <typename T>
class ClassFactory final : public ComObject<IClassFactory> {
 public:
  ClassFactory() = default;
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    T* object = new (std::nothrow) T(outer);
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->InternalQueryInterface(iid, ppv);
    object->InternalRelease();  // the creator's reference
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      module_lock();
    else
      module_unlock();
    return S_OK;
  }
};

// Releases an interface pointer on destruction.
template <typename I>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(I* p) : p_(p) {}  // takes over one reference
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { reset(); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Frees the held pointer and gives its slot to a function that fills it.
  void** out() {
    reset();
    return reinterpret_cast<void**>(&p_);
  }
  I* detach() {
    I* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  I* p_ = nullptr;
};

}  // namespace platform::com
