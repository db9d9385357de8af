// The object runtime of a process: initialisation per thread, the class store in
// HKEY_CLASSES_ROOT, creation of objects from in-process servers, and objects of a
// program that serves its classes to other processes (local servers).
//
// Class store (written by the servers' DllRegisterServer):
//   HKCR\CLSID\{clsid}                    default = description
//   HKCR\CLSID\{clsid}\ProgID             default = ProgID
//   HKCR\CLSID\{clsid}\InprocServer32     default = path of the shared library
//   HKCR\CLSID\{clsid}\LocalServer32      default = command line of the serving program
//   HKCR\<ProgID>\CLSID                   default = "{clsid}"
//
// CoCreateInstance / CoGetClassObject results besides those of the server:
//   CO_E_NOTINITIALIZED       the thread has not called CoInitialize(Ex)
//   REGDB_E_CLASSNOTREG       no in-process server is registered for the class (or the
//                             context asks for no in-process kind)
//   CO_E_DLLNOTFOUND          the registered library is missing or cannot be loaded
//   CO_E_ERRORINDLL           the library does not export DllGetClassObject
//   CLASS_E_CLASSNOTAVAILABLE the library does not serve the class (from the server)
//   E_NOINTERFACE             the object has no such interface (from the server)
//
// Local servers. A program serves a class with CoRegisterClassObject; CoCreateInstance
// with CLSCTX_LOCAL_SERVER (and no in-process server registered, or a context without
// the in-process kinds) connects to a program of this user that serves the class, or
// else starts the LocalServer32 command line with "/Embedding" and waits (at most
// kLocalServerStartMs) for it to register. Only IUnknown and IDispatch reach another
// process: the caller gets a proxy whose GetIDsOfNames and Invoke are answered by the
// object in the serving program (arguments and results of the scalar types and BSTR;
// anything else is DISP_E_TYPEMISMATCH). Calls run on a thread of the serving program
// that serves that one connection (there are no apartments). Releasing the proxy's last
// reference, or the caller's end, releases the object. Further results:
//   CO_E_SERVER_EXEC_FAILURE  the program could not be started, or it ended or let the
//                             time pass without registering the class
//   RPC_E_DISCONNECTED        (a proxy's calls) the serving program has gone
//   CLASS_E_NOAGGREGATION     an outer object was given
//   E_NOINTERFACE             an interface other than IUnknown or IDispatch was asked for
// CoGetClassObject does not hand out the factories of other processes.
// A server library is loaded once per process and stays loaded until
// CoFreeUnusedLibraries(Ex) has found DllCanUnloadNow = S_OK for its unload delay
// (CoUninitialize unloads nothing).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/taskmem.h"
#include "platform/com/unknown.h"
#include "platform/types.h"

using CLSCTX = DWORD;
constexpr CLSCTX CLSCTX_INPROC_SERVER = 0x1;
constexpr CLSCTX CLSCTX_INPROC_HANDLER = 0x2;
constexpr CLSCTX CLSCTX_LOCAL_SERVER = 0x4;
constexpr CLSCTX CLSCTX_REMOTE_SERVER = 0x10;
constexpr CLSCTX CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr CLSCTX CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr CLSCTX CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD REGCLS_SINGLEUSE = 0;    // one creation, then the class is no longer served
constexpr DWORD REGCLS_MULTIPLEUSE = 1;  // any number of creations until revoked

constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
constexpr HRESULT CO_E_SERVER_STOPPING = static_cast<HRESULT>(0x80080008u);
constexpr HRESULT CO_E_OBJNOTREG = static_cast<HRESULT>(0x800401FBu);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// S_OK on the thread's first call, S_FALSE on later ones (each needs its
// CoUninitialize); RPC_E_CHANGED_MODE when the thread chose the other model before.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, CLSCTX context, void* server_info, REFIID iid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, CLSCTX context, REFIID iid, void** ppv);
// Unloads the server libraries whose DllCanUnloadNow has answered S_OK, with no use of
// the library in between, for at least `unload_delay_ms` on the platform clock: the first
// call that finds a library unused marks it, a later one unloads it. The delay covers a
// thread still returning from an object's last Release; 0 unloads at once and is safe
// only when no other thread uses the library's objects.
void CoFreeUnusedLibrariesEx(DWORD unload_delay_ms, DWORD reserved);
// CoFreeUnusedLibrariesEx with the default delay of ten minutes.
inline constexpr DWORD kDefaultUnloadDelayMs = 10 * 60 * 1000;
void CoFreeUnusedLibraries();

// Serves `factory`'s class to other processes (context CLSCTX_LOCAL_SERVER, flags
// REGCLS_SINGLEUSE or REGCLS_MULTIPLEUSE) until revoked; the runtime holds a reference on
// the factory meanwhile. `cookie` names the registration. E_INVALIDARG for another
// context or flag, CO_E_NOTINITIALIZED before CoInitialize, E_FAIL when the rendezvous
// cannot be made.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                              DWORD* cookie);
// Stops serving: no new creation reaches the factory (objects made before live on until
// their callers release them). CO_E_OBJNOTREG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD cookie);
// How long a creation waits for a started program to register its class.
inline constexpr DWORD kLocalServerStartMs = 30000;

// ProgID -> CLSID through HKCR (CO_E_CLASSSTRING when unknown or malformed).
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);
// A braced CLSID, or else a ProgID.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// The class's ProgID in a task-allocated wide string the caller frees
// (REGDB_E_CLASSNOTREG when it has none).
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);
// Writes the braced text with its terminator; the characters written, 0 when `max`
// is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR out, int max);

// The entry points of an in-process server library.
extern "C" {
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}

namespace platform::com {
// UTF-8 forms of the look-ups above.
HRESULT clsid_from_progid(std::string_view progid, CLSID* clsid);
HRESULT clsid_from_text(std::string_view text, CLSID* clsid);  // braced CLSID or ProgID
// Registered library path of a class (empty when not registered).
std::string inproc_server_path(REFCLSID clsid);

// Calls DllRegisterServer (or DllUnregisterServer) of the library at `path`; what the
// installation step and the zentaro-regsvr program use. CO_E_DLLNOTFOUND /
// CO_E_ERRORINDLL when the library cannot be loaded or lacks the entry point.
HRESULT register_server_library(const std::string& path, bool unregister = false);

}  // namespace platform::com
