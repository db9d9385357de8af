// The tuner model on the driver stand-ins and the mixer object's FM line: the start-up
// sequence and the unit's presets, tuning, volume arithmetic, recording to MD, scans and
// the notices it posts to the controller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/RegistryKey.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/Tuner.h"
#include "fmtuner/TunerStrings.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/media/mixer.h"
#include "platform/media/sound_settings.h"
#include "platform/ui.h"
#include "testkit/fm_sim.h"
#include "testkit/home.h"

namespace fm = testkit::fm;
namespace sound = platform::media::sound;

namespace {

// The suite's clock, virtual, moved on whenever something waits on it.
class RunningClock {
 public:
  // Code under test sleeps on the virtual clock, so a test that calls it on its own thread would
  // hang without this loop. Whenever at least one waiter is seen, time moves on by 10; otherwise
  // await_waiters gives up after its limit and stop_ is looked at again.
  RunningClock() {
    thread_ = std::thread([this] {
      while (!stop_)
        if (clock_->await_waiters(1, 20)) clock_->advance(10);
    });
  }
  // The thread must be joined before the members go: it uses clock_, and destroying a std::thread
  // that is still joinable ends the process. The join may last until the current await_waiters
  // call returns.
  ~RunningClock() {
    stop_ = true;
    thread_.join();
  }

 private:
  platform::ScopedVirtualClock clock_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class TunerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    radiodesk::RegisterTunerStrings();
    // A box answered at once with IDOK cannot block the test, and the recorded calls remain for
    // Boxes to check.
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
    platform::ui::clear_message_box_calls();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(
        platform::com::register_server_library((fm::lib_dir() / "libMixerDevice.so").string()),
        S_OK);
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    sound::write_settings(s);
    fm::install_drivers();
    fm::clear_calls();
    // SetUp runs for every test, but a window class name can be registered only once in a process,
    // so a function static does it on the first run.
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "ZentaroTunerController";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    controller_.Attach(CreateWindowEx(0, "ZentaroTunerController", "controller", 0, 0, 0, 10, 10,
                                      nullptr, nullptr, nullptr));
  }
  void TearDown() override {
    // Detach empties the wrapper first, so controller_ does not keep the handle of a destroyed
    // window.
    DestroyWindow(controller_.Detach());
    CoUninitialize();
  }

  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& call : platform::ui::message_box_calls()) texts.push_back(call.text);
    return texts;
  }
  // The messages posted to the controller, of one kind.
  std::vector<std::pair<WPARAM, LPARAM>> Posted(UINT message) {
    // Takes out all queued messages of this kind and returns at once, leaving other kinds queued.
    // Tests also call it and drop the result, to forget earlier notices before the step they
    // check.
    std::vector<std::pair<WPARAM, LPARAM>> out;
    MSG m;
    while (PeekMessage(&m, controller_.GetSafeHwnd(), message, message, PM_REMOVE))
      out.push_back({m.wParam, m.lParam});
    return out;
  }
  // Waits (real time, at most about 5 s) for a message to the controller.
  bool Await(UINT message, std::pair<WPARAM, LPARAM>& got) {
    // Polls with real sleeps because the notice comes from another thread. Only the first match is
    // removed, and got stays as it was when the time runs out.
    for (int i = 0; i < 1000; ++i) {
      MSG m;
      if (PeekMessage(&m, controller_.GetSafeHwnd(), message, message, PM_REMOVE)) {
        got = {m.wParam, m.lParam};
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Writes the receiving area as the preset file the tuner reads.
  void WritePresetFile(const CAreaPreset& area) {
    // A failed ASSERT in this helper returns from the helper only; the calling test carries on.
    const auto path = testkit::make_temp_dir("fmtuner-presets") / "MyPresetFile.txt";
    ASSERT_TRUE(area.Save(path.c_str()));
    CRegistryKey common(kZentaroMaker, "DIvozora", "Common");
    ASSERT_TRUE(common.WriteString("MyPresetFile", path.c_str()));
  }
  // Loads and opens the driver without Init, so no presets are compared and no start-up boxes or
  // notices get into the test's results.
  void OpenDrivers(CTuner& tuner) {
    ASSERT_TRUE(tuner.GetTunerDLL().Load());
    ASSERT_TRUE(tuner.GetTunerDLL().Open(0, controller_.GetSafeHwnd()));
  }

  CWnd controller_;
};

// Each line is "name,frequency". A line that AddStationLine does not take becomes an empty preset,
// so eight lines give eight presets and the index stays the channel number minus one. UnitOf
// relies on these eight.
CAreaPreset Kanto() {
  CAreaPreset area;
  area.SetName("関東１");
  area.SetNumber(4);
  const char* lines[] = {"Inter FM,76.1",
                         "BAY-FM,78",
                         "TOKYO FM,80",
                         "NACK5,79.5",
                         "J-WAVE,81.3",
                         "NHK FM,80.1",
                         "",
                         ""};
  for (const char* line : lines)
    if (!AddStationLine(area, line)) area.AppendPreset(CPreset());
  return area;
}

// The unit's presets equal to the area's.
fm::TunerState UnitOf(const CAreaPreset& area) {
  fm::TunerState s;
  for (int i = 0; i < 8; ++i) {
    CPreset p;
    area.GetPreset(i, p);
    s.presets[i] = {p.GetFrequency(), p.GetName()};
  }
  return s;
}

TEST_F(TunerTest, StartUpMakesTheUnitsPresetsEqualToTheArea) {
  RunningClock clock;
  const CAreaPreset area = Kanto();
  WritePresetFile(area);
  fm::TunerState unit = UnitOf(area);
  unit.presets[2].name = "OLD NAME";     // channel 3 differs by name
  unit.presets[5].mhz = 80.09f;          // channel 6: 80.09 and 80.1 are both 801
  unit.presets[6] = {0.0f, "leftover"};  // channel 7: a unit preset at 0 is compared by frequency
  unit.channel = 5;
  fm::write_tuner(unit);
  CTuner tuner;
  ASSERT_TRUE(tuner.Init(&controller_));
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"プリセットデータが変更されています。\n修正します。"}));
  // Of the three differences only the name on channel 3 leads to a write; the other two count as
  // equal. Channels are numbered from 1 in the driver call, so presets[2] is channel 3.
  EXPECT_EQ(fm::calls_starting("StationMemory QelFMSetPresetChannel"),
            (std::vector<std::string>{"StationMemory QelFMSetPresetChannel 3 80.0 TOKYO FM"}));
  EXPECT_EQ(fm::read_tuner().presets[2].name, "TOKYO FM");
  // the unit was on channel 5: preset mode, preset 5 tuned
  EXPECT_TRUE(tuner.IsPresetMode());
  // Channel 5 is index 4 of the area, "J-WAVE" at 81.3.
  EXPECT_EQ(tuner.GetStationName(), "J-WAVE");
  EXPECT_EQ(tuner.GetFrequency(), 81.3f);
  EXPECT_FALSE(tuner.IsPresetFileMissing());
  EXPECT_EQ(tuner.GetSignalLevel(), 3);
  EXPECT_EQ(Posted(radiodesk::kStationChangedMessage).size(), 1u);
}

