// The resources of a sample module "ZresSample", as the build writes them into
// "ZresSample.zres": its registration code (zres_sample.cpp) is linked into the build's
// generator only, and the tests find these same values through the module's file.
#pragma once

#include <string>
#include <vector>

#include "platform/resource_file.h"
#include "platform/resources.h"

namespace zres_sample {

inline constexpr char kModule[] = "ZresSample";

inline DialogTemplate dialog(bool japanese) {
  DialogTemplate t;
  t.caption = japanese ? "設定" : "Settings";
  t.style = 0x80C80000;  // popup, caption, system menu
  t.ex_style = 0x00000100;
  t.x = -3;
  t.y = 5;
  t.cx = 180;
  t.cy = 96;
  if (japanese) {
    t.font = "MS UI Gothic";
    t.point_size = 9;
  }
  t.items.push_back({1, "Button", japanese ? "OK" : "OK", 0x00010001, 0, 120, 75, 50, 14});
  t.items.push_back({1001, "Edit", "", 0x00810080, 0x200, 7, 7, 100, 12});
  t.items.push_back({-1, "Static", japanese ? "名前(&N):" : "&Name:", 0, 0, 7, 24, 40, 8, true});
  return t;
}

inline MenuTemplate menu(bool japanese) {
  MenuTemplate m;
  m.items.push_back(
      {0,
       japanese ? "ファイル(&F)" : "&File",
       0,
       {{101, japanese ? "開く(&O)..." : "&Open...", 0, {}},
        {0, "", 0x800, {}},
        {0, japanese ? "最近" : "Recent", 0, {{110, "a.mpg", 0x8, {}}, {111, "b.mpg", 0x3, {}}}}}});
  m.items.push_back({102, japanese ? "終了" : "E&xit", 0, {}});
  return m;
}

inline std::vector<AcceleratorEntry> accelerators() {
  return {{0x01 | 0x08, 'O', 101}, {0x01, 0x70 /* F1 */, 103}, {0, 'x', 102}};
}

// Bytes with zeros inside: the whole literal but its terminating zero.
inline std::string picture() {
  static constexpr char kBytes[] = "BM\0\0 any bytes \xff\x01";
  return std::string(kBytes, sizeof kBytes - 1);
}

}  // namespace zres_sample
