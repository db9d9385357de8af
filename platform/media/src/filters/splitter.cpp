// The file source: one output pin per sound or picture stream of a file, fed by a
// reading thread through a bounded queue per pin, each pin delivering on a thread of its
// own (so a renderer waiting for its time holds up only its own stream). The container
// is opened when the filter first streams: rendering a file to learn its length reads
// only what the probe read.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "codec.h"
#include "platform/text.h"

namespace platform::media::detail {
namespace {

constexpr size_t kVideoQueue = 64, kAudioQueue = 256;
constexpr LONG kVideoBuffers = 4, kAudioBuffers = 8;
constexpr LONG kMinVideoBuffer = 1 << 20, kAudioBuffer = 256 << 10;
constexpr double kSeekMargin = 1.0;  // seconds

class FileSource;

// An output pin: its stream's type and the packets waiting to be delivered.
class SourcePin final : public CBaseOutputPin {
 public:
  SourcePin(CBaseFilter* f, CCritSec* lock, LPCWSTR name, CMediaType type, StreamInfo::Kind kind,
            LONG buffer)
      : CBaseOutputPin(NAME("file source pin"), f, lock, nullptr, name),
        type_(std::move(type)),
        kind_(kind),
        buffer_(buffer) {}
  ~SourcePin() override { discard(); }

  HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == type_ ? S_OK : S_FALSE; }
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = type_;
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    ALLOCATOR_PROPERTIES want = *request, actual;
    want.cBuffers =
        std::max<LONG>(want.cBuffers, kind_ == StreamInfo::Video ? kVideoBuffers : kAudioBuffers);
    want.cbBuffer = std::max(want.cbBuffer, buffer_);
    const HRESULT hr = allocator->SetProperties(&want, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < buffer_ ? E_FAIL : S_OK;
  }

  StreamInfo::Kind kind() const { return kind_; }
  int stream = -1;         // libavformat's stream, -1 when none matched
  bool await_key = false;  // after a seek: pictures up to the first key picture go
  CMediaType actual;       // its type as opened (carried by the first sample when it differs)

  // ---- Streaming (the reading thread and the pin's own thread) ----------------------------
  void start(double segment_start, double rate) {
    std::lock_guard g(mu_);
    quit_ = false;
    ended_ = false;
    dropped_ = false;
    first_ = true;
    segment_start_ = segment_start;
    rate_ = rate;
    thread_ = std::thread([this] { deliver_loop(); });
  }
  // Wakes the reader waiting for room and the thread waiting for a packet.
  void quit() {
    std::lock_guard g(mu_);
    quit_ = true;
    cv_.notify_all();
  }
  // Ends the thread (once the pin was decommitted or flushed downstream, so that a
  // delivery in progress returns).
  void stop() {
    quit();
    if (thread_.joinable()) thread_.join();
    discard();
  }
  // Queues a packet (taken over); false when the pin is stopping. A packet of a stream
  // the filters downstream no longer take goes at once.
  bool push(AVPacket* packet) {
    std::unique_lock l(mu_);
    const size_t limit = kind_ == StreamInfo::Video ? kVideoQueue : kAudioQueue;
    cv_.wait(l, [&] { return quit_ || dropped_ || queue_.size() < limit; });
    if (quit_ || dropped_) {
      av_packet_free(&packet);
      return !quit_;
    }
    queue_.push_back(packet);
    cv_.notify_all();
    return true;
  }
  // The end of the stream after what is queued.
  void end() {
    std::lock_guard g(mu_);
    if (ended_) return;
    ended_ = true;
    queue_.push_back(nullptr);
    cv_.notify_all();
  }
  bool ended() {
    std::lock_guard g(mu_);
    return ended_;
  }
  void set_time_base(AVRational tb, double file_start) {
    time_base_ = tb;
    file_start_ = file_start;
  }

 private:
  void discard() {
    std::lock_guard g(mu_);
    for (AVPacket* p : queue_) av_packet_free(&p);
    queue_.clear();
  }

