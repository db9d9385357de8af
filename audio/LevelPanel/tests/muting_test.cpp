#include <gtest/gtest.h>

#include <vector>

#include "mixerdevice/mixer_device.h"
#include "muting.h"
#include "platform/com/server.h"
#include "platform/media/mixer.h"
#include "platform/media/sound_settings.h"
#include "testkit/home.h"

namespace sound = platform::media::sound;
using namespace audio::levelpanel;

namespace {

// Mute control ids of the default simulated mixer.
constexpr DWORD kSpeakersMute = 21, kWaveMute = 22, kSynthMute = 23, kCdMute = 24, kLineInMute = 25,
                kMicMute = 26, kPcSpeakerMute = 27, kFmMute = 28, kMdMute = 29;

class LineMutingTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const auto lib = testkit::bin_dir().parent_path() / "lib" / "libMixerDevice.so";
    ASSERT_EQ(platform::com::register_server_library(lib.string()), S_OK);
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    sound::write_settings(s);
    ASSERT_TRUE(device_.CreateDispatch(outside::mixerdevice::CLSID_MixerDevice));
  }
  void TearDown() override {
    device_.ReleaseDispatch();
    CoUninitialize();
  }
  static LONG muted(DWORD control) {
    LONG v = -1;
    MIXERCONTROLDETAILS d{sizeof d, control, 1, 0, sizeof(LONG), &v};
    EXPECT_EQ(mixerGetControlDetails(nullptr, &d, MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
    return v;
  }
  static void set_muted(DWORD control, LONG v) {
    MIXERCONTROLDETAILS d{sizeof d, control, 1, 0, sizeof(LONG), &v};
    ASSERT_EQ(mixerSetControlDetails(nullptr, &d, MIXER_SETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
  }
  // Speakers, Wave, Synth, CD, Line In, Microphone, PC speaker, FM, MD.
  static std::vector<LONG> states() {
    std::vector<LONG> v;
    for (DWORD c : {kSpeakersMute, kWaveMute, kSynthMute, kCdMute, kLineInMute, kMicMute,
                    kPcSpeakerMute, kFmMute, kMdMute})
      v.push_back(muted(c));
    return v;
  }

  testkit::TempHome home_;
  COleDispatchDriver device_;
};

TEST_F(LineMutingTest, OnlyTheUsedLineStaysAudibleAndEveryLineIsRestored) {
  // Before: the speakers muted, Line In muted, the rest audible.
  set_muted(kSpeakersMute, 1);
  set_muted(kLineInMute, 1);
  const std::vector<LONG> before = states();

  LineMuting muting(device_);
  MuteFlags flags;
  flags.main = true;
  ASSERT_TRUE(muting.MuteAllExcept(UsingDevice::Cd, flags));
  EXPECT_EQ(states(), (std::vector<LONG>{0, 1, 1, 0, 1, 1, 1, 1, 1}));
  EXPECT_FALSE(flags.main);
  EXPECT_FALSE(flags.cd);
  EXPECT_TRUE(flags.wave);
  EXPECT_TRUE(flags.midi);

  // A second save is refused and keeps the first states.
  EXPECT_FALSE(muting.MuteAllExcept(UsingDevice::Wave, flags));

  // Another device in use: its line is the audible one now.
  muting.Apply(UsingDevice::Wave, flags);
  EXPECT_EQ(states(), (std::vector<LONG>{0, 0, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(flags.cd);
  EXPECT_FALSE(flags.wave);
  muting.Apply(UsingDevice::Midi, flags);
  EXPECT_EQ(states(), (std::vector<LONG>{0, 1, 0, 1, 1, 1, 1, 1, 1}));
  muting.Apply(UsingDevice::External, flags);  // no source of its own: every source muted
  EXPECT_EQ(states(), (std::vector<LONG>{0, 1, 1, 1, 1, 1, 1, 1, 1}));

  ASSERT_TRUE(muting.Restore(flags));
  EXPECT_EQ(states(), before);
  EXPECT_TRUE(flags.main);
  EXPECT_FALSE(flags.cd);
  EXPECT_FALSE(flags.wave);
  EXPECT_FALSE(flags.midi);
  EXPECT_FALSE(muting.Restore(flags));  // nothing saved any more
}

TEST_F(LineMutingTest, WithoutAMixerNothingIsMutedAndRestoreStillPairsWithTheSave) {
  sound::Settings none;
  none.backend = sound::Backend::None;
  sound::write_settings(none);
  LineMuting muting(device_);
  MuteFlags flags;
  EXPECT_FALSE(muting.Restore(flags));
  EXPECT_TRUE(muting.MuteAllExcept(UsingDevice::Cd, flags));
  EXPECT_TRUE(muting.Restore(flags));

  COleDispatchDriver empty;  // the mixer device object could not be made
  LineMuting no_device(empty);
  EXPECT_TRUE(no_device.MuteAllExcept(UsingDevice::Wave, flags));
  EXPECT_TRUE(no_device.Restore(flags));
}

}  // namespace
