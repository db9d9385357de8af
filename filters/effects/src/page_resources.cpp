// Made into effects.zres beside the programs at build time.
#include "filters/image_effects.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/resources.h"

namespace {

using namespace image_effects;

// The library's resources: the page's dialog (237 by 111 dialog units) and its title.
struct Resources {
  // Runs when g_resources is constructed during static initialization, so no explicit call is
  // needed.
  Resources() {
    platform::res::add_strings("effects", LANGID_ENGLISH_US, {{kPageTitle, "Image Effects"}});
    DialogTemplate page;
    page.style = WS_CHILD | DS_CONTROL;
    page.cx = 237;
    page.cy = 111;
    page.items.push_back({-1, "Button", "Effects", BS_GROUPBOX, 0, 7, 7, 170, 97});
    static const char* const kNames[] = {"None",           "Emboss", "Mosaic",   "Soft Focus",
                                         "Mirror",         "Wave",   "Painting", "Outline",
                                         "Black && White", "Sepia",  "Negative", "Basic Color"};
    for (int i = 0; i < 12; ++i) {
      // Only the first button opens a group and takes the Tab key; checking one automatic radio
      // button clears the others of its group.
      const DWORD group = i == 0 ? WS_GROUP | WS_TABSTOP : 0;
      // i / 6 picks the column and i % 6 the row: button 7 lies at x = 94, y = 33. Ids follow the
      // order of kNames, so moving a name changes the id it labels.
      page.items.push_back({kFirstEffectButton + i, "Button", kNames[i], BS_AUTORADIOBUTTON | group,
                            0, 14 + (i / 6) * 80, 20 + (i % 6) * 13, 75, 10});
    }
    page.items.push_back({-1, "Button", "Level", BS_GROUPBOX, 0, 184, 7, 46, 97});
    page.items.push_back(
        {kLevelTrackBar, TRACKBAR_CLASS, "", TBS_VERT | WS_TABSTOP, 0, 196, 18, 22, 80});
    platform::res::add_dialog("effects", LANGID_ENGLISH_US, kPageDialog, page);
  }
} g_resources;

}  // namespace
