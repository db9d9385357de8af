// The search window's resource and command identifiers.
#pragma once

#include "platform/types.h"

namespace seekpane {

// The library's resources are kept under this module name (SeekPane.zres).
inline constexpr const char* kModule = "SeekPane";

// Dialog templates.
constexpr UINT IDD_SEEKPANE = 2000, IDD_PACKAGE_LIST = 2004, IDD_VARIOUS_LIST = 2006,
               IDD_HDD_SEARCH = 2007, IDD_PACKAGE_SEARCH = 2009, IDD_CONTENTS_SEARCH = 2011,
               IDD_ARTIST_LIST = 2013, IDD_CREATOR_LIST = 2014, IDD_CD_SELECT = 2017,
               IDD_PACKAGE_INFO = 2022, IDD_CONTENT_INFO = 2023;
// Menu, pictures, icon.
constexpr UINT IDR_MENU = 2003, IDB_DEVICES = 2001, IDB_OPTICAL = 2002, IDB_CHANGER = 2019,
               IDB_PLAY = 15000, IDB_DUBBING = 15008, IDI_SEEKPANE = 2056;

// Controls of the window.
constexpr int IDC_DEVICES = 1000, IDC_PACKAGES = 1001, IDC_CONTENTS = 1004,
              IDC_PACKAGE_LIST = 2002, IDC_VARIOUS_LIST = 2003, IDC_OBJECTIVE_SEARCH = 2004,
              IDC_LABEL_DEVICES = 2031, IDC_LABEL_PACKAGES = 2032, IDC_LABEL_CONTENTS = 2033,
              IDC_PLAY = 2034, IDC_DUBBING = 2035, IDC_LINE_TOP = 2037, IDC_LINE_MID = 2038,
              IDC_LINE_VERT = 2039;
// Controls of the dialogs.
constexpr int IDC_PACKAGE_TYPE = 2006, IDC_LIST_CATEGORY = 2008, IDC_HDD_FORMAT = 2009,
              IDC_HDD_FOLDER = 2010, IDC_HDD_BROWSE = 2011, IDC_PS_BY_TEXT = 2015,
              IDC_PS_NAME = 2016, IDC_PS_TYPE = 2017, IDC_PS_MEMO = 2018,
              IDC_PS_BY_CREATOR = 2019, IDC_PS_CREATOR = 2020, IDC_PS_BROWSE = 2021,
              IDC_CS_BY_TEXT = 2022, IDC_CS_NAME = 2023, IDC_CS_TYPE = 2024, IDC_CS_MEMO = 2025,
              IDC_CS_BY_ARTIST = 2026, IDC_CS_ARTIST = 2027, IDC_CS_BROWSE = 2028,
              IDC_ARTISTS = 2029, IDC_CREATORS = 2030, IDC_DISC_NUMBER = 2035,
              IDC_DISC_SPIN = 2036;
// Package Information.
constexpr int IDC_PI_NAME = 1019, IDC_PI_TYPE = 1020, IDC_PI_DURATION = 1021, IDC_PI_CODE = 1023,
              IDC_PI_CREATOR = 1024, IDC_PI_MEMO = 1025, IDC_PI_CREATED = 1026,
              IDC_PI_UPDATED = 1027, IDC_PI_BROWSE = 1045, IDC_PI_COVER = 1109,
              IDC_PI_ADD = 1116, IDC_PI_EDIT = 1117, IDC_PI_DELETE = 1118, IDC_PI_URLS = 1126,
              IDC_PI_TEST = 1127;
// Content Information.
constexpr int IDC_CI_NAME = 1000, IDC_CI_LOCATION = 1001, IDC_CI_BROWSE = 1002,
              IDC_CI_DURATION = 1004, IDC_CI_FORMAT = 1005, IDC_CI_MEMO = 1008,
              IDC_CI_ARTISTS = 1013, IDC_CI_ADD = 1014, IDC_CI_DELETE = 1015, IDC_CI_EDIT = 1016,
              IDC_CI_CREATED = 1017, IDC_CI_UPDATED = 1018, IDC_CI_UNIT = 1091,
              IDC_CI_NUMBER = 1092;

// Commands.
constexpr UINT ID_PLAY = 32777, ID_LABEL_PRINT = 32778, ID_CLOSE = 32779, ID_DEVICE_PLAY = 32783,
               ID_PACKAGE_DISPLAY = 32784, ID_SELECT_ALL = 32786, ID_DELETE_PACKAGE = 32787,
               ID_DUBBING = 32788, ID_ADD_TO_PLAYLIST = 32789, ID_PACKAGE_DETAIL = 32790,
               ID_CONTENT_DETAIL = 32791, ID_CONTENTS_DISPLAY = 32792, ID_SETTINGS = 32793,
               ID_LIST_PLAY = 32794, ID_LIST_ADD = 32795, ID_LIST_DUBBING = 32796,
               ID_LIST_CONTENTS_DISPLAY = 32797, ID_HELP_TOPICS = 32798;

// Strings.
constexpr UINT IDS_OBJECTIVE_SEARCH = 1, IDS_COL_NO = 2, IDS_COL_PACKAGE = 3, IDS_COL_FORMAT = 4,
               IDS_COL_TIME = 5, IDS_COL_CONTENTS = 6, IDS_HISTORY_10 = 7, IDS_PLAY = 14,
               IDS_PLAY_DOTS = 15, IDS_PACKAGE_DISPLAY = 16, IDS_ENTER_NUMBER = 18,
               IDS_ERR_CREATE = 19, IDS_ERR_INIT = 20, IDS_ERR_OPEN = 21, IDS_ERR_SHORTCUT = 22,
               IDS_ERR_UNPLAYABLE = 23, IDS_ERROR = 24, IDS_ADD_TO_PLAYLIST = 25,
               IDS_SPECIFY_DUBBING = 26, IDS_CONTENTS_DISPLAY = 27, IDS_CATEGORY = 28,
               IDS_NAME = 29, IDS_COL_MEMO = 30, IDS_DELETE_PACKAGE = 31,
               IDS_ERR_DELETE = 32, IDS_SELECT_PACKAGE = 33, IDS_CONTENTS_SEARCH = 34,
               IDS_DRIVE_IN_USE = 35, IDS_NO_CONTENT = 36, IDS_NO_PACKAGE = 37;
// Texts the dialogs fill their lists with, per language.
constexpr UINT IDS_WARNING = 200, IDS_HDD_FORMAT_0 = 201, IDS_PACKAGE_TYPE_0 = 205,
               IDS_SEARCH_PACKAGE_TYPE_0 = 208, IDS_SEARCH_CONTENTS_TYPE_0 = 211, IDS_URL = 220;
// Each count is the length of a run of consecutive string ids that begins at the matching constant
// ending in _0. The runs lie back to back: 201 + 4 = 205 starts the package types, 205 + 3 = 208
// the search package types, 208 + 3 = 211 the search contents types, and 211 + 9 = 220 is IDS_URL.
// There is no spare id between them, so raising a count by one makes its last entry the first
// string of the next run, or IDS_URL for the last one. Adding a text therefore means renumbering
// the ids that follow, together with the string table in every language.
constexpr int kHddFormats = 4, kPackageTypes = 3, kSearchPackageTypes = 3,
              kSearchContentsTypes = 9;

}  // namespace seekpane
