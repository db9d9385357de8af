#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "../src/internal.h"
#include "../src/midi_synth.h"
#include "platform/clock.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/media/source.h"
#include "recorder.h"
#include "sound_fixtures.h"
#include "testkit/discs.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"

extern char** environ;

namespace media = platform::media;
namespace fs = std::filesystem;
using mediatest::Message;

namespace {

constexpr media::WindowHandle kOwner = 0x1234;

MCIERROR open_cd(MCIDEVICEID* id, const char* drive = "D:", bool shareable = false) {
  MCI_OPEN_PARMSA op{};
  op.lpstrElementName = drive;
  DWORD flags = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT;
  if (shareable) {
    op.lpstrDeviceType = "cdaudio";
    flags |= MCI_OPEN_SHAREABLE;
  } else {
    op.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    flags |= MCI_OPEN_TYPE_ID;
  }
  const MCIERROR e = mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&op));
  *id = op.wDeviceID;
  return e;
}

MCIERROR set_format(MCIDEVICEID id, DWORD format) {
  MCI_SET_PARMS sp{};
  sp.dwTimeFormat = format;
  return mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT,
                         reinterpret_cast<DWORD_PTR>(&sp));
}

DWORD status(MCIDEVICEID id, DWORD item, DWORD track = 0, MCIERROR* err = nullptr,
             DWORD extra = 0) {
  MCI_STATUS_PARMS st{};
  st.dwItem = item;
  st.dwTrack = track;
  const MCIERROR e =
      mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0) | extra,
                      reinterpret_cast<DWORD_PTR>(&st));
  if (err) *err = e;
  return e ? 0xDEADBEEF : static_cast<DWORD>(st.dwReturn);
}

MCIERROR play(MCIDEVICEID id, DWORD flags, DWORD from = 0, DWORD to = 0,
              DWORD_PTR window = kOwner) {
  MCI_PLAY_PARMS pp{};
  pp.dwCallback = window;
  pp.dwFrom = from;
  pp.dwTo = to;
  return mciSendCommandA(id, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&pp));
}

class MciTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::make_temp_dir();
    ASSERT_TRUE(media::add_optical_drive('D'));
    ASSERT_TRUE(media::insert_disc('D', testkit::audio_cd(dir_ / "cd", {60, 30, 45}, "KEY-3")));
  }
  void TearDown() override { media::close_all_mci_devices(); }

  platform::ScopedVirtualClock clock_;
  mediatest::Recorder rec_;
  fs::path dir_;
};

}  // namespace

TEST_F(MciTest, CdAudioPlaysATrackOnTheClockAndNotifiesTheOwnerAtItsEnd) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(open_cd(&id), 0u);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(status(id, MCI_STATUS_TIME_FORMAT), MCI_FORMAT_MSF);  // the device's default
  ASSERT_EQ(set_format(id, MCI_FORMAT_TMSF), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 2), MCI_MAKE_MSF(0, 30, 0));  // a track length is MSF
  EXPECT_EQ(status(id, MCI_STATUS_POSITION, 3), MCI_MAKE_TMSF(3, 0, 0, 0));
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH), MCI_MAKE_MSF(2, 15, 0));
  // The last track, as a drive reports it: one frame short of the lead-out, where a
  // position never goes past.
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 3), MCI_MAKE_MSF(0, 44, 74));
  MCI_SEEK_PARMS to_end{};
  ASSERT_EQ(mciSendCommandA(id, MCI_SEEK, MCI_SEEK_TO_END | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&to_end)),
            0u);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(3, 0, 44, 74));
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), 1u);
  EXPECT_EQ(status(id, MCI_CDA_STATUS_TYPE_TRACK, 1), MCI_CDA_TRACK_AUDIO);

  // Track 2 to its end: TMSF (2, 0:30:00), the end of the track relative to its start.
  ASSERT_EQ(play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 0, 0),
                 MCI_MAKE_TMSF(2, 0, 30, 0)),
            0u);
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
  clock_->advance(12'500);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 12, 37));  // 12.5 s = 937.5 frames
  EXPECT_EQ(status(id, MCI_STATUS_CURRENT_TRACK), 2u);
  clock_->advance(17'400);
  EXPECT_TRUE(rec_.messages().empty());
  clock_->advance(100);
  // The alarm thread notifies without anyone asking the device.
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], (Message{kOwner, media::MM_MCINOTIFY, media::MCI_NOTIFY_SUCCESSFUL,
                              static_cast<LPARAM>(id)}));
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(3, 0, 0, 0));
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_MODE, 0, nullptr), 0xDEADBEEF);
}

