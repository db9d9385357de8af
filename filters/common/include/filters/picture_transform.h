// What the picture filters share: a transform of one video input pin and one video output
// pin, its one output buffer, the VIDEOINFOHEADER of a media type, the largest picture side
// taken and the bit rate of the pictures written.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/media/baseclasses.h"
#include "platform/muldiv.h"

namespace filters {

// Pictures wider or taller than this are refused (their frame sizes would not fit the
// sizes samples carry).
inline constexpr LONG kMaxPictureSide = 16384;

// The VIDEOINFOHEADER of a media type; nullptr when it has none or too short a one.
inline const VIDEOINFOHEADER* video_info(const CMediaType* mt) {
  if (*mt->FormatType() != FORMAT_VideoInfo || mt->FormatLength() < sizeof(VIDEOINFOHEADER) ||
      !mt->Format())
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
}

// The bits a second of pictures of `image_bytes` each, one every `frame_time`.
inline DWORD video_bit_rate(DWORD image_bytes, REFERENCE_TIME frame_time) {
  return static_cast<DWORD>(
      MulDiv(static_cast<int>(image_bytes), 80000000,
             static_cast<int>(std::clamp<REFERENCE_TIME>(frame_time, INT32_MIN, INT32_MAX))));
}

// A picture filter: its two pins, made when first asked for, and one output buffer of the
// output picture's size (at least 100000 bytes when the input's samples vary in size).
class CPictureTransform : public CTransformFilter {
 public:
  CBasePin* GetPin(int n) override {
    if (!m_pInput) {
      HRESULT hr = S_OK;
      m_pInput = new CTransformInputPin(input_name_, this, &hr, u"Input");
      m_pOutput = new CTransformOutputPin(output_name_, this, &hr, u"Output");
    }
    return n == 0 ? static_cast<CBasePin*>(m_pInput) : n == 1 ? m_pOutput : nullptr;
  }

  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    request->cBuffers = 1;
    request->cbBuffer = static_cast<LONG>(m_pOutput->CurrentMediaType().GetSampleSize());
    if (!m_pInput->CurrentMediaType().IsFixedSize() && request->cbBuffer < 100000)
      request->cbBuffer = 100000;
    ALLOCATOR_PROPERTIES actual;
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cBuffers < request->cBuffers || actual.cbBuffer < request->cbBuffer ? E_FAIL
                                                                                      : S_OK;
  }

 protected:
  CPictureTransform(const TCHAR* name, const TCHAR* input_name, const TCHAR* output_name,
                    IUnknown* outer, REFCLSID clsid)
      : CTransformFilter(name, outer, clsid), input_name_(input_name), output_name_(output_name) {}

 private:
  const TCHAR* input_name_;
  const TCHAR* output_name_;
};

}  // namespace filters
