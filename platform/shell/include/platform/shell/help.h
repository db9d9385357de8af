// The help control, reached without linking it: the first call loads the control from the
// path registered as the default value of HKCR
// "CLSID\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\InprocServer32" (at most 260 characters),
// else "hhctrl.ocx" by name, and takes its export ordinal 14 (HtmlHelpA). The control stays
// loaded for the process. When neither can be had the failure is remembered: that call and
// every later one return null at once, without trying again and without a message.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/shell/system.h"

namespace platform::shell {

// What the control's entry answers (null: no control).
void* CallHtmlHelp(void* owner, LPCSTR file, UINT command, uint64_t data);

// One binding of the control, as CallHtmlHelp holds for the process; `by_name` is the name
// loaded when no registered control loads.
class HelpControl {
 public:
  explicit HelpControl(const char* by_name = "hhctrl.ocx") : by_name_(by_name) {}
  void* call(void* owner, LPCSTR file, UINT command, uint64_t data);

 private:
  const char* by_name_;
  std::mutex mu_;
  HtmlHelpAFn entry_ = nullptr;
  bool failed_ = false;
};

}  // namespace platform::shell
