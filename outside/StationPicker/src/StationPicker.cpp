// The preset dialog library's stand-in. Its request file, $ZENTARO_HOME/outside/stationpicker,
// holds lines "rename <index> <name>" (that preset of the area is renamed, the answer is 1)
// and "hold <ms>" (the window stays up that long, its messages served). Without the file the
// window comes and goes and the answer is 0. Every call is logged to
// $ZENTARO_HOME/outside/stationpicker.log.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "common/RegistryKey.h"
#include "fmtuner/Preset.h"
#include "platform/home.h"
#include "platform/kernel/thread.h"
#include "platform/ui.h"

class CFMTunerDLL;

namespace {

LRESULT PickerProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(h, msg, w, l); }

void Publish(HWND window) {
  CRegistryKey(kZentaroMaker, "DIvozora", "Common")
      .WriteDword("main_window_handle", static_cast<DWORD>(reinterpret_cast<uintptr_t>(window)));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int IsDoModal(CAreaPreset* area, CFMTunerDLL*) {
  const auto dir = platform::home_subdir("outside");
  std::ofstream(dir / "stationpicker.log", std::ios::app)
      << "IsDoModal " << (area ? area->GetName() : "") << "\n";
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = PickerProc;
    wc.lpszClassName = "StationPickerStandIn";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  HWND window = CreateWindowEx(0, "StationPickerStandIn", "StationPicker", WS_POPUP | WS_CAPTION,
                               40, 40, 240, 120, nullptr, nullptr, nullptr);
  Publish(window);
  int answer = 0;
  std::ifstream requests(dir / "stationpicker");
  for (std::string line; std::getline(requests, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "rename" && area) {
      int index = -1;
      std::string name;
      words >> index;
      std::getline(words >> std::ws, name);
      if (area->SetCurrent(index) && area->SetCurrentName(name)) answer = 1;
    } else if (word == "hold") {
      int ms = 0;
      words >> ms;
      for (int waited = 0; waited < ms; waited += 20) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        Sleep(20);
      }
    }
  }
  Publish(nullptr);
  DestroyWindow(window);
  return answer;
}
