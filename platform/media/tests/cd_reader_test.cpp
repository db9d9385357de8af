#include "../src/cd_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testkit/discs.h"
#include "testkit/home.h"

namespace media = platform::media;
namespace fs = std::filesystem;

namespace {

// A cue/bin image read through libcdio gives the table of contents the simulated drive
// gives for the same disc, and its audio sectors bit for bit (reads across a track's end
// and at the lead-out included, the first track of a disc shorter than the drive's cache
// too).
TEST(CdReader, ImageGivesTheSimulatedTableOfContentsAndItsSound) {
  const fs::path dir = testkit::make_temp_dir();
  const fs::path folder = testkit::cd_image(dir / "cd", {2.0, 1.5, 1.0});
  const auto simulated = media::read_fixture(folder);
  ASSERT_TRUE(simulated);
  std::string why;
  auto reader = media::detail::CdReader::open((folder / "disc.cue").string(), &why);
  ASSERT_TRUE(reader) << why;
  const auto& toc = reader->descriptor();
  ASSERT_EQ(toc.tracks.size(), simulated->tracks.size());
  for (size_t i = 0; i < toc.tracks.size(); ++i) {
    EXPECT_EQ(toc.tracks[i].track, simulated->tracks[i].track);
    EXPECT_EQ(toc.tracks[i].start, simulated->tracks[i].start);
    EXPECT_TRUE(toc.tracks[i].audio);
  }
  EXPECT_EQ(toc.leadout, simulated->leadout);
  EXPECT_EQ(toc.kind, media::DiscKind::Audio);

  // Each track read from its start by a reader of its own (as a play reads it): the
  // corrector's timing reads fall beyond the end of so short a disc.
  for (int track = 1; track <= 3; ++track) {
    SCOPED_TRACE(track);
    auto fresh = media::detail::CdReader::open((folder / "disc.cue").string(), &why);
    ASSERT_TRUE(fresh) << why;
    const std::vector<uint8_t> sound = testkit::cd_image_track(folder, track);
    const int sectors = static_cast<int>(*simulated->track_length(track));
    ASSERT_EQ(sound.size(), size_t(sectors) * media::detail::kAudioSectorBytes);
    std::vector<uint8_t> got(sound.size());
    const uint32_t start = *simulated->track_start(track);
    int done = 0;
    while (done < sectors) {
      const int n = fresh->read_audio(start + done, std::min(40, sectors - done),
                                      got.data() + size_t(done) * media::detail::kAudioSectorBytes);
      ASSERT_GT(n, 0);
      done += n;
    }
    EXPECT_TRUE(got == sound);
  }
  // At the lead-out there is nothing more; before the first track there is no audio.
  std::vector<uint8_t> one(media::detail::kAudioSectorBytes * 2);
  EXPECT_EQ(reader->read_audio(toc.leadout - 1, 2, one.data()), 1);
  EXPECT_EQ(reader->read_audio(toc.leadout, 1, one.data()), 0);
  EXPECT_EQ(reader->read_audio(0, 1, one.data()), -1);
}

// A medium that stops being readable under the reader (an image cut short here; a disc
// taken out or scratched beyond repair in a drive) ends the reads with -1, at the latest
// where the sound stops, instead of the corrector retrying for ever or patching in silence.
TEST(CdReader, SectorsThatCannotBeReadAnyMoreAreAnError) {
  const fs::path dir = testkit::make_temp_dir();
  const fs::path folder = testkit::cd_image(dir / "cd", {2.0, 1.5, 1.0});
  std::string why;
  auto reader = media::detail::CdReader::open((folder / "disc.cue").string(), &why);
  ASSERT_TRUE(reader) << why;
  const auto& toc = reader->descriptor();
  const uint32_t start = toc.tracks[1].start, cut = start + 20;
  fs::resize_file(folder / "disc.bin",
                  uintmax_t{cut - media::kLeadInFrames} * media::detail::kAudioSectorBytes);
  std::vector<uint8_t> buf(size_t{10} * media::detail::kAudioSectorBytes);
  uint32_t at = start;
  int n = 0;
  while ((n = reader->read_audio(at, 10, buf.data())) > 0) at += static_cast<uint32_t>(n);
  EXPECT_EQ(n, -1);
  EXPECT_LE(at, cut);
  EXPECT_EQ(reader->read_audio(start, 1, buf.data()), -1);
}

// A real drive with an audio CD in it: its table of contents reads, and its second track
// reads to its end. CI machines have no drive, so there this test is skipped.
TEST(CdReader, RealDriveGivesItsTableOfContentsAndTrack2) {
  const char* device = "/dev/sr0";
  std::error_code ec;
  if (!fs::exists(device, ec))
    GTEST_SKIP() << "no optical drive at " << device << " (as on CI machines)";
  std::string why;
  auto reader = media::detail::CdReader::open(device, &why);
  if (!reader) GTEST_SKIP() << "no readable disc in " << device << ": " << why;
  const auto& toc = reader->descriptor();
  if (toc.tracks.size() < 2 || !toc.tracks[1].audio)
    GTEST_SKIP() << "the disc in " << device << " has no audio track 2";
  EXPECT_EQ(toc.tracks.front().track, 1);
  for (size_t i = 1; i < toc.tracks.size(); ++i)
    EXPECT_GT(toc.tracks[i].start, toc.tracks[i - 1].start);
  EXPECT_GT(toc.leadout, toc.tracks.back().start);
  const uint32_t start = *toc.track_start(2), length = *toc.track_length(2);
  std::vector<uint8_t> buf(size_t{75} * media::detail::kAudioSectorBytes);
  uint32_t done = 0;
  while (done < length) {
    const int n = reader->read_audio(
        start + done, static_cast<int>(std::min<uint32_t>(75, length - done)), buf.data());
    ASSERT_GT(n, 0) << "at sector " << done << " of track 2";
    done += static_cast<uint32_t>(n);
  }
  EXPECT_EQ(done, length);
}

TEST(CdReader, NoDiscOrDamagedImageIsRefusedWithAReason) {
  const fs::path dir = testkit::make_temp_dir();
  std::string why;
  EXPECT_FALSE(media::detail::CdReader::open((dir / "missing.cue").string(), &why));
  EXPECT_FALSE(why.empty());
  { std::ofstream(dir / "bad.cue") << "FILE \"nothing.bin\" BINARY\n  TRACK 01 AUDIO\n"; }
  why.clear();
  EXPECT_FALSE(media::detail::CdReader::open((dir / "bad.cue").string(), &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
