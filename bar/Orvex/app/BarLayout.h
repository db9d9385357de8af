// The bar window's two layouts in client pixels: the full bar (573 x 120, with caption and
// system menu) and the simple bar (350 x 48, no caption), the controls placed once in
// both, the painted display area, and the tool tips of the controls.
#pragma once

#include "platform/types.h"
#include "platform/ui/types.h"

namespace orvex {

inline constexpr int kFullWidth = 573, kFullHeight = 120;
inline constexpr int kSimpleWidth = 350, kSimpleHeight = 48;

struct LayoutPlace {
  int id;
  int simple[4];  // x, y, width, height
  int full[4];
};

// The controls whose place follows the layout. "PLAY" starts where "STOP" ends and "PAUSE"
// where "PLAY" ends; "NEXT" where "PREV" ends; "FF" where "REW" ends, with its size; "+"
// where "VOL" ends, with the y and size of "-": the table holds those places already.
inline constexpr LayoutPlace kLayoutPlaces[] = {
    {1102, {34, 8, 16, 16}, {9, 8, 46, 46}},       // jacket picture
    {1021, {51, 8, 148, 16}, {61, 11, 230, 20}},   // title display
    {1017, {217, 8, 25, 16}, {325, 11, 25, 16}},   // play-mode icon
    {1002, {242, 8, 54, 16}, {61, 33, 109, 22}},   // time display
    {1007, {24, 33, 24, 14}, {5, 65, 40, 20}},     // STOP
    {1008, {48, 33, 36, 14}, {45, 65, 50, 20}},    // PLAY
    {1061, {84, 33, 24, 14}, {95, 65, 40, 20}},    // PAUSE
    {1010, {116, 33, 20, 14}, {139, 65, 36, 20}},  // PREV
    {1009, {136, 33, 20, 14}, {175, 65, 36, 20}},  // NEXT
    {1062, {168, 33, 20, 14}, {215, 65, 36, 20}},  // REW
    {1060, {188, 33, 20, 14}, {251, 65, 36, 20}},  // FF
    {1064, {224, 33, 20, 14}, {294, 65, 25, 20}},  // Muting
    {1066, {244, 33, 18, 14}, {319, 65, 22, 20}},  // -
    {1065, {262, 33, 24, 14}, {340, 65, 29, 20}},  // VOL
    {1067, {286, 33, 18, 14}, {369, 65, 22, 20}},  // +
    {1069, {200, 8, 16, 16}, {300, 11, 16, 16}},   // MUTING label
    {1070, {217, 8, 79, 16}, {317, 11, 65, 16}},   // level display
    {1071, {322, 4, 12, 12}, {330, 39, 20, 16}},   // B2F
};

// The painted display area (no control): x, y, width, height.
inline RECT DisplayArea(int barMode) {
  return barMode ? RECT{5, 4, 5 + 386, 4 + 55} : RECT{24, 4, 24 + 280, 4 + 23};
}

struct FixedPlace {
  int id, x, y, width, height;
};

// Placed once at first show, the same in both layouts.
inline constexpr FixedPlace kFixedPlaces[] = {
    {1068, 394, 7, 20, 20},    {1083, 394, 36, 20, 20},  {1020, 394, 65, 20, 20},
    {1079, 414, 8, 60, 20},    {1106, 414, 41, 60, 20},  {1078, 414, 66, 60, 20},
    {1112, 475, 6, 91, 24},    {1056, 475, 34, 91, 24},  {1018, 475, 62, 91, 24},
    {1081, 393, 96, 57, 20},   {1063, 451, 96, 57, 20},  {57670, 509, 96, 57, 20},
    {1104, 5, 94, 128, 24},    {1105, 175, 31, 206, 23}, {1108, 145, 102, 22, 12},
    {1107, 174, 97, 165, 100}, {1109, 339, 96, 49, 20},  {1075, 310, 4, 12, 12},
    {1076, 334, 4, 12, 12},    {1072, 0, 0, 0, 0},       {1073, 0, 0, 0, 0},
};

struct ToolTipEntry {
  int id;
  UINT string;
};

inline constexpr ToolTipEntry kToolTips[] = {
    {1102, 500},   {1002, 502},   {1007, 504},   {1061, 506},   {1008, 505},   {1009, 509},
    {1010, 511},   {1020, 515},   {1018, 521},   {1056, 554},   {1073, 568},   {1072, 569},
    {1055, 570},   {1068, 571},   {1081, 572},   {1062, 557},   {1060, 558},   {1065, 574},
    {1064, 559},   {1066, 575},   {1067, 576},   {1075, 577},   {1076, 578},   {1071, 579},
    {1063, 580},   {57670, 581},  {1083, 57347}, {1112, 57348}, {1104, 57349}, {1105, 57350},
    {1107, 57351}, {1109, 57352},
};

}  // namespace orvex
