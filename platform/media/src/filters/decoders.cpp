// Decoders on libavcodec: pictures converted by libswscale to the type the next filter
// takes (RGB32, YUY2 or RGB24 offered; UYVY, RGB565 and RGB555 accepted), sound by
// libswresample to 16-bit PCM. Each input sample is one packet; a packet may give no
// frame or several. Output times come from the codec's best guess of each frame's time
// (the input samples' times, reordered), else from the previous frame's end.
//
// Data that cannot be decoded: the decoder conceals what it can; when 48 packets in a
// row fail, or the stream ends without a single frame after failures, the graph hears
// EC_ERRORABORT and the decoder ends its stream.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <vector>

#include "codec.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::media::detail {
namespace {

// Failures without a decoded frame in between: 47 are tolerated and the 48th ends the stream.
constexpr int kMaxFailures = 48;

// What decoders share: the codec, the failure count and the packet loop.
class Decoder : public CTransformFilter {
 public:
  Decoder(const TCHAR* name, REFCLSID clsid, AVMediaType kind)
      : CTransformFilter(name, nullptr, clsid), kind_(kind) {}
  ~Decoder() override = default;

  // Takes a type only if its format block is valid, a decoder exists for its codec and its sizes
  // are within bounds. A sample rate of 0 passes here, and AudioDecoder::GetMediaType then offers
  // 44100.
  HRESULT CheckInputType(const CMediaType* mt) override {
    const bool video = kind_ == AVMEDIA_TYPE_VIDEO;
    if (*mt->Type() != (video ? MEDIATYPE_Video : MEDIATYPE_Audio)) return E_INVALIDARG;
    const CodecFormat* f = codec_format(*mt);
    if (!f || !avcodec_find_decoder(static_cast<AVCodecID>(f->codec_id))) return E_INVALIDARG;
    if (video && (f->width <= 0 || f->height <= 0 || f->width > 16384 || f->height > 16384))
      return E_INVALIDARG;
    if (!video && (f->channels > 64 || f->sample_rate < 0 || f->sample_rate > 768000))
      return E_INVALIDARG;
    return S_OK;
  }

  // Clears what the last run left and opens a fresh codec for the current input type. The packet
  // and frame are kept from run to run, since they are emptied after use.
  HRESULT StartStreaming() override {
    failures_ = 0;
    packets_ = 0;
    produced_ = false;
    had_errors_ = false;
    aborted_ = false;
    next_time_ = kNone;
    discontinuity_ = true;
    // The end of a stream may come before any packet: the frame is there for it too.
    if (!packet_) packet_.reset(av_packet_alloc());
    if (!frame_) frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) return E_OUTOFMEMORY;
    return open_codec();
  }
  HRESULT StopStreaming() override {
    codec_.reset();
    close_converter();
    return S_OK;
  }

  HRESULT SetMediaType(PIN_DIRECTION dir, const CMediaType* mt) override {
    if (dir == PINDIR_OUTPUT) return output_type_set(*mt);
    // A new input type while streaming (the file source's first sample says what the
    // container really holds): the codec opens again with it.
    if (m_State != State_Stopped && codec_) return open_codec();
    return S_OK;
  }

