// The tuner unit's driver libraries and the remote control, loaded as the program loads
// them, through the registry, from the stand-ins: which library serves which call, what
// loading all or none means, the error texts, and where a bare library name is looked for.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/RegistryKey.h"
#include "fmtuner/FMTunerDLL.h"
#include "fmtuner/RemoteControlDLL.h"
#include "fmtuner/TunerStrings.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/fm_sim.h"
#include "testkit/home.h"
#include "testkit/pty.h"

namespace fm = testkit::fm;

namespace {

// Each value under this key maps a library name to the file to load, such as BandDriver.dll to a
// path ending in libBandDriver.so. The tests steer CFMTunerDLL by rewriting these values before
// Load.
constexpr const char* kDrivers = "Software\\Kova Corporation\\NerithZQ\\Shared DLLs";

class Drivers : public ::testing::Test {
 protected:
  // Registers the texts that GetErrorText is compared with, then writes a default tuner state and
  // empties the call log, so that each test counts its own driver calls only.
  void SetUp() override {
    radiodesk::RegisterTunerStrings();
    fm::write_tuner({});
    fm::clear_calls();
  }
};

TEST_F(Drivers, RegistryKeyNamesFoldCaseAndEmptyPartsValueNamesDoNot) {
  // "Shared DLLs" and "Shared Dlls" are one key
  platform::registry::Key::create(HKEY_CURRENT_USER, kDrivers).set_string("DeviceGate.dll", "a");
  CRegistryKey dlls(kZentaroMaker, "NerithZQ", "Shared Dlls");
  CString value;
  EXPECT_TRUE(dlls.ReadString("DeviceGate.dll", value));
  EXPECT_EQ(value, "a");
  // value names match exactly
  EXPECT_FALSE(dlls.ReadString("devicegate.dll", value));
  // "Loftdeck" with an empty section is the key whose path ends in a backslash
  CRegistryKey loftdeck(kZentaroMaker, "Loftdeck", "");
  ASSERT_TRUE(loftdeck.WriteDword("main_window_handle", 0x1234));
  auto trailing =
      platform::registry::Key::open(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Loftdeck\\");
  EXPECT_EQ(trailing.get_dword("main_window_handle"), 0x1234u);
  DWORD read = 0;
  // Case folding and the empty section work together: the lower-case spelling reads the value
  // written under "Loftdeck".
  EXPECT_TRUE(CRegistryKey(kZentaroMaker, "loftdeck", "").ReadDword("main_window_handle", read));
  EXPECT_EQ(read, 0x1234u);
}

TEST_F(Drivers, PresetCallsGoToStationMemoryWhenItIsInstalled) {
  for (bool station_memory : {true, false}) {
    SCOPED_TRACE(station_memory);
    fm::install_drivers({.station_memory = station_memory});
    // The value is removed explicitly, so that nothing the first round registered can supply the
    // preset library in the second.
    if (!station_memory)
      platform::registry::Key::create(HKEY_CURRENT_USER, kDrivers).remove("StationMemory.dll");
    // SetUp clears the log once per test, not per round; without this the second round's list
    // would begin with the first round's calls.
    fm::clear_calls();
    CFMTunerDLL dll;
    ASSERT_TRUE(dll.Load());
    EXPECT_EQ(dll.HasPresetLibrary() != 0, station_memory);
    ASSERT_TRUE(dll.Open(0, nullptr));
    EXPECT_TRUE(dll.SetPresetChannel(3, 80.0f, "TOKYO FM"));
    float mhz = 0;
    CString name;
    EXPECT_TRUE(dll.GetPresetChannel(3, mhz, name));
    EXPECT_EQ(name, "TOKYO FM");
    EXPECT_TRUE(dll.SetCurrentPresetChannel(3));
    int channel = 0;
    EXPECT_TRUE(dll.GetCurrentPresetChannel(channel));
    EXPECT_EQ(channel, 3);
    EXPECT_TRUE(dll.SetCurrentFrequency(81.3f));
    EXPECT_TRUE(dll.Close());
    const std::string presets = station_memory ? "StationMemory " : "BandDriver ";
    // BandDriver is opened in both rounds and comes first; StationMemory is opened after it, and
    // only when installed.
    std::vector<std::string> want = {"BandDriver QelFMOpenDriver 2000"};
    if (station_memory) want.push_back("StationMemory QelDIVozoraOpenDriver 2000");
    want.insert(
        want.end(),
        {presets + "QelFMSetPresetChannel 3 80.0 TOKYO FM", presets + "QelFMGetPresetChannel 3",
         presets + "QelFMSetCurrentPresetChannel 3", presets + "QelFMGetCurrentPresetChannel",
         "BandDriver QelFMSetCurrentFrequency 81.3", "BandDriver QelFMCloseDriver"});
    if (station_memory) want.push_back("StationMemory QelDIVozoraCloseDriver 29698");
    // The whole log is compared, so an extra call, a call to the wrong library or a changed order
    // fails. Tuning to 81.3 goes to BandDriver in both rounds; only the preset calls change
    // library.
    EXPECT_EQ(fm::calls(), want);
  }
}

TEST_F(Drivers, ALibraryLackingOneCallGivesNothing) {
  // One missing function makes the whole Load fail, and the later calls then return false without
  // reaching the driver.
  fm::install_drivers({.band_driver = "libBandDriverWithoutStopMDRec.so"});
  CFMTunerDLL dll;
  EXPECT_FALSE(dll.Load());
  EXPECT_FALSE(dll.IsSetUp());
  EXPECT_TRUE(dll.HasPresetLibrary()) << "StationMemory stays loaded";
  EXPECT_FALSE(dll.Open(0, nullptr));
  EXPECT_FALSE(dll.SetCurrentFrequency(80.0f));
  float mhz;
  EXPECT_FALSE(dll.GetCurrentFrequency(mhz));
  int code;
  EXPECT_FALSE(dll.GetLastErrorCode(code));
  // A marker text, to show that a failing GetErrorText leaves the caller's string as it was.
  CString text = "untouched";
  EXPECT_FALSE(dll.GetErrorText(text));
  EXPECT_EQ(text, "untouched");
  EXPECT_TRUE(fm::calls_starting("BandDriver").empty()) << "no call reached the driver";
  // no value at all, or a path that does not load
  CFMTunerDLL none;
  platform::registry::Key::create(HKEY_CURRENT_USER, kDrivers).remove("BandDriver.dll");
  EXPECT_FALSE(none.Load());
  // The same object tries again after its first failed Load, now with a value that names a file
  // which isn't there.
  platform::registry::Key::create(HKEY_CURRENT_USER, kDrivers)
      .set_string("BandDriver.dll", (fm::lib_dir() / "libNoSuchDriver.so").string());
  EXPECT_FALSE(none.Load());
}

TEST_F(Drivers, ErrorCodesAndTheirTexts) {
  fm::install_drivers();
  CFMTunerDLL dll;
  ASSERT_TRUE(dll.Load());
  ASSERT_TRUE(dll.Open(0, nullptr));
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "現在DLLでのエラーは発生していません"},
      {1, "機器のコントローラーがタイムアウトで処理を終了しました。"},
      {2, "機器とのシリアル通信でエラーが発生しました。"},
      {3, "機器のコントローラーライブラリーでエラーが発生しました。"},
      {11, "すでに他のプロセスで使用されています。"},
      {999, "システムエラーが発生しました。"},
      {12, ""},
  };
  for (const Case& c : cases) {
    // The state is read back and only the error code changed, so whatever else it holds after Open
    // is kept.
    fm::TunerState s = fm::read_tuner();
    s.error = c.code;
    fm::write_tuner(s);
    CString text;
    // Success doesn't promise a text: code 12 returns true with an empty string.
    EXPECT_TRUE(dll.GetErrorText(text)) << c.code;
    EXPECT_EQ(text, c.text) << c.code;
  }
  // Ties a code to its string id: cases[3] is code 3, whose text is the one stored under 2169.
  EXPECT_EQ(radiodesk::LoadTunerString(2169), cases[3].text);
}

