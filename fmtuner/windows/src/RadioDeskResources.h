// The tuner program's resource ids (RadioDesk.zres) and its text loader.
#pragma once

#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/RadioDeskText.h"
#include "platform/cstring.h"
#include "platform/gdi/types.h"
#include "platform/types.h"

namespace radiodesk {

// Registers the program's resources (texts, templates, menus, pictures) under kModule.
void RegisterResources();

// Dialog templates.
enum : UINT {
  IDD_ABOUT = 100,
  IDD_MAIN = 103,
  IDD_REGISTER_PRESET = 105,
  IDD_CONTROLLER = 106,
  IDD_PROGRAM = 108,
  IDD_PAGE_SEARCH = 109,
  IDD_SEARCH_RESULT = 110,
  IDD_SAVED_DATA = 111,
  IDD_PAGE_CAPTURE = 112,
  IDD_FIND = 113,
  IDD_SAVED_SETTINGS = 114,
  IDD_DISPLAY_SETTINGS = 115,
  IDD_BOOKMARK_EDIT = 116,
  IDD_BOOKMARK_LIST = 117,
  IDD_MD_SETTINGS = 1203,
  IDD_TICKER = 1211,
  IDD_QUICK_TIMER = 1212,
  IDD_VOLUME = 1254,
};

// Menus, accelerators, icons.
enum : UINT {
  IDR_MAIN_MENU = 301,
  IDR_PROGRAM_MENU = 302,
  IDR_PROGRAM_POPUP = 303,
  IDR_SAVED_MENU = 304,
  IDR_MAIN_ACCEL = 305,
  IDR_TICKER_MENU = 1213,
  IDR_SAVED_ACCEL = 1244,
  IDI_TUNER = 300,
  IDI_SAVED = 1210,
};

// Bitmaps.
enum : UINT {
  IDB_SIGNAL0 = 401,  // 401..404 by level
  IDB_IDLE = 405,
  IDB_IDLE_MASK = 406,
  IDB_DIGIT0 = 5000,  // 5000..5009
  IDB_TIME_LABEL = 5020,
  IDB_COLON = 5021,
  IDB_REMAIN_LABEL = 5022,
  IDB_MONO = 5023,
  IDB_MUTED = 5024,
  IDB_MD_LABEL = 5025,
  IDB_AUTO_PAGE = 5026,
  IDB_TIMER_LABEL = 5027,
  IDB_ANIMATION_MASK = 5028,
  IDB_UNMUTED = 1204,
  IDB_STEREO = 1205,
  IDB_ANIMATION0 = 1255,  // 1255..1274
  IDB_ANIMATION_LAST = 1274,
  IDB_COLOR_FIRST = 1236,   // 1236..1243: the colour buttons
  IDB_TICKER_FIRST = 1245,  // 1245..1253: the ticker's frame pieces
};

// The eight colour pairs of the display area (background, line).
struct ColorPair {
  COLORREF back, line;
};
ColorPair BaseColors(int index);

}  // namespace radiodesk
