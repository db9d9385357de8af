// IUnknown: the base of every object interface. Methods are declared in slot order;
// an interface is an abstract class without data, so its table of functions is the
// same in every module.
#pragma once

#include "platform/com/guid.h"
#include "platform/types.h"

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

inline constexpr IID IID_IUnknown = platform::com::guid("{00000000-0000-0000-C000-000000000046}");
