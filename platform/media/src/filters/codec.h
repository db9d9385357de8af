// libavcodec and libavformat glue of the media library's filters: stream types from
// libavformat's streams, codec contexts from types, and owners of FFmpeg objects.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media_filters.h"

namespace platform::media::detail {

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The compressed type of a stream libavformat opened (with its extra data).
CMediaType stream_type(const AVStream* stream);
// A codec context for a compressed stream's type, not yet opened; null when the type is
// not one or no decoder exists for it.
CodecContextPtr codec_context_for(const CMediaType& mt);

}  // namespace platform::media::detail
