// The playlist window as a person meets it: the host program in the bar's place on a
// virtual X server with a window manager, opening the window through the library's export
// and running its loop through the library's filter; the window and its dialogs looked at
// on the screen and used with XTest's mouse and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/RegistryKey.h"
#include "fixture.h"
#include "library/ShelfViewNames.h"
#include "platform/gdi/dc.h"
#include "platform/home.h"
#include "platform/image.h"
#include "platform/ui.h"
#include "testkit/desktop.h"
#include "testkit/golden.h"
#include "testkit/xvfb.h"

// Last: Xlib's macros (None, Status ...) would otherwise reach the headers above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace shelfview_test;

namespace {

// What a person waits for, up to 10 s (a loaded machine draws slowly), looking again and again.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  return testkit::wait_until(done, std::chrono::milliseconds(ms),
                             [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

// A point of a window's client area on the screen (a window of another process tells its
// rectangles, not its controls: they lie where the window's layout puts them).
POINT ClientPoint(HWND top, int x, int y) {
  RECT w, c;
  GetWindowRect(top, &w);
  GetClientRect(top, &c);
  const int border = ((w.right - w.left) - c.right) / 2;
  return {w.left + border + x, w.bottom - border - c.bottom + y};
}

class ShelfViewOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = testkit::shared_desktop().display();
    ASSERT_FALSE(display_.empty());
    cat = std::make_unique<Catalogue>();
    InstallRecorder();
    x = std::make_unique<testkit::XClient>(display_);
  }
  void TearDown() override { StopHost(); }

