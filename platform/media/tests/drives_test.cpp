#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "../src/cd_reader.h"
#include "../src/internal.h"
#include "platform/clock.h"
#include "platform/kernel/process.h"
#include "platform/log_capture.h"
#include "platform/media/drives.h"
#include "platform/media/notify.h"
#include "platform/paths.h"
#include "platform/registry.h"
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
  f.audio_tracks({60, 30.5})
      .session_gap()
      .data_track(20)
      .media_key("KEY 0042")
      .cdtext({0x80, 0x00, 0xFF, 0x7F});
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
      "",                                              // no kind
      "kind vinyl\n",                                  // unknown kind
      "kind audio\n",                                  // a CD without tracks
      "kind audio\ntrack 1 audio 150\n",               // no lead-out
      "kind audio\ntrack 1 audio 150\nleadout 100\n",  // lead-out before the track
      "kind audio\ntrack 2 audio 150\ntrack 1 audio 300\nleadout 900\n",  // order
      "kind audio\ntrack 1 audio 150\ntrack 2 audio 150\nleadout 900\n",  // same start
      "kind audio\ntrack 1 audio 150\ntrack 3 audio 300\nleadout 900\n",  // skipped number
      "kind audio\ntrack 100 audio 150\nleadout 900\n",                   // track number
      "kind audio\ntrack 1 audio -5\nleadout 900\n",                      // negative
      "kind audio\ntrack 1 audio 99999999999\nleadout 900\n",             // overflow
      "kind audio\ntrack 1 audio 150 extra\nleadout 900\n",               // trailing words
      "kind audio\ntrack 1 video 150\nleadout 900\n",                     // track type
      "kind audio\ntrack 1 audio 150\nleadout 900\ncdtext 8G\n",          // bad hex
      "kind audio\ntrack 1 audio 150\nleadout 900\ncdtext 800\n",         // odd hex
      "kind audio\ntrack 1 audio 150\nleadout 900\nbogus 1\n",            // unknown keyword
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
  const fs::path cd =
      testkit::data_disc(base / "data", {{"AUTORUN.INF", "[autorun]\r\n"}, {"DIR/A.TXT", "a"}});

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
  auto extra =
      media::read_fixture(testkit::cd_extra(base / "extra", {60, 60}, {{"CDPLUS/INFO.CDP", "x"}}));
  ASSERT_TRUE(extra);
  EXPECT_TRUE(extra->tracks[0].audio);
  EXPECT_FALSE(extra->tracks.back().audio);
}

namespace {

// The machine's CD drives, with device files of a temporary folder standing in for the
// system's list (a device is only opened here; its disc is asked of the probe below).
class MachineDrives : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZENTARO_CD_DEVICES");
    for (const char* name : {"sr0", "sr1"}) std::ofstream(dir_ / name) << "";
    media::detail::set_drive_lister([this] {
      std::lock_guard g(mu_);
      return listed_;
    });
    media::detail::set_disc_probe(
        [this](const std::string& device) -> std::optional<media::DiscDescriptor> {
          if (device != dev("sr1")) return std::nullopt;
          media::DiscDescriptor d;
          d.tracks = {{1, true, 150}};
          d.leadout = 4650;
          return d;
        });
    (void)media::optical_drives();  // this process's first look, with nothing listed yet
  }
  void TearDown() override {
    for (char c : media::optical_drives()) media::remove_optical_drive(c);  // nothing left polling
    media::detail::set_drive_lister(nullptr);
    media::detail::set_disc_probe(nullptr);
    setenv("ZENTARO_CD_DEVICES", "", 1);
  }
  std::string dev(const char* name) const { return (dir_ / name).string(); }
  void list(std::vector<std::string> devices) {
    std::lock_guard g(mu_);
    listed_ = std::move(devices);
  }
  static void set_devices(const std::string& value) {
    platform::registry::Key::create(HKEY_CURRENT_USER, "Software\\Zentaro\\Drives")
        .set_string("CdDevices", value);
  }
  static std::string device_of(char letter) {
    auto disc = media::disc_in(letter);
    return disc ? disc->audio_source() : std::string();
  }

  testkit::TempHome home_;
  platform::ScopedVirtualClock clock_;  // the drives are looked at on it, never by themselves
  fs::path dir_ = testkit::make_temp_dir();
  std::mutex mu_;
  std::vector<std::string> listed_;
};

}  // namespace

