/*
 * Fetches a program string by its id, cut to 255 characters and empty on failure.
 */
#include "PlayerLook.h"

#include "platform/resources.h"

namespace cliptheater {

CString LoadText(unsigned id) {
  char buffer[256] = {};
  LoadString(kModule, id, buffer, sizeof buffer);
  return buffer;
}

}  // namespace cliptheater
