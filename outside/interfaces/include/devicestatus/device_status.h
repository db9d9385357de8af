// The device-status object: an outside in-process server through which the suite's
// programs announce the devices they drive and publish each device's state. This is
// its interface as the callers use it: after the slots of IUnknown and IDispatch come
// methods 7 to 16, each ending with a 32-bit out value that carries its result.
#pragma once

#include <cstdint>

#include "platform/com/dispatch.h"

// The state record of a device: 40 bytes.
struct DeviceStateRecord {
  int32_t code;   // state code
  uint8_t one;    // 1 from the launcher bar
  uint8_t flag;   // 1 or 2
  char text[34];  // device text, zero-terminated (CP932)
};
static_assert(sizeof(DeviceStateRecord) == 40, "the record is 40 bytes");

inline constexpr CLSID CLSID_DeviceStatus =
    platform::com::guid("{82FBAB0E-2EEB-11D3-8D3E-006008C00D56}");

struct IDeviceStatus : IDispatch {
  static constexpr IID kIID = platform::com::guid("{82FBAB0D-2EEB-11D3-8D3E-006008C00D56}");
  // 7: registers the object's device by name. A nonzero `a` is the handle of an event
  // that the object sets on every change of that device's state.
  virtual HRESULT RegisterDevice(BSTR name, DWORD a, DWORD b, DWORD c, LONG* result) = 0;
  virtual HRESULT Call8(LONG* result) = 0;                               // 8
  virtual HRESULT Call9(DWORD value, LONG* result) = 0;                  // 9
  virtual HRESULT GetState(DeviceStateRecord* state, LONG* result) = 0;  // 10
  virtual HRESULT Call11(DWORD* value, LONG* result) = 0;                // 11
  virtual HRESULT Call12(LONG* result) = 0;                              // 12
  virtual HRESULT Call13(DWORD value, LONG* result) = 0;                 // 13
  virtual HRESULT Call14(LONG* result) = 0;                              // 14
  virtual HRESULT SetState(DeviceStateRecord state, LONG* result) = 0;   // 15
  virtual HRESULT Call16(DWORD value, LONG* result) = 0;                 // 16

 protected:
  ~IDeviceStatus() = default;
};
