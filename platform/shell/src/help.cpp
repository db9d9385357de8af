/*
 * Loads the HTML Help library on first use, trying the registered path before `by_name_`, and
 * forwards calls to its entry point.
 */
#include "platform/shell/help.h"

#include "platform/registry.h"

namespace platform::shell {

namespace {
constexpr const char* kHelpControlKey =
    "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
constexpr size_t kHelpPathLimit = 260;
}  // namespace

void* HelpControl::call(void* owner, LPCSTR file, UINT command, uint64_t data) {
  HtmlHelpAFn entry = nullptr;
  {
    // Guards the one-time lookup. A failure is remembered as well, so later calls return null
    // without trying again.
    std::lock_guard lock(mu_);
    if (failed_) return nullptr;
    if (!entry_) {
      HMODULE module = nullptr;
      auto registered =
          platform::registry::Key::open(HKEY_CLASSES_ROOT, kHelpControlKey).get_string("");
      if (registered && !registered->empty())
        module = LoadLibraryA(registered->substr(0, kHelpPathLimit).c_str());
      if (!module) module = LoadLibraryA(by_name_);
      // GetProcAddress reads so small a pointer value as an ordinal, here 14.
      if (module)
        entry_ = reinterpret_cast<HtmlHelpAFn>(
            GetProcAddress(module, reinterpret_cast<LPCSTR>(uintptr_t{14})));
      if (!entry_) {
        failed_ = true;
        return nullptr;
      }
    }
    entry = entry_;
  }
  // Called outside the lock, so a nested or parallel call does not block.
  return entry(owner, file, command, data);
}

void* CallHtmlHelp(void* owner, LPCSTR file, UINT command, uint64_t data) {
  static HelpControl* control = new HelpControl;  // kept to the process's end
  return control->call(owner, file, command, data);
}

}  // namespace platform::shell