TEST_F(Drivers, AFailedStartOfRecordingStopsItWhenTheErrorCodeIsOdd) {
  fm::install_drivers();
  CFMTunerDLL dll;
  ASSERT_TRUE(dll.Load());
  ASSERT_TRUE(dll.Open(0, nullptr));
  // Codes 1 and 3 must each lead to one QelFMStopMDRec call, code 2 to none. The reason stays 2
  // throughout, so the error code alone makes the difference.
  for (int code : {1, 2, 3}) {
    fm::TunerState s;
    s.failures = {{"QelFMStartMDRec", code, 1}};
    s.md_reason = 2;
    fm::write_tuner(s);
    fm::clear_calls();
    int minutes = -1, seconds = -1, reason = -1;
    EXPECT_FALSE(dll.StartMDRec(minutes, seconds, reason)) << code;
    // The reason is handed back even though the start failed, replacing the -1 set above.
    EXPECT_EQ(reason, 2);
    EXPECT_EQ(fm::calls_starting("BandDriver QelFMStopMDRec").size(), code == 2 ? 0u : 1u) << code;
  }
  // A fresh state drops the scripted failure, so the next start succeeds and reports 74 minutes.
  fm::write_tuner({});
  int minutes = 0, seconds = 0, reason = 0;
  EXPECT_TRUE(dll.StartMDRec(minutes, seconds, reason));
  EXPECT_EQ(minutes, 74);
  EXPECT_TRUE(dll.StopMDRec(0));
}