  // Copies one sample into a packet, sends it to the codec and delivers the frames that come out.
  // S_FALSE tells the upstream filter to stop sending, and it is also the answer to samples that
  // come after the stream was given up.
  HRESULT Receive(IMediaSample* sample) override {
    if (aborted_) return S_FALSE;
    // The codec did not open again for the type the stream changed to.
    if (!codec_) return give_up(VFW_E_NO_DECOMPRESSOR);
    const LONG length = sample->GetActualDataLength();
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (length <= 0 || !data) return S_OK;
    // The packet gets its own memory, with the padding libavcodec wants behind the data, because
    // the sample's buffer goes back to its allocator.
    if (av_new_packet(packet_.get(), length) < 0) return E_OUTOFMEMORY;
    std::memcpy(packet_->data, data, static_cast<size_t>(length));
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    // No conversion is needed: the context's packet time base is 1/10000000 second, the unit of
    // tStart. A sample without a time leaves the codec to guess one.
    packet_->pts = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? props->tStart : AV_NOPTS_VALUE;
    if (props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) packet_->flags |= AV_PKT_FLAG_KEY;
    if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) discontinuity_ = true;
    ++packets_;
    HRESULT hr = S_OK;
    int r;
    // EAGAIN means the codec has frames waiting and did not take the packet. Taking them out makes
    // room, and the same packet is then sent again.
    while ((r = avcodec_send_packet(codec_.get(), packet_.get())) == AVERROR(EAGAIN)) {
      hr = drain();
      if (hr != S_OK) break;
    }
    av_packet_unref(packet_.get());
    // This comes before the test of r, which still holds EAGAIN when drain broke the loop.
    if (hr != S_OK) return hr;
    if (r < 0 && r != AVERROR_EOF) return failed();
    return drain();
  }

  HRESULT EndOfStream() override {
    // A stream given up on already sent its end downstream.
    if (aborted_) return S_OK;
    if (codec_) {
      // A null packet tells the codec that no more input follows, so drain also gets the frames it
      // held back for reordering.
      avcodec_send_packet(codec_.get(), nullptr);
      drain();
      // The converter's remainder goes out after the last frames and before the end of the stream,
      // or it would arrive too late to be played.
      const HRESULT hr = finish();
      if (hr != S_OK) return hr;
      // One frame produced in this run is enough to prevent the abort, as is a run without errors.
      // An empty stream is no failure either.
      if (packets_ > 0 && !produced_ && had_errors_) {
        aborted_ = true;
        NotifyEvent(EC_ERRORABORT, VFW_E_INVALID_FILE_FORMAT, 0);
      }
    }
    return CTransformFilter::EndOfStream();
  }

  HRESULT EndFlush() override {
    {
      // Held so that no sample is being decoded while the codec and converter are reset. The block
      // ends before the base class passes the flush on.
      CAutoLock lock(&m_csReceive);
      // Drops the frames of the old position and also lets the codec take packets again after an
      // end of stream.
      if (codec_) avcodec_flush_buffers(codec_.get());
      flushed();
      // After a seek the previous frame's end says nothing about the next time. The packet count,
      // produced_ and had_errors_ stay, as they describe the whole run.
      next_time_ = kNone;
      discontinuity_ = true;
      failures_ = 0;
      aborted_ = false;
    }
    return CTransformFilter::EndFlush();
  }

  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
    discontinuity_ = true;
    return CTransformFilter::NewSegment(start, stop, rate);
  }

 protected:
  static constexpr REFERENCE_TIME kNone = INT64_MIN;

  // Takes over an agreed output type. The subclasses cache its fields here, and deliver relies on
  // them for its buffer arithmetic.
  virtual HRESULT output_type_set(const CMediaType& mt) = 0;
  // One decoded frame on its way downstream.
  virtual HRESULT deliver(AVFrame* frame) = 0;
  // What is held back, at the end of the stream.
  virtual HRESULT finish() { return S_OK; }
  // Called by EndFlush under the receive lock, for a converter that still holds data from before
  // the flush.
  virtual void flushed() {}
  // StopStreaming calls this, but the subclasses must also call it in their own destructors: by
  // the time the base destructor runs, their part of the object is gone.
  virtual void close_converter() {}
  // The place for settings that must be made before avcodec_open2, when the context is already
  // filled from the type.
  virtual void tune(AVCodecContext*) {}

  // Assigning codec_ frees the old context with any frames still inside it. After a failure codec_
  // is null, which Receive takes as the sign to give up.
  HRESULT open_codec() {
    codec_ = codec_context_for(m_pInput->CurrentMediaType());
    if (!codec_) return VFW_E_NO_DECOMPRESSOR;
    tune(codec_.get());
    if (avcodec_open2(codec_.get(), codec_->codec, nullptr) < 0) {
      codec_.reset();
      return VFW_E_NO_DECOMPRESSOR;
    }
    return S_OK;
  }

  // Delivers frames until the codec wants more input or has reached its end; both give S_OK. Any
  // other result stops the loop and goes back to the caller.
  HRESULT drain() {
    for (;;) {
      const int r = avcodec_receive_frame(codec_.get(), frame_.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return S_OK;
      if (r < 0) return failed();
      // One decoded frame starts the count again, so scattered damage does not end the stream.
      failures_ = 0;
      // A concealed error still counts as an error, though it does not add to failures_.
      if (frame_->decode_error_flags || (frame_->flags & AV_FRAME_FLAG_CORRUPT)) had_errors_ = true;
      const HRESULT hr = deliver(frame_.get());
      // Emptied before hr is looked at, so the early return does not keep the picture or sound
      // buffers alive.
      av_frame_unref(frame_.get());
      // Set even if deliver skipped the frame, for example one before the segment: what matters is
      // that the codec could decode.
      produced_ = true;
      if (hr != S_OK) return hr;
    }
  }

  // A packet the codec refused: counted, and too many in a row end the stream.
  HRESULT failed() {
    had_errors_ = true;
    if (++failures_ < kMaxFailures) return S_OK;
    return give_up(VFW_E_INVALID_FILE_FORMAT);
  }

  // The graph hears why the stream ends here, and the filters downstream hear its end.
  HRESULT give_up(HRESULT why) {
    // With this set, later samples are refused and a later EndOfStream does not send a second end
    // downstream.
    aborted_ = true;
    NotifyEvent(EC_ERRORABORT, why, 0);
    m_pOutput->DeliverEndOfStream();
    return S_FALSE;
  }

  // The start time of a frame; kNone for a frame before the segment.
  REFERENCE_TIME frame_start(const AVFrame* f) {
    REFERENCE_TIME t = f->best_effort_timestamp;
    // Without a time from the codec the frame starts where the last one ended, or at 0 when there
    // was none since the start or the last flush.
    if (t == AV_NOPTS_VALUE) t = next_time_ == kNone ? 0 : next_time_;
    return t;
  }

  HRESULT send(IMediaSample* s, REFERENCE_TIME start, REFERENCE_TIME end) {
    s->SetTime(&start, &end);
    // Decoded pictures and sound do not depend on earlier samples, so playback may start at this
    // one.
    s->SetSyncPoint(TRUE);
    // Only the first sample after a start, flush, new segment or gap in the input carries the
    // mark.
    if (discontinuity_) {
      s->SetDiscontinuity(TRUE);
      discontinuity_ = false;
    }
    return m_pOutput->Deliver(s);
  }

  AVMediaType kind_;
  CodecContextPtr codec_;
  FramePtr frame_;
  PacketPtr packet_;
  // Counts failures since the last decoded frame; packets_ counts the whole run.
  int failures_ = 0;
  uint64_t packets_ = 0;
  bool produced_ = false, had_errors_ = false, aborted_ = false, discontinuity_ = true;
  // End of the last frame in 100 ns units, or kNone when there is no previous frame to follow.
  REFERENCE_TIME next_time_ = kNone;
};

