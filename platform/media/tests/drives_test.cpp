#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/media/drives.h"
#include "platform/media/notify.h"
#include "platform/paths.h"
#include "testkit/discs.h"
#include "testkit/home.h"

namespace media = platform::media;
namespace fs = std::filesystem;

namespace {

struct ChangeLog {
  ChangeLog() {
    media::set_device_change_sink([this](const media::DeviceChange& c) { changes.push_back(c); });
  }
  ~ChangeLog() { media::set_device_change_sink(nullptr); }
  std::vector<media::DeviceChange> changes;
};

}  // namespace

TEST(DiscDescriptor, RoundTripsEveryField) {
  testkit::DiscFixture f(testkit::make_temp_dir() / "cd", media::DiscKind::CdExtra);
  f.audio_tracks({60, 30.5}).session_gap().data_track(20).media_key("KEY 0042").cdtext({0x80, 0x00, 0xFF, 0x7F});
  f.identity("KOVA", "CD-ROM X1", "1.0a").lengths_to_end();
  const fs::path folder = f.write();
  std::string error;
  auto d = media::read_fixture(folder, &error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->kind, media::DiscKind::CdExtra);
  ASSERT_EQ(d->tracks.size(), 3u);
  EXPECT_EQ(d->tracks[0].start, 150u);
  EXPECT_EQ(d->tracks[1].start, 150u + 4500u);
  EXPECT_FALSE(d->tracks[2].audio);
  EXPECT_EQ(d->tracks[2].start, 150u + 4500u + 2288u + 11400u);  // 30.5 s = 2287.5 -> 2288 frames
  EXPECT_EQ(*d->track_length(2), 2288u + 11400u);
  EXPECT_EQ(d->leadout, d->tracks[2].start + 1500u);
  EXPECT_EQ(d->cdtext, (std::vector<uint8_t>{0x80, 0x00, 0xFF, 0x7F}));
  EXPECT_EQ(d->media_key, "KEY 0042");
  EXPECT_EQ(d->product, "CD-ROM X1");
  EXPECT_TRUE(d->lengths_to_end);
  EXPECT_EQ(d->track_at(150), 1);
  EXPECT_EQ(d->track_at(4650), 2);
  EXPECT_EQ(d->track_at(d->leadout), 3);
}

