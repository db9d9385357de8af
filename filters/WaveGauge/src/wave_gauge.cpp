// The audio scope filter library: an in-place filter that passes PCM sound on unchanged
// and, while it has a window, keeps the last three seconds of samples with their times;
// a display thread draws what is being heard now (by the graph's clock) as a wave, a
// spectrum or a level picture. Its format page picks the one type it accepts.
#include "filters/wave_gauge.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "filters/scope_view.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/thread.h"
#include "platform/media/baseclasses.h"
#include "platform/resources.h"
#include "scope_page.h"
#include "scope_strings.h"
#include "visualizer/Fft.h"

namespace {

constexpr int kBlock = 256;                 // samples per picture
constexpr REFERENCE_TIME kAdvise = 500000;  // 50 ms
constexpr double kFloor = -1000.0;          // what held values never fall below

// Gives null unless the type is audio with a WAVEFORMATEX block of at least 16 bytes, which reach
// through wBitsPerSample; cbSize is not covered by the test. The result points into mt and is
// valid no longer than its format block.
const WAVEFORMATEX* wave_format(const CMediaType* mt) {
  if (!mt->Format() || mt->FormatLength() < 16 || *mt->Type() != MEDIATYPE_Audio ||
      *mt->FormatType() != FORMAT_WaveFormatEx)
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
}

// Transform writes frames and their times into the rings on the streaming thread; display() finds
// the entry being heard and draws from it on its own thread; the interface methods change settings
// from outside. No method holds ring_mu_ and view_mu_ together, and the display thread does not
// take the filter's lock, so Stop can wait for it with that lock held.
class CScopeFilter final : public CTransInPlaceFilter,
                           public IScopeFormat,
                           public IKovaWaveGauge,
                           public ISpecifyPropertyPages {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CScopeFilter(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
  }

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    CheckPointer(ppv, E_POINTER);
    if (iid == IID_IScopeFormat) return GetInterface(static_cast<IScopeFormat*>(this), ppv);
    if (iid == IID_IKovaWaveGauge) return GetInterface(static_cast<IKovaWaveGauge*>(this), ppv);
    if (iid == IID_ISpecifyPropertyPages)
      return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(iid, ppv);
  }