// ---- Pictures -----------------------------------------------------------------------------------

struct PictureFormat {
  // Points to a constant that outlives the table; picture_format compares the GUIDs themselves.
  const GUID* subtype;
  AVPixelFormat pixel;
  WORD bits;
  // BI_RGB and BI_BITFIELDS also mark the entry as RGB, which decides the row order and the stride
  // in output_type_set.
  DWORD compression;
};
// RGB32 first: the video renderer shows it as it comes, so a picture is converted once.
const PictureFormat kPictures[] = {
    {&MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGRA, 32, BI_RGB},
    {&MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422, 16, platform::media::detail::fourcc("YUY2")},
    {&MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24, BI_RGB},
    // Taken when asked for, not offered.
    {&MEDIASUBTYPE_UYVY, AV_PIX_FMT_UYVY422, 16, platform::media::detail::fourcc("UYVY")},
    {&MEDIASUBTYPE_RGB565, AV_PIX_FMT_RGB565LE, 16, BI_BITFIELDS},
    {&MEDIASUBTYPE_RGB555, AV_PIX_FMT_RGB555LE, 16, BI_RGB},
};
// The number of leading entries in kPictures that GetMediaType lists. An entry added to or moved
// within that part changes this count or the order of preference.
constexpr int kOffered = 3;

