// Media types: what a pin carries (a major type, a subtype and a format block), the
// format blocks of pictures and sound, the identifiers of the types, and CMediaType, the
// owning form that filters work with.
//
// An AM_MEDIA_TYPE's format block is allocated with CoTaskMemAlloc: whoever receives a
// type (from an enumerator, from ConnectionMediaType) frees it with FreeMediaType, or
// DeleteMediaType when the structure itself was handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/gdi/types.h"
#include "platform/media/waveformat.h"
#include "platform/types.h"

using REFERENCE_TIME = int64_t;  // 100-nanosecond units
using LONGLONG = int64_t;

struct AM_MEDIA_TYPE {
  GUID majortype{};
  GUID subtype{};
  BOOL bFixedSizeSamples = TRUE;
  BOOL bTemporalCompression = FALSE;
  ULONG lSampleSize = 1;
  GUID formattype{};
  IUnknown* pUnk = nullptr;
  ULONG cbFormat = 0;
  BYTE* pbFormat = nullptr;
};

// ---- Type identifiers ---------------------------------------------------------------------
namespace platform::media::detail {
// The identifier of a four-character code: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
consteval GUID fourcc_guid(uint32_t code) {
  GUID g = platform::com::guid("{00000000-0000-0010-8000-00AA00389B71}");
  g.Data1 = code;
  return g;
}
consteval uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) |
         (uint32_t(uint8_t(s[2])) << 16) | (uint32_t(uint8_t(s[3])) << 24);
}
}  // namespace platform::media::detail

#define ZENTARO_MEDIA_GUID(name, text) inline constexpr GUID name = platform::com::guid(text)

ZENTARO_MEDIA_GUID(MEDIATYPE_Video, "{73646976-0000-0010-8000-00AA00389B71}");
ZENTARO_MEDIA_GUID(MEDIATYPE_Audio, "{73647561-0000-0010-8000-00AA00389B71}");
ZENTARO_MEDIA_GUID(MEDIATYPE_Midi, "{7364696D-0000-0010-8000-00AA00389B71}");
ZENTARO_MEDIA_GUID(MEDIATYPE_Text, "{73747874-0000-0010-8000-00AA00389B71}");
ZENTARO_MEDIA_GUID(MEDIATYPE_Stream, "{E436EB83-524F-11CE-9F53-0020AF0BA770}");

