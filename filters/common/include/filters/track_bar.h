// The track bars of the filters' property pages: what a page tells a bar, and the position
// a bar's scroll message leaves it at.
#pragma once

#include <cstdint>

#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/ui.h"

namespace filters::page {

// A page's track bar, by its control id.
struct TrackBar {
  int id = 0;

  void set_range(HWND dlg, int lo, int hi) const {
    SendDlgItemMessage(dlg, id, TBM_SETRANGE, TRUE,
                       static_cast<LPARAM>((hi << 16) | (lo & 0xFFFF)));
  }
  void set_pos(HWND dlg, int p) const { SendDlgItemMessage(dlg, id, TBM_SETPOS, TRUE, p); }
  int pos(HWND dlg) const {
    return static_cast<int>(SendDlgItemMessage(dlg, id, TBM_GETPOS, 0, 0));
  }
};

// The thumb position a scroll message carries (a signed 16-bit value); false for a
// message that carries none.
inline bool thumb_position(WPARAM wparam, int* pos) {
  const WORD code = LOWORD(wparam);
  if (code != TB_THUMBPOSITION && code != TB_THUMBTRACK) return false;
  *pos = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
  return true;
}

// Where a scroll message of `bar` leaves it: a drag's thumb position (the bar is put
// there, so that it shows what the page takes, also when the message came from elsewhere),
// else the bar's own position after a line, page or end-key move or the end of one.
inline int scrolled_to(HWND dlg, const TrackBar& bar, WPARAM wparam) {
  int pos = 0;
  if (thumb_position(wparam, &pos)) bar.set_pos(dlg, pos);
  return bar.pos(dlg);
}

}  // namespace filters::page
