/*
 * Works out the movie window's numbers: times packed into one DWORD, the picture's shape and
 * place, window sizes, drag limits and hit tests. The functions share no state and work from their
 * arguments, apart from one file read and a query of the screen metrics. An aspect code read from
 * an MPEG-2 file goes into NaturalPictureSize. The ratio of the size that comes back is what
 * PicturePlacement later takes as `aspect`.
 */
#include "video/MovieLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/metrics.h"

namespace moviepane {

// Byte 0 is always 1, followed by minutes, seconds and 75ths of a second. 125.5 seconds gives 2
// minutes, 5 seconds and 37 frames, so 0x25050201.
DWORD PackSeconds(double seconds) {
  // The negated test also catches NaN, which, like a negative number, must not reach the cast to
  // an unsigned type.
  if (!(seconds > 0)) seconds = 0;
  const auto whole = static_cast<DWORD>(seconds);
  // Minutes have one byte, so 256 minutes wrap to 0.
  const DWORD minutes = (whole / 60) & 0xFF;
  const DWORD secs = whole % 60;
  const DWORD frames = std::min<DWORD>(static_cast<DWORD>((seconds - whole) * 75), 74);
  return 1 | (minutes << 8) | (secs << 16) | (frames << 24);
}

double UnpackSeconds(DWORD packed) {
  const DWORD minutes = (packed >> 8) & 0xFF;
  const DWORD secs = (packed >> 16) & 0xFF;
  const DWORD frames = (packed >> 24) & 0xFF;
  return minutes * 60.0 + secs + frames / 75.0;
}

int ReadMpegAspectCode(const char* path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return -1;
  std::vector<unsigned char> data(8192);
  const size_t count = std::fread(data.data(), 1, data.size(), file.get());
  // An MPEG-2 pack header: the start code, then '01' in the top bits of the fifth byte with
  // the marker bits where MPEG-2 has them.
  if (count < 5 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != 0xBA ||
      (data[4] & 0xC4) != 0x44)
    return -1;
  // Looks for a sequence header, 00 00 01 B3. Three bytes of width and height follow it, so the
  // aspect code is the upper half of byte 7.
  for (size_t i = 0; i + 5 <= count; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB3 &&
        i + 7 < count)
      return data[i + 7] >> 4;
  }
  return -1;
}

// The height stays and the width follows from the code: 480 lines with code 3 become 853 wide.
// Other codes, -1 included, leave the size as it was.
CSize NaturalPictureSize(int placement_width, int placement_height, int aspect_code) {
  // The renderer's window, as a graph leaves it after rendering, is the picture itself.
  const int width = placement_width, height = placement_height;
  switch (aspect_code) {
    case 2: return {static_cast<int>(height * 4.0 / 3.0), height};
    case 3: return {static_cast<int>(height * 16.0 / 9.0), height};
    case 4: return {static_cast<int>(height * 2.21), height};
    default: return {width, height};
  }
}

CRect PicturePlacement(int client_width, int client_height, bool full_screen, bool letterbox,
                       double aspect) {
  if (!full_screen) return {13, 7, 13 + (client_width - 26), 7 + (client_height - 41)};
  // Full screen keeps row 0 and the last two rows clear of the picture; PaintBackground may draw
  // marker lines in the first and last row.
  const int area = client_height - 3;
  if (!letterbox || !(aspect > 0)) return {0, 1, client_width, 1 + area};
  // The width is the limit here. A 1920x1080 client with aspect 2.0 gives a height of 960 and a
  // top of (1080 - 960 - 3) / 2 = 58.
  if (area * aspect >= client_width) {
    const int height = static_cast<int>(client_width / aspect);
    const int top = (client_height - height - 3) / 2;
    return {0, top, client_width, top + height};
  }
  // The height is the limit here. With aspect 1.5 the same client gives a width of 1615 and a left
  // edge of 152.
  const int width = static_cast<int>(area * aspect);
  const int left = (client_width - width) / 2;
  return {left, 1, left + width, 1 + area};
}

// The height decides the width until a limit is hit, and then the width decides the height. 4:3 at
// height 300 wants 400; a maximum of 320 turns that into 320x240.
CSize FitAspect(int num, int den, int height, int min_width, int max_width) {
  int width = height * num / den;
  if (width > max_width) {
    width = max_width;
    height = width * den / num;
  } else if (width < min_width) {
    width = min_width;
    height = width * den / num;
  }
  return {width, height};
}

CSize AspectWindowSize(int num, int den, int frame_height, int min_track_width, int max_track_width,
                       int nonclient_height) {
  // The track widths are for the whole window, so the extras come off before the fit and go back
  // on afterwards.
  const CSize picture = FitAspect(num, den, frame_height - kExtraHeight,
                                  min_track_width - kExtraWidth, max_track_width - kExtraWidth);
  return {picture.cx + kExtraWidth, picture.cy + kExtraHeight + nonclient_height};
}

void ApplySizing(RECT* rect, bool keep_proportion, const RECT& normal) {
  // The width leads: `bottom` is recomputed from it, whichever edge is being dragged. A normal
  // rectangle without picture width would divide by zero, so it leaves `rect` alone.
  if (keep_proportion) {
    const int picture_width = normal.right - normal.left - kExtraWidth;
    const int picture_height = normal.bottom - normal.top - kExtraHeight;
    if (picture_width <= 0) return;
    rect->bottom = rect->top + kExtraHeight +
                   (rect->right - rect->left - kExtraWidth) * picture_height / picture_width;
  } else if (rect->bottom - rect->top < 78) {
    rect->bottom = rect->top + 78;
  }
}

LRESULT AdjustHitTest(LRESULT hit, POINT p, const RECT& window) {
  switch (hit) {
    case HTCLIENT:
      // The sum of the two distances makes a triangular grip: 5 from the right and 7 from the
      // bottom still sizes, 6 and 7 does not. The side and bottom edges below count as client
      // area, and the top edge drags the window.
      return (window.right - p.x) + (window.bottom - p.y) <= 12 ? HTBOTTOMRIGHT : HTCLIENT;
    case HTLEFT:
    case HTRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT: return HTCLIENT;
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT: return HTCAPTION;
    default: return hit;
  }
}

CRect DoubleClickArea(const RECT& client, bool full_screen) {
  CRect area(client);
  if (!full_screen) {
    area.left += 16;
    area.right -= 16;
    area.top += 14;
    area.bottom -= 32;
  }
  return area;
}

void SetTrackingLimits(MINMAXINFO* info, int min_width, int min_height) {
  info->ptMinTrackSize = {min_width, min_height};
  int cx = GetSystemMetrics(SM_CXVIRTUALSCREEN), cy = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // Falls back to the primary screen when the system reports no virtual screen.
  if (cx <= 0 || cy <= 0) {
    cx = GetSystemMetrics(SM_CXSCREEN);
    cy = GetSystemMetrics(SM_CYSCREEN);
  }
  info->ptMaxTrackSize = {cx, cy};
}

}  // namespace moviepane
