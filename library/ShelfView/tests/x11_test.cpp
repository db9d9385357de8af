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
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/RegistryKey.h"
#include "fixture.h"
#include "library/ShelfViewNames.h"
#include "platform/gdi/dc.h"
#include "platform/home.h"
#include "platform/image.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "testkit/desktop.h"
#include "testkit/golden.h"
#include "testkit/media_files.h"
#include "testkit/xvfb.h"

#include <sys/wait.h>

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
    // A program starting on a loaded machine: waited for as long as a person would.
    ASSERT_TRUE(WaitFor([&] { return Bar() != nullptr; }, 30000)) << "the host did not start";
    if (!expectWindow) return;
    ASSERT_TRUE(WaitFor([&] { return Window() && IsWindowVisible(Window()); }, 30000))
        << "no playlist window";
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
  // Whether row `row` (1-based) of the contents list is drawn selected (in the highlight
  // colour at the far end of its memo), waited for as a person waits to see it lit.
  bool WaitLit(HWND w, int row) {
    uint32_t seen = 0;
    const bool lit = WaitFor([&] {
      platform::gdi::Surface s;
      if (!Shot(w, s)) return false;
      RECT r;
      GetWindowRect(w, &r);
      const POINT p = RowPoint(w, row, 500);
      seen = s.at(p.x - r.left, p.y - r.top) & 0xFFFFFF;
      return seen == 0x000080 || seen == 0x800000;
    });
    if (!lit)
      ADD_FAILURE() << "row " << row << " not lit: colour " << std::hex << seen << std::dec
                    << "; focus on X window " << x->focused() << ", the window's is "
                    << XWindowOf(w);
    return lit;
  }
  // What a person should see: the window with the keyboard, looked at again until it is
  // drawn as the golden has it (a loaded machine draws slowly) before the comparison.
  void Golden(HWND w, const std::string& name) {
    Activate(w);
    testkit::expect_golden_when_drawn(
        [&](platform::gdi::Surface& s) {
          if (!Shot(w, s)) return false;
          testkit::keep_picture(s, name);
          return true;
        },
        fs::path(SHELFVIEW_GOLDENS) / (name + ".png"));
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
  // The middle of row `row` (1-based) of the contents list, in the window's client area:
  // the first row's top at `rowTop`, the rows `rowHeight` apart (their text's height).
  POINT RowPoint(HWND w, int row, int xx = 60) {
    return ClientPoint(w, xx, rowTop + rowHeight / 2 + rowHeight * (row - 1));
  }
  std::string Name(long package) {
    return cat->Text("SELECT name FROM package WHERE [package ID] = " + std::to_string(package));
  }

  std::string display_;
  std::unique_ptr<Catalogue> cat;
  std::unique_ptr<testkit::XClient> x;
  std::unique_ptr<testkit::Program> host_;
  int rowTop = 147, rowHeight = 15;  // 146 and 14 in Japanese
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

  // Ctrl+R: the third content (selected at opening, the list with the keyboard) goes to
  // the bar, after the bar has heard of the package.
  const std::string P = "|/Package:" + std::to_string(album);
  auto played = [&](int order) {
    auto starts = WaitForStarts(2);
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{
                          kBarPath + P + "|/Mode:2",
                          kBarPath + P + "|/Order:" + std::to_string(order) + "|/Mode:1"}));
  };
  ASSERT_TRUE(WaitLit(w, 3));
  ForgetStarts();
  x->chord({"Control_L", "r"});
  played(3);
  // The arrow keys move the selection (seen lit before the next key): up one row, then
  // down two; Ctrl+R plays the row lit.
  ForgetStarts();
  x->press_keysym("Up");
  ASSERT_TRUE(WaitLit(w, 2));
  x->chord({"Control_L", "r"});
  played(2);
  ForgetStarts();
  for (int row : {3, 4}) {
    x->press_keysym("Down");
    ASSERT_TRUE(WaitLit(w, row));
  }
  x->chord({"Control_L", "r"});
  played(4);
  // The Play button, clicked, plays the selected content too.
  ForgetStarts();
  Click(ClientPoint(w, 16, 16));
  played(4);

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

