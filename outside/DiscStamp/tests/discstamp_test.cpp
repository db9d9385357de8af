// Disc kinds and media keys over simulated drives; the audio-CD key matches the key the
// launcher bar builds from a changer's table of contents.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "outside/DiscStamp.h"
#include "outside/disc_key.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/paths.h"
#include "testkit/discs.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
namespace media = platform::media;
using discstamp::TrackTime;

namespace {

TEST(DiscKey, BytesFromTheChangerRecord) {
  // First track 1, last 3, 13:47:20; tracks 4:05, 3:30, 6:12.
  discstamp::TocRecord record = {1, 3, 13, 47, 20, 0};
  std::vector<TrackTime> tracks = {{4, 5}, {3, 30}, {6, 12}};
  EXPECT_EQ(discstamp::key_text(discstamp::toc_key_bytes(record, tracks)),
            "030d2f140405031e060c000000000000");
  // Twelve tracks: only the first five enter the key.
  discstamp::TocRecord twelve = {1, 12, 50, 3, 7, 0};
  std::vector<TrackTime> many(12, TrackTime{3, 1});
  discstamp::KeyBytes k = discstamp::toc_key_bytes(twelve, many);
  EXPECT_EQ(discstamp::key_text(k), "0c320307030103010301030103010000");
  // The record is a string: a zero byte zeroes what follows it.
  discstamp::TocRecord zero_seconds = {1, 3, 44, 0, 17, 0};
  discstamp::KeyBytes z = discstamp::toc_key_bytes(zero_seconds, tracks);
  EXPECT_EQ(z[1], 44);
  EXPECT_EQ(z[2], 0);
  EXPECT_EQ(z[3], 0);
  EXPECT_EQ(z[4], 4);
}

class DiscStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(media::add_optical_drive('D'));
    media::eject_disc('D');
  }
  fs::path Dir(const char* name) { return base_ / name; }
  void Insert(const fs::path& fixture) { ASSERT_TRUE(media::insert_disc('D', fixture)); }
  CString KeyOfD() {
    CDiscStamp stamp;
    EXPECT_EQ(stamp.SetDrive("D:"), 1);
    CString key;
    EXPECT_EQ(stamp.GetMediaKeyStr(key), 1);
    return key;
  }
  fs::path base_ = testkit::make_temp_dir("discstamp");
};

// What a changer answers for a disc of these track lengths (seconds) starting at
// 00:02:00: the record (first, last, playing time) and whole minutes and seconds.
std::string ChangerKey(const std::vector<double>& seconds) {
  uint32_t total = 0;
  std::vector<TrackTime> times;
  for (double s : seconds) {
    auto f = static_cast<uint32_t>(std::llround(s * 75));
    total += f;
    times.push_back({static_cast<uint8_t>(f / 4500), static_cast<uint8_t>(f / 75 % 60)});
  }
  discstamp::TocRecord record = {1,
                                 static_cast<uint8_t>(seconds.size()),
                                 static_cast<uint8_t>(total / 4500),
                                 static_cast<uint8_t>(total / 75 % 60),
                                 static_cast<uint8_t>(total % 75),
                                 0};
  return discstamp::key_text(discstamp::toc_key_bytes(record, times));
}

TEST_F(DiscStampTest, AudioCdKeyIsTheChangersKeyBothWays) {
  const std::vector<double> lengths = {245.2, 210.0, 372.5, 199.9, 301.4, 180.0, 222.2};
  Insert(testkit::audio_cd(Dir("album"), lengths));
  CDiscStamp stamp;
  ASSERT_EQ(stamp.SetDrive("D:\\"), 1);
  EXPECT_EQ(stamp.WhatIs(), KIND_CD_AUDIO);
  CString drive;
  ASSERT_EQ(stamp.GetDrive(drive), 1);
  EXPECT_EQ(drive, "D:");
  CString from_drive;
  ASSERT_EQ(stamp.GetMediaKeyStr(from_drive), 1);
  // Drive -> changer: the key of the disc in the drive is the bar's key of the same
  // disc in a changer.
  EXPECT_EQ(from_drive, ChangerKey(lengths));
  EXPECT_EQ(from_drive.GetLength(), 32);
  // Changer -> drive: the bar's stamp made from the changer's key answers that key,
  // which is the key the disc was registered under from the drive.
  std::string changer = ChangerKey(lengths);
  CDiscStamp bar;
  bar.SetMediaKey(reinterpret_cast<unsigned char*>(changer.data()));
  CString from_changer;
  ASSERT_EQ(bar.GetMediaKeyStr(from_changer), 1);
  EXPECT_EQ(from_changer, from_drive);
}

TEST_F(DiscStampTest, ZeroSecondsOfPlayingTimeMatchToo) {
  // 10:00 in all: the record's seconds byte is 0, which zeroes its frames byte in the
  // bar's copy; the drive's key does the same.
  const std::vector<double> lengths = {300.0, 299.6, 0.4};
  Insert(testkit::audio_cd(Dir("round"), lengths));
  CString key = KeyOfD();
  EXPECT_EQ(key, ChangerKey(lengths));
  EXPECT_EQ(key.Mid(2, 6), "0a0000");
}

