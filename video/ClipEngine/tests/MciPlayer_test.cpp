// The MCI player over the platform's "MPEGVideo" device, on the virtual clock.
#include "video/DgvMci.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/controls/message_box.h"
#include "platform/media/mci.h"
#include "platform/media/notify.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace fs = std::filesystem;

namespace {

// Drives a real MCI device on a generated two-second clip, with playback time moved by hand
// through the virtual clock. Completion notices come from the device's own thread in real time, so
// the sink stores them in `notices` under `mu`, and a test calls WaitNotices after advancing the
// clock to the end of the clip.
class VcdMciPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp at once and gtest skips the test body, but TearDown still
    // runs, so its steps must work even when no sink was set.
    ASSERT_TRUE(testkit::make_media_file(dir, {"clip.mpg", 2.0, true}))
        << "ffmpeg could not make the file";
    platform::media::set_notify_sink(
        [this](platform::media::WindowHandle w, UINT m, WPARAM wp, LPARAM lp) {
          std::lock_guard<std::mutex> lock(mu);
          if (m == MM_MCINOTIFY) notices.push_back({w, wp, lp});
        });
    platform::ui::clear_message_box_calls();
  }
  void TearDown() override {
    // The sink captures `this`, so it is removed before the fixture goes, and before the devices
    // close so that a late notice finds no receiver. The folder goes last, when no device holds
    // the clip open.
    platform::media::set_notify_sink({});
    platform::media::close_all_mci_devices();
    fs::remove_all(dir);
  }
  // The device's alarm thread notifies on its own: waits (real time) for n notices.
  size_t WaitNotices(size_t n) {
    // Gives up after 5000 sleeps of 1 ms and returns the count so far, so a missing notice fails
    // the caller's comparison instead of hanging the test.
    for (int i = 0; i < 5000; ++i) {
      {
        // The inner scope frees the mutex before the sleep; otherwise the sink could hardly get in
        // to add the notice being awaited.
        std::lock_guard<std::mutex> lock(mu);
        if (notices.size() >= n) return notices.size();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> lock(mu);
    return notices.size();
  }
  struct Notice {
    platform::media::WindowHandle window;
    WPARAM wparam;
    LPARAM lparam;
  };
  platform::ScopedVirtualClock clock;
  fs::path dir = testkit::make_temp_dir();
  // Built from `dir`, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string clip = (dir / "clip.mpg").string();
  std::mutex mu;
  std::vector<Notice> notices;
};

TEST_F(VcdMciPlayer, PlaysThroughTheMpegDeviceAndNotifies) {
  CDgvMci player(DwordToHandle(0x55));
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  const WORD id = player.GetMciDeviceId();
  EXPECT_NE(id, 0xFFFF);
  const long length = player.GetStreamLengthInMilliSec();
  EXPECT_NEAR(length, 2000, 50);
  ASSERT_EQ(player.Play(500, 0), 1);
  unsigned mode = 0;
  ASSERT_EQ(player.GetStatusMode(&mode), 1);
  EXPECT_EQ(mode, 526u);
  clock->advance(1000);
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 1500);
  // Play started at 500 and 1000 ms have passed, so the position is 1500. Advancing by the
  // measured length less 1500 lands exactly on the end, even when the clip is not precisely 2000
  // ms long.
  clock->advance(length - 1500);
  ASSERT_EQ(WaitNotices(1), 1u);
  EXPECT_EQ(notices[0].window, 0x55u);
  EXPECT_EQ(notices[0].wparam, WPARAM(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(notices[0].lparam, LPARAM(id));
  // Pause and resume (waiting for the resume, as option 0x400 asks).
  int out = -1;
  ASSERT_EQ(player.Seek(0, &out), 1);
  ASSERT_EQ(player.Play(0, 0), 1);
  clock->advance(300);
  ASSERT_EQ(player.Pause(), 1);
  player.GetStatusMode(&mode);
  EXPECT_EQ(mode, 529u);
  // Three seconds is longer than the whole clip, so a pause that let time run on could not still
  // report 300.
  clock->advance(3000);
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 300);
  ASSERT_EQ(player.Resume(), 1);
  player.GetStatusMode(&mode);
  EXPECT_EQ(mode, 526u);
  EXPECT_EQ(player.Seek(1000, &out), 1);
  // `out` started as -1, so a 0 here shows that Seek wrote to it.
  EXPECT_EQ(out, 0);
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 1000);
  player.SetAuSel(0);
  EXPECT_EQ(player.GetAuSel(), 2);
  EXPECT_EQ(player.SetVideoResolution(226), 1) << "the driver's own commands are quietly refused";
  EXPECT_TRUE(platform::ui::message_box_calls().empty());
  EXPECT_EQ(player.Close(), 1);
  EXPECT_EQ(player.Close(), 0);
}

TEST_F(VcdMciPlayer, ErrorsShowABoxUnlessTheOptionSilencesThem) {
  CDgvMci player(nullptr);
  const std::string missing = (dir / "none.mpg").string();
  EXPECT_EQ(player.OpenStream(missing.c_str(), "MPEGVideo", 0x400), 0);
  auto calls = platform::ui::message_box_calls();
  ASSERT_EQ(calls.size(), 1u);
  // rfind with start position 0 can match only at the beginning, which makes this a "starts with"
  // check.
  EXPECT_EQ(calls[0].text.rfind("(MCI_ERROR = ", 0), 0u) << calls[0].text;
  EXPECT_NE(calls[0].text.find(") [Open] "), std::string::npos) << calls[0].text;
  EXPECT_EQ(calls[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
  platform::ui::clear_message_box_calls();
  // The same open fails again, but the added 0x800 bit suppresses the box; the calls cleared just
  // above must therefore still be empty at the end.
  EXPECT_EQ(player.OpenStream(missing.c_str(), "MPEGVideo", 0x400 | 0x800), 0);
  EXPECT_EQ(player.Play(0, 0), 0) << "nothing open";
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), -1);
  EXPECT_TRUE(platform::ui::message_box_calls().empty());
}

TEST_F(VcdMciPlayer, AnMpegAudioItemKeepsThePictureDeviceOpen) {
  const std::string tone = (dir / "tone.mpa").string();
  testkit::media::write_file(tone, testkit::media::mpeg_audio_frames(2, 8, 0, 100));
  CDgvMci player(nullptr);
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  const WORD video = player.GetMciDeviceId();
  // Checking the file comes before opening it: the answer 1 marks an audio item, and the open that
  // follows then keeps the picture device instead of replacing it.
  ASSERT_EQ(player.CheckMpegAudio(tone), 1);
  ASSERT_EQ(player.OpenStream(tone.c_str(), "MPEGVideo", 0x400), 1);
  EXPECT_EQ(CDgvMci::KeptDevice(), video);
  EXPECT_NE(player.GetMciDeviceId(), video);
  EXPECT_EQ(player.DgvWindow(nullptr), 0) << "an audio item has no window";
  // A video item again: the kept device goes.
  ASSERT_EQ(player.CheckMpegAudio(clip), 0);
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  EXPECT_EQ(CDgvMci::KeptDevice(), 0xFFFF);
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_MODE;
  // mciSendCommandA returns 0 on success, so a nonzero result for the old id shows that the device
  // was really closed and not just forgotten by KeptDevice.
  EXPECT_NE(mciSendCommandA(video, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&st)),
            0u)
      << "closed";
}

}  // namespace
