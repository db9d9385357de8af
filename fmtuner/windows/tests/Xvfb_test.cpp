// The tuner program as a person meets it: started on a desktop with a window manager over
// the simulated unit and its broadcast, looked at through the X server's pictures and driven
// with XTest's pointer and keys; a second start hands its request to the running copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "common/RegistryKey.h"
#include "desktop.h"
#include "fmtuner/RadioDeskNames.h"
#include "platform/gdi/surface.h"
#include "platform/ui.h"
#include "testkit/desktop.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/xvfb.h"

// Last: its macros would clash with the suite's names.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
namespace fm = testkit::fm;

const std::filesystem::path kGoldens = RADIODESK_GOLDENS;

class TunerOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    radiodesk_test::PrepareHome();
    ASSERT_FALSE(testkit::shared_desktop().display().empty());
  }
  // The main window once it is up (the controller is never shown).
  unsigned long MainWindow() {
    unsigned long w = 0;
    testkit::wait_until([&] { return (w = testkit::find_window(x_, "FM Tuner")) != 0; }, 30s);
    return w;
  }
  int ClientHeight(unsigned long w) {
    int x = 0, y = 0, width = 0, height = 0;
    x_.geometry(w, &x, &y, &width, &height);
    return height - top_ - (width - 326) / 2;
  }
  // The frame around the client area, measured once the window shows its first layout.
  void MeasureFrame(unsigned long w) {
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(x_.geometry(w, &x, &y, &width, &height));
    top_ = height - 196 - (width - 326) / 2;
  }
  POINT Screen(unsigned long w, int cx, int cy) {
    int x = 0, y = 0, width = 0, height = 0;
    x_.geometry(w, &x, &y, &width, &height);
    return {x + (width - 326) / 2 + cx, y + top_ + cy};
  }
  // The window's picture once it stops changing.
  platform::gdi::Surface Settled(unsigned long w, const char* name) {
    platform::gdi::Surface last, now;
    testkit::wait_until(
        [&] {
          std::this_thread::sleep_for(300ms);
          if (!x_.screenshot(w, now)) return false;
          const bool same = last.width == now.width && testkit::differing_pixels(last, now) == 0;
          last = now;
          return same;
        },
        20s);
    testkit::keep_picture(now, name);
    return now;
  }

  // The window's picture once it is drawn as the golden has it in the part `part` takes
  // (looked at again while a loaded machine still draws it); the whole window kept as `name`.
  platform::gdi::Surface Drawn(
      unsigned long w, const char* name,
      const std::function<platform::gdi::Surface(const platform::gdi::Surface&)>& part,
      const std::filesystem::path& golden) {
    platform::gdi::Surface whole;
    testkit::expect_golden_when_drawn(
        [&](platform::gdi::Surface& s) {
          if (!x_.screenshot(w, whole)) return false;
          s = part(whole);
          return !s.pixels.empty();
        },
        golden);
    testkit::keep_picture(whole, name);
    return whole;
  }
  platform::gdi::Surface Drawn(unsigned long w, const char* name,
                               const std::filesystem::path& golden) {
    return Drawn(
        w, name, [](const platform::gdi::Surface& s) { return s; }, golden);
  }
  platform::gdi::Surface DisplayDrawn(unsigned long w, const char* name,
                                      const std::filesystem::path& golden) {
    return Drawn(
        w, name, [&](const platform::gdi::Surface& s) { return DisplayArea(s); }, golden);
  }

  // Opens a popup menu (or a menu of the bar) with a click at `opener` and clicks its item at
  // `item` once the server shows the menu drawn.
  bool Choose(POINT opener, POINT item) {
    return testkit::choose_from_menu(x_, opener.x, opener.y, 1, item.x, item.y);
  }

  // The popup of "FM DATA" (once the button shows its text in black: enabled when the
  // index has come), its item `below` pixels below the button's middle clicked.
  bool ChooseFromData(unsigned long w, int below) {
    const POINT data = Screen(w, 261, 17);
    long black = 0;
    const bool enabled = testkit::wait_until([&] {
      platform::gdi::Surface shot;
      if (!x_.screenshot(w, shot)) return false;
      const int left = (shot.width - 326) / 2;
      black = 0;
      for (int y = top_ + 9; y < top_ + 26 && y < shot.height; ++y)
        for (int x = left + 215; x < left + 300 && x < shot.width; ++x)
          black += (shot.at(x, y) & 0xFFFFFF) == 0;
      return black > 20;
    });
    if (!enabled) ADD_FAILURE() << "FM DATA not enabled (" << black << " black pixels)";
    return enabled && Choose(data, POINT{data.x, data.y + below});
  }

  // A part of a picture (none when the picture does not hold it).
  static platform::gdi::Surface Region(const platform::gdi::Surface& from, int left, int top, int w,
                                       int h) {
    platform::gdi::Surface out;
    if (left < 0 || top < 0 || w <= 0 || h <= 0 || left + w > from.width || top + h > from.height)
      return out;
    out.width = w;
    out.height = h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.pixels.push_back(from.at(left + x, top + y));
    return out;
  }
  // A part of the screen as it shows now.
  platform::gdi::Surface Root(int left, int top, int w, int h) {
    Display* d = XOpenDisplay(testkit::shared_desktop().display().c_str());
    const unsigned long root = DefaultRootWindow(d);
    XCloseDisplay(d);
    platform::gdi::Surface all;
    if (!x_.screenshot(root, all)) return all;
    return Region(all, left, top, w, h);
  }
  // The client area below the tuning row (the frequency entry's caret blinks there).
  platform::gdi::Surface DisplayArea(const platform::gdi::Surface& window) const {
    const int left = (window.width - 326) / 2, top = top_ + 32;
    return Region(window, left, top, 326, window.height - top - left);
  }

  testkit::XClient x_{testkit::shared_desktop().display()};
  int top_ = 0;
};