// Finds the entry for a subtype, offered or not; null means the decoder cannot produce it.
const PictureFormat* picture_format(const GUID& subtype) {
  for (const PictureFormat& p : kPictures)
    if (*p.subtype == subtype) return &p;
  return nullptr;
}

class VideoDecoder final : public Decoder, public IMpegDecoderProperty {
 public:
  VideoDecoder() : Decoder(NAME("video decoder"), CLSID_VideoDecoder, AVMEDIA_TYPE_VIDEO) {}
  ~VideoDecoder() override { close_converter(); }

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_IMpegDecoderProperty)
      return GetInterface(static_cast<IMpegDecoderProperty*>(this), ppv);
    return Decoder::NonDelegatingQueryInterface(iid, ppv);
  }

  // Properties are kept for whoever sets them; none changes the decoding.
  HRESULT GetProperty(LONG id, LONG* value) override {
    CheckPointer(value, E_POINTER);
    CAutoLock lock(&props_lock_);
    auto it = props_.find(id);
    *value = it == props_.end() ? 0 : it->second;
    return it == props_.end() ? S_FALSE : S_OK;
  }
  HRESULT SetProperty(LONG id, LONG value) override {
    CAutoLock lock(&props_lock_);
    props_[id] = value;
    return S_OK;
  }

  // Offers the leading entries of kPictures at the size of the input stream, in table order.
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    if (position >= kOffered) return VFW_S_NO_MORE_ITEMS;
    const CodecFormat* f = codec_format(m_pInput->CurrentMediaType());
    if (!f) return E_UNEXPECTED;
    const PictureFormat& p = kPictures[position];
    VIDEOINFOHEADER vih;
    BITMAPINFOHEADER& bi = vih.bmiHeader;
    // Two YUY2 pixels share their colour values, so the width is rounded up to even: 719 becomes
    // 720.
    bi.biWidth = p.pixel == AV_PIX_FMT_YUYV422 ? (f->width + 1) & ~1 : f->width;
    bi.biHeight = f->height;
    bi.biBitCount = p.bits;
    bi.biCompression = p.compression;
    bi.biSizeImage = DIBSIZE(bi);
    if (f->frame_num > 0 && f->frame_den > 0) {
      // The duration in 100 ns units: at 30000/1001 frames a second it is 10000000 * 1001 / 30000
      // = 333666.
      vih.AvgTimePerFrame = UNITS * f->frame_den / f->frame_num;
      // Computed in 64 bits and capped, since large pictures overflow a DWORD: 3840 by 2160 in
      // RGB32 at 25 frames a second is 6635520000 bits.
      vih.dwBitRate = static_cast<DWORD>(
          std::min<int64_t>(UINT32_MAX, int64_t{bi.biSizeImage} * 8 * f->frame_num / f->frame_den));
    }
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(p.subtype);
    mt->SetFormatType(&FORMAT_VideoInfo);
    if (!mt->SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih)) return E_OUTOFMEMORY;
    mt->SetSampleSize(bi.biSizeImage);
    return S_OK;
  }

  // Takes types from the whole table, not just the offered ones. The width may exceed the stream's
  // but not fall below it, and the height may have either sign.
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    const CodecFormat* f = codec_format(*in);
    if (!f || *out->Type() != MEDIATYPE_Video || *out->FormatType() != FORMAT_VideoInfo ||
        out->FormatLength() < sizeof(VIDEOINFOHEADER))
      return E_INVALIDARG;
    const PictureFormat* p = picture_format(*out->Subtype());
    const BITMAPINFOHEADER* bi = HEADER(out->Format());
    if (!p || bi->biBitCount != p->bits) return E_INVALIDARG;
    const bool packed_yuv = p->pixel == AV_PIX_FMT_YUYV422 || p->pixel == AV_PIX_FMT_UYVY422;
    if (bi->biWidth < f->width || (packed_yuv && (bi->biWidth & 1)) ||
        std::abs(bi->biHeight) != f->height)
      return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
  }

  // Raises the request to at least 3 buffers of one full picture each, without lowering what was
  // asked for.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    ALLOCATOR_PROPERTIES want = *request, actual;
    want.cBuffers = std::max<LONG>(want.cBuffers, 3);
    want.cbBuffer = std::max<LONG>(
        want.cbBuffer, static_cast<LONG>(m_pOutput->CurrentMediaType().GetSampleSize()));
    want.cbAlign = std::max<LONG>(want.cbAlign, 16);
    const HRESULT hr = allocator->SetProperties(&want, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may succeed and still grant less than requested, which would leave deliver
    // without room for a picture.
    return actual.cBuffers < want.cBuffers || actual.cbBuffer < want.cbBuffer ? E_FAIL : S_OK;
  }

 private:
  // Caches what deliver needs, so the type is not parsed again for each frame.
  HRESULT output_type_set(const CMediaType& mt) override {
    const PictureFormat* p = picture_format(*mt.Subtype());
    if (!p || mt.FormatLength() < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
    const BITMAPINFOHEADER* bi = HEADER(mt.Format());
    out_pixel_ = p->pixel;
    out_width_ = bi->biWidth;
    out_height_ = std::abs(bi->biHeight);
    const bool rgb = p->compression == BI_RGB || p->compression == BI_BITFIELDS;
    // RGB rows run bottom-up unless the height is negative; YUV rows always top-down.
    flip_ = rgb && bi->biHeight > 0;
    // RGB rows are padded to 4 bytes: 101 pixels of RGB24 take 303 bytes and a stride of 304. The
    // packed YUV formats take 2 bytes a pixel.
    stride_ = rgb ? static_cast<int>(DIBWIDTHBYTES(*bi)) : out_width_ * 2;
    const CodecFormat* f = codec_format(m_pInput->CurrentMediaType());
    // Used when a frame brings no duration of its own; without a known rate it is 400000, a 25th
    // of a second.
    frame_time_ = f && f->frame_num > 0 && f->frame_den > 0 ? UNITS * f->frame_den / f->frame_num
                                                            : UNITS / 25;
    return S_OK;
  }

  void tune(AVCodecContext* c) override {
    c->thread_count = 0;  // as many as there are processors
  }

  void close_converter() override {
    sws_freeContext(sws_);
    sws_ = nullptr;
  }

  HRESULT deliver(AVFrame* frame) override {
    REFERENCE_TIME start = frame_start(frame);
    const REFERENCE_TIME duration = frame->pkt_duration > 0 ? frame->pkt_duration : frame_time_;
    // Set before the early returns, so a skipped frame still moves the time on for the next one.
    next_time_ = start + duration;
    // A frame that straddles 0 is kept: with a duration of 400000, a start of -400000 is dropped
    // and one of -200000 is delivered.
    if (start + duration <= 0) return S_OK;  // before the segment: only decoded
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) return S_OK;
    // At the same size only the pixel format changes: libswscale's direct converters
    // (chroma lines repeated, not filtered) run many times faster than its filters.
    const bool same_size = frame->width == out_width_ && frame->height == out_height_;
    // Gives back the same context while sizes and formats stay the same, and otherwise replaces
    // it, so a change in mid-stream needs no extra code.
    sws_ = sws_getCachedContext(
        sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), out_width_,
        out_height_, out_pixel_, same_size ? SWS_POINT : SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws_) return E_OUTOFMEMORY;
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr) || !out) return FAILED(hr) ? hr : E_UNEXPECTED;
    const LONG bytes = stride_ * out_height_;
    // The buffer must hold the whole picture, because sws_scale writes by stride and height
    // without knowing its size.
    if (out->GetSize() < bytes) {
      out->Release();
      return E_UNEXPECTED;
    }
    BYTE* buffer = nullptr;
    out->GetPointer(&buffer);
    // For bottom-up pictures writing starts at the last row and the negative stride walks back.
    // With a stride of 2560 and 480 rows the start is at 2560 * 479 = 1226240.
    uint8_t* dst[4] = {flip_ ? buffer + static_cast<ptrdiff_t>(stride_) * (out_height_ - 1)
                             : buffer};
    int dst_stride[4] = {flip_ ? -stride_ : stride_};
    sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dst_stride);
    out->SetActualDataLength(bytes);
    hr = send(out, start, start + duration);
    // Gives up this filter's reference; a filter that still needs the sample holds its own.
    out->Release();
    return hr;
  }

  CCritSec props_lock_;
  std::map<LONG, LONG> props_;
  // Null until the first picture is converted.
  SwsContext* sws_ = nullptr;
  AVPixelFormat out_pixel_ = AV_PIX_FMT_NONE;
  int out_width_ = 0, out_height_ = 0, stride_ = 0;
  // True when the first picture row belongs at the end of the buffer.
  bool flip_ = false;
  REFERENCE_TIME frame_time_ = UNITS / 25;
};

