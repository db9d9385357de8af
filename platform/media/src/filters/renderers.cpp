// The renderers: a picture renderer and a sound renderer that hold each sample until its
// time on the graph's clock (at once without a clock). The picture renderer draws each
// picture into the graph's video window when the graph gave it one; without one it shows
// nothing. The sound renderer writes its samples to the sound output device
// (platform/media/audio_output.h) as fast as the device takes them, and offers the graph
// a clock that tells the time of the sound being heard, so pictures are shown with their
// sound; without a device (said once in the log) it keeps time on the clock and plays
// nothing, and its clock is the system's. A device that fails while playing ends the run
// with EC_ERRORABORT. Paused, a renderer takes one sample (the
// picture it would show) and then holds the stream. The end of the stream is reported
// at once (EC_COMPLETE): with a clock, the graph keeps a rendered file's end on the file's
// own timeline.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "../video_window.h"
#include "media_filters.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/media/audio_output.h"
#include "platform/media/refclock.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace platform::media::detail {
namespace {

bool is_picture(const CMediaType& mt) {
  static const GUID* const kSubtypes[] = {
      &MEDIASUBTYPE_RGB8,  &MEDIASUBTYPE_RGB555, &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB24,
      &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_YUY2,   &MEDIASUBTYPE_UYVY,   &MEDIASUBTYPE_YV12};
  if (*mt.Type() != MEDIATYPE_Video || *mt.FormatType() != FORMAT_VideoInfo ||
      mt.FormatLength() < sizeof(VIDEOINFOHEADER))
    return false;
  return std::any_of(std::begin(kSubtypes), std::end(kSubtypes),
                     [&](const GUID* g) { return *g == *mt.Subtype(); });
}

bool is_sound(const CMediaType& mt) {
  if (*mt.Type() == MEDIATYPE_Midi) return true;
  if (*mt.Type() != MEDIATYPE_Audio || *mt.Subtype() != MEDIASUBTYPE_PCM ||
      *mt.FormatType() != FORMAT_WaveFormatEx || mt.FormatLength() < sizeof(WAVEFORMATEX))
    return false;
  const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
  return wf->wFormatTag == WAVE_FORMAT_PCM && wf->nChannels > 0 && wf->nSamplesPerSec > 0;
}

// The libswscale pixel format of a picture type; AV_PIX_FMT_NONE for one not drawn.
AVPixelFormat pixel_format(const CMediaType& mt) {
  const GUID& s = *mt.Subtype();
  if (s == MEDIASUBTYPE_YUY2) return AV_PIX_FMT_YUYV422;
  if (s == MEDIASUBTYPE_UYVY) return AV_PIX_FMT_UYVY422;
  if (s == MEDIASUBTYPE_RGB32) return AV_PIX_FMT_BGR0;
  if (s == MEDIASUBTYPE_RGB24) return AV_PIX_FMT_BGR24;
  if (s == MEDIASUBTYPE_RGB565) return AV_PIX_FMT_RGB565LE;
  if (s == MEDIASUBTYPE_RGB555) return AV_PIX_FMT_RGB555LE;
  return AV_PIX_FMT_NONE;
}

// The time of the sound being heard. While the output device plays a stream it is the
// time the stream's first frame was due plus what the device has played of it; when the
// device holds nothing to play (not started, run dry, paused, no device) the time goes on
// with the system clock from where the device left it.
struct SoundTime {
  std::mutex mu;
  std::shared_ptr<AudioOutput> out;  // the stream being written, with its first frame's time
  uint32_t rate = 0;
  REFERENCE_TIME first = 0;
  uint64_t written = 0;  // frames
  bool running = false;
  REFERENCE_TIME offset = 0;  // the time minus the system clock's, as the device last told it

  REFERENCE_TIME now() {
    const auto system = static_cast<REFERENCE_TIME>(platform::clock().now_ms()) * MILLISECONDS;
    std::lock_guard g(mu);
    if (out && running && rate) {
      const uint64_t played = out->played_frames();
      if (played < written) {
        const REFERENCE_TIME t = first + static_cast<REFERENCE_TIME>(played * UNITS / rate);
        offset = t - system;
        return t;
      }
    }
    return system + offset;
  }
};

class SoundClock final : public CBaseReferenceClock {
 public:
  SoundClock(std::shared_ptr<SoundTime> time, HRESULT* hr)
      : CBaseReferenceClock(NAME("sound renderer clock"), nullptr, hr), time_(std::move(time)) {}

 protected:
  REFERENCE_TIME GetPrivateTime() override { return time_->now(); }

