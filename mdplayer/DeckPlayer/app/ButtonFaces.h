// The faces of the main window's buttons, drawn by the window itself: a raised (pressed:
// sunken) button with a picture of its command, grey while the command is not allowed.
#pragma once

#include "platform/gdi.h"

namespace deckplayer {

// Whether the control is one of the buttons drawn with a picture.
bool HasButtonFace(int control);
void DrawButtonFace(HDC dc, const RECT& rect, int control, bool pushed, bool enabled, bool focused);
// The picture of the button alone, `width` x `height` pixels on magenta (transparent), for
// the UI library's skins to show on their own faces; null when it cannot be made.
HBITMAP MakeButtonPicture(int control, int width, int height);

// The track list's state icons (TrackIcon numbers), 16 x 16 pixels each, side by side on
// magenta (the colour that stays transparent).
inline constexpr int kTrackIconCount = 9;
inline constexpr COLORREF kIconTransparent = RGB(255, 0, 255);
void DrawTrackIcon(HDC dc, int x, int y, int icon);

}  // namespace deckplayer
