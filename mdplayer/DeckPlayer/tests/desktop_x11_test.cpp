// The MD player as a person meets it: the program started on a desktop with a window
// manager, the port server on a pty with a simulated MD deck behind it, the installation's
// catalogue; looked at through the X server's pictures and driven with XTest's pointer.
// The port server paces frames 150 ms apart in real time, so the runs are few.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/PackageListBlock.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicestatus/store.h"
#include "install/install.h"
#include "mdplayer/DeckPlayerNames.h"
#include "mixerdevice/mixer_device.h"
#include "platform/clipboard.h"
#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/dao/dao.h"
#include "platform/kernel.h"
#include "platform/media/sound_settings.h"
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

// A picture's pixel (0xAARRGGBB) is the colour.
bool SameColour(uint32_t pixel, COLORREF colour) {
  return ((pixel >> 16) & 0xFF) == GetRValue(colour) &&
         ((pixel >> 8) & 0xFF) == GetGValue(colour) && (pixel & 0xFF) == GetBValue(colour);
}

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
  // A text box's blinking caret may change up to `caretPixels` pixels between looks.
  bool Settled(unsigned long xid, const char* progress = "Reading disc information",
               bool deckIdle = true, long caretPixels = 0) {
    platform::gdi::Surface before, now;
    int same = 0;
    size_t commands = 0;
    return testkit::wait_until(
        [&] {
          if (!x_.screenshot(xid, now)) return false;
          // The deck idle as well: a read goes on between its parts without a picture change.
          const size_t count = deckIdle ? deck_.commands().size() : 0;
          const long changed = testkit::differing_pixels(before, now);
          same = changed >= 0 && changed <= caretPixels && count == commands ? same + 1 : 0;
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
    int sx = 0, sy = 0;
    ASSERT_TRUE(OnScreen(xid, x, y, &sx, &sy));
    x_.click(sx, sy);
  }
  // The screen point of a client point of the window.
  bool OnScreen(unsigned long xid, int x, int y, int* sx, int* sy) {
    int wx = 0, wy = 0, w = 0, h = 0;
    if (!x_.geometry(xid, &wx, &wy, &w, &h)) return false;
    const int border = (w - kClientWidth) / 2;
    *sx = wx + border + x;
    *sy = wy + h - border - kClientHeight + y;
    return true;
  }
  // A drag with the left button from one screen point to another, in small moves.
  void Drag(int fromX, int fromY, int toX, int toY) {
    x_.press(fromX, fromY);
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i)
      x_.move(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
    x_.release(toX, toY);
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
      std::string titles;
      for (const std::string& t : testkit::window_titles(x_)) titles += " \"" + t + "\"";
      ADD_FAILURE() << "no window \"" << title << "\" with the keyboard over the program's: "
                    << "focus " << x_.focused() << " (the program's " << main << "), box " << box
                    << ", windows" << titles;
      testkit::keep_picture(Picture(main), "deckplayer_no_window_over");
      return 0;
    }
    EXPECT_TRUE(Settled(box, nullptr, false, 40)) << "the window \"" << title << "\" kept changing";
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
  // Clicks a point of a dialog given in its template's units (English: a unit is 6/4 pixels
  // across, 13/8 down), the dialog's client area being `cx` x `cy` units.
  void ClickInDialog(unsigned long box, int cx, int cy, int x, int y) {
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(x_.geometry(box, &bx, &by, &bw, &bh));
    const int width = cx * 6 / 4, height = cy * 13 / 8;
    const int border = (bw - width) / 2;
    x_.click(bx + border + x * 6 / 4, by + bh - border - height + y * 13 / 8);
  }
  // Waits until the window titled `title` is gone.
  bool Gone(const char* title) {
    return testkit::wait_until([&] { return testkit::find_window(x_, title) == 0; });
  }
  // Selects row `row` (0-based) of the track list with a click and waits for it to show.
  void ClickRow(unsigned long xid, int row) {
    const platform::gdi::Surface before = Picture(xid);
    Click(xid, 100, kFirstRowY + kRowHeight * row);
    EXPECT_TRUE(Changed(xid, before)) << "row " << row << " was not selected";
  }
  // The tracks of the simulated disc by their first titles.
  std::string DiscTitles() {
    std::string all;
    for (const MdSimTrack& t : deck_.disc().tracks) all += (all.empty() ? "" : ", ") + t.title0;
    return all;
  }
  // Waits until the button whose middle is at client point (x, y) looks different from
  // `before` (enabled or disabled since).
  bool ButtonChanged(unsigned long xid, int x, int y, const platform::gdi::Surface& before) {
    const platform::gdi::Surface then = Client(before);
    return testkit::wait_until([&] {
      const platform::gdi::Surface now = Client(Picture(xid));
      if (now.width != then.width || now.height != then.height) return false;
      for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx)
          if (now.at(x + dx, y + dy) != then.at(x + dx, y + dy)) return true;
      return false;
    });
  }
  // Waits until the window's picture differs from `before` and then stays (a text box's
  // caret aside).
  bool Redrawn(unsigned long box, const platform::gdi::Surface& before) {
    return testkit::wait_until(
               [&] { return testkit::differing_pixels(before, Picture(box)) > 40; }) &&
           Settled(box, nullptr, false, 40);
  }
  int TrackSeconds(size_t i) {
    const MdSimDisc d = deck_.disc();
    return i < d.tracks.size() ? d.tracks[i].minutes * 60 + d.tracks[i].seconds : -1;
  }
  // The list's rows and the edit buttons (their middles, client pixels).
  static constexpr int kFirstRowY = 171, kRowHeight = 17;
  static constexpr int kDiscNameX = 114, kDiscNameY = 50;
  static constexpr int kMoveX = 18, kDivideX = 42, kCombineX = 66, kABEraseX = 90, kEraseX = 114;
  static constexpr int kClientWidth = 318, kClientHeight = 349;
  // The middles of the Stop and Play buttons.
  static constexpr int kTransportY = 129, kStopX = 107, kPlayX = 139, kPowerX = 21, kNextX = 233;
  // The built-in unit's Record button (its layout moves it left).
  static constexpr int kInternalRecordX = 66;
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
  // The window's picture once its client area is drawn as the golden `golden` has it (looked
  // at again while a loaded machine still draws it); kept as `shot` when named.
  platform::gdi::Surface Drawn(unsigned long xid, const std::string& golden,
                               const char* shot = nullptr) {
    platform::gdi::Surface window;
    testkit::expect_golden_when_drawn(
        [&](platform::gdi::Surface& s) {
          if (!x_.screenshot(xid, window)) return false;
          s = Client(window);
          return true;
        },
        Golden(golden));
    if (shot) testkit::keep_picture(window, shot);
    return window;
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
  platform::gdi::Surface shown = Drawn(xid, "disc_en", "deckplayer_disc_en");

  // The bar's hand-over: two contents of the PC queued below the disc's tracks.
  HandOverTwoContents();
  ASSERT_TRUE(Changed(xid, shown));
  platform::gdi::Surface queued = Drawn(xid, "queued_en", "deckplayer_queued_en");

  // Stop ends the dubbing list; Play then plays, and the time display runs.
  Click(xid, kStopX, kTransportY);
  ASSERT_TRUE(Changed(xid, queued));
  Drawn(xid, "disc_en");
  Click(xid, kPlayX, kTransportY);
  EXPECT_TRUE(Received("0201"));
  // While it plays the time runs and the current row's icon blinks: the picture moves on.
  platform::gdi::Surface playing = Picture(xid);
  for (int change = 0; change < 2; ++change) {
    EXPECT_TRUE(testkit::wait_until([&] {
      return testkit::differing_pixels(playing, Picture(xid)) > 0;
    })) << "the window stood still while the deck played, deck state "
        << deck_.play_state();
    playing = Picture(xid);
  }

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
  Drawn(xid, "dubbed_en", "deckplayer_dubbed_en");
}

// The disc edited as a user edits it: a content moved to another place with the Move
// window, one deleted after the question, two combined (their order exchanged first).
TEST_F(DeckPlayerDesktop, MovesDeletesAndCombinesContentsFromTheEditButtons) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  // "Opening" to the third place.
  ClickRow(xid, 0);
  Click(xid, kMoveX, kEditRowY);
  unsigned long box = MessageOver(xid, "Move Content");
  ASSERT_NE(box, 0u);
  testkit::keep_picture(Picture(box), "deckplayer_move_en");
  x_.type("End BackSpace 3");
  ClickInDialog(box, 186, 70, 35 + 25, 48 + 7);  // OK
  ASSERT_TRUE(Gone("Move Content"));
  ASSERT_TRUE(testkit::wait_until([&] { return DiscTitles() == "Blue Rain, Encore, Opening"; }))
      << "the disc: " << DiscTitles();
  ASSERT_TRUE(Settled(xid));
  Drawn(xid, "moved_en", "deckplayer_moved_en");

  // "Encore" deleted: the question first.
  ClickRow(xid, 1);
  Click(xid, kEraseX, kEditRowY);
  box = MessageOver(xid, "Delete Contents");
  ASSERT_NE(box, 0u);
  testkit::keep_picture(Picture(box), "deckplayer_delete_en");
  ClickInDialog(box, 236, 62, 63 + 25, 40 + 7);  // OK
  ASSERT_TRUE(Gone("Delete Contents"));
  ASSERT_TRUE(testkit::wait_until([&] { return DiscTitles() == "Blue Rain, Opening"; }))
      << "the disc: " << DiscTitles();
  ASSERT_TRUE(Settled(xid));

  // Both left combined, the second first: the window shows 1 and 2 into 1, then 2 and 1.
  ClickRow(xid, 0);
  x_.chord({"Shift_L", "Down"});
  ASSERT_TRUE(Settled(xid, nullptr, false));
  Click(xid, kCombineX, kEditRowY);
  box = MessageOver(xid, "Combine Contents");
  ASSERT_NE(box, 0u);
  testkit::keep_picture(Picture(box), "deckplayer_combine_en");
  const platform::gdi::Surface asked = Picture(box);
  ClickInDialog(box, 236, 80, 172 + 27, 54 + 7);  // Exchange
  ASSERT_TRUE(testkit::wait_until([&] {
    return testkit::differing_pixels(asked, Picture(box)) != 0;
  })) << "the numbers were not exchanged";
  ASSERT_TRUE(Settled(box, nullptr, false));
  testkit::keep_picture(Picture(box), "deckplayer_combine_exchanged_en");
  ClickInDialog(box, 236, 80, 14 + 25, 54 + 7);  // OK
  ASSERT_TRUE(Gone("Combine Contents"));
  ASSERT_TRUE(testkit::wait_until([&] { return deck_.disc().tracks.size() == 1; }))
      << "the disc: " << DiscTitles();
  // The second track (2:17 + 4:41) was kept first.
  EXPECT_EQ(deck_.disc().tracks[0].minutes * 60 + deck_.disc().tracks[0].seconds,
            3 * 60 + 5 + 4 * 60 + 41);
  ASSERT_TRUE(Settled(xid));
  testkit::keep_picture(Picture(xid), "deckplayer_combined_en");
}

