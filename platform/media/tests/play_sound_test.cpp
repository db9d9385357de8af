/*
 * Plays WAVE files through PlaySound and compares the bytes that reach the output with the bytes
 * expected. The fixture maps drive C: to a folder in a temporary home, where each test writes its
 * sound files. A test chooses the output by writing the sound settings before it plays: ALSA
 * devices that write to files, or a simulated device whose sound is kept in a file. Asynchronous
 * calls return before the sound has arrived, so those tests poll the output file, and a virtual
 * clock decides when a simulated sound ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/clock.h"
#include "platform/media/wave.h"
#include "platform/paths.h"
#include "sound_fixtures.h"
#include "testkit/home.h"

using namespace soundtest;

namespace {

// Returns while the sound plays. SND_NODEFAULT keeps a default sound from standing in for a file
// that cannot be played, so a failure shows as 0.
constexpr DWORD kEffect = SND_FILENAME | SND_ASYNC | SND_NODEFAULT;

class PlaySoundTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_.path() / "c" / "Sounds");
    platform::path::set_drive('C', home_.path() / "c");
  }
  // Ends whatever still plays before the fixture's members, the temporary home among them, are
  // destroyed.
  void TearDown() override { PlaySound(nullptr, nullptr, 0); }
  // Writes a WAVE file as C:\Sounds\<name>.
  std::string wav(const char* name, const std::vector<uint8_t>& bytes) {
    write_file(home_.path() / "c" / "Sounds" / name, bytes);
    return std::string("C:\\Sounds\\") + name;
  }
  // Has to run before the first PlaySound of a test. What the device is given ends up in kept_.
  void use_simulated_output() {
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    s.outputs.push_back({"Speakers", 0xFFF, 2, kept_.string(), ""});
    sound::write_settings(s);
  }

  // Declared before kept_, whose path is built from it; members are initialized in the order of
  // declaration.
  testkit::TempHome home_;
  fs::path kept_ = home_.path() / "kept.raw";
};

TEST_F(PlaySoundTest, AWaveFileArrivesInTheAlsaFileDeviceConvertedToWhatItTakes) {
  const AudioFormat mono{22050, 1, SampleType::U8};
  const auto sound = sine_u8(22050, 1, 440, 11025);  // half a second
  const std::string chime = wav("Chime.wav", wav_bytes(mono, sound));
  // The device takes stereo only, so each mono byte is expected twice: 11025 bytes become 22050.
  std::vector<uint8_t> stereo;
  for (uint8_t v : sound) stereo.insert(stereo.end(), {v, v});

  const fs::path played = home_.path() / "played.raw";
  sound::write_settings(alsa_files(played, "/dev/null", /*stereo_only=*/true));
  EXPECT_EQ(PlaySound(chime.c_str(), nullptr, kEffect), 1);
  // The file grows while the sound plays, so its full size is awaited before the contents are
  // compared.
  ASSERT_TRUE(
      eventually([&] { return fs::exists(played) && fs::file_size(played) == stereo.size(); }));
  EXPECT_EQ(read_file(played), stereo);

  // The same played to its end before the call returns.
  fs::remove(played);
  EXPECT_EQ(PlaySound(chime.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT), 1);
  EXPECT_EQ(read_file(played), stereo);
}

