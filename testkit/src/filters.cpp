/*
 * Supplies the two ends of a DirectShow graph for tests, plus helpers that fill in audio and video
 * media types. SyntheticSource pushes a fixed number of generated samples from its own thread,
 * started when the filter leaves the stopped state and joined in Stop(). RecordingSink copies what
 * its input pin receives, and tests read those copies or wait for them. In both filters lock_ is
 * the filter lock handed to the base classes, while mu_ guards the state shared between the
 * streaming and test threads.
 */
#include "testkit/filters.h"

#include <chrono>
#include <cstring>

namespace testkit {

CMediaType pcm_type(int rate, int channels, int bits) {
  CMediaType mt;
  mt.SetType(&MEDIATYPE_Audio);
  mt.SetSubtype(&MEDIASUBTYPE_PCM);
  mt.SetFormatType(&FORMAT_WaveFormatEx);
  WAVEFORMATEX wf;
  wf.wFormatTag = WAVE_FORMAT_PCM;
  wf.nChannels = static_cast<WORD>(channels);
  wf.nSamplesPerSec = static_cast<DWORD>(rate);
  wf.wBitsPerSample = static_cast<WORD>(bits);
  // Bytes for one sample across all channels; the byte rate below depends on it. Two channels of
  // 16 bits give 4, and at 44100 Hz 176400 bytes a second.
  wf.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
  mt.SetFormat(reinterpret_cast<const BYTE*>(&wf), sizeof wf);
  mt.SetSampleSize(wf.nBlockAlign);
  return mt;
}

CMediaType video_type(const GUID& subtype, int width, int height, int bits) {
  CMediaType mt;
  mt.SetType(&MEDIATYPE_Video);
  mt.SetSubtype(&subtype);
  mt.SetFormatType(&FORMAT_VideoInfo);
  VIDEOINFOHEADER vih;
  vih.bmiHeader.biWidth = width;
  vih.bmiHeader.biHeight = height;
  vih.bmiHeader.biBitCount = static_cast<WORD>(bits);
  vih.bmiHeader.biCompression =
      subtype == MEDIASUBTYPE_YUY2 ? platform::media::detail::fourcc("YUY2") : BI_RGB;
  // DIBSIZE works from the width, height and bit count, so those must be set first: 320 x 240 at
  // 16 bits gives 153600.
  vih.bmiHeader.biSizeImage = DIBSIZE(vih.bmiHeader);
  // In units of 100 ns this is 40 ms, or 25 frames a second.
  vih.AvgTimePerFrame = 400000;
  mt.SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
  mt.SetSampleSize(vih.bmiHeader.biSizeImage);
  return mt;
}

// ---- SyntheticSource --------------------------------------------------------------------------

class SyntheticSource::Pin final : public CBaseOutputPin {
 public:
  Pin(SyntheticSource* f, HRESULT* phr)
      : CBaseOutputPin(NAME("source pin"), f, &f->lock_, phr, u"Output"), f_(f) {}
  // Only the configured type itself passes; S_FALSE counts as a refusal here.
  HRESULT CheckMediaType(const CMediaType* mt) override {
    return mt->MatchesPartial(&f_->options_.type) && *mt == f_->options_.type ? S_OK : S_FALSE;
  }
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = f_->options_.type;
    return S_OK;
  }
  // Takes the larger of the downstream request and the options for each value. The allocator may
  // grant something else, so the result is checked: buffers must be big enough, but fewer of them
  // than asked for is accepted as long as there is one.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    ALLOCATOR_PROPERTIES want = *request;
    want.cBuffers = std::max<LONG>(want.cBuffers, f_->options_.buffers);
    want.cbBuffer = std::max(want.cbBuffer, f_->options_.bytes);
    want.cbAlign = std::max(want.cbAlign, f_->options_.align);
    ALLOCATOR_PROPERTIES actual;
    const HRESULT hr = allocator->SetProperties(&want, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < want.cbBuffer || actual.cBuffers < 1 ? E_FAIL : S_OK;
  }

 private:
  SyntheticSource* f_;
};

// A new base-class object starts with a reference count of zero. The first reference is taken here
// and belongs to the caller, who must release it.
SyntheticSource* SyntheticSource::make(Options options) {
  auto* s = new SyntheticSource(std::move(options));
  s->NonDelegatingAddRef();
  return s;
}