// While the disc plays: the playing content divided in two a step after the deck's proposal,
// then a stretch of it erased in the three steps of the A-B erase window.
TEST_F(DeckPlayerDesktop, DividesAndABErasesThePlayingContentFromTheirWindows) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  const platform::gdi::Surface stopped = Picture(xid);
  Click(xid, kPlayX, kTransportY);
  ASSERT_TRUE(testkit::wait_until([&] { return deck_.play_state() == 1; }))
      << "deck state " << deck_.play_state();
  ASSERT_TRUE(ButtonChanged(xid, kDivideX, kEditRowY, stopped)) << "DIVIDE stayed disabled";

  // The deck proposes the middle (1:32 of 3:05); "+" moves it one step on.
  Click(xid, kDivideX, kEditRowY);
  unsigned long box = MessageOver(xid, "Separate Content");
  ASSERT_NE(box, 0u);
  testkit::keep_picture(Picture(box), "deckplayer_separate_en");
  ClickInDialog(box, 210, 84, 180 + 10, 24 + 7);  // "+"
  ClickInDialog(box, 210, 84, 47 + 25, 62 + 7);   // OK
  ASSERT_TRUE(Gone("Separate Content"));
  ASSERT_TRUE(testkit::wait_until([&] { return deck_.disc().tracks.size() == 4; }))
      << "the disc: " << DiscTitles();
  EXPECT_EQ(TrackSeconds(0), 93);
  EXPECT_EQ(TrackSeconds(1), 92);

  // A-B erase: point A where the deck puts it, point B near it (10 s on), one step more.
  ASSERT_TRUE(ButtonChanged(xid, kABEraseX, kEditRowY, stopped)) << "A-B ERASE stayed disabled";
  Click(xid, kABEraseX, kEditRowY);
  box = MessageOver(xid, "A-B Erase");
  ASSERT_NE(box, 0u);
  platform::gdi::Surface step = Picture(box);
  testkit::keep_picture(step, "deckplayer_ab_step1_en");
  ClickInDialog(box, 220, 196, 76 + 34, 40 + 7);  // "Set point A"
  ASSERT_TRUE(Redrawn(box, step)) << "step 2 was not offered";
  step = Picture(box);
  testkit::keep_picture(step, "deckplayer_ab_step2_en");
  ClickInDialog(box, 220, 196, 126 + 40, 102 + 7);  // "Near point B"
  ASSERT_TRUE(Redrawn(box, step)) << "step 3 was not offered";
  testkit::keep_picture(Picture(box), "deckplayer_ab_step3_en");
  ClickInDialog(box, 220, 196, 186 + 10, 140 + 7);  // "+" of point B
  ClickInDialog(box, 220, 196, 76 + 34, 156 + 7);   // "Set B Point"
  ASSERT_TRUE(Gone("A-B Erase"));
  ASSERT_TRUE(testkit::wait_until([&] { return TrackSeconds(0) == 93 - 11; }))
      << "the first content lasts " << TrackSeconds(0) << " s";
  EXPECT_EQ(deck_.disc().tracks.size(), 4u);
}

