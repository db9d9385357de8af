// devicestatus_peer <device> <code> <flag>: registers <device> with the device-status
// object and publishes the state code and flag the way the serial port server does
// (read the state, change code and flag, write it back). Exit status: 0 done,
// 1 no object, 2 usage.
#include <cstdlib>

#include "common/DeviceStatusClient.h"
#include "platform/com/com.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  CoInitialize(nullptr);
  int status = 0;
  {
    CDeviceStatusClient client;
    if (client.Create() != 0) {
      status = 1;
    } else if (client.RegisterDevice(argv[1], 0, 0, 0) >= 0) {
      client.Call13(1);
      DeviceStateRecord r{};
      client.GetState(&r);
      r.code = std::atoi(argv[2]);
      r.flag = static_cast<uint8_t>(std::atoi(argv[3]));
      client.SetState(r);
      client.Call14();
      client.Call8();
    }
  }
  CoUninitialize();
  return status;
}
