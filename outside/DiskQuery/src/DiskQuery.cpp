// DiskQuery stand-in: this platform is an NT-class system, so there is no device node.
#include "outside/DiskQuery.h"

#include "outside/calllog.h"

DWORD Get32DisplayDevNode() {
  outside::log_call("DiskQuery", "Get32DisplayDevNode() = 0");
  return 0;
}
