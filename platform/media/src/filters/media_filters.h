// The media library's own filters and what the graph asks of them: the file source
// (a splitter with one output pin per stream), the decoders on libavcodec, and the
// simulated renderers. Inside the media library only.
#pragma once

#include <functional>
#include <memory>

#include "../file_source.h"
#include "platform/media/baseclasses.h"
#include "platform/media/source.h"

namespace platform::media::detail {

inline constexpr CLSID CLSID_FileSource =
    platform::com::guid("{7A656E74-6D65-4469-6100-000000000001}");
inline constexpr CLSID CLSID_VideoDecoder =
    platform::com::guid("{7A656E74-6D65-4469-6100-000000000002}");
inline constexpr CLSID CLSID_AudioDecoder =
    platform::com::guid("{7A656E74-6D65-4469-6100-000000000003}");
inline constexpr CLSID CLSID_VideoRenderer =
    platform::com::guid("{7A656E74-6D65-4469-6100-000000000004}");
inline constexpr CLSID CLSID_AudioRenderer =
    platform::com::guid("{7A656E74-6D65-4469-6100-000000000005}");

// A compressed stream as libavformat describes it: what a decoder needs to open its codec.
// The format block is this header followed by the codec's extra data.
inline constexpr GUID FORMAT_CodecParameters =
    platform::com::guid("{7A656E74-6D65-4469-6100-000000000010}");
struct CodecFormat {
  DWORD version = 1;
  LONG codec_id = 0;
  DWORD codec_tag = 0;
  LONG width = 0, height = 0;
  LONG sample_rate = 0, channels = 0;
  LONG bits_per_coded_sample = 0, block_align = 0;
  LONG frame_num = 0, frame_den = 0;  // frames a second
  LONGLONG bit_rate = 0;
  DWORD extradata = 0;  // bytes that follow
};

// The file source asks to play from `start` to `stop` (seconds of the medium; a negative
// stop: to the end) at `rate`; while streaming it flushes and starts again there.
struct ISourcePositions : IUnknown {
  static constexpr IID kIID = platform::com::guid("{7A656E74-6D65-4469-6100-000000000020}");
  virtual HRESULT SetPositions(double start, double stop, double rate) = 0;
  // A new stop; what already streams goes on up to it.
  virtual HRESULT SetStop(double stop) = 0;

 protected:
  ~ISourcePositions() = default;
};

// What a renderer has taken: samples held until their time (or shown while
// paused), and the start time of the last one.
struct IRenderedSamples : IUnknown {
  static constexpr IID kIID = platform::com::guid("{7A656E74-6D65-4469-6100-000000000021}");
  virtual HRESULT GetRendered(uint64_t* count, REFERENCE_TIME* last_start) = 0;
  // Told of each sample rendered while running on a clock: when it was due and when it
  // was done (drawn, for a picture), both on the graph's clock; on the streaming thread.
  using Observer = std::function<void(REFERENCE_TIME due, REFERENCE_TIME done)>;
  virtual HRESULT SetRenderObserver(Observer observer) = 0;

 protected:
  ~IRenderedSamples() = default;
};

class VideoWindow;

// The video renderer draws its pictures into the graph's video window once it is given one
// (null: it keeps time and shows nothing).
struct IVideoTarget : IUnknown {
  static constexpr IID kIID = platform::com::guid("{7A656E74-6D65-4469-6100-000000000022}");
  virtual HRESULT SetVideoWindow(std::shared_ptr<VideoWindow> window) = 0;

 protected:
  ~IVideoTarget() = default;
};

// The file source of an opened file and what the probe found in it.
HRESULT make_file_source(MediaFile file, MediaInfo info, IBaseFilter** out);
HRESULT make_video_decoder(IBaseFilter** out);
HRESULT make_audio_decoder(IBaseFilter** out);
HRESULT make_video_renderer(IBaseFilter** out);
HRESULT make_audio_renderer(IBaseFilter** out);

// The compressed type of a stream the probe found (no extra data).
CMediaType stream_type(const StreamInfo& stream);
// The parameters a type carries; nullptr when it is not a compressed stream's type.
const CodecFormat* codec_format(const CMediaType& mt);

}  // namespace platform::media::detail
