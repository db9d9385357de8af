// CBandMeterApp: the analyzer program. One copy runs at a time; a second start hands its
// drawing window ("/hWnd N") to the first copy and ends.
#pragma once

#include "platform/classlib/app.h"

namespace bandmeter {

class CBandMeterApp : public CWinApp {
 public:
  CBandMeterApp() : CWinApp("BandMeter") {}
  BOOL InitInstance() override;
};

}  // namespace bandmeter
