// The static control: a label that keeps its text; with SS_NOTIFY a click notifies the
// parent.
#include "platform/controls/static.h"

#include "control.h"
#include "paint.h"

namespace platform::controls {

namespace {

LRESULT static_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT painted; paint_message(Painted::Static, h, msg, w, l, &painted)) return painted;
  if (msg == WM_LBUTTONUP && (style_of(h) & SS_NOTIFY)) {
    notify(h, 0);  // STN_CLICKED
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool static_registered = (platform::ui::register_system_class("Static", static_proc, 0x0082), true);

}  // namespace

}  // namespace platform::controls
