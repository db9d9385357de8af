// The simulated renderers: a picture renderer and a sound renderer that take what a
// real one would, show or play nothing, and hold each sample until its time on the
// graph's clock (at once without a clock). Paused, a renderer takes one sample (the
// picture it would show) and then holds the stream. The end of the stream is reported
// at once (EC_COMPLETE): with a clock, the graph keeps a rendered file's end on the file's
// own timeline.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "media_filters.h"
#include "platform/clock.h"

namespace platform::media::detail {
namespace {

bool is_picture(const CMediaType& mt) {
  static const GUID* const kSubtypes[] = {&MEDIASUBTYPE_RGB8,   &MEDIASUBTYPE_RGB555, &MEDIASUBTYPE_RGB565,
                                          &MEDIASUBTYPE_RGB24,  &MEDIASUBTYPE_RGB32,  &MEDIASUBTYPE_YUY2,
                                          &MEDIASUBTYPE_UYVY,   &MEDIASUBTYPE_YV12};
  if (*mt.Type() != MEDIATYPE_Video || *mt.FormatType() != FORMAT_VideoInfo || mt.FormatLength() < sizeof(VIDEOINFOHEADER))
    return false;
  return std::any_of(std::begin(kSubtypes), std::end(kSubtypes), [&](const GUID* g) { return *g == *mt.Subtype(); });
}

bool is_sound(const CMediaType& mt) {
  if (*mt.Type() == MEDIATYPE_Midi) return true;
  if (*mt.Type() != MEDIATYPE_Audio || *mt.Subtype() != MEDIASUBTYPE_PCM || *mt.FormatType() != FORMAT_WaveFormatEx ||
      mt.FormatLength() < sizeof(WAVEFORMATEX))
    return false;
  const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
  return wf->wFormatTag == WAVE_FORMAT_PCM && wf->nChannels > 0 && wf->nSamplesPerSec > 0;
}

class SimulatedRenderer final : public CBaseFilter, public IRenderedSamples {
 public:
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IRenderedSamples::kIID) return GetInterface(static_cast<IRenderedSamples*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(iid, ppv);
  }
  HRESULT GetRendered(uint64_t* count, REFERENCE_TIME* last_start) override {
    std::lock_guard g(mu_);
    if (count) *count = rendered_;
    if (last_start) *last_start = last_start_;
    return S_OK;
  }

  SimulatedRenderer(bool picture, REFCLSID clsid)
      : CBaseFilter(picture ? NAME("video renderer") : NAME("audio renderer"), nullptr, &lock_, clsid),
        picture_(picture),
        pin_(this, &lock_) {}

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

  HRESULT Stop() override {
    set_state(State_Stopped);
    return CBaseFilter::Stop();
  }
  HRESULT Pause() override {
    const HRESULT hr = CBaseFilter::Pause();
    set_state(State_Paused);
    return hr;
  }
  HRESULT Run(REFERENCE_TIME start) override {
    const HRESULT hr = CBaseFilter::Run(start);
    {
      std::lock_guard g(mu_);
      start_ = start;
    }
    set_state(State_Running);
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
      f_->NotifyEvent(EC_COMPLETE, S_OK, 0);
      return S_OK;
    }
    HRESULT BeginFlush() override {
      CBaseInputPin::BeginFlush();
      f_->wake();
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
          ++rendered_;
          last_start_ = start;
        }
        platform::clock().wait_for(l, cv_, INFINITE, [&] { return state_ != State_Paused || pin_.IsFlushing(); });
        continue;
      }
      if (!clock || !timed) break;
      REFERENCE_TIME now = 0;
      clock->GetTime(&now);
      const REFERENCE_TIME due = start_ + start;
      if (now >= due) break;
      const uint64_t wait_ms = static_cast<uint64_t>((due - now + MILLISECONDS - 1) / MILLISECONDS);
      const FILTER_STATE was = state_;
      platform::clock().wait_for(l, cv_, static_cast<uint32_t>(std::min<uint64_t>(wait_ms, 0xFFFFFFFEu)),
                                 [&] { return state_ != was || pin_.IsFlushing(); });
    }
    if (result == S_OK && !counted) {
      ++rendered_;
      last_start_ = start;
    }
    l.unlock();
    if (clock) clock->Release();
    return result;
  }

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
};

template <bool Picture>
HRESULT make(IBaseFilter** out) {
  if (!out) return E_POINTER;
  auto* f = new (std::nothrow) SimulatedRenderer(Picture, Picture ? CLSID_VideoRenderer : CLSID_AudioRenderer);
  if (!f) return E_OUTOFMEMORY;
  f->NonDelegatingAddRef();
  *out = static_cast<IBaseFilter*>(f);
  return S_OK;
}

}  // namespace

HRESULT make_video_renderer(IBaseFilter** out) { return make<true>(out); }
HRESULT make_audio_renderer(IBaseFilter** out) { return make<false>(out); }

}  // namespace platform::media::detail
