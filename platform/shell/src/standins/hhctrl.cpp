// The help control: its entry with ordinal 14 (HtmlHelpA) records the call as the
// window layer's help recorder does; no help window opens.
#include <cstdint>

#include "platform/shell_notify.h"

extern "C" __attribute__((visibility("default"))) void* ordinal_14(void* owner, LPCSTR file,
                                                                   UINT command, uint64_t data) {
  return HtmlHelp(static_cast<HWND>(owner), file, command, data);
}