  void deliver_loop() {
    for (;;) {
      AVPacket* p = nullptr;
      {
        std::unique_lock l(mu_);
        cv_.wait(l, [&] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        p = queue_.front();
        queue_.pop_front();
        cv_.notify_all();
      }
      if (!p) {
        DeliverEndOfStream();
        return;
      }
      const HRESULT hr = deliver(p);
      av_packet_free(&p);
      if (hr != S_OK) {
        taken_no_more(hr);
        return;
      }
    }
  }

  // The filters downstream stopped, flush, gave the stream up or failed: nothing more
  // goes, and the reader no longer waits for this stream's room (the other streams go on
  // to their ends). A failure other than stopping that nobody reported ends the run and
  // the stream.
  void taken_no_more(HRESULT hr) {
    {
      std::lock_guard g(mu_);
      if (quit_) return;
      ended_ = true;
      dropped_ = true;
      for (AVPacket* q : queue_) av_packet_free(&q);
      queue_.clear();
      cv_.notify_all();
    }
    if (FAILED(hr) && hr != VFW_E_WRONG_STATE && hr != VFW_E_NOT_COMMITTED) {
      m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
      DeliverEndOfStream();
    }
  }

  HRESULT deliver(AVPacket* p) {
    if (p->size > buffer_) {
      // Larger than any buffer: the packet is lost, and the next one says so.
      first_ = true;
      return S_OK;
    }
    IMediaSample* s = nullptr;
    HRESULT hr = GetDeliveryBuffer(&s, nullptr, nullptr, 0);
    if (FAILED(hr) || !s) return FAILED(hr) ? hr : E_UNEXPECTED;
    if (s->GetSize() < p->size) {
      s->Release();
      first_ = true;
      return S_OK;
    }
    BYTE* data = nullptr;
    s->GetPointer(&data);
    std::memcpy(data, p->data, static_cast<size_t>(p->size));
    s->SetActualDataLength(p->size);
    const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : AV_NOPTS_VALUE;
    if (ts != AV_NOPTS_VALUE) {
      const double pos = static_cast<double>(ts) * av_q2d(time_base_) - file_start_;
      REFERENCE_TIME start =
          static_cast<REFERENCE_TIME>(std::llround((pos - segment_start_) / rate_ * UNITS));
      REFERENCE_TIME end = start + 1;
      if (p->duration > 0)
        end = start + std::max<REFERENCE_TIME>(1, std::llround(static_cast<double>(p->duration) *
                                                               av_q2d(time_base_) / rate_ * UNITS));
      s->SetTime(&start, &end);
      s->SetPreroll(start < 0);
    }
    s->SetSyncPoint((p->flags & AV_PKT_FLAG_KEY) != 0);
    if (first_) {
      s->SetDiscontinuity(TRUE);
      if (actual.IsValid() && actual != m_mt) {
        s->SetMediaType(&actual);
        m_mt = actual;
      }
      first_ = false;
    }
    hr = Deliver(s);
    s->Release();
    return hr;
  }

  CMediaType type_;
  StreamInfo::Kind kind_;
  LONG buffer_;
  AVRational time_base_{1, 1};
  double file_start_ = 0;

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<AVPacket*> queue_;  // null: the end
  std::thread thread_;
  bool quit_ = false, ended_ = false, dropped_ = false, first_ = true;
  double segment_start_ = 0, rate_ = 1;
};

class FileSource final : public CBaseFilter, public IFileSourceFilter, public ISourcePositions {
 public:
  FileSource() : CBaseFilter(NAME("file source"), nullptr, &lock_, CLSID_FileSource) {}
  ~FileSource() override {
    stop_streaming();
    for (SourcePin* p : pins_) delete p;
  }

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_IFileSourceFilter)
      return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (iid == ISourcePositions::kIID)
      return GetInterface(static_cast<ISourcePositions*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(iid, ppv);
  }

  HRESULT init(MediaFile file, MediaInfo info) {
    CAutoLock lock(&lock_);
    if (!pins_.empty()) return E_UNEXPECTED;
    file_ = std::move(file);
    info_ = std::move(info);
    midi_ = info_.format == "midi";
    int videos = 0, audios = 0;
    for (const StreamInfo& s : info_.streams) {
      if (s.kind == StreamInfo::Other) continue;
      const bool video = s.kind == StreamInfo::Video;
      const int n = video ? ++videos : ++audios;
      std::u16string name = video ? u"Video" : u"Audio";
      if (n > 1) name += platform::text::utf8_to_utf16(" " + std::to_string(n));
      CMediaType type;
      if (midi_) {
        type.SetType(&MEDIATYPE_Midi);
        type.SetSubtype(&MEDIASUBTYPE_None);
        type.SetFormatType(&FORMAT_None);
      } else {
        type = stream_type(s);
      }
      const LONG buffer =
          video ? std::max<LONG>(kMinVideoBuffer, std::max(0, s.width) * std::max(0, s.height))
                : kAudioBuffer;
      pins_.push_back(new SourcePin(this, &lock_, name.c_str(), std::move(type), s.kind, buffer));
    }
    return pins_.empty() ? VFW_E_UNSUPPORTED_STREAM : S_OK;
  }