// ---- Sound
// ----------------------------------------------------------------------------------------

CMediaType pcm_type(int rate, int channels, int bits) {
  WAVEFORMATEX wf;
  wf.wFormatTag = WAVE_FORMAT_PCM;
  wf.nChannels = static_cast<WORD>(channels);
  wf.nSamplesPerSec = static_cast<DWORD>(rate);
  wf.wBitsPerSample = static_cast<WORD>(bits);
  wf.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
  CMediaType mt;
  mt.SetType(&MEDIATYPE_Audio);
  mt.SetSubtype(&MEDIASUBTYPE_PCM);
  mt.SetFormatType(&FORMAT_WaveFormatEx);
  mt.SetFormat(reinterpret_cast<const BYTE*>(&wf), sizeof wf);
  mt.SetSampleSize(wf.nBlockAlign);
  return mt;
}

class AudioDecoder final : public Decoder, public IMpegAudioChannel {
 public:
  AudioDecoder() : Decoder(NAME("audio decoder"), CLSID_AudioDecoder, AVMEDIA_TYPE_AUDIO) {}
  ~AudioDecoder() override { close_converter(); }

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_IMpegAudioChannel)
      return GetInterface(static_cast<IMpegAudioChannel*>(this), ppv);
    return Decoder::NonDelegatingQueryInterface(iid, ppv);
  }

  HRESULT GetChannel(LONG* channel) override {
    CheckPointer(channel, E_POINTER);
    *channel = channel_;
    return S_OK;
  }
  // 0 leaves both channels as they are, 1 plays the first on both sides and 2 the second. The
  // choice takes effect with the next block of sound, without a new connection.
  HRESULT SetChannel(LONG channel) override {
    if (channel < 0 || channel > 2) return E_INVALIDARG;
    channel_ = channel;
    return S_OK;
  }

  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    const CodecFormat* f = codec_format(m_pInput->CurrentMediaType());
    if (!f) return E_UNEXPECTED;
    const int rate = f->sample_rate > 0 ? f->sample_rate : 44100;
    // Streams with more than two channels count as stereo here, so 6 channels give the order 2, 1
    // and mono gives 1, 2.
    const int native = f->channels == 1 ? 1 : 2;
    // The stream's own channel count first, then the other.
    const int order[] = {native, 3 - native};
    if (position >= 2) return VFW_S_NO_MORE_ITEMS;
    *mt = pcm_type(rate, order[position], 16);
    return S_OK;
  }

  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    if (!codec_format(*in) || *out->Type() != MEDIATYPE_Audio ||
        *out->Subtype() != MEDIASUBTYPE_PCM || *out->FormatType() != FORMAT_WaveFormatEx ||
        out->FormatLength() < sizeof(WAVEFORMATEX))
      return E_INVALIDARG;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(out->Format());
    // The rate need not match the stream's, as the converter resamples. The block alignment must
    // agree with the other fields, because all later byte counts are computed from those.
    if (wf->wFormatTag != WAVE_FORMAT_PCM ||
        (wf->wBitsPerSample != 16 && wf->wBitsPerSample != 8) || wf->nChannels < 1 ||
        wf->nChannels > 2 || wf->nSamplesPerSec < 1000 || wf->nSamplesPerSec > 384000 ||
        wf->nBlockAlign != wf->nChannels * wf->wBitsPerSample / 8)
      return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
  }

  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    ALLOCATOR_PROPERTIES want = *request, actual;
    want.cBuffers = std::max<LONG>(want.cBuffers, 4);
    want.cbBuffer = std::max<LONG>(want.cbBuffer, buffer_bytes());
    const HRESULT hr = allocator->SetProperties(&want, &actual);
    if (FAILED(hr)) return hr;
    return actual.cBuffers < want.cBuffers || actual.cbBuffer < want.cbBuffer ? E_FAIL : S_OK;
  }

 private:
  // A fifth of a second, in whole frames.
  LONG buffer_bytes() const {
    // At least 1, so the size does not collapse to 0.
    const LONG frame = std::max(1, channels_ * bits_ / 8);
    // Dividing first keeps the result a multiple of the frame: 44100 / 5 * 4 = 35280 bytes. Low
    // rates get the minimum of 4096.
    return std::max<LONG>(4096, rate_ / 5 * frame);
  }

  HRESULT output_type_set(const CMediaType& mt) override {
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    if (!wf || mt.FormatLength() < sizeof(WAVEFORMATEX)) return E_INVALIDARG;
    rate_ = static_cast<int>(wf->nSamplesPerSec);
    channels_ = wf->nChannels;
    bits_ = wf->wBitsPerSample;
    // The old converter was made for the previous rate, channels and sample size. The next frame
    // builds a new one.
    close_converter();
    return S_OK;
  }

  void close_converter() override {
    swr_free(&swr_);
    // No valid sample format is -1, so the cached values cannot match a frame by chance.
    in_format_ = -1;
    in_rate_ = 0;
    av_channel_layout_uninit(&in_layout_);
  }
  // The resampler keeps a few samples back, and those from before the flush must not be heard
  // after it.
  void flushed() override { close_converter(); }

  // Makes swr_ fit the frame and the agreed output type. The converter is kept while the frame's
  // format, rate and layout stay the same, since rebuilding it would lose the samples it holds.
  bool converter_for(const AVFrame* f) {
    if (swr_ && f->format == in_format_ && f->sample_rate == in_rate_ &&
        av_channel_layout_compare(&f->ch_layout, &in_layout_) == 0)
      return true;
    close_converter();
    AVChannelLayout out_layout;
    av_channel_layout_default(&out_layout, channels_);
    AVChannelLayout in_layout;
    if (f->ch_layout.nb_channels > 0 && av_channel_layout_check(&f->ch_layout))
      av_channel_layout_copy(&in_layout, &f->ch_layout);
    else
      av_channel_layout_default(&in_layout, std::max(1, f->ch_layout.nb_channels));
    const int ok = swr_alloc_set_opts2(
        &swr_, &out_layout, bits_ == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, rate_, &in_layout,
        static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    // The converter has its own copy of the layout by now.
    av_channel_layout_uninit(&out_layout);
    if (ok < 0 || !swr_ || swr_init(swr_) < 0) {
      av_channel_layout_uninit(&in_layout);
      swr_free(&swr_);
      return false;
    }
    in_format_ = f->format;
    in_rate_ = f->sample_rate;
    // A plain assignment that hands the layout's memory to in_layout_, so the local one is not
    // released here; close_converter does it.
    in_layout_ = in_layout;
    return true;
  }

  // Converts one frame to PCM in pcm_ and sends it on. Frames that are empty or cannot be
  // converted are skipped with S_OK, so playback goes on.
  HRESULT deliver(AVFrame* frame) override {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return S_OK;
    if (!converter_for(frame))
      return S_OK;  // a frame of a layout that cannot be converted is skipped
    REFERENCE_TIME start = frame_start(frame);
    // An upper limit that includes samples held from earlier frames; the real count is what
    // swr_convert returns.
    const int room = swr_get_out_samples(swr_, frame->nb_samples);
    if (room <= 0) return S_OK;
    const int frame_bytes = channels_ * bits_ / 8;
    pcm_.resize(static_cast<size_t>(room) * static_cast<size_t>(frame_bytes));
    uint8_t* out[1] = {pcm_.data()};
    // extended_data reaches all planes, while data holds only the first eight, too few for planar
    // sound with more channels.
    const int got = swr_convert(swr_, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    // Nothing may come out yet while the resampler gathers input; it follows with a later frame or
    // in finish.
    if (got <= 0) return S_OK;
    return send_pcm(start, got);
  }

  // Passing no input makes the resampler give up what it still holds. This sound has no time of
  // its own, so it starts where the last block ended.
  HRESULT finish() override {
    if (!swr_) return S_OK;
    const int room = swr_get_out_samples(swr_, 0);
    if (room <= 0) return S_OK;
    pcm_.resize(static_cast<size_t>(room) * static_cast<size_t>(channels_ * bits_ / 8));
    uint8_t* out[1] = {pcm_.data()};
    const int got = swr_convert(swr_, out, room, nullptr, 0);
    if (got <= 0 || next_time_ == kNone) return S_OK;
    return send_pcm(next_time_, got);
  }

  // Delivers `frames` frames of pcm_ from `start`, in buffers of the agreed size.
  HRESULT send_pcm(REFERENCE_TIME start, int frames) {
    const int frame_bytes = channels_ * bits_ / 8;
    // Done once on the whole block before it is split up.
    select_channel(frames);
    const REFERENCE_TIME total = UNITS * frames / rate_;
    next_time_ = start + total;
    if (start + total <= 0) return S_OK;  // before the segment
    int at = 0;
    while (at < frames) {
      IMediaSample* s = nullptr;
      HRESULT hr = m_pOutput->GetDeliveryBuffer(&s, nullptr, nullptr, 0);
      if (FAILED(hr) || !s) return FAILED(hr) ? hr : E_UNEXPECTED;
      // Only whole frames go into a buffer. With room for 8820 frames, a block of 10000 goes out
      // as 8820 and 1180.
      const int n = std::min(frames - at, static_cast<int>(s->GetSize() / frame_bytes));
      if (n <= 0) {
        s->Release();
        return E_UNEXPECTED;
      }
      BYTE* data = nullptr;
      s->GetPointer(&data);
      std::memcpy(data, pcm_.data() + static_cast<size_t>(at) * static_cast<size_t>(frame_bytes),
                  static_cast<size_t>(n) * static_cast<size_t>(frame_bytes));
      s->SetActualDataLength(n * frame_bytes);
      // Both times are computed from the start of the block and not by adding up durations, so
      // rounding errors do not grow and one buffer ends exactly where the next begins.
      const REFERENCE_TIME a = start + UNITS * at / rate_, b = start + UNITS * (at + n) / rate_;
      hr = send(s, a, b);
      s->Release();
      if (hr != S_OK) return hr;
      at += n;
    }
    return S_OK;
  }

  // One channel heard on both, when asked.
  void select_channel(int frames) {
    const LONG channel = channel_;
    // Mono output has nothing to choose between.
    if (channels_ != 2 || channel == 0) return;
    const int bytes = bits_ / 8;
    // With 16-bit stereo, channel 1 copies bytes 0 and 1 of a frame over bytes 2 and 3, and
    // channel 2 the other way round.
    const int from = channel == 1 ? 0 : bytes, to = channel == 1 ? bytes : 0;
    for (int i = 0; i < frames; ++i) {
      uint8_t* f = pcm_.data() + static_cast<size_t>(i) * static_cast<size_t>(2 * bytes);
      std::memcpy(f + to, f + from, static_cast<size_t>(bytes));
    }
  }

  // Atomic because an application may set it while the streaming thread reads it.
  std::atomic<LONG> channel_{0};
  SwrContext* swr_ = nullptr;
  int in_format_ = -1, in_rate_ = 0;
  // Owned here and released by close_converter, together with the converter it describes.
  AVChannelLayout in_layout_{};
  int rate_ = 44100, channels_ = 2, bits_ = 16;
  // Kept between frames to save allocations. It may be longer than the sound it holds, so send_pcm
  // is told the frame count.
  std::vector<uint8_t> pcm_;
};

template <class T>
HRESULT make(IBaseFilter** out) {
  if (!out) return E_POINTER;
  auto* f = new (std::nothrow) T();
  if (!f) return E_OUTOFMEMORY;
  // A new base class object starts with a count of 0, so this gives the caller the one reference
  // it must release.
  f->NonDelegatingAddRef();
  *out = f;
  return S_OK;
}

}  // namespace

HRESULT make_video_decoder(IBaseFilter** out) { return make<VideoDecoder>(out); }
HRESULT make_audio_decoder(IBaseFilter** out) { return make<AudioDecoder>(out); }

}  // namespace platform::media::detail