TEST_F(TunerOnDesktop, TheMenuOfProgramsOpensAProgramPageByPage) {
  testkit::Program tuner(testkit::shared_desktop().display(), "RadioDesk", {},
                         {"LANG=ja_JP.UTF-8"});
  const unsigned long w = MainWindow();
  ASSERT_NE(w, 0u) << testing::PrintToString(testkit::window_titles(x_));
  int x = -1, y = -1, width = 0, height = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return x_.geometry(w, &x, &y, &width, &height) && width > 326; }));
  MeasureFrame(w);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Tuner only: 326 x 196, the frequency in large digits; "FM DATA" once the index came.
  DisplayDrawn(w, "radiodesk_tuner", kGoldens / "tuner.png");

  // The popup hangs below the button: its first program lies below "複数ウィンドウ表示" and a
  // separator.
  ASSERT_TRUE(ChooseFromData(w, 49));
  ASSERT_TRUE(testkit::wait_until([&] { return ClientHeight(w) == 196; }));
  // The program from its last page, 3 of 3: the two-line page view with its header.
  const platform::gdi::Surface last = DisplayDrawn(w, "radiodesk_page3", kGoldens / "page3.png");
  // The scroll bar's upper arrow goes back a page at a time.
  const POINT up = Screen(w, 304, 44);
  x_.click(up.x, up.y);
  const platform::gdi::Surface second = Settled(w, "radiodesk_page2");
  EXPECT_GT(testkit::differing_pixels(last, second), 100);
  x_.click(up.x, up.y);
  DisplayDrawn(w, "radiodesk_page1", kGoldens / "page1.png");
}

TEST_F(TunerOnDesktop, DataSaveShowsTheProgramInTheSavedDataAtItsPage) {
  testkit::Program tuner(testkit::shared_desktop().display(), "RadioDesk", {},
                         {"LANG=ja_JP.UTF-8"});
  const unsigned long w = MainWindow();
  ASSERT_NE(w, 0u);
  int x = -1, y = -1, width = 0, height = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return x_.geometry(w, &x, &y, &width, &height) && width > 326; }));
  MeasureFrame(w);
  Settled(w, "radiodesk_before_saving");
  ASSERT_TRUE(ChooseFromData(w, 49));
  ASSERT_TRUE(testkit::wait_until([&] { return ClientHeight(w) == 196; }));
  Settled(w, "radiodesk_page3_again");
  const POINT up = Screen(w, 304, 44);
  x_.click(up.x, up.y);
  Settled(w, "radiodesk_page2");
  // "データ保存": the program is saved at page 2 and the saved data shows it there, its
  // address and mail address marked.
  const POINT save = Screen(w, 268, 177);
  x_.click(save.x, save.y);
  unsigned long saved = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    for (unsigned long candidate : testkit::find_windows(x_, "FM Tuner"))
      if (candidate != w) saved = candidate;
    return saved != 0;
  }));
  // Below the history box (whose title holds the time of the save).
  Drawn(
      saved, "radiodesk_saved",
      [](const platform::gdi::Surface& s) { return Region(s, 0, 108, s.width, s.height - 108); },
      kGoldens / "saved.png");
}