TEST_F(MciTest, CdAudioTimeFormats) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(open_cd(&id), 0u);
  ASSERT_EQ(set_format(id, MCI_FORMAT_TMSF), 0u);
  MCI_SEEK_PARMS sk{};
  sk.dwTo = MCI_MAKE_TMSF(2, 0, 10, 5);  // 150 + 4500 + 755 = 5405
  ASSERT_EQ(mciSendCommandA(id, MCI_SEEK, MCI_TO | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&sk)), 0u);
  struct Case {
    DWORD format;
    DWORD position;
    DWORD track2_length;
  } cases[] = {
      {MCI_FORMAT_TMSF, MCI_MAKE_TMSF(2, 0, 10, 5), MCI_MAKE_MSF(0, 30, 0)},
      {MCI_FORMAT_MSF, MCI_MAKE_MSF(1, 12, 5), MCI_MAKE_MSF(0, 30, 0)},
      {MCI_FORMAT_MILLISECONDS, 5405u * 1000 / 75, 30000},
      {MCI_FORMAT_FRAMES, 5405, 2250},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set_format(id, c.format), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), c.position) << c.format;
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 2), c.track2_length) << c.format;
  }
  EXPECT_EQ(set_format(id, MCI_FORMAT_HMS), MCIERR_BAD_TIME_FORMAT);
}

TEST_F(MciTest, CdAudioErrors) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(open_cd(&id), 0u);
  ASSERT_EQ(set_format(id, MCI_FORMAT_TMSF), 0u);
  MCIERROR e = 0;
  struct Case {
    const char* what;
    MCIERROR got, want;
  } cases[] = {
      {"to a track after the last",
       play(id, MCI_FROM | MCI_TO, MCI_MAKE_TMSF(3, 0, 0, 0), MCI_MAKE_TMSF(4, 0, 0, 0)),
       MCIERR_OUTOFRANGE},
      {"past the end of the last track", play(id, MCI_TO, 0, MCI_MAKE_TMSF(3, 0, 45, 1)),
       MCIERR_OUTOFRANGE},
      {"backwards",
       play(id, MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 0, 0), MCI_MAKE_TMSF(1, 0, 0, 0)),
       MCIERR_OUTOFRANGE},
      {"status of track 9", (status(id, MCI_STATUS_LENGTH, 9, &e), e), MCIERR_OUTOFRANGE},
      {"status without an item", mciSendCommandA(id, MCI_STATUS, MCI_WAIT, 0),
       MCIERR_NULL_PARAMETER_BLOCK},
      {"unknown device id", mciSendCommandA(id + 100, MCI_STOP, MCI_WAIT, 0),
       MCIERR_INVALID_DEVICE_ID},
      {"unknown command", mciSendCommandA(id, 0x1002, 0x1300, 0), MCIERR_UNRECOGNIZED_COMMAND},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The end of the last track is the end of the disc, and in range.
  EXPECT_EQ(play(id, MCI_FROM | MCI_TO, MCI_MAKE_TMSF(3, 0, 0, 0), MCI_MAKE_TMSF(3, 0, 45, 0)), 0u);

  MCIDEVICEID other = 0;
  EXPECT_EQ(open_cd(&other, "Q:"), MCIERR_INVALID_DEVICE_NAME);  // no such drive
  EXPECT_EQ(other, 0u);
  MCI_OPEN_PARMSA op{};
  op.lpstrDeviceType = "vinyl";
  EXPECT_EQ(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&op)),
      MCIERR_INVALID_DEVICE_NAME);
  op.lpstrDeviceType = "sequencer";
  op.lpstrElementName = "C:\\missing.mid";
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&op)),
            MCIERR_FILE_NOT_FOUND);
  op.lpstrElementName = "Q:\\x.mid";
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&op)),
            MCIERR_FILE_NOT_FOUND);
  op.lpstrDeviceType = nullptr;
  op.lpstrElementName = "C:\\x.xyz";
  EXPECT_EQ(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&op)),
      MCIERR_EXTENSION_NOT_FOUND);
}

TEST_F(MciTest, UnsharedCdDeviceHoldsTheDrive) {
  MCIDEVICEID a = 0, b = 0, c = 0;
  ASSERT_EQ(open_cd(&a, "D:", false), 0u);
  EXPECT_EQ(open_cd(&b, "D:\\", true), MCIERR_DEVICE_OPEN);
  EXPECT_EQ(open_cd(&b, "D:", false), MCIERR_DEVICE_OPEN);
  EXPECT_EQ(b, 0u);
  ASSERT_EQ(mciSendCommandA(a, MCI_CLOSE, 0, 0), 0u);
  // Shared opens live together, and keep an unshared one out.
  ASSERT_EQ(open_cd(&b, "D:", true), 0u);
  ASSERT_EQ(open_cd(&c, "D:", true), 0u);
  EXPECT_NE(b, c);
  EXPECT_EQ(open_cd(&a, "D:", false), MCIERR_DEVICE_OPEN);
}

TEST_F(MciTest, NewPlaySupersedesAndStopAborts) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(open_cd(&id), 0u);
  ASSERT_EQ(play(id, MCI_NOTIFY, 0, 0, 0x11), 0u);
  ASSERT_EQ(play(id, MCI_NOTIFY, 0, 0, 0x22), 0u);
  MCI_GENERIC_PARMS gp{0x33};
  ASSERT_EQ(mciSendCommandA(id, MCI_STOP, MCI_NOTIFY | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&gp)),
            0u);
  auto msgs = rec_.wait_for(3);
  ASSERT_EQ(msgs.size(), 3u);
  const auto lp = static_cast<LPARAM>(id);
  EXPECT_EQ(msgs[0], (Message{0x11, media::MM_MCINOTIFY, media::MCI_NOTIFY_SUPERSEDED, lp}));
  EXPECT_EQ(msgs[1], (Message{0x22, media::MM_MCINOTIFY, media::MCI_NOTIFY_ABORTED, lp}));
  EXPECT_EQ(msgs[2], (Message{0x33, media::MM_MCINOTIFY, media::MCI_NOTIFY_SUCCESSFUL, lp}));
}

