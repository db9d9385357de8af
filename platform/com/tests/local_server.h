// The class that the test program local_server serves to other processes.
#pragma once

#include "platform/com/guid.h"
#include "platform/types.h"

inline constexpr CLSID CLSID_TestLocal =
    platform::com::guid("{5E2A1C06-7B3D-4F10-9A61-2C1D0E4B7A01}");

enum : LONG {
  kLocalAdd = 1,   // (I4 a, I4 b) -> I4 a + b
  kLocalEcho = 2,  // (BSTR s) -> BSTR s twice
  kLocalPid = 3,   // () -> I4 the serving process's id
  kLocalFail = 4,  // raises an exception (code 7, "refused")
};
