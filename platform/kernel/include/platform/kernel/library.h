// Dynamic libraries: load by path, look up symbols, unload.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "platform/types.h"

namespace platform::kernel {

// Native path of a library path (Windows-style paths go through the drive table);
// empty when it cannot be mapped. A bare name ("hhctrl.ocx") is the file of that name
// beside the running program or among the suite's libraries, where there is one.
std::string native_library_path(const std::string& path);

// A loaded library; unloaded when the last Library copy that holds it goes (the
// system counts loads of the same file).
class Library {
 public:
  Library() = default;
  // Loads `path` (native, or Windows-style through the drive table). Check ok();
  // error() has the loader's message.
  explicit Library(const std::string& path);
  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // nullptr when missing.
  void* symbol(const char* name) const;
  // All or none: fills every `out[i]` with the symbol `names[i]` and returns true, or
  // leaves them all null and returns false (naming the first missing one in error()).
  bool symbols(std::initializer_list<const char*> names, void** out);
  void unload();

 private:
  std::shared_ptr<void> lib_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform::kernel

// Win32-shaped calls over the same loader.
using HMODULE = void*;
using HINSTANCE = void*;
using FARPROC = void (*)();
// nullptr with ERROR_MOD_NOT_FOUND when the file is missing or cannot be loaded.
HMODULE LoadLibraryA(LPCSTR path);
// nullptr with ERROR_PROC_NOT_FOUND. A `name` below 0x10000 is an ordinal
// (MAKEINTRESOURCE(n)): a library exports ordinal n as the symbol "ordinal_<n>".
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