  // Starts the host (the bar at 40, 30, 560 x 40) calling RunLibrary(package, order).
  void StartHost(long package, long order, bool japanese = false, bool expectWindow = true) {
    std::vector<std::string> env;
    if (japanese) env.push_back("LANG=ja_JP.UTF-8");
    host_ = std::make_unique<testkit::Program>(
        display_, "shelfview_host",
        std::vector<std::string>{std::to_string(package), std::to_string(order), "--bar", "40",
                                 "30", "560", "40"},
        env);
    ASSERT_TRUE(WaitFor([&] { return Bar() != nullptr; }));
    if (!expectWindow) return;
    ASSERT_TRUE(WaitFor([&] { return Window() && IsWindowVisible(Window()); }));
    Settle(Window());
  }
  void StopHost() {
    if (!host_) return;
    if (HWND bar = Bar(); bar && IsWindow(bar)) PostMessage(bar, WM_CLOSE, 0, 0);
    host_->ended(10000);
    host_.reset();
  }
  static HWND Window() {
    DWORD h = 0;
    CDatabaseSettings().ReadDword(library::kMainWindowHandleValue, h);
    return h ? DwordToHandle(h) : nullptr;
  }
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::ifstream f(platform::home_dir() / "shelfview_host.log");
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
  }
  bool Logged(const std::string& line) {
    return WaitFor([&] {
      const auto log = Log();
      return std::find(log.begin(), log.end(), line) != log.end();
    });
  }
  // The bar's window of the host started last.
  HWND Bar() {
    HWND bar = nullptr;
    for (const std::string& l : Log())
      if (l.rfind("bar ", 0) == 0) bar = DwordToHandle(std::stoul(l.substr(4)));
    return bar && IsWindow(bar) ? bar : nullptr;
  }
  // Asks the host to call RunLibrary again, as the bar does on a command.
  void RunAgain(long package, long order) {
    PostMessage(Bar(), RegisterWindowMessageA("ShelfViewHost_Run"), static_cast<WPARAM>(package),
                static_cast<LPARAM>(order));
  }
  // What the X server shows of a window (of any process), by its screen rectangle.
  bool Shot(HWND w, platform::gdi::Surface& out) {
    RECT r;
    if (!w || !GetWindowRect(w, &r)) return false;
    Display* d = XOpenDisplay(display_.c_str());
    const unsigned long root = DefaultRootWindow(d);
    XCloseDisplay(d);
    platform::gdi::Surface all;
    if (!x->screenshot(root, all)) return false;
    out = {};
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; ++y)
      for (int xx = r.left; xx < r.right; ++xx) out.pixels.push_back(all.at(xx, y));
    return true;
  }
  void Settle(HWND w) {
    platform::gdi::Surface a, b;
    WaitFor([&] {
      Shot(w, a);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      Shot(w, b);
      return a.pixels == b.pixels;
    });
  }
  // The X window that shows `top` (of any process): the one of its title where the window
  // layer has it; 0 while the server does not show it.
  unsigned long XWindowOf(HWND top) {
    char title[256] = {};
    GetWindowText(top, title, sizeof title);
    RECT r;
    GetWindowRect(top, &r);
    for (unsigned long xw : testkit::find_windows(*x, title)) {
      int px = 0, py = 0, pw = 0, ph = 0;
      if (x->geometry(xw, &px, &py, &pw, &ph) && px == r.left && py == r.top &&
          pw == r.right - r.left && ph == r.bottom - r.top)
        return xw;
    }
    return 0;
  }
  // A click on the window's caption, as a user brings it to the front for the keyboard:
  // once the server shows it, and once more while it has not got the keyboard focus.
  bool Activate(HWND top) {
    unsigned long xw = 0;
    WaitFor([&] { return (xw = XWindowOf(top)) != 0; });
    // The window knows it is the active one when its caption takes the active colour.
    uint32_t seen = 0;
    auto active = [&] {
      platform::gdi::Surface s;
      RECT r;
      GetWindowRect(top, &r);
      if (!Shot(top, s) || s.width < 10) return false;
      seen = s.at((r.right - r.left) * 3 / 4, 8) & 0xFFFFFF;
      return x->focused() == xw && (seen == 0x000080 || seen == 0x800000);
    };
    for (int attempt = 0; xw && attempt < 4; ++attempt) {
      if (active()) return true;
      RECT r;
      GetWindowRect(top, &r);
      Click(POINT{r.left + 200, r.top + 9});
      if (WaitFor(active, 3000)) return true;
    }
    ADD_FAILURE() << "no keyboard focus for " << Describe(top) << " (X window " << xw
                  << "); the focus is on X window " << x->focused() << ", the caption's colour "
                  << std::hex << seen << std::dec
                  << "; shown: " << testing::PrintToString(testkit::window_titles(*x));
    return false;
  }
  // A window as the test saw it, for a failure's message.
  static std::string Describe(HWND w) {
    if (!w || !IsWindow(w)) return "(none)";
    RECT r;
    GetWindowRect(w, &r);
    char title[256] = {};
    GetWindowText(w, title, sizeof title);
    return std::string("\"") + title + "\" at " + std::to_string(r.left) + "," +
           std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top) + (IsWindowVisible(w) ? " shown" : " hidden");
  }
  // What a person should see: the picture as the golden has it, looked at again while the
  // window still draws (or an edit's caret blinks) before the one comparison that counts.
  void Golden(HWND w, const std::string& name) {
    Activate(w);
    Settle(w);
    const fs::path golden = fs::path(SHELFVIEW_GOLDENS) / (name + ".png");
    platform::gdi::Surface s, want;
    if (!testkit::updating_goldens() &&
        platform::gdi::decode_image(golden.string(), want) == platform::gdi::kImageOk)
      WaitFor([&] { return Shot(w, s) && testkit::differing_pixels(s, want) == 0; });
    ASSERT_TRUE(Shot(w, s));
    testkit::keep_picture(s, name);
    testkit::expect_golden(s, golden);
  }
  void Click(POINT p) {
    x->click(p.x, p.y);
    x->sync();
  }
  // The top-level window of `caption` other than the playlist window (a box or a dialog).
  HWND WaitOther(const std::string& caption) {
    HWND found = nullptr;
    WaitFor([&] {
      struct Look {
        std::string caption;
        HWND skip, found;
      } look{caption, Window(), nullptr};
      EnumWindows(
          [](HWND h, LPARAM l) {
            auto* k = reinterpret_cast<Look*>(l);
            char t[256] = {};
            GetWindowText(h, t, sizeof t);
            if (h != k->skip && k->caption == t && IsWindowVisible(h)) {
              k->found = h;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&look));
      return (found = look.found) != nullptr;
    });
    return found;
  }
  // A dialog's OK (Return) or Cancel (Escape) from the keyboard, once the dialog has the
  // keyboard; pressed again only when it is still there long after.
  void Answer(HWND dialog, bool ok) {
    for (int attempt = 0; attempt < 3 && IsWindow(dialog) && IsWindowVisible(dialog); ++attempt) {
      if (!Activate(dialog)) return;
      x->press_keysym(ok ? "Return" : "Escape");
      x->sync();
      if (WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) return;
    }
    if (IsWindow(dialog) && IsWindowVisible(dialog))
      ADD_FAILURE() << "the dialog stayed: " << Describe(dialog);
  }
  // Opens a menu of the window's menu bar by a click on its title at client x, and waits
  // until its drop-down is on the screen and drawn; the drop-down's screen rectangle.
  bool OpenMenu(HWND w, int titleX, RECT& dropDown) {
    const POINT title = ClientPoint(w, titleX, 0);
    // The bar of the host is such a window too: the drop-down is the one the click brings.
    const auto before = testkit::popup_windows(*x);
    for (int attempt = 0; attempt < 3; ++attempt) {
      Click(POINT{title.x, title.y - 10});
      unsigned long popup = 0;
      WaitFor([&] {
        popup = 0;
        for (unsigned long p : testkit::popup_windows(*x))
          if (std::find(before.begin(), before.end(), p) == before.end()) popup = p;
        return popup != 0;
      });
      int px = 0, py = 0, pw = 0, ph = 0;
      if (popup && x->geometry(popup, &px, &py, &pw, &ph) && pw > 20 && ph > 20) {
        // Drawn: its picture no longer changes.
        platform::gdi::Surface a, b;
        WaitFor([&] {
          x->screenshot(popup, a);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          x->screenshot(popup, b);
          return !a.pixels.empty() && a.pixels == b.pixels;
        });
        dropDown = RECT{px, py, px + pw, py + ph};
        return true;
      }
    }
    ADD_FAILURE() << "no drop-down menu after a click at " << title.x << "," << title.y - 10
                  << " on " << Describe(w) << "; active: " << Describe(GetForegroundWindow());
    return false;
  }
  std::string Name(long package) {
    return cat->Text("SELECT name FROM package WHERE [package ID] = " + std::to_string(package));
  }

  std::string display_;
  std::unique_ptr<Catalogue> cat;
  std::unique_ptr<testkit::XClient> x;
  std::unique_ptr<testkit::Program> host_;
};

