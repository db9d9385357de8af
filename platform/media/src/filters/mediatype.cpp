/*
 * Manages the ownership inside AM_MEDIA_TYPE, a format block from the task allocator and a counted
 * pUnk, and gives readable names to media GUIDs and wave tags. The free functions copy and release
 * plain structures; CMediaType builds its constructors, assignments and destructor on them, so
 * each object owns its own block and reference. Format changes allocate the new block before the
 * old one is freed, so a failed allocation leaves the type as it was. Whole-type assignment
 * through Set releases the old content first and falls back to an empty type on failure.
 */
#include "platform/media/mediatype.h"

#include <cstring>
#include <utility>

#include "platform/com/taskmem.h"

DWORD GetBitmapSize(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  // A size in the header wins; uncompressed bitmaps may leave it 0, and then it is computed from
  // the dimensions.
  if (header->biSizeImage) return header->biSizeImage;
  return DIBSIZE(*header);
}

// Releases what the structure owns but not the structure itself. The fields are cleared, so a
// second call finds nothing to free.
void FreeMediaType(AM_MEDIA_TYPE& mt) {
  if (mt.cbFormat || mt.pbFormat) CoTaskMemFree(mt.pbFormat);
  mt.cbFormat = 0;
  mt.pbFormat = nullptr;
  if (mt.pUnk) {
    mt.pUnk->Release();
    mt.pUnk = nullptr;
  }
}

// For structures that are themselves task memory, as CreateMediaType returns; one on the stack or
// inside a CMediaType takes FreeMediaType instead.
void DeleteMediaType(AM_MEDIA_TYPE* pmt) {
  if (!pmt) return;
  FreeMediaType(*pmt);
  CoTaskMemFree(pmt);
}

// dst is overwritten without being freed, so it must own nothing on entry; otherwise its block and
// reference leak.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
  if (!dst || !src) return E_POINTER;
  *dst = *src;
  if (src->cbFormat && src->pbFormat) {
    dst->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src->cbFormat));
    if (!dst->pbFormat) {
      // The structure copy brought over src's pointers. Clearing them here keeps a later
      // FreeMediaType on dst from freeing src's block or releasing a reference that was never
      // added.
      dst->cbFormat = 0;
      dst->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(dst->pbFormat, src->pbFormat, src->cbFormat);
  } else {
    // A length without a block, or a block without a length, is copied as no format at all.
    dst->cbFormat = 0;
    dst->pbFormat = nullptr;
  }
  // Counted last, so the failure path above has no reference to give back.
  if (dst->pUnk) dst->pUnk->AddRef();
  return S_OK;
}

// Both the structure and its format block are task memory; the caller frees them with
// DeleteMediaType. Null means a null source or no memory.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src) {
  if (!src) return nullptr;
  auto* p = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!p) return nullptr;
  new (p) AM_MEDIA_TYPE();
  if (FAILED(CopyMediaType(p, src))) {
    CoTaskMemFree(p);
    return nullptr;
  }
  return p;
}

// ---- CMediaType -------------------------------------------------------------------------------

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* major) {
  InitMediaType();
  if (major) majortype = *major;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& mt, HRESULT* phr) {
  const HRESULT hr = CopyMediaType(this, &mt);
  // A failed copy has still filled in the GUIDs and sizes, so they are reset rather than left
  // describing a format that is not there.
  if (FAILED(hr)) InitMediaType();
  if (phr) *phr = hr;
}

CMediaType::CMediaType(const CMediaType& mt, HRESULT* phr)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(mt), phr) {}

// The base copy takes over the pointers. The source must then be cleared, or both destructors
// would free the same block; its GUIDs and sizes stay.
CMediaType::CMediaType(CMediaType&& mt) noexcept : AM_MEDIA_TYPE(mt) {
  mt.pbFormat = nullptr;
  mt.cbFormat = 0;
  mt.pUnk = nullptr;
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

// The result of Set is dropped here: out of memory shows only as an empty type. Call Set directly
// where that matters.
CMediaType& CMediaType::operator=(const CMediaType& mt) {
  Set(mt);
  return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& mt) {
  Set(mt);
  return *this;
}

CMediaType& CMediaType::operator=(CMediaType&& mt) noexcept {
  // Moving onto itself would otherwise free the block it is about to take.
  if (this != &mt) {
    FreeMediaType(*this);
    static_cast<AM_MEDIA_TYPE&>(*this) = mt;
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    mt.pUnk = nullptr;
  }
  return *this;
}

// Compares the three GUIDs and the format bytes only; sample size, the flags and pUnk do not
// count.
bool CMediaType::operator==(const CMediaType& mt) const {
  return majortype == mt.majortype && subtype == mt.subtype && formattype == mt.formattype &&
         cbFormat == mt.cbFormat &&
         (cbFormat == 0 || std::memcmp(pbFormat, mt.pbFormat, cbFormat) == 0);
}

// The cast picks the other overload; without it the call would choose this one again and never
// end.
HRESULT CMediaType::Set(const CMediaType& mt) { return Set(static_cast<const AM_MEDIA_TYPE&>(mt)); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& mt) {
  // The old content is freed before the copy, so a self-assignment would read its own freed block.
  if (&mt == this) return S_OK;
  FreeMediaType(*this);
  const HRESULT hr = CopyMediaType(this, &mt);
  if (FAILED(hr)) InitMediaType();
  return hr;
}

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

// A null format with a length gives a zeroed block to fill in later. format must not point into
// the current block, which is freed before the bytes are copied.
BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  if (length == 0) {
    ResetFormatBuffer();
    return TRUE;
  }
  BYTE* block = AllocFormatBuffer(length);
  if (!block) return FALSE;
  if (format) std::memcpy(block, format, length);
  return TRUE;
}

