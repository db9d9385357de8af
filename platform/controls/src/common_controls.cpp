// What the common controls share: the calls programs make before creating them.
#include "platform/controls/common_controls.h"

// The classes are registered when the library loads; the calls stay for the programs.
void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX);
}
