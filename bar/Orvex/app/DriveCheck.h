// The registered messages by which other programs report a drive's new disc and a
// deleted package, numbered with the bar's other messages once the home is known.
#pragma once

#include "platform/types.h"

namespace orvex {

struct DriveCheckMessages {
  UINT driveCheck = 0, packageDeleted = 0, playlistPackageDeleted = 0, cdromSetting = 0;
};
extern DriveCheckMessages g_driveCheckMessages;
void RegisterDriveCheckMessages();

}  // namespace orvex
