// The movie window's arithmetic and drawing that need no window: packed times, the MPEG
// aspect code of a file, the picture's place in normal and full-screen mode, the size
// commands, border dragging, hit testing, the marker lines and the composition of the
// window's two menus from the suite's settings.
#pragma once

#include <memory>

#include "platform/gdi/classes.h"
#include "platform/types.h"
#include "platform/ui/types.h"

struct MINMAXINFO;

class CSkinDispatch;

namespace moviepane {

// The module whose resources (bitmaps, menu 331, strings) the movie window uses.
inline constexpr char kModule[] = "MoviePane";
// The window's icon (a large and a small picture).
inline constexpr int kIconId = 128;

// Settings keys.
inline constexpr char kBarKey[] = "Software\\Kova Corporation\\Zentaro\\Orvex";
inline constexpr char kVideoWindowKey[] = "Software\\Kova Corporation\\Zentaro\\Orvex\\VideoWindow";
inline constexpr char kGeneralKey[] = "Software\\Kova Corporation\\Zentaro\\general";

// Frame insets of the skinned border: the painted inner area is the client rectangle less
// these; the bottom rows hold the button and the label.
inline constexpr int kInsetLeft = 5, kInsetTop = 2, kInsetRight = 5, kInsetBottom = 29;
// The window is this much wider and (beside its non-client height) taller than the picture.
inline constexpr int kExtraWidth = 32, kExtraHeight = 46;

// Packed time: byte 0 is 1, byte 1 minutes (mod 256), byte 2 seconds, byte 3 frames of 1/75 s.
DWORD PackSeconds(double seconds);
double UnpackSeconds(DWORD packed);

// The aspect ratio information of the first sequence header of an MPEG-2 program stream
// (read from its first 8192 bytes); -1 for anything else or a file that cannot be read.
int ReadMpegAspectCode(const char* path);

// The natural picture size from the video window's placement as rendering left it, the
// width replaced by the height times the aspect the code names (2: 4:3, 3: 16:9, 4: 2.21:1).
CSize NaturalPictureSize(int placement_width, int placement_height, int aspect_code);

// Where the picture goes in a client area of the given size. In full screen the first and
// the last rows stay free for the marker lines; with letterbox the movie keeps `aspect`.
CRect PicturePlacement(int client_width, int client_height, bool full_screen, bool letterbox,
                       double aspect);

// The window size for a picture of ratio num:den as tall as the frame allows (frame height
// less the controls), kept within the tracking widths; `nonclient_height` is the window
// height less the client height.
CSize AspectWindowSize(int num, int den, int frame_height, int min_track_width, int max_track_width,
                       int nonclient_height);

// The picture of ratio num:den that is `height` tall, unless its width would leave
// min_width..max_width: then it is as wide as the nearer limit, its height following. Both
// video windows size their pictures by it.
CSize FitAspect(int num, int den, int height, int min_width, int max_width);

// Dragging a border: with `keep_proportion` the bottom follows the width so that the picture
// keeps the proportion of `normal` (a window rectangle); otherwise the window stays at least
// 78 pixels tall.
void ApplySizing(RECT* rect, bool keep_proportion, const RECT& normal);

// The hit-test result outside full screen: the corner of the client area (distances to the
// right and bottom window edges adding up to at most 12) sizes, the other borders do not
// size, the top ones move the window.
LRESULT AdjustHitTest(LRESULT hit, POINT screen_point, const RECT& window_rect);

// WM_GETMINMAXINFO of the video windows: at least `min_width` x `min_height`, at most the
// whole virtual screen (the primary screen where no virtual screen is known).
void SetTrackingLimits(MINMAXINFO* info, int min_width, int min_height);

// The area a double click toggles full screen in.
CRect DoubleClickArea(const RECT& client, bool full_screen);

// A marker line on row y from `left` to `right`: the start bitmap, black, the end bitmap.
void PutMarkerLine(CDC* dc, long left, long right, long y);
// A black line on row y from 0 to `width` (the end point not drawn).
void PutBlackLine(CDC* dc, long width, long y);

// The state the menus are composed for.
struct MenuState {
  bool full_screen = false;
  bool at_natural_size = false;
};
// Composes submenu 0 (the context menu) or 1 (the configuration menu) of menu 331 from the
// settings: size items by the state, the check marks from "Geometry", "iWLX" and
// "enable_effects", "Quorvel..." removed when "EnableQuorvel" says so, "CONFIG..." and
// "EFFECTS..." removed. A missing HKCU "Geometry" is first copied from HKLM.
void ComposeMenu(HMENU submenu, int which, const MenuState& state);

// The settings as the window reads them.
bool GeometryTopmost();  // HKCU "Geometry" byte 12 equals 1
bool MarkerEnabled();    // HKCU "iWLX" nonzero
bool LetterBoxOn();      // HKLM "LetterBox" equals 1
bool EffectsChecked();   // HKCU VideoWindow "enable_effects" equals 1
// False when HKLM "EnableQuorvel" can be read and is not 1 (a missing value allows it).
bool QuorvelAllowed();
// Copies HKLM "Geometry" to HKCU (48 bytes) when HKCU has none that can be read.
void EnsureUserGeometry();

// Announces a library module to the UI library's start-up object, made once in `startup`
// (left empty when the UI library lacks it): the instance handle of the module whose code
// holds `in_module` and the running application's thread (0 without one).
void AnnounceModule(std::unique_ptr<CSkinDispatch>& startup, const void* in_module);

// Brings a window that has just filled the screen (full screen, zoom) to the front.
void BringToFront(HWND window);

// Attaches the UI library's button skin to a button (the skin object made once per
// window object); a skin object that cannot be made leaves the button plain.
void SkinButton(std::unique_ptr<CSkinDispatch>& skin, HWND button, LONG look, LONG kind,
                LONG picture, LONG alpha, LONG* cookie);

}  // namespace moviepane
