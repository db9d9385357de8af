// Helpers for an in-process server library. A server lists its classes in a table
// and defines its entry points with ZENTARO_COM_SERVER_EXPORTS(table):
//
//   const platform::com::ClassEntry kClasses[] = {
//       {CLSID_Thing, "Maker.Thing.1", "Thing", &platform::com::make_factory<Thing>},
//   };
//   ZENTARO_COM_SERVER_EXPORTS(kClasses)
//
// Build the library with zentaro_com_server() (cmake) so that only the entry points
// are exported.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/object.h"

namespace platform::com {

struct ClassEntry {
  CLSID clsid;
  const char* progid;  // may be nullptr
  const char* description;
  HRESULT (*make_factory)(REFIID iid, void** ppv);
};

template <typename T>
HRESULT make_factory(REFIID iid, void** ppv) {
  auto* factory = new (std::nothrow) ClassFactory<T>();
  if (!factory) return E_OUTOFMEMORY;
  HRESULT hr = factory->InternalQueryInterface(iid, ppv);
  factory->InternalRelease();
  return hr;
}

// DllGetClassObject: the factory of a listed class, CLASS_E_CLASSNOTAVAILABLE (out
// pointer null) for any other.
HRESULT server_get_class_object(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid,
                                void** ppv);
// DllCanUnloadNow: S_OK while no object or server lock of this module lives, else
// S_FALSE (inline: it must count the calling module's locks).
inline HRESULT server_can_unload() { return module_lock_count() == 0 ? S_OK : S_FALSE; }
// DllRegisterServer / DllUnregisterServer: writes or removes the class store entries of
// every listed class, InprocServer32 naming the library that contains `address`.
// SELFREG_E_CLASS when the registry refuses.
HRESULT server_register(std::span<const ClassEntry> classes, const void* address);
HRESULT server_unregister(std::span<const ClassEntry> classes);
// The class store entries of a program that serves its classes itself: CLSID with its
// description, LocalServer32 = `command` (the program's path first, then any arguments)
// and, when given, the ProgID both ways. SELFREG_E_CLASS when the registry refuses.
HRESULT register_local_server(REFCLSID clsid, const char* progid, const char* description,
                              const std::vector<std::string>& command);
// File of the shared library (or program) containing `address`.
std::string module_path(const void* address);

}  // namespace platform::com

#define ZENTARO_COM_SERVER_EXPORTS(table)                                                     \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(                \
      REFCLSID clsid, REFIID iid, void** ppv) {                                               \
    return platform::com::server_get_class_object(table, clsid, iid, ppv);                    \
  }                                                                                           \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {               \
    return platform::com::server_can_unload();                                                \
  }                                                                                           \
  extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {             \
    return platform::com::server_register(table,                                              \
                                          reinterpret_cast<const void*>(&DllRegisterServer)); \
  }                                                                                           \
  extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {           \
    return platform::com::server_unregister(table);                                           \
  }
