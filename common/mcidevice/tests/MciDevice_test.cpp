/*
 * Drives CMciDevice through real graph and MCI calls, on generated files and an audio CD in drive
 * D, and checks positions, states and notices. Time is virtual: a test starts a play, advances the
 * clock to just before and just past the expected end, and compares the results. The fixture owns
 * the clock, the drive and an owner window, whose queue receives MM_MCINOTIFY and whose window
 * procedure records device changes. The notices themselves arrive in real time, so the helpers
 * poll for them.
 */
#include "common/MciDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/ui.h"
#include "testkit/discs.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"

namespace media = platform::media;
namespace fs = std::filesystem;

namespace {

// Short form for expected packed times: track, minute, second, frame.
constexpr DWORD T(DWORD track, DWORD m, DWORD s, DWORD f) { return MCI_MAKE_TMSF(track, m, s, f); }

// A WAVE file of silence of the given whole seconds (8 kHz, 8-bit mono).
fs::path silent_wave(const fs::path& dir, const char* name, uint32_t seconds) {
  auto le32 = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // One byte a sample at 8000 samples a second, so 100 seconds make 800000 bytes.
  const uint32_t bytes = seconds * 8000;
  std::ofstream out(dir / name, std::ios::binary);
  // The RIFF size counts what follows its own field: 4 bytes for "WAVE", 24 for the format chunk
  // and 8 for the data header make 36, plus the samples. Unsigned 8-bit silence is the middle
  // value 0x80, not 0.
  out << "RIFF" << le32(36 + bytes) << "WAVE"
      << "fmt " << le32(16) << le16(1) << le16(1) << le32(8000) << le32(8000) << le16(1) << le16(8)
      << "data" << le32(bytes) << std::string(bytes, '\x80');
  return dir / name;
}

// A MIDI file lasting `quarters` quarter notes at 120 bpm (0.5 s each).
fs::path midi_file(const fs::path& dir, const char* name, uint8_t quarters) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const uint32_t ticks = 96u * quarters;  // 96 ticks a quarter
  std::string vlq;
  // The delta time is written seven bits to a byte, high part first with the top bit set. 4
  // quarters are 384 ticks, written 0x83 0x00. Two bytes reach 16383 ticks, so quarters may go up
  // to 170.
  if (ticks >= 128) vlq += char(0x80 | (ticks >> 7));
  vlq += char(ticks & 0x7F);
  // A note on, the note off after the given ticks, and the end of the track. The lengths are
  // passed explicitly because the literals contain zero bytes, which would otherwise end the
  // strings early.
  const std::string track =
      std::string("\x00\x90\x3C\x40", 4) + vlq + std::string("\x80\x3C\x00\x00\xFF\x2F\x00", 7);
  std::ofstream(dir / name, std::ios::binary)
      << "MThd" << be32(6) << std::string("\x00\x00\x00\x01\x00\x60", 6) << "MTrk"
      << be32(track.size()) << track;
  return dir / name;
}

// WM_DEVICECHANGE notices the owner window received: event and unit mask.
std::vector<std::pair<WPARAM, DWORD>> g_device_changes;

// Notes the volume notices and hands each message on to the default procedure. A device change
// without data is not recorded, since there is no unit mask to read.
LRESULT CALLBACK_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DEVICECHANGE && l)
    g_device_changes.emplace_back(w,
                                  reinterpret_cast<const DEV_BROADCAST_VOLUME*>(l)->dbcv_unitmask);
  return DefWindowProc(h, m, w, l);
}