TEST_F(MciTest, EjectDuringPlayFailsThePlayAndRaisesTheDeviceChange) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(open_cd(&id, "D:", true), 0u);
  ASSERT_EQ(play(id, MCI_NOTIFY), 0u);
  clock_->advance(5000);
  ASSERT_TRUE(media::eject_disc('D'));
  auto changes = rec_.changes();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().event, media::DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(changes.back().unitmask, 1u << 3);
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].wparam, media::MCI_NOTIFY_FAILURE);
  EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_OPEN);
  EXPECT_EQ(play(id, 0), MCIERR_DEVICE_NOT_READY);
  // The next disc is seen by the open device.
  ASSERT_TRUE(media::insert_disc('D', testkit::audio_cd(dir_ / "cd2", {10, 10, 10, 10})));
  EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 4u);
}

TEST_F(MciTest, DiscIdReadingSequenceAndLengthsToEndQuirk) {
  // Track positions and the last length in MSF, as the disc id is computed from them.
  ASSERT_TRUE(media::insert_disc('D', testkit::DiscFixture(dir_ / "q", media::DiscKind::Audio)
                                          .audio_tracks({60, 30, 45})
                                          .lengths_to_end()
                                          .write()));
  MCIDEVICEID id = 0;
  MCI_OPEN_PARMSA op{};
  op.lpstrDeviceType = "cdaudio";
  op.lpstrElementName = "D:";
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&op)),
            0u);
  id = op.wDeviceID;
  ASSERT_EQ(set_format(id, MCI_FORMAT_MSF), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION, 1), MCI_MAKE_MSF(0, 2, 0));
  EXPECT_EQ(status(id, MCI_STATUS_POSITION, 2), MCI_MAKE_MSF(1, 2, 0));
  EXPECT_EQ(status(id, MCI_STATUS_POSITION, 3), MCI_MAKE_MSF(1, 32, 0));
  // Every length runs to the end of the disc on such a drive.
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 1), MCI_MAKE_MSF(2, 15, 0));
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 2), MCI_MAKE_MSF(1, 15, 0));
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 3), MCI_MAKE_MSF(0, 45, 0));
}

TEST(MidiLength, TempoMapAndMalformedFiles) {
  auto be16 = [](int v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto smf = [&](const std::string& track, int division = 480) {
    return "MThd" + be32(6) + be16(1) + be16(1) + be16(division) + "MTrk" + be32(track.size()) +
           track;
  };
  // Tempo 120 bpm, a note for 2 quarters (1 s), tempo 60 bpm, 1 quarter more (1 s).
  const std::string track =
      std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + std::string("\x00\x90\x3C\x40", 4) +
      std::string("\x87\x40\x80\x3C\x00", 5) + std::string("\x00\xFF\x51\x03\x0F\x42\x40", 7) +
      std::string("\x83\x60\xFF\x2F\x00", 5);
  EXPECT_EQ(media::midi_length_ms_of(smf(track)), 2000u);
  EXPECT_EQ(media::midi_length_ms_of(smf(track).substr(0, 30)),
            std::nullopt);  // cut inside the track
  EXPECT_EQ(media::midi_length_ms_of("RIFF...."), std::nullopt);
  EXPECT_EQ(media::midi_length_ms_of(smf(track, 0)), std::nullopt);
  EXPECT_EQ(media::midi_length_ms_of(smf(std::string("\xFF\xFF\xFF\xFF\x7F", 5))),
            std::nullopt);  // long VLQ
  EXPECT_EQ(media::midi_length_ms_of(smf(std::string("\x00\x3C\x40", 3))),
            std::nullopt);  // no running status
  std::string lying = smf(track);
  lying[21] = '\x7F';  // track length far beyond the file
  EXPECT_EQ(media::midi_length_ms_of(lying), std::nullopt);
}

TEST_F(MciTest, SequencerPlaysAMidiFileToItsEnd) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  // 96 ticks a quarter at the default 120 bpm: 192 ticks = 1 s.
  const std::string track = std::string("\x00\x90\x3C\x40\x81\x40\x80\x3C\x00\x00\xFF\x2F\x00", 13);
  const std::string file = "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x00\x60", 6) + "MTrk" +
                           be32(track.size()) + track;
  std::ofstream(dir_ / "a.mid", std::ios::binary) << file;
  MCI_OPEN_PARMSA op{};
  const std::string element = (dir_ / "a.mid").string();
  op.lpstrElementName = element.c_str();
  ASSERT_EQ(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&op)),
      0u);
  const MCIDEVICEID id = op.wDeviceID;
  ASSERT_EQ(set_format(id, MCI_FORMAT_MILLISECONDS), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH), 1000u);
  ASSERT_EQ(play(id, MCI_NOTIFY), 0u);
  clock_->advance(400);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), 400u);
  ASSERT_EQ(mciSendCommandA(id, MCI_PAUSE, MCI_WAIT, 0), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);
  clock_->advance(5000);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), 400u);
  ASSERT_EQ(mciSendCommandA(id, MCI_RESUME, MCI_WAIT, 0), 0u);
  clock_->advance(600);
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].wparam, media::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), 1000u);
  EXPECT_EQ(set_format(id, MCI_FORMAT_TMSF), MCIERR_BAD_TIME_FORMAT);

  // A damaged file does not open.
  std::ofstream(dir_ / "bad.mid", std::ios::binary) << file.substr(0, 20);
  const std::string bad = (dir_ / "bad.mid").string();
  op.lpstrElementName = bad.c_str();
  EXPECT_EQ(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&op)),
      MCIERR_INVALID_FILE);
}

