// What the filters' property pages say to and hear from their track bars.
//
// Until the window layer has a track bar control, a page's dialog holds a static control
// in each track bar's place (same id and rectangle); the page keeps the bar's range and
// position itself and hears moves as the bar's thumb messages, whose position is in the
// high word of wParam. The messages to the bar below are those the control will answer.
#pragma once

#include <cstdint>

#include "platform/controls/dialog.h"
#include "platform/ui.h"

namespace filters::page {

constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;

// The class of the track bars' places in the dialog templates.
inline constexpr const char* kTrackBarPlace = "Static";

// A track bar's range and position as the page keeps them, also told to the control.
struct TrackBar {
  int id = 0;
  int min = 0, max = 0, pos = 0;

  void set_range(HWND dlg, int lo, int hi) {
    min = lo;
    max = hi;
    SendDlgItemMessage(dlg, id, TBM_SETRANGE, TRUE,
                       static_cast<LPARAM>((hi << 16) | (lo & 0xFFFF)));
  }
  void set_pos(HWND dlg, int p) {
    pos = p < min ? min : p > max ? max : p;
    SendDlgItemMessage(dlg, id, TBM_SETPOS, TRUE, pos);
  }
};

// The thumb position a scroll message carries (a signed 16-bit value); false for a
// message that carries none.
inline bool thumb_position(WPARAM wparam, int* pos) {
  const WORD code = LOWORD(wparam);
  if (code != SB_THUMBPOSITION && code != SB_THUMBTRACK) return false;
  *pos = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
  return true;
}

}  // namespace filters::page
