/*
 * Converts sound between sample types, rates and channel counts through libswresample. create()
 * checks the formats and sets up a resampler, or leaves the converter without one when both
 * formats are equal. convert() appends converted sound to the caller's buffer, and flush() drains
 * what the resampler still holds at the end of a stream. The resampler keeps state between calls,
 * so blocks must arrive in stream order.
 */
#include <cstring>
#include <string>

#include "platform/media/audio_format.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace platform::media {

namespace {

// These are the packed formats, with the channels interleaved in one plane; convert() and flush()
// rely on that when they pass a single data pointer.
AVSampleFormat av_format(SampleType t) {
  switch (t) {
    case SampleType::U8: return AV_SAMPLE_FMT_U8;
    case SampleType::S16: return AV_SAMPLE_FMT_S16;
    case SampleType::S32: return AV_SAMPLE_FMT_S32;
    case SampleType::F32: return AV_SAMPLE_FMT_FLT;
  }
  return AV_SAMPLE_FMT_NONE;
}

const char* sample_name(SampleType t) {
  switch (t) {
    case SampleType::U8: return "U8";
    case SampleType::S16: return "S16";
    case SampleType::S32: return "S32";
    case SampleType::F32: return "F32";
  }
  return "?";
}

}  // namespace

std::string describe(const AudioFormat& f) {
  return std::to_string(f.rate) + " Hz, " + std::to_string(f.channels) + " ch, " +
         sample_name(f.sample);
}

struct AudioConverter::Impl {
  SwrContext* swr = nullptr;
  // swr_free() accepts a null context, so every early return in create() can simply drop the Impl.
  ~Impl() { swr_free(&swr); }
};

AudioConverter::AudioConverter(const AudioFormat& from, const AudioFormat& to,
                               std::unique_ptr<Impl> impl)
    : from_(from), to_(to), impl_(std::move(impl)) {}

AudioConverter::~AudioConverter() = default;

std::unique_ptr<AudioConverter> AudioConverter::create(const AudioFormat& from,
                                                       const AudioFormat& to) {
  if (from.channels == 0 || to.channels == 0 || from.rate == 0 || to.rate == 0) return nullptr;
  // A null Impl is the sign for a plain copy that convert() and flush() test.
  if (from == to) return std::unique_ptr<AudioConverter>(new AudioConverter(from, to, nullptr));

  auto impl = std::make_unique<Impl>();
  AVChannelLayout in_layout, out_layout;
  av_channel_layout_default(&in_layout, from.channels);
  av_channel_layout_default(&out_layout, to.channels);
  const int rc = swr_alloc_set_opts2(&impl->swr, &out_layout, av_format(to.sample),
                                     static_cast<int>(to.rate), &in_layout, av_format(from.sample),
                                     static_cast<int>(from.rate), 0, nullptr);
  av_channel_layout_uninit(&in_layout);
  av_channel_layout_uninit(&out_layout);
  if (rc < 0 || !impl->swr) return nullptr;
  // A mono sound plays unchanged on both speakers, and a stereo sound recorded into
  // mono keeps its level: the library's own mix would lower both by 3 dB.
  if (from.channels == 1 && to.channels == 2) {
    // One row per output channel with one input weight each (stride 1). The matrix must be set
    // before swr_init().
    const double m[2] = {1.0, 1.0};
    if (swr_set_matrix(impl->swr, m, 1) < 0) return nullptr;
  } else if (from.channels == 2 && to.channels == 1) {
    // One output row with two input weights (stride 2): left 1000 and right 3000 give 2000.
    const double m[2] = {0.5, 0.5};
    if (swr_set_matrix(impl->swr, m, 2) < 0) return nullptr;
  }
  if (swr_init(impl->swr) < 0) return nullptr;
  return std::unique_ptr<AudioConverter>(new AudioConverter(from, to, std::move(impl)));
}

void AudioConverter::convert(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  // Only whole frames count: with 4-byte frames, 10 bytes make 2 frames and the last 2 bytes are
  // dropped, not kept for the next call.
  const size_t frames = in.size() / from_.bytes_per_frame();
  if (!impl_) {
    out.insert(out.end(), in.begin(),
               in.begin() + static_cast<std::ptrdiff_t>(frames * from_.bytes_per_frame()));
    return;
  }
  if (frames == 0) return;
  // An upper bound that includes sound held back from earlier calls. The buffer grows to it and is
  // cut back below to the frames made, or to its old length on an error.
  const int room = swr_get_out_samples(impl_->swr, static_cast<int>(frames));
  if (room <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(room) * to_.bytes_per_frame());
  uint8_t* dst = out.data() + at;
  const uint8_t* src = in.data();
  const int made = swr_convert(impl_->swr, &dst, room, &src, static_cast<int>(frames));
  out.resize(at + static_cast<size_t>(made > 0 ? made : 0) * to_.bytes_per_frame());
}

void AudioConverter::flush(std::vector<uint8_t>& out) {
  if (!impl_) return;
  for (;;) {
    const int room = swr_get_out_samples(impl_->swr, 0);
    if (room <= 0) break;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(room) * to_.bytes_per_frame());
    uint8_t* dst = out.data() + at;
    // A null input tells the resampler to give out its buffered tail.
    const int made = swr_convert(impl_->swr, &dst, room, nullptr, 0);
    out.resize(at + static_cast<size_t>(made > 0 ? made : 0) * to_.bytes_per_frame());
    if (made <= 0) break;
  }
  swr_init(impl_->swr);  // afresh: the next stream starts without the last one's tail
}

}  // namespace platform::media
