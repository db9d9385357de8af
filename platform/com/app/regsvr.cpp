// zentaro-regsvr [/u] <library>...: calls DllRegisterServer (or DllUnregisterServer)
// of each in-process server library, which records its classes in HKEY_CLASSES_ROOT of
// the current ZENTARO_HOME. Exit status 0 when every library succeeded, 1 otherwise,
// 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/com.h"

int main(int argc, char** argv) {
  bool unregister = false;
  int first = 1;
  if (argc > 1 && (std::strcmp(argv[1], "/u") == 0 || std::strcmp(argv[1], "-u") == 0)) {
    unregister = true;
    first = 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: zentaro-regsvr [/u] <library>...\n");
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    HRESULT hr = platform::com::register_server_library(argv[i], unregister);
    if (FAILED(hr)) {
      const char* why = hr == CO_E_DLLNOTFOUND  ? "cannot be loaded"
                        : hr == CO_E_ERRORINDLL ? "is not an in-process server"
                                                : "refused";
      std::fprintf(stderr, "zentaro-regsvr: %s %s (0x%08X)\n", argv[i], why,
                   static_cast<unsigned>(hr));
      status = 1;
    }
  }
  return status;
}
