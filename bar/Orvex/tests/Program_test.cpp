// The bar as the system runs it: the real program in its own process, a second start of it
// handing its command line to the running bar, the locks it shares with other programs,
// the checks that can stop its start, and what its first show and its end leave behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "CommandLine.h"
#include "devicestatus/store.h"
#include "install/install.h"
#include "orvex/OrvexNames.h"
#include "outside/calllog.h"
#include "platform/kernel.h"
#include "platform/media/drives.h"
#include "platform/media/sound_settings.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "program.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "uilibrary/calls.h"

namespace {

using namespace bartest;
using orvex::CommandBase;

class BarProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    platform::registry::set_machine_writable(true);
    ASSERT_TRUE(install::install());
    platform::registry::Key::create(HKEY_LOCAL_MACHINE,
                                    "Software\\Kova Corporation\\Zentaro\\FileTypes");
  }

  // The running bar's window, once it is published and live.
  static HWND BarWindow() {
    const DWORD h = GetDword(kBarKey, orvex::kValueHwnd, 0);
    return h && IsWindow(DwordToHandle(h)) ? DwordToHandle(h) : nullptr;
  }
};

// A window of the test stands for the running bar: it holds the single-instance mutex and
// is published as "Orvex" / "hWnd". Each command line a second start is given arrives
// there as exactly the one message of its row.
TEST_F(BarProgram, ASecondStartDeliversItsOneMessageToTheRunningBar) {
  Recorder bar;
  HANDLE instance = CreateMutexA(nullptr, TRUE, orvex::kInstanceMutex);
  SetDword(HKEY_CURRENT_USER, kBarKey, orvex::kValueHwnd, HandleToDword(bar.hwnd()));
  SetString(HKEY_CURRENT_USER, kBarKey, orvex::kValueCdromDrive, "D:");
  const orvex::CommandMessages n = orvex::CommandMessages::Registered();
  char cwd[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, cwd);

  struct Row {
    std::vector<std::string> args;
    UINT message;  // 0: nothing arrives
    WPARAM w;
    LPARAM l;
  };
  const Row rows[] = {
      {{"/Drive:E", "/DevChg"}, n.driveCheckDevChange, 5, CommandBase(0, 15)},
      {{"d:\\"}, orvex::kMsgPlayDrive, 4, CommandBase(0, 15)},
      {{"E:\\"}, 0, 0, 0},
      {{"/Track:3"}, n.playTrackPost, 3, 0},
      {{"/Track:0"}, 0, 0, 0},
      {{"/RecAllTrack"}, n.recAllTrackPost, 0, 0},
      {{"/RecOneTrack"}, n.recOneTrackPost, 0, 0},
      {{"/Play"}, n.playPost, 0, 0},
      {{"/RecMode:1", "/Package:5", "/Order:1"},
       orvex::kMsgRecMode,
       5,
       static_cast<LPARAM>(1u | 1u << 20 | 15u << 28)},
      {{"/Package:0x10", "/Order:010", "/Mode:2"},
       orvex::kMsgPlayPackage,
       16,
       static_cast<LPARAM>(8u | 1u << 24 | 2u << 28)},
      {{"/Drive:4", "/Disc:3"}, orvex::kMsgPlayDrive, 4, static_cast<LPARAM>(3u << 16 | 15u << 28)},
      {{"/Device:MD"}, orvex::kMsgDeviceMd, 0, 0},
      {{"/Device:CD2"}, orvex::kMsgChangerSearch, 2, 2},
      {{"/OpenSearchWindow"}, n.openSearchWindow, 0, 0},
      {{"/Device:DVD", "/Package:3"}, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.front());
    bar.messages.clear();
    Child start("Orvex", row.args);
    ASSERT_TRUE(start.Wait()) << start.Output();
    Pump();
    if (!row.message) {
      EXPECT_TRUE(bar.messages.empty()) << bar.messages.front().message;
      continue;
    }
    ASSERT_EQ(bar.messages.size(), 1u) << start.Output();
    EXPECT_EQ(bar.messages[0].message, row.message);
    EXPECT_EQ(bar.messages[0].w, row.w);
    EXPECT_EQ(bar.messages[0].l, row.l);
  }

  // A file path travels with its message, made absolute; "PlayFileName" keeps it too.
  bar.messages.clear();
  Child file("Orvex", {"/Play", "my song.wav"});
  ASSERT_TRUE(file.Wait());
  Pump();
  const std::string expected = std::string(cwd) + "\\my song.wav";
  ASSERT_EQ(bar.messages.size(), 2u);
  EXPECT_EQ(bar.messages[0].message, static_cast<UINT>(WM_COPYDATA));
  EXPECT_EQ(bar.messages[0].tag, orvex::kCopyDataPlayFile);
  EXPECT_EQ(bar.messages[0].data, expected);
  EXPECT_EQ(bar.messages[1].message, orvex::kMsgPlayFile);
  EXPECT_EQ(bar.messages[1].w, 0u);
  EXPECT_EQ(GetString(kBarKey, orvex::kValuePlayFileName), expected);
  CloseHandle(instance);
}

