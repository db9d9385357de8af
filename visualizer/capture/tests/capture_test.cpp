// The capture over the simulated sound input, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/controls/message_box.h"
#include "platform/media/sound_settings.h"
#include "platform/ui.h"
#include "testkit/home.h"
#include "visualizer/WaveInCapture.h"

namespace {

namespace sound = platform::media::sound;

constexpr DWORD kAllFormats = 0xFFF;
constexpr DWORD kNo44k16 = kAllFormats & ~WAVE_FORMAT_4S16;

// Milliseconds until `bytes` of 8-bit stereo have been recorded.
uint64_t ms_for(size_t bytes, DWORD rate) { return (bytes / 2 * 1000 + rate - 1) / rate; }

class Capture : public testing::Test {
 protected:
  Capture() {
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "CaptureTestOwner";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    owner_ =
        CreateWindowEx(0, "CaptureTestOwner", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
    platform::ui::clear_message_box_calls();
  }
  ~Capture() override {
    platform::ui::set_message_box_hook(nullptr);
    DestroyWindow(owner_);
  }

  void use(std::vector<sound::SimulatedDevice> inputs,
           sound::Backend backend = sound::Backend::Simulated) {
    sound::Settings s;
    s.backend = backend;
    s.inputs = std::move(inputs);
    sound::write_settings(s);
  }
  // The next message of `msg` posted to the owner, once it has come (real time, 5 s at most).
  std::optional<MSG> next(UINT msg) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    MSG m;
    while (!PeekMessage(&m, owner_, msg, msg, PM_REMOVE)) {
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m;
  }
  // Moves the clock a step at a time (at most four) until a delivery has come: the device
  // takes up a buffer handed back while it idled on its own thread, a moment later.
  std::optional<MSG> next_after_steps(UINT msg, uint64_t step) {
    for (int i = 0; i < 4; ++i) {
      clock_->advance(step);
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      MSG m;
      while (std::chrono::steady_clock::now() < until) {
        if (PeekMessage(&m, owner_, msg, msg, PM_REMOVE)) return m;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return std::nullopt;
  }
  bool waiting(UINT msg) {
    MSG m;
    return PeekMessage(&m, owner_, msg, msg, PM_NOREMOVE) != 0;
  }
  static WAVEHDR* header_of(const MSG& m) { return reinterpret_cast<WAVEHDR*>(m.lParam); }
  static size_t boxes() { return platform::ui::message_box_calls().size(); }

  testkit::TempHome home_;
  platform::ScopedVirtualClock clock_;
  HWND owner_ = nullptr;
};

TEST_F(Capture, TheRateFollowsTheFirstDeviceThatAnswersAndBuffersTakeTheirTime) {
  struct Case {
    const char* what;
    std::vector<sound::SimulatedDevice> devices;
    DWORD rate;
  } cases[] = {
      {"44.1 kHz stereo 16-bit listed", {{"A", kAllFormats, 2, "silence", ""}}, 44100},
      {"without it", {{"A", kNo44k16, 2, "silence", ""}}, 22050},
      {"the first device decides",
       {{"A", kNo44k16, 2, "silence", ""}, {"B", kAllFormats, 2, "silence", ""}},
       22050},
      {"a device that does not answer is passed over",
       {{"A", kNo44k16, 2, "silence", "caps"}, {"B", kAllFormats, 2, "silence", ""}},
       44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use(c.devices);
    CWaveInCapture cap;
    ASSERT_EQ(cap.Start(owner_), 0);
    // Always 8-bit stereo, whatever the device can do.
    EXPECT_EQ(cap.m_format.nSamplesPerSec, c.rate);
    EXPECT_EQ(cap.m_format.nChannels, 2);
    EXPECT_EQ(cap.m_format.wBitsPerSample, 8);
    EXPECT_EQ(cap.m_format.nAvgBytesPerSec, 2 * c.rate);
    clock_->advance(ms_for(8192, c.rate) - 1);  // 93 or 186 ms for 4,096 frames
    EXPECT_FALSE(waiting(MM_WIM_DATA));
    clock_->advance(1);
    auto m = next(MM_WIM_DATA);
    ASSERT_TRUE(m);
    std::vector<BYTE> dest(8192, 0);
    EXPECT_EQ(cap.Receive(owner_, header_of(*m), dest.data()), 8192u);
    EXPECT_TRUE(std::all_of(dest.begin(), dest.end(), [](BYTE b) { return b == 128; }));  // silence
    cap.Close();
    while (PeekMessage(&*m, owner_, 0, 0, PM_REMOVE)) {
    }
  }
  EXPECT_EQ(boxes(), 0u);
}

TEST_F(Capture, ReceiveCopiesTheWholeBufferAndHandsItBackEvenWhenItsCountIsTooLarge) {
  use({{"Line In", kAllFormats, 2, "sine 1000 0.5", ""}});
  CWaveInCapture cap;
  ASSERT_EQ(cap.Start(owner_), 0);
  const uint64_t one = ms_for(8192, 44100);
  std::vector<BYTE> dest(8193, 7);

  clock_->advance(one);
  auto m = next(MM_WIM_DATA);
  ASSERT_TRUE(m);
  WAVEHDR* first = header_of(*m);
  EXPECT_EQ(first, cap.m_pHeaders[0]);
  EXPECT_EQ(cap.Receive(owner_, first, dest.data()), 8192u);
  EXPECT_TRUE(std::equal(dest.begin(), dest.end() - 1, reinterpret_cast<BYTE*>(first->lpData)));
  EXPECT_EQ(dest.back(), 7);                   // not a byte more
  EXPECT_TRUE(first->dwFlags & WHDR_INQUEUE);  // queued again

  // A header that claims more than its buffer: still copied and queued again, answered 0.
  clock_->advance(one);
  m = next(MM_WIM_DATA);
  ASSERT_TRUE(m);
  WAVEHDR* second = header_of(*m);
  EXPECT_EQ(second, cap.m_pHeaders[1]);
  second->dwBytesRecorded = 8193;
  std::fill(dest.begin(), dest.end(), 7);
  EXPECT_EQ(cap.Receive(owner_, second, dest.data()), 0u);
  EXPECT_TRUE(std::equal(dest.begin(), dest.end() - 1, reinterpret_cast<BYTE*>(second->lpData)));
  EXPECT_TRUE(second->dwFlags & WHDR_INQUEUE);

  // Both keep circulating.
  for (WAVEHDR* expected : {first, second}) {
    clock_->advance(one);
    m = next(MM_WIM_DATA);
    ASSERT_TRUE(m);
    EXPECT_EQ(header_of(*m), expected);
    EXPECT_EQ(cap.Receive(owner_, expected, dest.data()), 8192u);
  }
  EXPECT_EQ(cap.m_nState, CWaveInCapture::kCapturing);
}

TEST_F(Capture, AfterCloseALateDeliveryIsIgnoredAndNotQueued) {
  use({{"Line In", kAllFormats, 2, "silence", ""}});
  {
    // Never started: only the stop, reset and close of no device, and the closed state.
    CWaveInCapture idle;
    idle.Close();
    EXPECT_EQ(idle.m_nState, CWaveInCapture::kClosed);
    idle.Close();
  }
  CWaveInCapture cap;
  ASSERT_EQ(cap.Start(owner_), 0);
  clock_->advance(ms_for(8192, 44100));
  auto m = next(MM_WIM_DATA);
  ASSERT_TRUE(m);
  cap.Close();
  EXPECT_EQ(cap.m_nState, CWaveInCapture::kClosed);
  EXPECT_EQ(cap.m_hWaveIn, nullptr);
  EXPECT_EQ(cap.m_pHeaders[0], nullptr);
  // The delivery that was waiting, and the buffer the reset handed back: both are late.
  std::vector<BYTE> dest(8192, 7);
  EXPECT_EQ(cap.Receive(owner_, header_of(*m), dest.data()), 0u);
  auto reset = next(MM_WIM_DATA);
  ASSERT_TRUE(reset);
  EXPECT_EQ(cap.Receive(owner_, header_of(*reset), dest.data()), 0u);
  EXPECT_EQ(dest, std::vector<BYTE>(8192, 7));
  cap.Close();  // again: no harm

  // Started again (a resume): a stale delivery of a buffer the device holds is ignored too.
  ASSERT_EQ(cap.Start(owner_), 0);
  EXPECT_EQ(cap.m_nState, CWaveInCapture::kCapturing);
  EXPECT_EQ(cap.Receive(owner_, cap.m_pHeaders[1], dest.data()), 0u);
  clock_->advance(ms_for(8192, 44100));
  m = next(MM_WIM_DATA);
  ASSERT_TRUE(m);
  EXPECT_EQ(cap.Receive(owner_, header_of(*m), dest.data()), 8192u);
  EXPECT_EQ(boxes(), 0u);
}

TEST_F(Capture, FailuresAreReportedAsTheSwitchSays) {
  struct Case {
    const char* what;
    sound::Backend backend;
    const char* fail;
    int show_errors;
    int result, state;
    size_t boxes;
  } cases[] = {
      {"no sound input at all", sound::Backend::None, "", 1, -1, CWaveInCapture::kFailed, 1},
      {"... with error boxes off", sound::Backend::None, "", 0, -1, CWaveInCapture::kFailed, 0},
      {"no device answers", sound::Backend::Simulated, "caps", 1, -1, CWaveInCapture::kFailed, 1},
      {"the device does not open", sound::Backend::Simulated, "open", 1, -1,
       CWaveInCapture::kCapturing, 1},
      {"... with error boxes off", sound::Backend::Simulated, "open", 0, -1,
       CWaveInCapture::kCapturing, 0},
      {"recording does not start", sound::Backend::Simulated, "start", 1, 0,
       CWaveInCapture::kClosed, 1},
      {"a buffer cannot be queued", sound::Backend::Simulated, "add 1", 1, 0,
       CWaveInCapture::kClosed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ui::clear_message_box_calls();
    use({{"Line In", kAllFormats, 2, "silence", c.fail}}, c.backend);
    CWaveInCapture cap;
    cap.m_bShowErrors = c.show_errors;
    EXPECT_EQ(cap.Start(owner_), c.result);
    EXPECT_EQ(cap.m_nState, c.state);
    EXPECT_EQ(cap.m_hWaveIn, nullptr);
    EXPECT_EQ(cap.m_pHeaders[0], nullptr);  // freed
    const auto calls = platform::ui::message_box_calls();
    ASSERT_EQ(calls.size(), c.boxes);
    if (!calls.empty()) {
      // The sound system's own text, owned by the owner window, without a caption.
      EXPECT_EQ(calls[0].owner, owner_);
      EXPECT_EQ(calls[0].caption, "");
      EXPECT_EQ(calls[0].type, MB_OK);
      EXPECT_EQ(calls[0].text, cap.m_szError);
      EXPECT_FALSE(calls[0].text.empty());
    }
  }
}

TEST_F(Capture, AFailingRequeueStopsTheCaptureOnlyWhenErrorsAreShown) {
  for (int show_errors : {1, 0}) {
    SCOPED_TRACE(show_errors);
    platform::ui::clear_message_box_calls();
    use({{"Line In", kAllFormats, 2, "silence", "add 2"}});  // adds after the first two fail
    CWaveInCapture cap;
    cap.m_bShowErrors = show_errors;
    ASSERT_EQ(cap.Start(owner_), 0);
    clock_->advance(ms_for(8192, 44100));
    auto m = next(MM_WIM_DATA);
    ASSERT_TRUE(m);
    std::vector<BYTE> dest(8192);
    EXPECT_EQ(cap.Receive(owner_, header_of(*m), dest.data()), 8192u);
    if (show_errors) {
      EXPECT_EQ(cap.m_nState, CWaveInCapture::kFailed);
      EXPECT_EQ(boxes(), 1u);
      // Later deliveries are ignored.
      clock_->advance(ms_for(8192, 44100));
      m = next(MM_WIM_DATA);
      ASSERT_TRUE(m);
      EXPECT_EQ(cap.Receive(owner_, header_of(*m), dest.data()), 0u);
    } else {
      EXPECT_EQ(cap.m_nState, CWaveInCapture::kCapturing);
      EXPECT_EQ(boxes(), 0u);
    }
    cap.Close();
    while (PeekMessage(&*m, owner_, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST_F(Capture, TheAnalyzersFormPostsItsOwnMessageAndTheDrainHandsWaitingBuffersBack) {
  use({{"Line In", kAllFormats, 2, "sine 1000 0.5", ""}});
  CWaveInCapture cap(4096, CWaveInCapture::Delivery::kCallback);
  ASSERT_EQ(cap.Start(owner_), 0);
  EXPECT_EQ(cap.DeliveryMessage(), WM_USER + 101u);
  ASSERT_TRUE(cap.m_pHeaders[0]);
  EXPECT_EQ(cap.m_pHeaders[0]->dwBufferLength, 4096u);
  const uint64_t one = ms_for(4096, 44100);  // 2,048 frames

  // The owner was slow: both buffers wait. The first is copied, the other handed straight
  // back; nothing goes to the window as MM_WIM_DATA.
  clock_->advance(2 * one);
  auto m = next(WM_USER + 101);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->wParam, 0u);
  EXPECT_EQ(header_of(*m), cap.m_pHeaders[0]);
  ASSERT_TRUE(next(WM_USER + 101) ? true : false);  // make sure the second has come...
  PostMessage(owner_, WM_USER + 101, 0,
              reinterpret_cast<LPARAM>(cap.m_pHeaders[1]));  // ...and put it back
  // A forged delivery (any program may post to a window) names no buffer of ours.
  PostMessage(owner_, WM_USER + 101, 0, 0x1234);
  std::vector<BYTE> dest(4097, 7);
  EXPECT_EQ(cap.Receive(owner_, header_of(*m), dest.data()), 4096u);
  EXPECT_EQ(dest[4096], 7);  // the analyzer's buffers are 4,096 bytes
  cap.DrainWaiting(owner_);
  EXPECT_FALSE(waiting(WM_USER + 101));
  EXPECT_FALSE(waiting(MM_WIM_DATA));
  EXPECT_TRUE(cap.m_pHeaders[1]->dwFlags & WHDR_INQUEUE);
  EXPECT_EQ(cap.Receive(owner_, reinterpret_cast<WAVEHDR*>(0x1234), dest.data()), 0u);

  // Both buffers keep coming, in turn.
  for (int i : {0, 1}) {
    m = next_after_steps(WM_USER + 101, one);
    ASSERT_TRUE(m);
    EXPECT_EQ(header_of(*m), cap.m_pHeaders[i]);
    EXPECT_EQ(cap.Receive(owner_, header_of(*m), dest.data()), 4096u);
  }
  EXPECT_EQ(cap.m_nState, CWaveInCapture::kCapturing);
  EXPECT_EQ(boxes(), 0u);
}

}  // namespace