// The names of a package's contents in playing order, joined by ",".
std::string Names(Catalogue& cat, long package) {
  return cat.Text(
      "SELECT IFNULL(group_concat(name, ','), '') FROM (SELECT c.name FROM [order] o JOIN "
      "contents c ON c.[contents ID] = o.[contents ID] WHERE o.[package ID] = " +
      std::to_string(package) + " ORDER BY o.[order])");
}

TEST_F(ShelfViewOnX, ANameEditedInPlaceByAClickOnTheSelectedRow) {
  const long album = Album(*cat, "Five", "My Select", "", "", {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
  StartHost(album, 2);  // the second row selected, the list with the keyboard
  HWND w = Window();
  ASSERT_TRUE(Activate(w));
  ASSERT_TRUE(WaitLit(w, 2));
  // A click on the row's name gives the list the keyboard; after a person's pause, longer
  // than a double click, a second click on the selected name opens its editor a moment
  // later (a white box as wide as the name and a little more; the row turns to the colour
  // of a selection without the keyboard).
  const POINT inside = ClientPoint(w, 131, 154 + 15);
  uint32_t seen = 0;
  auto editor = [&] {
    platform::gdi::Surface s;
    if (!Shot(w, s)) return false;
    RECT r;
    GetWindowRect(w, &r);
    seen = s.at(inside.x - r.left, inside.y - r.top) & 0xFFFFFF;
    return seen == 0xFFFFFF;
  };
  Click(RowPoint(w, 2, 120));
  ASSERT_TRUE(WaitLit(w, 2));
  // Clicked again (after the pause) while no editor has come.
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    if (!(opened = editor())) Click(RowPoint(w, 2, 120));
    opened = opened || WaitFor(editor, 4000);
  }
  ASSERT_TRUE(opened) << "no editor over the name: " << std::hex << seen;
  // Whatever part of the old name is selected, it goes: to the end, and back over it.
  x->press_keysym("End");
  for (int i = 0; i < 3; ++i) x->press_keysym("BackSpace");
  testkit::type_text(*x, "Bee");
  x->press_keysym("Return");
  EXPECT_TRUE(WaitFor([&] { return Names(*cat, album) == "A,Bee,C,D,E"; })) << Names(*cat, album);
  EXPECT_TRUE(IsWindowVisible(w));  // Return ended the edit, not the window
}

TEST_F(ShelfViewOnX, ARightClickOnARowOpensTheContentsPopup) {
  const long album = Album(*cat, "Five", "My Select", "", "", {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
  StartHost(album, 0);
  HWND w = Window();
  ASSERT_TRUE(Activate(w));
  // The first row clicked and seen lit, then clicked with the right button: the contents
  // popup, Move Up grayed.
  const POINT first = RowPoint(w, 1);
  Click(first);
  ASSERT_TRUE(WaitLit(w, 1));
  const auto before = testkit::popup_windows(*x);
  x->click(first.x, first.y, 3);
  x->sync();
  unsigned long popup = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (unsigned long p : testkit::popup_windows(*x))
      if (std::find(before.begin(), before.end(), p) == before.end()) popup = p;
    return popup != 0;
  })) << "no popup after a right click at "
      << first.x << "," << first.y;
  testkit::expect_golden_when_drawn(
      [&](platform::gdi::Surface& s) {
        if (!x->screenshot(popup, s)) return false;
        testkit::keep_picture(s, "contents_popup_en");
        return true;
      },
      fs::path(SHELFVIEW_GOLDENS) / "contents_popup_en.png");
  x->press_keysym("Escape");
  EXPECT_TRUE(WaitFor([&] {
    const auto now = testkit::popup_windows(*x);
    return std::find(now.begin(), now.end(), popup) == now.end();
  }));
}