// A second start that comes while the running bar has not shown its window yet waits for
// the bar's wait mutex, then forwards.
TEST_F(BarProgram, ASecondStartBeforeTheFirstShowWaitsThenForwards) {
  HANDLE instance = CreateMutexA(nullptr, TRUE, orvex::kInstanceMutex);
  HANDLE wait = CreateMutexA(nullptr, TRUE, orvex::kWaitHwndMutex);
  Child start("Orvex", {"/Package:7"});
  // Still waiting a moment later: nothing is published yet.
  EXPECT_FALSE(start.Wait(0.3));
  Recorder bar;
  SetDword(HKEY_CURRENT_USER, kBarKey, orvex::kValueHwnd, HandleToDword(bar.hwnd()));
  ReleaseMutex(wait);
  ASSERT_TRUE(start.Wait());
  Pump();
  ASSERT_EQ(bar.messages.size(), 1u);
  EXPECT_EQ(bar.messages[0].message, orvex::kMsgPlayPackage);
  EXPECT_EQ(bar.messages[0].w, 7u);
  CloseHandle(wait);
  CloseHandle(instance);
}

TEST_F(BarProgram, ModesTwoAndThreeWithNoBarRunningStartNothing) {
  for (const char* mode : {"/Mode:2", "/Mode:3"}) {
    Child start("Orvex", {mode, "/Package:7"});
    ASSERT_TRUE(start.Wait());
    EXPECT_EQ(GetDword(kBarKey, orvex::kValueHwnd), 0xFFFFFFFFu) << "no window was published";
    EXPECT_EQ(GetDword(kVpmKey, orvex::kVpmValueHwnd), 0xFFFFFFFFu) << "nor the VPM lock taken";
  }
}

// The real bar, then a real second start: the second ends without a window of its own.
// (That the running bar then comes to the front is seen on a desktop: the X11 tests.)
TEST_F(BarProgram, ASecondStartOfTheRealBarEndsAndBringsTheBarForward) {
  Child first("Orvex", {});
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = BarWindow()) != nullptr || first.Ended(); }))
      << first.Output();
  ASSERT_NE(window, nullptr) << first.Output();
  Child second("Orvex", {"/Package:7", "/Order:3"});
  ASSERT_TRUE(second.Wait());
  EXPECT_FALSE(first.Ended());
  EXPECT_EQ(BarWindow(), window) << "the second start made no window of its own";
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(first.Wait()) << first.Output();
}