long Album(Catalogue& cat, const char* name, const char* kind, const char* creator,
           const char* memo, std::initializer_list<Seed> seeds) {
  double seconds = 0;
  for (const Seed& s : seeds) seconds += s.seconds > 0 ? s.seconds : 0;
  const long p = cat.Package(name, kind, creator, memo, seconds);
  for (const Seed& s : seeds) cat.Content(p, s);
  return p;
}

TEST_F(ShelfViewOnX, TheWindowOpensBesideTheBarAndPlaysWhatTheUserSelects) {
  const long album = Album(*cat, "Blue Train", "CD Audio", "Quintet", "Recorded in 1957",
                           {{"Blue Train", "WAVE", 643, "Music\\blue.wav"},
                            {"Moment's Notice", "WAVE", 550, "Music\\moment.wav"},
                            {"Locomotion", "WAVE", 434, "Music\\loco.wav", "", "side B"},
                            {"I'm Old Fashioned", "WAVE", -1, "Music\\old.wav"}});
  const long other = Album(*cat, "Soultrane", "My Select", "", "", {{"Good Bait"}});
  StartHost(album, 3);
  HWND w = Window();
  RECT r, bar, c;
  GetWindowRect(w, &r);
  GetWindowRect(Bar(), &bar);
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 571);
  EXPECT_EQ(c.bottom, 520);
  EXPECT_EQ(r.left, bar.left);
  EXPECT_GE(r.top, bar.bottom);
  Golden(w, "window_en");

  // The Play button, clicked: the third content (selected at opening) goes to the bar,
  // after the bar has heard of the package.
  ForgetStarts();
  Click(ClientPoint(w, 16, 16));
  auto starts = WaitForStarts(2);
  std::sort(starts.begin(), starts.end());
  const std::string P = "|/Package:" + std::to_string(album);
  EXPECT_EQ(starts, (std::vector<std::string>{kBarPath + P + "|/Mode:2",
                                              kBarPath + P + "|/Order:3|/Mode:1"}));
  // The second row clicked, and Ctrl+R.
  ForgetStarts();
  Click(ClientPoint(w, 60, 124 + 30 + 15));  // the second row
  Settle(w);                                 // as a user sees the row lit before the keys
  x->chord({"Control_L", "r"});
  starts = WaitForStarts(2);
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<std::string>{kBarPath + P + "|/Mode:2",
                                              kBarPath + P + "|/Order:2|/Mode:1"}));
  // The arrow keys move the selection down two rows: the fourth content is played next.
  ForgetStarts();
  x->press_keysym("Down");
  x->press_keysym("Down");
  Settle(w);
  x->chord({"Control_L", "r"});
  starts = WaitForStarts(2);
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<std::string>{kBarPath + P + "|/Mode:2",
                                              kBarPath + P + "|/Order:4|/Mode:1"}));

  // The bar's second call shows the other package in the same window and answers -1.
  RunAgain(other, 1);
  ASSERT_TRUE(Logged("run " + std::to_string(other) + " 1 -1"));
  EXPECT_EQ(Window(), w);
  // Closed by the bar: the bar hears it, the window goes.
  RunAgain(library::kRunLibraryClose, 0);
  ASSERT_TRUE(Logged("closed"));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(w); }));
  EXPECT_EQ(Window(), nullptr);
  DWORD startup = 0;
  CDatabaseSettings().ReadDword(library::kStartupPackageIdValue, startup);
  EXPECT_EQ(startup, static_cast<DWORD>(other));
}

