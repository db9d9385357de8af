// How the basic controls paint: each control's procedure hands WM_PAINT, WM_SETFONT and
// WM_GETFONT here first. Colours come from the parent's WM_CTLCOLOR* answer, text in the
// font the dialog gave the control.
#pragma once

#include "platform/ui.h"

namespace platform::controls {

enum class Painted { Button, Static, Edit, ListBox, ComboBox };

// True when the message was one of those (its answer in *result).
bool paint_message(Painted kind, HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result);

// What the other painted controls share with these: the font the dialog gave the control
// (WM_SETFONT / WM_GETFONT, forgotten at WM_NCDESTROY; true when the message was one of
// the first two) and the brush its parent answers for `ctlcolor` (the face when none).
bool font_message(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result);
HFONT control_font(HWND h);
HBRUSH control_brush(HWND h, HDC dc, UINT ctlcolor);
// The height of one item of a list box in its font.
int list_item_height(HWND h);

// The picture an SS_BITMAP or SS_ICON static shows (its model).
struct StaticPicture {
  HANDLE handle = nullptr;  // an HBITMAP, an HICON or an HENHMETAFILE
  UINT type = 0;            // IMAGE_BITMAP, IMAGE_ICON or IMAGE_ENHMETAFILE
  bool owned = false;       // loaded by the control from its text
};
// The picture's size in pixels (0 by 0 without one).
SIZE picture_size(const StaticPicture& p);
// Draws it with its top-left corner at (x, y) (an icon's mask keeps what lies under it).
void draw_picture(HDC dc, int x, int y, const StaticPicture& p);

}  // namespace platform::controls