// New drives take the free letters after those in use, in the order listed; a drive keeps
// its letter at every later start, and the letter of a drive taken out goes.
TEST_F(MachineDrives, LettersFollowTheListedOrderAfterTheTakenOnes) {
  ASSERT_TRUE(media::add_optical_drive('D'));
  ASSERT_TRUE(platform::path::set_drive('E', dir_));
  list({dev("sr0"), dev("sr1")});
  EXPECT_EQ(media::add_machine_drives(), (std::vector<char>{'F', 'G'}));
  EXPECT_EQ(media::drive_type("F:\\"), media::DRIVE_CDROM);
  EXPECT_EQ(media::drive_type("G:"), media::DRIVE_CDROM);
  EXPECT_EQ(media::disc_in('F'), nullptr);  // no disc in sr0
  EXPECT_EQ(device_of('G'), dev("sr1"));
  EXPECT_EQ(media::add_machine_drives(), (std::vector<char>{'F', 'G'}));  // a later start

  list({dev("sr1")});
  EXPECT_EQ(media::add_machine_drives(), std::vector<char>{'G'});
  EXPECT_EQ(media::drive_type("F:"), media::DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(media::optical_drives(), (std::vector<char>{'D', 'G'}));  // the fixture drive stays
  EXPECT_EQ(platform::path::drive_root('E'), dir_);

  list({dev("sr0"), dev("sr1")});  // plugged in again
  EXPECT_EQ(media::add_machine_drives(), (std::vector<char>{'F', 'G'}));
}

// The setting lists the devices in place of the system's list: in its order, blanks
// around names ignored; an empty list serves none and takes back the letters given.
TEST_F(MachineDrives, TheSettingsListWins) {
  list({dev("sr0"), dev("sr1")});
  set_devices(dev("sr1"));
  EXPECT_EQ(media::add_machine_drives(), std::vector<char>{'D'});
  EXPECT_EQ(device_of('D'), dev("sr1"));
  EXPECT_FALSE(media::is_optical_drive('E'));

  set_devices(" " + dev("sr1") + " ; " + dev("sr0") + ";" + dev("sr1"));
  EXPECT_EQ(media::add_machine_drives(), (std::vector<char>{'D', 'E'}));

  set_devices("");
  EXPECT_TRUE(media::add_machine_drives().empty());
  EXPECT_TRUE(media::optical_drives().empty());
  EXPECT_FALSE(platform::path::drive_root('D'));
}

// A device that cannot be opened is left out with one line saying why; the next one
// still gets the first free letter.
TEST_F(MachineDrives, ADeviceThatCannotBeOpenedIsSkippedWithOneLogLine) {
  list({dev("gone"), dev("sr1")});
  platform::ScopedLogCapture log;
  EXPECT_EQ(media::add_machine_drives(), std::vector<char>{'D'});
  EXPECT_EQ(device_of('D'), dev("sr1"));
  size_t lines = 0;
  for (const std::string& line : log.lines()) lines += line.find(dev("gone")) != std::string::npos;
  EXPECT_EQ(lines, 1u);
  EXPECT_TRUE(log.contains("cannot be opened"));
}

// Without drives nothing changes, and a letter a program gave a device itself is its own.
TEST_F(MachineDrives, NoDriveChangesNothing) {
  ASSERT_TRUE(media::add_optical_drive('D'));
  ASSERT_TRUE(media::add_device_drive('E', dev("sr1")));
  const auto drives = platform::path::drives();
  EXPECT_TRUE(media::add_machine_drives().empty());
  EXPECT_EQ(platform::path::drives(), drives);
  EXPECT_EQ(media::optical_drives(), (std::vector<char>{'D', 'E'}));
  EXPECT_EQ(device_of('E'), dev("sr1"));
  list({dev("sr1")});  // served through the program's letter while listed, and left to it
  EXPECT_EQ(media::add_machine_drives(), std::vector<char>{'E'});
  list({});
  EXPECT_TRUE(media::add_machine_drives().empty());
  EXPECT_EQ(device_of('E'), dev("sr1"));
}

// A process serves the machine's drives on its first look at its drives; the letters it
// gives are everyone's.
TEST_F(MachineDrives, AnotherProcessServesThemOnItsFirstLook) {
  setenv("ZENTARO_CD_DEVICES", dev("sr1").c_str(), 1);
  const std::string prog = (testkit::bin_dir() / "media_test_helper").string() + " drives";
  FILE* p = popen(prog.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[64];
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(out, "D\n");
  EXPECT_EQ(device_of('D'), dev("sr1"));
}

// A CD image given as a cue sheet in any folder becomes the disc of a drive through the
// zentaro-disc program: its table of contents is the image's and its sound is the image.
TEST(OpticalDrive, ACdImageGoesInThroughTheDiscProgram) {
  const fs::path base = testkit::make_temp_dir();
  const fs::path image = testkit::cd_image(base / "image", {2.0, 1.5});
  // A cue sheet and its bin file under names of their own, nothing more.
  fs::remove(image / "disc.info");
  fs::rename(image / "disc.bin", image / "tracks.bin");
  {
    std::ifstream in(image / "disc.cue");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(text.find("disc.bin"), 8, "tracks.bin");
    std::ofstream(image / "My Album.cue") << text;
    fs::remove(image / "disc.cue");
  }
  auto run = [](const std::vector<std::string>& args) {
    platform::kernel::LaunchRequest req;
    req.program = (testkit::bin_dir() / "zentaro-disc").string();
    req.args = {req.program};
    req.args.insert(req.args.end(), args.begin(), args.end());
    auto p = platform::kernel::start_process(req);
    if (!p || !p->wait(20000)) return -1;
    return static_cast<int>(p->exit_code());
  };
  EXPECT_EQ(run({"insert", "d", (image / "My Album.cue").string()}), 0);
  auto disc = media::disc_in('D');
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->descriptor().kind, media::DiscKind::Audio);
  ASSERT_EQ(disc->descriptor().tracks.size(), 2u);
  EXPECT_EQ(*disc->descriptor().track_length(1), 150u);
  // The drive plays the image.
  std::string why;
  auto reader = media::detail::CdReader::open(disc->audio_source(), &why);
  ASSERT_TRUE(reader) << why;
  EXPECT_EQ(reader->descriptor().leadout, disc->descriptor().leadout);

  EXPECT_EQ(run({"insert", "D:", (base / "missing.cue").string()}), 1);
  EXPECT_NE(media::disc_in('D'), nullptr) << "a failed insert keeps the disc";
  EXPECT_EQ(run({"insert", "DD", (image / "My Album.cue").string()}), 2);
  EXPECT_EQ(run({"eject", "D"}), 0);
  EXPECT_EQ(media::disc_in('D'), nullptr);
}