// A two-second tune for the synthesizer: a chord held for two quarters at 120 bpm, then
// the tempo halves and a note sounds one quarter more.
std::string two_second_tune() {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const std::string track =
      std::string("\x00\xC0\x00", 3) +                  // piano
      std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) +  // 120 bpm
      std::string("\x00\x90\x3C\x60\x00\x40\x60\x00\x43\x60", 10) +
      std::string("\x87\x40\x3C\x00\x00\x40\x00\x00\x43\x00", 10) +  // off after 960 ticks
      std::string("\x00\xFF\x51\x03\x0F\x42\x40", 7) +               // 60 bpm
      std::string("\x00\x90\x48\x60\x83\x60\x48\x00", 8) +           // one quarter
      std::string("\x00\xFF\x2F\x00", 4);
  return "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" +
         be32(track.size()) + track;
}

MCIDEVICEID open_sequencer(const fs::path& file) {
  std::ofstream(file, std::ios::binary) << two_second_tune();
  MCI_OPEN_PARMSA op{};
  const std::string element = file.string();
  op.lpstrElementName = element.c_str();
  op.lpstrDeviceType = "sequencer";
  if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&op)))
    return 0;
  return op.wDeviceID;
}

// The sequencer synthesizes the file with the General MIDI sound font and plays it on the
// sound output: ALSA's file device here, which receives sound for the length the device
// reports.
TEST_F(MciTest, SequencerSynthesizesTheFileIntoTheOutputDeviceForItsLength) {
  if (media::detail::gm_sound_font().empty())
    GTEST_SKIP() << "no General MIDI sound font or synthesizer installed";
  testkit::TempHome home;
  const fs::path played = home.path() / "played.raw";
  media::sound::write_settings(soundtest::alsa_files(played, "/dev/null"));
  const MCIDEVICEID id = open_sequencer(dir_ / "tune.mid");
  ASSERT_NE(id, 0u);
  ASSERT_EQ(set_format(id, MCI_FORMAT_MILLISECONDS), 0u);
  const DWORD length = status(id, MCI_STATUS_LENGTH);
  EXPECT_EQ(length, 2000u);
  ASSERT_EQ(play(id, MCI_NOTIFY), 0u);
  clock_->advance(length);
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].wparam, media::MCI_NOTIFY_SUCCESSFUL);
  // The synthesizer runs ahead of the (virtual) clock; its sound arrives in full.
  constexpr double kBytesPerMs = 44100 * 4 / 1000.0;
  ASSERT_TRUE(soundtest::eventually([&] {
    std::error_code ec;
    const auto size = fs::file_size(played, ec);
    return !ec && size >= (length - 50) * kBytesPerMs;
  }));
  ASSERT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
  const auto bytes = soundtest::read_file(played);
  EXPECT_NEAR(bytes.size() / kBytesPerMs, length, 50.0);
  // Sound, not silence, in both halves (the chord, then the note after the tempo change).
  auto loudest = [&](double from_ms, double to_ms) {
    int peak = 0;
    for (size_t i = static_cast<size_t>(from_ms * kBytesPerMs) & ~size_t{3};
         i + 1 < bytes.size() && i < to_ms * kBytesPerMs; i += 2)
      peak = std::max(peak, std::abs(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8)));
    return peak;
  };
  EXPECT_GT(loudest(100, 900), 200);
  EXPECT_GT(loudest(1100, 1900), 200);
}

// A sound device that goes away under a play ends the play with a failure notification,
// and the device still answers at once.
TEST_F(MciTest, SequencerWhoseSoundDeviceDisappearsNotifiesAFailure) {
  if (media::detail::gm_sound_font().empty())
    GTEST_SKIP() << "no General MIDI sound font or synthesizer installed";
  testkit::TempHome home;
  media::sound::Settings settings;
  settings.backend = media::sound::Backend::Simulated;
  media::sound::SimulatedDevice out;
  out.source = "";
  out.fail = "gone 300";  // 300 ms of sound played
  settings.outputs = {out};
  media::sound::write_settings(settings);
  const MCIDEVICEID id = open_sequencer(dir_ / "tune.mid");
  ASSERT_NE(id, 0u);
  ASSERT_EQ(play(id, MCI_NOTIFY), 0u);
  // The device plays only what the synthesizer has given it, and the device's position
  // follows the clock: the clock goes at the pace of real time, as a sound card's would, so
  // a loaded machine's synthesizer keeps up (up to 10 s of real time for the end).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (rec_.messages().empty() && std::chrono::steady_clock::now() < deadline) {
    clock_->advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u) << "no notification; position " << status(id, MCI_STATUS_POSITION);
  EXPECT_EQ(msgs[0].wparam, media::MCI_NOTIFY_FAILURE);
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  EXPECT_LT(status(id, MCI_STATUS_POSITION), 1000u);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
}

