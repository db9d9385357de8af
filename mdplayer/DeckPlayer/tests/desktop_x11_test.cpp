// The MD player as a person meets it: the program started on a desktop with a window
// manager, the port server on a pty with a simulated MD deck behind it, the installation's
// catalogue; looked at through the X server's pictures and driven with XTest's pointer.
// The port server paces frames 150 ms apart in real time, so the runs are few.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "common/PackageListBlock.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "install/install.h"
#include "mdplayer/DeckPlayerNames.h"
#include "platform/clipboard.h"
#include "platform/dao/dao.h"
#include "platform/kernel.h"
#include "platform/ui.h"
#include "testkit/bus_sim.h"
#include "testkit/desktop.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/md_deck_sim.h"
#include "testkit/pty.h"

namespace {

using testkit::MdDeckSim;
using testkit::MdSimDisc;
using testkit::MdSimTrack;

MdSimDisc ThreeTracks() {
  MdSimDisc d;
  d.title0 = "Summer Live";
  d.title2 = "\x83\x54\x83\x7D\x81\x5B\x83\x89\x83\x43\x83\x75";  // サマーライブ
  for (auto [title, second, m, s] :
       {std::tuple{"Opening", "\x96\x8B\x96\xF5", 3, 5},                   // 幕靖
        {"Blue Rain", "\x90\xC2\x82\xA2\x89\x4A", 4, 41},                  // 青い雨
        {"Encore", "\x83\x41\x83\x93\x83\x52\x81\x5B\x83\x8B", 2, 17}}) {  // アンコール
    MdSimTrack t;
    t.title0 = title;
    t.title2 = second;
    t.minutes = m;
    t.seconds = s;
    d.tracks.push_back(t);
  }
  return d;
}

class DeckPlayerDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testkit::shared_desktop().display().empty());
    ASSERT_TRUE(install::install());
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty_.slave_path()));
    CRegistryKey changer(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
    ASSERT_TRUE(changer.WriteString(devicelink::kValuePortHubPath,
                                    (testkit::bin_dir() / "PortHub").string().c_str()));
    ASSERT_TRUE(changer.WriteString(devicelink::kValueComPort, "COM2"));
    CRegistryKey md(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection);
    ASSERT_TRUE(md.WriteDword("enable_cuil", 0));
    ASSERT_TRUE(
        CRegistryKey(kZentaroMaker, kZentaroFamily, "general").WriteDword("EnableOpticalRec", 1));
    bus_ = std::make_unique<testkit::BusSimulator>(pty_.master());
    deck_.attach(*bus_);
    deck_.insert(ThreeTracks());
  }
  void TearDown() override {
    program_.reset();
    std::ifstream pid_file(Home() + "/stub_bar.pid");
    if (int pid = 0; pid_file >> pid) kill(pid, SIGTERM);
    if (DWORD h = ServerWindow()) PostMessage(DwordToHandle(h), WM_CLOSE, 0, 0);
    for (int i = 0; i < 500 && ServerRuns(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bus_.reset();
  }
  static DWORD ServerWindow() {
    DWORD h = 0;
    CRegistryKey(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub)
        .ReadDword(devicelink::kValueHwnd, h);
    return h;
  }
  static bool ServerRuns() {
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, devicelink::kServerMutexName);
    if (!m) return false;
    CloseHandle(m);
    return true;
  }
  static HWND PlayerWindow() {
    DWORD h = 0;
    CRegistryKey(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection)
        .ReadDword(mdplayer::kValueMainWindow, h);
    return DwordToHandle(h);
  }
  // Starts the program and waits until its window shows the disc it read.
  unsigned long Start(const std::vector<std::string>& args = {},
                      const std::vector<std::string>& env = {}, const char* title = "MD Player") {
    program_ = std::make_unique<testkit::Program>(testkit::shared_desktop().display(), "DeckPlayer",
                                                  args, env);
    unsigned long xid = 0;
    EXPECT_TRUE(testkit::wait_until([&] { return (xid = testkit::find_window(x_, title)) != 0; }))
        << "windows: " << testkit::window_titles(x_).size();
    EXPECT_TRUE(Settled(xid));
    return xid;
  }
  // Waits until the window's picture stays the same and the deck is asked nothing for a
  // second, and the progress window titled `progress` (when given) is gone: the disc has
  // been read.
  bool Settled(unsigned long xid, const char* progress = "Reading disc information",
               bool deckIdle = true) {
    platform::gdi::Surface before, now;
    int same = 0;
    size_t commands = 0;
    return testkit::wait_until(
        [&] {
          if (!x_.screenshot(xid, now)) return false;
          // The deck idle as well: a read goes on between its parts without a picture change.
          const size_t count = deckIdle ? deck_.commands().size() : 0;
          same = testkit::differing_pixels(before, now) == 0 && count == commands ? same + 1 : 0;
          before = now;
          commands = count;
          return same >= 5 && (!progress || testkit::find_window(x_, progress) == 0);
        },
        std::chrono::seconds(60),
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
  }
  // Waits (real time) until the deck received a command whose body starts with `hex`.
  bool Received(const std::string& hex) {
    return testkit::wait_until([&] {
      for (const auto& body : deck_.commands())
        if (testkit::to_hex(body).rfind(hex, 0) == 0) return true;
      return false;
    });
  }
  // Waits until the window's picture differs from `before`, then until it settles.
  bool Changed(unsigned long xid, const platform::gdi::Surface& before) {
    platform::gdi::Surface now;
    return testkit::wait_until([&] {
             return x_.screenshot(xid, now) && testkit::differing_pixels(before, now) != 0;
           }) &&
           Settled(xid, "Reading disc information", false);
  }
  // Puts two contents of the PC on the clipboard as the bar hands them over, and tells the
  // player's window.
  static void HandOverTwoContents() {
    CPackageListBlock block;
    block.form = 2;
    block.kind = kPackageListContents;
    block.id = 8;
    block.count = 2;
    const char* names[] = {"Morning Walk", "Tide"};
    for (int i = 0; i < 2; ++i) {
      block.entries[i].packageId = 8;
      block.entries[i].order = i + 1;
      block.entries[i].name = names[i];
      block.entries[i].seconds = i == 0 ? 3 : 2;
      block.entries[i].source = 0;
    }
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(RegisterClipboardFormat(kOrvexClipboardFormat), block.ToGlobalMemory());
    CloseClipboard();
    ASSERT_TRUE(
        PostMessage(PlayerWindow(), RegisterWindowMessage(mdplayer::kClipboardMessage), 0, 0));
  }
  // Package 8 of the catalogue: two short WAVE files.
  static void TwoWaveContents() {
    CString file;
    ASSERT_TRUE(CDatabaseSettings().ReadString("DatabaseFile", file));
    AfxDaoInit();
    {
      CDaoDatabase db;
      db.Open(file);
      for (const char* sql : {
               "INSERT INTO pkgkind ([package kind ID], kind) VALUES (1, 'Disc')",
               "INSERT INTO package ([package ID], name, [package kind ID]) VALUES (8, 'Walks', 1)",
               "INSERT INTO contents ([contents ID], name, location, [length (sec)]) VALUES "
               "(1, 'Harbour', 'C:\\walk1.wav', 3.5)",
               "INSERT INTO contents ([contents ID], name, location, [length (sec)]) VALUES "
               "(2, 'Lighthouse', 'C:\\walk2.wav', 2.0)",
               "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (8, 1, 1)",
               "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (8, 2, 2)",
           })
        db.Execute(sql);
      db.Close();
    }
    AfxDaoTerm();
  }
  platform::gdi::Surface Picture(unsigned long xid) {
    platform::gdi::Surface s;
    EXPECT_TRUE(x_.screenshot(xid, s));
    return s;
  }
  // Clicks a point of the window's client area (318 x 349 pixels, the frame as wide on
  // every side, the caption and the menu bar above).
  void Click(unsigned long xid, int x, int y) {
    int wx = 0, wy = 0, w = 0, h = 0;
    ASSERT_TRUE(x_.geometry(xid, &wx, &wy, &w, &h));
    const int border = (w - kClientWidth) / 2;
    x_.click(wx + border + x, wy + h - border - kClientHeight + y);
  }
  // The lines of the test bar's log (one per start).
  static std::vector<std::string> BarLines() {
    std::ifstream log(Home() + "/stub_bar.log");
    std::vector<std::string> lines;
    for (std::string l; std::getline(log, l);) lines.push_back(l);
    return lines;
  }
  static bool BarLog(const std::string& line) {
    const std::vector<std::string> lines = BarLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Waits for a second window titled as the program's (a message or a dialog of its own
  // over `main`) to be shown, given the keyboard and drawn; 0 when none came.
  unsigned long MessageOver(unsigned long main, const char* title = "MD Player") {
    unsigned long box = 0;
    const bool shown = testkit::wait_until([&] {
      box = 0;
      for (unsigned long w : testkit::find_windows(x_, title))
        if (w != main) box = w;
      return box != 0 && x_.focused() == box;
    });
    if (!shown) {
      ADD_FAILURE() << "no window \"" << title << "\" with the keyboard over the program's: "
                    << "focus " << x_.focused() << ", box " << box << ", windows "
                    << testkit::window_titles(x_).size();
      return 0;
    }
    EXPECT_TRUE(Settled(box, nullptr, false));
    return box;
  }
  // Clicks the OK button of a message box (the middle of its button row) and waits until
  // the box is gone.
  void ClickOkOf(unsigned long box, const char* title = "MD Player") {
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(x_.geometry(box, &bx, &by, &bw, &bh));
    x_.click(bx + bw / 2, by + bh - 16);
    EXPECT_TRUE(testkit::wait_until([&] {
      const std::vector<unsigned long> shown = testkit::find_windows(x_, title);
      return std::find(shown.begin(), shown.end(), box) == shown.end();
    })) << "the box at "
        << bx << "," << by << " " << bw << "x" << bh << " stayed";
  }
  static constexpr int kClientWidth = 318, kClientHeight = 349;
  // The middles of the Stop and Play buttons.
  static constexpr int kTransportY = 129, kStopX = 107, kPlayX = 139;
  // The middle of the Start dubbing button.
  static constexpr int kEditRowY = 16, kStartDubbingX = 154;
  // The middle of the title-set button.
  static constexpr int kTextSetX = 182, kTextSetY = 50;
  static std::string Home() { return getenv("ZENTARO_HOME"); }
  // The window's client area (its 318 x 349 pixels) as the user sees it; the caption, whose
  // look follows the window manager's focus, is left out.
  static platform::gdi::Surface Client(const platform::gdi::Surface& window) {
    platform::gdi::Surface c;
    const int border = (window.width - kClientWidth) / 2;
    const int top = window.height - border - kClientHeight;
    if (border < 0 || top < 0) return window;
    c.width = kClientWidth;
    c.height = kClientHeight;
    for (int y = 0; y < kClientHeight; ++y)
      for (int x = 0; x < kClientWidth; ++x) c.pixels.push_back(window.at(border + x, top + y));
    return c;
  }
  static std::filesystem::path Golden(const std::string& name) {
    return std::filesystem::path(DECKPLAYER_GOLDENS) / (name + ".png");
  }

  testkit::XClient x_{testkit::shared_desktop().display()};
  testkit::PtyPair pty_;
  std::unique_ptr<testkit::BusSimulator> bus_;
  MdDeckSim deck_{'G'};
  std::unique_ptr<testkit::Program> program_;
};

TEST_F(DeckPlayerDesktop, ShowsTheDiscQueuesHandedOverContentsAndPlaysOnAClick) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  platform::gdi::Surface shown = Picture(xid);
  testkit::keep_picture(shown, "deckplayer_disc_en");
  testkit::expect_golden(Client(shown), Golden("disc_en"));

  // The bar's hand-over: two contents of the PC queued below the disc's tracks.
  HandOverTwoContents();
  ASSERT_TRUE(Changed(xid, shown));
  platform::gdi::Surface queued = Picture(xid);
  testkit::keep_picture(queued, "deckplayer_queued_en");
  testkit::expect_golden(Client(queued), Golden("queued_en"));

  // Stop ends the dubbing list; Play then plays, and the time display runs.
  Click(xid, kStopX, kTransportY);
  ASSERT_TRUE(Changed(xid, queued));
  testkit::expect_golden(Client(Picture(xid)), Golden("disc_en"));
  Click(xid, kPlayX, kTransportY);
  EXPECT_TRUE(Received("0201"));
  EXPECT_TRUE(Changed(xid, shown));

  // The window manager's close ends the program.
  x_.ask_to_close(xid);
  EXPECT_TRUE(testkit::wait_until([&] { return program_->ended(); }));
}

TEST_F(DeckPlayerDesktop, DubsTwoHandedOverContentsWithTheBarAndTitlesThem) {
  // The test bar plays each content 300 ms, and the first one until the test lets it end;
  // the deck closes each recorded track at 0:03.
  CRegistryKey orvex(kZentaroMaker, kZentaroFamily, "Orvex");
  ASSERT_TRUE(
      orvex.WriteString("InstalledPath", (testkit::bin_dir() / "stub_bar").string().c_str()));
  std::ofstream(Home() + "/stub_bar.conf") << "stay\nplay_ms 300\nplay_until stub_bar.go\n";
  deck_.set_record_length(0, 3);
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  const platform::gdi::Surface disc = Picture(xid);
  HandOverTwoContents();
  ASSERT_TRUE(Changed(xid, disc));
  Click(xid, kStartDubbingX, kEditRowY);
  // The bar plays the first content (the deck records it): closing is refused with a
  // message, and the run goes on.
  ASSERT_TRUE(
      testkit::wait_until([&] { return BarLog("orvex.exe /RecMode:2"); }, std::chrono::seconds(60)))
      << "the bar's starts: " << BarLines().size() << ", deck state " << deck_.play_state();
  x_.ask_to_close(xid);
  const unsigned long box = MessageOver(xid);
  ASSERT_NE(box, 0u);
  platform::gdi::Surface refusal = Picture(box);
  testkit::keep_picture(refusal, "deckplayer_close_refused_en");
  ClickOkOf(box);
  std::ofstream(Home() + "/stub_bar.go") << "go\n";
  ASSERT_TRUE(testkit::wait_until([&] { return deck_.disc().tracks.size() == 5; },
                                  std::chrono::seconds(60)))
      << "tracks on the disc: " << deck_.disc().tracks.size();
  EXPECT_FALSE(program_->ended());
  // Both titles of both new tracks, then the list read again without the queued rows.
  ASSERT_TRUE(testkit::wait_until(
      [&] {
        const MdSimDisc d = deck_.disc();
        return d.tracks.size() == 5 && d.tracks[3].title0 == "Morning Walk" &&
               d.tracks[4].title0 == "Tide" && d.tracks[3].title2 == "Morning Walk" &&
               d.tracks[4].title2 == "Tide";
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(deck_.disc().tracks[3].minutes * 60 + deck_.disc().tracks[3].seconds, 3);
  // The bar was asked for each content in turn.
  std::vector<std::string> starts;
  ASSERT_TRUE(testkit::wait_until([&] {
    starts = BarLines();
    return !starts.empty() && starts.back() == "orvex.exe /RecMode:3";
  }));
  EXPECT_NE(std::find(starts.begin(), starts.end(), "orvex.exe /RecMode:1 /Package:8 /Order:1"),
            starts.end());
  EXPECT_NE(std::find(starts.begin(), starts.end(), "orvex.exe /RecMode:1 /Package:8 /Order:2"),
            starts.end());
  ASSERT_TRUE(Settled(xid));
  platform::gdi::Surface dubbed = Picture(xid);
  testkit::keep_picture(dubbed, "deckplayer_dubbed_en");
  testkit::expect_golden(Client(dubbed), Golden("dubbed_en"));
}

// The remote control's receiver on a second pty, bound through the "Shared Dlls" key
// (spelled "Shared DLLs" here: key names are folded, value names are not).
TEST_F(DeckPlayerDesktop, RemoteKeysActAsTheButtonsAndOtherDevicesKeysAreLeft) {
  testkit::PtyPair remote;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM3", remote.slave_path()));
  ASSERT_TRUE(CRegistryKey(kZentaroMaker, "NerithZQ", "DeviceGate").WriteString("port", "COM3"));
  ASSERT_TRUE(
      CRegistryKey(kZentaroMaker, "NerithZQ", "Shared DLLs")
          .WriteString(
              "DeviceGate.dll",
              (testkit::bin_dir().parent_path() / "lib" / "libDeviceGate.so").string().c_str()));
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  auto key = [&](uint32_t record) {
    const char bytes[4] = {static_cast<char>(record), static_cast<char>(record >> 8),
                           static_cast<char>(record >> 16), static_cast<char>(record >> 24)};
    ASSERT_TRUE(remote.write(std::string(bytes, 4)));
  };
  key(0x0101001B);  // Play from device 1: not this program's
  key(0x02010002);  // track 2
  ASSERT_TRUE(Received("03420102"));
  key(0x0201001F);  // Stop
  ASSERT_TRUE(Received("0202"));
  for (const auto& body : deck_.commands())
    EXPECT_NE(testkit::to_hex(body).rfind("0201", 0), 0u) << "device 1's Play was taken";
  key(0x0201001B);  // Play
  EXPECT_TRUE(Received("0201"));
}

TEST_F(DeckPlayerDesktop, TheSecondTitleSetIsChosenFromTheButtonsMenu) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  const platform::gdi::Surface ascii = Picture(xid);
  Click(xid, kTextSetX, kTextSetY);  // the title-set button: its menu opens below it
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Click(xid, kTextSetX + 8, kTextSetY + 20);  // "ISO8859"
  ASSERT_TRUE(Changed(xid, ascii));
  platform::gdi::Surface second = Picture(xid);
  testkit::keep_picture(second, "deckplayer_second_set_en");
  testkit::expect_golden(Client(second), Golden("second_set_en"));
}

TEST_F(DeckPlayerDesktop, ASecondStartHandsOverItsPackageOnly) {
  TwoWaveContents();
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  const platform::gdi::Surface before = Picture(xid);
  // Only "/Play": the running window comes forward, nothing is queued.
  {
    testkit::Program second(testkit::shared_desktop().display(), "DeckPlayer", {"/Play"});
    int status = -1;
    EXPECT_TRUE(second.ended(20000, &status));
    EXPECT_EQ(status, 0);
  }
  EXPECT_TRUE(Settled(xid));
  EXPECT_EQ(testkit::differing_pixels(before, Picture(xid)), 0);
  // A package: taken from the catalogue through the utility library.
  {
    testkit::Program second(testkit::shared_desktop().display(), "DeckPlayer", {"/Package:8"});
    EXPECT_TRUE(second.ended(20000));
  }
  ASSERT_TRUE(Changed(xid, before));
  platform::gdi::Surface queued = Picture(xid);
  testkit::keep_picture(queued, "deckplayer_package_en");
  testkit::expect_golden(Client(queued), Golden("package_en"));
}

TEST_F(DeckPlayerDesktop, InJapaneseWithTheProgressWindowWhileTheDiscIsRead) {
  program_ = std::make_unique<testkit::Program>(testkit::shared_desktop().display(), "DeckPlayer",
                                                std::vector<std::string>{},
                                                std::vector<std::string>{"LANG=ja_JP.UTF-8"});
  // The read stops while the progress window shows.
  unsigned long progress = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    progress = testkit::find_window(x_, "ディスク情報を読み込んでいます");
    return progress != 0;
  }));
  deck_.hold_answers(true);
  ASSERT_TRUE(Settled(progress, nullptr));
  platform::gdi::Surface reading = Picture(progress);
  testkit::keep_picture(reading, "deckplayer_progress_ja");
  deck_.release_answers();
  deck_.hold_answers(false);
  deck_.release_answers();
  unsigned long xid = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return (xid = testkit::find_window(x_, "MD プレーヤー")) != 0; }));
  ASSERT_TRUE(Settled(xid, "ディスク情報を読み込んでいます"));
  platform::gdi::Surface shown = Picture(xid);
  testkit::keep_picture(shown, "deckplayer_disc_ja");
  testkit::expect_golden(Client(shown), Golden("disc_ja"));
}

TEST_F(DeckPlayerDesktop, ADeckThatNeverAnswersIsSaidAndTheProgramEnds) {
  deck_.set_silent(true);
  program_ = std::make_unique<testkit::Program>(testkit::shared_desktop().display(), "DeckPlayer");
  unsigned long main = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return (main = testkit::find_window(x_, "MD Player")) != 0; }));
  // The status read fails after its time-out: the message over the window, then the end.
  ASSERT_TRUE(testkit::wait_until(
      [&] {
        int count = 0;
        for (const std::string& t : testkit::window_titles(x_)) count += t == "MD Player";
        return count == 2;
      },
      std::chrono::seconds(30)));
  // The message has the keyboard; its OK button is clicked.
  unsigned long box = 0;
  ASSERT_TRUE(testkit::wait_until([&] { return (box = x_.focused()) != 0 && box != main; }));
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(x_.geometry(box, &x, &y, &w, &h));
  x_.click(x + w / 2, y + h - 16);
  EXPECT_TRUE(testkit::wait_until([&] { return program_->ended(); }));
}

}  // namespace
