// The bar's two layouts, its menu and its buttons as a user meets them: the real program
// started from the install folder on a virtual X server with a window manager, looked at
// through the X server and used with XTest's mouse and keys.
// Before the X headers, whose "None" it would meet.
#include "platform/media/sound_settings.h"
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "install/install.h"
#include "orvex/OrvexNames.h"
#include "platform/controls/dialog.h"
#include "platform/gdi/surface.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "program.h"
#include "testkit/desktop.h"
#include "testkit/generated_media.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/xvfb.h"

namespace {

using namespace bartest;

// Client rectangles of the bar's controls (the layouts' places).
constexpr RECT kFullTime{61, 33, 61 + 109, 33 + 22},
    kFullTitle{61, 11, 61 + 230, 11 + 13};  // the title's text, not its blinking marks
constexpr POINT kFullFreeSpot{200, 61};     // between the display panel and the buttons
constexpr POINT kFullPlay{45 + 25, 65 + 10}, kFullPause{95 + 20, 65 + 10},
    kFullStop{5 + 20, 65 + 10}, kFullPrev{139 + 18, 65 + 10}, kFullNext{175 + 18, 65 + 10};
constexpr POINT kSimpleToFull{322 + 6, 4 + 6};
constexpr POINT kFullSearch{475 + 45, 34 + 12};

class FaceOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window that goes away between the test's look for it and its picture is no
    // failure of the test's process: the look is made again.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ASSERT_FALSE(testkit::shared_desktop().display().empty());
    display = testkit::shared_desktop().display();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("ZENTARO_DISPLAY", "x11", 1);
    platform::registry::set_machine_writable(true);
    ASSERT_TRUE(install::install());
    platform::registry::Key::create(HKEY_LOCAL_MACHINE,
                                    "Software\\Kova Corporation\\Zentaro\\FileTypes");
  }
  void TearDown() override {
    if (HWND window = BarWindow()) PostMessage(window, WM_CLOSE, 0, 0);
    if (bar) bar->Wait(10);
    unsetenv("LANG");
  }
  // Starts the bar from the install folder (in `lang` when given) at `place` and waits for
  // its window on the X server, drawn.
  void StartBar(const char* place, const char* lang = nullptr, std::vector<std::string> args = {}) {
    SetString(HKEY_CURRENT_USER, kBarKey, "position", place);
    if (lang)
      setenv("LANG", lang, 1);
    else
      unsetenv("LANG");
    const fs::path folder = install::make_context().install_native;
    bar = std::make_unique<Child>((folder / "Orvex.exe").string(), args, folder);
    ASSERT_TRUE(testkit::wait_until(
        [&] {
          w = testkit::find_window(x, "Orvex");
          return w != 0 || bar->Ended();
        },
        std::chrono::seconds(10), [] { Pump(); }))
        << Saw();
    ASSERT_NE(w, 0u) << Saw();
    ASSERT_TRUE(testkit::wait_until([&] { return BarWindow() != nullptr; },
                                    std::chrono::seconds(10), [] { Pump(); }))
        << Saw();
    // The first show's work done (the disc looked at), then the picture drawn.
    ASSERT_TRUE(PumpUntil([] { return GetDword(kBarKey, "current_disc_kind", 9) != 9; }, 10))
        << Saw();
    ASSERT_TRUE(Settled(picture)) << Saw();
  }
  HWND BarWindow() const {
    const DWORD h = GetDword(kBarKey, orvex::kValueHwnd, 0);
    return h && h != 0xFFFFFFFF && IsWindow(DwordToHandle(h)) ? DwordToHandle(h) : nullptr;
  }
  SIZE ClientSize() const {
    RECT r{};
    GetClientRect(BarWindow(), &r);
    return {r.right, r.bottom};
  }
  // A client point on the screen (the window's frame is even on the left, right and bottom;
  // the caption, when there is one, above the client area).
  POINT Screen(POINT client) const {
    RECT r{};
    GetWindowRect(BarWindow(), &r);
    const FrameInsets in = InsetsOf(BarWindow());
    return {r.left + in.border + client.x, r.top + in.caption + client.y};
  }
  // Waits until the window's picture has something on it and holds still (three equal
  // looks); false when it does not within 10 s.
  bool Settled(platform::gdi::Surface& out) {
    platform::gdi::Surface last;
    int same = 0;
    return PumpUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(40));
          if (!x.screenshot(w, out) || out.pixels.empty()) return false;
          same = last.pixels == out.pixels ? same + 1 : 0;
          last = out;
          return same >= 2;
        },
        10);
  }
  // The window's picture (into `picture`) once it is drawn as golden `golden` has it, looked
  // at again while a loaded machine still draws it; kept as `shot`.
  void ExpectDrawn(const std::string& golden, const std::string& shot) {
    testkit::expect_golden_when_drawn(
        [&](platform::gdi::Surface& s) {
          Pump();
          if (!x.screenshot(w, s) || s.pixels.empty()) return false;
          picture = s;
          return true;
        },
        fs::path(ORVEX_GOLDENS) / (golden + ".png"));
    testkit::keep_picture(picture, shot);
  }
  // The pixels of a client rectangle in a picture of the whole window.
  std::vector<uint32_t> Region(const platform::gdi::Surface& p, RECT client) const {
    RECT frame{};
    GetWindowRect(BarWindow(), &frame);
    const POINT origin = Screen({0, 0});
    const int dx = origin.x - frame.left, dy = origin.y - frame.top;
    std::vector<uint32_t> out;
    for (int y = client.top; y < client.bottom; ++y)
      for (int x0 = client.left; x0 < client.right; ++x0)
        if (x0 + dx < p.width && y + dy < p.height) out.push_back(p.at(x0 + dx, y + dy));
    return out;
  }
  void Click(POINT client) {
    const POINT at = Screen(client);
    x.move(at.x, at.y);
    x.click(at.x, at.y);
  }
  // The window's place and size as the window layer and the X server have them.
  std::string Saw() {
    std::string out = "ended " + std::to_string(bar ? bar->Ended() : -1) + ", hWnd " +
                      std::to_string(GetDword(kBarKey, orvex::kValueHwnd, 0));
    if (HWND h = BarWindow()) {
      RECT r{}, c{};
      GetWindowRect(h, &r);
      GetClientRect(h, &c);
      out += ", window " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
             std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) +
             ", client " + std::to_string(c.right) + "x" + std::to_string(c.bottom) +
             (IsWindowVisible(h) ? " shown" : " hidden");
    }
    int gx = 0, gy = 0, gw = 0, gh = 0;
    if (w && x.geometry(w, &gx, &gy, &gw, &gh))
      out += "; on X " + std::to_string(gx) + "," + std::to_string(gy) + " " + std::to_string(gw) +
             "x" + std::to_string(gh);
    out += "; popups";
    for (unsigned long p : testkit::popup_windows(x))
      if (x.geometry(p, &gx, &gy, &gw, &gh))
        out += " " + std::to_string(gx) + "," + std::to_string(gy) + " " + std::to_string(gw) +
               "x" + std::to_string(gh);
    out += "; windows:";
    for (const std::string& t : testkit::window_titles(x)) out += " \"" + t + "\"";
    return out + "; output: " + (bar ? bar->Output() : "");
  }
  // The menu the bar popped up (a popup taller than a tool tip), once drawn whole (two
  // equal looks); 0 when none came.
  unsigned long Popup() {
    unsigned long popup = 0;
    platform::gdi::Surface last, now;
    int same = 0;
    PumpUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(40));
          popup = 0;
          for (unsigned long p : testkit::popup_windows(x)) {
            int px, py, pw = 0, ph = 0;
            if (x.geometry(p, &px, &py, &pw, &ph) && ph > 100) popup = p;
          }
          if (!popup || !x.screenshot(popup, now)) return false;
          same = last.pixels == now.pixels ? same + 1 : 0;
          last = now;
          return same >= 2;
        },
        10);
    return popup;
  }
  void Layouts(const char* lang, const std::string& suffix);

  std::string display;
  testkit::XClient x{testkit::shared_desktop().display()};
  std::unique_ptr<Child> bar;
  unsigned long w = 0;
  platform::gdi::Surface picture;
};