TEST_F(ShelfViewOnX, FilesDraggedFromTheDesktopAreAddedInOrder) {
  namespace media = testkit::media;
  for (const char* f : {"C:\\Drop\\a.wav", "C:\\Drop\\b.wav", "C:\\Drop\\x;y.wav"})
    media::write_file(*platform::path::to_native(f), media::wave(1, 2, 44100, 16, 44100 * 4));
  fs::create_directories(*platform::path::to_native("C:\\Drop\\Folder"));
  const long album = Album(*cat, "Drops", "My Select", "", "", {{"First"}});
  StartHost(album, 0);
  HWND w = Window();
  ASSERT_TRUE(Activate(w));
  std::string uris;
  for (const char* f :
       {"C:\\Drop\\a.wav", "C:\\Drop\\Folder", "C:\\Drop\\b.wav", "C:\\Drop\\x;y.wav"}) {
    std::string native = platform::path::to_native(f)->string(), encoded;
    for (char c : native) {
      if (c == ';' || c == ' ')
        encoded += c == ';' ? "%3B" : "%20";
      else
        encoded += c;
    }
    uris += "file://" + encoded + "\r\n";
  }
  const POINT at = RowPoint(w, 3);
  auto answer = x->drop_uris(XWindowOf(w), at.x, at.y, uris,
                             [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
  EXPECT_TRUE(answer.accepted) << "the drop was refused";
  EXPECT_TRUE(WaitFor([&] { return Names(*cat, album) == "First,a.wav,b.wav,x;y.wav"; }))
      << Names(*cat, album);
}

// The row edges (client-area lines of the window) where the halftone insertion mark is
// drawn: a band 4 lines high (2 above the edge, 2 from it down) of pixels alternating from
// one to the next across the list; two such lines one above the other at least (the list's
// header hides the upper half over the first row). A focused row's dotted frame alternates
// too, but along single lines (and may cancel one line of the band where they cross).
std::vector<int> MarkEdges(const platform::gdi::Surface& s, HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  auto alternating = [&](int y) {
    const POINT p = ClientPoint(w, 300, y);
    int changes = 0;
    for (int i = 0; i < 100; ++i) {
      const int sx = p.x - r.left + i, sy = p.y - r.top;
      if (sx + 1 >= s.width || sy >= s.height) break;
      changes += (s.at(sx, sy) & 0xFFFFFF) != (s.at(sx + 1, sy) & 0xFFFFFF);
    }
    return changes >= 90;
  };
  std::vector<int> edges;
  for (int edge = 140; edge < 300; ++edge) {
    bool band = false;
    for (int y = edge - 2; y < edge + 1 && !band; ++y) band = alternating(y) && alternating(y + 1);
    if (band) edges.push_back(edge);
  }
  return edges;
}

TEST_F(ShelfViewOnX, ARowDraggedInTheListLandsWhereTheMarkShows) {
  struct Case {
    const char* kind;
    int to;              // the row the pointer is released over (6: below the last row)
    const char* then;    // the contents in order afterwards
    const char* golden;  // the window with its cover, the mark below the last row
    bool japanese = false;
  };
  for (const Case& k :
       {Case{"My Select", 3, "A,B,C,D,E", nullptr}, Case{"My Select", 4, "A,B,C,D,E", nullptr},
        Case{"My Select", 1, "C,A,B,D,E", nullptr},
        Case{"My Select", 6, "A,B,D,E,C", "drag_mark_cover_en"},
        Case{"My Select", 6, "A,B,D,E,C", "drag_mark_cover_ja", true},
        Case{"CD Audio", 6, "A,B,C,D,E", nullptr}}) {
    SCOPED_TRACE(std::string(k.kind) + " to " + std::to_string(k.to) +
                 (k.japanese ? " in Japanese" : ""));
    const std::string name =
        std::string("Five to ") + std::to_string(k.to) + " " + k.kind + (k.japanese ? " ja" : "");
    const long album =
        Album(*cat, name.c_str(), k.kind, "", "", {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
    if (k.golden) {
      // A cover of three bands, wider than the corner's proportions: full width.
      platform::gdi::Surface bands;
      bands.width = 60;
      bands.height = 40;
      for (int y = 0; y < 40; ++y)
        for (int xx = 0; xx < 60; ++xx)
          bands.pixels.push_back(y < 13 ? 0xFFC03030u : y < 26 ? 0xFFF0D060u : 0xFF3050B0u);
      const fs::path cover = *platform::path::to_native("C:\\Covers\\bands.bmp");
      fs::create_directories(cover.parent_path());
      ASSERT_EQ(platform::gdi::write_bmp(cover.string(), bands, 24), platform::gdi::kImageOk);
      cat->Sql(
          "INSERT INTO pkgthumb ([package ID], [format ID], filename, derived, replicated) "
          "VALUES (" +
          std::to_string(album) + ", " + std::to_string(cat->Format("JPEG")) +
          ", 'C:\\Covers\\bands.bmp', 0, 0)");
    }
    rowTop = k.japanese ? 146 : 147;
    rowHeight = k.japanese ? 14 : 15;
    StartHost(album, 0, k.japanese);
    HWND w = Window();
    ASSERT_TRUE(Activate(w));
    std::vector<int> seen;
    auto mark = [&](int edgeY) {
      return WaitFor([&] {
        platform::gdi::Surface s;
        if (!Shot(w, s)) return false;
        seen = MarkEdges(s, w);
        return edgeY < 0 ? seen.empty() : std::find(seen.begin(), seen.end(), edgeY) != seen.end();
      });
    };
    ForgetStarts();
    // Row 3 pressed and pulled a little way: the drag begins (the mark over row 3).
    const POINT from = RowPoint(w, 3);
    x->press(from.x, from.y);
    x->sync();
    ASSERT_TRUE(WaitLit(w, 3));
    for (int step = 1; step <= 3; ++step) x->move(from.x + 2 * step, from.y);
    x->sync();
    const bool editable = std::string(k.kind) == "My Select";
    if (editable && !mark(rowTop + rowHeight * 2)) {
      platform::gdi::Surface s;
      Shot(w, s);
      testkit::keep_picture(s, "drag_not_begun");
      FAIL() << "no mark over row 3; marks at " << testing::PrintToString(seen);
    }
    // On to the row (or below the last), in steps as a hand moves; the mark follows.
    const POINT to = RowPoint(w, k.to);
    for (int step = 1; step <= 4; ++step) x->move(from.x, from.y + (to.y - from.y) * step / 4);
    x->sync();
    if (editable) {
      EXPECT_TRUE(mark(rowTop + rowHeight * (k.to - 1)))
          << "marks at " << testing::PrintToString(seen);
    }
    if (k.golden) {
      testkit::expect_golden_when_drawn(
          [&](platform::gdi::Surface& s) {
            if (!Shot(w, s)) return false;
            testkit::keep_picture(s, k.golden);
            return true;
          },
          fs::path(SHELFVIEW_GOLDENS) / (std::string(k.golden) + ".png"));
    }
    x->release(to.x, to.y);
    x->sync();
    EXPECT_TRUE(mark(-1)) << "the mark stayed at " << testing::PrintToString(seen);
    EXPECT_TRUE(WaitFor([&] { return Names(*cat, album) == k.then; })) << Names(*cat, album);
    // A move is told to the bar.
    if (std::string(k.then) != "A,B,C,D,E") {
      EXPECT_EQ(
          WaitForStarts(1),
          std::vector<std::string>{kBarPath + "|/Package:" + std::to_string(album) + "|/Mode:2"});
    }
    StopHost();
  }
}

TEST_F(ShelfViewOnX, TheContentAndArtistDialogsInEitherLanguage) {
  struct Case {
    bool japanese;
    const char *suffix, *info, *artist, *kind, *person;
    POINT add;  // the Add button in the Content Information dialog, from its top left
  };
  for (const Case& k :
       {Case{false, "en", "Content Information", "Artist", "Vocal", "Aki", {405, 130}},
        Case{true, "ja", "コンテンツ情報", "アーティスト", "ボーカル", "青木", {472, 149}}}) {
    SCOPED_TRACE(k.suffix);
    const long album = Album(*cat, k.suffix, "My Select", "", "",
                             {{k.japanese ? "朝の光" : "Morning Light", "WAVE", 301, "Music\\a.wav",
                               "", k.japanese ? "メモ" : "the first take"},
                              {"B"}});
    const long content = cat->Scalar(
        "SELECT MIN([contents ID]) FROM [order] WHERE [package ID] = " + std::to_string(album));
    // Made on the first of the month, changed yesterday evening.
    cat->Sql(
        "UPDATE contents SET [creation date&time] = 46357.3958333, [modification "
        "data&time] = 46373.8854167 WHERE [contents ID] = " +
        std::to_string(content));
    cat->Sql(std::string("INSERT INTO artkind (kind) VALUES ('") + k.kind + "')");
    const long kind = cat->LastId();
    cat->Sql(std::string("INSERT INTO artname (name) VALUES ('") + k.person + "')");
    const long name = cat->LastId();
    cat->Sql("INSERT INTO artist ([contents ID], [artist kind ID], [artist name ID]) VALUES (" +
             std::to_string(content) + ", " + std::to_string(kind) + ", " + std::to_string(name) +
             ")");
    StartHost(album, 1, k.japanese);  // the first row selected
    HWND w = Window();
    ASSERT_TRUE(Activate(w));
    ASSERT_TRUE(WaitLit(w, 1));
    // The row's popup, its second item: Detail Content.
    const POINT first = RowPoint(w, 1);
    const auto before = testkit::popup_windows(*x);
    x->click(first.x, first.y, 3);
    x->sync();
    unsigned long popup = 0;
    ASSERT_TRUE(WaitFor([&] {
      for (unsigned long p : testkit::popup_windows(*x))
        if (std::find(before.begin(), before.end(), p) == before.end()) popup = p;
      return popup != 0;
    })) << "no popup after a right click at "
        << first.x << "," << first.y;
    int px = 0, py = 0, pw = 0, ph = 0;
    platform::gdi::Surface a, b;
    WaitFor([&] {
      x->screenshot(popup, a);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      x->screenshot(popup, b);
      return !a.pixels.empty() && a.pixels == b.pixels;
    });
    ASSERT_TRUE(x->geometry(popup, &px, &py, &pw, &ph));
    Click(POINT{px + 30, py + 30});
    HWND info = WaitOther(k.info);
    ASSERT_NE(info, nullptr) << "after the popup's Detail Content at " << px + 30 << "," << py + 30
                             << "; shown: " << testing::PrintToString(testkit::window_titles(*x));
    Golden(info, std::string("content_info_") + k.suffix);
    {
      RECT r;
      GetWindowRect(info, &r);
      Click(POINT{r.left + k.add.x, r.top + k.add.y});
      HWND artist = WaitOther(k.artist);
      ASSERT_NE(artist, nullptr) << "after a click on Add at " << r.left + k.add.x << ","
                                 << r.top + k.add.y << " of " << Describe(info);
      Golden(artist, std::string("artist_") + k.suffix);
      // A new category typed, Tab, a new name typed, and Return: the artist is the
      // content's at once, whatever the Content Information dialog ends with.
      ASSERT_TRUE(Activate(artist));
      testkit::type_text(*x, "Guitar");
      // Typed and seen; Tab, and the caret seen to go to the name's field (keys pressed
      // before the window has moved its focus would still go to the category).
      platform::gdi::Surface typed, now;
      Settle(artist);
      ASSERT_TRUE(Shot(artist, typed));
      x->press_keysym("Tab");
      x->sync();
      EXPECT_TRUE(WaitFor([&] { return Shot(artist, now) && now.pixels != typed.pixels; }))
          << "Tab changed nothing: " << Describe(artist);
      Settle(artist);
      testkit::type_text(*x, "Ken");
      x->sync();
      const std::string artists =
          "SELECT COUNT(*) FROM artist WHERE [contents ID] = " + std::to_string(content);
      Answer(artist, true);
      EXPECT_TRUE(WaitFor([&] { return cat->Scalar(artists) == 2; }))
          << cat->Scalar(artists) << " artists; the dialog: " << Describe(artist);
      EXPECT_EQ(cat->Text("SELECT k.kind || ' ' || n.name FROM artist a JOIN artkind k ON "
                          "k.[artist kind ID] = a.[artist kind ID] JOIN artname n ON "
                          "n.[artist name ID] = a.[artist name ID] WHERE a.[contents ID] = " +
                          std::to_string(content) + " ORDER BY a.rowid DESC LIMIT 1"),
                "Guitar Ken");
    }
    Answer(info, false);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(info) || !IsWindowVisible(info); }));
    StopHost();
  }
}

TEST_F(ShelfViewOnX, ThePackageAndLinkDialogsInEitherLanguage) {
  struct Case {
    bool japanese;
    const char *suffix, *info, *link;
    int viewX;  // the View menu's title in the window's client area
    POINT add;  // the Add button in the Package Information dialog, from its top left
  };
  for (const Case& k : {Case{false, "en", "Package Information", "URL Setting", 151, {405, 187}},
                        Case{true, "ja", "パッケージ情報", "URLの設定", 196, {472, 212}}}) {
    SCOPED_TRACE(k.suffix);
    const long album = Album(*cat, k.japanese ? "午後のカフェ" : "Blue Train", "CD Audio",
                             k.japanese ? "カルテット" : "Quintet",
                             k.japanese ? "日本語のメモ" : "Recorded in 1957",
                             {{"One", "WAVE", 301}, {"Two", "WAVE", 643}});
    cat->Sql(
        "UPDATE package SET code = 'BN-1577', [creation date&time] = 46357.3958333, "
        "[modification date&time] = 46373.8854167 WHERE [package ID] = " +
        std::to_string(album));
    cat->Sql("INSERT INTO pkgurl ([package ID], [order], title, url) VALUES (" +
             std::to_string(album) + ", 1, 'Label', 'http://label.example/bluetrain')");
    StartHost(album, 0, k.japanese);
    HWND w = Window();
    ASSERT_TRUE(Activate(w));
    RECT view;
    ASSERT_TRUE(OpenMenu(w, k.viewX, view));
    Click(POINT{view.left + 20, view.top + 10});  // Detail Package, the first item
    HWND info = WaitOther(k.info);
    ASSERT_NE(info, nullptr) << "after View, Detail Package at " << view.left + 20 << ","
                             << view.top + 10
                             << "; shown: " << testing::PrintToString(testkit::window_titles(*x));
    Golden(info, std::string("package_info_") + k.suffix);
    if (k.add.x > 0) {
      RECT r;
      GetWindowRect(info, &r);
      Click(POINT{r.left + k.add.x, r.top + k.add.y});
      HWND link = WaitOther(k.link);
      ASSERT_NE(link, nullptr) << "after a click on Add at " << r.left + k.add.x << ","
                               << r.top + k.add.y << " of " << Describe(info);
      Golden(link, std::string("url_setting_") + k.suffix);
      ASSERT_TRUE(Activate(link));
      testkit::type_text(*x, "www.example.com");
      x->sync();
      Answer(link, true);
      Answer(info, true);
      const std::string links =
          "SELECT IFNULL(group_concat(title || ' ' || url, ','), '') FROM "
          "pkgurl WHERE [package ID] = " +
          std::to_string(album);
      EXPECT_TRUE(WaitFor([&] {
        return cat->Text(links) ==
               "Label http://label.example/bluetrain,http://www.example.com "
               "http://www.example.com";
      })) << cat->Text(links);
    } else {
      Answer(info, false);
    }
    StopHost();
  }
}

// ---- Lists between the window and another program of the suite ----------------------------

// The peer's output file of `name` in the test's home, whole; empty while there is none.
std::string PeerFile(const std::string& name) {
  std::ifstream in(platform::home_dir() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ForgetPeer() {
  std::error_code ec;
  for (const char* f : {"list_peer.text", "list_peer.log", "list_peer.dropped"})
    fs::remove(platform::home_dir() / f, ec);
}

// The other program run to its end (a clipboard hand-over or a read); its exit status.
int RunPeer(const std::string& display, const std::vector<std::string>& args) {
  testkit::Program peer(display, "shelfview_list_peer", args);
  int status = -1;
  if (!peer.ended(10000, &status)) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ShelfViewOnX, ListsAndRowsTravelByTheClipboardBetweenTwoPrograms) {
  namespace media = testkit::media;
  media::write_file(*platform::path::to_native("C:\\Drop\\c.wav"),
                    media::wave(1, 2, 44100, 16, 44100 * 4));
  const long mix = Album(*cat, "Mix", "My Select", "", "", {{"A"}, {"B"}, {"C"}});
  const long source = Album(*cat, "Source", "My Select", "", "", {{"S1"}, {"S2"}});
  const long disc = Album(*cat, "Disc", "CD Audio", "", "", {{"D1"}});
  ForgetPeer();
  StartHost(mix, 2);  // the second row selected, the list with the keyboard
  HWND w = Window();
  ASSERT_TRUE(Activate(w));
  const std::string S = std::to_string(source), M = std::to_string(mix);

  // Rows 2 and 3 chosen (Shift+Down), copied from their popup: the other program reads
  // the table exactly.
  ASSERT_TRUE(WaitLit(w, 2));
  x->chord({"Shift_L", "Down"});
  ASSERT_TRUE(WaitLit(w, 3));
  const POINT third = RowPoint(w, 3);
  const auto before = testkit::popup_windows(*x);
  x->click(third.x, third.y, 3);
  x->sync();
  unsigned long popup = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (unsigned long p : testkit::popup_windows(*x))
      if (std::find(before.begin(), before.end(), p) == before.end()) popup = p;
    return popup != 0;
  })) << "no popup after a right click at "
      << third.x << "," << third.y;
  int px = 0, py = 0, pw = 0, ph = 0;
  platform::gdi::Surface a, b;
  WaitFor([&] {
    x->screenshot(popup, a);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    x->screenshot(popup, b);
    return !a.pixels.empty() && a.pixels == b.pixels;
  });
  ASSERT_TRUE(x->geometry(popup, &px, &py, &pw, &ph));
  Click(POINT{px + 30, py + 57});  // Copy, the third item (after a separator)
  auto id = [&](int order) {
    return cat->Text("SELECT [contents ID] FROM [order] WHERE [package ID] = " + M +
                     " AND [order] = " + std::to_string(order));
  };
  const std::string table = "contents id\tname\tformat\tlength\tlocation\r\n" + id(2) +
                            "\tB\tWAVE\t60.000000\tMusic\\a.wav\r\n" + id(3) +
                            "\tC\tWAVE\t60.000000\tMusic\\a.wav\r\n";
  std::string read;
  EXPECT_TRUE(WaitFor([&] {
    ForgetPeer();
    RunPeer(display_, {"text"});
    return (read = PeerFile("list_peer.text")) == table;
  })) << "read in the other program: \""
      << read << "\"";

  // A list of the suite's own drags (origin 2) is not taken; one from another program of
  // the suite (origin 1) of two contents and a file adds all three, in order, and the
  // window shows the package again; a list of the shown package itself adds nothing.
  ForgetStarts();
  EXPECT_EQ(RunPeer(display_, {"clip", "2", "2", S, S + ":1"}), 0);
  EXPECT_EQ(RunPeer(display_, {"clip", "1", "1", M}), 0);
  EXPECT_EQ(RunPeer(display_, {"clip", "1", "2", S, S + ":1", S + ":2", "C:\\Drop\\c.wav"}), 0);
  EXPECT_TRUE(WaitFor([&] { return Names(*cat, mix) == "A,B,C,S1,S2,c.wav"; })) << Names(*cat, mix);
  EXPECT_EQ(Names(*cat, source), "S1,S2");
  // A package whose contents come from a disc takes nothing: it says so.
  StopHost();
  StartHost(disc, 0);
  EXPECT_EQ(RunPeer(display_, {"clip", "1", "2", S, S + ":1"}), 0);
  HWND box = WaitOther("PlayList");
  ASSERT_NE(box, nullptr) << "no box for a disc package; shown: "
                          << testing::PrintToString(testkit::window_titles(*x))
                          << "; the disc: " << Names(*cat, disc)
                          << "; the host: " << testing::PrintToString(Log());
  Answer(box, true);
  EXPECT_EQ(Names(*cat, disc), "D1");
}

