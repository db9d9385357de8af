#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "filters/picture_enhance.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "testkit/media_files.h"
#include "video/MovieLayout.h"
#include "video/MoviePlayers.h"

namespace {

using testkit::media::quicktime;
using testkit::media::write_file;

class QuickTimeMovie : public ::testing::Test {
 protected:
  testkit::TempHome home_;
  platform::ScopedVirtualClock clock_;
  // Declared last so that it is destroyed first, while the clock and the folder holding its file
  // still exist.
  CQuickTimeMovie movie_;
};

}  // namespace

TEST_F(QuickTimeMovie, OpensAMovieWithItsBoxAndRunsItsTimeOnTheClock) {
  // 30 s at a time scale of 600, the media data before the header
  const auto path =
      write_file(home_.path() / "clip.QT", quicktime(600, 18000, 320, 240, true, 5000));
  ASSERT_EQ(movie_.Open(path.c_str()), 1);
  QtRect box;
  movie_.GetMovieBox(&box);
  // The box is compared in the order top, left, bottom, right, so a 320 by 240 picture reads 0, 0,
  // 240, 320.
  const std::array<int, 4> sides{box.top, box.left, box.bottom, box.right};
  EXPECT_EQ(sides, (std::array{0, 0, 240, 320}));
  // 18000 units at 600 per second make 30 seconds.
  EXPECT_DOUBLE_EQ(movie_.GetDuration(), 30.0);
  EXPECT_EQ(movie_.GetStatus(), 2u);

  movie_.Play();
  clock_->advance(5000);
  EXPECT_EQ(movie_.GetStatus(), 1u);
  EXPECT_DOUBLE_EQ(movie_.GetCurrentTime(), 5.0);
  movie_.Pause();
  // Time that passes during a pause must not count: the position stays at 5 seconds although the
  // clock now stands at 8.
  clock_->advance(3000);
  EXPECT_EQ(movie_.GetStatus(), 3u);
  EXPECT_DOUBLE_EQ(movie_.GetCurrentTime(), 5.0);

  movie_.GoToTime(12.9);  // whole seconds only
  EXPECT_DOUBLE_EQ(movie_.GetCurrentTime(), 12.0);
  EXPECT_EQ(movie_.GetStatus(), 3u);
  movie_.Stop();
  EXPECT_EQ(movie_.GetStatus(), 2u);

  movie_.Play();
  // Sixty seconds overrun the 30 second movie, so the position must be held at its length.
  clock_->advance(60000);
  EXPECT_DOUBLE_EQ(movie_.GetCurrentTime(), 30.0);
  EXPECT_EQ(movie_.GetStatus(), 4u);  // at the end, though never told to stop
  movie_.Play();                      // again from the start
  clock_->advance(1000);
  EXPECT_DOUBLE_EQ(movie_.GetCurrentTime(), 1.0);

  movie_.Close();
  EXPECT_FALSE(movie_.IsLoaded());
  EXPECT_EQ(movie_.Path(), "");
}