// The first show on an installed home, and what CloseBar leaves: the published window,
// the VPM lock's holder, the CD drive found, the device-status registration, the state
// written, and the notice that ends an idle port server.
TEST_F(BarProgram, FirstShowAndCloseBarOnTheInstalledHome) {
  ASSERT_TRUE(platform::media::add_optical_drive('F'));
  ASSERT_TRUE(platform::media::add_optical_drive('E'));
  Child server("PortHub", {});
  ASSERT_TRUE(PumpUntil(
      [] { return GetDword("Software\\Kova Corporation\\Zentaro\\PortHub", "hWnd", 0) != 0; }));
  Child bar("Orvex", {});
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = BarWindow()) != nullptr || bar.Ended(); }));
  ASSERT_NE(window, nullptr) << bar.Output();
  // The first show ends by registering the CD drive at the device-status object.
  ASSERT_TRUE(PumpUntil([] { return outside::devicestatus::read_log().size() >= 2; }));
  EXPECT_EQ(GetDword(kVpmKey, orvex::kVpmValueHwnd), HandleToDword(window));
  EXPECT_EQ(GetString(kVpmKey, orvex::kVpmValueAppName), "Orvex");
  EXPECT_EQ(GetString(kBarKey, "current_mediakey"), "");
  EXPECT_EQ(GetDword(kBarKey, "current_disc_kind"), 0u);
  char title[64] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "Orvex");
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 573);
  EXPECT_EQ(client.bottom, 120);
  const auto status = outside::devicestatus::read_log();
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], "RegisterDevice \"ZQInstalledCd1\" 0 0 0 = 0");
  EXPECT_EQ(status[1], "Call13 0 = 0");

  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar.Wait()) << bar.Output();
  EXPECT_EQ(bar.Exit(), 0);
  EXPECT_EQ(GetDword(kBarKey, orvex::kValueHwnd), 0u);
  EXPECT_EQ(GetString(kBarKey, orvex::kValueCdromDrive), "E:") << "the first CD-ROM drive";
  EXPECT_EQ(GetDword(kBarKey, "BarState"), 1u);
  EXPECT_EQ(GetDword(kBarKey, "LastPlaybackedPackageID"), 0u);
  EXPECT_EQ(GetDword(kBarKey, "autorun_mode"), 1u);
  EXPECT_EQ(GetDword("Software\\Kova Corporation\\Zentaro\\general", "hAppWnd"), 0u);
  int l = 0, t = 0, r = 0, b = 0;
  EXPECT_EQ(std::sscanf(GetString(kBarKey, "position").c_str(), "%d:%d:%d:%d", &l, &t, &r, &b), 4);
  EXPECT_GT(r - l, 573);
  EXPECT_EQ(GetDword(kVpmKey, orvex::kVpmValueHwnd), 0u) << "the holder's values are cleared";
  EXPECT_EQ(GetString(kVpmKey, orvex::kVpmValueAppName), "");
  // The client's two closing calls before it goes (and its destructor's).
  const auto closing = outside::devicestatus::read_log();
  ASSERT_GE(closing.size(), 4u);
  EXPECT_EQ(closing[2], "Call14 = 0");
  EXPECT_EQ(closing[3], "Call8 = 0");
  // The idle port server heard that its last client left.
  EXPECT_TRUE(server.Wait(10)) << "the port server still runs";
}

// The maker's other programs share the VPM lock: one that gives it up lets the bar start;
// one that refuses keeps the bar from starting, with its name in the message.
TEST_F(BarProgram, TheVpmLockIsAskedForAndTheBarStopsWhenItIsRefused) {
  // It gives a second to be answered and to let go: the bar asks and waits that long.
  Child refusing("VpmHolder", {"--refuse", "--name", "Photo Studio", "--wait", "1"});
  ASSERT_TRUE(PumpUntil([] { return !outside::read_calls("VpmHolder").empty(); }));
  Child bar("Orvex", {});
  ASSERT_TRUE(bar.Wait());
  EXPECT_NE(bar.Output().find("Photo Studio is running. Please close the application."),
            std::string::npos)
      << bar.Output();
  EXPECT_EQ(GetDword(kBarKey, orvex::kValueHwnd), 0xFFFFFFFFu);
  // The holder notes its answer after giving it.
  auto last = [] {
    const auto calls = outside::read_calls("VpmHolder");
    return calls.empty() ? std::string() : calls.back();
  };
  EXPECT_TRUE(PumpUntil([&] { return last() == "quit request = refused"; }, 10)) << last();
  kill(refusing.Pid(), SIGTERM);
  refusing.Wait();

  outside::clear_calls("VpmHolder");
  Child releasing("VpmHolder", {"--name", "Photo Studio", "--wait", "10"});
  ASSERT_TRUE(PumpUntil([] { return !outside::read_calls("VpmHolder").empty(); }));
  Child second("Orvex", {});
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = BarWindow()) != nullptr || second.Ended(); }));
  ASSERT_NE(window, nullptr) << second.Output();
  EXPECT_TRUE(releasing.Wait()) << "the holder let the lock go and ended";
  EXPECT_EQ(outside::read_calls("VpmHolder").back(), "quit request = released");
  EXPECT_EQ(GetString(kVpmKey, orvex::kVpmValueAppName), "Orvex");
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(second.Wait());
}