namespace {

// A home of its own whose sound goes to ALSA's file device writing `played`, with drive D
// holding a CD image (tracks of 2, 1.5 and 1 s).
struct CdImageDrive {
  explicit CdImageDrive(const fs::path& dir) {
    media::sound::write_settings(soundtest::alsa_files(played, "/dev/null"));
    folder = testkit::cd_image(dir / "image", {2.0, 1.5, 1.0});
    ok = media::add_optical_drive('D') && media::insert_disc('D', folder);
  }
  testkit::TempHome home;
  fs::path played = home.path() / "played.raw";
  fs::path folder;
  bool ok = false;
};

}  // namespace

// Track 2 of a CD image plays on the output device bit for bit, and the play ends at the
// track's end on the clock with a notification.
TEST_F(MciTest, CdAudioPlaysTheImagesTrackOnTheOutputDevice) {
  CdImageDrive cd(dir_);
  ASSERT_TRUE(cd.ok);
  const std::vector<uint8_t> track2 = testkit::cd_image_track(cd.folder, 2);
  ASSERT_FALSE(track2.empty());
  MCIDEVICEID id = 0;
  ASSERT_EQ(open_cd(&id), 0u);
  ASSERT_EQ(set_format(id, MCI_FORMAT_TMSF), 0u);
  ASSERT_EQ(play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 0, 0),
                 MCI_MAKE_TMSF(3, 0, 0, 0)),
            0u);
  clock_->advance(track2.size() / 2352 * 1000 / 75 + 1);
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].wparam, media::MCI_NOTIFY_SUCCESSFUL);
  // The disc is read ahead of the (virtual) clock; its sound arrives in full.
  ASSERT_TRUE(soundtest::eventually([&] {
    std::error_code ec;
    const auto size = fs::file_size(cd.played, ec);
    return !ec && size >= track2.size();
  }));
  ASSERT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
  const auto bytes = soundtest::read_file(cd.played);
  ASSERT_GE(bytes.size(), track2.size());
  EXPECT_LT(bytes.size() - track2.size(), 20u * 44100 * 4 / 1000);  // at most a period of padding
  EXPECT_TRUE(std::equal(track2.begin(), track2.end(), bytes.begin()));
}

// A disc whose sound stops being readable, or that goes from the drive, ends the play
// with a failure notification; the device answers at once afterwards.
TEST_F(MciTest, CdAudioWhoseDiscCannotBeReadOrGoesNotifiesAFailure) {
  for (const bool eject : {false, true}) {
    SCOPED_TRACE(eject ? "ejected" : "unreadable");
    CdImageDrive cd(dir_ / (eject ? "e" : "u"));
    ASSERT_TRUE(cd.ok);
    // Half of track 2 is left in the image.
    const auto disc = media::read_fixture(cd.folder);
    ASSERT_TRUE(disc);
    const uint32_t half = *disc->track_start(2) - media::kLeadInFrames + *disc->track_length(2) / 2;
    if (!eject) fs::resize_file(cd.folder / "disc.bin", uintmax_t{half} * 2352);
    const size_t before = rec_.messages().size();
    MCIDEVICEID id = 0;
    ASSERT_EQ(open_cd(&id), 0u);
    ASSERT_EQ(set_format(id, MCI_FORMAT_TMSF), 0u);
    ASSERT_EQ(play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 0, 0),
                   MCI_MAKE_TMSF(3, 0, 0, 0)),
              0u);
    if (eject) {
      ASSERT_TRUE(soundtest::eventually([&] { return fs::exists(cd.played); }));
      ASSERT_TRUE(media::eject_disc('D'));
    }
    // The clock stands still: only the failure can end this play.
    auto msgs = rec_.wait_for(before + 1);
    ASSERT_EQ(msgs.size(), before + 1);
    EXPECT_EQ(msgs.back().wparam, media::MCI_NOTIFY_FAILURE);
    EXPECT_NE(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
  }
}

