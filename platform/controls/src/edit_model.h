// The edit field's state and messages, shared by the edit control and the combo box's
// edit field.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
  // The view: how far a single line is scrolled sideways (pixels), the first line a
  // multi-line edit shows, and whether the mouse is selecting.
  int scroll_x = 0;
  int first_line = 0;
  bool dragging = false;
  bool updating_bar = false;
};

// One line of an edit's text as shown: the bytes [start, end) without its line break; the
// next line starts at `next`.
struct EditLine {
  size_t start = 0, end = 0, next = 0;
};

// The edit's text laid out in its font for its client area: the lines (a multi-line edit
// without ES_AUTOHSCROLL wraps between words as labels do), where each line and character
// is drawn (client coordinates) and which character lies at a point.
class EditView {
 public:
  // `dc` with the control's font chosen; nullptr: the view takes the control's own DC.
  EditView(HWND h, const EditModel& m, HDC dc = nullptr);
  ~EditView();
  EditView(const EditView&) = delete;
  EditView& operator=(const EditView&) = delete;

  const std::string& text() const { return text_; }
  const std::vector<EditLine>& lines() const { return lines_; }
  int line_height() const { return line_h_; }
  bool multiline() const { return multi_; }
  // Lines a multi-line edit shows whole (at least one).
  int visible_lines() const;
  size_t line_of(size_t pos) const;
  // The top of line `i`, and the left of the character at byte `pos` of its line.
  int line_top(size_t i) const;
  int x_of(size_t line, size_t pos) const;
  // The character boundary nearest to `p`; a point above or below the lines takes the
  // first or last line.
  size_t char_at(POINT p) const;
  // Text width in pixels of bytes [from, to).
  int width(size_t from, size_t to) const;
  RECT client() const { return rc_; }

 private:
  HWND h_;
  HDC dc_;
  bool own_dc_ = false;
  HGDIOBJ old_font_ = nullptr;
  const EditModel& m_;
  std::string text_;
  std::vector<EditLine> lines_;
  int line_h_ = 1;
  bool multi_ = false;
  RECT rc_{};
};

// The edit messages both share (selection, limit, modification, replacing, WM_SETTEXT,
// WM_CHAR); *handled false for any other message. Changes notify `change_code`, a cut
// insertion `maxtext_code`.
LRESULT edit_common(HWND h, EditModel& m, UINT msg, WPARAM w, LPARAM l, bool* handled,
                    WORD change_code, WORD maxtext_code);

}  // namespace platform::controls