// A title typed over the one in the list, and the disc's name in its box: both written to
// the disc, Enter ending each.
TEST_F(DeckPlayerDesktop, NamesAContentInPlaceAndTheDiscInItsBox) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  ClickRow(xid, 1);
  const platform::gdi::Surface selected = Picture(xid);
  x_.press_keysym("F2");
  ASSERT_TRUE(Redrawn(xid, selected)) << "no title box opened";
  testkit::keep_picture(Picture(xid), "deckplayer_title_edit_en");
  // The box holds the title, all of it selected: what is typed replaces it.
  testkit::type_text(x_, "Rain Dance");
  x_.press_keysym("Return");
  ASSERT_TRUE(testkit::wait_until([&] { return deck_.disc().tracks[1].title0 == "Rain Dance"; }))
      << "the disc: " << DiscTitles();
  EXPECT_EQ(deck_.disc().tracks[1].title2, "\x90\xC2\x82\xA2\x89\x4A") << "the other set kept";

  // The name's box: the caret shows once it has the keyboard; its text selected shows too.
  ASSERT_TRUE(Settled(xid, "Reading disc information", true, 40));
  const platform::gdi::Surface named = Picture(xid);
  Click(xid, kDiscNameX, kDiscNameY);
  ASSERT_TRUE(testkit::wait_until([&] {
    return testkit::differing_pixels(named, Picture(xid)) > 0;
  })) << "no caret in the disc name";
  const platform::gdi::Surface caret = Picture(xid);
  x_.press_keysym("End");
  x_.chord({"Shift_L", "Home"});
  ASSERT_TRUE(Redrawn(xid, caret)) << "the disc name was not selected";
  testkit::type_text(x_, "Winter Live");
  x_.press_keysym("Return");
  ASSERT_TRUE(testkit::wait_until([&] { return deck_.disc().title0 == "Winter Live"; }))
      << "the disc's name: " << deck_.disc().title0;
  ASSERT_TRUE(Settled(xid, "Reading disc information", true, 40));
  Drawn(xid, "renamed_en", "deckplayer_renamed_en");
}

