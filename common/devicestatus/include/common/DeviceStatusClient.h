// CDeviceStatusClient: the client of the outside device-status object, through which a
// program announces the devices it drives and publishes their states. The owner makes
// the client, calls Create, registers its device and then reports states; without an
// object every operation returns -1 and does nothing. The thread that calls Create
// must have initialised COM.
#pragma once

#include "devicestatus/device_status.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CDeviceStatusClient {
 public:
  CDeviceStatusClient() = default;
  CDeviceStatusClient(const CDeviceStatusClient&) = delete;
  CDeviceStatusClient& operator=(const CDeviceStatusClient&) = delete;

  // Slot order binds.
  // With an object: its methods 14 and 8, then the object is released.
  virtual ~CDeviceStatusClient();
  // 0 when the object was created; -1 when one exists already or creation fails.
  virtual int Create();
  // The rest return -1 without an object, else the object's answer.
  virtual int RegisterDevice(CString name, DWORD a, DWORD b, DWORD c);
  virtual int Call8();
  virtual int Call9(DWORD value);
  virtual int GetState(DeviceStateRecord* state);
  virtual int Call11(DWORD* value);
  virtual int Call12();
  virtual int Call13(DWORD value);
  virtual int Call14();
  virtual int SetState(DeviceStateRecord state);
  // Reports the built-in CD drive's state: {code, 1, flag, "CD-ROM Drive"}; 0 when the
  // object accepted it, else -1.
  virtual int SetCdRomState(DWORD code, BYTE flag);
  virtual int Call16(DWORD value);

  // The name some callers give SetCdRomState.
  int ReportEvent(DWORD code, BYTE flag) { return SetCdRomState(code, flag); }

 private:
  IDeviceStatus* m_pStatus = nullptr;
};
