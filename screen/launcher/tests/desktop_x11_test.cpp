// The launcher as a person meets it: installed, started from the install folder on a
// desktop with a window manager, looked at through the X server's pictures and driven with
// XTest's pointer. Its icons start the programs their sections name (stand-ins here).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/geometry.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "screen/SpringboardNames.h"
#include "testkit/desktop.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/xvfb.h"

#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace springboard;

constexpr const char* kTitle = "Orvex Launcher";

CRegistryKey Settings(const char* section) {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, section);
}

DWORD Value(const char* name) {
  DWORD v = 0xFFFFFFFF;
  Settings(kSection).ReadDword(name, v);
  return v;
}

class LauncherDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testkit::shared_desktop().display().empty());
    ASSERT_TRUE(install::install());
    Settings(kSection).WriteDword(kValueTop, 200);
    Settings(kSection).WriteDword(kValueLeft, 300);
  }
  // A stand-in program that notes its start in a file.
  std::string StandIn(const char* name) {
    const fs::path script = home_.path() / name;
    std::ofstream(script) << "#!/bin/sh\necho " << name << " \"$#\" >> \""
                          << (home_.path() / "started.txt").string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }
  std::string Started() {
    std::ifstream in(home_.path() / "started.txt");
    std::string all, line;
    while (std::getline(in, line)) all += line + "\n";
    return all;
  }
  unsigned long Start() {
    const fs::path program =
        *platform::path::to_native("C:\\Program Files\\Kova\\Zentaro\\Springboard.exe");
    program_ =
        std::make_unique<testkit::Program>(testkit::shared_desktop().display(), program.string());
    unsigned long xid = 0;
    EXPECT_TRUE(testkit::wait_until([&] { return (xid = testkit::find_window(x_, kTitle)) != 0; }));
    EXPECT_TRUE(Settled(xid));
    return xid;
  }
  bool Settled(unsigned long xid) {
    platform::gdi::Surface before, now;
    int same = 0;
    return testkit::wait_until(
        [&] {
          if (!x_.screenshot(xid, now)) return false;
          same = testkit::differing_pixels(before, now) == 0 ? same + 1 : 0;
          before = now;
          return same >= 3;
        },
        std::chrono::seconds(20),
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
  }
  // The screen point of a point of the bar.
  POINT At(unsigned long xid, int x, int y) {
    int wx = 0, wy = 0, w = 0, h = 0;
    x_.geometry(xid, &wx, &wy, &w, &h);
    return POINT{wx + x, wy + y};
  }

  testkit::TempHome home_;
  testkit::XClient x_{testkit::shared_desktop().display()};
  std::unique_ptr<testkit::Program> program_;
};

// The icon of the n-th device of the bar: the screen lies at (35, 4) with a border of 3 and
// its icons 40 pixels apart, 28 x 18 from (8, 2).
POINT Icon(int n) { return POINT{35 + 3 + 8 + 40 * n + 14, 4 + 3 + 2 + 9}; }

TEST_F(LauncherDesktop, TheBarOfTheInstalledPlayersAsItLooks) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  platform::gdi::Surface shot;
  testkit::expect_golden_when_drawn(
      [&](platform::gdi::Surface& s) { return x_.screenshot(xid, s) && (shot = s, true); },
      fs::path(SPRINGBOARD_GOLDENS) / "bar.png");
  EXPECT_EQ(shot.width, 200);
  EXPECT_EQ(shot.height, 44);
  testkit::keep_picture(shot, "launcher_bar");
  EXPECT_EQ(Value(kValueWindow) != 0, true);
}

TEST_F(LauncherDesktop, HoveringAnIconAnimatesItAndShowsItsTip) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  platform::gdi::Surface rest, hover;
  ASSERT_TRUE(x_.screenshot(xid, rest));
  const POINT video = At(xid, Icon(1).x, Icon(1).y);
  x_.move(video.x, video.y);
  // The icon turns through its frames while the pointer rests on it.
  std::vector<platform::gdi::Surface> frames;
  EXPECT_TRUE(testkit::wait_until(
      [&] {
        platform::gdi::Surface now;
        if (!x_.screenshot(xid, now) || testkit::differing_pixels(rest, now) == 0) return false;
        for (const auto& f : frames)
          if (testkit::differing_pixels(f, now) == 0) return frames.size() >= 2;
        frames.push_back(now);
        return frames.size() >= 3;
      },
      std::chrono::seconds(10),
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }));
  if (!frames.empty()) testkit::keep_picture(frames.back(), "launcher_hover");
  // Its tip shows near the pointer: a small window over everything, with text in it.
  unsigned long tip = 0;
  EXPECT_TRUE(testkit::wait_until(
      [&] {
        for (unsigned long w : testkit::popup_windows(x_)) {
          int tx = 0, ty = 0, tw = 0, th = 0;
          if (x_.geometry(w, &tx, &ty, &tw, &th) && std::abs(tx - video.x) < 200 &&
              std::abs(ty - video.y) < 60 && tw > 40 && th < 40)
            tip = w;
        }
        return tip != 0;
      },
      std::chrono::seconds(10),
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }));
  if (tip) {
    platform::gdi::Surface picture;
    ASSERT_TRUE(x_.screenshot(tip, picture));
    testkit::keep_picture(picture, "launcher_tip");
    std::set<uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    EXPECT_GE(colours.size(), 2u) << "a tip with text";
  }
  // Away from it the icon is as it was.
  const POINT away = At(xid, 10, 22);
  x_.move(away.x, away.y);
  EXPECT_TRUE(testkit::wait_until([&] {
    platform::gdi::Surface now;
    return x_.screenshot(xid, now) && testkit::differing_pixels(rest, now) == 0;
  }));
}