SyntheticSource::SyntheticSource(Options options)
    : CBaseFilter(NAME("synthetic source"), nullptr, &lock_, GUID_NULL),
      options_(std::move(options)) {
  HRESULT hr = S_OK;
  pin_ = new Pin(this, &hr);
}

// The thread uses pin_, so it has to end before the pin is deleted.
SyntheticSource::~SyntheticSource() {
  join();
  delete pin_;
}

CBasePin* SyntheticSource::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

// Gives the result that ended stream() early. A run that completes does not reset it, and a Stop()
// in mid-stream can set it too, because a wait for a buffer then fails.
HRESULT SyntheticSource::delivery_error() {
  std::lock_guard g(mu_);
  return error_;
}

HRESULT SyntheticSource::Pause() {
  CAutoLock lock(&lock_);
  // Read before the base call changes m_State. Going from running to paused must not start a
  // second thread.
  const bool start = m_State == State_Stopped;
  const HRESULT hr = CBaseFilter::Pause();
  if (SUCCEEDED(hr) && start && pin_->IsConnected()) {
    // Collects a thread left from an earlier run, since assigning to a joinable std::thread would
    // terminate the program. After it no thread reads quit_, so the flag can be reset.
    join();
    quit_ = false;
    thread_ = std::thread([this] { stream(); });
  }
  return hr;
}

// The order matters: quit_ is set first so that the thread ends at its next check, then the base
// class stops the pins, and only then is the thread joined. This method does not hold lock_ during
// the join.
HRESULT SyntheticSource::Stop() {
  {
    std::lock_guard g(mu_);
    quit_ = true;
  }
  // Decommitting the allocator wakes the thread if it waits for a buffer.
  const HRESULT hr = CBaseFilter::Stop();
  join();
  return hr;
}

void SyntheticSource::join() {
  if (thread_.joinable()) thread_.join();
}

// Runs on the streaming thread. End of stream is sent only after all samples were delivered; a
// stop or an error returns before it.
void SyntheticSource::stream() {
  for (int i = 0; i < options_.samples; ++i) {
    {
      std::lock_guard g(mu_);
      if (quit_) return;
    }
    IMediaSample* s = nullptr;
    HRESULT hr = pin_->GetDeliveryBuffer(&s, nullptr, nullptr, 0);
    if (FAILED(hr) || !s) {
      std::lock_guard g(mu_);
      error_ = hr;
      return;
    }
    BYTE* data = nullptr;
    s->GetPointer(&data);
    const LONG n = std::min(options_.bytes, s->GetSize());
    for (LONG k = 0; k < n; ++k) data[k] = byte_of(i, static_cast<int>(k));
    s->SetActualDataLength(n);
    // Samples follow each other without gaps: with a duration of 400000, sample 2 runs from 800000
    // to 1200000. The media time below counts samples instead, from 2 to 3.
    REFERENCE_TIME start = i * options_.duration, end = start + options_.duration;
    s->SetTime(&start, &end);
    LONGLONG ms = i, me = i + 1;
    s->SetMediaTime(&ms, &me);
    // Zero means no sync points and also keeps the remainder from dividing by zero. With 3,
    // samples 0, 3 and 6 are marked.
    s->SetSyncPoint(options_.sync_every > 0 && i % options_.sync_every == 0);
    s->SetPreroll(i < options_.preroll);
    s->SetDiscontinuity(i == 0);
    hr = pin_->Deliver(s);
    // Released before the result is looked at, so the early return does not keep the buffer from
    // its allocator.
    s->Release();
    // S_FALSE also ends the stream: it is a success code, but it means that downstream wants no
    // more samples.
    if (hr != S_OK) {
      std::lock_guard g(mu_);
      error_ = hr;
      return;
    }
  }
  pin_->DeliverEndOfStream();
}

// ---- RecordingSink ----------------------------------------------------------------------------

