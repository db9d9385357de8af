/*
 * Turns stream descriptions into media types and such types back into decoder contexts. Both
 * stream_type overloads fill a CodecFormat and pass it to make_type, which stores it in the format
 * block with the codec's extra data right behind it. codec_format checks that layout before
 * codec_context_for reads it, and the context comes back unopened so that the caller can still
 * adjust it.
 */
#include "codec.h"

#include <cstring>

namespace platform::media::detail {
namespace {

// Subtypes of the compressed streams the suite plays most: the identifiers others know
// them by; any other codec gets one of ours from its id.
GUID subtype_of(AVCodecID id, uint32_t tag, bool video) {
  switch (id) {
    case AV_CODEC_ID_MPEG1VIDEO: return MEDIASUBTYPE_MPEG1Payload;
    case AV_CODEC_ID_MPEG2VIDEO: return MEDIASUBTYPE_MPEG2_VIDEO;
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2: return MEDIASUBTYPE_MPEG1AudioPayload;
    case AV_CODEC_ID_MP3: return MEDIASUBTYPE_MP3;
    case AV_CODEC_ID_PCM_S16LE:
    // Two codecs share this subtype, so a reader must take the codec from codec_id in the format
    // block and not from the subtype.
    case AV_CODEC_ID_PCM_U8: return MEDIASUBTYPE_PCM;
    default: break;
  }
  if (tag && video) {
    // The usual FOURCC subtype: the tag becomes the first field of the fixed base GUID.
    GUID g = platform::com::guid("{00000000-0000-0010-8000-00AA00389B71}");
    g.Data1 = tag;
    return g;
  }
  GUID g = platform::com::guid("{00000000-6D65-4469-6100-636F64656300}");
  g.Data1 = static_cast<uint32_t>(id);
  return g;
}

// extradata must point to at least f.extradata bytes, and may be null only when that count is 0.
// An empty type comes back when the format block cannot be allocated.
CMediaType make_type(AVMediaType kind, const CodecFormat& f, const uint8_t* extradata) {
  CMediaType mt;
  const bool video = kind == AVMEDIA_TYPE_VIDEO;
  mt.SetType(video ? &MEDIATYPE_Video : &MEDIATYPE_Audio);
  const GUID sub = subtype_of(static_cast<AVCodecID>(f.codec_id), f.codec_tag, video);
  mt.SetSubtype(&sub);
  mt.SetFormatType(&FORMAT_CodecParameters);
  mt.SetVariableSize();
  mt.SetTemporalCompression(video);
  BYTE* block = mt.AllocFormatBuffer(static_cast<ULONG>(sizeof(CodecFormat) + f.extradata));
  if (!block) return CMediaType();
  std::memcpy(block, &f, sizeof f);
  if (f.extradata) std::memcpy(block + sizeof f, extradata, f.extradata);
  return mt;
}

}  // namespace

CMediaType stream_type(const StreamInfo& s) {
  const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(s.codec.c_str());
  CodecFormat f;
  f.codec_id = d ? static_cast<LONG>(d->id) : AV_CODEC_ID_NONE;
  f.width = s.width;
  f.height = s.height;
  f.sample_rate = s.sample_rate;
  f.channels = s.channels;
  if (s.frame_rate > 0) {
    // The rate becomes a fraction with terms up to 100000, so 29.97 gives 2997/100.
    const AVRational r = av_d2q(s.frame_rate, 100000);
    f.frame_num = r.num;
    f.frame_den = r.den;
  }
  return make_type(s.kind == StreamInfo::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, f,
                   nullptr);
}

CMediaType stream_type(const AVStream* st) {
  const AVCodecParameters* p = st->codecpar;
  CodecFormat f;
  f.codec_id = static_cast<LONG>(p->codec_id);
  f.codec_tag = p->codec_tag;
  f.width = p->width;
  f.height = p->height;
  f.sample_rate = p->sample_rate;
  f.channels = p->ch_layout.nb_channels;
  f.bits_per_coded_sample = p->bits_per_coded_sample;
  f.block_align = p->block_align;
  f.bit_rate = p->bit_rate;
  // The average rate is used only when both its terms are nonzero; otherwise r_frame_rate stands
  // in.
  const AVRational r =
      st->avg_frame_rate.num && st->avg_frame_rate.den ? st->avg_frame_rate : st->r_frame_rate;
  f.frame_num = r.num;
  f.frame_den = r.den;
  f.extradata = p->extradata && p->extradata_size > 0 ? static_cast<DWORD>(p->extradata_size) : 0;
  return make_type(p->codec_type, f, p->extradata);
}

const CodecFormat* codec_format(const CMediaType& mt) {
  if (mt.formattype != FORMAT_CodecParameters || !mt.pbFormat || mt.cbFormat < sizeof(CodecFormat))
    return nullptr;
  const auto* f = reinterpret_cast<const CodecFormat*>(mt.pbFormat);
  // The subtraction cannot wrap, because the block was found to be at least a CodecFormat long. A
  // count reaching past the block's end is refused here, so later copies stay inside it.
  if (f->version != 1 || f->extradata > mt.cbFormat - sizeof(CodecFormat)) return nullptr;
  return f;
}

CodecContextPtr codec_context_for(const CMediaType& mt) {
  const CodecFormat* f = codec_format(mt);
  if (!f) return nullptr;
  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(f->codec_id));
  if (!codec) return nullptr;
  CodecContextPtr c(avcodec_alloc_context3(codec));
  if (!c) return nullptr;
  c->codec_tag = f->codec_tag;
  c->width = f->width;
  c->height = f->height;
  c->sample_rate = f->sample_rate;
  // Only the channel count travels in the type, so the layout is the default one for that count.
  if (f->channels > 0) av_channel_layout_default(&c->ch_layout, f->channels);
  c->bits_per_coded_sample = f->bits_per_coded_sample;
  c->block_align = f->block_align;
  c->bit_rate = f->bit_rate;
  if (f->frame_num > 0 && f->frame_den > 0) c->framerate = AVRational{f->frame_num, f->frame_den};
  if (f->extradata) {
    // libavcodec may read past the end of the extra data, so it needs zeroed padding there. The
    // context owns this buffer and frees it with itself.
    c->extradata = static_cast<uint8_t*>(av_mallocz(f->extradata + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!c->extradata) return nullptr;
    std::memcpy(c->extradata, reinterpret_cast<const uint8_t*>(f + 1), f->extradata);
    c->extradata_size = static_cast<int>(f->extradata);
  }
  // Sample times are reference times.
  c->pkt_timebase = AVRational{1, 10000000};
  return c;
}

}  // namespace platform::media::detail
