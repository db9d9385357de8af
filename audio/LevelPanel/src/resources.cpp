// The panel's dialog templates: 129 with the MIDI column, 139 for a card without MIDI.
#include "platform/resources.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/controls/button.h"
#include "platform/ui.h"

namespace audio::levelpanel {

namespace {

constexpr char kModule[] = "LevelPanel";
constexpr DWORD kSlider = TBS_VERT | TBS_BOTH | TBS_AUTOTICKS | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// One column: label, slider, mute box, at x (dialog units).
void column(std::vector<DialogItem>& items, int x, int label, const char* title, int slider, int box,
            const char* mute, int slider_cy = 86) {
  items.push_back({label, "Static", title, SS_CENTER, 0, x, 7, 36, 8});
  items.push_back({slider, "msctls_trackbar32", "", kSlider, 0, x + 6, 18, 24, slider_cy});
  items.push_back({box, "Button", mute, kCheck, 0, x + 1, 108, 35, 10});
}

DialogTemplate panel(bool midi) {
  DialogTemplate t;
  t.caption = "Volume Control";
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  t.cx = midi ? 252 : 206;
  t.cy = 129;
  column(t.items, 4, -1, "Main", 1006, 1010, "Muting");
  column(t.items, 42, -1, "CD", 1004, 1008, "Muting");
  column(t.items, 80, -1, "WAVE", 1005, 1009, "Muting");
  t.items.push_back({1024, "Static", "", SS_ETCHEDVERT, 0, 119, 4, 1, 121});
  // Markers where the device indicator is drawn over the CD, WAVE, MIDI and external columns.
  t.items.push_back({1019, "Static", "", 0, 0, 48, 1, 24, 4, true});
  t.items.push_back({1020, "Static", "", 0, 0, 86, 1, 24, 4, true});
  if (midi) {
    column(t.items, 124, 1017, "MIDI", 1003, 1007, "Muting");
    t.items.push_back({1021, "Static", "", 0, 0, 130, 1, 24, 4, true});
    t.items.push_back({1026, "Static", "", SS_ETCHEDVERT, 0, 184, 4, 1, 121});
    t.items.push_back({1022, "Static", "", 0, 0, 206, 1, 24, 4, true});
    t.items.push_back({-1, "Static", "Ext. Player", SS_CENTER, 0, 190, 7, 58, 8});
    t.items.push_back({1016, "Static", "Ext. Player's volume is not controlable.", 0, 0, 192, 30, 54, 40, true});
  } else {
    // The MIDI column at the lower right, with a short slider.
    t.items.push_back({1017, "Static", "MIDI", SS_CENTER, 0, 124, 60, 36, 8});
    t.items.push_back({1003, "msctls_trackbar32", "", kSlider, 0, 130, 70, 24, 34});
    t.items.push_back({1007, "Button", "Mute", kCheck, 0, 125, 108, 35, 10});
    t.items.push_back({1021, "Static", "", 0, 0, 130, 54, 24, 4, true});
    t.items.push_back({1022, "Static", "", 0, 0, 166, 1, 24, 4, true});
    t.items.push_back({1016, "Static", "Ext. Player's volume is not controlable.", 0, 0, 162, 18, 40, 40, true});
  }
  return t;
}

const bool registered = [] {
  platform::res::add_dialog(kModule, LANGID_ENGLISH_US, 129, panel(true));
  platform::res::add_dialog(kModule, LANGID_ENGLISH_US, 139, panel(false));
  return true;
}();

}  // namespace

}  // namespace audio::levelpanel