 private:
  std::shared_ptr<SoundTime> time_;
};

class SimulatedRenderer final : public CBaseFilter, public IRenderedSamples, public IVideoTarget {
 public:
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IRenderedSamples::kIID)
      return GetInterface(static_cast<IRenderedSamples*>(this), ppv);
    if (iid == IVideoTarget::kIID && picture_)
      return GetInterface(static_cast<IVideoTarget*>(this), ppv);
    // The clock is an object of its own (it may outlive the renderer in the graph).
    if (iid == IID_IReferenceClock && clock_) {
      CheckPointer(ppv, E_POINTER);
      clock_->AddRef();
      *ppv = clock_;
      return S_OK;
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, ppv);
  }
  HRESULT SetVideoWindow(std::shared_ptr<VideoWindow> window) override {
    std::lock_guard g(mu_);
    window_ = std::move(window);
    return S_OK;
  }
  ~SimulatedRenderer() override {
    sws_freeContext(sws_);
    if (clock_) clock_->Release();
  }
  HRESULT GetRendered(uint64_t* count, REFERENCE_TIME* last_start) override {
    std::lock_guard g(mu_);
    if (count) *count = rendered_;
    if (last_start) *last_start = last_start_;
    return S_OK;
  }
  HRESULT SetRenderObserver(Observer observer) override {
    std::lock_guard g(mu_);
    observer_ = std::move(observer);
    return S_OK;
  }

  SimulatedRenderer(bool picture, REFCLSID clsid)
      : CBaseFilter(picture ? NAME("video renderer") : NAME("audio renderer"), nullptr, &lock_,
                    clsid),
        picture_(picture),
        pin_(this, &lock_) {
    if (picture_) return;
    HRESULT hr = S_OK;
    auto* c = new (std::nothrow) SoundClock(time_, &hr);
    if (c) c->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock_));
  }

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

  HRESULT Stop() override {
    set_state(State_Stopped);
    sound_running(false);
    drop_output();
    return CBaseFilter::Stop();
  }
  HRESULT Pause() override {
    const HRESULT hr = CBaseFilter::Pause();
    set_state(State_Paused);
    sound_running(false);
    if (auto out = output()) out->pause(true);
    return hr;
  }
  HRESULT Run(REFERENCE_TIME start) override {
    const HRESULT hr = CBaseFilter::Run(start);
    REFERENCE_TIME moved = 0;
    {
      std::lock_guard g(mu_);
      moved = start - start_;
      start_ = start;
    }
    {
      // A stream held by a pause goes on where it was: its times moved with the start.
      std::lock_guard g(time_->mu);
      time_->first += moved;
      time_->running = true;
    }
    set_state(State_Running);
    if (auto out = output()) out->pause(false);
    return hr;
  }

 private:
  class Pin final : public CBaseInputPin {
   public:
    Pin(SimulatedRenderer* f, CCritSec* lock)
        : CBaseInputPin(NAME("renderer pin"), f, lock, nullptr, u"Input"), f_(f) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
      return (f_->picture_ ? is_picture(*mt) : is_sound(*mt)) ? S_OK : S_FALSE;
    }
    HRESULT Receive(IMediaSample* sample) override {
      const HRESULT hr = CBaseInputPin::Receive(sample);
      if (hr != S_OK) return hr;
      return f_->render(sample);
    }
    HRESULT EndOfStream() override {
      if (IsStopped() || IsFlushing()) return S_OK;
      // The end is the end of the sound, not of what was written.
      if (auto out = f_->output()) out->drain();
      if (IsStopped() || IsFlushing()) return S_OK;
      f_->NotifyEvent(EC_COMPLETE, S_OK, 0);
      return S_OK;
    }
    HRESULT BeginFlush() override {
      CBaseInputPin::BeginFlush();
      f_->wake();
      f_->drop_output();
      return S_OK;
    }
    HRESULT EndFlush() override {
      f_->flushed();
      return CBaseInputPin::EndFlush();
    }

   private:
    SimulatedRenderer* f_;
  };

  void set_state(FILTER_STATE s) {
    std::lock_guard g(mu_);
    state_ = s;
    if (s != State_Running) shown_ = false;
    cv_.notify_all();
  }
  void wake() {
    std::lock_guard g(mu_);
    cv_.notify_all();
  }
  void flushed() {
    std::lock_guard g(mu_);
    shown_ = false;
  }

  // Holds the sample until its time; S_FALSE when the stream stopped or flushed meanwhile.
  HRESULT render(IMediaSample* sample) {
    REFERENCE_TIME start = 0, end = 0;
    const bool timed = SUCCEEDED(sample->GetTime(&start, &end));
    // A picture that ends before the segment starts was decoded only to reach the position
    // sought: it is not shown, and a pause holds the first picture of the position instead.
    if (picture_ && timed && end <= 0) return S_OK;
    // Converted before the wait, so that the picture is drawn at its time, not after it.
    std::shared_ptr<VideoWindow> window;
    {
      std::lock_guard g(mu_);
      window = window_;
    }
    const bool drawn = window && picture(sample);
    IReferenceClock* clock = nullptr;
    GetSyncSource(&clock);
    std::unique_lock l(mu_);
    HRESULT result = S_OK;
    bool counted = false;
    for (;;) {
      if (state_ == State_Stopped) {
        result = VFW_E_WRONG_STATE;
        break;
      }
      if (pin_.IsFlushing()) {
        result = S_FALSE;
        break;
      }
      if (state_ == State_Paused) {
        // The first sample of a pause is the picture held; the stream waits for Run.
        if (!shown_) {
          shown_ = true;
          counted = true;
          if (drawn) show(*window);
          ++rendered_;
          last_start_ = start;
        }
        platform::clock().wait_for(l, cv_, INFINITE,
                                   [&] { return state_ != State_Paused || pin_.IsFlushing(); });
        continue;
      }
      if (!clock || !timed) break;
      // Sound goes to the device at once: the device plays it at its own pace, and the
      // clock follows what it played.
      if (!picture_ && (out_ || !out_tried_)) break;
      REFERENCE_TIME now = 0;
      clock->GetTime(&now);
      const REFERENCE_TIME due = start_ + start;
      if (now >= due) break;
      const uint64_t wait_ms = static_cast<uint64_t>((due - now + MILLISECONDS - 1) / MILLISECONDS);
      const FILTER_STATE was = state_;
      platform::clock().wait_for(l, cv_,
                                 static_cast<uint32_t>(std::min<uint64_t>(wait_ms, 0xFFFFFFFEu)),
                                 [&] { return state_ != was || pin_.IsFlushing(); });
    }
    Observer observer;
    REFERENCE_TIME due = 0, done = 0;
    if (result == S_OK && !counted) {
      if (drawn) show(*window);
      ++rendered_;
      last_start_ = start;
      if (observer_ && clock && timed) {
        observer = observer_;
        due = start_ + start;
        clock->GetTime(&done);
      }
    }
    l.unlock();
    if (observer) observer(due, done);
    if (clock) clock->Release();
    if (result == S_OK && !picture_) result = play(sample);
    return result;
  }

  // ---- Sound
  // -------------------------------------------------------------------------------------
  std::shared_ptr<AudioOutput> output() {
    std::lock_guard g(mu_);
    return out_;
  }
  // Ends the device's stream (a write waiting for room returns); the next sample opens
  // another.
  void drop_output() {
    std::shared_ptr<AudioOutput> out;
    {
      std::lock_guard g(mu_);
      out = std::move(out_);
      out_tried_ = false;
    }
    {
      std::lock_guard g(time_->mu);
      time_->out.reset();
    }
    if (out) out->close();
  }
  void sound_running(bool running) {
    std::lock_guard g(time_->mu);
    time_->running = running;
  }
  HRESULT play(IMediaSample* sample) {
    const CMediaType& mt = pin_.CurrentMediaType();
    if (*mt.Type() != MEDIATYPE_Audio) return S_OK;
    std::shared_ptr<AudioOutput> out;
    {
      std::lock_guard g(mu_);
      if (!out_tried_) {
        out_tried_ = true;
        const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
        AudioFormat format;
        format.rate = wf->nSamplesPerSec;
        format.channels = wf->nChannels;
        format.sample = wf->wBitsPerSample == 8    ? SampleType::U8
                        : wf->wBitsPerSample == 32 ? SampleType::S32
                                                   : SampleType::S16;
        std::string why;
        out_ = open_audio_output(format, &why);
        if (!out_) {
          static std::once_flag said;
          std::call_once(said, [&] {
            platform::log_warning("media", "no sound output (%s): sound is not played",
                                  why.c_str());
          });
        } else if (state_ == State_Paused) {
          out_->pause(true);
        }
      }
      out = out_;
    }
    if (!out) return S_OK;
    BYTE* data = nullptr;
    long bytes = sample->GetActualDataLength();
    if (FAILED(sample->GetPointer(&data)) || !data || bytes <= 0) return S_OK;
    REFERENCE_TIME due = 0, end = 0;
    if (FAILED(sample->GetTime(&due, &end))) {
      due = 0;
    } else if (due < 0) {
      // Sound before the segment's start was decoded only to reach the position sought:
      // what lies before the start is not played.
      const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
      const auto skip = static_cast<long>((-due * wf->nSamplesPerSec + UNITS - 1) / UNITS) *
                        static_cast<long>(wf->nBlockAlign);
      if (end <= 0 || skip >= bytes) return S_OK;
      data += skip;
      bytes -= skip;
      due = 0;
    }
    {
      std::lock_guard g(mu_);
      due += start_;
    }
    {
      // The stream's first frame sets the clock's origin.
      std::lock_guard g(time_->mu);
      if (time_->out != out) {
        time_->out = out;
        time_->rate = out->format().rate;
        time_->first = due;
        time_->written = 0;
      }
      // Counted before the write, which the device takes piece by piece as it plays.
      time_->written += static_cast<uint64_t>(bytes) / out->format().bytes_per_frame();
    }
    const size_t taken = out->write(data, static_cast<size_t>(bytes));
    if (taken < static_cast<size_t>(bytes)) {
      std::lock_guard g(time_->mu);
      if (time_->out == out)
        time_->written -= (static_cast<size_t>(bytes) - taken) / out->format().bytes_per_frame();
    }
    if (out->failed()) {
      NotifyEvent(EC_ERRORABORT, VFW_E_NO_AUDIO_HARDWARE, 0);
      return S_FALSE;
    }
    return S_OK;
  }

  // Where the sample's picture is as 32-bit pixels, top row first: in the sample itself
  // when it is RGB32 (its rows read from the bottom up), else converted into frame_. The
  // sample is held until it is shown.
  bool picture(IMediaSample* sample) {
    const CMediaType& mt = pin_.CurrentMediaType();
    const AVPixelFormat pixel = pixel_format(mt);
    if (pixel == AV_PIX_FMT_NONE || mt.FormatLength() < sizeof(VIDEOINFOHEADER)) return false;
    const BITMAPINFOHEADER* bi = HEADER(mt.Format());
    const int w = bi->biWidth, h = std::abs(bi->biHeight);
    BYTE* data = nullptr;
    if (w <= 0 || h <= 0 || FAILED(sample->GetPointer(&data)) || !data) return false;
    const int stride = static_cast<int>(DIBWIDTHBYTES(*bi));
    if (sample->GetActualDataLength() < stride * h) return false;
    // RGB rows run bottom-up unless the height is negative; YUV rows always top-down.
    const bool rgb = pixel != AV_PIX_FMT_YUYV422 && pixel != AV_PIX_FMT_UYVY422;
    const bool flip = rgb && bi->biHeight > 0;
    const uint8_t* first = flip ? data + static_cast<ptrdiff_t>(stride) * (h - 1) : data;
    pic_w_ = w;
    pic_h_ = h;
    if (pixel == AV_PIX_FMT_BGR0) {
      pic_ = first;
      pic_stride_ = flip ? -stride : stride;
      return true;
    }
    sws_ = sws_getCachedContext(sws_, w, h, pixel, w, h, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                nullptr, nullptr);
    if (!sws_) return false;
    frame_.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    const uint8_t* src[4] = {first};
    const int src_stride[4] = {flip ? -stride : stride};
    uint8_t* dst[4] = {frame_.data()};
    const int dst_stride[4] = {w * 4};
    sws_scale(sws_, src, src_stride, 0, h, dst, dst_stride);
    pic_ = frame_.data();
    pic_stride_ = w * 4;
    return true;
  }
  void show(VideoWindow& window) { window.present(pic_, pic_w_, pic_h_, pic_stride_); }

  CCritSec lock_;
  bool picture_;
  Pin pin_;
  std::mutex mu_;
  std::condition_variable cv_;
  FILTER_STATE state_ = State_Stopped;
  REFERENCE_TIME start_ = 0;
  bool shown_ = false;
  uint64_t rendered_ = 0;
  REFERENCE_TIME last_start_ = 0;
  Observer observer_;
  std::shared_ptr<VideoWindow> window_;
  std::shared_ptr<AudioOutput> out_;
  bool out_tried_ = false;
  std::shared_ptr<SoundTime> time_ = std::make_shared<SoundTime>();
  IReferenceClock* clock_ = nullptr;  // the sound renderer's, with a reference
  // The streaming thread's own.
  SwsContext* sws_ = nullptr;
  std::vector<uint8_t> frame_;
  const uint8_t* pic_ = nullptr;  // the picture of the sample being rendered
  int pic_w_ = 0, pic_h_ = 0, pic_stride_ = 0;
};

template <bool Picture>
HRESULT make(IBaseFilter** out) {
  if (!out) return E_POINTER;
  auto* f = new (std::nothrow)
      SimulatedRenderer(Picture, Picture ? CLSID_VideoRenderer : CLSID_AudioRenderer);
  if (!f) return E_OUTOFMEMORY;
  f->NonDelegatingAddRef();
  *out = static_cast<IBaseFilter*>(f);
  return S_OK;
}

}  // namespace

HRESULT make_video_renderer(IBaseFilter** out) { return make<true>(out); }
HRESULT make_audio_renderer(IBaseFilter** out) { return make<false>(out); }

}  // namespace platform::media::detail
