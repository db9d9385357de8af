/*
 * Turns one fixed table of control positions into the rectangles of the main window, in one of two
 * variants. The constructor picks the variant once and stores a finished rectangle per row;
 * GetRect and GetClientSize then read that array, while ControlOf reads the table directly and
 * needs no instance. A row number is both the table index and the LayoutRow value, so table and
 * enum must keep the same order.
 */
#include "MainLayout.h"

namespace deckplayer {

namespace {

// The two internal values replace left and width for the built-in unit; -1 keeps the external
// deck's value. Top and height have no such override.
struct Row {
  int control, left, top, width, height;
  int internalLeft = -1, internalWidth = -1;
};

// A row left out would not stop the compiler: the tail would be filled with control 0 and empty
// rectangles. With the internal values Erase takes the place of A-B Erase (left 78) and Eject
// starts where Power does (left 8), so these rectangles overlap.
const Row kRows[kLayoutRows] = {
    {1032, 3, 0, 309, 2},           {1012, 6, 4, 24, 24},        {1013, 30, 4, 24, 24},
    {1014, 54, 4, 24, 24},          {1015, 78, 4, 24, 24},       {1016, 102, 4, 24, 24, 78},
    {1049, 142, 4, 24, 24, 118},    {1050, 166, 4, 24, 24, 142}, {1062, 206, 4, 24, 24, 182},
    {1033, 3, 30, 309, 2},          {1000, 8, 64, 304, 48},      {1055, 12, 68, 64, 12},
    {1054, 84, 68, 66, 12},         {1052, 12, 80, 64, 12},      {1053, 84, 80, 66, 12},
    {1027, 6, 40, 52, 20},          {1023, 60, 40, 108, 20},     {1024, 172, 40, 20, 20},
    {1059, 200, 68, 24, 12},        {1017, 226, 68, 84, 22},     {1025, 246, 40, 20, 20},
    {1056, 10, 93, 24, 12},         {1057, 146, 93, 24, 12},     {1058, 278, 93, 32, 12},
    {1026, 10, 105, 300, 4},        {1001, 8, 119, 26, 20},      {1003, 94, 119, 26, 20},
    {1004, 120, 119, 38, 20},       {1005, 158, 119, 26, 20},    {1010, 64, 119, 26, 20, 42, 48},
    {1002, 34, 119, 26, 20, 8, 30}, {1006, 188, 119, 30, 20},    {1007, 218, 119, 30, 20},
    {1008, 252, 119, 30, 20},       {1009, 282, 119, 30, 20},    {1011, 8, 143, 304, 200},
    {1063, 194, 40, 48, 20},        {1064, 268, 40, 46, 20},
};

}  // namespace

CMainLayout::CMainLayout(bool internalMd) {
  for (int i = 0; i < kLayoutRows; ++i) {
    const Row& r = kRows[i];
    const int left = internalMd && r.internalLeft >= 0 ? r.internalLeft : r.left;
    const int width = internalMd && r.internalWidth >= 0 ? r.internalWidth : r.width;
    // Right and bottom are one past the last pixel. Record, for example, is 64..90 across for an
    // external deck and 42..90 for the internal unit.
    m_rects[i] = {left, r.top, left + width, r.top + r.height};
  }
}

// The size follows from two rows plus a margin of 6: 3 + 309 + 6 = 318 and 143 + 200 + 6 = 349.
// Widening the top separator or lengthening the track list therefore resizes the window.
bool CMainLayout::GetClientSize(RECT* rect) const {
  if (!rect) return false;
  *rect = {0, 0, m_rects[kRowSeparatorTop].right + 6, m_rects[kRowTrackList].bottom + 6};
  return true;
}

// A bad row or null pointer gives false and leaves `rect` as it was.
bool CMainLayout::GetRect(int row, RECT* rect) const {
  if (!rect || row < 0 || row >= kLayoutRows) return false;
  *rect = m_rects[row];
  return true;
}

// 0 means no such row; no entry of the table uses 0 as its control.
int CMainLayout::ControlOf(int row) {
  return row >= 0 && row < kLayoutRows ? kRows[row].control : 0;
}

}  // namespace deckplayer