TEST_F(ShelfViewOnX, ANewPackageNamedInRegisterPackageInEitherLanguage) {
  const long album =
      Album(*cat, "午後のカフェ", "CD Audio", "カルテット", "日本語のメモ",
            {{"朝の光", "WAVE", 301, "Music\\a.wav"}, {"Blue Train", "WAVE", 643, "Music\\b.wav"}});
  struct Case {
    bool japanese;
    const char* suffix;
    const char* question;
    const char* register_caption;
  };
  for (const Case& k : {Case{false, "en", "PlayList", "Register Package"},
                        Case{true, "ja", "プレイリスト", "パッケージの登録"}}) {
    SCOPED_TRACE(k.suffix);
    StartHost(album, 0, k.japanese);
    HWND w = Window();
    Golden(w, k.japanese ? "window_ja" : "window_japanese_names_en");
    // File, New Package: the menu's title, then, once it is shown, its first item.
    ASSERT_TRUE(Activate(w));
    RECT file;
    ASSERT_TRUE(OpenMenu(w, 16, file));
    Click(POINT{file.left + 20, file.top + 10});
    HWND question = WaitOther(k.question);
    ASSERT_NE(question, nullptr) << "after File, New Package; active: "
                                 << Describe(GetForegroundWindow());
    Answer(question, true);  // Yes
    HWND dialog = WaitOther(k.register_caption);
    ASSERT_NE(dialog, nullptr);
    Golden(dialog, std::string("register_package_") + k.suffix);
    // Escape: the proposed name stays the package's (saved once the dialog has gone).
    Answer(dialog, false);
    long made = 0;
    EXPECT_TRUE(WaitFor([&] {
      made = cat->Scalar("SELECT MAX([package ID]) FROM package");
      return made != album && !Name(made).empty();
    })) << "newest package "
        << made << " named \"" << Name(made) << "\"";
    Settle(w);
    StopHost();
  }
}

TEST_F(ShelfViewOnX, AnUnopenablePeripheralCatalogueIsSaidAndTheNextCallOpens) {
  const long album = Album(*cat, "Blue Train", "CD Audio", "", "", {{"Blue Train"}});
  CString stock;
  CDatabaseSettings().ReadString("DatabaseFile2", stock);
  CDatabaseSettings().WriteString("StockPath", "C:\\Nowhere\\stock.mdb");
  StartHost(album, 0, false, false);
  HWND box = WaitOther("PlayList");
  ASSERT_NE(box, nullptr);
  Golden(box, "stock_failed_en");
  // While the box is open the bar cannot be used; afterwards it can.
  EXPECT_FALSE(IsWindowEnabled(Bar()));
  Answer(box, true);
  EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(Bar()) != 0; }));
  EXPECT_EQ(Window(), nullptr);
  CDatabaseSettings().WriteString("StockPath", stock.c_str());
  RunAgain(album, 0);
  ASSERT_TRUE(WaitFor([&] { return Window() && IsWindowVisible(Window()); }))
      << testing::PrintToString(Log());
}

}  // namespace