TEST_F(QuickTimeMovie, RefusesWhatIsNotAMovieAndKeepsNothingLoaded) {
  auto cut = quicktime(600, 18000, 320, 240);
  cut.resize(cut.size() - 40);  // the "moov" box claims more than the file holds
  struct Case {
    const char* name;
    testkit::media::Bytes bytes;
  };
  // The last two cases have a readable shape but impossible numbers: a time scale of 0 gives no
  // length in seconds, and a box size of 4 is less than the eight bytes its own size and type
  // take.
  const Case cases[] = {
      {"cut.mov", cut},
      {"empty.mov", {}},
      {"text.mov", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
      {"no_scale.mov", quicktime(0, 18000, 320, 240)},
      {"bad_size.mov", {0, 0, 0, 4, 'm', 'o', 'o', 'v'}},
  };
  // The same object takes each file without a Close in between, so a refusal must also leave it
  // fit for the next Open.
  for (const auto& c : cases) {
    EXPECT_EQ(movie_.Open(write_file(home_.path() / c.name, c.bytes).c_str()), 0) << c.name;
    EXPECT_FALSE(movie_.IsLoaded()) << c.name;
  }
  EXPECT_EQ(movie_.Open(""), 0);
  EXPECT_EQ(movie_.Open((home_.path() / "missing.mov").c_str()), 0);
  // a movie without a visual track opens with an empty box
  ASSERT_EQ(
      movie_.Open(write_file(home_.path() / "sound.mov", quicktime(1000, 4000, 0, 0)).c_str()), 1);
  QtRect box;
  movie_.GetMovieBox(&box);
  EXPECT_EQ(box.right - box.left, 0);
}

namespace {

// Records what the enhancement filter is handed.
class RecordingEnhance : public IPictureEnhance {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, because the test keeps this object on its stack.
  ULONG Release() override { return --refs; }
  HRESULT GetParameters(int*, int*, int*, int*, int*, int*, int*, int*, int*) override {
    return E_NOTIMPL;
  }
  HRESULT SetParameters(int a, int b, int c, int d, int e, int f, int g, int h, int i) override {
    calls.push_back({a, b, c, d, e, f, g, h, i});
    return S_OK;
  }
  ULONG refs = 1;
  std::vector<std::array<int, 9>> calls;
};

}  // namespace

TEST(MovieFilterGraph, PictureSettingsGoToTheEnhancementFilterWithTheirDefaults) {
  testkit::TempHome home;
  RecordingEnhance enhance;
  {
    CMovieFilterGraph graph;
    graph.ApplyPictureSettings();  // no filter: nothing happens
    EXPECT_EQ(graph.InsertPictureFilters(), 0);
    EXPECT_EQ(graph.StopGraph(), -1);  // no graph
    // The graph gives back one reference when it is destroyed, so one is added for it here; the
    // count then returns to the test's own 1.
    enhance.AddRef();
    graph.m_pEnhance = &enhance;
    graph.ApplyPictureSettings();
    // The values are written between two calls on the same graph, which shows that the settings
    // are read again at each call.
    auto key = platform::registry::Key::create(HKEY_CURRENT_USER, moviepane::kBarKey);
    key.set_dword("AdjustImagePicture", 4);
    key.set_dword("AdjustImageHue", 0);
    key.set_dword("AdjustImageGamma", 15);
    key.set_dword("AdjustImageSharpness", 2);
    graph.ApplyPictureSettings();
  }
  // The call made before a filter was set must leave no record, hence two entries and not three.
  // The assertion also guards the indexing below.
  ASSERT_EQ(enhance.calls.size(), 2u);
  EXPECT_EQ(enhance.calls[0], (std::array{256, 0, 128, 180, 0, 0, 0, 1, 0}));
  // Against the defaults, the first value drops from 256 to 192, the fourth from 180 to 156, and
  // the fifth and sixth rise from 0 to 96 and 120; the others stay.
  EXPECT_EQ(enhance.calls[1], (std::array{192, 0, 128, 156, 96, 120, 0, 1, 0}));
  EXPECT_EQ(enhance.refs, 1u);  // the player let its reference go with the graph
}

TEST(MovieFilterGraph, PlaysAFileStopsOnItsFrameAndReportsTheEnd) {
  platform::ScopedVirtualClock clock;
  const auto dir = testkit::make_temp_dir();
  ASSERT_TRUE(testkit::make_media_file(dir, {"clip.mpg", 2.0, true}))
      << "ffmpeg could not make the file";
  {
    CMovieFilterGraph graph;
    ASSERT_TRUE(graph.SetDeviceType("movie"));
    ASSERT_TRUE(graph.Open((dir / "clip.mpg").c_str()));
    EXPECT_EQ(graph.m_hGraphEvent, 0) << "the movie window never waits for graph events";
    DWORD status = 0, position = 0, length = 0;
    ASSERT_TRUE(graph.GetLength(&length));
    EXPECT_EQ(length, CMciDevice::PackSeconds(2));

    ASSERT_TRUE(graph.Play());
    clock->advance(1200);
    ASSERT_TRUE(graph.GetStatus(&status));
    EXPECT_EQ(status, 1u);
    ASSERT_TRUE(graph.Stop());
    ASSERT_TRUE(graph.GetStatus(&status));
    EXPECT_EQ(status, 2u);
    ASSERT_TRUE(graph.GetPosition(&position));
    // The stop came 1.2 seconds in, and the position is expected as one whole packed second.
    EXPECT_EQ(position, CMciDevice::PackSeconds(1)) << "stopping keeps the place it stopped at";

    ASSERT_TRUE(graph.Play());
    // Play goes on from the place of the stop, so 3 more seconds pass the end of the 2 second
    // clip.
    clock->advance(3000);
    ASSERT_TRUE(graph.GetStatus(&status));
    EXPECT_EQ(status, 4u);
    ASSERT_TRUE(graph.Close());
  }
  // Removed only after the graph's scope has closed, so the graph no longer exists when its file
  // is deleted.
  std::filesystem::remove_all(dir);
}
