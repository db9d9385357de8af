/*
 * Reads the library's strings from its resources and composes the one-line text of a media type
 * from labels, GUID names and a reading of the format block.
 */
#include "scope_strings.h"

#include <cstdio>

#include "platform/resources.h"

namespace {

constexpr const char* kModule = "WaveGauge";

// The block is read as a structure only when it is present and long enough for the fields used;
// otherwise the format GUID's name stands in.
std::string format_text(const AM_MEDIA_TYPE& mt) {
  char text[256];
  if ((mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_MPEGVideo) &&
      mt.cbFormat >= sizeof(VIDEOINFOHEADER) && mt.pbFormat) {
    const BITMAPINFOHEADER& b = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    char code[5] = {};
    if (b.biCompression == 0) {
      std::snprintf(code, sizeof code, "RGB");
    } else if (b.biCompression == 3) {
      std::snprintf(code, sizeof code, "BITF");
    } else {
      // The code's characters lie lowest byte first: 0x32595559 gives YUY2.
      for (int i = 0; i < 4; ++i) code[i] = static_cast<char>((b.biCompression >> (8 * i)) & 0xFF);
    }
    std::snprintf(text, sizeof text, "%4.4s %dx%d, %d bits", code, static_cast<int>(b.biWidth),
                  static_cast<int>(b.biHeight), static_cast<int>(b.biBitCount));
    return text;
  }
  // 16 bytes reach to the end of wBitsPerSample, the last field read here; cbSize may be absent.
  if (mt.formattype == FORMAT_WaveFormatEx && mt.cbFormat >= 16 && mt.pbFormat) {
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    std::snprintf(text, sizeof text, "%s: %.3f KHz %d bit %s ",
                  wave_format_name(wf->wFormatTag).c_str(), wf->nSamplesPerSec * 0.001,
                  static_cast<int>(wf->wBitsPerSample), wf->nChannels == 1 ? "mono" : "stereo");
    return text;
  }
  return media_guid_name(mt.formattype);
}

}  // namespace

std::string scope_string(unsigned id) {
  char text[256] = {};
  const int n = LoadString(kModule, id, text, sizeof text);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

std::string describe_media_type(const AM_MEDIA_TYPE& mt) {
  return scope_string(kMajorTypeLabel) + media_guid_name(mt.majortype) + " - " +
         scope_string(kSubTypeLabel) + media_guid_name(mt.subtype) + " - " +
         scope_string(kFormatLabel) + format_text(mt);
}
