#include "platform/kernel/library.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace platform::kernel {

std::string native_library_path(const std::string& path) {
  bool windows = path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':');
  if (!windows) return path;
  auto n = platform::path::to_native(path);
  return n ? n->string() : std::string();
}

Library::Library(const std::string& path) {
  std::string p = native_library_path(path);
  if (p.empty()) {
    error_ = "cannot map " + path + " to a file";
    return;
  }
  dlerror();
  void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    error_ = e ? e : ("cannot load " + p);
    return;
  }
  handle_ = h;
  lib_ = std::shared_ptr<void>(h, [](void* x) { dlclose(x); });
}

void* Library::symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

bool Library::symbols(std::initializer_list<const char*> names, void** out) {
  std::vector<void*> found;
  for (const char* n : names) {
    void* s = symbol(n);
    if (!s) {
      error_ = std::string("missing symbol ") + (n ? n : "(null)");
      for (size_t i = 0; i < names.size(); ++i) out[i] = nullptr;
      return false;
    }
    found.push_back(s);
  }
  for (size_t i = 0; i < found.size(); ++i) out[i] = found[i];
  return true;
}

void Library::unload() {
  lib_.reset();
  handle_ = nullptr;
}

}  // namespace platform::kernel

HMODULE LoadLibraryA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string p = platform::kernel::native_library_path(path);
  void* h = p.empty() ? nullptr : dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) SetLastError(ERROR_MOD_NOT_FOUND);
  return h;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) {
    SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A "name" below 0x10000 is an ordinal: the library exports it as "ordinal_<n>".
  const auto value = reinterpret_cast<uintptr_t>(name);
  const std::string by_ordinal = value < 0x10000 ? "ordinal_" + std::to_string(value) : std::string();
  void* s = dlsym(module, value < 0x10000 ? by_ordinal.c_str() : name);
  if (!s) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC f;
  static_assert(sizeof(f) == sizeof(s));
  std::memcpy(&f, &s, sizeof(f));
  return f;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
