// Copying what a media sample carries besides its data, as the picture filters do for
// each frame they write.
#pragma once

#include "platform/media/streambase.h"

namespace filters {

// Start and stop times, media times, and the sync point, preroll and discontinuity flags
// of `in` onto `out` (each only when `in` has it). E_UNEXPECTED when a flag query answers
// neither yes nor no.
inline HRESULT copy_sample_properties(IMediaSample* in, IMediaSample* out) {
  REFERENCE_TIME start = 0, stop = 0;
  if (SUCCEEDED(in->GetTime(&start, &stop))) out->SetTime(&start, &stop);
  LONGLONG mstart = 0, mstop = 0;
  if (in->GetMediaTime(&mstart, &mstop) == S_OK) out->SetMediaTime(&mstart, &mstop);
  struct Flag {
    HRESULT (IMediaSample::*get)();
    HRESULT (IMediaSample::*set)(BOOL);
  };
  static constexpr Flag kFlags[] = {
      {&IMediaSample::IsSyncPoint, &IMediaSample::SetSyncPoint},
      {&IMediaSample::IsPreroll, &IMediaSample::SetPreroll},
      {&IMediaSample::IsDiscontinuity, &IMediaSample::SetDiscontinuity}};
  for (const Flag& f : kFlags) {
    const HRESULT hr = (in->*f.get)();
    if (hr == S_OK)
      (out->*f.set)(TRUE);
    else if (hr != S_FALSE)
      return E_UNEXPECTED;
  }
  return S_OK;
}

}  // namespace filters
