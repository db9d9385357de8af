/*
 * Loads shared libraries with dlopen and finds their symbols, through an owning class and through
 * Win32-style calls on the raw dlopen handle. Both routes first turn the given name into a native
 * path, where an empty result means failure. The class keeps its error as text, while the free
 * functions report through SetLastError.
 */
#include "platform/kernel/library.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace platform::kernel {

namespace {

// The folder of the platform's own libraries (where the suite's libraries are built).
std::filesystem::path library_folder() {
  // Asks the loader which file contains this very function; that file's folder is the one wanted.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&native_library_path), &info) == 0 || !info.dli_fname)
    return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

std::string native_library_path(const std::string& path) {
  // A backslash anywhere or a colon in second place marks a Windows path, so "C:x.dll" is mapped
  // and "libx.so" is not.
  bool windows = path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':');
  if (!windows) {
    // A bare name is looked for beside the program, then among the suite's libraries,
    // as the original system looked in the program's and the system's folders; else the
    // loader's own search decides.
    if (!path.empty() && path.find('/') == std::string::npos) {
      std::error_code ec;
      const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
      const std::filesystem::path folders[] = {ec ? std::filesystem::path() : program.parent_path(),
                                               library_folder()};
      for (const std::filesystem::path& folder : folders) {
        if (folder.empty()) continue;
        const std::filesystem::path candidate = folder / path;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
      }
    }
    return path;
  }
  auto n = platform::path::to_native(path);
  return n ? n->string() : std::string();
}

Library::Library(const std::string& path) {
  std::string p = native_library_path(path);
  if (p.empty()) {
    error_ = "cannot map " + path + " to a file";
    return;
  }
  // Clears any older loader error, so the text read below belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call.
  void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    error_ = e ? e : ("cannot load " + p);
    return;
  }
  handle_ = h;
  // The library is closed when the last owner sharing this pointer lets go.
  lib_ = std::shared_ptr<void>(h, [](void* x) { dlclose(x); });
}

void* Library::symbol(const char* name) const {
  // The null check matters: dlsym can take a null handle as a request to search the whole program.
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

// All or nothing: `out` needs room for one pointer per name and is filled in the same order, or
// wholly set to nullptr when one is missing.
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

// Once the last owner is gone, pointers obtained from symbol() must no longer be used.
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
  // dlopen counts its loads, so each success needs its own FreeLibrary.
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
  // Ordinal 7 is looked up as "ordinal_7". Such a value is no readable string and must not reach
  // dlsym itself.
  const std::string by_ordinal =
      value < 0x10000 ? "ordinal_" + std::to_string(value) : std::string();
  void* s = dlsym(module, value < 0x10000 ? by_ordinal.c_str() : name);
  if (!s) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC f;
  static_assert(sizeof(f) == sizeof(s));
  // Copies the bytes because C++ does not guarantee a cast from object pointer to function
  // pointer.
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
