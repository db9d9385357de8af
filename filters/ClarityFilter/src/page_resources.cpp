// Made into ClarityFilter.zres beside the programs at build time.
#include "filters/picture_enhance.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/resources.h"

namespace {

using namespace picture_enhance;

// The constructor of g_resources registers the title and the dialog during static initialisation,
// so they exist before main begins.
struct Resources {
  Resources() {
    platform::res::add_strings("ClarityFilter", LANGID_ENGLISH_US,
                               {{kPageTitle, "Picture Enhancement"}});
    DialogTemplate page;
    page.style = WS_CHILD | DS_CONTROL;
    page.cx = 260;
    page.cy = 150;
    static const struct {
      int id;
      const char* label;
    } kBars[] = {{kPictureBar, "Picture"}, {kBrightnessBar, "Brightness"}, {kColorBar, "Color"},
                 {kHueBar, "Hue"},         {kSharpnessBar, "Sharpness"},   {kGammaBar, "Gamma"}};
    // Each row is 18 units below the last: labels run from y 9 to 99 and bars from y 7 to 97.
    // Labels get id -1 because no code addresses them.
    for (int i = 0; i < 6; ++i) {
      page.items.push_back({-1, "Static", kBars[i].label, 0, 0, 7, 9 + i * 18, 45, 10});
      page.items.push_back(
          {kBars[i].id, TRACKBAR_CLASS, "", WS_TABSTOP, 0, 55, 7 + i * 18, 120, 14});
    }
    // The right-hand column starts at x 185, clear of the bars, which end at 55 + 120 = 175.
    page.items.push_back(
        {kDisableCheck, "Button", "disable", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 185, 9, 60, 10});
    page.items.push_back(
        {kAblCheck, "Button", "ABL", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 185, 23, 60, 10});
    page.items.push_back(
        {kResetButton, "Button", "Reset", BS_PUSHBUTTON | WS_TABSTOP, 0, 185, 40, 60, 14});
    page.items.push_back({-1, "Button", "Mode", BS_GROUPBOX, 0, 180, 62, 72, 60});
    // WS_GROUP on the first button alone makes the three one group, so choosing one clears the
    // others. The page also counts on their ids being consecutive, in mode order.
    page.items.push_back({kNoneButton, "Button", "NONE", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
                          0, 188, 75, 55, 10});
    page.items.push_back({kCrtButton, "Button", "CRT", BS_AUTORADIOBUTTON, 0, 188, 89, 55, 10});
    page.items.push_back({kLcdButton, "Button", "LCD", BS_AUTORADIOBUTTON, 0, 188, 103, 55, 10});
    platform::res::add_dialog("ClarityFilter", LANGID_ENGLISH_US, kPageDialog, page);
  }
} g_resources;

}  // namespace