TEST_F(TunerTest, APresetTheUnitKeepsRefusingIsTriedFiveTimesMore) {
  RunningClock clock;
  const CAreaPreset area = Kanto();
  WritePresetFile(area);
  fm::TunerState unit = UnitOf(area);
  unit.presets[2].name = "OLD NAME";
  // The middle value is the result code the driver call gives, not the channel, and -1 makes the
  // failure last for every call. A count of 1, as in later tests, fails one call only.
  unit.failures = {{"QelFMSetPresetChannel", 3, -1}};
  unit.frequency = 82.5f;
  fm::write_tuner(unit);
  CTuner tuner;
  ASSERT_TRUE(tuner.Init(&controller_));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"プリセットデータが変更されています。\n修正します。",
                                               "3番のプリセットの設定に失敗しました。"}));
  // One first attempt and five more make six calls, and the box naming channel 3 comes once, after
  // the box announcing the correction.
  EXPECT_EQ(fm::calls_starting("StationMemory QelFMSetPresetChannel 3").size(), 6u);
  // no preset tuned: manual mode on the unit's frequency
  EXPECT_TRUE(tuner.IsManualMode());
  EXPECT_EQ(tuner.GetFrequency(), 82.5f);
  EXPECT_EQ(tuner.GetStationName(), "");
}

TEST_F(TunerTest, WithoutAPresetFileTheDefaultAreaIsTaken) {
  RunningClock clock;
  CRegistryKey common(kZentaroMaker, "DIvozora", "Common");
  ASSERT_TRUE(common.WriteString("MyPresetFile", "/nonexistent/MyPresetFile.txt"));
  ASSERT_TRUE(common.WriteString("AreaDataFile", "/nonexistent/AreaDataFile.txt"));
  // The area number counts from 1, so 9 is built_in[8]. It takes effect here because neither the
  // preset file nor the area file can be opened.
  ASSERT_TRUE(common.WriteDword("DefaultAreaNo", 9));
  CAreaPresetList built_in;
  BuildDefaultAreas(built_in);
  // The unit already holds this area's presets, so no correction box appears and the one expected
  // below is about the area file. The missing preset file shows only through IsPresetFileMissing.
  fm::write_tuner(UnitOf(built_in[8]));
  CTuner tuner;
  ASSERT_TRUE(tuner.Init(&controller_));
  EXPECT_TRUE(tuner.IsPresetFileMissing());
  EXPECT_EQ(tuner.GetAreaCopy().GetName(), "近畿１");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"エリアプリセット情報ファイルが開けません。"}));
}