TEST_F(PlaySoundTest, WaveFilesOfEachCodingPlayAsTheyAre) {
  use_simulated_output();
  platform::ScopedVirtualClock clock;  // short sounds fit the device's buffer at once
  // Extensible form, float sound.
  std::vector<uint8_t> ext = {
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 40, 0, 0, 0, 0xFE,
      0xFF, 1, 0, 0x40, 0x1F, 0, 0, 0, 0x7D, 0, 0, 4, 0, 32, 0, 22, 0, 32, 0, 4, 0, 0, 0, 3, 0, 0,
      0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71,
      // a chunk of odd length before the sound
      'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0, 'd', 'a', 't', 'a', 8, 0, 0, 0};
  const std::vector<uint8_t> floats = {0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF};  // 0.5, -1.0
  // The RIFF size in this header is 0 and the file is still expected to play, so the reader must
  // not depend on that field.
  ext.insert(ext.end(), floats.begin(), floats.end());
  // A recording cut short: the data chunk claims more than the file holds.
  std::vector<uint8_t> cut = wav_bytes({8000, 2, SampleType::S16}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Byte 40 is the low byte of the data chunk's length, which now claims 100 bytes where nine
  // remain. A frame takes 2 channels x 2 bytes, so two frames, eight bytes, are played and the
  // ninth is dropped.
  cut[40] = 100;
  cut.pop_back();  // the padding byte

  // `played` is compared only when `result` is 1. In the 24-bit case a zero goes below the lowest
  // byte of each sample: 1, 2, 3 becomes 0, 1, 2, 3, which keeps sign and loudness.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    BOOL result;
    std::vector<uint8_t> played;
  } cases[] = {
      {"8-bit", wav_bytes({11025, 1, SampleType::U8}, {0x80, 0x90, 0x70}), 1, {0x80, 0x90, 0x70}},
      {"24-bit widened to 32",
       wav_file(1, 1, 8000, 24, {1, 2, 3, 0xFF, 0xFF, 0xFF}),
       1,
       {0, 1, 2, 3, 0, 0xFF, 0xFF, 0xFF}},
      {"extensible float after an odd chunk", ext, 1, floats},
      {"cut short: the whole frames it holds", cut, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"not a sound file", {'h', 'e', 'l', 'l', 'o'}, 0, {}},
      {"a coding other than PCM", wav_file(2, 1, 8000, 4, {1, 2}), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise the bytes kept from the case before could satisfy this one.
    fs::remove(kept_);
    const std::string name = wav("Case.wav", c.file);
    EXPECT_EQ(PlaySound(name.c_str(), nullptr, kEffect), c.result);
    if (c.result) {
      ASSERT_TRUE(eventually([&] { return fs::exists(kept_) && read_file(kept_) == c.played; }));
    }
    // Ends the sound before the next case writes Case.wav again.
    PlaySound(nullptr, nullptr, 0);
  }
}

TEST_F(PlaySoundTest, ANewSoundEndsThePlayingOneAndNothingWaitsForTheSound) {
  use_simulated_output();
  platform::ScopedVirtualClock clock;            // frozen: a sound that plays never ends by itself
  const AudioFormat f{1000, 1, SampleType::U8};  // a frame a millisecond
  const std::string long_one = wav("Long.wav", wav_bytes(f, std::vector<uint8_t>(10000, 0x11)));
  const std::string short_one = wav("Short.wav", wav_bytes(f, std::vector<uint8_t>(50, 0x22)));

  EXPECT_EQ(PlaySound(long_one.c_str(), nullptr, kEffect), 1);  // returns while the sound plays
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(kept_) && fs::file_size(kept_) == 100; }));     // a buffer's worth
  // SND_NOSTOP gives way to the playing sound; without it, the next call cuts that sound off.
  EXPECT_EQ(PlaySound(short_one.c_str(), nullptr, kEffect | SND_NOSTOP), 0);  // one plays already
  EXPECT_EQ(PlaySound(short_one.c_str(), nullptr, kEffect), 1);
  // The 100 bytes already handed over stay in the file and the 50 new ones follow, so the change
  // falls between bytes 99 and 100.
  ASSERT_TRUE(eventually([&] { return fs::file_size(kept_) == 150; }));
  auto kept = read_file(kept_);
  EXPECT_EQ(kept[99], 0x11);
  EXPECT_EQ(kept[100], 0x22);
  // 60 ms is past the 50 ms sound. The player may notice the end a little later, hence the
  // retries; a refused call changes nothing.
  clock->advance(60);
  // Played out: another sound may start without ending anything.
  ASSERT_TRUE(
      eventually([&] { return PlaySound(short_one.c_str(), nullptr, kEffect | SND_NOSTOP) == 1; }));
  EXPECT_EQ(PlaySound(nullptr, nullptr, 0), 1);
}

TEST_F(PlaySoundTest, FailuresAnswerFalse) {
  const std::string chime = wav("Chime.wav", wav_bytes({8000, 1, SampleType::U8}, {0x80, 0x81}));
  use_simulated_output();
  EXPECT_EQ(PlaySound("C:\\Sounds\\Missing.wav", nullptr, kEffect), 0);
  EXPECT_EQ(PlaySound("Q:\\No drive.wav", nullptr, kEffect), 0);
  EXPECT_EQ(PlaySound("SystemStart", nullptr, 0x00010000 /* an alias */), 0);
  // A named pipe or a device in the file's place is refused at once, never waited for.
  const fs::path folder = home_.path() / "c" / "Sounds";
  // Opening a pipe without a writer would block, and reading /dev/zero would never end.
  ASSERT_EQ(::mkfifo((folder / "Pipe.wav").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / "Zero.wav");
  for (const char* name : {"C:\\Sounds\\Pipe.wav", "C:\\Sounds\\Zero.wav"})
    EXPECT_EQ(PlaySound(name, nullptr, kEffect), 0) << name;

  // The chime is a playable file, so from here on a failure comes from the output: first no
  // backend at all, then an ALSA device name that does not exist.
  sound::Settings none;
  none.backend = sound::Backend::None;
  sound::write_settings(none);
  EXPECT_EQ(PlaySound(chime.c_str(), nullptr, kEffect), 0);
  sound::Settings missing = alsa_files("/dev/null", "/dev/null");
  missing.alsa.playback = "zentaro-no-such-device";
  sound::write_settings(missing);
  EXPECT_EQ(PlaySound(chime.c_str(), nullptr, kEffect), 0);
}

}  // namespace