void CMediaType::ResetFormatBuffer() {
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

// The type owns the returned block. A length of 0 returns null and keeps the current format;
// ResetFormatBuffer is the way to drop it.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (length == 0) return nullptr;
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block) return nullptr;
  std::memset(block, 0, length);
  ResetFormatBuffer();
  pbFormat = block;
  cbFormat = length;
  return block;
}

// Keeps the leading bytes and zeroes the rest: growing 18 to 40 keeps 18 and adds 22 zeros,
// shrinking 40 to 18 cuts off the tail. The block moves even when the length is unchanged, so
// earlier pointers into it are stale.
BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  if (length == 0) return nullptr;
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block) return nullptr;
  std::memset(block, 0, length);
  if (pbFormat) std::memcpy(block, pbFormat, std::min(length, cbFormat));
  ResetFormatBuffer();
  pbFormat = block;
  cbFormat = length;
  return block;
}

// Overwrites the pointers without freeing them, so it is only for members that own nothing.
void CMediaType::InitMediaType() { static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE{}; }

// Only the argument's GUID_NULL fields are wildcards. A partial with major type Video and the rest
// GUID_NULL accepts every video type, whereas a GUID_NULL in this type matches nothing but a
// wildcard. The format block counts only when the partial names a format type.
BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (!partial) return TRUE;
  if (partial->majortype != GUID_NULL && partial->majortype != majortype) return FALSE;
  if (partial->subtype != GUID_NULL && partial->subtype != subtype) return FALSE;
  if (partial->formattype != GUID_NULL) {
    if (partial->formattype != formattype || partial->cbFormat != cbFormat) return FALSE;
    if (cbFormat && std::memcmp(partial->pbFormat, pbFormat, cbFormat) != 0) return FALSE;
  }
  return TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
  return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

// ---- Names ------------------------------------------------------------------------------------

std::string media_guid_name(const GUID& g) {
  struct Entry {
    const GUID* guid;
    const char* name;
  };
  // Names are for display and are not unique: a subtype and a format type both read "None". A GUID
  // not listed comes out in its text form.
  static const Entry kNames[] = {
      {&MEDIATYPE_Video, "Video"},
      {&MEDIATYPE_Audio, "Audio"},
      {&MEDIATYPE_Midi, "Midi"},
      {&MEDIATYPE_Text, "Text"},
      {&MEDIATYPE_Stream, "Stream"},
      {&MEDIASUBTYPE_None, "None"},
      {&MEDIASUBTYPE_RGB1, "RGB1"},
      {&MEDIASUBTYPE_RGB4, "RGB4"},
      {&MEDIASUBTYPE_RGB8, "RGB8"},
      {&MEDIASUBTYPE_RGB565, "RGB565"},
      {&MEDIASUBTYPE_RGB555, "RGB555"},
      {&MEDIASUBTYPE_RGB24, "RGB24"},
      {&MEDIASUBTYPE_RGB32, "RGB32"},
      {&MEDIASUBTYPE_YUY2, "YUY2"},
      {&MEDIASUBTYPE_UYVY, "UYVY"},
      {&MEDIASUBTYPE_Y41P, "Y41P"},
      {&MEDIASUBTYPE_YV12, "YV12"},
      {&MEDIASUBTYPE_PCM, "PCM audio"},
      {&MEDIASUBTYPE_MPEG1Packet, "MPEG1 Packet"},
      {&MEDIASUBTYPE_MPEG1Payload, "MPEG1 Payload"},
      {&MEDIASUBTYPE_MPEG1System, "MPEG1 System"},
      {&MEDIASUBTYPE_MPEG1VideoCD, "MPEG1 VideoCD"},
      {&MEDIASUBTYPE_MPEG1Video, "MPEG1 Video"},
      {&MEDIASUBTYPE_MPEG1Audio, "MPEG1 Audio"},
      {&MEDIASUBTYPE_MPEG1AudioPayload, "MPEG1 Audio Payload"},
      {&MEDIASUBTYPE_MP3, "MPEG Layer-3"},
      {&MEDIASUBTYPE_MPEG2_VIDEO, "MPEG2 Video"},
      {&MEDIASUBTYPE_Avi, "Avi"},
      {&MEDIASUBTYPE_WAVE, "WAVE"},
      {&FORMAT_None, "None"},
      {&FORMAT_VideoInfo, "VideoInfo"},
      {&FORMAT_VideoInfo2, "VideoInfo2"},
      {&FORMAT_WaveFormatEx, "WaveFormatEx"},
      {&FORMAT_MPEGVideo, "MPEGVideo"},
      {&FORMAT_MPEGStreams, "MPEGStreams"},
      {&GUID_NULL, "GUID_NULL"},
  };
  for (const Entry& e : kNames)
    if (*e.guid == g) return e.name;
  return platform::com::guid_to_string(g);
}

std::string wave_format_name(WORD tag) {
  switch (tag) {
    case WAVE_FORMAT_PCM: return "PCM";
    case 0x0002: return "ADPCM";
    case 0x0003: return "IEEE Float";
    case 0x0006: return "A-Law";
    case 0x0007: return "mu-Law";
    case 0x0050: return "MPEG";
    case 0x0055: return "MPEG Layer-3";
    default: return "Unknown";
  }
}