// The full bar, the simple bar through the context menu, "B2F" back to the full bar,
// Shift+F10's menu at the client's corner + (5, 5), and a drag that moves the bar.
void FaceOnX::Layouts(const char* lang, const std::string& suffix) {
  ASSERT_NO_FATAL_FAILURE(StartBar("100:120:680:280", lang));
  EXPECT_EQ(ClientSize().cx, 573);
  EXPECT_EQ(ClientSize().cy, 120);
  ExpectDrawn("face_full_" + suffix, "orvex_full_" + suffix);
  RECT before{};
  ASSERT_TRUE(
      PumpUntil([&] { return GetWindowRect(BarWindow(), &before) && before.right > 0; }, 10))
      << Saw();

  // The context menu on a free spot; its "Switch to Simple Mode" by its letter.
  const POINT spot = Screen(kFullFreeSpot);
  x.move(spot.x, spot.y);
  x.click(spot.x, spot.y, 3);
  ASSERT_NE(Popup(), 0u) << "no context menu after a click at " << spot.x << "," << spot.y << "; "
                         << Saw();
  x.chord({"w"});
  ASSERT_TRUE(PumpUntil([&] { return ClientSize().cx == 350 && ClientSize().cy == 48; }, 10))
      << Saw();
  ASSERT_TRUE(PumpUntil(
      [&] {
        int gx, gy, gw = 0, gh = 0;
        return x.geometry(w, &gx, &gy, &gw, &gh) && gw == 350 && gh == 48;
      },
      10))
      << Saw();
  // At the same corner (as the window layer and the X server have it).
  EXPECT_TRUE(PumpUntil(
      [&] {
        RECT r{};
        int gx = -1, gy = -1, gw, gh;
        return GetWindowRect(BarWindow(), &r) && r.left == before.left && r.top == before.top &&
               x.geometry(w, &gx, &gy, &gw, &gh) && gx == before.left && gy == before.top;
      },
      10))
      << "the simple bar left the full bar's corner " << before.left << "," << before.top << "; "
      << Saw();
  ExpectDrawn("face_simple_" + suffix, "orvex_simple_" + suffix);

  // "B2F" gives the full bar back.
  Click(kSimpleToFull);
  ASSERT_TRUE(PumpUntil([&] { return ClientSize().cx == 573 && ClientSize().cy == 120; }, 10))
      << Saw();
  ASSERT_TRUE(Settled(picture)) << Saw();

  // Shift+F10: the menu at the client's corner + (5, 5); Escape takes it away.
  x.focus(w);
  ASSERT_TRUE(PumpUntil([&] { return x.focused() == w; }, 10)) << Saw();
  x.chord({"Shift_L", "F10"});
  const unsigned long popup = Popup();
  ASSERT_NE(popup, 0u) << "Shift+F10 opened no menu; " << Saw();
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x.geometry(popup, &px, &py, &pw, &ph));
  const POINT corner = Screen({5, 5});
  EXPECT_EQ(px, corner.x) << Saw();
  EXPECT_EQ(py, corner.y) << Saw();
  platform::gdi::Surface menu;
  if (x.screenshot(popup, menu)) testkit::keep_picture(menu, "orvex_menu_" + suffix);
  x.chord({"Escape"});
  ASSERT_TRUE(PumpUntil([&] { return !x.viewable(popup); }, 10)) << Saw();

  // A press on a free spot and a move drag the bar along.
  RECT start{};
  ASSERT_TRUE(PumpUntil([&] { return GetWindowRect(BarWindow(), &start) && start.right > 0; }, 10))
      << Saw();
  const POINT from = Screen(kFullFreeSpot);
  x.move(from.x, from.y);
  x.press(from.x, from.y);
  for (int step = 1; step <= 8; ++step) {
    x.move(from.x + 60 * step / 8, from.y + 40 * step / 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  x.release(from.x + 60, from.y + 40);
  EXPECT_TRUE(PumpUntil(
      [&] {
        RECT r{};
        GetWindowRect(BarWindow(), &r);
        return r.left == start.left + 60 && r.top == start.top + 40;
      },
      10))
      << "the bar did not follow the drag from " << start.left << "," << start.top << "; " << Saw();
}

TEST_F(FaceOnX, TheLayoutsTheMenuAndADragInEnglish) { Layouts(nullptr, "en"); }

TEST_F(FaceOnX, TheLayoutsTheMenuAndADragInJapanese) { Layouts("ja_JP.UTF-8", "ja"); }

// PLAY, PAUSE, STOP, NEXT and PREV clicked on the bar playing a list of two WAVE files
// (their sound to ALSA's file device): the time display moves while it plays and holds
// still while it is paused and stopped; the title follows the item.
TEST_F(FaceOnX, TheTransportButtonsWorkTheList) {
  const fs::path dir = testkit::make_temp_dir("orvex-face");
  ASSERT_TRUE(testkit::make_media_file(dir, {"one.wav", 20.0, false}));
  ASSERT_TRUE(testkit::make_media_file(dir, {"two.wav", 20.0, false}));
  ASSERT_TRUE(platform::path::set_drive('M', dir));
  const fs::path played = dir / "played.raw";
  SoundToFile(played);
  ASSERT_NO_FATAL_FAILURE(StartBar("60:60:640:220"));
  // What the title display shows (its pixels).
  auto title = [&] {
    platform::gdi::Surface p;
    x.screenshot(w, p);
    return Region(p, kFullTitle);
  };
  auto time = [&] {
    platform::gdi::Surface p;
    x.screenshot(w, p);
    return Region(p, kFullTime);
  };
  // The time display moves (a new second shown) within 5 s.
  auto moves = [&] {
    const auto first = time();
    return PumpUntil([&] { return time() != first; }, 5);
  };
  // It holds still for 2.5 s.
  auto holds = [&] {
    std::vector<uint32_t> first;
    bool still = false;
    PumpUntil(
        [&] {
          first = time();
          std::this_thread::sleep_for(std::chrono::milliseconds(2500));
          still = time() == first;
          return still;
        },
        10);
    return still;
  };

  const auto idle = title();
  Child peer("orvex_list_peer", {"clip", "1", "2", "0", "M:\\one.wav", "M:\\two.wav"});
  ASSERT_TRUE(peer.Wait());
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::error_code ec;
        return fs::file_size(played, ec) > 0;
      },
      10))
      << "no sound; " << Saw();
  ASSERT_TRUE(PumpUntil([&] { return title() != idle; }, 10)) << "no title; " << Saw();
  std::vector<uint32_t> first;
  ASSERT_TRUE(PumpUntil(
      [&] {
        first = title();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return title() == first;
      },
      10));
  EXPECT_TRUE(moves()) << "playing, the time stands; " << Saw();

  Click(kFullPause);
  EXPECT_TRUE(holds()) << "paused, the time goes on; " << Saw();
  Click(kFullPlay);
  EXPECT_TRUE(moves()) << "resumed, the time stands; " << Saw();

  Click(kFullNext);
  EXPECT_TRUE(PumpUntil([&] { return title() != first; }, 10))
      << "the title stays on the first item; " << Saw();
  EXPECT_TRUE(moves()) << "the next item does not play; " << Saw();

  // PREV while the second item is paused goes back to the first.
  Click(kFullPause);
  EXPECT_TRUE(holds()) << "paused, the time goes on; " << Saw();
  Click(kFullPrev);
  EXPECT_TRUE(PumpUntil([&] { return title() == first; }, 10))
      << "the title is not the first item's again; " << Saw();

  Click(kFullPlay);
  EXPECT_TRUE(moves()) << "the first item does not play again; " << Saw();
  Click(kFullStop);
  EXPECT_TRUE(holds()) << "stopped, the time goes on; " << Saw();
}