// The machine's real CD drive with an audio CD in it, served as a drive letter: the device
// gives the disc's table of contents, and a second of its first audio track plays through
// the output device. Machines without a drive (CI, most build machines) skip it, saying so.
TEST_F(MciTest, RealCdDriveGivesItsTableOfContentsAndPlays) {
  testkit::TempHome home;
  const fs::path played = home.path() / "played.raw";
  media::sound::write_settings(soundtest::alsa_files(played, "/dev/null"));
  const char* was = std::getenv("ZENTARO_CD_DEVICES");
  const std::string before = was ? was : "";
  unsetenv("ZENTARO_CD_DEVICES");  // the machine's own list
  const std::vector<char> letters = media::add_machine_drives();
  struct Restore {  // nothing of the drive left looking at the test's clock
    ~Restore() {
      for (char c : letters) media::remove_optical_drive(c);
      setenv("ZENTARO_CD_DEVICES", before.c_str(), 1);
    }
    const std::vector<char>& letters;
    const std::string& before;
  } restore{letters, before};
  if (letters.empty()) GTEST_SKIP() << "no real CD drive on this machine (as on CI machines)";
  const auto disc = media::disc_in(letters[0]);
  if (!disc) GTEST_SKIP() << "no readable disc in the real CD drive " << letters[0] << ":";
  const media::DiscDescriptor toc = disc->descriptor();
  const auto audio = std::find_if(toc.tracks.begin(), toc.tracks.end(),
                                  [](const media::TocEntry& t) { return t.audio; });
  if (audio == toc.tracks.end()) GTEST_SKIP() << "the disc in the real CD drive has no audio track";

  MCIDEVICEID id = 0;
  const std::string drive = std::string(1, letters[0]) + ":";
  ASSERT_EQ(open_cd(&id, drive.c_str()), 0u);
  ASSERT_EQ(set_format(id, MCI_FORMAT_TMSF), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), toc.tracks.size());
  const uint32_t frames = *toc.track_length(audio->track);
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH, static_cast<DWORD>(audio->track)),
            MCI_MAKE_MSF(frames / 75 / 60, frames / 75 % 60, frames % 75));
  const auto t = static_cast<BYTE>(audio->track);
  ASSERT_EQ(play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(t, 0, 0, 0),
                 MCI_MAKE_TMSF(t, 0, 1, 0)),
            0u);
  clock_->advance(1001);
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].wparam, media::MCI_NOTIFY_SUCCESSFUL);
  constexpr uintmax_t kSecond = 44100 * 4;
  EXPECT_TRUE(soundtest::eventually([&] {
    std::error_code ec;
    return fs::file_size(played, ec) >= kSecond && !ec;
  })) << "a second of the track's sound reached the output device";
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
}

// Device classes set to "simulated" keep time and notify as before, but make no sound,
// even where the disc's image and the synthesizer are there.
TEST_F(MciTest, DeviceClassesSetToSimulatedKeepTimeWithoutSound) {
  CdImageDrive cd(dir_);
  ASSERT_TRUE(cd.ok);
  auto settings = media::sound::read_settings();
  settings.cdaudio = settings.sequencer = media::sound::DeviceMode::Simulated;
  media::sound::write_settings(settings);
  EXPECT_EQ(media::sound::read_settings().sequencer, media::sound::DeviceMode::Simulated);
  MCIDEVICEID disc = 0;
  ASSERT_EQ(open_cd(&disc), 0u);
  ASSERT_EQ(set_format(disc, MCI_FORMAT_TMSF), 0u);
  ASSERT_EQ(play(disc, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 0, 0),
                 MCI_MAKE_TMSF(3, 0, 0, 0)),
            0u);
  const MCIDEVICEID tune = open_sequencer(dir_ / "tune.mid");
  ASSERT_NE(tune, 0u);
  ASSERT_EQ(play(tune, MCI_NOTIFY), 0u);
  clock_->advance(2000);
  auto msgs = rec_.wait_for(2);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].wparam, media::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(msgs[1].wparam, media::MCI_NOTIFY_SUCCESSFUL);
  // Real devices write well ahead of the clock; give them the time they would need.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::error_code ec;
  EXPECT_FALSE(fs::exists(cd.played, ec) && fs::file_size(cd.played, ec) > 0);
  EXPECT_EQ(mciSendCommandA(disc, MCI_CLOSE, MCI_WAIT, 0), 0u);
  EXPECT_EQ(mciSendCommandA(tune, MCI_CLOSE, MCI_WAIT, 0), 0u);
}

