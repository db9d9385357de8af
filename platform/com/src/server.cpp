/*
 * Hands out class factories from a table of classes and writes or removes the registry entries by
 * which callers find those classes. In-process classes are registered with the path of the module
 * that holds a given address, separate programs with a command line. Both kinds share one layout:
 * a CLSID key for the server and, when there is a ProgID, entries leading from each name to the
 * other. Removal walks the same kind of table.
 */
#include <dlfcn.h>

#include <atomic>
#include <filesystem>

#include "platform/com/server.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"

namespace platform::com {
namespace {

bool set_default(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The length includes the terminating NUL, as REG_SZ data requires.
  LONG rc = RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

HRESULT server_get_class_object(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid,
                                void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // *ppv is already null here, so an unknown class leaves the caller with a null pointer.
  for (const ClassEntry& c : classes)
    if (c.clsid == clsid) return c.make_factory(iid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

std::string module_path(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  std::error_code ec;
  // The loader may report a relative or linked name; the canonical path does not depend on the
  // working directory of whoever registers. If it cannot be resolved, the loader's name is used.
  auto p = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::string(info.dli_fname) : p.string();
}

HRESULT server_register(std::span<const ClassEntry> classes, const void* address) {
  std::string path = module_path(address);
  if (path.empty()) return SELFREG_E_CLASS;
  for (const ClassEntry& c : classes) {
    std::string id = guid_to_string(c.clsid);
    std::string key = "CLSID\\" + id;
    // The && chain stops at the first failed write; keys written before it stay.
    bool ok = set_default(key, c.description ? c.description : "") &&
              set_default(key + "\\InprocServer32", path);
    if (ok && c.progid) {
      ok = set_default(key + "\\ProgID", c.progid) &&
           set_default(c.progid, c.description ? c.description : "") &&
           set_default(std::string(c.progid) + "\\CLSID", id);
    }
    if (!ok) return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT register_local_server(REFCLSID clsid, const char* progid, const char* description,
                              const std::vector<std::string>& command) {
  // Only the presence of a program name is checked, not whether the program exists.
  if (command.empty() || command[0].empty()) return SELFREG_E_CLASS;
  std::string id = guid_to_string(clsid);
  std::string key = "CLSID\\" + id;
  bool ok = set_default(key, description ? description : "") &&
            set_default(key + "\\LocalServer32", platform::kernel::join_command_line(command));
  if (ok && progid)
    ok = set_default(key + "\\ProgID", progid) &&
         set_default(progid, description ? description : "") &&
         set_default(std::string(progid) + "\\CLSID", id);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT server_unregister(std::span<const ClassEntry> classes) {
  HRESULT hr = S_OK;
  for (const ClassEntry& c : classes) {
    std::string id = guid_to_string(c.clsid);
    LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + id).c_str());
    // A missing key counts as removed, so unregistering twice succeeds. Other failures are
    // remembered while the loop goes on with the remaining classes.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) hr = SELFREG_E_CLASS;
    if (c.progid) {
      // Only the ProgID that still names this class.
      CLSID current{};
      if (clsid_from_progid(c.progid, &current) == S_OK && current == c.clsid) {
        rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, c.progid);
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) hr = SELFREG_E_CLASS;
      }
    }
  }
  return hr;
}

}  // namespace platform::com