TEST_F(ShelfViewOnX, RowsDraggedToAnotherProgramAndContentsDraggedFromIt) {
  const long mix = Album(*cat, "Mix", "My Select", "", "", {{"A"}, {"B"}, {"C"}});
  const long source = Album(*cat, "Source", "My Select", "", "", {{"S1"}, {"S2"}});
  ForgetPeer();
  StartHost(mix, 0);
  HWND w = Window();
  ASSERT_TRUE(Activate(w));
  // The other program's drop target to the right of the window.
  RECT r;
  GetWindowRect(w, &r);
  const int tx = r.right + 40, ty = r.top + 120;
  testkit::Program target(display_, "shelfview_list_peer",
                          {"target", std::to_string(tx), std::to_string(ty)});
  ASSERT_TRUE(WaitFor([&] { return !testkit::find_windows(*x, "List Target").empty(); }))
      << "the other window never showed";

  // Row 2 pressed, pulled out of the window and let go over the other program's window: it
  // receives the window's list (origin 2, contents, the package, the row as order 2); the
  // list itself stays as it was.
  const POINT from = RowPoint(w, 2);
  x->press(from.x, from.y);
  x->sync();
  ASSERT_TRUE(WaitLit(w, 2));
  for (int step = 1; step <= 3; ++step) x->move(from.x, from.y + 2 * step);
  x->sync();
  const POINT to{tx + 80, ty + 50};
  for (int step = 1; step <= 8; ++step) {
    x->move(from.x + (to.x - from.x) * step / 8, from.y + 6 + (to.y - from.y - 6) * step / 8);
    x->sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a hand's pace
  }
  x->release(to.x, to.y);
  x->sync();
  const std::string M = std::to_string(mix);
  std::string dropped;
  EXPECT_TRUE(WaitFor([&] {
    return (dropped = PeerFile("list_peer.dropped")) == "2 2 " + M + " 1\n" + M + " 2 \n";
  })) << "the other program received \""
      << dropped << "\"; its log: " << PeerFile("list_peer.log");
  EXPECT_TRUE(target.ended(10000)) << "the other program did not take the drop";
  EXPECT_EQ(Names(*cat, mix), "A,B,C");

  // Two contents of another package dragged from the other program's window onto the
  // list: both are added at its end.
  const std::string S = std::to_string(source);
  testkit::Program drag(
      display_, "shelfview_list_peer",
      {"drag", std::to_string(tx), std::to_string(ty), "1", "2", S, S + ":2", S + ":1"});
  std::vector<unsigned long> shown;
  ASSERT_TRUE(WaitFor([&] { return !(shown = testkit::find_windows(*x, "List Source")).empty(); }))
      << "the other window never showed";
  int sx = 0, sy = 0, sw = 0, sh = 0;
  ASSERT_TRUE(WaitFor([&] { return x->geometry(shown[0], &sx, &sy, &sw, &sh) && sw > 0; }));
  x->move(sx + sw / 2, sy + sh / 2);
  x->press(sx + sw / 2, sy + sh / 2);
  x->sync();
  ASSERT_TRUE(WaitFor([&] {
    return PeerFile("list_peer.log").find("dragging") != std::string::npos;
  })) << "the drag did not begin; the other window at "
      << sx << "," << sy << " " << sw << "x" << sh;
  const POINT onto = RowPoint(w, 2);
  for (int step = 1; step <= 8; ++step) {
    x->move(sx + sw / 2 + (onto.x - sx - sw / 2) * step / 8,
            sy + sh / 2 + (onto.y - sy - sh / 2) * step / 8);
    x->sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a hand's pace
  }
  x->release(onto.x, onto.y);
  x->sync();
  EXPECT_TRUE(WaitFor([&] { return Names(*cat, mix) == "A,B,C,S2,S1"; })) << Names(*cat, mix);
  EXPECT_TRUE(WaitFor([&] {
    return PeerFile("list_peer.log").find("effect 1") != std::string::npos;
  })) << "the other program's log: "
      << PeerFile("list_peer.log");
}

}  // namespace