TEST_F(LauncherDesktop, ClicksStartTheInstalledPlayers) {
  Settings(kSectionBar).WriteString(kValueInstalledPath, StandIn("bar").c_str());
  Settings(kSectionMd).WriteString(kValueInstalledPath, StandIn("md").c_str());
  Settings(kSectionVideoCd).WriteString(kValueInstalledPath, StandIn("videocd").c_str());
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  for (auto [n, name] : {std::pair{0, "bar"}, std::pair{1, "videocd"}, std::pair{2, "md"}}) {
    const POINT p = At(xid, Icon(n).x, Icon(n).y);
    x_.click(p.x, p.y);
    EXPECT_TRUE(testkit::wait_until([&] { return Started().find(name) != std::string::npos; },
                                    std::chrono::seconds(10)))
        << name;
  }
  EXPECT_EQ(Started(), "bar 0\nvideocd 0\nmd 0\n") << "each started once, without arguments";
}

TEST_F(LauncherDesktop, TheVideoCdIconOpensTheVideoCdPlayer) {
  // The player as the installation has it, its file types set as its first run leaves them.
  HKEY types = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\FileTypes", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &types, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(types);
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  const POINT video = At(xid, Icon(1).x, Icon(1).y);
  x_.click(video.x, video.y);
  unsigned long player = 0;
  EXPECT_TRUE(testkit::wait_until(
      [&] { return (player = testkit::find_window(x_, "VIDEO CD Player")) != 0; },
      std::chrono::seconds(30)));
  if (player) x_.ask_to_close(player);
}

TEST_F(LauncherDesktop, TheBarMovesByItsBodyAndKeepsItsPlace) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  int x0 = 0, y0 = 0, w = 0, h = 0;
  ASSERT_TRUE(x_.geometry(xid, &x0, &y0, &w, &h));
  const POINT body = At(xid, 10, 22);
  x_.press(body.x, body.y);
  for (int step = 1; step <= 10; ++step) {
    x_.move(body.x + step * 12, body.y + step * 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  x_.release(body.x + 120, body.y + 50);
  int x1 = 0, y1 = 0;
  EXPECT_TRUE(testkit::wait_until([&] {
    x_.geometry(xid, &x1, &y1, &w, &h);
    return x1 == x0 + 120 && y1 == y0 + 50;
  })) << x1
      << "," << y1;
  x_.ask_to_close(xid);
  ASSERT_TRUE(testkit::wait_until([&] { return program_->ended(); }));
  EXPECT_EQ(Value(kValueWindow), 0u);
  EXPECT_EQ(static_cast<LONG>(Value(kValueLeft)), 300 + 120);
  EXPECT_EQ(static_cast<LONG>(Value(kValueTop)), 200 + 50);
}

// A fresh home: the launcher was never placed.
class LauncherNeverPlaced : public LauncherDesktop {
 protected:
  void SetUp() override {
    LauncherDesktop::SetUp();
    const std::string path =
        std::string("Software\\") + kZentaroMaker + "\\" + kZentaroFamily + "\\" + kSection;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegDeleteValueA(key, kValueTop);
    RegDeleteValueA(key, kValueLeft);
    RegCloseKey(key);
    ASSERT_EQ(Value(kValueTop), 0xFFFFFFFFu);
  }
};

// It opens in the middle of the desktop, not over the launcher bar, which opens at the
// top-left corner on a fresh home (its window with the caption and frame is at most
// 600 x 160 there).
TEST_F(LauncherNeverPlaced, ItOpensInTheMiddleOfTheDesktopClearOfTheBar) {
  const unsigned long xid = Start();
  ASSERT_NE(xid, 0u);
  Display* dpy = static_cast<Display*>(x_.handle());
  const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
  int x = 0, y = 0, w = 0, h = 0;
  // Where the window layer put it, once the window manager has framed it.
  EXPECT_TRUE(testkit::wait_until([&] {
    return x_.geometry(xid, &x, &y, &w, &h) && std::abs(x + w / 2 - sw / 2) <= 30 &&
           std::abs(y + h / 2 - sh / 2) <= 30;
  })) << "the launcher at "
      << x << "," << y << " " << w << "x" << h << " on a " << sw << "x" << sh << " screen";
  platform::gdi::Surface desktop;
  if (x_.screenshot(DefaultRootWindow(dpy), desktop))
    testkit::keep_picture(desktop, "launcher_fresh_home");
  EXPECT_TRUE(x >= 600 || y >= 160) << "over the bar's corner: " << x << "," << y;
  // Closed, it keeps the place it had.
  x_.ask_to_close(xid);
  ASSERT_TRUE(testkit::wait_until([&] { return program_->ended(); }));
  EXPECT_NE(Value(kValueTop), 0xFFFFFFFFu);
  EXPECT_NE(Value(kValueLeft), 0u);
}

}  // namespace