TEST_F(TunerTest, WithoutTheTunerDriverStartUpStopsAndTuningSaysSo) {
  RunningClock clock;
  CRegistryKey drivers(kZentaroMaker, "NerithZQ", "Shared DLLs");
  // Overrides the path that SetUp installed. It has to be written before Init, which loads the
  // library.
  ASSERT_TRUE(drivers.WriteString("BandDriver.dll", "/nonexistent/libBandDriver.so"));
  CTuner tuner;
  EXPECT_FALSE(tuner.Init(&controller_));
  EXPECT_TRUE(Boxes().empty()) << "nothing to say when the library is not there";
  EXPECT_FALSE(tuner.SetFrequency(80.0f));
  // Init was silent, so this single box comes from SetFrequency. The list is copied before
  // SelectPreset runs, so nothing is checked here about a box from that call.
  const auto boxes = platform::ui::message_box_calls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, radiodesk::LoadTunerString(2261));
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_FALSE(tuner.SelectPreset(0));
}

TEST_F(TunerTest, BandsAndSignalLevels) {
  CTuner tuner;
  struct Band {
    int band;
    float low, high;
  } bands[] = {{0, 87.5f, 108.0f}, {1, 76.0f, 90.0f}, {2, 0.0f, 0.0f}};
  for (const Band& b : bands) {
    tuner.SetBand(b.band);
    EXPECT_EQ(tuner.GetLowestFrequency(), b.low) << b.band;
    EXPECT_EQ(tuner.GetHighestFrequency(), b.high) << b.band;
  }
  // The level is the number of bits set from the lowest up without a gap: 1, 3 and 7 give 1, 2 and
  // 3. Patterns with a gap, such as 2 (binary 10) and 5 (binary 101), give 0.
  const int levels[][2] = {{0, 0}, {1, 1}, {3, 2}, {7, 3}, {2, 0}, {5, 0}};
  for (const auto& l : levels) {
    tuner.SetSignalLevelBits(l[0]);
    EXPECT_EQ(tuner.GetSignalLevel(), l[1]) << l[0];
  }
}

TEST_F(TunerTest, TuningAndScanning) {
  RunningClock clock;
  fm::TunerState unit;
  unit.stations = {80.0f, 84.7f};
  fm::write_tuner(unit);
  CTuner tuner;
  OpenDrivers(tuner);
  ASSERT_TRUE(tuner.SetFrequency(81.3f));
  EXPECT_EQ(fm::read_tuner().frequency, 81.3f);
  EXPECT_EQ(tuner.GetFrequency(), 81.3f);
  ASSERT_TRUE(tuner.AutoScan(1, 1, 0));
  EXPECT_TRUE(tuner.IsAutoScanning());
  fm::clear_calls();
  // while the scan runs, tuning is taken and let go
  EXPECT_TRUE(tuner.SetFrequency(76.5f));
  EXPECT_TRUE(fm::calls_starting("BandDriver QelFMSetCurrentFrequency").empty());
  EXPECT_EQ(tuner.GetFrequency(), 81.3f);
  // the scan ends at the next station up and says where
  std::pair<WPARAM, LPARAM> notice;
  ASSERT_TRUE(Await(RegisterWindowMessageA(radiodesk::kAutoScanMessage), notice));
  // The second value is the frequency in tenths of a MHz: 84.7 gives 847. The scan starts at 81.3
  // and goes up, so the station at 80.0 is not met.
  EXPECT_EQ(notice, (std::pair<WPARAM, LPARAM>{0x100, 847}));
  tuner.ClearAutoScan();
  EXPECT_FALSE(tuner.StopAutoScan(1, 0)) << "no scan runs";
  // a scan started and stopped again
  ASSERT_TRUE(tuner.AutoScan(2, 1, 0));
  ASSERT_TRUE(tuner.AutoScan(2, 1, 0)) << "the same request stops it";
  EXPECT_FALSE(tuner.IsAutoScanning());
  // The first scan's start was logged before clear_calls, so only the second scan is listed. Its
  // repeated request reaches the driver as direction 0, and the StopAutoScan call made while no
  // scan ran left no entry.
  EXPECT_EQ(
      fm::calls_starting("BandDriver QelFMAutoScan"),
      (std::vector<std::string>{"BandDriver QelFMAutoScan 2 1", "BandDriver QelFMAutoScan 0 1"}));
}