// Gives each test its own clock, directory and owner window, and a drive D that holds a CD of ten
// tracks of 30 seconds, 300 seconds in all. The expected CD times below rest on these lengths.
class CMciDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc;
    wc.lpfnWndProc = CALLBACK_proc;
    wc.lpszClassName = "MciOwner";
    RegisterClass(&wc);
    owner_ = CreateWindowEx(0, "MciOwner", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    ASSERT_TRUE(media::add_optical_drive('D'));
    std::vector<double> tracks(10, 30.0);
    ASSERT_TRUE(media::insert_disc('D', testkit::audio_cd(dir_ / "cd", tracks)));
  }
  void TearDown() override {
    // Devices are closed before the window goes, so no play is left with a destroyed window to
    // notify.
    media::close_all_mci_devices();
    DestroyWindow(owner_);
  }

  // The next MM_MCINOTIFY posted to the owner window (waits up to 5 s of real time for
  // the player's timer thread); wParam, or 0 when none came.
  WPARAM next_notify(LPARAM* device = nullptr) {
    MSG msg;
    for (int i = 0; i < 500; ++i) {
      if (PeekMessage(&msg, owner_, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
        if (device) *device = msg.lParam;
        return msg.wParam;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  // Looks without removing, so a notice found here would still be there for next_notify.
  bool no_notify() {
    MSG msg;
    return !PeekMessage(&msg, owner_, MM_MCINOTIFY, MM_MCINOTIFY, PM_NOREMOVE);
  }
  DWORD status(CMciDevice& d) {
    // 99 is none of the states, so a GetStatus that stored nothing would show up in the
    // comparison.
    DWORD s = 99;
    d.GetStatus(&s);
    return s;
  }

  // Constructed with the fixture, before SetUp runs, so the drive and the players start out on
  // virtual time.
  platform::ScopedVirtualClock clock_;
  fs::path dir_ = testkit::make_temp_dir();
  HWND owner_ = nullptr;
};

}  // namespace

// Checks the conversions alone, without a device. Seconds are cut, not rounded, so 59.999 stays at
// 0:59; the last byte of a millisecond time is the rest divided by 13, so 600 ms gives 46.
TEST(CMciDevicePacking, PackedTimeForms) {
  struct Case {
    const char* what;
    DWORD got, want;
  } cases[] = {
      {"graph 83.6 s", CMciDevice::PackSeconds(83.6), T(1, 1, 23, 0)},
      {"graph 0 s", CMciDevice::PackSeconds(0), T(1, 0, 0, 0)},
      {"graph 59.999 s", CMciDevice::PackSeconds(59.999), T(1, 0, 59, 0)},
      {"83600 ms", CMciDevice::PackMilliseconds(83600), T(1, 1, 23, 46)},
      {"999 ms", CMciDevice::PackMilliseconds(999), T(1, 0, 0, 76)},
      {"packed 1:30 to ms", CMciDevice::PackedToMilliseconds(T(1, 1, 30, 0)), 90000},
      {"packed 0:01:30 frames to ms", CMciDevice::PackedToMilliseconds(T(1, 0, 1, 30)), 1400},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Takes a sound file of 100 seconds through the graph path: play, seek, pause, both ways of
// standing at the end, and close.
TEST_F(CMciDeviceTest, GraphPathWholeSecondsSeekAndEnd) {
  const fs::path wav = silent_wave(dir_, "long.wav", 100);
  CMciDevice bar(CMciDevice::BarOptions());
  ASSERT_TRUE(bar.SetDeviceType("sound"));
  ASSERT_TRUE(bar.Open(wav.c_str()));
  EXPECT_NE(bar.m_hGraphEvent, 0);
  DWORD v = 0;
  ASSERT_TRUE(bar.GetLength(&v));
  EXPECT_EQ(v, T(1, 1, 40, 0));

  ASSERT_TRUE(bar.Play());
  clock_->advance(83'600);
  ASSERT_TRUE(bar.GetPosition(&v));
  EXPECT_EQ(v, T(1, 1, 23, 0));  // 83.6 s: track 1, 1:23, frames 0
  EXPECT_EQ(status(bar), CMciDevice::StatusPlaying);

  ASSERT_TRUE(bar.Seek(T(1, 1, 30, 74)));  // frames are ignored
  LONG state = -1;
  ASSERT_EQ(bar.GetGraphState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  // Read from the graph directly, because GetGraphPosition cuts to whole seconds and would hide a
  // fraction left over from the frame byte.
  IMediaPosition* pos = nullptr;
  ASSERT_EQ(bar.m_pGraph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&pos)), S_OK);
  REFTIME t = 0;
  pos->get_CurrentPosition(&t);
  pos->Release();
  EXPECT_DOUBLE_EQ(t, 90.0);
  EXPECT_EQ(status(bar), CMciDevice::StatusStopped);
  ASSERT_TRUE(bar.Pause());
  EXPECT_EQ(status(bar), CMciDevice::StatusPaused);

  // At the end: stopped there, or running with the position on the last whole second.
  ASSERT_TRUE(bar.Seek(T(1, 1, 40, 0)));
  // The graph is stopped here, but position and length are both 1:40, and that comparison wins
  // over the stopped state.
  EXPECT_EQ(status(bar), CMciDevice::StatusAtEnd);
  ASSERT_TRUE(bar.Seek(T(1, 1, 38, 0)));
  ASSERT_TRUE(bar.Play());
  // 98 + 1.5 = 99.5 seconds packs as 1:39, still short of 1:40; the next half second reaches it.
  clock_->advance(1500);
  EXPECT_EQ(status(bar), CMciDevice::StatusPlaying);
  clock_->advance(500);
  EXPECT_EQ(status(bar), CMciDevice::StatusAtEnd);

  // PlayRange does not look at the mode, so it asks MCI for the length of track 1 with device id 0
  // and fails.
  EXPECT_FALSE(bar.PlayRange(T(1, 0, 0, 0), 0, 0));  // MCI only: nothing is open there
  bar.m_dwUser[0] = 7;
  bar.m_dwUser[1] = 8;
  ASSERT_TRUE(bar.Close());
  EXPECT_EQ(bar.m_pGraph, nullptr);
  EXPECT_EQ(bar.m_hGraphEvent, 0);
  EXPECT_EQ(bar.m_dwUser[0], 0u);
  EXPECT_EQ(bar.m_dwUser[1], 8u);
  // Without a graph neither position nor length can be read, so their equal zeros are not taken
  // for an end.
  EXPECT_FALSE(bar.GetStatus(&v));  // nothing open: unknown, not "at the end"
  EXPECT_EQ(v, CMciDevice::StatusUnknown);

  CMciDevice movie(CMciDevice::MovieOptions());
  ASSERT_TRUE(movie.SetDeviceType("movie"));
  ASSERT_TRUE(movie.Open(wav.c_str()));
  EXPECT_EQ(movie.m_hGraphEvent, 0);  // no graph events in the movie window
}

// Play stops at the end of the current track, except on the last one, where it runs to the end of
// the disc. After track 3 the disc stands at the start of track 4, whose length is 0:30:00, so the
// state is stopped; after track 10 position and length agree, so it is at the end.
TEST_F(CMciDeviceTest, CdPlaysToTheEndOfTheCurrentTrackOrOfTheDisc) {
  CMciDevice bar(CMciDevice::BarOptions());
  bar.m_hNotifyWnd = owner_;
  ASSERT_TRUE(bar.SetDeviceType("cdaudio"));
  ASSERT_TRUE(bar.Open("D:"));
  ASSERT_NE(bar.m_wDeviceID, 0u);
  // A drive reports the last track one frame short of the lead-out and stops there.
  struct Case {
    DWORD track;
    DWORD length;
    DWORD end_position;
    DWORD status_after;
  } cases[] = {
      {3, T(3, 0, 30, 0), T(4, 0, 0, 0), CMciDevice::StatusStopped},  // track 3 only
      {10, T(10, 0, 29, 74), T(10, 0, 29, 74),
       CMciDevice::StatusAtEnd},  // the last track: to the end of the disc
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    ASSERT_TRUE(bar.Seek(T(c.track, 0, 0, 0)));
    DWORD v = 0;
    ASSERT_TRUE(bar.GetLength(&v));
    EXPECT_EQ(v, c.length);  // the end of the current track
    ASSERT_TRUE(bar.Play());
    EXPECT_EQ(status(bar), CMciDevice::StatusPlaying);
    // 29.9 seconds is just inside the track; the 200 ms added below carry the clock to 30.1, past
    // both a full track and the last one, which is a frame shorter.
    clock_->advance(29'900);
    EXPECT_EQ(status(bar), CMciDevice::StatusPlaying);
    EXPECT_TRUE(no_notify());
    clock_->advance(200);
    LPARAM device = 0;
    EXPECT_EQ(next_notify(&device), MCI_NOTIFY_SUCCESSFUL);  // posted to the owner's window
    EXPECT_EQ(device, static_cast<LPARAM>(bar.m_wDeviceID));
    ASSERT_TRUE(bar.GetPosition(&v));
    EXPECT_EQ(v, c.end_position);
    EXPECT_EQ(status(bar), c.status_after);
  }
}

// Covers the special values of to and the toOnly switch, each with the play time it should give.
// From track 2 to the end are nine tracks, 270 seconds; from track 8 at 0:01 to track 9 at 0:02
// are 29 + 2 = 31 seconds.
TEST_F(CMciDeviceTest, PlayRangeToTheEndOfTheDiscOrOfTheTrack) {
  CMciDevice bar(CMciDevice::BarOptions());
  bar.m_hNotifyWnd = owner_;
  ASSERT_TRUE(bar.SetDeviceType("cdaudio"));
  ASSERT_TRUE(bar.Open("D:\\"));
  struct Case {
    const char* what;
    DWORD seek, from, to;
    int to_only;
    uint64_t play_ms;
    DWORD end_position;
  } cases[] = {
      // (the last track as a drive reports it: one frame short of the lead-out)
      {"to -1: end of the last track", 0, T(2, 0, 0, 0), static_cast<DWORD>(-1), 0, 270'000,
       T(10, 0, 29, 74)},
      {"to 0: end of the from track", 0, T(5, 0, 10, 0), 0, 0, 20'000, T(6, 0, 0, 0)},
      {"to only: from where it stands", T(7, 0, 0, 0), T(1, 0, 0, 0), T(7, 0, 5, 0), 1, 5'000,
       T(7, 0, 5, 0)},
      {"as given", 0, T(8, 0, 1, 0), T(9, 0, 2, 0), 0, 31'000, T(9, 0, 2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A seek of 0 in the table means none: those rows pass their own start in from.
    if (c.seek) {
      ASSERT_TRUE(bar.Seek(c.seek));
    }
    ASSERT_TRUE(bar.PlayRange(c.from, c.to, c.to_only));
    // Still playing 100 ms before the expected end and finished 100 ms after it, which pins the
    // stop to a window of 200 ms.
    clock_->advance(c.play_ms - 100);
    EXPECT_EQ(status(bar), CMciDevice::StatusPlaying);
    clock_->advance(200);
    EXPECT_EQ(next_notify(), MCI_NOTIFY_SUCCESSFUL);
    DWORD v = 0;
    ASSERT_TRUE(bar.GetPosition(&v));
    EXPECT_EQ(v, c.end_position);
  }
  // The length query for track 11 fails, so no play command is sent.
  EXPECT_FALSE(bar.PlayRange(T(11, 0, 0, 0), 0, 0));  // no track 11
}

// The same name can lead to different paths: "sequencer" uses the graph with the bar's options and
// MCI with the other two presets. Unknown names, and a known one in capitals, must leave the mode
// alone and empty the stored type.
TEST_F(CMciDeviceTest, DeviceTypesChooseThePath) {
  struct Case {
    const char* type;
    CMciDevice::Options options;
    DWORD mode_before;
    BOOL known;
    DWORD mode_after;
    const char* stored;
  } cases[] = {
      {"movie", CMciDevice::BarOptions(), 1, TRUE, 0, "movie"},
      {"sound", CMciDevice::MovieOptions(), 1, TRUE, 0, "sound"},
      {"sequencer", CMciDevice::BarOptions(), 1, TRUE, 0, "sequencer"},
      {"sequencer", CMciDevice::MovieOptions(), 0, TRUE, 1, "sequencer"},
      {"sequencer", CMciDevice::VideoCdOptions(), 0, TRUE, 1, "sequencer"},
      {"cdaudio", CMciDevice::BarOptions(), 0, TRUE, 1, "cdaudio"},
      {"vinyl", CMciDevice::BarOptions(), 1, FALSE, 1, ""},
      {"vinyl", CMciDevice::BarOptions(), 0, FALSE, 0, ""},
      {"CDAUDIO", CMciDevice::BarOptions(), 0, FALSE, 0, ""},
  };
  for (const Case& c : cases) {
    CMciDevice d(c.options);
    // Stores a name first, so that the emptied type of an unknown name is visible as a change.
    d.SetDeviceType("movie");
    // Set by hand, so that the known types have to change the mode and the unknown ones have to
    // keep either value.
    d.m_dwMode = c.mode_before;
    EXPECT_EQ(d.SetDeviceType(c.type), c.known) << c.type;
    EXPECT_EQ(d.m_dwMode, c.mode_after) << c.type;
    EXPECT_EQ(std::string(d.m_strDeviceType), c.stored) << c.type;
  }
  // An unknown type in MCI mode plays nothing.
  CMciDevice d(CMciDevice::BarOptions());
  EXPECT_EQ(static_cast<CObject&>(d).GetRuntimeClass(), nullptr);  // no run-time class of its own
  d.SetDeviceType("cdaudio");
  // The mode stays at MCI while the type is now empty, so Play finds neither "sequencer" nor
  // "cdaudio" and returns FALSE.
  d.SetDeviceType("vinyl");
  EXPECT_FALSE(d.Play());
}

// Plays one MIDI file both ways. The movie options open an MCI device, whose times keep a part
// below the second; the bar's options build a graph and leave the device id at 0.
TEST_F(CMciDeviceTest, MidiThroughMciInTheMovieWindowAndThroughTheGraphInTheBar) {
  const fs::path mid = midi_file(dir_, "song.mid", 4);  // 2 s
  CMciDevice movie(CMciDevice::MovieOptions());
  movie.m_hNotifyWnd = owner_;
  ASSERT_TRUE(movie.SetDeviceType("sequencer"));
  ASSERT_TRUE(movie.Open(mid.c_str()));
  ASSERT_NE(movie.m_wDeviceID, 0u);
  DWORD v = 0;
  ASSERT_TRUE(movie.GetLength(&v));
  EXPECT_EQ(v, T(1, 0, 2, 0));
  ASSERT_TRUE(movie.Play());
  clock_->advance(1234);
  ASSERT_TRUE(movie.GetPosition(&v));
  // 1234 ms is one second and 234 ms, and 234 / 13 gives 18 in the last byte.
  EXPECT_EQ(v, T(1, 0, 1, 234 / 13));
  // The packed time becomes 1400 ms on the way in; reading it back gives 400 / 13 = 30, the same
  // last byte.
  ASSERT_TRUE(movie.Seek(T(1, 0, 1, 30)));  // 1.4 s
  ASSERT_TRUE(movie.GetPosition(&v));
  EXPECT_EQ(v, T(1, 0, 1, 400 / 13));
  EXPECT_EQ(next_notify(), MCI_NOTIFY_ABORTED);  // the seek ended the play
  ASSERT_TRUE(movie.Play());
  // From 1.4 seconds the file has 0.6 left, so this step lands on its end at 2 seconds.
  clock_->advance(600);
  EXPECT_EQ(next_notify(), MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(status(movie), CMciDevice::StatusAtEnd);
  ASSERT_TRUE(movie.Close());
  EXPECT_EQ(movie.m_wDeviceID, 0u);

  CMciDevice bar(CMciDevice::BarOptions());
  ASSERT_TRUE(bar.SetDeviceType("sequencer"));
  ASSERT_TRUE(bar.Open(mid.c_str()));
  EXPECT_EQ(bar.m_wDeviceID, 0u);
  ASSERT_NE(bar.m_pGraph, nullptr);
  ASSERT_TRUE(bar.GetLength(&v));
  EXPECT_EQ(v, T(1, 0, 2, 0));
}

// Failed opens on either path must leave the graph pointer null or the device id 0, and the object
// must stay usable for the next open.
TEST_F(CMciDeviceTest, FailuresLeaveNothingOpen) {
  CMciDevice bar(CMciDevice::BarOptions());
  ASSERT_TRUE(bar.SetDeviceType("movie"));
  EXPECT_FALSE(bar.Open((dir_ / "missing.mpg").c_str()));
  EXPECT_EQ(bar.m_pGraph, nullptr);
  EXPECT_EQ(bar.RunGraph(), -1);
  DWORD v = 0;
  EXPECT_FALSE(bar.GetPosition(&v));
  const std::string long_path = (dir_ / std::string(300, 'a')).string() + ".wav";
  // The name alone has 300 characters, over the limit of 260, so the path is refused before the
  // graph tries to render it.
  EXPECT_EQ(bar.OpenGraph(long_path.c_str()), -1);
  EXPECT_EQ(bar.m_pGraph, nullptr);

  ASSERT_TRUE(bar.SetDeviceType("cdaudio"));
  EXPECT_FALSE(bar.Open("Q:"));
  EXPECT_EQ(bar.m_wDeviceID, 0u);
  // The bar holds the drive alone: the movie window's shared open is refused (265).
  ASSERT_TRUE(bar.Open("D:"));
  CMciDevice movie(CMciDevice::MovieOptions());
  ASSERT_TRUE(movie.SetDeviceType("cdaudio"));
  EXPECT_FALSE(movie.Open("D:"));
  EXPECT_EQ(movie.m_wDeviceID, 0u);
  // Sent to MCI directly, because Open returns just TRUE or FALSE and the error code is wanted
  // here.
  MCI_OPEN_PARMSA op{};
  op.lpstrDeviceType = "cdaudio";
  op.lpstrElementName = "D:";
  EXPECT_EQ(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_OPEN_ELEMENT | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&op)),
      MCIERR_DEVICE_OPEN);
  ASSERT_TRUE(bar.Close());
  // Once the bar has closed the drive, the same shared open succeeds.
  EXPECT_TRUE(movie.Open("D:"));
}

// Sends values through the video and audio interfaces of a graph and reads them back. The first
// caption call comes before anything is open and gets -1.
TEST_F(CMciDeviceTest, VideoWindowAudioAndCaption) {
  ASSERT_TRUE(testkit::make_media_file(dir_, {"clip.avi", 1.5, true}));
  CMciDevice movie(CMciDevice::MovieOptions());
  char caption[16] = "unchanged";
  EXPECT_EQ(movie.GetVideoCaption(caption, sizeof caption), -1);
  ASSERT_TRUE(movie.SetDeviceType("movie"));
  ASSERT_TRUE(movie.Open((dir_ / "clip.avi").c_str()));
  ASSERT_EQ(movie.SetVideoOwner(0x4321), S_OK);
  OAHWND owner = 0;
  ASSERT_EQ(movie.GetVideoOwner(&owner), S_OK);
  EXPECT_EQ(owner, 0x4321);
  ASSERT_EQ(movie.SetVideoPosition(5, 6, 0, 90), S_OK);  // width 0 leaves the width
  LONG l, t, w, h;
  ASSERT_EQ(movie.GetVideoPosition(&l, &t, &w, &h), S_OK);
  // 160 is the width the window had before the call, kept because the width passed was 0; left,
  // top and height are the new values.
  EXPECT_EQ((std::vector<LONG>{l, t, w, h}), (std::vector<LONG>{5, 6, 160, 90}));
  ASSERT_EQ(movie.SetVideoVisible(OATRUE), S_OK);
  ASSERT_EQ(movie.SetVideoStyle(0x40000000), S_OK);
  ASSERT_EQ(movie.SetVolume(-2000), S_OK);
  LONG vol = 0;
  ASSERT_EQ(movie.GetVolume(&vol), S_OK);
  EXPECT_EQ(vol, -2000);
  // The balance runs from -10000 to 10000; the interface's refusal comes back unchanged.
  EXPECT_EQ(movie.SetBalance(20000), E_INVALIDARG);
  // Five bytes hold four characters and the terminating zero.
  ASSERT_EQ(movie.GetVideoCaption(caption, 5), S_OK);
  EXPECT_STREQ(caption, "clip");  // cut to the buffer
}

TEST_F(CMciDeviceTest, EjectDuringPlayTellsTheWindows) {
  CMciDevice bar(CMciDevice::BarOptions());
  bar.m_hNotifyWnd = owner_;
  ASSERT_TRUE(bar.SetDeviceType("cdaudio"));
  ASSERT_TRUE(bar.Open("D:"));
  ASSERT_TRUE(bar.Play());
  clock_->advance(10'000);
  // The list is global, so notices from earlier tests or from setting up the drive are dropped
  // before the eject.
  g_device_changes.clear();
  ASSERT_TRUE(media::eject_disc('D'));
  MSG msg;
  // The notice is recorded by the window procedure, so messages have to be dispatched until it
  // shows up, for about half a second at most.
  for (int i = 0; i < 50 && g_device_changes.empty(); ++i) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(g_device_changes.size(), 1u);
  // Bit 0 of the unit mask stands for drive A, so bit 3 is drive D.
  EXPECT_EQ(g_device_changes[0], (std::pair<WPARAM, DWORD>{DBT_DEVICEREMOVECOMPLETE, 1u << 3}));
  // The interrupted play reports a failure, neither a normal end nor an abort.
  EXPECT_EQ(next_notify(), MCI_NOTIFY_FAILURE);
  DWORD s = 99;
  EXPECT_FALSE(bar.GetStatus(&s));  // the drive is open: no state
  EXPECT_EQ(s, CMciDevice::StatusUnknown);
}