// A row dragged below the last one moves its content to the end of the disc; a package
// dragged over from another program is queued for dubbing below the tracks.
TEST_F(DeckPlayerDesktop, ADraggedRowMovesItsContentAndADroppedPackageIsQueued) {
  TwoWaveContents();
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  ClickRow(xid, 0);
  int fromX = 0, fromY = 0, toX = 0, toY = 0;
  ASSERT_TRUE(OnScreen(xid, 100, kFirstRowY, &fromX, &fromY));
  ASSERT_TRUE(OnScreen(xid, 100, kFirstRowY + 3 * kRowHeight + 20, &toX, &toY));
  Drag(fromX, fromY, toX, toY);
  ASSERT_TRUE(testkit::wait_until([&] { return DiscTitles() == "Blue Rain, Encore, Opening"; }))
      << "the disc: " << DiscTitles();
  ASSERT_TRUE(Settled(xid));
  const platform::gdi::Surface moved = Drawn(xid, "moved_en");

  testkit::Program source(testkit::shared_desktop().display(), "deckplayer_drag_source", {"8"});
  unsigned long packages = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return (packages = testkit::find_window(x_, "Packages")) != 0; }));
  ASSERT_TRUE(Settled(packages, nullptr, false));
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x_.geometry(packages, &px, &py, &pw, &ph));
  ASSERT_TRUE(OnScreen(xid, 150, kFirstRowY + 5 * kRowHeight, &toX, &toY));
  Drag(px + pw / 2, py + ph / 2, toX, toY);
  ASSERT_TRUE(testkit::wait_until([&] {
    std::ifstream effect(Home() + "/drag_source.effect");
    int e = -1;
    return effect >> e && e == 1;
  })) << "the drop was not taken";
  ASSERT_TRUE(Changed(xid, moved));
  Drawn(xid, "dropped_en", "deckplayer_dropped_en");
}

