// The playlist window library's resources (module "ShelfView", shipped as ShelfView.zres
// beside the programs): the ids of its templates, menus, accelerators, icon and strings,
// and of the controls and commands that the templates, the menus and the windows' message
// maps name.
#pragma once

#include "platform/types.h"

namespace shelfview {

// Gives one set of constants for the numbers that the module's resources and the C++ code must
// agree on; a number changed here alone no longer finds its template, control, command or string.
// The groups are unscoped enums, so the names share the namespace and must differ from group to
// group, while values may repeat. Control numbers need to be unique only within one dialog: 1000
// is both kContentsList and kInfoName. A lookup therefore has to go to the window whose group the
// constant belongs to.
inline constexpr const char* kModule = "ShelfView";

// Templates, menus, accelerators and pictures.
enum : UINT {
  // Windows looks a resource up by type and number together, so a dialog template and a menu could
  // share a number without a clash; two templates could not. The entries are not in numeric order,
  // so compare values when choosing a new one.
  kPlayListTemplate = 102,
  kContentInfoTemplate = 103,
  kArtistTemplate = 135,
  kPackageInfoTemplate = 106,
  kUrlSettingTemplate = 203,
  kRegisterPackageTemplate = 176,
  kWindowMenu = 200,
  kPackagePopup = 108,
  kContentsPopup = 105,
  kAccelerators = 220,
  kIconMain = 128,
  kBitmapPlay = 15000,
  kBitmapLabel = 15008,
  kBitmapDub = 15016,
};

// The playlist window's controls.
enum : int {
  kContentsList = 1000,
  kNameEdit = 1022,
  kCoverArt = 1061,
  kCreatorEdit = 1062,
  kKindEdit = 1063,
  kLengthEdit = 1064,
  kUrlCombo = 1113,
  kMemoEdit = 1115,
  // 1116, 1117 and 1118 come back as kPkgAddUrl, kPkgEditUrl and kPkgDeleteUrl. A handler mapped
  // by number alone in the wrong window's message map would still compile.
  kGoButton = 1116,
  kPlayButton = 1117,
  kDubButton = 1118,
  kPackageLabel = 1125,
  kTopLine = 1136,
  kMiddleLine = 1137,
  kLookupButton = 1138,
  kCreatorLabel = 1139,
  kMemoLabel = 1140,
  kUrlLabel = 1141,
  kTimeLabel = 1142,
  kTypeLabel = 1143,
  kLabelButton = 1144,
};

// The Register Package dialog's controls.
enum : int {
  // 1018 and 1019 are also kInfoModified and kPkgName, in dialogs of their own.
  kRegisterPrompt = 1018,
  kRegisterName = 1019,
};

// The Content Information dialog's controls.
enum : int {
  kInfoName = 1000,
  kInfoLocation = 1001,
  kInfoBrowse = 1002,
  kInfoDuration = 1004,
  kInfoFormat = 1005,
  kInfoMemo = 1008,
  kInfoArtists = 1013,
  kInfoAddArtist = 1014,
  kInfoDeleteArtist = 1015,
  kInfoEditArtist = 1016,
  kInfoCreated = 1017,
  kInfoModified = 1018,
  kInfoDrive = 1091,
  kInfoMedium = 1092,
};

// The Artist dialog's controls.
enum : int {
  kArtistCategory = 1028,
  kArtistName = 1029,
  kArtistDeleteCategory = 1056,
  kArtistDeleteName = 1057,
};

// The Package Information dialog's controls.
enum : int {
  kPkgName = 1019,
  kPkgKind = 1020,
  kPkgDuration = 1021,
  kPkgCode = 1023,
  kPkgCreator = 1024,
  kPkgMemo = 1025,
  kPkgCreated = 1026,
  kPkgModified = 1027,
  kPkgCoverBrowse = 1045,
  kPkgCover = 1109,
  kPkgAddUrl = 1116,
  kPkgEditUrl = 1117,
  kPkgDeleteUrl = 1118,
  kPkgUrls = 1126,
  kPkgTest = 1127,
};

// The URL Setting dialog's controls.
enum : int {
  kUrlName = 1111,
  kUrlAddress = 1128,
};

// Commands of the menus, the popups, the accelerators and the buttons.
enum : UINT {
  // 1014 and 1015 equal kInfoAddArtist and kInfoDeleteArtist. WM_COMMAND carries only the number,
  // so the window that receives it decides which meaning applies.
  kCmdDelete = 1014,
  kCmdClose = 1015,
  // Duplicating has two numbers, 1052 here and 32802 below. A handler or a menu state set for one
  // does not cover the other.
  kCmdDuplicate = 1052,
  kCmdDuplicateFromPopup = 32802,
  kCmdCopyContent = 32823,
  kCmdInsertContent = 32824,
  kCmdOrvexSettings = 32831,
  kCmdNewPackage = 32839,
  kCmdPlay = 32845,
  kCmdDubbing = 32846,
  kCmdDetailPackage = 32847,
  kCmdDetailContent = 32848,
  kCmdMoveUp = 32849,
  kCmdMoveDown = 32850,
  kCmdDeleteContent = 32851,
  kCmdLabelPrint = 32852,
  kCmdPlayContent = 32853,
  kCmdPackagePlay = 32854,
  kCmdPackageDubbing = 32856,
  kCmdDubContents = 32857,
  // These four have the values of MFC's standard ids ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE and
  // ID_HELP. Renumbering them would cut them off from framework code that knows the standard
  // values.
  kCmdCopyText = 57634,
  kCmdCutText = 57635,
  kCmdPasteText = 57637,
  kCmdHelp = 57670,
};

// Strings.
enum : UINT {
  // The string numbers run upwards with gaps, such as 61457 to 61467, so they can't be walked as a
  // range or used as an index into a table.
  kStrContentsColumns = 61457,
  kStrContentTableCreateFailed = 61467,
  kStrContentTableOpenFailed = 61469,
  kStrDateFormat = 61477,
  kStrPackageTableCreateFailed = 61478,
  kStrPackageTableOpenFailed = 61480,
  kStrArtistColumns = 61490,
  kStrMediaFilter = 61507,
  kStrClipboardOpenFailed = 61509,
  kStrClipboardClearFailed = 61510,
  kStrClipboardSetFailed = 61511,
  kStrRemoveContentQuestion = 61514,
  kStrDeletePackageQuestion = 61515,
  kStrRemoveContentFailed = 61516,
  kStrNameNotGiven = 61517,
  kStrLocationNotGiven = 61518,
  kStrRemoveArtistQuestion = 61519,
  kStrSelectArtist = 61520,
  kStrRemoveArtistFailed = 61521,
  kStrSaveArtistFailed = 61522,
  kStrArtistReadFailed = 61523,
  kStrArtistCreateFailed = 61524,
  kStrArtistOpenFailed = 61525,
  kStrArtistEnumCreateFailed = 61526,
  kStrSaveContentFailed = 61527,
  kStrContentReadFailed = 61528,
  kStrSavePackageFailed = 61530,
  kStrKindNotGiven = 61531,
  kStrMoveContentFailed = 61533,
  kStrPackageEnumCreateFailed = 61534,
  kStrNotContentsTable = 61538,
  kStrImageFilter = 61539,
  kStrPackageReadFailed = 61541,
  kStrPackageEnumFailed = 61542,
  kStrThumbReadFailed = 61543,
  kStrThumbEnumCreateFailed = 61544,
  kStrThumbEnumFailed = 61545,
  kStrArtnameReadFailed = 61546,
  kStrArtnameEnumCreateFailed = 61547,
  kStrArtnameEnumFailed = 61548,
  kStrArtkindEnumCreateFailed = 61549,
  kStrArtkindEnumFailed = 61550,
  kStrArtistEnumFailed = 61551,
  kStrContentCloseFailed = 61555,
  kStrContentStateFailed = 61556,
  kStrPackageStateFailed = 61557,
  kStrPackageCloseFailed = 61558,
  kStrCopyContentFailed = 61559,
  kStrRemovePackageFailed = 61560,
  kStrDuplicatePackageFailed = 61561,
  kStrArtistStateFailed = 61562,
  kStrArtistCloseFailed = 61563,
  kStrJacketFailed = 61564,
  kStrToEnd = 61568,
  kStrIllegalInformation = 61569,
  kStrSelectKind = 61570,
  kStrSelectName = 61571,
  kStrArtkindReferenceFailed = 61572,
  kStrArtkindInUse = 61573,
  kStrArtkindDeleteFailed = 61574,
  kStrArtnameReferenceFailed = 61575,
  kStrArtnameInUse = 61576,
  kStrArtnameDeleteFailed = 61577,
  kStrStockCreateFailed = 61580,
  kStrStockOpenFailed = 61581,
  kStrStockOpenPathFailed = 61582,
  kStrDuplicatePackageQuestion = 61621,
  kStrFormatNotTreated = 61625,
  kStrDeleteArtkindQuestion = 61630,
  kStrDeleteArtnameQuestion = 61631,
  kStrPackageNameTaken = 61633,
  kStrArtistTaken = 61642,
  kStrImageLoadFailed = 61657,
  kStrPackageGone = 61661,
  kStrContentEmpty = 61682,
  // Because the text serves two places, rewording it for one changes the other as well.
  kStrNameTooLong = 61683,  // also the title of the links' first column
  kStrUrlColumn = 61684,
  kStrUrlPrefix = 61685,
  kStrDeleteUrlQuestion = 61686,
  kStrSelectUrl = 61687,
  kStrCloseWindowFirst = 61689,
  kStrCannotAddContents = 61691,
  // 61690 stands after 61691, so the last line of a run is not proof of its highest number.
  kStrCloseWindowCaption = 61690,
  kStrCaption = 61692,
  kStrTipPlay = 61693,
  kStrTipDubbing = 61694,
  kStrTipLabel = 61695,
  kStrTipInternet = 61696,
  kStrNewPackageQuestion = 61698,
  kStrTipDragPackage = 61699,
  kStrTipJacket = 61700,
  kStrUntitledUrl = 61701,
  kStrKindMySelect = 61702,
  kStrKindCd = 61703,
  kStrKindCdAudio = 61704,
  kStrKindVideoCd = 61705,
};

}  // namespace shelfview