TEST_F(TunerOnDesktop, TheFourLineViewShowsTwoPagesAndTheLastPageSaysSo) {
  testkit::Program tuner(testkit::shared_desktop().display(), "RadioDesk", {},
                         {"LANG=ja_JP.UTF-8"});
  const unsigned long w = MainWindow();
  ASSERT_NE(w, 0u);
  int x = -1, y = -1, width = 0, height = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return x_.geometry(w, &x, &y, &width, &height) && width > 326; }));
  MeasureFrame(w);
  Settled(w, "radiodesk_four_start");
  // 表示(V), then its first item "２行（/４行表示）" switches the layout.
  const POINT view = Screen(w, 100, -10);
  ASSERT_TRUE(Choose(view, POINT{view.x + 20, view.y + 22}));
  ASSERT_TRUE(ChooseFromData(w, 49));
  ASSERT_TRUE(testkit::wait_until([&] { return ClientHeight(w) == 254; }));
  DisplayDrawn(w, "radiodesk_four_last", kGoldens / "four_last.png");
}

TEST_F(TunerOnDesktop, InMultiWindowModeAProgramOpensInAWindowOfItsOwn) {
  testkit::Program tuner(testkit::shared_desktop().display(), "RadioDesk", {},
                         {"LANG=ja_JP.UTF-8"});
  const unsigned long w = MainWindow();
  ASSERT_NE(w, 0u);
  int x = -1, y = -1, width = 0, height = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return x_.geometry(w, &x, &y, &width, &height) && width > 326; }));
  MeasureFrame(w);
  Settled(w, "radiodesk_multi_start");
  // "複数ウィンドウ表示" heads the popup; then the program.
  ASSERT_TRUE(ChooseFromData(w, 20));
  ASSERT_TRUE(ChooseFromData(w, 49));
  unsigned long program = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    return (program = testkit::find_window(x_, "1TENKI")) != 0;
  })) << testing::PrintToString(testkit::window_titles(x_));
  // The first program window opened lands at (50, 50); the main window keeps the tuner.
  ASSERT_TRUE(testkit::wait_until([&] {
    return x_.geometry(program, &x, &y, &width, &height) && x == 50;
  })) << x
      << "," << y << " " << width << "x" << height;
  EXPECT_EQ(y, 50);
  EXPECT_EQ(ClientHeight(w), 196);
  Drawn(
      program, "radiodesk_program_window",
      [](const platform::gdi::Surface& s) {
        const int border = (s.width - 326) / 2;
        return Region(s, border, s.height - 134 - border, 326, 134);
      },
      kGoldens / "program_window.png");
}

TEST_F(TunerOnDesktop, TheTickerTakesTheMainWindowsPlaceAndScrollsTheProgram) {
  testkit::Program tuner(testkit::shared_desktop().display(), "RadioDesk", {},
                         {"LANG=ja_JP.UTF-8"});
  const unsigned long w = MainWindow();
  ASSERT_NE(w, 0u);
  int x = -1, y = -1, width = 0, height = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return x_.geometry(w, &x, &y, &width, &height) && width > 326; }));
  MeasureFrame(w);
  Settled(w, "radiodesk_ticker_start");
  ASSERT_TRUE(ChooseFromData(w, 49));
  ASSERT_TRUE(testkit::wait_until([&] { return ClientHeight(w) == 196; }));
  Settled(w, "radiodesk_ticker_page");
  // 表示(V), its second item "ティッカー表示(&K)".
  const POINT view = Screen(w, 100, -10);
  ASSERT_TRUE(Choose(view, POINT{view.x + 20, view.y + 40}));
  ASSERT_TRUE(testkit::wait_until([&] { return testkit::find_window(x_, "FM Tuner") == 0; }))
      << "the main window goes while the ticker shows";
  // The ticker at the screen's top-left corner, 280 wide, its text moving.
  platform::gdi::Surface first, later;
  // (drawn: more than its background)
  ASSERT_TRUE(testkit::wait_until([&] {
    first = Root(0, 0, 280, 33);
    return std::any_of(first.pixels.begin(), first.pixels.end(),
                       [&](uint32_t p) { return p != first.pixels.front(); });
  })) << "no ticker drawn";
  long moved = 0;
  EXPECT_TRUE(testkit::wait_until([&] {
    later = Root(0, 0, 280, 33);
    return (moved = testkit::differing_pixels(first, later)) > 50;
  })) << moved
      << " pixels of the ticker changed";
  testkit::keep_picture(later, "radiodesk_ticker");
  // Its close button brings the main window back.
  x_.click(280 - 17 + 8, 1 + 8);
  EXPECT_TRUE(testkit::wait_until([&] { return testkit::find_window(x_, "FM Tuner") != 0; }));
}