// With the label tool installed, Ctrl+P hands the disc's name and tracks to the label
// maker, whose window comes up over the player's.
TEST_F(DeckPlayerDesktop, TheLabelOfTheDiscIsMadeFromItsTracks) {
  ASSERT_TRUE(CRegistryKey(kZentaroMaker, "Imagloom", "").WriteString("RootPath", Home().c_str()));
  ASSERT_TRUE(CRegistryKey(kZentaroMaker, "PhotoTag", "")
                  .WriteString("ExePath", (Home() + "/PhotoTag").c_str()));
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  x_.chord({"Control_L", "p"});
  const unsigned long label = MessageOver(xid, "Select label");
  ASSERT_NE(label, 0u);
  testkit::keep_picture(Picture(label), "deckplayer_label_en");
  x_.press_keysym("Escape");
  EXPECT_TRUE(Gone("Select label"));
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
  // Play is taken once the window knows the deck stopped (as a person waits for the
  // display to show it): until then the deck still plays and Play is not allowed.
  ASSERT_TRUE(Settled(xid)) << "the window kept changing after the stop, deck state "
                            << deck_.play_state();
  for (const auto& body : deck_.commands())
    EXPECT_NE(testkit::to_hex(body).rfind("0201", 0), 0u) << "device 1's Play was taken";
  key(0x0201001B);  // Play
  EXPECT_TRUE(Received("0201"));
}

TEST_F(DeckPlayerDesktop, TheSecondTitleSetIsChosenFromTheButtonsMenu) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  const platform::gdi::Surface ascii = Picture(xid);
  // the title-set button: its menu opens below it; "ISO8859"
  int bx = 0, by = 0, ix = 0, iy = 0;
  ASSERT_TRUE(OnScreen(xid, kTextSetX, kTextSetY, &bx, &by));
  ASSERT_TRUE(OnScreen(xid, kTextSetX + 8, kTextSetY + 20, &ix, &iy));
  ASSERT_TRUE(testkit::choose_from_menu(x_, bx, by, 1, ix, iy));
  ASSERT_TRUE(Changed(xid, ascii));
  Drawn(xid, "second_set_en", "deckplayer_second_set_en");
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
  Drawn(xid, "package_en", "deckplayer_package_en");
}

