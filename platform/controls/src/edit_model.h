// The edit field's state and messages, shared by the edit control and the combo box's
// edit field.
#pragma once

#include <cstddef>
#include <string>

#include "platform/ui.h"

namespace platform::controls {

struct EditModel {
  size_t limit = 0x7FFFFFFE;  // bytes of the multibyte form
  size_t sel_start = 0, sel_end = 0;
  bool modified = false;
  // One level of undo: the text and selection before the last change (typing runs and
  // runs of deletions each count as one change).
  std::string undo_text;
  size_t undo_start = 0, undo_end = 0;
  bool can_undo = false;
  int run = 0;  // what the last change was: 0 other, 1 typing, 2 deleting
};

// The edit messages both share (selection, limit, modification, replacing, WM_SETTEXT,
// WM_CHAR); *handled false for any other message. Changes notify `change_code`, a cut
// insertion `maxtext_code`.
LRESULT edit_common(HWND h, EditModel& m, UINT msg, WPARAM w, LPARAM l, bool* handled, WORD change_code,
                    WORD maxtext_code);

}  // namespace platform::controls
