/*
 * Drives the mixer calls (line lookup, control lists, values, handles) mostly against a simulated
 * sound mixer whose table the tests can read and replace, then with no sound backend and finally
 * against an ALSA card if there is one. The helpers address mixer 0 by its number, so a line is
 * looked up first, its controls are listed from that line, and values are read or set by control
 * ID. Changes come back as messages to an owner window, which gets them only while a mixer handle
 * opened for it is still open. The backend is chosen by writing settings into a temporary home
 * before the first mixer call of a test.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "platform/media/mixer.h"
#include "platform/media/simulated_mixer.h"
#include "sound_fixtures.h"
#include "testkit/home.h"

// Handed to posix_spawn below, so the helper program runs with this process's environment.
extern char** environ;

using namespace soundtest;

namespace {

// The mixer calls take either a device number or an open handle in the same pointer-typed
// argument; without a MIXER_OBJECTF flag it is read as a number. The step through uintptr_t widens
// the 32-bit number to pointer size.
HMIXEROBJ mixer_id(UINT n) { return reinterpret_cast<HMIXEROBJ>(static_cast<uintptr_t>(n)); }

// Looks a line up by component type on mixer 0, as the mixer server does.
MMRESULT line_of(DWORD component, MIXERLINEA* line) {
  // The caller may pass an uninitialised line. The clearing has to come before the size and the
  // type are filled in, or it would wipe them.
  std::memset(line, 0, sizeof *line);
  line->cbStruct = sizeof *line;
  line->dwComponentType = component;
  return mixerGetLineInfo(mixer_id(0), line, MIXER_GETLINEINFOF_COMPONENTTYPE);
}

// The line must already be filled in by a successful query, because its cControls sizes the array.
// Asking for all controls needs the exact count. The check is an EXPECT since an ASSERT cannot be
// used in a function that returns a value.
std::vector<MIXERCONTROLA> controls_of(const MIXERLINEA& line) {
  std::vector<MIXERCONTROLA> controls(line.cControls);
  MIXERLINECONTROLSA lc{};
  lc.cbStruct = sizeof lc;
  lc.dwLineID = line.dwLineID;
  lc.cControls = line.cControls;
  lc.cbmxctrl = sizeof(MIXERCONTROLA);
  lc.pamxctrl = controls.data();
  EXPECT_EQ(mixerGetLineControls(mixer_id(0), &lc, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
  return controls;
}

// Only the pointer to the values is stored, so the array must outlive the mixer call. The size is
// that of one element, not of the whole array: LONG for levels and switches, a larger structure
// for item texts.
MIXERCONTROLDETAILS details(DWORD control, DWORD channels, void* values, DWORD items = 0,
                            DWORD size = sizeof(LONG)) {
  return {sizeof(MIXERCONTROLDETAILS), control, channels, items, size, values};
}

// The call writes straight into the vector and does not resize it, so the caller must give it room
// for channels times items, with 0 items counting as one: 1 channel with 6 items needs 6 values.
MMRESULT get(DWORD control, std::vector<LONG>& values, DWORD channels, DWORD items = 0) {
  auto d = details(control, channels, values.data(), items);
  return mixerGetControlDetails(mixer_id(0), &d, MIXER_GETCONTROLDETAILSF_VALUE);
}
// The values are taken by copy so that a test can write them as a braced list and still have the
// modifiable storage that details() asks for.
MMRESULT set(DWORD control, std::vector<LONG> values, DWORD channels, DWORD items = 0) {
  auto d = details(control, channels, values.data(), items);
  return mixerSetControlDetails(mixer_id(0), &d, MIXER_SETCONTROLDETAILSF_VALUE);
}

class MixerTest : public testing::Test {
 protected:
  // The temporary home is a member and so exists before this runs; the settings must be written
  // before the test makes its first mixer call.
  void SetUp() override {
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    sound::write_settings(s);
  }
  // Gives null if the open fails, since only mixerOpen fills the handle. The caller closes it.
  HMIXER open_for_owner() {
    HMIXER h = nullptr;
    EXPECT_EQ(mixerOpen(&h, 0, owner_.callback(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    return h;
  }

  testkit::TempHome home_;
  OwnerWindow owner_;
};

TEST_F(MixerTest, TheCdLineIsFoundByItsTypeAndAVolumeChangeReachesTheWindowThatOpenedTheMixer) {
  ASSERT_EQ(mixerGetNumDevs(), 1u);
  HMIXER h = open_for_owner();
  ASSERT_TRUE(h);

  MIXERLINEA cd;
  ASSERT_EQ(line_of(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, &cd), MMSYSERR_NOERROR);
  EXPECT_STREQ(cd.szName, "CD Audio");
  // The constant's value, 0x1000 for sources plus 5, is spelled out because another test passes it
  // to a helper program as text.
  EXPECT_EQ(cd.dwComponentType, 4101u);
  EXPECT_EQ(cd.cChannels, 2u);
  EXPECT_TRUE(cd.fdwLine & MIXERLINE_LINEF_SOURCE);
  EXPECT_EQ(cd.dwDestination, 0u);  // the speakers' CD, before the recording's
  ASSERT_EQ(cd.cControls, 2u);
  const auto controls = controls_of(cd);
  const MIXERCONTROLA& volume = controls[0];
  const MIXERCONTROLA& mute = controls[1];
  EXPECT_EQ(volume.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(volume.fdwControl, 0u);
  EXPECT_EQ(volume.Bounds.dwMinimum, 0u);
  EXPECT_EQ(volume.Bounds.dwMaximum, 65535u);
  EXPECT_EQ(mute.dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
  EXPECT_EQ(mute.fdwControl, MIXERCONTROL_CONTROLF_UNIFORM);

  // Two different levels show that the channels are kept apart.
  ASSERT_EQ(set(volume.dwControlID, {30000, 65535}, 2), MMSYSERR_NOERROR);
  auto notice = owner_.next(MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE);
  ASSERT_TRUE(notice);
  // The notice carries the handle and the control's ID but not the new level, which therefore has
  // to be read back.
  EXPECT_EQ(notice->wParam, reinterpret_cast<uintptr_t>(h));
  EXPECT_EQ(notice->lParam, static_cast<LPARAM>(volume.dwControlID));
  std::vector<LONG> values(2);
  ASSERT_EQ(get(volume.dwControlID, values, 2), MMSYSERR_NOERROR);
  EXPECT_EQ(values, (std::vector<LONG>{30000, 65535}));
  ASSERT_EQ(get(volume.dwControlID, values, 1), MMSYSERR_NOERROR);  // one channel asked: the first
  EXPECT_EQ(values[0], 30000);
  // One value for both channels; a uniform switch takes one value.
  ASSERT_EQ(set(volume.dwControlID, {1234}, 1), MMSYSERR_NOERROR);
  ASSERT_EQ(get(volume.dwControlID, values, 2), MMSYSERR_NOERROR);
  EXPECT_EQ(values, (std::vector<LONG>{1234, 1234}));
  // A switch is kept as 0 or 1, so the 7 written here reads back as 1.
  ASSERT_EQ(set(mute.dwControlID, {7}, 1), MMSYSERR_NOERROR);
  ASSERT_EQ(get(mute.dwControlID, values, 1), MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 1);

  EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
  // The later changes to the volume and the mute left notices that nobody took. They are emptied
  // out first, or the check after the close would find one of them. The loop relies on waiting()
  // removing the message it finds.
  while (owner_.waiting(MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE)) {
  }
  // Setting by mixer number needs no open handle, so this change succeeds although nobody is left
  // to be told.
  ASSERT_EQ(set(volume.dwControlID, {1}, 1), MMSYSERR_NOERROR);
  EXPECT_FALSE(
      owner_.waiting(MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE));  // closed: no more notices
}

TEST_F(MixerTest, ALevelSetByAnotherProgramIsReadHereAndNoticed) {
  HMIXER h = open_for_owner();
  ASSERT_TRUE(h);
  const std::string prog = (testkit::bin_dir() / "sound_test_helper").string();
  // The arguments are the CD line's component type, the volume control type in hexadecimal, and a
  // level for each channel.
  std::vector<std::string> args = {prog, "set", "4101", "0x50030001", "111", "222"};
  // posix_spawn wants modifiable strings ended by a null pointer. The pointers lead into args,
  // which must not change or go away before the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, 0 for success.
  ASSERT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  // Waiting for the helper's end makes sure its change is done before the level is read, and a
  // helper that failed or was killed stops the test here.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto notice = owner_.next(MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->wParam, reinterpret_cast<uintptr_t>(h));
  EXPECT_EQ(notice->lParam, 14);  // the CD line's volume
  std::vector<LONG> values(2);
  ASSERT_EQ(get(14, values, 2), MMSYSERR_NOERROR);
  EXPECT_EQ(values, (std::vector<LONG>{111, 222}));
  EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
}

TEST_F(MixerTest, TheRecordingSourceIsAnItemOfEachSource) {
  MIXERLINEA rec;
  ASSERT_EQ(line_of(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &rec), MMSYSERR_NOERROR);
  EXPECT_EQ(rec.cConnections, 6u);
  MIXERLINECONTROLSA lc{};
  MIXERCONTROLA source{};
  lc.cbStruct = sizeof lc;
  lc.dwLineID = rec.dwLineID;
  // A lookup by type uses the line ID and the control type, and wants room for exactly one
  // control.
  lc.dwControlType = MIXERCONTROL_CONTROLTYPE_MIXER;
  lc.cControls = 1;
  lc.cbmxctrl = sizeof source;
  lc.pamxctrl = &source;
  ASSERT_EQ(mixerGetLineControls(mixer_id(0), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  ASSERT_EQ(source.cMultipleItems, 6u);

  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(6);
  // One channel with six items gives six text structures, so the element size changes from LONG to
  // that structure.
  auto d = details(source.dwControlID, 1, items.data(), 6, sizeof(MIXERCONTROLDETAILS_LISTTEXTA));
  ASSERT_EQ(mixerGetControlDetails(mixer_id(0), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT),
            MMSYSERR_NOERROR);
  EXPECT_STREQ(items[0].szName, "CD Audio");
  EXPECT_EQ(items[2].dwParam2, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
  MIXERLINEA item{};
  item.cbStruct = sizeof item;
  // For each item dwParam1 is the ID of the source line and dwParam2 its component type, so an
  // item can be followed back to its line.
  item.dwLineID = items[1].dwParam1;
  ASSERT_EQ(mixerGetLineInfo(mixer_id(0), &item, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
  EXPECT_STREQ(item.szName, "SW Synth");
  // Destination 1 is the recording, so this synthesizer line is one that feeds the recording, not
  // the speakers.
  EXPECT_EQ(item.dwDestination, 1u);

  std::vector<LONG> chosen(6);
  ASSERT_EQ(get(source.dwControlID, chosen, 1, 6), MMSYSERR_NOERROR);
  // One value for each item, in the order of the texts: at first only item 0, the CD, is chosen.
  EXPECT_EQ(chosen, (std::vector<LONG>{1, 0, 0, 0, 0, 0}));
  ASSERT_EQ(set(source.dwControlID, {0, 1, 1, 0, 0, 0}, 1, 6),
            MMSYSERR_NOERROR);  // synthesizer and wave
  ASSERT_EQ(get(source.dwControlID, chosen, 1, 6), MMSYSERR_NOERROR);
  EXPECT_EQ(chosen, (std::vector<LONG>{0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(set(source.dwControlID, {0, 1, 1}, 1, 3), MMSYSERR_INVALPARAM);  // not every item

  // A single-select control takes exactly one item.
  auto desc = sound::simulated_mixer();
  // The table is edited as a copy and takes effect only when it is set again. The control keeps
  // its ID, so source.dwControlID still finds it.
  desc.destinations[1].controls[1].type = MIXERCONTROL_CONTROLTYPE_MUX;
  sound::set_simulated_mixer(desc);
  EXPECT_EQ(set(source.dwControlID, {0, 1, 1, 0, 0, 0}, 1, 6), MIXERR_INVALVALUE);
  EXPECT_EQ(set(source.dwControlID, {0, 0, 0, 0, 1, 0}, 1, 6), MMSYSERR_NOERROR);
}

TEST_F(MixerTest, CallsThatDoNotFitAreRefused) {
  MIXERLINEA cd;
  ASSERT_EQ(line_of(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, &cd), MMSYSERR_NOERROR);
  const auto controls = controls_of(cd);
  const DWORD volume = controls[0].dwControlID;
  MIXERLINEA line;
  std::vector<LONG> values(2);

  EXPECT_EQ(line_of(MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE, &line),
            MIXERR_INVALLINE);  // not on this mixer
  line = {};
  // The structure's size is checked before the query is answered, and 100 is not the size of a
  // MIXERLINEA.
  line.cbStruct = 100;
  EXPECT_EQ(mixerGetLineInfo(mixer_id(0), &line, MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_INVALPARAM);
  line.cbStruct = sizeof line;
  // The simulated mixer has destinations 0 and 1, so 2 is the first number out of range.
  line.dwDestination = 2;
  EXPECT_EQ(mixerGetLineInfo(mixer_id(0), &line, MIXER_GETLINEINFOF_DESTINATION), MIXERR_INVALLINE);
  // The first call fills the line with a request known to succeed, so the second can fail only
  // because there is no mixer 1.
  EXPECT_EQ(line_of(4101, &line) == MMSYSERR_NOERROR &&
                mixerGetLineInfo(mixer_id(1), &line, MIXER_GETLINEINFOF_COMPONENTTYPE) ==
                    MMSYSERR_BADDEVICEID,
            true);

  std::vector<MIXERCONTROLA> one(1);
  MIXERLINECONTROLSA lc{sizeof lc, cd.dwLineID, {0}, 1, sizeof(MIXERCONTROLA), one.data()};
  EXPECT_EQ(mixerGetLineControls(mixer_id(0), &lc, MIXER_GETLINECONTROLSF_ALL),
            MMSYSERR_INVALPARAM);  // 1 of 2
  lc.dwControlType = MIXERCONTROL_CONTROLTYPE_BASS;
  EXPECT_EQ(mixerGetLineControls(mixer_id(0), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MIXERR_INVALCONTROL);
  // The control ID and the control type share the same storage in this structure, so this replaces
  // the type set above.
  lc.dwControlID = volume;
  ASSERT_EQ(mixerGetLineControls(mixer_id(0), &lc, MIXER_GETLINECONTROLSF_ONEBYID),
            MMSYSERR_NOERROR);
  EXPECT_EQ(lc.dwLineID, cd.dwLineID);

  EXPECT_EQ(get(999, values, 2), MIXERR_INVALCONTROL);
  EXPECT_EQ(get(volume, values, 3), MMSYSERR_INVALPARAM);    // channels the line has not
  EXPECT_EQ(set(volume, {65536, 0}, 2), MIXERR_INVALVALUE);  // above the maximum
  EXPECT_EQ(set(volume, {-1, 0}, 2), MIXERR_INVALVALUE);     // 0xFFFFFFFF, as unsigned
  EXPECT_EQ(set(volume, {65535, 0}, 2), MMSYSERR_NOERROR);   // the maximum itself
  // An element size of 2 bytes does not match the 4 of a LONG.
  auto d = details(volume, 2, values.data(), 0, 2);
  EXPECT_EQ(mixerGetControlDetails(mixer_id(0), &d, MIXER_GETCONTROLDETAILSF_VALUE),
            MMSYSERR_INVALPARAM);

  HMIXER h = nullptr;
  EXPECT_EQ(mixerOpen(&h, 1, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  // A mixer can tell a window of its changes but takes no callback function.
  EXPECT_EQ(mixerOpen(&h, 0, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALFLAG);
  ASSERT_EQ(mixerOpen(&h, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  line = {};
  line.cbStruct = sizeof line;
  line.dwComponentType = 4101;
  // The flag makes the first argument an open handle instead of a number. The same call is refused
  // once that handle is closed.
  EXPECT_EQ(mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(h), &line,
                             MIXER_GETLINEINFOF_COMPONENTTYPE | MIXER_OBJECTF_HMIXER),
            MMSYSERR_NOERROR);
  EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(h), &line,
                             MIXER_GETLINEINFOF_COMPONENTTYPE | MIXER_OBJECTF_HMIXER),
            MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mixerClose(h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mixerClose(nullptr), MMSYSERR_INVALHANDLE);
}

TEST_F(MixerTest, ATableOfItsOwnNumbersTheControlsAndTellsTheWindows) {
  HMIXER h = open_for_owner();
  sound::MixerDesc desc;
  desc.name = "Two lines";
  // The destination's volume has ID 0, which leaves its number to the mixer, while the source's
  // switch asks for 7 and gives no value. The volume runs from 0 to 100 and starts at 50.
  desc.destinations.push_back(
      {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
       1,
       "Out",
       "Out",
       MIXERLINE_TARGETTYPE_WAVEOUT,
       {{0, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, "Vol", "Volume", 0, 100, 100, {50}}},
       {{MIXERLINE_COMPONENTTYPE_SRC_LINE,
         1,
         "Line",
         "Line",
         0,
         {{7,
           MIXERCONTROL_CONTROLTYPE_ONOFF,
           MIXERCONTROL_CONTROLF_UNIFORM,
           "On",
           "On",
           0,
           1,
           0,
           {}}},
         {}}}});
  sound::set_simulated_mixer(desc);
  // Replacing the table is itself announced to windows with an open mixer, as a line change.
  auto notice = owner_.next(MM_MIXM_LINE_CHANGE, MM_MIXM_LINE_CHANGE);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->lParam, 0);

  MIXERCAPSA caps;
  ASSERT_EQ(mixerGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Two lines");
  EXPECT_EQ(caps.cDestinations, 1u);
  MIXERLINEA out;
  ASSERT_EQ(line_of(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, &out), MMSYSERR_NOERROR);
  const auto controls = controls_of(out);
  EXPECT_EQ(controls[0].dwControlID, 8u);  // after the highest given
  std::vector<LONG> v(1);
  ASSERT_EQ(get(7, v, 1), MMSYSERR_NOERROR);
  EXPECT_EQ(v[0], 0);  // a value not given reads 0
  ASSERT_EQ(set(8, {100}, 1), MMSYSERR_NOERROR);
  // A value set through the mixer calls is written into the table, so reading the table again
  // shows 100 instead of 50.
  EXPECT_EQ(sound::simulated_mixer().destinations[0].controls[0].values, (std::vector<LONG>{100}));

  // An empty table: the home has no mixer.
  sound::set_simulated_mixer({});
  EXPECT_EQ(mixerGetNumDevs(), 0u);
  mixerClose(h);
}

// Not a MixerTest, because that fixture would select the simulated mixer.
TEST(Mixer, WithoutASoundDeviceTheCallsAnswerThatThereIsNone) {
  testkit::TempHome home;
  sound::Settings none;
  none.backend = sound::Backend::None;
  sound::write_settings(none);
  EXPECT_EQ(mixerGetNumDevs(), 0u);
  HMIXER h = nullptr;
  EXPECT_EQ(mixerOpen(&h, 0, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  MIXERLINEA line{};
  EXPECT_EQ(line_of(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, &line), MMSYSERR_BADDEVICEID);
}

TEST(Mixer, AlsaMixerOfTheSoundCard) {
  testkit::TempHome home;
  sound::write_settings(sound::Settings{});  // ALSA, the default devices
  if (mixerGetNumDevs() == 0) GTEST_SKIP() << "no sound card here: the ALSA mixer is not tested";
  OwnerWindow owner;
  HMIXER h = nullptr;
  ASSERT_EQ(mixerOpen(&h, 0, owner.callback(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  MIXERLINEA speakers;
  ASSERT_EQ(line_of(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, &speakers), MMSYSERR_NOERROR);
  const auto controls = controls_of(speakers);
  for (const MIXERCONTROLA& c : controls) {
    if (c.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) continue;
    EXPECT_EQ(c.Bounds.dwMaximum, 65535u);
    // The level as it is, set again: the card keeps it and the window hears of it.
    const DWORD channels = (c.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : speakers.cChannels;
    // A uniform control has one value for all channels, so the vectors are sized by the count
    // worked out above.
    std::vector<LONG> before(channels), after(channels);
    ASSERT_EQ(get(c.dwControlID, before, channels), MMSYSERR_NOERROR);
    ASSERT_EQ(set(c.dwControlID, before, channels), MMSYSERR_NOERROR);
    ASSERT_EQ(get(c.dwControlID, after, channels), MMSYSERR_NOERROR);
    // A card may have far fewer steps than 65536, so a level can come back rounded; up to about
    // 2048 is allowed.
    for (DWORD ch = 0; ch < channels; ++ch) EXPECT_NEAR(after[ch], before[ch], 65535.0 / 32);
    // One notice is taken for each control in turn, so that the next round does not meet this
    // one's.
    auto notice = owner.next(MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->lParam, static_cast<LPARAM>(c.dwControlID));
  }
  EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
}

}  // namespace