// An automation client of another process creates "RIDezare.Application": while a copy
// of the program runs, the copy started for the client hands over to it and the creation
// fails; else the started copy shows its window, holds on when the window is closed (only
// hidden) and ends once the client lets the object go.
TEST_F(DeckPlayerDesktop, AnAutomationClientHoldsItsOwnCopyWhoseClosedWindowOnlyHides) {
  const std::string log = Home() + "/automation_client.log";
  auto logged = [&] {
    std::ifstream in(log);
    std::string all, line;
    while (std::getline(in, line)) all += line + ";";
    return all;
  };
  auto running = [] {
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, mdplayer::kSingleInstanceMutex);
    if (m) CloseHandle(m);
    return m != nullptr;
  };
  // The first start writes the class's entries.
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  {
    testkit::Program client(testkit::shared_desktop().display(), "deckplayer_automation_client");
    EXPECT_TRUE(client.ended(40000));
  }
  EXPECT_EQ(logged(), "create 80080005;") << "a creation while a copy runs fails";
  EXPECT_TRUE(testkit::find_window(x_, "MD Player") == xid);
  x_.ask_to_close(xid);
  ASSERT_TRUE(testkit::wait_until([&] { return program_->ended(); }));
  std::filesystem::remove(log);

  // No copy runs: the client's creation starts one, which shows the disc.
  testkit::Program client(testkit::shared_desktop().display(), "deckplayer_automation_client");
  unsigned long held = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return (held = testkit::find_window(x_, "MD Player")) != 0; },
                          std::chrono::seconds(30)))
      << "log: " << logged();
  ASSERT_TRUE(Settled(held));
  ASSERT_TRUE(testkit::wait_until([&] { return logged().find("call") != std::string::npos; }))
      << "log: " << logged();
  // The object has no names and no members.
  EXPECT_EQ(logged(), "create 00000000;name 80020006;call 80020003;");
  const HWND window = PlayerWindow();
  ASSERT_TRUE(IsWindow(window));

  // Closed while held: out of sight, the program still there.
  x_.ask_to_close(held);
  EXPECT_TRUE(testkit::wait_until([&] { return !x_.viewable(held); }))
      << "the window stayed on the screen";
  EXPECT_TRUE(IsWindow(window)) << "the window was destroyed while the client held it";
  EXPECT_TRUE(running());
  EXPECT_FALSE(client.ended());

  // Let go: the program whose window was closed ends.
  std::ofstream(Home() + "/release").flush();
  EXPECT_TRUE(client.ended(20000));
  EXPECT_TRUE(testkit::wait_until([&] { return !running(); })) << "log: " << logged();
  EXPECT_FALSE(IsWindow(window));
}

// The PC's built-in unit: the deck behind the deck driver's port, the input shown as the
// device status tells the selector, the unit's line of the sound card muted while it
// records.
TEST_F(DeckPlayerDesktop, TheBuiltInUnitShowsItsSelectorAndMutesItsLineWhileItRecords) {
  const std::filesystem::path lib = testkit::bin_dir().parent_path() / "lib";
  for (const char* server : {"libDeviceStatus.so", "libMixerDevice.so"})
    ASSERT_EQ(platform::com::register_server_library((lib / server).string()), S_OK) << server;
  // The deck on the driver's port; the changer port on a pty of its own, where nothing answers.
  testkit::PtyPair changers;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", changers.slave_path()));
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM4", pty_.slave_path()));
  ASSERT_TRUE(CRegistryKey(kZentaroMaker, "NerithZQ", "Shared DLLs")
                  .WriteString("DeckGate.dll", (lib / "libDeckGate.so").string().c_str()));
  ASSERT_TRUE(CRegistryKey(kZentaroMaker, "NerithZQ", "DeckGate").WriteString("port", "COM4"));
  ASSERT_TRUE(CRegistryKey(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection)
                  .WriteDword("internal_md", 1));
  // The sound card is the simulated one (its state in the home, seen by every process).
  platform::media::sound::Settings sound;
  sound.backend = platform::media::sound::Backend::Simulated;
  platform::media::sound::write_settings(sound);
  DeviceStateRecord selector{};
  selector.code = 3;  // the unit's own input
  ASSERT_TRUE(outside::devicestatus::write_state("ZqSelector", selector));

  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  platform::gdi::Surface shown = Drawn(xid, "internal_en", "deckplayer_internal_en");

  // The selector turned to the optical input: the panel follows.
  selector.code = 1;
  ASSERT_TRUE(outside::devicestatus::write_state("ZqSelector", selector));
  ASSERT_TRUE(Changed(xid, shown)) << "the input panel did not follow the selector";
  testkit::keep_picture(Picture(xid), "deckplayer_internal_opt_en");

  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  struct Uninitialise {
    ~Uninitialise() { CoUninitialize(); }
  } uninitialise;
  COleDispatchDriver mixer;
  ASSERT_TRUE(mixer.CreateDispatch(outside::mixerdevice::CLSID_MixerDevice));
  auto muted = [&] {
    LONG state = -1, done = 0;
    mixer.InvokeHelper(outside::mixerdevice::kNamedMuted, DISPATCH_METHOD, VT_I4, &done,
                       VTS_BSTR VTS_PI4, "MD", &state);
    return done == 1 && state == 1;
  };
  EXPECT_FALSE(muted());
  Click(xid, kInternalRecordX, kTransportY);
  EXPECT_TRUE(testkit::wait_until(muted))
      << "the line stayed on while recording, deck state " << deck_.play_state();
  Click(xid, kStopX, kTransportY);
  EXPECT_TRUE(testkit::wait_until([&] { return !muted(); }))
      << "the line stayed muted after the stop, deck state " << deck_.play_state();
}

