// The wave-input calls over the sound backends. Each open device has a handle (a small
// number), its queue of added buffers and a capture stream that hands it sound on the
// backend's thread; buffers fill in the order they were added.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/log.h"
#include "platform/media/notify.h"
#include "platform/media/wave.h"
#include "sound_backend.h"

namespace platform::media {

namespace {

using detail::CaptureStream;
using detail::DeviceInfo;

// One open device. mu guards the queue, started, and the flags and byte counts of queued headers;
// where both locks are needed, control is taken before mu. stream is declared last and so
// destroyed first, while the queue and lock its sink uses still exist.
struct WaveIn {
  uint32_t handle = 0;
  DWORD notify_kind = CALLBACK_NULL;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;
  int adds_left = -1;  // a simulated device's failing adds; -1: none fail
  MMRESULT start_error = MMSYSERR_NOERROR;

  std::mutex control;  // start, stop, reset and close, one at a time (never taken by the sink)
  std::mutex mu;       // the queue
  std::deque<WAVEHDR*> queue;
  bool started = false;
  std::unique_ptr<CaptureStream> stream;
};

// Guards the map and the handle counter. waveInClose takes a device's mu while holding it, so
// taking them in the opposite order could deadlock.
std::mutex g_wave_in_mu;
std::map<uint32_t, std::shared_ptr<WaveIn>> g_open_wave_ins;
uint32_t g_next_wave_in_handle = 0x100;

// A handle is the number itself in pointer form; it points at nothing and must be looked up in the
// map.
HWAVEIN to_handle(uint32_t v) { return reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(v)); }
uint32_t from_handle(HWAVEIN h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

// The shared pointer keeps the device alive for the caller even if waveInClose removes it from the
// map meanwhile.
std::shared_ptr<WaveIn> find(HWAVEIN h) {
  std::lock_guard g(g_wave_in_mu);
  auto it = g_open_wave_ins.find(from_handle(h));
  return it == g_open_wave_ins.end() ? nullptr : it->second;
}

// A window gets a posted message; a function is called right here, on the thread that reports the
// event. Callers hold no lock of this device, so the function can add buffers from inside the
// call.
void notify(const WaveIn& w, UINT msg, DWORD_PTR param) {
  switch (w.notify_kind) {
    case CALLBACK_WINDOW:
      post_notify(static_cast<WindowHandle>(w.callback), msg, w.handle, static_cast<LPARAM>(param));
      break;
    case CALLBACK_FUNCTION:
      reinterpret_cast<WAVEINPROC>(w.callback)(to_handle(w.handle), msg, w.instance, param, 0);
      break;
    default: break;
  }
}

void hand_back(const WaveIn& w, const std::vector<WAVEHDR*>& done) {
  for (WAVEHDR* h : done) notify(w, WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
}

// Under w.mu: marks a header done and takes it out of the queue.
void finish(WAVEHDR* h) { h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE; }

// Under w.mu.
detail::Wanted wanted_of(const WaveIn& w) {
  // With 400 of 1000 bytes filled in the first buffer and an empty second one of 1000, next is 600
  // and room 1600. A stopped device or an empty queue gives a default Wanted.
  detail::Wanted want;
  if (!w.started || w.queue.empty()) return want;
  want.next = w.queue.front()->dwBufferLength - w.queue.front()->dwBytesRecorded;
  for (const WAVEHDR* h : w.queue) want.room += h->dwBufferLength - h->dwBytesRecorded;
  return want;
}

// The backend's sound, into the queued buffers in order.
detail::Wanted take_sound(WaveIn& w, const uint8_t* data, size_t bytes) {
  std::vector<WAVEHDR*> done;
  detail::Wanted want;
  {
    std::lock_guard g(w.mu);
    if (!w.started) return want;
    // Sound can span buffers: 1500 bytes into two of 1000 finish the first and leave 500 in the
    // second. What is left when the queue runs empty is dropped.
    while (bytes > 0 && !w.queue.empty()) {
      WAVEHDR* h = w.queue.front();
      const size_t n = std::min<size_t>(bytes, h->dwBufferLength - h->dwBytesRecorded);
      std::memcpy(h->lpData + h->dwBytesRecorded, data, n);
      h->dwBytesRecorded += static_cast<DWORD>(n);
      data += n;
      bytes -= n;
      if (h->dwBytesRecorded == h->dwBufferLength) {
        finish(h);
        w.queue.pop_front();
        done.push_back(h);
      }
    }
    // Worked out before the callbacks run, so buffers they add are not in this answer;
    // waveInAddBuffer tells the stream about those through wanted().
    want = wanted_of(w);
  }
  hand_back(w, done);
  return want;
}

// The input devices as the settings describe them; ALSA's are asked.
struct Inputs {
  sound::Settings settings;
  std::vector<DeviceInfo> devices;
};

Inputs inputs() {
  // The settings are read anew on each call, so a device number is an index into the list as it is
  // now. The simulated list keeps the order of settings.inputs, which lets one number index both.
  Inputs in{sound::read_settings(), {}};
  switch (in.settings.backend) {
    case sound::Backend::None: break;
    case sound::Backend::Simulated:
      for (const auto& d : in.settings.inputs)
        in.devices.push_back({d.name, d.formats, d.channels});
      break;
    case sound::Backend::Alsa: in.devices = detail::alsa_capture_devices(in.settings.alsa); break;
  }
  return in;
}

std::optional<AudioFormat> pcm_format(const WAVEFORMATEX* f) {
  // The derived fields must agree with the basic ones: 44100 Hz, 2 channels and 16 bits need a
  // block of 4 and 176400 bytes a second.
  if (!f || f->wFormatTag != WAVE_FORMAT_PCM || f->nChannels == 0 || f->nChannels > 8 ||
      (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nSamplesPerSec < 1000 ||
      f->nSamplesPerSec > 384000 || f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8 ||
      f->nAvgBytesPerSec != f->nSamplesPerSec * f->nBlockAlign)
    return std::nullopt;
  return AudioFormat{f->nSamplesPerSec, f->nChannels,
                     f->wBitsPerSample == 8 ? SampleType::U8 : SampleType::S16};
}

// The count of a simulated "add <n>" failure: -1 none, else how many adds succeed.
int adds_allowed(const std::string& fail) {
  // "add 2" lets two adds succeed; "add" alone or with a negative number lets none; text that does
  // not begin with "add" gives -1.
  if (fail.rfind("add", 0) != 0) return -1;
  int n = 0;
  return std::sscanf(fail.c_str(), "add %d", &n) == 1 && n >= 0 ? n : 0;
}

MMRESULT check_header(const std::shared_ptr<WaveIn>& w, const WAVEHDR* h, UINT size) {
  if (!w) return MMSYSERR_INVALHANDLE;
  if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

}  // namespace

}  // namespace platform::media

using namespace platform::media;

UINT waveInGetNumDevs() { return static_cast<UINT>(inputs().devices.size()); }

MMRESULT waveInGetDevCapsA(UINT device, WAVEINCAPSA* caps, UINT size) {
  const Inputs in = inputs();
  if (device >= in.devices.size()) return MMSYSERR_BADDEVICEID;
  if (!caps) return MMSYSERR_INVALPARAM;
  if (in.settings.backend == sound::Backend::Simulated && in.settings.inputs[device].fail == "caps")
    return MMSYSERR_NOTENABLED;
  WAVEINCAPSA c{};
  c.vDriverVersion = 0x0100;
  std::snprintf(c.szPname, sizeof c.szPname, "%s", in.devices[device].name.c_str());
  c.dwFormats = in.devices[device].formats;
  c.wChannels = in.devices[device].channels;
  // A caller with a smaller structure gets as much of the front as it has room for.
  std::memcpy(caps, &c, std::min<size_t>(size, sizeof c));
  return MMSYSERR_NOERROR;
}

MMRESULT waveInGetErrorTextA(MMRESULT error, LPSTR text, UINT size) {
  static const struct {
    MMRESULT code;
    const char* text;
  } kTexts[] = {
      {MMSYSERR_NOERROR, "No error."},
      {MMSYSERR_ERROR, "The sound device failed."},
      {MMSYSERR_BADDEVICEID, "There is no sound input device with that number."},
      {MMSYSERR_NOTENABLED, "The sound device is not ready."},
      {MMSYSERR_ALLOCATED, "The sound device is in use by another program."},
      {MMSYSERR_INVALHANDLE, "The handle does not name an open sound device."},
      {MMSYSERR_NODRIVER, "There is no sound driver."},
      {MMSYSERR_NOMEM, "There is not enough memory for the sound device."},
      {MMSYSERR_NOTSUPPORTED, "The sound device cannot do that."},
      {MMSYSERR_BADERRNUM, "There is no error with that number."},
      {MMSYSERR_INVALFLAG, "A flag of the call is not known."},
      {MMSYSERR_INVALPARAM, "An argument of the call is not valid."},
      {MMSYSERR_HANDLEBUSY, "The sound device is busy with a call of another thread."},
      {WAVERR_BADFORMAT, "The sound device cannot record in that format."},
      {WAVERR_STILLPLAYING, "The sound device still holds buffers."},
      {WAVERR_UNPREPARED, "The buffer has not been prepared."},
      {WAVERR_SYNC, "The sound device can only be used synchronously."},
  };
  if (!text) return MMSYSERR_INVALPARAM;
  for (const auto& t : kTexts)
    if (t.code == error) {
      // snprintf cuts a long text to fit and ends it with a zero. With size 0 nothing is written,
      // yet a known code still succeeds.
      if (size > 0) std::snprintf(text, size, "%s", t.text);
      return MMSYSERR_NOERROR;
    }
  return MMSYSERR_BADERRNUM;
}

MMRESULT waveInOpen(HWAVEIN* handle, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  const DWORD kind = flags & CALLBACK_TYPEMASK;
  if ((flags & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY)) != 0 ||
      (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW && kind != CALLBACK_FUNCTION))
    return MMSYSERR_INVALFLAG;
  const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
  // Failures from here on leave a null handle. A query opens nothing, so it may come without a
  // place for one.
  if (handle && !query) *handle = nullptr;
  if (!handle && !query) return MMSYSERR_INVALPARAM;
  if (kind == CALLBACK_FUNCTION && !callback) return MMSYSERR_INVALPARAM;
  const Inputs in = inputs();
  if (in.devices.empty() || (device != WAVE_MAPPER && device >= in.devices.size()))
    return MMSYSERR_BADDEVICEID;
  const auto wanted = pcm_format(format);
  if (!wanted) return WAVERR_BADFORMAT;
  // A query ends here: it checks the device number and the format but does not try to open the
  // device.
  if (query) return MMSYSERR_NOERROR;

  auto w = std::make_shared<WaveIn>();
  w->notify_kind = kind;
  w->callback = callback;
  w->instance = instance;
  // The sink gets a bare pointer because the device owns the stream; a shared pointer held by the
  // sink could keep the device alive through its own stream.
  WaveIn* raw = w.get();
  detail::CaptureSink sink = [raw](const uint8_t* data, size_t bytes) {
    if (!data) {
      std::lock_guard g(raw->mu);
      return wanted_of(*raw);
    }
    return take_sound(*raw, data, bytes);
  };
  // The mapper takes the first device that opens.
  const size_t first = device == WAVE_MAPPER ? 0 : device;
  // With three devices the mapper tries 0, 1 and 2 in turn, while device 1 tries just 1. When none
  // opens, result holds the last failure.
  const size_t last = device == WAVE_MAPPER ? in.devices.size() : device + 1;
  MMRESULT result = MMSYSERR_BADDEVICEID;
  for (size_t d = first; d < last && !w->stream; ++d) {
    std::string why;
    if (in.settings.backend == sound::Backend::Simulated) {
      const sound::SimulatedDevice& sim = in.settings.inputs[d];
      if (sim.fail == "open") {
        result = MMSYSERR_ALLOCATED;
        continue;
      }
      w->stream = detail::open_simulated_capture(sim, *wanted, sink, &why);
      w->adds_left = adds_allowed(sim.fail);
      w->start_error = sim.fail == "start" ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
    } else {
      w->stream = detail::open_alsa_capture(in.settings.alsa, *wanted, sink, &why);
    }
    if (!w->stream) {
      platform::log_info("sound", "sound input %s: %s", in.devices[d].name.c_str(), why.c_str());
      result = in.settings.backend == sound::Backend::Simulated ? MMSYSERR_NOTENABLED
                                                                : MMSYSERR_ALLOCATED;
    }
  }
  if (!w->stream) return result;
  {
    std::lock_guard g(g_wave_in_mu);
    w->handle = g_next_wave_in_handle++;
    // The counter skips 0 when it wraps, so a null handle does not name a device.
    if (g_next_wave_in_handle == 0) g_next_wave_in_handle = 0x100;
    g_open_wave_ins[w->handle] = w;
  }
  *handle = to_handle(w->handle);
  // The handle is already in the map and in the caller's variable, so a callback can use it.
  notify(*w, WIM_OPEN, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN handle) {
  std::shared_ptr<WaveIn> w;
  {
    std::lock_guard g(g_wave_in_mu);
    auto it = g_open_wave_ins.find(from_handle(handle));
    if (it == g_open_wave_ins.end()) return MMSYSERR_INVALHANDLE;
    // This lock is still held at the erase below, so w must take its share first: the map may hold
    // the last one, and the mutex would go with it.
    std::lock_guard q(it->second->mu);
    if (!it->second->queue.empty()) return WAVERR_STILLPLAYING;
    w = it->second;
    g_open_wave_ins.erase(it);
  }
  {
    std::lock_guard c(w->control);
    {
      std::lock_guard g(w->mu);
      // Cleared before the stream stops, so late sound is dropped. mu is released again before
      // stop(), because the sink needs it and may still run.
      w->started = false;
    }
    w->stream->stop();
  }
  notify(*w, WIM_CLOSE, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, UINT size) {
  const auto w = find(handle);
  if (MMRESULT e = check_header(w, header, size)) return e;
  std::lock_guard g(w->mu);
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, UINT size) {
  const auto w = find(handle);
  if (MMRESULT e = check_header(w, header, size)) return e;
  std::lock_guard g(w->mu);
  // The flag changes under mu, so a header cannot be released while take_sound() is writing into
  // its buffer.
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, UINT size) {
  const auto w = find(handle);
  if (MMRESULT e = check_header(w, header, size)) return e;
  if (!header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  bool started;
  {
    std::lock_guard g(w->mu);
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Successful adds use up the simulated count: with 2, the third add answers MMSYSERR_NOMEM,
    // while -1 does not run down.
    if (w->adds_left == 0) return MMSYSERR_NOMEM;
    if (w->adds_left > 0) --w->adds_left;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    w->queue.push_back(header);
    started = w->started;
  }
  // Called without mu, since the stream may ask its sink at once and the sink locks mu.
  if (started) w->stream->wanted();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN handle) {
  const auto w = find(handle);
  if (!w) return MMSYSERR_INVALHANDLE;
  if (w->start_error) return w->start_error;
  std::lock_guard c(w->control);
  {
    std::lock_guard g(w->mu);
    if (w->started) return MMSYSERR_NOERROR;
    // Set before the stream starts, because the sink reports nothing wanted while started is
    // false; a failed start takes it back.
    w->started = true;
  }
  if (!w->stream->start()) {
    std::lock_guard g(w->mu);
    w->started = false;
    return MMSYSERR_ERROR;
  }
  return MMSYSERR_NOERROR;
}

namespace {

// Ends recording; hands back the buffer being filled when it holds sound (stop) or every
// queued buffer (reset).
MMRESULT halt(HWAVEIN handle, bool reset) {
  const auto w = find(handle);
  if (!w) return MMSYSERR_INVALHANDLE;
  std::vector<WAVEHDR*> done;
  {
    std::lock_guard c(w->control);
    w->stream->stop();  // hands over what was recorded up to now
    std::lock_guard g(w->mu);
    // Unlike in waveInClose, this is cleared after stop(), so that the last sound still reaches
    // the buffers.
    w->started = false;
    // With 300 bytes in the first buffer and none in the second, stop hands back the first and
    // leaves the second queued for the next start; reset hands back both, the second with 0 bytes.
    while (!w->queue.empty() && (reset || w->queue.front()->dwBytesRecorded > 0)) {
      finish(w->queue.front());
      done.push_back(w->queue.front());
      w->queue.pop_front();
      if (!reset) break;
    }
  }
  hand_back(*w, done);
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT waveInStop(HWAVEIN handle) { return halt(handle, false); }
MMRESULT waveInReset(HWAVEIN handle) { return halt(handle, true); }
