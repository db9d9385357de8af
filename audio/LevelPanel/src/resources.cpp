// The panel's resources: dialog templates 129 with the MIDI column and 139 for a card
// without MIDI, in English and Japanese, and icon 137 (a loudspeaker).
#include <cmath>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace audio::levelpanel {

namespace {

// The module name must match the one panel.cpp uses for its dialog scope and its icon.
constexpr char kModule[] = "LevelPanel";
// TBS_AUTOTICKS is what lets the panel's SetTicFreq take effect, and TBS_VERT puts position 0 at
// the top, which is why panel.cpp mirrors the levels.
constexpr DWORD kSlider = TBS_VERT | TBS_BOTH | TBS_AUTOTICKS | WS_TABSTOP;
// The box toggles itself on a click; OnMuteClicked relies on this and only reads the result.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// One column: label, slider, mute box, at x (dialog units).
void column(std::vector<DialogItem>& items, int x, int label, const char* title, int slider,
            int box, const char* mute, int slider_cy = 86) {
  items.push_back({label, "Static", title, SS_CENTER, 0, x, 7, 36, 8});
  // The slider is inset by 6, so the CD column at 42 has its slider at 48, the same x and width as
  // marker 1019 above it. A moved column needs its marker moved too.
  items.push_back({slider, "msctls_trackbar32", "", kSlider, 0, x + 6, 18, 24, slider_cy});
  items.push_back({box, "Button", mute, kCheck, 0, x + 1, 108, 35, 10});
}

// The short mute text serves only the narrower template's MIDI box; the other boxes use the full
// one.
struct Texts {
  const char *caption, *main, *mute, *short_mute, *external, *not_controllable;
};
constexpr Texts kEnglish{"Volume Control", "Main",
                         "Muting",         "Mute",
                         "Ext. Player",    "Ext. Player's volume is not controlable."};
constexpr Texts kJapanese{"ボリューム コントロール",
                          "メイン",
                          "ミュート",
                          "ミュート",
                          "外部プレーヤー",
                          "外部プレーヤーの音量は調節できません。"};

// Both templates must hold all four sliders and boxes, because DoDataExchange binds every one of
// them. That is why the template without MIDI still has 1003 and 1007, which Show then hides.
DialogTemplate panel(bool midi, const Texts& tx) {
  DialogTemplate t;
  t.caption = tx.caption;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  t.cx = midi ? 252 : 206;
  t.cy = 129;
  column(t.items, 4, -1, tx.main, 1006, 1010, tx.mute);
  column(t.items, 42, -1, "CD", 1004, 1008, tx.mute);
  column(t.items, 80, -1, "WAVE", 1005, 1009, tx.mute);
  t.items.push_back({1024, "Static", "", SS_ETCHEDVERT, 0, 119, 4, 1, 121});
  // Markers where the device indicator is drawn over the CD, WAVE, MIDI and external columns.
  t.items.push_back({1019, "Static", "", 0, 0, 48, 1, 24, 4, true});
  t.items.push_back({1020, "Static", "", 0, 0, 86, 1, 24, 4, true});
  if (midi) {
    column(t.items, 124, 1017, "MIDI", 1003, 1007, tx.mute);
    t.items.push_back({1021, "Static", "", 0, 0, 130, 1, 24, 4, true});
    t.items.push_back({1026, "Static", "", SS_ETCHEDVERT, 0, 184, 4, 1, 121});
    t.items.push_back({1022, "Static", "", 0, 0, 206, 1, 24, 4, true});
    t.items.push_back({-1, "Static", tx.external, SS_CENTER, 0, 190, 7, 58, 8});
    t.items.push_back({1016, "Static", tx.not_controllable, 0, 0, 192, 30, 54, 40, true});
  } else {
    // The MIDI column at the lower right, with a short slider.
    t.items.push_back({1017, "Static", "MIDI", SS_CENTER, 0, 124, 60, 36, 8});
    // This slider ends at 70 + 34 = 104, level with the full ones at 18 + 86 = 104, so the mute
    // boxes below line up.
    t.items.push_back({1003, "msctls_trackbar32", "", kSlider, 0, 130, 70, 24, 34});
    t.items.push_back({1007, "Button", tx.short_mute, kCheck, 0, 125, 108, 35, 10});
    t.items.push_back({1021, "Static", "", 0, 0, 130, 54, 24, 4, true});
    t.items.push_back({1022, "Static", "", 0, 0, 166, 1, 24, 4, true});
    t.items.push_back({1016, "Static", tx.not_controllable, 0, 0, 162, 18, 40, 40, true});
  }
  return t;
}

// A loudspeaker with two sound waves, over a 32 x 32 grid.
uint32_t speaker(double x, double y) {
  const bool box = x >= 4 && x < 10 && y >= 12 && y < 20;
  // The cone's half height grows from 4 at x = 10, where it meets the box, to nearly 10 at x = 17.
  const bool cone = x >= 10 && x < 17 && std::fabs(y - 16) <= 4 + (x - 10) * 6.0 / 7;
  // The lighter grey is a band one unit wide along the left side and the upper edge, following the
  // cone's slope.
  if (box || cone)
    return (x < 5 || y < 13 - (x >= 10 ? (x - 10) * 6.0 / 7 : 0)) ? 0xFF707070 : 0xFF202020;
  // Each wave is an arc about (16, 16), 2.4 units thick, kept right of x = 18 and cut off above
  // and below at three quarters of its radius.
  for (double radius : {6.5, 11.0}) {
    const double r = std::hypot(x - 16, y - 16);
    if (x > 18 && std::fabs(r - radius) < 1.2 && std::fabs(y - 16) < radius * 0.75)
      return 0xFF1850C0;
  }
  return 0;
}

std::string speaker_icon() {
  std::vector<platform::res::IconImage> images;
  for (int size : {32, 16}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    // Each pixel samples the grid at its centre: at size 16 the step is 2, so pixel 7 reads x =
    // 15.
    const double step = 32.0 / size;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        pixels[static_cast<size_t>(y) * size + x] = speaker((x + 0.5) * step, (y + 0.5) * step);
    images.push_back({0, 0, platform::res::icon_bmp(size, size, pixels.data())});
  }
  return platform::res::encode_icon(images);
}

// The initializer runs while the library is being loaded, so the templates and the icon are
// registered before a panel can be created.
const bool registered = [] {
  for (const auto& [lang, texts] :
       {std::pair{LANGID_ENGLISH_US, kEnglish}, std::pair{LANGID_JAPANESE, kJapanese}}) {
    platform::res::add_dialog(kModule, lang, 129, panel(true, texts));
    platform::res::add_dialog(kModule, lang, 139, panel(false, texts));
  }
  platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, 137,
                              speaker_icon());
  return true;
}();

}  // namespace

}  // namespace audio::levelpanel