// With the UI library its objects draw the buttons: the pictures on their faces, the
// transport's lit while the deck plays, the edit windows' small buttons; the display in
// the library's colours.
TEST_F(DeckPlayerDesktop, TheUILibrarySkinsTheButtonsAndLightsTheDecksState) {
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string()),
            S_OK);
  ASSERT_TRUE(CRegistryKey(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection)
                  .WriteDword("enable_cuil", 1));
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  const platform::gdi::Surface stopped = Drawn(xid, "skinned_en", "deckplayer_skinned_en");

  // A spot of the Play button's face beside its picture: lit while the deck plays.
  constexpr COLORREF kLit = RGB(255, 224, 128);
  auto playFace = [&] { return Client(Picture(xid)).at(kPlayX - 14, kTransportY - 6); };
  Click(xid, kPlayX, kTransportY);
  uint32_t seen = 0;
  EXPECT_TRUE(testkit::wait_until([&] {
    seen = playFace();
    return deck_.play_state() == 1 && SameColour(seen, kLit);
  })) << "deck state "
      << deck_.play_state() << ", Play's face " << std::hex << seen;
  // Next held down: its face is lit until the button comes up.
  auto nextFace = [&] { return Client(Picture(xid)).at(kNextX - 11, kTransportY - 6); };
  int nx = 0, ny = 0;
  ASSERT_TRUE(OnScreen(xid, kNextX, kTransportY, &nx, &ny));
  x_.press(nx, ny);
  EXPECT_TRUE(testkit::wait_until([&] { return SameColour(seen = nextFace(), kLit); }))
      << "Next's face while held " << std::hex << seen;
  x_.release(nx, ny);
  EXPECT_TRUE(testkit::wait_until([&] { return !SameColour(seen = nextFace(), kLit); }))
      << "Next's face after the release " << std::hex << seen;
  ASSERT_TRUE(ButtonChanged(xid, kDivideX, kEditRowY, stopped)) << "DIVIDE stayed disabled";
  Click(xid, kDivideX, kEditRowY);
  const unsigned long box = MessageOver(xid, "Separate Content");
  ASSERT_NE(box, 0u);
  testkit::keep_picture(Picture(box), "deckplayer_separate_skinned_en");
  ClickInDialog(box, 210, 84, 47 + 25 + 60, 62 + 7);  // Cancel
  ASSERT_TRUE(Gone("Separate Content"));

  Click(xid, kStopX, kTransportY);
  EXPECT_TRUE(testkit::wait_until([&] {
    seen = playFace();
    return deck_.play_state() == 0 && !SameColour(seen, kLit);
  })) << "deck state "
      << deck_.play_state() << ", Play's face " << std::hex << seen;
}

// The Power button turns the deck off: the display goes dark and the list empties; a
// second press turns it on again.
TEST_F(DeckPlayerDesktop, ThePowerButtonTurnsTheDeckOffAndTheDisplayGoesDark) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  const platform::gdi::Surface on = Picture(xid);
  Click(xid, kPowerX, kTransportY);
  ASSERT_TRUE(Changed(xid, on)) << "the window did not change after Power";
  platform::gdi::Surface off = Drawn(xid, "power_off_en", "deckplayer_power_off_en");
  Click(xid, kPowerX, kTransportY);
  ASSERT_TRUE(Changed(xid, off)) << "the window did not change after Power again";
  EXPECT_TRUE(Settled(xid));
  testkit::keep_picture(Picture(xid), "deckplayer_power_on_again_en");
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
  Drawn(xid, "disc_ja", "deckplayer_disc_ja");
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