TEST_F(BarProgram, WithoutTheUiLibraryTheBarStartsOnlyWhenAllowed) {
  SetDword(HKEY_CURRENT_USER, outside::uilibrary::kAbsentKey, "UILibrary", 1);
  Child refused("Orvex", {});
  ASSERT_TRUE(refused.Wait());
  EXPECT_NE(refused.Output().find("Can not launch Orvex because UI Library is not installed."),
            std::string::npos)
      << refused.Output();
  EXPECT_EQ(GetDword(kBarKey, orvex::kValueHwnd), 0xFFFFFFFFu);

  SetDword(HKEY_CURRENT_USER, kBarKey, "DisableCUIL", 1);
  Child allowed("Orvex", {});
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = BarWindow()) != nullptr || allowed.Ended(); }));
  ASSERT_NE(window, nullptr) << allowed.Output();
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(allowed.Wait());
}

// On a home where the file types were never written, a start only runs the playback
// settings program ("AV Player Setup"); the bar's window never shows.
TEST_F(BarProgram, AFreshHomeStartsOnlyThePlaybackSettings) {
  platform::registry::Key::open(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro",
                                KEY_ALL_ACCESS)
      .remove_tree("FileTypes");
  Child bar("Orvex", {});
  ASSERT_TRUE(bar.Wait());
  HWND setup = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    return (setup = FindWindowA(nullptr, "AV Player Setup")) != nullptr;
  })) << bar.Output();
  EXPECT_EQ(GetDword(kBarKey, orvex::kValueHwnd), 0xFFFFFFFFu);
  DWORD pid = 0;
  GetWindowThreadProcessId(setup, &pid);
  kill(static_cast<pid_t>(pid), SIGTERM);
}

// The bar's sound goes to a file; whether it has heard anything but silence.
class Heard {
 public:
  explicit Heard(const fs::path& dir) : file_(dir / "played.raw") {
    platform::media::sound::Settings s;
    s.backend = platform::media::sound::Backend::Alsa;
    s.alsa.config = "pcm.out { type file slave.pcm { type null } file \"" + file_.string() +
                    "\" format raw }\n";
    s.alsa.playback = "out";
    s.alsa.capture = "out";
    s.alsa.mixer = "none";
    platform::media::sound::write_settings(s);
  }
  bool Sounded() const {
    std::ifstream in(file_, std::ios::binary);
    char c;
    while (in.get(c))
      if (c != 0) return true;
    return false;
  }

 private:
  fs::path file_;
};

// A user starts the bar with a WAVE file as the file manager's Play does (the main job
// passes the same arguments): it plays it. Another
// program then hands the running bar a list of that file over the clipboard: it plays it
// again, from the new list.
TEST_F(BarProgram, AFileOnTheCommandLineAndAListFromAnotherProgramPlay) {
  const fs::path dir = testkit::make_temp_dir("orvex-start");
  ASSERT_TRUE(testkit::make_media_file(dir, {"tone.wav", 3.0, false}));
  ASSERT_TRUE(platform::path::set_drive('M', dir));
  Heard heard(dir);
  const fs::path folder = install::make_context().install_native;
  Child bar((folder / "Orvex.exe").string(), {"/Mode:0", "M:\\tone.wav"}, folder);
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = BarWindow()) != nullptr || bar.Ended(); }));
  ASSERT_NE(window, nullptr) << bar.Output();
  EXPECT_TRUE(PumpUntil([&] { return heard.Sounded(); }, 10)) << "the file did not play";

  fs::remove(dir / "played.raw");
  Child peer("orvex_list_peer", {"clip", "1", "2", "0", "M:\\tone.wav"});
  ASSERT_TRUE(peer.Wait());
  EXPECT_EQ(peer.Exit(), 0) << "the list was not handed over";
  EXPECT_TRUE(PumpUntil([&] { return heard.Sounded(); }, 10)) << "the list did not play";

  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar.Wait()) << bar.Output();
}

}  // namespace
