// A second program for the sound tests: sets a control of the mixer as another program of
// the suite would.
//   sound_test_helper set <component type> <control type> <value> [<value>...]
// Prints the result of the setting and exits with 0 when it succeeded.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/media/mixer.h"

int main(int argc, char** argv) {
  if (argc < 5 || std::string_view(argv[1]) != "set") return 2;
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 0));
  MMRESULT r = mixerGetLineInfoA(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE);
  MIXERCONTROLA control{};
  if (r == MMSYSERR_NOERROR) {
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = line.dwLineID;
    lc.dwControlType = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0));
    lc.cControls = 1;
    lc.cbmxctrl = sizeof control;
    lc.pamxctrl = &control;
    r = mixerGetLineControlsA(nullptr, &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE);
  }
  if (r == MMSYSERR_NOERROR) {
    std::vector<LONG> values;
    for (int i = 4; i < argc; ++i)
      values.push_back(static_cast<LONG>(std::strtol(argv[i], nullptr, 0)));
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = control.dwControlID;
    d.cChannels = static_cast<DWORD>(values.size());
    d.cbDetails = sizeof(LONG);
    d.paDetails = values.data();
    r = mixerSetControlDetails(nullptr, &d, MIXER_SETCONTROLDETAILSF_VALUE);
  }
  std::printf("set %u\n", r);
  return r == MMSYSERR_NOERROR ? 0 : 1;
}