TEST_F(TunerOnDesktop, VolOpensTheVolumeWindowBelowTheButton) {
  testkit::Program tuner(testkit::shared_desktop().display(), "RadioDesk", {},
                         {"LANG=ja_JP.UTF-8"});
  const unsigned long w = MainWindow();
  ASSERT_NE(w, 0u);
  int x = -1, y = -1, width = 0, height = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return x_.geometry(w, &x, &y, &width, &height) && width > 326; }));
  MeasureFrame(w);
  Settled(w, "radiodesk_vol_start");
  const POINT vol = Screen(w, 272, 142);
  x_.click(vol.x, vol.y);
  unsigned long volume = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    return (volume = testkit::find_window(x_, "FM音量")) != 0;
  })) << testing::PrintToString(testkit::window_titles(x_));
  int vx = 0, vy = 0, vw = 0, vh = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return x_.geometry(volume, &vx, &vy, &vw, &vh) && vy > 0; }));
  const POINT corner = Screen(w, 250, 152);
  EXPECT_EQ(vx, corner.x);
  EXPECT_EQ(vy, corner.y);
  const platform::gdi::Surface shot = Settled(volume, "radiodesk_volume");
  EXPECT_GT(shot.width, 0);
}

TEST_F(TunerOnDesktop, DisplaySettingsWithoutTheHeaderShortenThePageArea) {
  testkit::Program tuner(testkit::shared_desktop().display(), "RadioDesk", {},
                         {"LANG=ja_JP.UTF-8"});
  const unsigned long w = MainWindow();
  ASSERT_NE(w, 0u);
  int x = -1, y = -1, width = 0, height = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return x_.geometry(w, &x, &y, &width, &height) && width > 326; }));
  MeasureFrame(w);
  Settled(w, "radiodesk_settings_start");
  ASSERT_TRUE(ChooseFromData(w, 49));
  ASSERT_TRUE(testkit::wait_until([&] { return ClientHeight(w) == 196; }));
  Settled(w, "radiodesk_settings_page");
  const POINT view = Screen(w, 100, -10);
  ASSERT_TRUE(Choose(view, POINT{view.x + 40, view.y + 154}));  // 表示設定(V)...
  unsigned long dialog = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    return (dialog = testkit::find_window(x_, "表示設定")) != 0;
  })) << testing::PrintToString(testkit::window_titles(x_));
  Drawn(dialog, "radiodesk_display_settings", kGoldens / "display_settings.png");
  int dx = 0, dy = 0, dw = 0, dh = 0;
  ASSERT_TRUE(x_.geometry(dialog, &dx, &dy, &dw, &dh));
  x_.click(dx + 20, dy + 197);   // ヘッダ情報を表示する: off
  x_.click(dx + 360, dy + 230);  // OK
  // Two lines without the header: 174 high; the setting is kept for the next start.
  ASSERT_TRUE(testkit::wait_until([&] { return ClientHeight(w) == 174; })) << ClientHeight(w);
  DisplayDrawn(w, "radiodesk_no_header", kGoldens / "no_header.png");
  DWORD header = 1;
  EXPECT_TRUE(CSectionSettings("FM").ReadDword("ShowHeader", header));
  EXPECT_EQ(header, 0u);
}

TEST_F(TunerOnDesktop, ASecondStartHandsItsRequestOverAndEnds) {
  // The AV front end's window, published where the tuner looks for it.
  const UINT notify = RegisterWindowMessage(radiodesk::kLoftdeckNotifyMessage);
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "LoftdeckStandIn";
    return RegisterClass(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND loftdeck =
      CreateWindowEx(0, "LoftdeckStandIn", "Loftdeck", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  CRegistryKey(kZentaroMaker, "Loftdeck", "")
      .WriteDword("main_window_handle", static_cast<DWORD>(reinterpret_cast<uintptr_t>(loftdeck)));
  std::vector<std::pair<WPARAM, LPARAM>> notices;
  auto collect = [&] {
    MSG m;
    while (PeekMessage(&m, loftdeck, notify, notify, PM_REMOVE))
      notices.push_back({m.wParam, m.lParam});
  };

  testkit::Program tuner(testkit::shared_desktop().display(), "RadioDesk");
  ASSERT_NE(MainWindow(), 0u);
  testkit::Program second(testkit::shared_desktop().display(), "RadioDesk",
                          {"/Frequency:80.1", "/Preset:3"});
  int status = -1;
  ASSERT_TRUE(second.ended(20000, &status));
  EXPECT_EQ(status, 0);
  // Preset 3 is tuned (the frequency's hundredths never reach the preset digit).
  EXPECT_TRUE(testkit::wait_until([] { return fm::read_tuner().channel == 3; }, 10s));
  EXPECT_TRUE(testkit::wait_until(
      [&] {
        collect();
        return notices.size() >= 2;
      },
      10s));
  const std::vector<std::pair<WPARAM, LPARAM>> expected = {{1, 0}, {0, 0}};
  EXPECT_EQ(notices, expected) << "the first start, then the second start's exit";
  DestroyWindow(loftdeck);
}

}  // namespace
