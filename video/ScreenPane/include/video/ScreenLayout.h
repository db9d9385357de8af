// The Video CD window's arithmetic that needs no window: packed times in units of 13 ms,
// the bottom strip's layout by width, the 4:3 and 16:9 picture sizes, border dragging,
// hit testing, the hot-spot coordinate space and the composition of its two menus.
#pragma once

#include <vector>

#include "platform/gdi/classes.h"
#include "platform/types.h"
#include "platform/ui/types.h"

namespace screenpane {

// The module whose resources (menu 638, strings, pictures) the window uses.
inline constexpr char kModule[] = "ScreenPane";
// The window's pictures: the cursor over hot spots, its large and small icons.
inline constexpr UINT kHotSpotCursor = 634, kLargeIcon = 366, kSmallIcon = 133;

// Controls of the window.
enum : int {
  kPbcButton = 1418,
  kMenuCombo = 1420,
  kSceneCombo = 1421,
  kAudioCombo = 1435,
  kMenuLabel = 1439,
  kSceneLabel = 1440,
  kAudioLabel = 1441,
  kConfigLabel = 1443,
  kCfgButton = 1444,
  kReturnButton = 1405,
  kEffectButton = 1432,
  kMaxButton = 1403,
  kCloseButton = 1402,
  kIndicator = 1404,
};

// Commands of menu 638: the context menu (submenu 0) and the CFG menu (submenu 1).
enum : UINT {
  kCmdOriginalSize = 1423,
  kCmdRestore = 33184,
  kCmdNormalSize = 33172,
  kCmdWideSize = 33173,
  kCmdOption = 33174,
  kCmdConfig = 33180,
  kCmdEffects = 33181,
  kCmdQuorvel = 33179,
  kCmdTop = 33182,
  kCmdConfig2 = 33187,
  kCmdEffects2 = 33188,
  kCmdQuorvel2 = 33189,
  kCmdTop2 = 33190,
};

// The skinned border: the painted inner area is the client rectangle less these.
inline constexpr int kInsetLeft = 5, kInsetTop = 2, kInsetRight = 5, kInsetBottom = 29;

// Rows the extra panel adds under the picture.
inline constexpr int kPanelHeight = 24;

// Packed time: byte 0 is 1, byte 1 the minutes, byte 2 the seconds, byte 3 units of 13 ms.
DWORD MsToTMSF(unsigned long ms);
// Milliseconds of a packed time; -1 for 0xFFFFFFFF (the end).
long TMSFToMs(DWORD packed);

// One control of the bottom strip and where it goes (zero size: not shown at this width).
struct PlacedControl {
  int id;
  CRect rect;
};
// The bottom strip for a window whose saved rectangle is `width` wide, with the client
// area's bottom and width.
std::vector<PlacedControl> PanelLayout(int width, int client_bottom, int client_width);

// The picture size for a ratio num:den with the picture `height` tall, kept within the
// tracking widths (each less the 32 pixels of frame); at the minimum 170 wide.
CSize AspectPictureSize(int num, int den, int height, int min_track_width, int max_track_width);

// Dragging a border. With `keep_proportion` (Shift) the bottom follows the width so that
// the picture keeps the proportion of `reference` (a window rectangle that must be wider
// than 32 and taller than 57 pixels, else the rectangle is left as the drag made it);
// otherwise the window stays at least 78 pixels tall.
void ApplySizing(RECT* rect, bool keep_proportion, const RECT& reference, bool panel_open);

// The hit-test answer outside full screen for a screen point: HTBOTTOMRIGHT for the
// bottom-right 12 by 12 pixels, HTCAPTION for the frame and the bottom strip, 0 to keep
// the default answer.
LRESULT HitTest(POINT screen_point, const RECT& saved, bool panel_open);

// A client point in the 0..255 space of the selection lists' areas; false when the
// picture has no size.
bool ToAreaSpace(POINT client_point, int client_width, int client_height, bool full_screen,
                 POINT* out);

// The rectangle the picture is placed in.
CRect VideoRect(int client_width, int client_height, bool full_screen);

// The state the menus are composed for.
struct MenuState {
  bool full_screen = false;
  bool at_natural_size = false;
};
// Composes submenu 0 (context) or 1 (CFG) of menu 638 from the state and the settings:
// the size items, the check marks of "Always top...", "Quorvel..." and "EFFECTS...", and
// "Quorvel..." removed when the machine says so. A missing HKCU "Geometry" is first
// copied from HKLM.
void ComposeMenu(HMENU submenu, int which, const MenuState& state);

}  // namespace screenpane