TEST_F(TunerTest, VolumeOverTheMixersFmLine) {
  CRegistryKey drivers(kZentaroMaker, "NerithZQ", "Shared DLLs");
  ASSERT_TRUE(drivers.WriteString("BandDriver.dll", "/nonexistent/libBandDriver.so"));
  CTuner tuner;
  EXPECT_FALSE(tuner.Init(&controller_));  // the volume first: the mixer tells the controller
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(tuner.GetVolumeMin(), 0);
  EXPECT_EQ(tuner.GetVolumeMax(), 65535);
  // The slider has positions 0 to 31, so the step is 65535 / 31 cut to a whole number, 2114.
  EXPECT_EQ(tuner.GetVolumeStep(), 2114);
  // The position is the raw level divided by the step, rounded down: 40000 / 2114 is about 18.9
  // and gives 18, and 2113 is still 0. The raw level itself is kept exactly, not snapped to a
  // step.
  const int cases[][2] = {{65535, 31}, {2113, 0}, {2114, 1}, {0, 0}, {40000, 18}};
  for (const auto& c : cases) {
    ASSERT_TRUE(tuner.SetVolumeRaw(c[0]));
    int position = -1;
    ASSERT_TRUE(tuner.GetVolumePosition(position));
    EXPECT_EQ(position, c[1]) << c[0];
    EXPECT_EQ(tuner.GetVolumeLevel(), c[0]);
  }
  // the mixer tells the controller of each change to the FM line (volume 18, mute 28)
  Posted(MM_MIXM_CONTROL_CHANGE);
  EXPECT_FALSE(tuner.SetVolumePosition(32));
  EXPECT_FALSE(tuner.SetVolumePosition(-1));
  EXPECT_TRUE(Posted(MM_MIXM_CONTROL_CHANGE).empty()) << "refused without a mixer call";
  EXPECT_TRUE(tuner.SetVolumePosition(31));
  int position = -1;
  ASSERT_TRUE(tuner.GetVolumePosition(position));
  EXPECT_EQ(position, 31);
  // Setting by position multiplies by the step, so the top position gives 65534, one below the
  // maximum of 65535.
  EXPECT_EQ(tuner.GetVolumeLevel(), 31 * 2114);
  EXPECT_TRUE(tuner.SetMute(TRUE));
  int muted = -1;
  ASSERT_TRUE(tuner.IsMuted(muted));
  EXPECT_EQ(muted, 1);
  std::vector<LPARAM> controls;
  for (const auto& [w, l] : Posted(MM_MIXM_CONTROL_CHANGE)) controls.push_back(l);
  // One notice for the position and one for the mute, in the order they were made; the reads
  // between them post nothing.
  EXPECT_EQ(controls, (std::vector<LPARAM>{18, 28}));
  tuner.ReleaseVolume();
  EXPECT_FALSE(tuner.SetVolumeRaw(10));
}

TEST_F(TunerTest, OverlappingSavesTellTheControllerOnceEachWay) {
  CRegistryKey drivers(kZentaroMaker, "NerithZQ", "Shared DLLs");
  ASSERT_TRUE(drivers.WriteString("BandDriver.dll", "/nonexistent/libBandDriver.so"));
  CTuner tuner;
  EXPECT_FALSE(tuner.Init(&controller_));  // it knows its controller even so
  // Drops whatever start-up posted, so that only the saves below are counted.
  Posted(radiodesk::kSavesRunningMessage);
  tuner.RegisterSave(1);
  tuner.RegisterSave(1);
  tuner.RegisterSave(0);
  EXPECT_EQ(tuner.GetRunningSaves(), 1);
  tuner.RegisterSave(0);
  // The count runs 1, 2, 1, 0. A notice goes out only when it leaves 0 (first value 1) and when it
  // returns to 0 (first value 0); the steps between are silent.
  EXPECT_EQ(Posted(radiodesk::kSavesRunningMessage),
            (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}, {0, 0}}));
}