// A drive served by a device (a simulated one here): a disc arriving and going is noticed
// by looking at the drive on the clock and raises WM_DEVICECHANGE; the table of contents
// is the device's, and a play on the disc that goes fails.
TEST_F(MciTest, ADeviceDrivesDiscArrivingAndGoingRaisesTheDeviceChange) {
  testkit::TempHome home;
  media::sound::Settings quiet;
  quiet.backend = media::sound::Backend::None;  // the simulated device has no sound to read
  media::sound::write_settings(quiet);
  std::mutex mu;
  std::optional<media::DiscDescriptor> in_drive;
  media::detail::set_disc_probe(
      [&](const std::string& device) -> std::optional<media::DiscDescriptor> {
        std::lock_guard g(mu);
        return device == "/dev/simulated-cd" ? in_drive : std::nullopt;
      });
  struct Restore {  // also when the test ends early: nothing of it is left looking at the clock
    ~Restore() {
      media::remove_optical_drive('E');
      media::detail::set_disc_probe(nullptr);
    }
  } restore;
  auto put = [&](std::optional<media::DiscDescriptor> d) {
    std::lock_guard g(mu);
    in_drive = std::move(d);
  };
  auto changes_after = [&](size_t n) {
    soundtest::eventually([&] { return rec_.changes().size() > n; });
    return rec_.changes();
  };
  ASSERT_TRUE(media::add_device_drive('E', "/dev/simulated-cd"));
  EXPECT_EQ(media::drive_type("E:"), media::DRIVE_CDROM);
  EXPECT_FALSE(media::disc_in('E'));
  const size_t before = rec_.changes().size();
  clock_->advance(media::kMediaPollMs);

  media::DiscDescriptor disc;
  disc.tracks = {{1, true, 150}, {2, true, 4650}};
  disc.leadout = 9150;
  put(disc);
  EXPECT_EQ(rec_.changes().size(), before);  // nothing until the drive is looked at
  clock_->advance(media::kMediaPollMs);
  auto changes = changes_after(before);
  ASSERT_EQ(changes.size(), before + 1);
  EXPECT_EQ(changes.back().event, media::DBT_DEVICEARRIVAL);
  EXPECT_EQ(changes.back().unitmask, 1u << 4);
  EXPECT_EQ(changes.back().flags, media::DBTF_MEDIA);
  auto source = media::disc_in('E');
  ASSERT_TRUE(source);
  EXPECT_EQ(source->descriptor().leadout, 9150u);
  EXPECT_EQ(source->audio_source(), "/dev/simulated-cd");

  MCIDEVICEID id = 0;
  ASSERT_EQ(open_cd(&id, "E:"), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), 2u);
  EXPECT_EQ(status(id, MCI_STATUS_LENGTH, 1), MCI_MAKE_MSF(1, 0, 0));
  const size_t notices = rec_.messages().size();
  ASSERT_EQ(play(id, MCI_NOTIFY), 0u);
  clock_->advance(500);
  put(std::nullopt);
  clock_->advance(media::kMediaPollMs);
  changes = changes_after(before + 1);
  ASSERT_EQ(changes.size(), before + 2);
  EXPECT_EQ(changes.back().event, media::DBT_DEVICEREMOVECOMPLETE);
  auto msgs = rec_.wait_for(notices + 1);
  ASSERT_EQ(msgs.size(), notices + 1);
  EXPECT_EQ(msgs.back().wparam, media::MCI_NOTIFY_FAILURE);
  EXPECT_EQ(status(id, MCI_STATUS_MEDIA_PRESENT), 0u);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
}

TEST(MciErrorText, KnownCodesAndTruncation) {
  char buf[256];
  EXPECT_TRUE(mciGetErrorStringA(MCIERR_DEVICE_OPEN, buf, sizeof buf));
  EXPECT_GT(std::strlen(buf), 10u);
  char small[8];
  EXPECT_TRUE(mciGetErrorStringA(MCIERR_OUTOFRANGE, small, sizeof small));
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_FALSE(mciGetErrorStringA(12345, buf, sizeof buf));
  EXPECT_STREQ(buf, "");
}

namespace {

// Runs the helper program holding the drive; its stdin is a pipe kept open until
// the object goes.
class Holder {
 public:
  Holder(const char* drive, const char* mode) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const std::string prog = (testkit::bin_dir() / "media_test_helper").string();
    std::vector<std::string> args = {prog, "hold", drive, mode};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    FILE* f = fdopen(out[0], "r");
    char line[64] = {};
    if (f && fgets(line, sizeof line, f)) reply_ = line;
    if (f) fclose(f);
  }
  ~Holder() { release(); }
  void release() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  const std::string& reply() const { return reply_; }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  std::string reply_;
};

}  // namespace

TEST_F(MciTest, AnotherProcessHoldingTheDriveKeepsUnsharedOpensOut) {
  MCIDEVICEID id = 0;
  {
    Holder other("D:", "alone");
    ASSERT_EQ(other.reply(), "open 0\n");
    EXPECT_EQ(open_cd(&id, "D:", true), MCIERR_DEVICE_OPEN);
    EXPECT_EQ(open_cd(&id, "D:", false), MCIERR_DEVICE_OPEN);
  }  // the other program closed the device and ended
  {
    Holder other("D:", "shared");
    ASSERT_EQ(other.reply(), "open 0\n");
    EXPECT_EQ(open_cd(&id, "D:", false), MCIERR_DEVICE_OPEN);
    ASSERT_EQ(open_cd(&id, "D:", true), 0u);
    ASSERT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  }
  ASSERT_EQ(open_cd(&id, "D:", false), 0u);
  // While this process holds it, the other program is refused.
  Holder other("D:", "shared");
  EXPECT_EQ(other.reply(), "open 265\n");
}