  int GetPinCount() override { return static_cast<int>(pins_.size()); }
  CBasePin* GetPin(int n) override {
    return n >= 0 && n < static_cast<int>(pins_.size()) ? pins_[static_cast<size_t>(n)] : nullptr;
  }

  HRESULT Pause() override {
    CAutoLock lock(&lock_);
    const bool start = m_State == State_Stopped;
    const HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr) && start) start_streaming();
    return hr;
  }
  HRESULT Stop() override {
    CAutoLock lock(&lock_);
    // Decommitting the allocators wakes pins waiting for a buffer; then the threads end.
    quit_ = true;
    for (SourcePin* p : pins_) p->quit();
    const HRESULT hr = CBaseFilter::Stop();
    stop_streaming();
    return hr;
  }

  // IFileSourceFilter.
  HRESULT Load(LPCOLESTR name, const AM_MEDIA_TYPE*) override {
    if (!name) return E_POINTER;
    MediaFile file;
    if (open_media_file(platform::com::utf8_from_olestr(name), &file) != ProbeError::None)
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    MediaInfo info;
    if (probe_media_file(file, &info) != ProbeError::None) return VFW_E_UNKNOWN_FILE_TYPE;
    return init(std::move(file), std::move(info));
  }
  HRESULT GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (mt) *mt = AM_MEDIA_TYPE{};
    if (file_.native.empty()) return E_FAIL;
    const std::u16string w = platform::text::utf8_to_utf16(file_.native.string());
    return AMGetWideString(w.c_str(), name);
  }

  // ISourcePositions.
  HRESULT SetPositions(double start, double stop, double rate) override {
    if (!(start >= 0) || !(rate > 0)) return E_INVALIDARG;
    CAutoLock lock(&lock_);
    const bool active = m_State != State_Stopped;
    if (active) {
      // Everything downstream lets go of what it holds; the threads end; the stream
      // starts again at the new place.
      for (SourcePin* p : pins_)
        if (p->IsConnected()) p->DeliverBeginFlush();
      stop_streaming();
      for (SourcePin* p : pins_)
        if (p->IsConnected()) p->DeliverEndFlush();
    }
    start_ = start;
    stop_ = stop;
    rate_ = rate;
    if (active) start_streaming();
    return S_OK;
  }
  HRESULT SetStop(double stop) override {
    stop_ = stop;
    return S_OK;
  }

 private:
  bool open_input() {
    if (opened_) return true;
    if (open_failed_) return false;
    if (midi_) return opened_ = true;
    if (!input_.open(file_) || avformat_find_stream_info(input_.context(), nullptr) < 0) {
      open_failed_ = true;
      return false;
    }
    AVFormatContext* ctx = input_.context();
    file_start_ =
        ctx->start_time != AV_NOPTS_VALUE ? static_cast<double>(ctx->start_time) / AV_TIME_BASE : 0;
    // Pins take the container's streams of their kind in order.
    std::vector<bool> taken(ctx->nb_streams, false);
    for (SourcePin* pin : pins_) {
      const AVMediaType want =
          pin->kind() == StreamInfo::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
      for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (taken[i] || ctx->streams[i]->codecpar->codec_type != want) continue;
        if (want == AVMEDIA_TYPE_VIDEO &&
            (ctx->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
          continue;
        taken[i] = true;
        pin->stream = static_cast<int>(i);
        pin->actual = stream_type(ctx->streams[i]);
        pin->set_time_base(ctx->streams[i]->time_base, file_start_);
        break;
      }
    }
    return opened_ = true;
  }

  // Under lock_, with the pins active.
  void start_streaming() {
    quit_ = false;
    const bool ok = open_input();
    for (SourcePin* p : pins_) {
      if (!p->IsConnected()) continue;
      const double stop = stop_;
      p->DeliverNewSegment(static_cast<REFERENCE_TIME>(start_ * UNITS),
                           stop < 0 ? MAX_TIME : static_cast<REFERENCE_TIME>(stop * UNITS), rate_);
      p->start(start_, rate_);
    }
    if (!ok) {
      // The probe could read the file but the container cannot be opened now.
      NotifyEvent(EC_ERRORABORT, VFW_E_INVALID_FILE_FORMAT, 0);
      end_all();
      return;
    }
    if (midi_) {
      end_all();
      return;
    }
    AVFormatContext* ctx = input_.context();
    if (start_ > 0 || from_middle_) {
      // A little before the start: containers without an index land anywhere near the
      // time asked, and pictures decode only from a key picture on. What comes before
      // the start is preroll.
      const double from = std::max(0.0, start_ - kSeekMargin);
      const int64_t target = static_cast<int64_t>((from + file_start_) * AV_TIME_BASE);
      avformat_seek_file(ctx, -1, INT64_MIN, target, target, 0);
      for (SourcePin* p : pins_) p->await_key = p->kind() == StreamInfo::Video;
    }
    from_middle_ = true;  // the reader has moved: a later start from 0 seeks back
    reader_ = std::thread([this] { read_loop(); });
  }

  void stop_streaming() {
    quit_ = true;
    for (SourcePin* p : pins_) p->quit();
    if (reader_.joinable()) reader_.join();
    for (SourcePin* p : pins_) p->stop();
  }

  void end_all() {
    for (SourcePin* p : pins_)
      if (p->IsConnected()) p->end();
  }

  void read_loop() {
    AVFormatContext* ctx = input_.context();
    PacketPtr packet(av_packet_alloc());
    int result = 0;
    uint64_t read = 0;
    while (!quit_ && packet) {
      result = av_read_frame(ctx, packet.get());
      if (result == AVERROR(EAGAIN)) continue;
      if (result < 0) break;
      ++read;
      SourcePin* pin = pin_of(packet->stream_index);
      if (!pin || pin->ended()) {
        av_packet_unref(packet.get());
        if (all_ended()) break;
        continue;
      }
      const double stop = stop_;
      if (stop >= 0 && packet->pts != AV_NOPTS_VALUE) {
        const double pos = static_cast<double>(packet->pts) *
                               av_q2d(ctx->streams[packet->stream_index]->time_base) -
                           file_start_;
        if (pos >= stop) {
          pin->end();
          av_packet_unref(packet.get());
          if (all_ended()) break;
          continue;
        }
      }
      if (pin->await_key) {
        if (!(packet->flags & AV_PKT_FLAG_KEY)) {
          av_packet_unref(packet.get());
          continue;
        }
        pin->await_key = false;
      }
      AVPacket* queued = av_packet_alloc();
      if (!queued) break;
      av_packet_move_ref(queued, packet.get());
      if (!pin->push(queued)) break;
    }
    if (quit_) return;
    if (result < 0 && result != AVERROR_EOF) {
      constexpr DWORD kReadFault = 30;
      NotifyEvent(
          EC_ERRORABORT,
          result == AVERROR(EIO) ? HRESULT_FROM_WIN32(kReadFault) : VFW_E_INVALID_FILE_FORMAT, 0);
    } else if (read == 0 && start_ <= 0) {
      // Streams the probe saw, but no packet of any of them from the start of the file.
      NotifyEvent(EC_ERRORABORT, VFW_E_INVALID_FILE_FORMAT, 0);
    }
    end_all();
  }

  SourcePin* pin_of(int stream) {
    for (SourcePin* p : pins_)
      if (p->stream == stream && p->IsConnected()) return p;
    return nullptr;
  }
  bool all_ended() {
    return std::all_of(pins_.begin(), pins_.end(),
                       [](SourcePin* p) { return !p->IsConnected() || p->ended(); });
  }

  CCritSec lock_;
  MediaFile file_;
  MediaInfo info_;
  bool midi_ = false;
  std::vector<SourcePin*> pins_;
  FormatInput input_;
  bool opened_ = false, open_failed_ = false, from_middle_ = false;
  double file_start_ = 0;
  double start_ = 0, rate_ = 1;
  std::atomic<double> stop_{-1};  // read by the reading thread
  std::thread reader_;
  std::atomic<bool> quit_{false};
};

}  // namespace

HRESULT make_file_source(MediaFile file, MediaInfo info, IBaseFilter** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* f = new (std::nothrow) FileSource();
  if (!f) return E_OUTOFMEMORY;
  f->NonDelegatingAddRef();
  const HRESULT hr = f->init(std::move(file), std::move(info));
  if (FAILED(hr)) {
    f->NonDelegatingRelease();
    return hr;
  }
  *out = f;
  return S_OK;
}

}  // namespace platform::media::detail
