// Publishes the state of one CD changer to the device-status object, from the frames the
// changer sends through a port.
#pragma once

#include <cstdint>

#include "common/DeviceStatusClient.h"

class CChangerStatus {
 public:
  CChangerStatus();
  ~CChangerStatus();
  // "CD_STAT_NOTIFY" of the section "PortHub" is "on", "On" or "ON".
  static bool Enabled();
  // 1-3 select "Tesslink_CD1".."Tesslink_CD3"; other numbers -1. A registration that
  // succeeds makes the object follow that changer's frames; the result is then that of
  // the call that follows it. An object left unregistered ignores every frame.
  int Register(int number);
  void Update(const uint8_t* frame);
  int Number() const { return m_number; }

 private:
  CDeviceStatusClient m_client;
  int m_number = 0;
};