ZENTARO_MEDIA_GUID(MEDIASUBTYPE_None, "{E436EB8E-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_RGB1, "{E436EB78-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_RGB4, "{E436EB79-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_RGB8, "{E436EB7A-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_RGB565, "{E436EB7B-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_RGB555, "{E436EB7C-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_RGB24, "{E436EB7D-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_RGB32, "{E436EB7E-524F-11CE-9F53-0020AF0BA770}");
inline constexpr GUID MEDIASUBTYPE_YUY2 =
    platform::media::detail::fourcc_guid(platform::media::detail::fourcc("YUY2"));
inline constexpr GUID MEDIASUBTYPE_UYVY =
    platform::media::detail::fourcc_guid(platform::media::detail::fourcc("UYVY"));
inline constexpr GUID MEDIASUBTYPE_Y41P =
    platform::media::detail::fourcc_guid(platform::media::detail::fourcc("Y41P"));
inline constexpr GUID MEDIASUBTYPE_YV12 =
    platform::media::detail::fourcc_guid(platform::media::detail::fourcc("YV12"));
inline constexpr GUID MEDIASUBTYPE_PCM = platform::media::detail::fourcc_guid(WAVE_FORMAT_PCM);
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_MPEG1Packet, "{E436EB80-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_MPEG1Payload, "{E436EB81-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_MPEG1System, "{E436EB84-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_MPEG1VideoCD, "{E436EB85-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_MPEG1Video, "{E436EB86-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_MPEG1Audio, "{E436EB87-524F-11CE-9F53-0020AF0BA770}");
inline constexpr GUID MEDIASUBTYPE_MPEG1AudioPayload = platform::media::detail::fourcc_guid(0x0050);
inline constexpr GUID MEDIASUBTYPE_MP3 = platform::media::detail::fourcc_guid(0x0055);
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_MPEG2_VIDEO, "{E06D8026-DB46-11CF-B4D1-00805F6CBBEA}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_Avi, "{E436EB88-524F-11CE-9F53-0020AF0BA770}");
ZENTARO_MEDIA_GUID(MEDIASUBTYPE_WAVE, "{E436EB8B-524F-11CE-9F53-0020AF0BA770}");

ZENTARO_MEDIA_GUID(FORMAT_None, "{0F6417D6-C318-11D0-A43F-00A0C9223196}");
ZENTARO_MEDIA_GUID(FORMAT_VideoInfo, "{05589F80-C356-11CE-BF01-00AA0055595A}");
ZENTARO_MEDIA_GUID(FORMAT_WaveFormatEx, "{05589F81-C356-11CE-BF01-00AA0055595A}");
ZENTARO_MEDIA_GUID(FORMAT_MPEGVideo, "{05589F82-C356-11CE-BF01-00AA0055595A}");
ZENTARO_MEDIA_GUID(FORMAT_MPEGStreams, "{05589F83-C356-11CE-BF01-00AA0055595A}");
ZENTARO_MEDIA_GUID(FORMAT_VideoInfo2, "{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}");

#undef ZENTARO_MEDIA_GUID

// ---- Format blocks ------------------------------------------------------------------------
// A picture: the part of the source it takes, where it goes, its rates and its bitmap
// header (88 bytes).
struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate = 0;
  DWORD dwBitErrorRate = 0;
  REFERENCE_TIME AvgTimePerFrame = 0;
  BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88);

// Colour masks of a 16- or 32-bit picture with bit-field compression.
struct TRUECOLORINFO {
  DWORD dwBitMasks[3];
  RGBQUAD bmiColors[256];
};

// The picture header followed by its palette, or its colour masks.
struct VIDEOINFO {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate = 0;
  DWORD dwBitErrorRate = 0;
  REFERENCE_TIME AvgTimePerFrame = 0;
  BITMAPINFOHEADER bmiHeader;
  union {
    RGBQUAD bmiColors[256];
    DWORD dwBitMasks[3];
    TRUECOLORINFO TrueColorInfo;
  };
  VIDEOINFO() : bmiColors{} {}
};
static_assert(offsetof(VIDEOINFO, bmiColors) == 88);

// An MPEG-1 picture: the picture header, then the stream's sequence header.
struct MPEG1VIDEOINFO {
  VIDEOINFOHEADER hdr;
  DWORD dwStartTimeCode = 0;
  DWORD cbSequenceHeader = 0;
  BYTE bSequenceHeader[1] = {0};
};

constexpr DWORD SIZE_PREHEADER = offsetof(VIDEOINFOHEADER, bmiHeader);  // 48
constexpr DWORD SIZE_VIDEOHEADER = sizeof(VIDEOINFOHEADER);             // 88
constexpr DWORD SIZE_MASKS = 3 * sizeof(DWORD);                         // 12
constexpr DWORD SIZE_PALETTE = 256 * sizeof(RGBQUAD);                   // 1024
constexpr DWORD iPALETTE_COLORS = 256;
constexpr DWORD iMASK_COLORS = 3;

// Colour masks of the 16- and 32-bit formats.
inline constexpr DWORD bits555[3] = {0x007C00, 0x0003E0, 0x00001F};
inline constexpr DWORD bits565[3] = {0x00F800, 0x0007E0, 0x00001F};
inline constexpr DWORD bits888[3] = {0xFF0000, 0x00FF00, 0x0000FF};

constexpr DWORD WIDTHBYTES(DWORD bits) { return ((bits + 31) & ~DWORD{31}) / 8; }
constexpr DWORD DIBWIDTHBYTES(const BITMAPINFOHEADER& bi) {
  return WIDTHBYTES(static_cast<DWORD>(bi.biWidth) * bi.biBitCount);
}
constexpr DWORD DIBSIZE(const BITMAPINFOHEADER& bi) {
  return DIBWIDTHBYTES(bi) * static_cast<DWORD>(bi.biHeight < 0 ? -bi.biHeight : bi.biHeight);
}
// Bytes of the picture a header describes (biSizeImage, or the size of an uncompressed
// picture when that is 0).
DWORD GetBitmapSize(const BITMAPINFOHEADER* header);
inline BITMAPINFOHEADER* HEADER(void* video_info) {
  return &static_cast<VIDEOINFOHEADER*>(video_info)->bmiHeader;
}
inline const BITMAPINFOHEADER* HEADER(const void* video_info) {
  return &static_cast<const VIDEOINFOHEADER*>(video_info)->bmiHeader;
}
inline DWORD* BITMASKS(VIDEOINFO* vi) { return vi->dwBitMasks; }
inline RGBQUAD* COLORS(VIDEOINFO* vi) { return vi->bmiColors; }

// ---- Media type helpers ---------------------------------------------------------------------
// Frees what a type owns (its format block and object) and leaves it empty.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees the type and the structure (both from the task allocator).
void DeleteMediaType(AM_MEDIA_TYPE* pmt);
// A copy in task memory; nullptr when memory runs out.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src);
// A deep copy into `dst` (whose old contents are not freed); E_OUTOFMEMORY.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);

// A media type that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* major);
  CMediaType(const AM_MEDIA_TYPE& mt, HRESULT* phr = nullptr);
  CMediaType(const CMediaType& mt, HRESULT* phr = nullptr);
  CMediaType(CMediaType&& mt) noexcept;
  ~CMediaType();

  CMediaType& operator=(const CMediaType& mt);
  CMediaType& operator=(const AM_MEDIA_TYPE& mt);
  CMediaType& operator=(CMediaType&& mt) noexcept;
  // Equal major type, subtype, format type and format block.
  bool operator==(const CMediaType& mt) const;
  bool operator!=(const CMediaType& mt) const { return !(*this == mt); }

  HRESULT Set(const CMediaType& mt);
  HRESULT Set(const AM_MEDIA_TYPE& mt);
  BOOL IsValid() const { return majortype != GUID_NULL; }

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
  void SetSampleSize(ULONG size);
  void SetVariableSize() { bFixedSizeSamples = FALSE; }
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

  ULONG FormatLength() const { return cbFormat; }
  BYTE* Format() const { return pbFormat; }
  // Copies `length` bytes in as the format block; FALSE when memory runs out.
  BOOL SetFormat(const BYTE* format, ULONG length);
  void ResetFormatBuffer();
  // A zeroed block of `length` bytes, replacing the old one; nullptr when memory runs out.
  BYTE* AllocFormatBuffer(ULONG length);
  // The block grown or shrunk to `length`, keeping its first bytes; nullptr on failure.
  BYTE* ReallocFormatBuffer(ULONG length);
  void InitMediaType();

  // True when the fields `partial` names (those not GUID_NULL) match this type.
  BOOL MatchesPartial(const CMediaType* partial) const;
  BOOL IsPartiallySpecified() const;
};

// ---- Names ----------------------------------------------------------------------------------
// A readable name of a type, subtype or format identifier ("Video", "YUY2", "VideoInfo",
// "WaveFormatEx", ...); the braced form for one the table does not know.
std::string media_guid_name(const GUID& guid);
// The name of a sound format tag ("PCM", "MPEG", ...); "Unknown" for others.
std::string wave_format_name(WORD tag);