TEST_F(TunerTest, RecordingToMdAndWhyItCannotStart) {
  // Time stands still here unless the test advances it, which lets the recording's one-second
  // notice be checked exactly.
  platform::ScopedVirtualClock clock;
  CTuner tuner;
  OpenDrivers(tuner);
  struct Case {
    int reason;
    const char* text;
  } cases[] = {{1, "MDが挿入されていない為、録音を開始できません。"},
               {2, "挿入されているMDが書き込み禁止となっている為、録音を開始できません。"},
               {3, "挿入されているMDは空き容量がない為、録音を開始できません。"},
               {4, "MD 録音開始時にエラーが発生しました。　その為録音を開始できません。"},
               {9, ""}};
  for (const Case& c : cases) {
    fm::TunerState s;
    // Code 2 makes the start fail once, and md_reason then picks the text. Reason 9 has no text,
    // yet a box still appears, with an empty message.
    s.failures = {{"QelFMStartMDRec", 2, 1}};
    s.md_reason = c.reason;
    fm::write_tuner(s);
    platform::ui::clear_message_box_calls();
    EXPECT_FALSE(tuner.StartMDRec());
    EXPECT_FALSE(tuner.IsMDRecording());
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.text}) << c.reason;
  }
  // reason 0: the driver's own text
  fm::TunerState s;
  s.failures = {{"QelFMStartMDRec", 3, 1}};
  fm::write_tuner(s);
  platform::ui::clear_message_box_calls();
  EXPECT_FALSE(tuner.StartMDRec());
  EXPECT_EQ(Boxes(), std::vector<std::string>{radiodesk::LoadTunerString(2169)});
  // a recording: its time, and each second the time left
  fm::TunerState ok;
  ok.md_minutes = 2;
  ok.md_seconds = 5;
  fm::write_tuner(ok);
  ASSERT_TRUE(tuner.StartMDRec());
  EXPECT_TRUE(tuner.IsMDRecording());
  // 2 minutes 5 seconds are 2 * 60 + 5 = 125 seconds.
  EXPECT_EQ(tuner.GetMDRecTime(), 125);
  // The recording's timer must already be waiting before time moves; an advance made too early
  // could pass it by, and the notice would not come.
  ASSERT_TRUE(clock->await_waiters(1));
  clock->advance(1000);
  std::pair<WPARAM, LPARAM> notice;
  ASSERT_TRUE(Await(RegisterWindowMessageA(radiodesk::kMDRecMessage), notice));
  // The time left is packed as minutes * 256 + seconds. One second after 2:05 it is 2:04, so 516.
  EXPECT_EQ(notice, (std::pair<WPARAM, LPARAM>{0, 2 * 256 + 4}));
  fm::clear_calls();
  EXPECT_TRUE(tuner.StopMDRec());
  EXPECT_FALSE(tuner.IsMDRecording());
  EXPECT_EQ(fm::calls(), std::vector<std::string>{"BandDriver QelFMStopMDRec"});
  EXPECT_TRUE(tuner.StopMDRec());
  EXPECT_TRUE(fm::calls().size() == 1) << "not recording: no call";
}

TEST_F(TunerTest, DriverFailuresShowTheDriversTextEvenWhenItHasNone) {
  platform::ScopedVirtualClock clock;
  CTuner tuner;
  OpenDrivers(tuner);
  for (int code : {3, 12}) {
    fm::TunerState s;
    s.failures = {{"QelFMSetSoundMode", code, 1}};
    fm::write_tuner(s);
    platform::ui::clear_message_box_calls();
    // SetStereo waits on the virtual clock in this thread, so a second thread has to move time on.
    // It is started first and sleeps until that wait begins.
    std::thread pause([&] {
      clock->await_waiters(1);
      clock->advance(20);
    });
    EXPECT_FALSE(tuner.SetStereo());
    pause.join();
    const auto boxes = platform::ui::message_box_calls();
    ASSERT_EQ(boxes.size(), 1u) << code;
    // Code 3 has a driver text, string 2169; code 12 has none, and the box is shown all the same
    // with an empty text.
    EXPECT_EQ(boxes[0].text, code == 3 ? radiodesk::LoadTunerString(2169) : CString()) << code;
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
  }
  // A refused request leaves the tuner's own stereo state unset.
  EXPECT_FALSE(tuner.IsStereo());
}

TEST_F(TunerTest, TheQueueHandsBlocksOverInOrder) {
  CTuner tuner;
  EXPECT_TRUE(tuner.PushDataGroup(DataGroup{1, 2, 3}));
  EXPECT_TRUE(tuner.PushDataGroup(DataGroup{4}));
  DataGroup block;
  ASSERT_TRUE(tuner.PopDataGroup(block));
  EXPECT_EQ(block, (DataGroup{1, 2, 3}));
  ASSERT_TRUE(tuner.PopDataGroup(block));
  EXPECT_EQ(block, DataGroup{4});
  // An empty queue answers FALSE at once instead of waiting for a block.
  EXPECT_FALSE(tuner.PopDataGroup(block));
}

}  // namespace