  // ---- IKovaWaveGauge ----
  HRESULT SetWindow(HWND window) override {
    std::lock_guard g(view_mu_);
    // The atomic copy lets Transform test for a window without taking view_mu_.
    window_.store(window);
    view_.SetWindow(window);
    return S_OK;
  }
  HRESULT SetRect(int x, int y, int width, int height) override {
    std::lock_guard g(view_mu_);
    view_.SetTarget(x, y, width, height);
    // The captions are loaded here, so until the first SetRect the view's texts are empty and
    // DrawCaption paints nothing.
    const std::string wave = scope_string(kWaveText), level = scope_string(kLevelText),
                      spectrum = scope_string(kSpectrumText);
    view_.SetTexts(wave.c_str(), static_cast<int>(wave.size()), level.c_str(),
                   static_cast<int>(level.size()), spectrum.c_str(),
                   static_cast<int>(spectrum.size()));
    view_.SetFont(scope_string(kFontFace).c_str());
    return S_OK;
  }
  HRESULT SetMode(int mode) override {
    std::lock_guard g(view_mu_);
    mode_.store(mode);
    view_.SetMode(mode);
    // draw() leaves without painting in mode 0, so the clearing has to be done here.
    if (mode == 0) view_.Draw(nullptr, nullptr, nullptr, 0);
    return S_OK;
  }
  HRESULT SetClock(IUnknown* clock) override {
    IReferenceClock* c = nullptr;
    if (clock) clock->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&c));
    // The reference QueryInterface gave passes to stored_clock_. A null clock leaves c null and so
    // just drops the stored one.
    std::lock_guard g(view_mu_);
    if (stored_clock_) stored_clock_->Release();
    stored_clock_ = c;
    return S_OK;
  }
  HRESULT SetLineColor(COLORREF c) override {
    colors_[0] = c;
    return S_OK;
  }
  HRESULT SetFillColor(COLORREF c) override {
    colors_[1] = c;
    return S_OK;
  }
  HRESULT SetPeakColors(COLORREF c, COLORREF top) override {
    colors_[2] = c;
    colors_[3] = top;
    return S_OK;
  }
  HRESULT SetPeakFall(int fall) override {
    peak_fall_.store(fall);
    return S_OK;
  }
  HRESULT SetPeriod(int ms) override {
    // A period of 0 would make the display thread's wait return at once and spin, and -1 would
    // turn into INFINITE.
    period_ms_.store(std::max(ms, 1));
    return S_OK;
  }
  HRESULT LoadBitmap(const char* path) override {
    if (!path) return E_FAIL;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no bytes and fails the size test below.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // A bitmap file: its header, an info header of at least 40 bytes, and the pixels the
    // header places inside the file.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return E_FAIL;
    // Puts a little-endian value together byte by byte, so alignment does not matter; the callers'
    // offsets 10 and 14 lie within the 54 bytes (14 + 40) already checked.
    auto u32 = [&](size_t at) {
      return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
             uint32_t(data[at + 3]) << 24;
    };
    if (u32(14) < 40 || u32(10) >= data.size()) return E_FAIL;
    std::lock_guard g(view_mu_);
    // The old bitmap is replaced after the checks have passed, so a failed load keeps it.
    bitmap_ = std::move(data);
    return S_OK;
  }

  // ---- IScopeFormat ----
  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override {
    // Held throughout so that the state cannot change between the test for running and the
    // reconnection.
    CAutoLock lock(m_pLock);
    if (m_State == State_Running) return E_UNEXPECTED;
    if (type) {
      CMediaType mt(*type);
      // m_pInput and m_pOutput are null until GetPin is first called, hence the tests.
      if (m_pInput && m_pInput->IsConnected() &&
          m_pInput->GetConnected()->QueryAccept(&mt) != S_OK) {
        MessageBox(nullptr, "Upstream filter cannot provide this type", "Format Selection",
                   MB_OK | MB_ICONWARNING);
        return VFW_E_TYPE_NOT_ACCEPTED;
      }
      if (m_pOutput && m_pOutput->IsConnected() &&
          m_pOutput->GetConnected()->QueryAccept(&mt) != S_OK) {
        MessageBox(nullptr, "Downstream filter cannot accept this type", "Format Selection",
                   MB_OK | MB_ICONWARNING);
        return VFW_E_TYPE_NOT_ACCEPTED;
      }
      // Both neighbours have been asked by now, so a refusal leaves the earlier selection in
      // place.
      selected_ = mt;
    } else {
      selected_ = CMediaType();
    }
    // Lifting the restriction reconnects nothing, as the current type is still acceptable.
    // selected_ is already set, so CheckInputType judges the new connection by it.
    if (selected_.IsValid() && m_pInput && m_pInput->IsConnected() &&
        m_pInput->CurrentMediaType() != selected_)
      ReconnectPin(m_pInput, nullptr);
    return S_OK;
  }
  HRESULT GetMediaType(CMediaType** type) override {
    CheckPointer(type, E_POINTER);
    *type = &selected_;
    return S_OK;
  }
  HRESULT GetUpstreamPin(IPin** pin) override {
    CheckPointer(pin, E_POINTER);
    CAutoLock lock(m_pLock);
    *pin = m_pInput && m_pInput->IsConnected() ? m_pInput->GetConnected() : nullptr;
    // GetConnected adds no reference of its own, so the one the caller must release is added here.
    if (*pin) (*pin)->AddRef();
    return S_OK;
  }
  HRESULT GetState(FILTER_STATE* state) override {
    CheckPointer(state, E_POINTER);
    CAutoLock lock(m_pLock);
    *state = m_State;
    return S_OK;
  }
  using CTransInPlaceFilter::GetMediaType;
  using CTransInPlaceFilter::GetState;
  using CTransInPlaceFilter::SetMediaType;

  // ---- ISpecifyPropertyPages ----
  HRESULT GetPages(CAUUID* pages) override {
    return platform::media::one_property_page(pages, CLSID_WaveGaugePropertyPage);
  }

  // ---- The filter ----
  CBasePin* GetPin(int n) override {
    // Both pins are made together on the first call, so testing one covers both. An index other
    // than 0 or 1 gives null.
    if (!m_pInput) {
      HRESULT hr = S_OK;
      m_pInput = new CTransInPlaceInputPin(NAME("Scope input"), this, &hr, u"Input");
      m_pOutput = new CTransInPlaceOutputPin(NAME("Scope output"), this, &hr, u"Output");
    }
    return n == 0 ? static_cast<CBasePin*>(m_pInput) : n == 1 ? m_pOutput : nullptr;
  }

  HRESULT CheckInputType(const CMediaType* mt) override {
    const WAVEFORMATEX* wf = wave_format(mt);
    // A block alignment of zero is refused because Transform divides the data length by it to
    // count frames.
    if (!wf || wf->wFormatTag != WAVE_FORMAT_PCM || wf->nBlockAlign == 0) return E_INVALIDARG;
    if (selected_.IsValid() && *mt != selected_) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
  }

  // Takes over the input format and empties the rings. The output direction is ignored, since the
  // sound passes through in the same format.
  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) override {
    if (direction != PINDIR_INPUT) return S_OK;
    const WAVEFORMATEX* wf = wave_format(mt);
    if (!wf) return E_INVALIDARG;
    std::lock_guard g(ring_mu_);
    channels_ = wf->nChannels;
    rate_ = wf->nSamplesPerSec;
    bits_ = wf->wBitsPerSample;
    align_ = wf->nBlockAlign;
    // The old position could lie beyond the end of a smaller new ring.
    write_ = 0;
    // Three seconds of frames: 132300 entries at 44100 Hz, with a ceiling of 576000 for very high
    // rates. A rate of 0 gives empty rings, which Transform, walk and draw test for.
    const size_t n = std::min<size_t>(size_t{3} * rate_, size_t{3} * 192000);
    left_.assign(n, 0.0);
    // An empty right_ is how draw() recognises sound that is not stereo.
    right_.assign(channels_ == 2 ? n : 0, 0.0);
    times_.assign(n, 0);
    // The display thread owns the peaks and the transform (whose tables, made once for 256
    // samples, stay as they are); it starts the peaks afresh at its next picture.
    reset_peaks_.store(true);
    return S_OK;
  }

  // Passes the sample on; keeps its frames while a window is set.
  HRESULT Transform(IMediaSample* sample) override {
    // Every way out of Transform returns S_OK, because a picture that cannot be fed must not stop
    // the sound.
    if (!window_.load()) return S_OK;
    BYTE* data = nullptr;
    REFERENCE_TIME start = 0, stop = 0;
    // A sample without times is not kept, since walk() could not place its frames on the clock.
    if (FAILED(sample->GetPointer(&data)) || !data || FAILED(sample->GetTime(&start, &stop)))
      return S_OK;
    std::lock_guard g(ring_mu_);
    // Only one or two channels of 8 or 16 bits whose frames are as wide as that.
    if (left_.empty() || (channels_ != 1 && channels_ != 2) || (bits_ != 8 && bits_ != 16) ||
        align_ != channels_ * bits_ / 8)
      return S_OK;
    const LONG frames = sample->GetActualDataLength() / align_;
    if (frames <= 0) return S_OK;
    // Times are in units of 100 ns and the division rounds down: 441 frames in 10 ms get 100000 /
    // 441 = 226 units, so the last frame is marked 334 units before stop.
    const REFERENCE_TIME duration = (stop - start) / frames;
    const size_t n = left_.size();
    // Counting from 1 stamps a frame with its end time, while its bytes are found with i - 1.
    for (LONG i = 1; i <= frames; ++i) {
      const BYTE* f = data + static_cast<size_t>(i - 1) * align_;
      auto value = [&](int c) {
        // Eight-bit sound is unsigned: 0 becomes -0.496 and 255 becomes 0.5.
        if (bits_ == 8) return (f[c] - 127) / 256.0;
        int16_t v;
        // Copied rather than cast because the pointer need not be aligned; -32768 becomes -0.5.
        std::memcpy(&v, f + 2 * c, 2);
        return v / 65536.0;
      };
      left_[write_] = value(0);
      if (channels_ == 2) right_[write_] = value(1);
      times_[write_] = start + i * duration;
      // Once the ring is full the oldest frame is overwritten; a sample longer than the ring keeps
      // its last n frames.
      write_ = (write_ + 1) % n;
    }
    return S_OK;
  }

  HRESULT Run(REFERENCE_TIME start) override {
    CAutoLock lock(m_pLock);
    HRESULT hr = CTransInPlaceFilter::Run(start);
    if (FAILED(hr)) return hr;
    // Taken after the base class has set m_tStart; the atomic copy lets walk() turn stream times
    // into clock times without the filter's lock.
    start_.store(m_tStart);
    // The thread lives through a pause, so one is made for the first run and for a run after Stop.
    if (!thread_) {
      // Auto-reset events: a set event releases one wait and then clears itself.
      for (HANDLE& e : events_) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
      // The display thread works with its own reference, which display() releases when it ends; a
      // null clock makes it end at once.
      if (m_pClock) m_pClock->AddRef();
      thread_clock_ = m_pClock;
      thread_ = CreateThread(nullptr, 0, &CScopeFilter::display_thread, this, 0, nullptr);
      if (!thread_) {
        close_events();
        MessageBox(nullptr, "CreateThread", "WaveGauge", MB_OK);
        return static_cast<HRESULT>(-1);
      }
    }
    // Signalled only after a pause. Set at any other time, the event would stay pending and cost
    // the loop a needless turn.
    if (run_state_ == 2) SetEvent(events_[kResume]);
    run_state_ = 1;
    return hr;
  }

  HRESULT Pause() override {
    CAutoLock lock(m_pLock);
    // A graph usually pauses before its first run; run_state_ is 0 then and there is no event to
    // set.
    if (run_state_ == 1) {
      SetEvent(events_[kPause]);
      run_state_ = 2;
    }
    return CTransInPlaceFilter::Pause();
  }

  HRESULT Stop() override {
    CAutoLock lock(m_pLock);
    const HRESULT hr = CTransInPlaceFilter::Stop();
    // The thread must be gone before the picture is cleared, or it could draw over the cleared
    // rectangle. It must also be gone before view_mu_ is taken, because draw() may be waiting for
    // that lock.
    end_display();
    std::lock_guard g(view_mu_);
    const int mode = view_mode();
    view_.SetMode(0);
    view_.Draw(nullptr, nullptr, nullptr, 0);
    // The mode was changed in the view alone, so it is put back for the next run.
    view_.SetMode(mode);
    return hr;
  }

 private:
  enum Event { kStop, kPause, kResume, kEnded, kTime, kEvents };

  CScopeFilter(IUnknown* outer, HRESULT* phr)
      : CTransInPlaceFilter(NAME("Kova WaveGauge"), outer, CLSID_WaveGauge, phr, false) {
    // -100 lies under the spectrum scale's floor of -70, so the first picture starts with no
    // visible held value.
    std::fill(std::begin(peaks_), std::end(peaks_), -100.0);
    fft_.Init(kBlock, 8);
  }
  ~CScopeFilter() override {
    // The thread uses the rings, the view and the transform, so it has to end before the members
    // are destroyed.
    end_display();
    if (stored_clock_) stored_clock_->Release();
  }

  int view_mode() const { return mode_.load(); }

  // Ends the display thread, when there is one, and waits for it.
  void end_display() {
    if (!thread_) return;
    SetEvent(events_[kStop]);
    SetEvent(events_[kResume]);
    WaitForSingleObject(events_[kEnded], INFINITE);
    // kEnded is set just before display() returns, so this second wait is the one that proves the
    // thread has left the object and its events can be closed.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    close_events();
    // Back to 0 so that the next Run does not signal a resume to a new thread.
    run_state_ = 0;
  }
  void close_events() {
    for (HANDLE& e : events_) {
      if (e) CloseHandle(e);
      e = nullptr;
    }
  }

  static DWORD display_thread(LPVOID self) { return static_cast<CScopeFilter*>(self)->display(); }

  DWORD display() {
    IReferenceClock* clock = thread_clock_;
    if (!clock) {
      // end_display() waits for this event, so it is set on this early way out too.
      SetEvent(events_[kEnded]);
      return static_cast<DWORD>(VFW_E_NO_CLOCK);
    }
    REFERENCE_TIME now = 0;
    clock->GetTime(&now);
    DWORD_PTR cookie = 0;
    clock->AdviseTime(now, kAdvise, reinterpret_cast<HEVENT>(events_[kTime]), &cookie);
    size_t current = 0, remembered = 0;
    bool paused = false;
    for (;;) {
      // When several events are set the wait reports the lowest index, so stop wins over pause and
      // resume.
      const HANDLE waits[] = {events_[kStop], events_[kPause], events_[kResume]};
      const DWORD r =
          WaitForMultipleObjects(3, waits, FALSE, static_cast<DWORD>(period_ms_.load()));
      if (r == WAIT_OBJECT_0) break;
      if (r == WAIT_OBJECT_0 + 1) {
        // The position is kept so that the paused pictures stay at the entry heard when the pause
        // came.
        remembered = current;
        paused = true;
        draw(remembered, true, false);
        continue;
      }
      if (r == WAIT_OBJECT_0 + 2) {
        paused = false;
        continue;
      }
      if (paused) {
        // Silence gives a flat wave and lets held values sink: at the default fall of 3 a picture,
        // +20 takes 30 pictures to reach -70.
        draw(remembered, true, false);
        continue;
      }
      clock->GetTime(&now);
      bool lapped = false;
      // Both results are tested because a ring of one entry sets lapped without moving. When
      // neither holds, the picture on screen is still right and is left alone.
      if (walk(now, &current, &lapped) || lapped) draw(current, false, lapped);
      clock->Unadvise(cookie);
      clock->AdviseTime(now, kAdvise, reinterpret_cast<HEVENT>(events_[kTime]), &cookie);
    }
    clock->Unadvise(cookie);
    clock->Release();
    SetEvent(events_[kEnded]);
    return 0;
  }

  // Moves `current` to the entry being heard at `now`; true when it moved. A walk that
  // comes back to its start (every entry lies on one side of now) sets `lapped`.
  bool walk(REFERENCE_TIME now, size_t* current, bool* lapped) {
    std::lock_guard g(ring_mu_);
    const size_t n = times_.size();
    if (n == 0) return false;
    const REFERENCE_TIME t0 = start_.load();
    auto heard = [&](size_t e) { return t0 + times_[e]; };
    // A format change may have made the ring smaller since the last walk, so the old index is
    // brought into range.
    const size_t start = *current % n;
    size_t e = start;
    // Forward, the walk ends on the last entry before now: with entries heard at 10, 20, 30 and 40
    // and now at 25, it goes from 10 to 20 and stops.
    if (heard(e) < now) {
      for (;;) {
        const size_t next = (e + 1) % n;
        if (next == start) {
          *lapped = true;
          break;
        }
        if (!(heard(next) < now)) break;
        e = next;
      }
    } else if (heard(e) > now) {
      // Backward, it ends on the first entry after now: in the same ring it goes from 40 to 30 and
      // stops.
      for (;;) {
        const size_t prev = (e + n - 1) % n;
        if (prev == start) {
          *lapped = true;
          break;
        }
        if (!(heard(prev) > now)) break;
        e = prev;
      }
    }
    *current = e;
    return e != start;
  }

  // Draws entry `e`: the 256 samples ending with it as a wave, or the spectrum of the
  // 256 before it with the held peaks.
  void draw(size_t e, bool silent, bool lapped) {
    // Read once, so a mode change halfway cannot mix two pictures.
    const int mode = view_mode();
    double left[kBlock] = {}, right[kBlock] = {};
    bool stereo = false;
    if (mode == 1) {
      std::lock_guard g(ring_mu_);
      const size_t n = left_.size();
      stereo = !right_.empty();
      if (n && !silent) {
        for (int k = 0; k < kBlock; ++k) {
          // Adding n * kBlock keeps the unsigned sum from dropping below zero, even in a ring
          // shorter than a block. With e = 10 and n = 132300 the first index is 132055.
          const size_t at = (e + n * kBlock - (kBlock - 1) + k) % n;
          left[k] = left_[at];
          if (stereo) right[k] = right_[at];
        }
      }
    } else if (mode == 2 || mode == 3) {
      {
        std::lock_guard g(ring_mu_);
        const size_t n = left_.size();
        for (int k = 0; k < kBlock; ++k) {
          if (silent || !n) {
            // Without sound these values stand for spectrum levels, not samples: the transform is
            // skipped and the floor goes straight to the peak step.
            real_[k] = kFloor;
            continue;
          }
          const size_t at = (e + n * kBlock - kBlock + k) % n;
          real_[k] = right_.empty() ? left_[at] : (left_[at] + right_[at]) / 2;
        }
      }
      // Both calls work on real_ in place; afterwards it holds the levels that the loop below
      // reads.
      if (!silent) {
        fft_.Forward(real_, imag_);
        fft_.PowerSpectrum(real_, imag_);
      }
      // exchange clears the flag as it reads it, so a format change restarts the peaks once. In
      // wave mode the request waits for the next spectrum or level picture.
      if (reset_peaks_.exchange(false)) std::fill(std::begin(peaks_), std::end(peaks_), -100.0);
      const int fall = peak_fall_.load();
      for (int k = 0; k < kBlock; ++k) {
        // NaN is caught first because std::max(NaN, kFloor) returns NaN, which would then be
        // stored as the held value.
        const double v = std::isnan(real_[k]) ? kFloor : std::max(real_[k], kFloor);
        // A held value sinks by fall unless the new one is higher: 10 with a fall of 3 becomes 7
        // when the new value is 5, but 8 when it is 8.
        peaks_[k] = peaks_[k] - fall > v ? std::max(peaks_[k] - fall, kFloor) : v;
        // After a full lap no entry matches the present moment, so nothing is held.
        if (lapped) peaks_[k] = kFloor;
      }
    } else {
      return;
    }
    // ring_mu_ has been released by now, so slow drawing does not hold up Transform.
    std::lock_guard g(view_mu_);
    view_.Draw(peaks_, left, stereo ? right : nullptr, kBlock);
  }

  // The selection and the formats are the application thread's; the rings are shared
  // by the streaming and display threads under ring_mu_.
  CMediaType selected_;
  std::mutex ring_mu_;
  int channels_ = 0, bits_ = 0, align_ = 0;
  DWORD rate_ = 0;
  std::vector<double> left_, right_;
  std::vector<REFERENCE_TIME> times_;
  // The next entry to be written, which in a full ring is also the oldest.
  size_t write_ = 0;
  std::atomic<REFERENCE_TIME> start_{0};

  // Display thread only.
  CFft fft_;
  double real_[kBlock] = {}, imag_[kBlock] = {};
  double peaks_[kBlock];
  std::atomic<bool> reset_peaks_{false};

  std::atomic<HWND> window_{nullptr};
  std::atomic<int> mode_{1};
  std::atomic<int> peak_fall_{3};
  std::atomic<int> period_ms_{20};
  std::mutex view_mu_;  // the view, the stored clock and the bitmap
  CScopeView view_;
  IReferenceClock* stored_clock_ = nullptr;
  COLORREF colors_[4] = {};
  std::vector<uint8_t> bitmap_;

  // Under the filter's lock.
  int run_state_ = 0;  // 0 no display thread, 1 running, 2 paused
  HANDLE events_[kEvents] = {};
  HANDLE thread_ = nullptr;
  IReferenceClock* thread_clock_ = nullptr;  // the display thread's reference
};

// Null GUIDs register the pins for any type; the limit to PCM is enforced by CheckInputType when a
// pin connects.
const REGPINTYPES kAny = {&GUID_NULL, &GUID_NULL};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, u"Output", 1, &kAny},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, u"Input", 1, &kAny},
};
// With this merit the graph builder does not pick the filter by itself; it has to be added
// explicitly.
const AMOVIESETUP_FILTER kSetup = {&CLSID_WaveGauge, u"Kova WaveGauge", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The base classes' class factory finds this table and its count by these exact names. The page
// has no setup data, so it is registered as a plain COM class and not as a filter.
CFactoryTemplate g_Templates[] = {
    {u"Kova WaveGauge", &CLSID_WaveGauge, CScopeFilter::CreateInstance, nullptr, &kSetup},
    {u"Kova WaveGauge Property Page", &CLSID_WaveGaugePropertyPage,
     CScopePropertyPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

HRESULT DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
HRESULT DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
