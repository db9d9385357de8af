/*
 * Drives sound recording through the waveIn calls the way a recorder uses them: open, queue
 * prepared buffers, start, take finished buffers as messages, reset, close. Most tests write
 * settings for simulated devices into a temporary home and move a virtual clock by hand, so a
 * buffer is due at an exact millisecond. The last test records from a file through ALSA instead,
 * without that clock. Results come back through a test window's message queue, and lParam tells
 * which header was filled.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/clock.h"
#include "platform/media/wave.h"
#include "sound_fixtures.h"
#include "testkit/home.h"

using namespace soundtest;

namespace {

// Twelve format bits. WAVE_FORMAT_4S16 is the highest, 0x800, so kNo44k16 comes to 0x7FF.
constexpr DWORD kAllFormats = 0xFFF;
constexpr DWORD kNo44k16 = kAllFormats & ~WAVE_FORMAT_4S16;

// The rate a recorder picks: 44,100 Hz when the first device that answers lists 44.1 kHz
// stereo 16-bit, else 22,050 Hz; 0 when none answers.
DWORD chosen_rate() {
  // A device that answers ends the search whatever it lists; a failed query moves on to the next
  // one.
  for (UINT d = 0; d < waveInGetNumDevs(); ++d) {
    WAVEINCAPSA caps;
    if (waveInGetDevCaps(d, &caps, sizeof caps) == MMSYSERR_NOERROR)
      return (caps.dwFormats & WAVE_FORMAT_4S16) ? 44100 : 22050;
  }
  return 0;
}

// A frame is two channels of one byte, so block align is 2 and bytes per second are twice the
// rate: 88,200 at 44,100 Hz.
WAVEFORMATEX stereo8(DWORD rate) { return {WAVE_FORMAT_PCM, 2, rate, rate * 2, 2, 8, 0}; }

// Milliseconds until `bytes` of 8-bit stereo have been recorded.
uint64_t ms_for(size_t bytes, DWORD rate) { return (bytes / 2 * 1000 + rate - 1) / rate; }

// Two buffers as a recorder keeps them.
struct Buffers {
  // The headers point into the vectors, and the tests compare header addresses with lParam, so an
  // object must stay in place and alive while its buffers are queued. The zero fill is not 8-bit
  // silence, which is 128, so untouched bytes can be told from recorded silence.
  explicit Buffers(size_t size) {
    for (int i = 0; i < 2; ++i) {
      data[i].assign(size, 0);
      hdr[i] = {};
      hdr[i].lpData = data[i].data();
      hdr[i].dwBufferLength = static_cast<DWORD>(size);
    }
  }
  // Preparing comes first because an unprepared header is refused. Calling this again for a
  // returned buffer is fine: preparing a prepared header succeeds. The first error is the one
  // returned.
  MMRESULT queue(HWAVEIN h, int i) {
    if (MMRESULT e = waveInPrepareHeader(h, &hdr[i], sizeof(WAVEHDR))) return e;
    return waveInAddBuffer(h, &hdr[i], sizeof(WAVEHDR));
  }
  std::array<WAVEHDR, 2> hdr;
  std::array<std::vector<char>, 2> data;
};

// Members are destroyed in reverse order, so the temporary home outlasts the clock and the window.
class WaveInput : public testing::Test {
 protected:
  // Replaces the whole settings; a test may call it again between opens to change the devices.
  void use(std::vector<sound::SimulatedDevice> inputs) {
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    s.inputs = std::move(inputs);
    s.outputs.push_back({"Speakers", kAllFormats, 2, "", ""});
    sound::write_settings(s);
  }
  // Opens the mapper for the owner window; nullptr when it does not open.
  HWAVEIN open_owner(DWORD rate) {
    HWAVEIN h = nullptr;
    const WAVEFORMATEX f = stereo8(rate);
    // EXPECT, not ASSERT: ASSERT returns without a value and cannot be used in a function that
    // returns one. Callers check the handle themselves.
    EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &f, owner_.callback(), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    return h;
  }

  testkit::TempHome home_;
  platform::ScopedVirtualClock clock_;
  OwnerWindow owner_;
};

TEST_F(WaveInput, FullBuffersReachTheOwnerWindowAsTheClockRecordsThem) {
  // A sine at bin 20 of a 256-point transform at 44,100 Hz.
  use({{"Line In", kAllFormats, 2, "sine 3445.3125 0.5", ""}});
  ASSERT_EQ(chosen_rate(), 44100u);
  HWAVEIN h = open_owner(44100);
  ASSERT_TRUE(h);
  auto opened = owner_.next(MM_WIM_OPEN, MM_WIM_OPEN);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->wParam, reinterpret_cast<uintptr_t>(h));

  Buffers b(8192);
  // Both buffers are queued before the start, so the second can take over when the first is full.
  ASSERT_EQ(b.queue(h, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(b.queue(h, 1), MMSYSERR_NOERROR);
  EXPECT_EQ(b.hdr[0].dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);

  // 8,192 bytes are 4,096 frames, or 92.9 ms, rounded up to 93. At 92 ms about 4,057 frames are
  // in, so the buffer is not yet due.
  const uint64_t one_buffer = ms_for(8192, 44100);  // 93 ms
  clock_->advance(one_buffer - 1);
  EXPECT_FALSE(owner_.waiting(MM_WIM_DATA, MM_WIM_DATA));
  clock_->advance(1);
  auto data = owner_.next(MM_WIM_DATA, MM_WIM_DATA);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->wParam, reinterpret_cast<uintptr_t>(h));
  EXPECT_EQ(data->lParam, reinterpret_cast<LPARAM>(&b.hdr[0]));
  EXPECT_EQ(b.hdr[0].dwBytesRecorded, 8192u);
  // The flags are compared whole: WHDR_INQUEUE must be gone, while WHDR_PREPARED stays.
  EXPECT_EQ(b.hdr[0].dwFlags, WHDR_PREPARED | WHDR_DONE);
  const auto* samples = reinterpret_cast<const uint8_t*>(b.data[0].data());
  // 20 * 44,100 / 256 is 3,445.3125 Hz, so the tone falls exactly on bin 20. Stereo bytes
  // alternate, so the step is 2 and starting one byte later reads the other channel.
  EXPECT_EQ(peak_bin(samples, 2, 256), 20u);
  EXPECT_EQ(peak_bin(samples + 1, 2, 256), 20u);

  // The owner hands the buffer back; the buffers keep coming in turn.
  ASSERT_EQ(b.queue(h, 0), MMSYSERR_NOERROR);
  // Buffer 1 has waited since the start and buffer 0 was queued behind it, hence this order.
  // Rounding up to 93 ms leaves about five spare frames a buffer, so none comes late.
  for (int expected : {1, 0}) {
    clock_->advance(one_buffer);
    data = owner_.next(MM_WIM_DATA, MM_WIM_DATA);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->lParam, reinterpret_cast<LPARAM>(&b.hdr[expected]));
    // Buffer 0 is not queued again after its second turn, which leaves buffer 1 as the single one
    // in the queue for the closing steps.
    if (expected == 1) {
      ASSERT_EQ(b.queue(h, 1), MMSYSERR_NOERROR);
    }
  }

  // Closing as a recorder does: stop, reset, unprepare, close. The buffer still queued
  // comes back, marked done.
  clock_->advance(10);
  EXPECT_EQ(waveInStop(h), MMSYSERR_NOERROR);
  data = owner_.next(MM_WIM_DATA, MM_WIM_DATA);  // the buffer being filled, partly
  ASSERT_TRUE(data);
  EXPECT_EQ(data->lParam, reinterpret_cast<LPARAM>(&b.hdr[1]));
  // 289 ms make about 12,744 frames; three full buffers took 12,288, so some 456 frames are in
  // this one.
  EXPECT_GT(b.hdr[1].dwBytesRecorded, 0u);
  EXPECT_LT(b.hdr[1].dwBytesRecorded, 8192u);
  EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  EXPECT_FALSE(owner_.waiting(MM_WIM_DATA, MM_WIM_DATA));  // nothing was queued any more
  // Unpreparing needs the handle still open and the buffers out of the queue.
  for (auto& hdr : b.hdr) EXPECT_EQ(waveInUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
  EXPECT_TRUE(owner_.next(MM_WIM_CLOSE, MM_WIM_CLOSE));
  // Time running on after the close must not bring another buffer.
  clock_->advance(1000);
  EXPECT_FALSE(owner_.waiting(MM_WIM_DATA, MM_WIM_DATA));
}

TEST_F(WaveInput, TheRateFollowsTheFirstDeviceThatAnswers) {
  struct Case {
    const char* what;
    std::vector<sound::SimulatedDevice> devices;
    DWORD rate;
  } cases[] = {
      {"one device without 44.1 kHz stereo 16-bit", {{"A", kNo44k16, 2, "silence", ""}}, 22050},
      {"the first device decides",
       {{"A", kNo44k16, 2, "silence", ""}, {"B", kAllFormats, 2, "silence", ""}},
       22050},
      {"a device that does not answer is passed over",
       {{"A", kNo44k16, 2, "silence", "caps"}, {"B", kAllFormats, 2, "silence", ""}},
       44100},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since all cases share these lines.
    SCOPED_TRACE(c.what);
    use(c.devices);
    ASSERT_EQ(chosen_rate(), c.rate);
    HWAVEIN h = open_owner(c.rate);
    ASSERT_TRUE(h);
    Buffers b(8192);
    ASSERT_EQ(b.queue(h, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    // A buffer holds 4,096 frames: 93 ms at 44,100 Hz, 186 ms at 22,050 Hz.
    clock_->advance(ms_for(8192, c.rate) - 1);
    EXPECT_FALSE(owner_.waiting(MM_WIM_DATA, MM_WIM_DATA));
    clock_->advance(1);
    // Taking the message also empties the queue of data messages for the next case.
    EXPECT_TRUE(owner_.next(MM_WIM_DATA, MM_WIM_DATA));
    EXPECT_EQ(b.hdr[0].dwBytesRecorded, 8192u);
    const auto* s = reinterpret_cast<const uint8_t*>(b.data[0].data());
    EXPECT_TRUE(std::all_of(s, s + 8192, [](uint8_t v) { return v == 128; }));  // silence
    EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
  }
}

TEST_F(WaveInput, CallsOutOfTurnAreRefusedWithoutHarm) {
  use({{"Line In", kAllFormats, 2, "silence", ""}});
  // A recorder that never opened closes handle 0: every call refuses it.
  EXPECT_EQ(waveInStop(nullptr), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInReset(nullptr), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInClose(nullptr), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInStart(nullptr), MMSYSERR_INVALHANDLE);
  Buffers b(4096);
  EXPECT_EQ(waveInPrepareHeader(nullptr, &b.hdr[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInAddBuffer(nullptr, &b.hdr[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);

  HWAVEIN h = open_owner(22050);
  ASSERT_TRUE(h);
  // The header's flags are still zero, so it counts as unprepared.
  EXPECT_EQ(waveInAddBuffer(h, &b.hdr[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveInPrepareHeader(h, &b.hdr[0], sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
  ASSERT_EQ(b.queue(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInPrepareHeader(h, &b.hdr[0], sizeof(WAVEHDR)),
            MMSYSERR_NOERROR);  // again: no harm
  EXPECT_EQ(waveInAddBuffer(h, &b.hdr[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInUnprepareHeader(h, &b.hdr[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  // A refused close leaves the handle open; the calls below go on using it.
  EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);
  // Stopped before anything was recorded: the buffer stays queued; reset returns it.
  EXPECT_EQ(waveInStop(h), MMSYSERR_NOERROR);
  EXPECT_FALSE(owner_.waiting(MM_WIM_DATA, MM_WIM_DATA));
  EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  auto back = owner_.next(MM_WIM_DATA, MM_WIM_DATA);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->lParam, reinterpret_cast<LPARAM>(&b.hdr[0]));
  // A length of zero tells a buffer handed back by reset from one that was filled.
  EXPECT_EQ(b.hdr[0].dwBytesRecorded, 0u);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);  // closed twice
}

// The analyzer's way: a callback function that posts WM_USER+101 with the header to the
// window it was given as instance data.
std::atomic<int> g_opens{0}, g_closes{0};
void CALLBACK_post(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR) {
  // What is posted is the header's address, not a copy, so the header must live until the message
  // is read.
  if (msg == WIM_DATA)
    PostMessage(DwordToHandle(static_cast<DWORD>(instance)), WM_USER + 101, 0,
                static_cast<LPARAM>(header));
  if (msg == WIM_OPEN) ++g_opens;
  if (msg == WIM_CLOSE) ++g_closes;
}

TEST_F(WaveInput, ACallbackFunctionHearsOfEachBufferWithItsInstanceData) {
  use({{"Line In", kAllFormats, 2, "sine 1000", ""}});
  // The counters are global and would carry over if the test ran more than once in a process.
  g_opens = g_closes = 0;
  HWAVEIN h = nullptr;
  const WAVEFORMATEX f = stereo8(44100);
  // With CALLBACK_FUNCTION the function's address goes where the window went, and the window
  // travels as instance data.
  ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&CALLBACK_post),
                       owner_.callback(), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  EXPECT_EQ(g_opens, 1);
  Buffers b(4096);
  ASSERT_EQ(b.queue(h, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(b.queue(h, 1), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
  // Each buffer holds 2,048 frames, about 46.4 ms, so one step of 93 ms fills both.
  clock_->advance(ms_for(8192, 44100));  // both buffers
  for (int i : {0, 1}) {
    auto m = owner_.next(WM_USER + 101, WM_USER + 101);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->lParam, reinterpret_cast<LPARAM>(&b.hdr[i]));
    EXPECT_EQ(b.hdr[i].dwBytesRecorded, 4096u);
  }
  EXPECT_FALSE(owner_.waiting(MM_WIM_DATA, MM_WIM_DATA));  // nothing goes to the window itself
  EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(g_closes, 1);
}

TEST_F(WaveInput, FailuresAnswerWithTheirCodesAndTexts) {
  HWAVEIN h = nullptr;
  const WAVEFORMATEX f = stereo8(22050);
  // Takes h by reference, so each successful open below replaces the handle, which is closed
  // before the next.
  const auto open = [&] {
    return waveInOpen(&h, WAVE_MAPPER, &f, owner_.callback(), 0, CALLBACK_WINDOW);
  };

  sound::Settings none;
  none.backend = sound::Backend::None;
  sound::write_settings(none);
  WAVEINCAPSA caps;
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  EXPECT_EQ(waveInGetDevCaps(0, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(open(), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(h, nullptr);

  // The last field names the call that fails: here the open, further down the start or an add.
  use({{"A", kAllFormats, 2, "silence", "open"}});
  EXPECT_EQ(open(), MMSYSERR_ALLOCATED);
  use({{"A", kAllFormats, 2, "silence", "open"}, {"B", kAllFormats, 2, "silence", ""}});
  ASSERT_EQ(open(), MMSYSERR_NOERROR);  // the mapper takes the device that opens
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);

  use({{"A", kAllFormats, 2, "silence", "start"}});
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  // A failed start leaves the device open, so it still has to be closed.
  EXPECT_EQ(waveInStart(h), MMSYSERR_ERROR);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);

  // Two adds succeed and the third fails.
  use({{"A", kAllFormats, 2, "silence", "add 2"}});
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  Buffers b(4096);
  ASSERT_EQ(b.queue(h, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(b.queue(h, 1), MMSYSERR_NOERROR);
  // Empties the queue; otherwise buffer 0 would be refused as still queued rather than for memory.
  ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(b.queue(h, 0), MMSYSERR_NOMEM);  // a later re-queue fails
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);

  WAVEFORMATEX bad = f;
  // Two channels of 8 bits need a block align of 2, so 4 contradicts the other fields.
  bad.nBlockAlign = 4;
  EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &bad, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &f, 0, 0, 0x00050000),
            MMSYSERR_INVALFLAG);  // an event: not offered
  // A query opens nothing, so it needs no place for a handle.
  EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);

  char text[MAXERRORLENGTH];
  for (MMRESULT e : {MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED, MMSYSERR_NOMEM, MMSYSERR_ERROR,
                     WAVERR_BADFORMAT}) {
    ASSERT_EQ(waveInGetErrorText(e, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_GT(std::strlen(text), 10u);
  }
  EXPECT_EQ(waveInGetErrorText(9999, text, sizeof text), MMSYSERR_BADERRNUM);
  char small[8];
  ASSERT_EQ(waveInGetErrorText(MMSYSERR_NOMEM, small, sizeof small), MMSYSERR_NOERROR);
  // Text too long for the buffer is cut, not refused: seven characters and the terminating zero.
  EXPECT_EQ(std::strlen(small), 7u);
}

TEST(WaveInputAlsa, ASineRecordedFromTheFileDeviceComesBackWithItsPeakAtTheRightBin) {
  testkit::TempHome home;
  OwnerWindow owner;
  // Bin 12 of a 256-point transform at 22,050 Hz, three seconds of 8-bit stereo.
  const fs::path recorded = home.path() / "line-in.raw";
  // 12 * 22,050 / 256 is 1,033.59375 Hz. The 66,150 frames are far more than the 8,192 that two
  // buffers take.
  const auto sine = sine_u8(22050, 2, 12 * 22050.0 / 256, 3 * 22050);
  write_file(recorded, sine);
  sound::write_settings(alsa_files(home.path() / "out.raw", recorded));

  ASSERT_EQ(waveInGetNumDevs(), 1u);
  WAVEINCAPSA caps;
  ASSERT_EQ(waveInGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_2S08);
  HWAVEIN h = nullptr;
  const WAVEFORMATEX f = stereo8(22050);
  // Opens device 0 by number instead of going through the mapper.
  ASSERT_EQ(waveInOpen(&h, 0, &f, owner.callback(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  Buffers b(8192);
  ASSERT_EQ(b.queue(h, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(b.queue(h, 1), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
  auto data = owner.next(MM_WIM_DATA, MM_WIM_DATA);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->lParam, reinterpret_cast<LPARAM>(&b.hdr[0]));
  ASSERT_EQ(b.hdr[0].dwBytesRecorded, 8192u);
  const auto* s = reinterpret_cast<const uint8_t*>(b.data[0].data());
  // Byte for byte equality shows that nothing was converted or lost at the start, which the peak
  // alone would not.
  EXPECT_EQ(std::vector<uint8_t>(s, s + 8192),
            std::vector<uint8_t>(sine.begin(), sine.begin() + 8192));
  EXPECT_EQ(peak_bin(s, 2, 256), 12u);
  // The second buffer may still be queued, and close refuses while one is.
  EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);

  // A capture device that is not there: no device, and opening says so at once.
  sound::Settings missing = alsa_files(home.path() / "out.raw", recorded);
  // Only the capture name changes, so the device count must follow the newly written settings.
  missing.alsa.capture = "zentaro-no-such-device";
  sound::write_settings(missing);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &f, owner.callback(), 0, CALLBACK_WINDOW),
            MMSYSERR_BADDEVICEID);
}

}  // namespace