TEST(DiscDescriptor, RefusesMalformedText) {
  const char* cases[] = {
      "",                                                        // no kind
      "kind vinyl\n",                                            // unknown kind
      "kind audio\n",                                            // a CD without tracks
      "kind audio\ntrack 1 audio 150\n",                         // no lead-out
      "kind audio\ntrack 1 audio 150\nleadout 100\n",            // lead-out before the track
      "kind audio\ntrack 2 audio 150\ntrack 1 audio 300\nleadout 900\n",  // order
      "kind audio\ntrack 1 audio 150\ntrack 2 audio 150\nleadout 900\n",  // same start
      "kind audio\ntrack 1 audio 150\ntrack 3 audio 300\nleadout 900\n",  // skipped number
      "kind audio\ntrack 100 audio 150\nleadout 900\n",          // track number
      "kind audio\ntrack 1 audio -5\nleadout 900\n",             // negative
      "kind audio\ntrack 1 audio 99999999999\nleadout 900\n",    // overflow
      "kind audio\ntrack 1 audio 150 extra\nleadout 900\n",      // trailing words
      "kind audio\ntrack 1 video 150\nleadout 900\n",            // track type
      "kind audio\ntrack 1 audio 150\nleadout 900\ncdtext 8G\n",  // bad hex
      "kind audio\ntrack 1 audio 150\nleadout 900\ncdtext 800\n",  // odd hex
      "kind audio\ntrack 1 audio 150\nleadout 900\nbogus 1\n",   // unknown keyword
      "kind audio\ntrack 1 audio 150\nleadout 900\nquirk other\n",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(media::parse_descriptor(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  EXPECT_TRUE(media::parse_descriptor("# comment\r\n\r\nkind dvd\r\n"));
  EXPECT_FALSE(media::parse_descriptor(std::string(2 << 20, '#')));
}

TEST(OpticalDrive, InsertAndEjectRaiseDeviceChangeAndMoveTheDriveLetter) {
  ChangeLog log;
  const fs::path base = testkit::make_temp_dir();
  const fs::path cd = testkit::data_disc(base / "data", {{"AUTORUN.INF", "[autorun]\r\n"}, {"DIR/A.TXT", "a"}});

  EXPECT_EQ(media::drive_type("D:\\"), media::DRIVE_NO_ROOT_DIR);
  ASSERT_TRUE(media::add_optical_drive('d'));
  EXPECT_EQ(media::drive_type("D:\\"), media::DRIVE_CDROM);
  EXPECT_EQ(media::drive_type("d:"), media::DRIVE_CDROM);
  EXPECT_EQ(media::optical_drives(), std::vector<char>{'D'});
  EXPECT_EQ(media::disc_in('D'), nullptr);
  EXPECT_FALSE(platform::path::to_native("D:\\AUTORUN.INF").has_value() &&
               fs::exists(*platform::path::to_native("D:\\AUTORUN.INF")));
  EXPECT_TRUE(media::eject_disc('D'));  // nothing in it: no notice
  EXPECT_TRUE(log.changes.empty());

  const uint64_t serial = media::media_serial('D');
  ASSERT_TRUE(media::insert_disc('D', cd));
  ASSERT_EQ(log.changes.size(), 1u);
  EXPECT_EQ(log.changes[0].event, media::DBT_DEVICEARRIVAL);
  EXPECT_EQ(log.changes[0].unitmask, 1u << 3);
  EXPECT_EQ(log.changes[0].flags, media::DBTF_MEDIA);
  EXPECT_NE(media::media_serial('D'), serial);
  auto native = platform::path::to_native("D:\\dir\\a.txt");
  ASSERT_TRUE(native);
  EXPECT_TRUE(fs::exists(*native));
  auto disc = media::disc_in('D');
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->descriptor().kind, media::DiscKind::Data);

  ASSERT_TRUE(media::eject_disc('D'));
  ASSERT_EQ(log.changes.size(), 2u);
  EXPECT_EQ(log.changes[1].event, media::DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(media::disc_in('D'), nullptr);
  EXPECT_FALSE(fs::exists(*platform::path::to_native("D:\\DIR\\A.TXT")));
  EXPECT_EQ(media::drive_type("D:\\"), media::DRIVE_CDROM);
}

TEST(OpticalDrive, RefusesBadFixturesAndNonOpticalDrives) {
  const fs::path base = testkit::make_temp_dir();
  const fs::path cd = testkit::audio_cd(base / "cd", {10, 20});
  EXPECT_FALSE(media::insert_disc('E', cd));  // E: is no optical drive
  ASSERT_TRUE(media::add_optical_drive('E'));
  fs::create_directories(base / "broken");
  std::ofstream(base / "broken" / "disc.info") << "kind audio\ntrack 1 audio 150\n";
  EXPECT_FALSE(media::insert_disc('E', base / "broken"));
  EXPECT_FALSE(media::insert_disc('E', base / "missing"));
  EXPECT_EQ(media::disc_in('E'), nullptr);
  EXPECT_TRUE(media::insert_disc('E', cd));
  // A second insert replaces the disc (eject, then arrival).
  ChangeLog log;
  EXPECT_TRUE(media::insert_disc('E', testkit::dvd_video(base / "dvd")));
  ASSERT_EQ(log.changes.size(), 2u);
  EXPECT_EQ(log.changes[0].event, media::DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(log.changes[1].event, media::DBT_DEVICEARRIVAL);
  EXPECT_TRUE(fs::exists(*platform::path::to_native("E:\\VIDEO_TS\\VIDEO_TS.IFO")));
  EXPECT_TRUE(media::remove_optical_drive('E'));
  EXPECT_EQ(media::drive_type("E:\\"), media::DRIVE_NO_ROOT_DIR);
}

TEST(DiscFixtures, VideoCdAndCdExtraTrees) {
  const fs::path base = testkit::make_temp_dir();
  auto vcd = media::read_fixture(testkit::video_cd(base / "vcd", {30, 40}));
  ASSERT_TRUE(vcd);
  EXPECT_EQ(vcd->kind, media::DiscKind::VideoCd);
  EXPECT_EQ(vcd->tracks.size(), 3u);
  EXPECT_TRUE(fs::exists(base / "vcd" / "root" / "MPEGAV" / "AVSEQ02.DAT"));
  EXPECT_EQ(fs::file_size(base / "vcd" / "root" / "VCD" / "INFO.VCD"), 2048u);
  auto extra = media::read_fixture(testkit::cd_extra(base / "extra", {60, 60}, {{"CDPLUS/INFO.CDP", "x"}}));
  ASSERT_TRUE(extra);
  EXPECT_TRUE(extra->tracks[0].audio);
  EXPECT_FALSE(extra->tracks.back().audio);
}
