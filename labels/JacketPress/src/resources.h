// The label maker's resources: its module name, string ids and dialog templates.
#pragma once

#include "platform/cstring.h"
#include "platform/resources.h"
#include "platform/types.h"

namespace labels::res {

inline constexpr const char* kModule = "JacketPress";

// Strings.
enum : UINT {
  kMediaMd = 102,
  kSheetCaption = 108,
  kStyleRegular = 109,
  kStyleBold = 110,
  kStyleItalic = 111,
  kStyleBoldItalic = 112,
  kDefaultFace = 113,
  kDefaultSize = 114,
  kDefaultStyle = 115,
  kDefaultPitch = 116,
  kFontSizeCaption = 117,
  kReduceFontMessage = 118,
  kCapacityText = 119,
  kTooManyMessage = 120,
  kPitchMaxMessage = 121,
  kPitchMaxCaption = 122,
  kTooManyCaption = 123,
  kUntitled = 124,
  kShowRegular = 125,
  kShowBold = 126,
  kShowBoldItalic = 127,
  kShowItalic = 128,
  kShowOther = 129,
};

// Dialog templates.
enum : UINT {
  kPackagePage = 109,
  kContentsPage = 110,
  kArtistPage = 111,
  kSelectLabelDlg = 129,
  kToolMissingDlg = 133,
};

// A string of the library in the current language; empty when it has none.
inline CString string(UINT id) {
  return CString(platform::res::find_string(kModule, id).value_or(""));
}

}  // namespace labels::res
