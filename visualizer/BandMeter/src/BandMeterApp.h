// CBandMeterApp: the analyzer program. One copy runs at a time; a second start hands its
// drawing window ("/hWnd N") to the first copy and ends.
#pragma once

namespace bandmeter {

class CBandMeterApp {
 public:
  // Runs the program with its arguments (argv[0] the program); the exit code.
  int Run(int argc, char** argv);
};

}  // namespace bandmeter