TEST_F(MciTest, MpegVideoDeviceCommands) {
  ASSERT_TRUE(testkit::make_media_file(dir_, {"clip.mpg", 2.0, true}));
  MCI_OPEN_PARMSA op{};
  const std::string element = (dir_ / "clip.mpg").string();
  op.lpstrDeviceType = "MPEGVideo";
  op.lpstrElementName = element.c_str();
  ASSERT_EQ(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&op)),
      0u);
  const MCIDEVICEID id = op.wDeviceID;
  auto send = [&](UINT msg, DWORD flags, auto* block) {
    return mciSendCommandA(id, msg, flags, reinterpret_cast<DWORD_PTR>(block));
  };
  const DWORD length = status(id, MCI_STATUS_LENGTH);
  EXPECT_NEAR(length, 2000.0, 100.0);

  MCI_SET_PARMS set{};
  EXPECT_EQ(send(MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set), 0u);
  EXPECT_EQ(send(MCI_SET, MCI_SET_VIDEO | MCI_SET_OFF | MCI_WAIT, &set), 0u);
  EXPECT_EQ(send(MCI_SET, MCI_SET_VIDEO | MCI_SET_ON | MCI_WAIT, &set), 0u);
  MCI_DGV_WINDOW_PARMSA win{};
  win.hWnd = 0x5555;
  EXPECT_EQ(send(MCI_WINDOW, MCI_DGV_WINDOW_HWND | MCI_WAIT, &win), 0u);
  MCI_DGV_PUT_PARMS put{};
  put.rc = {0, 0, 320, 240};
  EXPECT_EQ(send(MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT | MCI_WAIT, &put), 0u);
  MCI_DGV_PUT_PARMS where{};
  EXPECT_EQ(send(MCI_WHERE, MCI_DGV_WHERE_DESTINATION | MCI_WAIT, &where), 0u);
  EXPECT_EQ(where.rc.right, 320);
  MCI_DGV_UPDATE_PARMS update{};
  EXPECT_EQ(send(MCI_UPDATE, MCI_DGV_UPDATE_HDC | MCI_DGV_UPDATE_PAINT | MCI_DGV_RECT | MCI_WAIT,
                 &update),
            0u);
  // The MPEG driver's private commands are refused; the players take that quietly.
  char block[64] = {};
  EXPECT_EQ(send(0x1000, 0x10002, &block), MCIERR_UNRECOGNIZED_COMMAND);
  EXPECT_EQ(send(0x1002, 0x1300, &block), MCIERR_UNRECOGNIZED_COMMAND);

  MCI_SEEK_PARMS seek{};
  seek.dwTo = length + 1;
  EXPECT_EQ(send(MCI_SEEK, MCI_TO | MCI_WAIT, &seek), MCIERR_OUTOFRANGE);
  EXPECT_EQ(send(MCI_SEEK, MCI_SEEK_TO_END | MCI_WAIT, &seek), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), length);
  EXPECT_EQ(send(MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, &seek), 0u);
  MCI_DGV_STEP_PARMS step{};
  step.dwFrames = 2;
  EXPECT_EQ(send(MCI_STEP, MCI_DGV_STEP_FRAMES | MCI_WAIT, &step), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), 80u);  // 25 frames a second
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);

  // A play paused and resumed with a notification of its own: the first is superseded.
  ASSERT_EQ(play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, 0, 500, 0x41), 0u);
  clock_->advance(200);
  EXPECT_EQ(mciSendCommandA(id, MCI_PAUSE, MCI_WAIT, 0), 0u);
  MCI_GENERIC_PARMS resume{0x42};
  EXPECT_EQ(send(MCI_RESUME, MCI_NOTIFY, &resume), 0u);
  clock_->advance(300);
  auto msgs = rec_.wait_for(2);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0], (Message{0x41, media::MM_MCINOTIFY, media::MCI_NOTIFY_SUPERSEDED,
                              static_cast<LPARAM>(id)}));
  EXPECT_EQ(msgs[1], (Message{0x42, media::MM_MCINOTIFY, media::MCI_NOTIFY_SUCCESSFUL,
                              static_cast<LPARAM>(id)}));
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), 500u);

  // A wave device has no window and no frames.
  ASSERT_TRUE(testkit::make_media_file(dir_, {"tone.wav", 2.0, false}));
  const std::string wav = (dir_ / "tone.wav").string();
  op.lpstrDeviceType = "waveaudio";
  op.lpstrElementName = wav.c_str();
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&op)),
            0u);
  EXPECT_EQ(mciSendCommandA(op.wDeviceID, MCI_WINDOW, MCI_DGV_WINDOW_HWND,
                            reinterpret_cast<DWORD_PTR>(&win)),
            MCIERR_UNRECOGNIZED_COMMAND);
  EXPECT_EQ(mciSendCommandA(op.wDeviceID, MCI_STEP, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&step)),
            MCIERR_UNSUPPORTED_FUNCTION);
  // A video file is no wave file.
  op.lpstrElementName = element.c_str();
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&op)),
            MCIERR_INVALID_FILE);
}

TEST_F(MciTest, PlayWithWaitReturnsAtTheEnd) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(open_cd(&id), 0u);
  ASSERT_EQ(set_format(id, MCI_FORMAT_TMSF), 0u);
  std::thread player([&] {
    EXPECT_EQ(play(id, MCI_WAIT | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 0, 0),
                   MCI_MAKE_TMSF(2, 0, 10, 0)),
              0u);
  });
  ASSERT_TRUE(clock_->await_waiters(1));
  clock_->advance(10'000);
  player.join();
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 10, 0));
}
