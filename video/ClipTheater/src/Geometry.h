// The player window's sizes: the picture area inside the frame, the sizing rules (at
// least the standard size; with Shift the picture keeps its aspect), the 4:3 and 16:9
// sizes, the triangular size grip and the mapping of a click to picture co-ordinates.
// All in pixels. In full mode the window carries a control panel 76 pixels high below
// the transport row; the saved rectangles leave it out.
#pragma once

#include "platform/geometry.h"

namespace cliptheater {

inline constexpr int kPanelHeight = 76;
inline constexpr int kStandardWidth = 400;
inline constexpr int kStandardHeight = 325;
// The frame around the picture, in from the client's edges.
inline constexpr RECT kFrameMargins{6, 3, 6, 44};

struct PictureArea {
  int x, y, width, height;
};
// The picture inside a client rectangle.
PictureArea PictureIn(const RECT& client, bool zoomed, bool full);

// A proposed window rectangle while the user drags the bottom-right corner; `frame_height`
// is the window's height less its client's (caption and borders); `aspect` the window
// rectangle whose picture shape Shift keeps.
void LimitSizing(RECT* proposed, int frame_height, bool full, bool shift, const RECT& aspect);

// The saved rectangle (full-mode panel left out) for the 4:3 or 16:9 command, from the
// window rectangle, the frame's width and height (window less client) and the width of
// the virtual screen.
RECT AspectRectangle(const RECT& window, int frame_width, int frame_height, bool full, bool wide,
                     int screen_width);

// Whether a screen point is on the size grip of the window rectangle.
bool OnSizeGrip(POINT screen, const RECT& window, bool zoomed);

// A client point to the disc's 0..255 picture co-ordinates.
POINT ToPicturePoint(POINT client_point, int client_width, int client_height, bool zoomed);

}  // namespace cliptheater
