// The item list shared by the list box and the combo box.
#pragma once

#include <string>
#include <vector>

#include "edit_model.h"
#include "platform/ui.h"

namespace platform::controls {

struct Item {
  std::string text;
  LPARAM data = 0;
  bool selected = false;
};

struct ListModel {
  std::vector<Item> items;
  int cur = -1;
  // list box scrolling: the first item shown, the picture's offset from the left, the
  // width the program says its items need, and the bars the list was made with
  int top = 0;
  int left = 0;
  int extent = 0;
  DWORD bars = 0;
  bool updating_bars = false;
  // combo box
  EditModel edit;
  bool dropped = false;
  HWND popup = nullptr;  // the open drop-down list
};

// The first item after `after` (wrapping) whose text starts with `s`, or equals it when
// `exact` (ASCII case ignored); -1 when none.
int find_item(const ListModel& m, int after, const char* s, bool exact);
// Inserts at `index` (-1: at the end; sorted: in order); the index, or -1 for a bad index.
int insert_item(ListModel& m, int index, std::string text, bool sorted);
// Removes the item at `index`; the number left, or -1 for a bad index.
LRESULT delete_item(ListModel& m, WPARAM index);
inline bool valid(const ListModel& m, WPARAM w) {
  return static_cast<int64_t>(w) >= 0 && w < m.items.size();
}

}  // namespace platform::controls