TEST_F(Drivers, ABareLibraryNameIsLookedForInTheInstallationFolderOnly) {
  // a copy in the current folder is not taken
  const auto here = testkit::make_temp_dir("fmtuner-cwd");
  std::filesystem::create_symlink(fm::lib_dir() / "libBandDriver.so", here / "libBandDriver.so");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(here);
  platform::registry::Key::create(HKEY_CURRENT_USER, kDrivers)
      .set_string("BandDriver.dll", "libBandDriver.so");
  CFMTunerDLL from_here;
  EXPECT_FALSE(from_here.Load()) << "no installation folder";
  platform::registry::Key::create(HKEY_CURRENT_USER, kDrivers)
      .set_string("BandDriver.dll", "./libBandDriver.so");
  EXPECT_FALSE(from_here.Load()) << "a relative path is not taken from here either";
  // Back to the bare name that failed above; from here on only the installation folder is new.
  platform::registry::Key::create(HKEY_CURRENT_USER, kDrivers)
      .set_string("BandDriver.dll", "libBandDriver.so");
  // the installation folder is "path" of the suite's general settings
  const auto drive = testkit::make_temp_dir("fmtuner-drive");
  std::filesystem::create_directories(drive / "Zentaro");
  std::filesystem::create_symlink(fm::lib_dir() / "libBandDriver.so",
                                  drive / "Zentaro" / "libBandDriver.so");
  // Drive Q: stands for the temporary folder, so "Q:\Zentaro" leads to the Zentaro folder holding
  // the link.
  ASSERT_TRUE(platform::path::set_drive('Q', drive));
  CSectionSettings general("general");
  ASSERT_TRUE(general.WriteString("path", "Q:\\Zentaro"));
  CFMTunerDLL installed;
  EXPECT_TRUE(installed.Load());
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  std::filesystem::current_path(previous);
}

// ---- the remote control ----

std::vector<LPARAM> g_keys;
// Stays 0 until the remote control test registers the message, and KeyWindow reads it to recognise
// keys.
UINT g_key_message = 0;

LRESULT KeyWindow(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // The check against 0 matters because WM_NULL is message 0 and would otherwise count as a key
  // while no id is registered.
  if (msg == g_key_message && msg != 0) {
    g_keys.push_back(l);
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// Dispatches this thread's waiting messages before each check, since KeyWindow can't receive
// posted keys otherwise. It gives up after 1000 rounds of 5 ms, about 5 seconds, with one last
// check.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

TEST_F(Drivers, TheRemoteControlLibraryBringsKeysToTheController) {
  g_key_message = RegisterWindowMessageA("EntPCRC");
  WNDCLASS wc{};
  wc.lpfnWndProc = KeyWindow;
  wc.lpszClassName = "ZentaroRemoteTest";
  RegisterClass(&wc);
  HWND controller = CreateWindowEx(0, "ZentaroRemoteTest", "controller", 0, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr);
  {
    // Made before install_drivers, whereas rc below is made after it and is loaded at once, with
    // no separate Load call.
    CRemoteControlDLL none;  // no library named: no keys, no message
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_FALSE(none.Open(controller, 3, 1000));
  }
  fm::install_drivers({.device_gate = true});
  testkit::PtyPair remote;
  // COM3 leads to one end of a pseudo-terminal; the test plays the remote control by writing to
  // the other end.
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM3", remote.slave_path()));
  CRemoteControlDLL rc;
  ASSERT_TRUE(rc.IsLoaded());
  // the library's own last error shows whether a refused open reached it
  auto last_error = reinterpret_cast<QelRCGetLastErrorCodeFn>(GetProcAddress(
      LoadLibraryA((fm::lib_dir() / "libDeviceGate.so").c_str()), "QelRCGetLastErrorCode"));
  ASSERT_NE(last_error, nullptr);
  EXPECT_FALSE(rc.Open(controller, 3, 1000)) << "no port setting yet";
  EXPECT_EQ(last_error(), kDeviceGateNoReceiver);
  EXPECT_FALSE(rc.Open(controller, 5, 1000));
  EXPECT_EQ(last_error(), kDeviceGateNoReceiver) << "type 5 was not passed on";
  EXPECT_FALSE(rc.Open(nullptr, 3, 1000));
  platform::registry::Key::create(HKEY_CURRENT_USER,
                                  "Software\\Kova Corporation\\NerithZQ\\DeviceGate")
      .set_string("port", "COM3");
  // The same object that was refused above now opens, so the port setting takes effect without
  // loading the library again.
  ASSERT_TRUE(rc.Open(controller, 3, 1000));
  const char key5[] = {0x05, 0x00, 0x01, 0x00};
  ASSERT_TRUE(remote.write(std::string(key5, 4)));
  ASSERT_TRUE(Eventually([] { return !g_keys.empty(); }));
  // The four bytes 05 00 01 00, lowest first, arrive as the single value 0x00010005 in the
  // message's LPARAM.
  EXPECT_EQ(g_keys[0], 0x00010005);
  EXPECT_TRUE(rc.Close());
  EXPECT_FALSE(rc.Close()) << "closed already";
  DestroyWindow(controller);
}

}  // namespace
