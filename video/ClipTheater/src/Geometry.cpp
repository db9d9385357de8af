/*
 * Computes the player window's rectangles and points by integer arithmetic, keeping no state.
 * Window sizes become picture sizes by taking off the fixed surround and, in full mode, the panel;
 * they are scaled there and turned back.
 */
#include "Geometry.h"

namespace cliptheater {

PictureArea PictureIn(const RECT& client, bool zoomed, bool full) {
  if (zoomed) return {0, 1, client.right - client.left, client.bottom - client.top - 3};
  // 40 is 6 + 14 on each side; 57 is 3 + 5 above and 5 + 44 below.
  return {kFrameMargins.left + 14, kFrameMargins.top + 5, client.right - client.left - 40,
          client.bottom - client.top - 57 - (full ? kPanelHeight : 0)};
}

void LimitSizing(RECT* r, int frame_height, bool full, bool shift, const RECT& aspect) {
  const int panel = full ? kPanelHeight : 0;
  const int min_height = kStandardHeight + frame_height - 4 + panel;
  if (r->right - r->left < kStandardWidth) r->right = r->left + kStandardWidth;
  if (r->bottom - r->top < min_height) r->bottom = r->top + min_height;
  if (!shift) return;
  const int rw = aspect.right - aspect.left, rh = aspect.bottom - aspect.top;
  // Keeps both divisors below above zero; without a picture shape only the minimum size applies.
  if (rw <= 48 || rh <= 61) return;
  const int picture_height = r->bottom - r->top - 61 - panel;
  // With a 400 x 325 aspect and no panel, a height of 457 gives 396 * 352 / 264 + 48 = 576.
  const int width = picture_height * (rw - 48) / (rh - 61) + 48;
  if (width >= kStandardWidth) {
    r->right = r->left + width;
  } else {
    r->right = r->left + kStandardWidth;
    r->bottom = r->top + (kStandardWidth - 48) * (rh - 61) / (rw - 48) + 61 + panel;
  }
}

RECT AspectRectangle(const RECT& window, int frame_width, int frame_height, bool full, bool wide,
                     int screen_width) {
  const int num = wide ? 16 : 4, den = wide ? 9 : 3;
  const int min_width = 146 - 48, max_width = screen_width - 48;
  int ph = window.bottom - (full ? kPanelHeight : 0) - window.top - frame_height - 57;
  int pw = ph * num / den;
  // The height leads until the width hits a limit, then the height follows: 60 high at 4:3 would
  // be 80 wide, so it becomes 98 by 73.
  if (pw < min_width || pw > max_width) {
    pw = pw < min_width ? min_width : max_width;
    ph = pw * den / num;
  }
  return {window.left, window.top, window.left + pw + frame_width + 40,
          window.top + ph + frame_height + 57};
}

bool OnSizeGrip(POINT p, const RECT& w, bool zoomed) {
  const bool inside = p.x >= w.left && p.x < w.right && p.y >= w.top && p.y < w.bottom;
  // The distances to the right and bottom edges are added, which makes the grip a triangle.
  return inside && !zoomed && (w.right - p.x) + (w.bottom - p.y) < 17;
}

POINT ToPicturePoint(POINT p, int client_width, int client_height, bool zoomed) {
  const int w = zoomed ? client_width : client_width - 40;
  const int h = zoomed ? client_height : client_height - 57;
  if (w <= 0 || h <= 0) return {0, 0};
  return {256 * p.x / w, 256 * p.y / h};
}

}  // namespace cliptheater
