// IUnknown, IClassFactory and IPersist: the base of every object interface and the factory an
// in-process server hands out. Methods are declared in slot order; an interface is an
// abstract class without data, so its table of functions is the same in every module.
// Each interface names its identifier as the static member kIID.
#pragma once

#include "platform/com/guid.h"
#include "platform/types.h"

struct IUnknown {
  static constexpr IID kIID = platform::com::guid("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  static constexpr IID kIID = platform::com::guid("{00000001-0000-0000-C000-000000000046}");
  // A new object; with an outer object only IUnknown may be asked for (aggregation).
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  // Keeps the server loaded while locked.
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// An object that names its class (the base of the filters and of the persistent-file
// interface): one definition for every header that uses it.
struct IPersist : IUnknown {
  static constexpr IID kIID = platform::com::guid("{0000010C-0000-0000-C000-000000000046}");
  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIID;
inline constexpr IID IID_IClassFactory = IClassFactory::kIID;
