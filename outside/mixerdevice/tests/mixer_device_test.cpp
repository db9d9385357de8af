/*
 * Drives the mixer device object through dispatch calls and compares its answers with the
 * simulated mixer, read directly past the object. The fixture registers the server library in a
 * temporary home, selects the simulated backend and creates the object, in that order, for each
 * test. A small window collects the change notices that the mixer posts once the object has opened
 * it. The last test does without the fixture, because there the installation program has to do the
 * registering.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "mixerdevice/mixer_device.h"
#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/media/mixer.h"
#include "platform/media/simulated_mixer.h"
#include "platform/media/sound_settings.h"
#include "platform/ui.h"
#include "testkit/home.h"

// POSIX leaves this declaration to the program. It is handed to the child process so that the
// installation program runs with this process's environment.
extern char** environ;

namespace sound = platform::media::sound;
using namespace outside::mixerdevice;

namespace {

// A window of the test's thread that the mixer posts to.
class Owner {
 public:
  Owner() {
    // A window class can be registered only once under a name, while several tests create an
    // Owner, so the static makes it happen the first time only.
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "MixerDeviceOwner";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    hwnd_ =
        CreateWindowEx(0, "MixerDeviceOwner", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  }
  ~Owner() { DestroyWindow(hwnd_); }
  // The object takes the window as a 32-bit integer argument and widens it back to a handle value.
  LONG value() const { return static_cast<LONG>(HandleToDword(hwnd_)); }
  // The control ids of the notices that came, in order.
  std::vector<LPARAM> notices() {
    std::vector<LPARAM> ids;
    MSG m;
    // The filter takes only control change messages, whose lParam is the control id. Messages are
    // removed as they are read, so each call returns just the notices since the previous one.
    while (PeekMessage(&m, hwnd_, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE))
      ids.push_back(m.lParam);
    return ids;
  }

 private:
  HWND hwnd_ = nullptr;
};

class MixerDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    // S_OK and not S_FALSE: COM must not still be initialised on this thread from an earlier test,
    // which is why TearDown balances this call.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const auto lib = testkit::bin_dir().parent_path() / "lib" / "libMixerDevice.so";
    ASSERT_EQ(platform::com::register_server_library(lib.string()), S_OK);
    // The backend is chosen before the object is created, so its calls meet the simulated mixer
    // from the start.
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    sound::write_settings(s);
    ASSERT_TRUE(device_.CreateDispatch(CLSID_MixerDevice));
  }
  void TearDown() override {
    // The object has to be let go while COM is still initialised.
    device_.ReleaseDispatch();
    CoUninitialize();
  }

  // A call's answer: 1 or 0.
  template <typename... Args>
  LONG call(int id, const char* params, Args... args) {
    // Starts at -1 so that a call that set no result cannot pass for a 0 or a 1.
    LONG r = -1;
    device_.InvokeHelper(id, DISPATCH_METHOD, VT_I4, &r, params, args...);
    return r;
  }
  // The level read through a volume dispid: {channels, items, element size, level}.
  std::vector<LONG> volume(int id) {
    LONG v[4] = {-1, -1, -1, -1};
    EXPECT_EQ(call(id, VTS_PI4 VTS_PI4 VTS_PI4 VTS_PI4, &v[0], &v[1], &v[2], &v[3]), 1);
    return {v[0], v[1], v[2], v[3]};
  }
  // The values of a line's control straight from the mixer.
  static std::vector<LONG> mixer_values(DWORD control, DWORD channels) {
    // The channel count must suit the control: the tests use 2 for a volume and 1 for a mute.
    std::vector<LONG> v(channels);
    MIXERCONTROLDETAILS d{sizeof d, control, channels, 0, sizeof(LONG), v.data()};
    EXPECT_EQ(mixerGetControlDetails(nullptr, &d, MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
    return v;
  }

  // Declared before device_, so it is set up before SetUp runs and is destroyed after the driver.
  testkit::TempHome home_;
  COleDispatchDriver device_;
};

TEST_F(MixerDeviceTest, ALevelSetThroughTheMixerIsNoticedAndReadBackThroughTheObject) {
  Owner owner;
  ASSERT_EQ(call(kOpen, VTS_I4 VTS_I4, 0, owner.value()), 1);
  // The master volume (control 11) set by someone else through the mixer.
  LONG level[2] = {40000, 40000};
  MIXERCONTROLDETAILS d{sizeof d, 11, 2, 0, sizeof(LONG), level};
  ASSERT_EQ(mixerSetControlDetails(nullptr, &d, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  // One notice for the whole change, although two channels were set.
  EXPECT_EQ(owner.notices(), (std::vector<LPARAM>{11}));
  // Two channels, one item, four bytes for a LONG, and the first channel's level.
  EXPECT_EQ(volume(kMainVolume), (std::vector<LONG>{2, 1, 4, 40000}));

  LONG min = -1, max = -1;
  ASSERT_EQ(call(kVolumeRange, VTS_PI4 VTS_PI4, &min, &max), 1);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 65535);
  // The level monitor's step: up by 2,048 on both channels through the object.
  ASSERT_EQ(call(kMainSetVolume, VTS_I4 VTS_I4, 42048, 42048), 1);
  EXPECT_EQ(volume(kMainVolume)[3], 42048);
  // The earlier notice was already taken, so this one comes from the object's own change: the
  // window also hears of levels set through the object.
  EXPECT_EQ(owner.notices(), (std::vector<LPARAM>{11}));
  // Beyond the range nothing changes.
  EXPECT_EQ(call(kMainSetVolume, VTS_I4 VTS_I4, 70000, 70000), 0);
  // 70000 lies above the maximum of 65535. The call is still a fitting one, so it answers 0 and
  // does not throw, and both channels keep 42048.
  EXPECT_EQ(mixer_values(11, 2), (std::vector<LONG>{42048, 42048}));
}

TEST_F(MixerDeviceTest, ThePanelsFourLinesAnswerTheirOwnCalls) {
  struct Case {
    const char* line;
    DWORD volume, mute;  // control ids in the simulated mixer
    // Dispatch ids of the line's five calls, so that one loop body serves all four lines.
    int muted, off, on, read, write;
  } cases[] = {
      {"Main", 11, 21, kMainMuted, kMainMuteOff, kMainMuteOn, kMainVolume, kMainSetVolume},
      {"CD", 14, 24, kCdMuted, kCdMuteOff, kCdMuteOn, kCdVolume, kCdSetVolume},
      {"WAVE", 12, 22, kWaveMuted, kWaveMuteOff, kWaveMuteOn, kWaveVolume, kWaveSetVolume},
      {"MIDI", 13, 23, kMidiMuted, kMidiMuteOff, kMidiMuteOn, kMidiVolume, kMidiSetVolume},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    BOOL muted = -1;
    ASSERT_EQ(call(c.on, VTS_NONE), 1);
    // Read past the object, to prove that the right control was switched and not merely that the
    // object agrees with itself.
    EXPECT_EQ(mixer_values(c.mute, 1), (std::vector<LONG>{1}));
    ASSERT_EQ(call(c.muted, VTS_PBOOL, &muted), 1);
    // The argument travels as a boolean by reference, for which the object writes VARIANT_TRUE
    // (-1); the caller is expected to see plain TRUE.
    EXPECT_EQ(muted, TRUE);
    ASSERT_EQ(call(c.off, VTS_NONE), 1);
    ASSERT_EQ(call(c.muted, VTS_PBOOL, &muted), 1);
    EXPECT_EQ(muted, FALSE);
    // Different levels left and right would reveal swapped channels. The read below returns only
    // the left one, 1000.
    ASSERT_EQ(call(c.write, VTS_I4 VTS_I4, 1000, 2000), 1);
    EXPECT_EQ(mixer_values(c.volume, 2), (std::vector<LONG>{1000, 2000}));
    EXPECT_EQ(volume(c.read), (std::vector<LONG>{2, 1, 4, 1000}));
  }
  // Any line by its type: line in (4098).
  LONG muted = -1;
  // This call names the line by its component type and not by a dispatch id of its own.
  ASSERT_EQ(call(kMuteOn, VTS_I4, 4098), 1);
  ASSERT_EQ(call(kMuted, VTS_I4 VTS_PI4, 4098, &muted), 1);
  EXPECT_EQ(muted, 1);
  ASSERT_EQ(call(kMuteOff, VTS_I4, 4098), 1);
  ASSERT_EQ(call(kMuted, VTS_I4 VTS_PI4, 4098, &muted), 1);
  EXPECT_EQ(muted, 0);
  EXPECT_EQ(call(kMuteOn, VTS_I4, 4102), 0);  // no telephone line
}

TEST_F(MixerDeviceTest, TheTunersLineByNameSendsItsOwnControlIds) {
  Owner owner;
  ASSERT_EQ(call(kOpen, VTS_I4 VTS_I4, 0, owner.value()), 1);
  LONG min = -1, max = -1, muted = -1;
  ASSERT_EQ(call(kNamedVolumeRange, VTS_BSTR VTS_PI4 VTS_PI4, "FM", &min, &max), 1);
  EXPECT_EQ(max - min, 65535);
  // 31 * 2114 is 65534, just inside the range that ends at 65535.
  ASSERT_EQ(call(kNamedSetVolume, VTS_BSTR VTS_I4 VTS_I4, "FM", 31 * 2114, 31 * 2114), 1);
  // Lower case on purpose: names are matched without regard to ASCII case.
  ASSERT_EQ(call(kNamedMute, VTS_BSTR VTS_BOOL, "fm", TRUE), 1);
  // One notice for the volume (18) and one for the mute (28), in the order of the calls.
  EXPECT_EQ(owner.notices(), (std::vector<LPARAM>{18, 28}));
  // The same kind of out value as a 32-bit integer, which takes the other branch of put.
  ASSERT_EQ(call(kNamedMuted, VTS_BSTR VTS_PI4, "FM", &muted), 1);  // exactly 1 when it worked
  EXPECT_EQ(muted, 1);
  LONG v[4];
  ASSERT_EQ(call(kNamedVolume, VTS_BSTR VTS_PI4 VTS_PI4 VTS_PI4 VTS_PI4, "FM", &v[0], &v[1], &v[2],
                 &v[3]),
            1);
  EXPECT_EQ(v[3], 31 * 2114);
  // The MD player mutes the MD line while its deck records.
  ASSERT_EQ(call(kNamedMute, VTS_BSTR VTS_BOOL, "MD", TRUE), 1);
  EXPECT_EQ(mixer_values(29, 1), (std::vector<LONG>{1}));
  // The search runs through all lines without a match, and the call answers 0 without an
  // exception.
  EXPECT_EQ(call(kNamedMute, VTS_BSTR VTS_BOOL, "No such line", TRUE), 0);
}

TEST_F(MixerDeviceTest, TheBarChoosesWhatIsRecorded) {
  std::vector<LONG> chosen(6);
  // Control 31 is the recording choice with six items. The descriptor points into chosen, which is
  // never resized, so it serves both reads.
  MIXERCONTROLDETAILS d{sizeof d, 31, 1, 6, sizeof(LONG), chosen.data()};
  ASSERT_EQ(call(kRecordSoundAndMidi, VTS_NONE), 1);
  ASSERT_EQ(mixerGetControlDetails(nullptr, &d, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  EXPECT_EQ(chosen, (std::vector<LONG>{0, 1, 1, 0, 0, 0}));  // SW Synth and Wave
  ASSERT_EQ(call(kRecordCd, VTS_NONE), 1);
  ASSERT_EQ(mixerGetControlDetails(nullptr, &d, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  // The new choice replaces the old one: the two sources chosen before are back at 0.
  EXPECT_EQ(chosen, (std::vector<LONG>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(call(kAnalyzerLinkStart, VTS_NONE), 1);
  EXPECT_EQ(call(kAnalyzerLinkEnd, VTS_NONE), 1);
}

TEST_F(MixerDeviceTest, WithoutAMixerEveryCallAnswersZeroAndCallsThatDoNotFitAreRefused) {
  // The three refusals come as failing result codes, which InvokeHelper throws as exceptions. The
  // mixer is still present here, so they do not depend on its absence.
  EXPECT_THROW(call(kMainSetVolume, VTS_I4, 1), COleException);  // one argument short
  EXPECT_THROW(call(kMainMuted, VTS_I4, 1), COleException);      // an out argument by value
  EXPECT_THROW(call(99, VTS_NONE), COleException);               // no such member

  // The backend is taken away after the object was created, so the same object must notice that
  // there is no mixer now.
  sound::Settings none;
  none.backend = sound::Backend::None;
  sound::write_settings(none);
  Owner owner;
  LONG v = -1;
  EXPECT_EQ(call(kOpen, VTS_I4 VTS_I4, 0, owner.value()), 0);
  EXPECT_EQ(call(kMainMuted, VTS_PI4, &v), 0);
  EXPECT_EQ(v, -1);  // left as it was
  EXPECT_EQ(call(kMainSetVolume, VTS_I4 VTS_I4, 1, 1), 0);
  EXPECT_EQ(call(kNamedMute, VTS_BSTR VTS_BOOL, "FM", TRUE), 0);
  EXPECT_EQ(call(kRecordCd, VTS_NONE), 0);
}

// The programs make the object by its class id once the installation program has run: the
// installation registers it.
TEST(MixerDeviceInstall, TheInstallationProgramRegistersTheObject) {
  // A home of its own, with nothing registered in it; the fixture would have registered the
  // library already.
  testkit::TempHome home;
  sound::Settings s;
  s.backend = sound::Backend::Simulated;
  sound::write_settings(s);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    COleDispatchDriver before;
    EXPECT_FALSE(before.CreateDispatch(CLSID_MixerDevice));  // nothing registered yet
  }
  // Kept in a variable that is not const because argv needs a writable char pointer that stays
  // valid during the spawn.
  std::string program = (testkit::bin_dir() / "zentaro-install").string();
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so 0 means that the child was started.
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = 0;
  // The registration is complete only when the program has ended, so the object must not be
  // created before this.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit status has a meaning only if the program ended by itself, hence the first check.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  COleDispatchDriver device;
  ASSERT_TRUE(device.CreateDispatch(CLSID_MixerDevice));
  LONG ok = 0;
  device.InvokeHelper(kCdSetVolume, DISPATCH_METHOD, VT_I4, &ok, VTS_I4 VTS_I4, 5000, 6000);
  EXPECT_EQ(ok, 1);
  LONG v[4] = {};
  device.InvokeHelper(kCdVolume, DISPATCH_METHOD, VT_I4, &ok, VTS_PI4 VTS_PI4 VTS_PI4 VTS_PI4,
                      &v[0], &v[1], &v[2], &v[3]);
  // The first channel's level of the pair 5000 and 6000.
  EXPECT_EQ(v[3], 5000);
  // Released by hand, because the driver's destructor would run only after CoUninitialize.
  device.ReleaseDispatch();
  CoUninitialize();
}

}  // namespace
