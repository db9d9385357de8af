// The lookup library's resources: its module name, string ids and dialog templates.
#pragma once

#include "platform/cstring.h"
#include "platform/resources.h"
#include "platform/types.h"

namespace lookup::res {

// Registration and lookup both go by this name, so they must share the constant.
inline constexpr const char* kModule = "NetLookup";

// Strings.
enum : UINT {
  kStoreName = 102,
  kBrowserCaption = 103,
  kCddbName = 104,
  kLocalDbName = 105,
  kSearching = 106,
  kFound = 107,
  kKeepSearching = 110,
  kDiscsMessage = 111,
  kDiscEntry = 112,
  kTipBack = 113,
  kTipForward = 114,
  kTipStop = 115,
  kTipRefresh = 116,
  kTipRegister = 117,
  kTipNewSearch = 118,
  kTipClose = 119,
  kConfirmMessage = 120,
  kNoKeyword = 121,
  kDownloadFailed = 122,
  kNotFound = 123,
  kHelloUser = 124,
  kHelloHost = 125,
  kClientName = 126,
  kClientVersion = 127,
  kFirstGuidance = 130,
};

// Dialog templates.
enum : UINT {
  kMatchChoiceDlg = 129,
  kKeywordDlg = 3028,
  kSourceSelectDlg = 3030,
  kStoreBrowserDlg = 3031,
  kRegisterConfirmDlg = 3034,
  kRegisterDoneDlg = 3035,
  kSelectCdDlg = 3041,
  kCddbLookupDlg = 3042,
};

// Icons.
enum : UINT {
  // The dialog templates repeat these numbers as text, such as "#3035" for kIconConfirm; a number
  // changed here must be changed there too.
  kIconDone = 3033,
  kIconConfirm = 3035,
  kIconDisc = 3037,
  kIconWeb = 3038,
  kIconSearch = 3039,
  kIconNote = 3040,
};

// Control ids.
enum : int {
  // Control ids need to be unique only within one dialog. kSourceList and kDiscList are both 3027,
  // and kEditArtist and kStoreAddress both 3022, so look a control up in its own dialog.
  kSourceList = 3027,
  kByKeyCheck = 1029,
  kKeywordGroup = 3020,
  kRadioAlbum = 3018,
  kRadioArtist = 3017,
  kRadioSong = 3019,
  kRadioProduct = 1038,
  kEditAlbum = 3021,
  kEditArtist = 3022,
  kEditSong = 3023,
  kEditProduct = 3016,
  // These two share a dialog with IDOK (1) and IDCANCEL (2), so they must keep clear of those
  // values.
  kHelpButton = 3,
  kSetupButton = 4,
  kPoweredBy = 1047,
  kIcon1 = 1043,
  kIcon2 = 1044,
  kIcon3 = 1045,
  kIcon4 = 1046,
  kMatchList = 1006,
  kMessage = 1041,
  kCheck = 1042,
  kConfirmIcon = 3035,
  kDoneIcon = 3033,
  kSelectMessage = 1048,
  kDiscList = 3027,
  kStoreBrowser = 3000,
  kStoreBack = 3024,
  kStoreForward = 3029,
  kStoreStop = 1039,
  kStoreRefresh = 1030,
  kStoreAddress = 3022,
  kStoreGuidance = 3021,
  kStoreRegister = 1031,
  kStoreNewSearch = 3026,
  kStoreClose = 3007,
};

// A string of the library; empty when it has none.
inline CString string(UINT id) {
  // A missing id becomes "", so callers cannot tell it from an entry without text.
  return CString(platform::res::find_string(kModule, id).value_or(""));
}

}  // namespace lookup::res
