// The interfaces and classes of the test server library.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct ITestWidget : IUnknown {
  static constexpr IID kIID = platform::com::guid("{5E2A1C01-7B3D-4F10-9A61-2C1D0E4B7A01}");
  virtual HRESULT SetValue(LONG value) = 0;
  virtual HRESULT GetValue(LONG* value) = 0;
  // The callee allocates the BSTR; the caller frees it.
  virtual HRESULT GetName(BSTR* name) = 0;
  // The caller keeps the BSTR it passes (and frees it).
  virtual HRESULT SetName(BSTR name) = 0;
  // A text from the task allocator; the caller frees it with CoTaskMemFree.
  virtual HRESULT GetNote(char** note) = 0;
};

inline constexpr CLSID CLSID_TestWidget =
    platform::com::guid("{5E2A1C02-7B3D-4F10-9A61-2C1D0E4B7A01}");
inline constexpr CLSID CLSID_TestAutomation =
    platform::com::guid("{5E2A1C03-7B3D-4F10-9A61-2C1D0E4B7A01}");
inline constexpr IID IID_NotImplemented =
    platform::com::guid("{5E2A1C04-7B3D-4F10-9A61-2C1D0E4B7A01}");
// Registered in the class store by no one.
inline constexpr CLSID CLSID_Unregistered =
    platform::com::guid("{5E2A1C05-7B3D-4F10-9A61-2C1D0E4B7A01}");

// Automation members of CLSID_TestAutomation.
enum : LONG {
  kDispAdd = 1,    // (I4 a, I4 b, BSTR s) -> I4 a + b + characters of s
  kDispFill = 2,   // (PI4 out) -> writes 1234, returns 0
  kDispFail = 3,   // raises an exception (code 7, "refused")
  kDispLevel = 4,  // property I2
  kDispScale = 5,  // (R4 x, BOOL negate) -> R4 2x or -2x
  kDispName = 6,   // () -> BSTR "automation"
};
