// The bar plays through the real players to ALSA's file device (real ALSA code over its
// null device, no sound card): a WAVE file, an MPEG file in the movie window and a CD
// image in drive D: play to their end, and the file holds their sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "LinkMessages.h"
#include "OrvexDlg.h"
#include "PackedTime.h"
#include "common/RegistryKey.h"
#include "platform/com/com.h"
#include "platform/com/server.h"
#include "platform/controls/message_box.h"
#include "platform/kernel.h"
#include "platform/media/drives.h"
#include "platform/media/sound_settings.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"
#include "program.h"
#include "testkit/discs.h"
#include "testkit/generated_media.h"

using namespace orvex;
namespace fs = std::filesystem;

namespace {

// Bytes a second of the sound the generated files and the disc image hold: 16-bit mono at
// 8 kHz (WAVE), 16-bit mono at 44.1 kHz (the MPEG file's audio), 16-bit stereo at 44.1 kHz.
constexpr double kWave = 8000 * 2, kMpegAudio = 44100 * 2, kCd = 44100 * 4;

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes.push_back(call.text);
      return IDOK;
    });
    dir = testkit::make_temp_dir("orvex-play");
    played = dir / "played.raw";
    platform::media::sound::Settings s;
    s.backend = platform::media::sound::Backend::Alsa;
    s.alsa.config = "pcm.out { type file slave.pcm { type null } file \"" + played.string() +
                    "\" format raw }\n";
    s.alsa.playback = "out";
    s.alsa.capture = "out";
    s.alsa.mixer = "none";
    platform::media::sound::write_settings(s);
    ASSERT_TRUE(platform::path::set_drive('M', dir));
    dlg = std::make_unique<COrvexDlg>();
    ASSERT_TRUE(dlg->Create(nullptr));
    // The bar's own start command (the configured drive, loaded without playing) first.
    bartest::Pump();
  }
  void TearDown() override {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }

  void Load(const char* name, int kind, const CString& path, int track, int span, DWORD length) {
    dlg->m_queue.Add(new CPlayItem(name, kind, path, track, span, length, length, "", ""));
  }
  // Plays the queue from its start and lets the bar run until it has finished: stopped at
  // the queue's end, or idle when the disc went on past the queue's last track.
  // `watch` looks at the bar between messages.
  void PlayToTheEnd(const std::function<void()>& watch = [] {}) {
    dlg->m_pNotifier->SetPlayState(kStateStopped);
    dlg->Play(0);
    ASSERT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying) << (boxes.empty() ? "" : boxes[0]);
    ASSERT_TRUE(bartest::PumpUntil(
        [&] {
          watch();
          const int state = dlg->m_pNotifier->m_nPlayState;
          return state == kStateStopped || state == kStateIdle;
        },
        30));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  // Seconds of sound in the file, at the source's bytes a second.
  double PlayedSeconds(double bytesPerSecond) const {
    std::error_code ec;
    return static_cast<double>(fs::file_size(played, ec)) / bytesPerSecond;
  }
  bool Sounded() const {
    std::ifstream in(played, std::ios::binary);
    char c;
    while (in.get(c))
      if (c != 0) return true;
    return false;
  }

  fs::path dir, played;
  std::unique_ptr<COrvexDlg> dlg;
  std::vector<std::string> boxes;
};

TEST_F(Playback, AWaveFilePlaysToItsEnd) {
  ASSERT_TRUE(testkit::make_media_file(dir, {"tone.wav", 1.0, false}));
  Load("tone", 0, "M:\\tone.wav", 0, 0, Pack(1, 0, 1, 0));
  PlayToTheEnd();
  EXPECT_TRUE(Sounded());
  EXPECT_GT(PlayedSeconds(kWave), 0.8);
}

// With the scope enabled, a WAVE file's graph gets the scope filter, which draws the sound's
// spectrum into the bar's analyzer area while it plays.
TEST_F(Playback, AWaveFileShowsItsSpectrumInTheAnalyzerArea) {
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libWaveGauge.so").string()),
            S_OK);
  CRegistryKey analyzer(kZentaroMaker, kZentaroFamily, "Analyzer");
  analyzer.WriteDword("EnableSpectrumAnalyzerDS", 1);
  dlg->m_engine.LoadAnalyzerSettings();
  dlg->SendMessage(WM_COMMAND, kCmdAnalyzerSpectrum, 0);
  HWND area = ::GetDlgItem(dlg->m_hWnd, kAnalyzerArea);
  ASSERT_TRUE(::IsWindowVisible(area));
  ASSERT_TRUE(testkit::make_media_file(dir, {"tone.wav", 1.0, false}));
  Load("tone", 0, "M:\\tone.wav", 0, 0, Pack(1, 0, 1, 0));
  // Pixels of the area of a colour other than its background's, at the most.
  size_t drawn = 0;
  PlayToTheEnd([&] {
    platform::gdi::Surface shot;
    if (!platform::ui::capture_window(area, shot) || shot.width == 0) return;
    const uint32_t back = shot.at(0, 0);
    size_t n = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) n += shot.at(x, y) != back;
    drawn = std::max(drawn, n);
  });
  EXPECT_TRUE(Sounded()) << "the sound went on through the scope";
  EXPECT_GT(drawn, 20u) << "the scope drew nothing in the area";
}

TEST_F(Playback, AnMpegFilePlaysInTheMovieWindow) {
  ASSERT_TRUE(testkit::make_media_file(dir, {"clip.mpg", 1.0, true}));
  Load("clip", 8193, "M:\\clip.mpg", 0, 0, 0);
  PlayToTheEnd();
  EXPECT_TRUE(dlg->m_engine.HasPane()) << "the movie window played it";
  EXPECT_TRUE(Sounded());
  EXPECT_GT(PlayedSeconds(kMpegAudio), 0.8);
}

