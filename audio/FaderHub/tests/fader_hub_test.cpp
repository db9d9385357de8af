/*
 * Drives the mixer object through its dispatch interface against a simulated mixer with a known
 * table of lines. The fixture registers the server library, installs the table and creates the
 * object; call() then packs arguments and passes on the raw HRESULT, while mixer_values() reads
 * the mixer directly, so a write is checked without relying on the object's own reads. An Owner
 * window collects change notices. The installation test stands outside the fixture, because there
 * the registration must come from the installation program and not from SetUp.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <initializer_list>
#include <vector>

#include "faderhub/fader_hub.h"
#include "platform/com/dispatch.h"
#include "platform/media/mixer.h"
#include "platform/media/simulated_mixer.h"
#include "platform/media/sound_settings.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/home.h"

// Handed to posix_spawn in run(), so the child program sees this process's environment as it is at
// that moment.
extern char** environ;

namespace sound = platform::media::sound;
using namespace audio::faderhub;

namespace {

// A window of the test's thread that the mixer posts to.
class Owner {
 public:
  Owner() {
    // A window class name can be registered only once per process, so the static initializer does
    // it for the first Owner and later ones reuse it.
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "FaderHubOwner";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    hwnd_ = CreateWindowEx(0, "FaderHubOwner", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  }
  ~Owner() { DestroyWindow(hwnd_); }
  // The member takes the window as a 32-bit integer, so the handle is narrowed here; the object
  // widens it again without sign extension before it opens the mixer.
  LONG value() const { return static_cast<LONG>(HandleToDword(hwnd_)); }
  // Takes the waiting control-change messages off the queue and answers their control ids in order
  // of arrival. Since they are removed, a second call answers only the notices posted after the
  // first.
  std::vector<LPARAM> notices() {
    std::vector<LPARAM> ids;
    MSG m;
    while (PeekMessage(&m, hwnd_, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE))
      ids.push_back(m.lParam);
    return ids;
  }

 private:
  HWND hwnd_ = nullptr;
};

// One argument of a call: a 32-bit integer, or one by reference.
struct Arg {
  // Both constructors are implicit so that a braced list can mix values and addresses, as in
  // {kSpeakers, &min, &max}. A null ref marks an argument passed by value.
  Arg(LONG v) : value(v) {}
  Arg(LONG* p) : ref(p) {}
  LONG value = 0;
  LONG* ref = nullptr;
};

sound::MixerControlDesc control(DWORD id, DWORD type, DWORD flags, std::vector<LONG> values,
                                LONG max = 65535) {
  sound::MixerControlDesc c;
  c.id = id;
  c.type = type;
  c.flags = flags;
  c.short_name = c.name = "control";
  c.maximum = max;
  // A switch, with a maximum of 1, gets two steps; a volume with the default maximum of 65535 gets
  // 65536, one for each value from 0.
  c.steps = max > 1 ? 65536 : 2;
  c.values = std::move(values);
  return c;
}

sound::MixerLineDesc line(DWORD type, const char* name, DWORD channels,
                          std::vector<sound::MixerControlDesc> controls) {
  sound::MixerLineDesc l;
  l.component_type = type;
  l.channels = channels;
  l.short_name = l.name = name;
  l.controls = std::move(controls);
  return l;
}

constexpr DWORD kUniform = MIXERCONTROL_CONTROLF_UNIFORM;
constexpr DWORD kVolume = MIXERCONTROL_CONTROLTYPE_VOLUME;
constexpr DWORD kMute = MIXERCONTROL_CONTROLTYPE_MUTE;
constexpr DWORD kOnOff = MIXERCONTROL_CONTROLTYPE_ONOFF;
constexpr LONG kSpeakers = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;  // a stereo line
constexpr LONG kLineIn = MIXERLINE_COMPONENTTYPE_SRC_LINE;        // a uniform line
constexpr LONG kRecording = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;   // a volume of one item per source
// No line in table() has this type, so every look-up of it fails.
constexpr LONG kTelephone = MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE;

// Speakers: stereo volume 11, mute 21 (uniform, set to 7), on/off 41 (uniform, set to 5),
// with the source Line In: uniform volume 15, mute 25. The recording: a volume 30 with one
// item for each of its two sources.
sound::MixerDesc table() {
  sound::MixerDesc m;
  auto speakers =
      line(kSpeakers, "Speakers", 2,
           {control(11, kVolume, 0, {49152, 49152}), control(21, kMute, kUniform, {7}, 1),
            control(41, kOnOff, kUniform, {5}, 1)});
  speakers.sources.push_back(
      line(kLineIn, "Line In", 2,
           {control(15, kVolume, kUniform, {300}), control(25, kMute, kUniform, {0}, 1)}));
  auto recording =
      line(kRecording, "Recording", 2, {control(30, kVolume, MIXERCONTROL_CONTROLF_MULTIPLE, {})});
  recording.sources.push_back(line(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", 2, {}));
  recording.sources.push_back(line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 1, {}));
  // The list copies both lines, so their sources have to be attached before this point; a later
  // push_back on speakers or recording would not reach the mixer.
  m.destinations = {speakers, recording};
  return m;
}

class FaderHubTest : public testing::Test {
 protected:
  // The order matters: COM must be running and the library registered before CreateDispatch can
  // resolve the ProgID, and the backend and table are in place before the object makes its first
  // call.
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const auto lib = testkit::bin_dir().parent_path() / "lib" / "libFaderHub.so";
    ASSERT_EQ(platform::com::register_server_library(lib.string()), S_OK);
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    sound::write_settings(s);
    sound::set_simulated_mixer(table());
    ASSERT_TRUE(mixer_.CreateDispatch(kProgId));
  }
  void TearDown() override {
    // The object goes before COM shuts down; its destructor closes a mixer handle that a test left
    // open.
    mixer_.ReleaseDispatch();
    CoUninitialize();
  }

  // Invokes member `id` and answers its HRESULT.
  HRESULT call(DISPID id, std::initializer_list<Arg> args) {
    std::vector<VARIANT> v(args.size());
    // Counts down because DISPPARAMS holds the arguments in reverse: of {kSpeakers, &min, &max},
    // kSpeakers lands in v[2], &min in v[1] and &max in v[0].
    size_t n = args.size();
    for (const Arg& a : args) {
      VARIANT& x = v[--n];  // last argument first
      VariantInit(&x);
      if (a.ref) {
        x.vt = VT_I4 | VT_BYREF;
        x.plVal = a.ref;
      } else {
        x.vt = VT_I4;
        x.lVal = a.value;
      }
    }
    DISPPARAMS p{v.data(), nullptr, static_cast<UINT>(v.size()), 0};
    VARIANT result;
    VariantInit(&result);
    // Invoke is called directly because S_FALSE is a success code: InvokeHelper would raise
    // nothing for it and the tests could not tell it from S_OK.
    return mixer_.m_lpDispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr,
                                       nullptr);
  }
  // Reads a control by its id on the first mixer, past the object under test. The channel count
  // has to fit the control: 1 for a uniform one, 2 for the stereo volume 11. The item count stays
  // 0 because these controls lack the multiple flag.
  static std::vector<LONG> mixer_values(DWORD control, DWORD channels) {
    std::vector<LONG> v(channels);
    MIXERCONTROLDETAILS d{sizeof d, control, channels, 0, sizeof(LONG), v.data()};
    EXPECT_EQ(mixerGetControlDetails(nullptr, &d, MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
    return v;
  }

  // Declared before mixer_, so it exists before SetUp writes the registration and settings, and
  // outlives the driver.
  testkit::TempHome home_;
  COleDispatchDriver mixer_;
};

TEST_F(FaderHubTest, AStereoLineIsReadAndSetInBothChannelsWithinItsBounds) {
  // Starting at -1 shows that the minimum of 0 was really written by the call.
  LONG min = -1, max = -1;
  ASSERT_EQ(call(kGetMinMaxVolume, {kSpeakers, &min, &max}), S_OK);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 65535);

  ASSERT_EQ(call(kSetVolume, {kSpeakers, 1000, 2000}), S_OK);
  EXPECT_EQ(mixer_values(11, 2), (std::vector<LONG>{1000, 2000}));
  LONG v[4] = {-1, -1, -1, -1};
  ASSERT_EQ(call(kGetVolume, {kSpeakers, &v[0], &v[1], &v[2], &v[3]}), S_OK);
  // Two channels, one item each, four bytes per value, then the left value; the right channel's
  // 2000 is not reported.
  EXPECT_EQ(std::vector<LONG>(v, v + 4), (std::vector<LONG>{2, 1, 4, 1000}));

  // The bounds themselves are accepted; beyond them (-1 is 0xFFFFFFFF) nothing is written.
  ASSERT_EQ(call(kSetVolume, {kSpeakers, 0, 65535}), S_OK);
  EXPECT_EQ(mixer_values(11, 2), (std::vector<LONG>{0, 65535}));
  // Each pair breaks the range on one side only. Both sides are checked before the write, so the
  // valid value of the pair must not reach the mixer either.
  for (auto [left, right] : {std::pair<LONG, LONG>{65536, 0}, {0, 65536}, {-1, 100}}) {
    SCOPED_TRACE(left);
    EXPECT_EQ(call(kSetVolume, {kSpeakers, left, right}), S_FALSE);
    EXPECT_EQ(mixer_values(11, 2), (std::vector<LONG>{0, 65535}));
  }
}

TEST_F(FaderHubTest, SwitchesReadAnyNonzeroValueAsOneAndWriteZeroOrOne) {
  // Outputs start at -1, which no successful read answers.
  LONG muted = -1, on = -1;
  // The table starts with the mute at 7 and the on/off switch at 5.
  ASSERT_EQ(call(kIsMuted, {kSpeakers, &muted}), S_OK);
  EXPECT_EQ(muted, 1);
  ASSERT_EQ(call(kIsOn, {kSpeakers, &on}), S_OK);
  EXPECT_EQ(on, 1);

  ASSERT_EQ(call(kMuteOff, {kSpeakers}), S_OK);
  // Read from the mixer itself: the switch now holds exactly 0, and after MuteOn exactly 1 instead
  // of the 7 it began with.
  EXPECT_EQ(mixer_values(21, 1), (std::vector<LONG>{0}));
  ASSERT_EQ(call(kIsMuted, {kSpeakers, &muted}), S_OK);
  EXPECT_EQ(muted, 0);
  ASSERT_EQ(call(kMuteOn, {kSpeakers}), S_OK);
  EXPECT_EQ(mixer_values(21, 1), (std::vector<LONG>{1}));

  ASSERT_EQ(call(kOff, {kSpeakers}), S_OK);
  EXPECT_EQ(mixer_values(41, 1), (std::vector<LONG>{0}));
  ASSERT_EQ(call(kIsOn, {kSpeakers, &on}), S_OK);
  EXPECT_EQ(on, 0);
  ASSERT_EQ(call(kOn, {kSpeakers}), S_OK);
  EXPECT_EQ(mixer_values(41, 1), (std::vector<LONG>{1}));

  // Line In has a mute but no on/off switch.
  ASSERT_EQ(call(kMuteOn, {kLineIn}), S_OK);
  EXPECT_EQ(mixer_values(25, 1), (std::vector<LONG>{1}));
  // The line itself is found, but none of its controls has the on/off type, which gives the same
  // answer as a missing line.
  EXPECT_EQ(call(kOn, {kLineIn}), S_FALSE);
  EXPECT_EQ(call(kIsOn, {kLineIn, &on}), S_FALSE);
}

TEST_F(FaderHubTest, AUniformVolumeHasOneChannelAndTakesTheLeftValue) {
  LONG v[4] = {-1, -1, -1, -1};
  ASSERT_EQ(call(kGetVolume, {kLineIn, &v[0], &v[1], &v[2], &v[3]}), S_OK);
  EXPECT_EQ(std::vector<LONG>(v, v + 4), (std::vector<LONG>{1, 1, 4, 300}));
  ASSERT_EQ(call(kSetVolume, {kLineIn, 4000, 9000}), S_OK);
  // One channel means only index 0 is written, so 9000 is dropped. It still had to lie within the
  // bounds, because SetVolume checks both values first.
  EXPECT_EQ(mixer_values(15, 1), (std::vector<LONG>{4000}));
}

TEST_F(FaderHubTest, AVolumeOfSeveralItemsGivesItsShapeButNoData) {
  LONG v[4] = {-1, -1, -1, -1};
  EXPECT_EQ(call(kGetVolume, {kRecording, &v[0], &v[1], &v[2], &v[3]}), S_FALSE);
  // Two channels by two items, one for each source, at four bytes a value. The shape is filled in
  // before the call answers S_FALSE, and the data keeps the 0 it was cleared to.
  EXPECT_EQ(std::vector<LONG>(v, v + 4), (std::vector<LONG>{2, 2, 4, 0}));
}

TEST_F(FaderHubTest, EveryMemberFailsOnALineTheMixerDoesNotHave) {
  LONG a = -1, b = -1, c = -1, d = -1;
  for (DISPID id : {kMuteOff, kMuteOn, kOn, kOff}) EXPECT_EQ(call(id, {kTelephone}), S_FALSE) << id;
  EXPECT_EQ(call(kSetVolume, {kTelephone, 1, 1}), S_FALSE);
  // A failed GetMinMaxVolume, IsMuted or IsOn leaves its outputs untouched, so a and b are still
  // -1 when GetVolume is called and the zeros checked below come from it alone.
  EXPECT_EQ(call(kGetMinMaxVolume, {kTelephone, &a, &b}), S_FALSE);
  EXPECT_EQ(call(kIsMuted, {kTelephone, &a}), S_FALSE);
  EXPECT_EQ(call(kIsOn, {kTelephone, &a}), S_FALSE);
  EXPECT_EQ(call(kGetVolume, {kTelephone, &a, &b, &c, &d}), S_FALSE);
  EXPECT_EQ(std::vector<LONG>({a, b, c, d}), (std::vector<LONG>{0, 0, 0, 0}));  // cleared first

  // Calls that do not fit the member are refused by the dispatch layer.
  EXPECT_EQ(call(kSetVolume, {kSpeakers, 1}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(call(kIsMuted, {kSpeakers, 1}), DISP_E_TYPEMISMATCH);  // an output by value
  // One past kOff, the highest member id.
  EXPECT_EQ(call(12, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(FaderHubTest, TheSelectedMixerCarriesChangeNoticesToTheCallersWindow) {
  LONG id = -1;
  EXPECT_EQ(call(kGetSelectedMixerID, {&id}), S_FALSE);
  // With nothing selected the output is still written, as 0; only the HRESULT tells this from a
  // selected mixer 0.
  EXPECT_EQ(id, 0);
  Owner owner;
  EXPECT_EQ(call(kSelectMixerDevice, {1, owner.value()}), S_FALSE);  // one mixer only
  // Compared as unsigned, -1 becomes 0xFFFFFFFF and lies beyond the device count.
  EXPECT_EQ(call(kSelectMixerDevice, {-1, owner.value()}), S_FALSE);
  ASSERT_EQ(call(kSelectMixerDevice, {0, owner.value()}), S_OK);
  // Reset so that the 0 expected next must come from this call and not from the earlier one.
  id = -1;
  ASSERT_EQ(call(kGetSelectedMixerID, {&id}), S_OK);
  EXPECT_EQ(id, 0);

  ASSERT_EQ(call(kSetVolume, {kSpeakers, 500, 500}), S_OK);
  ASSERT_EQ(call(kMuteOn, {kLineIn}), S_OK);
  // The ids are those of the speakers' volume and Line In's mute. The writes address the first
  // mixer by number, yet the handle opened on it carries their notices.
  EXPECT_EQ(owner.notices(), (std::vector<LPARAM>{11, 25}));
  // Selecting again replaces the handle: notices still come once each.
  ASSERT_EQ(call(kSelectMixerDevice, {0, owner.value()}), S_OK);
  ASSERT_EQ(call(kMuteOff, {kLineIn}), S_OK);
  // The two earlier notices were already removed; if the first handle were still open, 25 would
  // arrive twice.
  EXPECT_EQ(owner.notices(), (std::vector<LPARAM>{25}));
}

TEST_F(FaderHubTest, WithoutAMixerEveryMemberFails) {
  sound::Settings none;
  none.backend = sound::Backend::None;
  // The object already exists at this point. The change reaches it because it asks the mixer anew
  // on each call and keeps no line from an earlier one.
  sound::write_settings(none);
  Owner owner;
  LONG a = -1, b = -1, c = -1, d = -1;
  EXPECT_EQ(call(kSelectMixerDevice, {0, owner.value()}), S_FALSE);
  EXPECT_EQ(call(kGetSelectedMixerID, {&a}), S_FALSE);
  EXPECT_EQ(call(kMuteOn, {kSpeakers}), S_FALSE);
  EXPECT_EQ(call(kSetVolume, {kSpeakers, 1, 1}), S_FALSE);
  EXPECT_EQ(call(kIsMuted, {kSpeakers, &a}), S_FALSE);
  EXPECT_EQ(call(kGetVolume, {kSpeakers, &a, &b, &c, &d}), S_FALSE);
}

// Reads a text value under the classes root; a null name means the key's default value. A key that
// cannot be opened and a value that cannot be read give different marker texts, so a failed
// comparison shows which one was missing.
std::string text(const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return "<none>";
  char buf[512] = {};
  // One byte less than the zeroed buffer, so the text ends in a null even if the stored value has
  // none.
  DWORD size = sizeof buf - 1, type = 0;
  const LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

// Runs a program, waits for it and answers its exit code, or -1 when it could not be started or
// was ended by a signal. The path is used as given, without a search of PATH.
int run(const std::string& program, const char* arg = nullptr) {
  // The argument vector needs writable strings, hence the copies; they live until the child has
  // been waited for.
  std::string p = program;
  std::string a = arg ? arg : "";
  char* argv[] = {p.data(), arg ? a.data() : nullptr, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, p.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The installation program registers the object: the programs create it by its ProgID.
TEST(FaderHubInstall, TheInstallationRegistersTheClassAndItsProgIds) {
  testkit::TempHome home;
  sound::Settings s;
  s.backend = sound::Backend::Simulated;
  sound::write_settings(s);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(run((testkit::bin_dir() / "zentaro-install").string()), 0);

  const std::string clsid = "CLSID\\" + platform::com::guid_to_string(CLSID_KovaPlexoraMixer);
  EXPECT_EQ(text(clsid), kClassDescription);
  EXPECT_EQ(text(clsid + "\\ProgID"), kProgId);
  EXPECT_EQ(text(clsid + "\\VersionIndependentProgID"), kVersionIndependentProgId);
  EXPECT_EQ(text(clsid + "\\Programmable"), "");
  EXPECT_EQ(text(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  // Only the file name is compared, since the directory depends on where the build lies.
  EXPECT_NE(text(clsid + "\\InprocServer32").find("libFaderHub.so"), std::string::npos);
  EXPECT_EQ(text(kProgId), kClassDescription);
  EXPECT_EQ(text(std::string(kProgId) + "\\CLSID"),
            platform::com::guid_to_string(CLSID_KovaPlexoraMixer));
  EXPECT_EQ(text(kVersionIndependentProgId), kClassDescription);
  EXPECT_EQ(text(std::string(kVersionIndependentProgId) + "\\CurVer"), kProgId);

  {
    // The inner block releases the object before the class is unregistered and COM is shut down.
    COleDispatchDriver mixer;
    ASSERT_TRUE(mixer.CreateDispatch(kProgId));
    LONG min = -1, max = -1;
    // The arguments are variadic, so the type string must match them exactly: one integer, then
    // two integer addresses.
    mixer.InvokeHelper(kGetMinMaxVolume, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_PI4 VTS_PI4,
                       kSpeakers, &min, &max);
    EXPECT_EQ(max, 65535);
  }

  // Unregistering removes the class and both ProgIDs.
  const auto lib = testkit::bin_dir().parent_path() / "lib" / "libFaderHub.so";
  // The second argument, true, turns the registration into its removal.
  ASSERT_EQ(platform::com::register_server_library(lib.string(), true), S_OK);
  EXPECT_EQ(text(clsid), "<none>");
  EXPECT_EQ(text(kProgId), "<none>");
  EXPECT_EQ(text(kVersionIndependentProgId), "<none>");
  CoUninitialize();
}

}  // namespace