// The Search button opens the search window from its library in the bar's process: it
// comes up beside the bar with the keyboard, drawn over the installed catalogue; a second
// click brings no second window.
TEST_F(FaceOnX, TheSearchButtonOpensTheSearchWindow) {
  ASSERT_NO_FATAL_FAILURE(StartBar("60:60:640:220"));
  Click(kFullSearch);
  unsigned long search = 0;
  ASSERT_TRUE(testkit::wait_until(
      [&] {
        search = testkit::find_window(x, "Package Search");
        return search != 0 && x.focused() == search;
      },
      std::chrono::seconds(10), [] { Pump(); }))
      << "no search window with the keyboard (window " << search << ", focus on " << x.focused()
      << "); " << Saw();
  int bx = 0, by = 0, bw = 0, bh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
  ASSERT_TRUE(x.geometry(w, &bx, &by, &bw, &bh));
  ASSERT_TRUE(x.geometry(search, &sx, &sy, &sw, &sh));
  EXPECT_TRUE(sx > bx && sy > by) << "the search window at " << sx << "," << sy << ", the bar at "
                                  << bx << "," << by;
  platform::gdi::Surface shot;
  testkit::expect_golden_when_drawn(
      [&](platform::gdi::Surface& s) {
        Pump();
        if (!x.screenshot(search, s) || s.pixels.empty()) return false;
        shot = s;
        return true;
      },
      fs::path(ORVEX_GOLDENS) / "search_from_bar.png");
  testkit::keep_picture(shot, "search_from_bar");

  Click(kFullSearch);
  ASSERT_TRUE(testkit::wait_until([&] { return x.focused() == search; }, std::chrono::seconds(10),
                                  [] { Pump(); }))
      << "the search window did not come back to the front; " << Saw();
  int count = 0;
  for (const std::string& t : testkit::window_titles(x)) count += t == "Package Search";
  EXPECT_EQ(count, 1) << Saw();
}

}  // namespace