class RecordingSink::Pin final : public CBaseInputPin {
 public:
  Pin(RecordingSink* f, HRESULT* phr)
      : CBaseInputPin(NAME("sink pin"), f, &f->lock_, phr, u"Input"), f_(f) {}
  HRESULT CheckMediaType(const CMediaType* mt) override {
    // An empty list accepts every type; otherwise one partial match is enough.
    if (f_->options_.accept.empty()) return S_OK;
    for (const CMediaType& a : f_->options_.accept)
      if (mt->MatchesPartial(&a)) return S_OK;
    return S_FALSE;
  }
  HRESULT GetAllocator(IMemAllocator** allocator) override {
    if (!f_->options_.own_allocator_only) return CBaseInputPin::GetAllocator(allocator);
    CheckPointer(allocator, E_POINTER);
    // The caller receives a counted reference and releases it later.
    f_->own_->AddRef();
    *allocator = f_->own_;
    return S_OK;
  }
  HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL read_only) override {
    // Refusing any other allocator makes the upstream pin use own_ or fail to connect.
    if (f_->options_.own_allocator_only && allocator != f_->own_) return E_FAIL;
    return CBaseInputPin::NotifyAllocator(allocator, read_only);
  }
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override {
    CheckPointer(props, E_POINTER);
    props->cBuffers = f_->options_.buffers;
    props->cbBuffer = f_->options_.buffer_bytes;
    props->cbAlign = 1;
    props->cbPrefix = 0;
    return S_OK;
  }
  HRESULT Receive(IMediaSample* sample) override {
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // The base class answers S_FALSE during a flush, for instance, and such samples are not
    // recorded.
    if (hr != S_OK) return hr;
    f_->record(sample);
    return S_OK;
  }
  HRESULT EndOfStream() override {
    f_->end();
    return S_OK;
  }
  HRESULT BeginFlush() override {
    f_->flushed();
    return CBaseInputPin::BeginFlush();
  }
  HRESULT EndFlush() override { return CBaseInputPin::EndFlush(); }

 private:
  RecordingSink* f_;
};

RecordingSink* RecordingSink::make(Options options) {
  auto* s = new RecordingSink(std::move(options));
  s->NonDelegatingAddRef();
  return s;
}

RecordingSink::RecordingSink(Options options)
    : CBaseFilter(NAME("recording sink"), nullptr, &lock_, GUID_NULL),
      options_(std::move(options)) {
  HRESULT hr = S_OK;
  pin_ = new Pin(this, &hr);
  if (options_.own_allocator_only) CreateMemoryAllocator(&own_);
}

RecordingSink::~RecordingSink() {
  // The pin goes before own_, which its methods use.
  delete pin_;
  if (own_) own_->Release();
}

CBasePin* RecordingSink::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

void RecordingSink::record(IMediaSample* sample) {
  Received r;
  // Keeps the raw result rather than a yes or no, because GetTime has more than one success code,
  // such as the one for a missing stop time.
  r.time = sample->GetTime(&r.start, &r.end);
  r.media_time = sample->GetMediaTime(&r.media_start, &r.media_end) == S_OK;
  r.sync = sample->IsSyncPoint() == S_OK;
  r.preroll = sample->IsPreroll() == S_OK;
  r.discontinuity = sample->IsDiscontinuity() == S_OK;
  r.length = sample->GetActualDataLength();
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // With a length of 1000 and keep_bytes of 16, only 16 bytes are stored while r.length still says
  // 1000.
  const size_t keep = options_.keep_all_data
                          ? static_cast<size_t>(r.length)
                          : std::min(static_cast<size_t>(r.length), options_.keep_bytes);
  if (data && keep) r.data.assign(data, data + keep);
  // Locked only after the copying, so readers are not held up by it.
  std::lock_guard g(mu_);
  samples_.push_back(std::move(r));
  cv_.notify_all();
}

void RecordingSink::end() {
  {
    std::lock_guard g(mu_);
    ++eos_;
    cv_.notify_all();
  }
  // Sent after mu_ is released, so the graph is not called with the lock held.
  NotifyEvent(EC_COMPLETE, S_OK, 0);
}

// Only counts: samples recorded before the flush stay in the list.
void RecordingSink::flushed() {
  std::lock_guard g(mu_);
  ++flushes_;
}

std::vector<Received> RecordingSink::samples() {
  std::lock_guard g(mu_);
  return samples_;
}

int RecordingSink::end_of_streams() {
  std::lock_guard g(mu_);
  return eos_;
}

int RecordingSink::flushes() {
  std::lock_guard g(mu_);
  return flushes_;
}

// Returns false on timeout. The count is not reset here, so once one end has arrived later calls
// return true at once.
bool RecordingSink::wait_for_end(int ms) {
  std::unique_lock l(mu_);
  return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return eos_ > 0; });
}

bool RecordingSink::wait_for_samples(size_t n, int ms) {
  std::unique_lock l(mu_);
  return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return samples_.size() >= n; });
}

CMediaType RecordingSink::connection_type() {
  // The connection belongs to the pin, so this takes the filter lock and not mu_.
  CAutoLock lock(&lock_);
  return pin_->CurrentMediaType();
}

}  // namespace testkit
