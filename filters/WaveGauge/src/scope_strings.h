// The scope library's strings and the text of a media type on its format page.
#pragma once

#include <string>

#include "platform/media/mediatype.h"

enum ScopeString : unsigned {
  kFormatLabel = 301,     // "Format:  "
  kMajorTypeLabel = 302,  // "Major Type:  "
  kSubTypeLabel = 303,    // "Sub Type:  "
  kAnyType = 305,         // "Any Media Type/Sub Type"
  kPageTitle = 306,       // "NullIP"
  kWaveText = 307,
  kLevelText = 308,
  kSpectrumText = 309,
  kFontFace = 310,
};

// A string of the library's resources ("" when it has none).
std::string scope_string(unsigned id);

// "Major Type:  Audio - Sub Type:  PCM - Format:  PCM: 44.100 KHz 16 bit stereo "
std::string describe_media_type(const AM_MEDIA_TYPE& mt);