TEST_F(DiscStampTest, SameDiscSameKeyOtherDiscOtherKey) {
  Insert(testkit::audio_cd(Dir("a"), {200, 180, 240}));
  CString first = KeyOfD();
  ASSERT_TRUE(media::eject_disc('D'));
  Insert(testkit::audio_cd(Dir("a2"), {200, 180, 240}));
  EXPECT_EQ(KeyOfD(), first);
  Insert(testkit::audio_cd(Dir("b"), {200, 181, 240}));
  EXPECT_NE(KeyOfD(), first);

  Insert(testkit::data_disc(Dir("d1"), {{"README.TXT", "one"}}));
  CString d1 = KeyOfD();
  EXPECT_EQ(d1.GetLength(), 32);
  Insert(testkit::data_disc(Dir("d2"), {{"README.TXT", "two!"}}));
  EXPECT_NE(KeyOfD(), d1);
  Insert(testkit::data_disc(Dir("d1again"), {{"README.TXT", "one"}}));
  EXPECT_EQ(KeyOfD(), d1);
  // A medium that carries its key.
  fs::path keyed = testkit::DiscFixture(Dir("keyed"), media::DiscKind::Data)
                       .data_track(60)
                       .media_key("0123456789abcdef0123456789abcdef")
                       .write();
  Insert(keyed);
  EXPECT_EQ(KeyOfD(), "0123456789abcdef0123456789abcdef");
}

TEST_F(DiscStampTest, CdExtraIsKeyedByItsAudioSession) {
  Insert(testkit::cd_extra(Dir("extra"), {200, 180, 240}, {{"CDPLUS/INFO.CDP", "x"}}));
  CDiscStamp stamp;
  ASSERT_EQ(stamp.SetDrive("D:"), 1);
  EXPECT_EQ(stamp.WhatIs(), KIND_CD_EXTRA);
  CString key;
  ASSERT_EQ(stamp.GetMediaKeyStr(key), 1);
  EXPECT_EQ(key, ChangerKey({200, 180, 240}));
}

TEST_F(DiscStampTest, KindsOfDiscs) {
  struct Case {
    fs::path fixture;
    KindOfCD kind;
  };
  fs::path dvd_audio = testkit::DiscFixture(Dir("dvda"), media::DiscKind::Dvd)
                           .data_track(600)
                           .file("AUDIO_TS/AUDIO_TS.IFO", "DVDAUDIO-AMG")
                           .write();
  const Case cases[] = {
      {testkit::data_disc(Dir("data"), {{"A.TXT", "a"}}), KIND_CD_DATA},
      {testkit::video_cd(Dir("vcd"), {60, 60}), KIND_CD_XA},
      {testkit::dvd_video(Dir("dvd")), KIND_DVD_VIDEO},
      {dvd_audio, KIND_DVD_AUDIO},
  };
  for (const Case& c : cases) {
    Insert(c.fixture);
    CDiscStamp stamp;
    ASSERT_EQ(stamp.SetDrive("d:"), 1);
    EXPECT_EQ(stamp.WhatIs(), c.kind) << c.fixture;
  }
}

TEST_F(DiscStampTest, EmptyDriveFixedDiskAndBadPaths) {
  CDiscStamp stamp;
  EXPECT_EQ(stamp.SetDrive("D:"), 0);
  EXPECT_EQ(stamp.GetMCIError(), 276u);
  CString key;
  EXPECT_EQ(stamp.GetMediaKeyStr(key), 0);
  EXPECT_EQ(stamp.SetDrive(""), 0);
  EXPECT_EQ(stamp.SetDrive("\\\\server\\share"), 0);
  EXPECT_EQ(stamp.SetDrive("Q:"), 0);  // not in the drive table

  // A fixed disk given as an install folder.
  fs::path c = Dir("cdrive");
  fs::create_directories(c / "Program Files" / "Zentaro");
  ASSERT_TRUE(platform::path::set_drive('C', c));
  ASSERT_EQ(stamp.SetDrive("C:\\Program Files\\Zentaro\\"), 1);
  CString drive;
  ASSERT_EQ(stamp.GetDrive(drive), 1);
  EXPECT_EQ(drive, "C:");
  ASSERT_EQ(stamp.GetMediaKeyStr(key), 1);
  EXPECT_EQ(key.GetLength(), 32);
  CDiscStamp again;
  again.SetDrive("c:");
  CString key2;
  again.GetMediaKeyStr(key2);
  EXPECT_EQ(key2, key);

  // A key of fewer than 32 characters is taken up to its end, no further.
  unsigned char short_key[] = "abc";
  CDiscStamp s;
  EXPECT_EQ(s.SetMediaKey(short_key), 0);
  CString got;
  EXPECT_EQ(s.GetMediaKeyStr(got), 1);
  EXPECT_EQ(got, "abc");
}

TEST_F(DiscStampTest, AudioDeviceHeldByAnotherUserGivesError265) {
  Insert(testkit::audio_cd(Dir("held"), {200, 180}));
  // Another program holds the drive's CD audio device for itself.
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "cdaudio";
  open.lpstrElementName = "D:";
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&open)),
            0u);
  CDiscStamp stamp;
  ASSERT_EQ(stamp.SetDrive("D:"), 1);
  EXPECT_EQ(stamp.WhatIs(), KIND_CD_AUDIO);
  CString key;
  EXPECT_EQ(stamp.GetMediaKeyStr(key), 0);
  EXPECT_EQ(stamp.GetMCIError(), 265u);
  mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0);
  EXPECT_EQ(stamp.GetMediaKeyStr(key), 1);
  EXPECT_EQ(key, ChangerKey({200, 180}));
}

TEST_F(DiscStampTest, AKeyIsNotGivenForADiscChangedSinceSetDrive) {
  Insert(testkit::audio_cd(Dir("a"), {200, 180}));
  CDiscStamp stamp;
  ASSERT_EQ(stamp.SetDrive("D:"), 1);
  Insert(testkit::audio_cd(Dir("b"), {100}));
  CString key;
  EXPECT_EQ(stamp.GetMediaKeyStr(key), 0);
}

}  // namespace