// The slider's thumb dragged to the very end of a file and let go ends the file as its own
// end does: the next file plays (the first stayed paused where it was, the bar showing it as
// playing, before the bar answered the end notice).
TEST_F(Playback, TheSlidersThumbLetGoAtTheEndMovesOnToTheNextFile) {
  ASSERT_TRUE(testkit::make_media_file(dir, {"long.wav", 3.0, false}));
  ASSERT_TRUE(testkit::make_media_file(dir, {"next.wav", 1.0, false}));
  Load("long", 0, "M:\\long.wav", 0, 0, Pack(1, 0, 3, 0));
  Load("next", 0, "M:\\next.wav", 0, 0, Pack(1, 0, 1, 0));
  HWND slider = ::GetDlgItem(dlg->m_hWnd, kSlider);
  ASSERT_TRUE(slider);
  bool dragged = false;
  std::vector<CString> titles;
  PlayToTheEnd([&] {
    const CString& title = dlg->m_titleDisplay.GetTitle();
    if (titles.empty() || titles.back() != title) titles.push_back(title);
    if (dragged || title != "long" || !::IsWindowEnabled(slider) ||
        ::SendMessage(slider, TBM_GETRANGEMAX, 0, 0) != 3)
      return;
    // A press on the thumb, a drag far past the right end, the release.
    RECT thumb{}, whole{};
    ::SendMessage(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    ::GetClientRect(slider, &whole);
    const int y = (thumb.top + thumb.bottom) / 2;
    ::SendMessage(slider, WM_LBUTTONDOWN, MK_LBUTTON,
                  MAKELPARAM((thumb.left + thumb.right) / 2, y));
    ::SendMessage(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(whole.right + 40, y));
    ::SendMessage(slider, WM_LBUTTONUP, 0, MAKELPARAM(whole.right + 40, y));
    dragged = true;
  });
  ASSERT_TRUE(dragged) << "the first file never showed as playing";
  EXPECT_NE(std::find(titles.begin(), titles.end(), CString("next")), titles.end())
      << "the next file never played";
  // The sound device's file holds what the last file played: all of it.
  EXPECT_GT(PlayedSeconds(kWave), 0.8);
}

// A package's CD tracks each play once and in turn, though both the drive's end notice and
// the position tick see each track end.
TEST_F(Playback, APackagesCdTracksPlayEachOnceInTurn) {
  ASSERT_TRUE(platform::media::add_optical_drive('D'));
  ASSERT_TRUE(platform::media::insert_disc('D', testkit::cd_image(dir / "cd", {1.0, 1.0, 1.0})));
  for (int track = 1; track <= 3; ++track)
    Load(("Track " + std::to_string(track)).c_str(), 256, "D:", track, 0, Pack(track, 0, 1, 0));
  dlg->m_queue.m_nSource = 2;
  std::vector<int> order;
  PlayToTheEnd([&] {
    const int current = dlg->m_queue.GetCurrent();
    if (dlg->m_pNotifier->m_nPlayState == kStatePlaying &&
        (order.empty() || order.back() != current))
      order.push_back(current);
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// A CD item plays its own track (span 0) and the bar stops on its queue at the track's end, or
// on to the disc's end (span -1) with the queue following the disc.
TEST_F(Playback, ACdImagePlaysOneTrackOrOnToTheEnd) {
  ASSERT_TRUE(platform::media::add_optical_drive('D'));
  ASSERT_TRUE(platform::media::insert_disc('D', testkit::cd_image(dir / "cd", {1.0, 1.0})));
  Load("Track 1", 256, "D:", 1, 0, Pack(1, 0, 1, 0));
  PlayToTheEnd();
  const double one = PlayedSeconds(kCd);
  EXPECT_TRUE(Sounded());
  EXPECT_GT(one, 0.8);
  EXPECT_LT(one, 1.6);
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStateStopped);
  EXPECT_EQ(dlg->m_queue.GetCount(), 1) << "the queue is kept";

  dlg->ResetToIdle();
  fs::remove(played);
  Load("Track 1", 256, "D:", 1, -1, Pack(1, 0, 1, 0));
  Load("Track 2", 256, "D:", 2, -1, Pack(2, 0, 1, 0));
  std::vector<CString> titles;
  PlayToTheEnd([&] {
    const CString& title = dlg->m_titleDisplay.GetTitle();
    if (titles.empty() || titles.back() != title) titles.push_back(title);
  });
  EXPECT_GT(PlayedSeconds(kCd), 1.8);
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStateStopped);
  EXPECT_NE(std::find(titles.begin(), titles.end(), CString("Track 2")), titles.end())
      << "the queue followed the disc";
}

// The CD taken out of the bar's drive while its track plays: the bar stops and goes idle.
TEST_F(Playback, ACdTakenOutWhileItPlaysLeavesTheBarIdle) {
  ASSERT_TRUE(platform::media::add_optical_drive('D'));
  ASSERT_TRUE(platform::media::insert_disc('D', testkit::cd_image(dir / "cd", {3.0, 3.0})));
  dlg->m_strCdromDrive = "D:";
  Load("Track 1", 256, "D:", 1, -1, Pack(1, 0, 3, 0));
  Load("Track 2", 256, "D:", 2, -1, Pack(2, 0, 3, 0));
  dlg->m_pNotifier->SetPlayState(kStateStopped);
  dlg->Play(0);
  ASSERT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(platform::media::eject_disc('D'));
  EXPECT_TRUE(bartest::PumpUntil([&] { return dlg->m_pNotifier->m_nPlayState == kStateIdle; }, 20))
      << "play state " << dlg->m_pNotifier->m_nPlayState;
  EXPECT_EQ(dlg->m_queue.GetCount(), 0);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
