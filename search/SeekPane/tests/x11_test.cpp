// The search window as a person meets it: the host program (in the bar's place) on a
// virtual X server with a window manager, opening the window through the library's export
// and running its loop through the library's filter; the window and its dialogs looked at
// on the screen and used with XTest's mouse and keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../src/resource.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "fixture.h"
#include "platform/controls/dialog.h"
#include "platform/controls/listview.h"
#include "platform/gdi/dc.h"
#include "platform/home.h"
#include "platform/kernel.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "search/SeekPane.h"
#include "testkit/bus_sim.h"
#include "testkit/changer_sim.h"
#include "testkit/desktop.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/pty.h"
#include "testkit/xvfb.h"

// Last: Xlib's macros (None, Status ...) would otherwise reach the headers above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace seekpane;
using namespace seekpane_test;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A point of the window's client area on the screen (a window of another process tells its
// rectangles, not its controls: the controls lie where the window's fixed layout puts them).
POINT ClientPoint(HWND top, int x, int y) {
  RECT w, c;
  GetWindowRect(top, &w);
  GetClientRect(top, &c);
  const int border = ((w.right - w.left) - c.right) / 2;
  return {w.left + border + x, w.bottom - border - c.bottom + y};
}

// The middle of row `row` of one of the window's lists (by the layout: the device list at
// (8, 48), the package list at (132, 48), the contents list at (132, 194)), measured on a
// list of this process made alike (the same control, font and style).
POINT RowPoint(HWND top, int list, int row, int dx = 60) {
  static int header = -1, height = -1, plain = -1;
  if (header < 0) {
    LOGFONT lf{};
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "MS Shell Dlg");
    HFONT f = CreateFontIndirect(&lf);
    auto measure = [&](DWORD style, int* first, int* step) {
      HWND l = CreateWindowEx(0, WC_LISTVIEW, "", WS_POPUP | style, 0, 0, 300, 200, nullptr,
                              nullptr, nullptr);
      SendMessage(l, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
      LVCOLUMN col{};
      col.mask = LVCF_WIDTH;
      col.cx = 100;
      ListView_InsertColumn(l, 0, &col);
      LVITEM it{};
      it.mask = LVIF_TEXT;
      it.pszText = const_cast<char*>("x");
      ListView_InsertItem(l, &it);
      it.iItem = 1;
      ListView_InsertItem(l, &it);
      RECT a, b;
      ListView_GetItemRect(l, 0, &a, LVIR_BOUNDS);
      ListView_GetItemRect(l, 1, &b, LVIR_BOUNDS);
      *first = a.top;
      if (step) *step = b.top - a.top;
      DestroyWindow(l);
    };
    measure(LVS_REPORT | LVS_OWNERDRAWFIXED, &header, &height);
    measure(LVS_LIST, &plain, nullptr);
  }
  const int x = list == IDC_DEVICES ? 8 : 132;
  const int y = list == IDC_CONTENTS ? 194 : 48;
  const int top_row = list == IDC_DEVICES ? plain : header;
  // the device list's rows are as high as its 16-pixel pictures
  const int step = list == IDC_DEVICES ? std::max(height, 17) : height;
  return ClientPoint(top, x + 2 + dx, y + 2 + top_row + row * step + step / 2);
}

class SeekPaneOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = testkit::shared_desktop().display();
    ASSERT_FALSE(display_.empty());
    cat = std::make_unique<Catalogue>();
    x = std::make_unique<testkit::XClient>(display_);
  }
  void TearDown() override { StopHost(); }

  // Starts the host with the search window in start mode `mode` (owner at 60, 40).
  void StartHost(int mode = 0, bool japanese = false) {
    std::vector<std::string> env;
    if (japanese) env.push_back("LANG=ja_JP.UTF-8");
    host_ = std::make_unique<testkit::Program>(
        display_, "seekpane_host", std::vector<std::string>{std::to_string(mode), "60", "40"}, env);
    ASSERT_TRUE(WaitFor([&] { return SearchWindow() && IsWindowVisible(SearchWindow()); }));
    ASSERT_NE(WaitWindow(japanese ? "パッケージ検索" : "Package Search"), nullptr);
    // the first picture on the screen
    ASSERT_TRUE(WaitFor([&] {
      platform::gdi::Surface s;
      return Shot(SearchWindow(), s) && s.width > 0;
    }));
    Settle();
    // brought to the front, as a user does before using it
    Activate(SearchWindow());
    Settle();
  }
  void StopHost() {
    if (!host_) return;
    if (HWND owner = Owner()) PostMessage(owner, WM_CLOSE, 0, 0);
    host_->ended(10000);
    host_.reset();
  }
  static HWND SearchWindow() {
    platform::registry::Value v;
    if (platform::registry::read_value(HKEY_CURRENT_USER, kSeekPaneKeyPath, kSeekPaneHwndValue,
                                       v) != ERROR_SUCCESS ||
        v.data.size() < 4)
      return nullptr;
    DWORD h;
    std::memcpy(&h, v.data.data(), 4);
    return h ? DwordToHandle(h) : nullptr;
  }
  static HWND Owner() { return FindWindow(nullptr, "SeekPane Host"); }
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::ifstream f(platform::home_dir() / "seekpane_host.log");
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
  }
  // What the X server shows of a rectangle of the screen.
  bool Shot(const RECT& r, platform::gdi::Surface& out) {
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
  // What the X server shows of a window (of any process), by its screen rectangle.
  bool Shot(HWND w, platform::gdi::Surface& out) {
    RECT r;
    return w && GetWindowRect(w, &r) && Shot(r, out);
  }
  // Waits until two pictures of the window in a row are the same.
  void Settle(HWND w = nullptr) {
    if (!w) w = SearchWindow();
    platform::gdi::Surface a, b, c;
    WaitFor([&] {
      Shot(w, a);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      Shot(w, b);
      if (a.pixels != b.pixels) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      Shot(w, c);
      return b.pixels == c.pixels;
    });
  }
  // The window as the user sees it, once it is the active window (a caption's colour and a
  // focused edit's selection follow that), looked at again until it is drawn as the golden
  // has it (a loaded machine draws slowly; a caret blinks in and out).
  void Golden(HWND w, const std::string& name) {
    Activate(w);
    testkit::expect_golden_when_drawn([&](platform::gdi::Surface& s) { return Shot(w, s); },
                                      fs::path(SEEKPANE_GOLDENS) / (name + ".png"));
  }
  // The middle of one of the window's three list buttons.
  static POINT Button(HWND top, int id) {
    const int y = id == IDC_PACKAGE_LIST ? 264 : id == IDC_VARIOUS_LIST ? 292 : 320;
    return ClientPoint(top, 10 + 52, y + 12);
  }
  void Click(POINT p) {
    x->click(p.x, p.y);
    x->sync();
  }
  void Click(HWND top, int id) { Click(Button(top, id)); }
  // An item of the window's View menu, clicked: the menu's title (where the English or the
  // Japanese menu bar shows it), then the item once the menu shows it.
  void MenuCommand(HWND top, int item, bool japanese = false) {
    RECT r;
    GetWindowRect(top, &r);
    const POINT entry{r.left + 200, r.top + 54 + item * 19};
    const RECT around{entry.x - 40, entry.y - 9, entry.x + 40, entry.y + 9};
    platform::gdi::Surface before, now;
    ASSERT_TRUE(Shot(around, before));
    // a click that opened nothing (the menu closed again as the button came up) is repeated,
    // as a user repeats it
    bool shown = false;
    for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
      Click(POINT{r.left + (japanese ? 202 : 156), r.top + 32});
      shown = WaitFor([&] { return Shot(around, now) && now.pixels != before.pixels; }, 3000);
    }
    ASSERT_TRUE(shown) << "the View menu does not open; " << Seen(top);
    // the drop-down drawn whole before its item is clicked
    platform::gdi::Surface last;
    WaitFor([&] {
      if (!Shot(around, now)) return false;
      const bool still = now.pixels == last.pixels;
      last = now;
      return still;
    });
    testkit::keep_picture(now, "menu_open");
    Click(entry);
  }
  // What the desktop shows, for a failure's message: the window's place, the X keyboard
  // focus, the windows and drop-downs on the screen; the screen kept as "screen.png" where
  // ZENTARO_TEST_SHOTS names a folder.
  std::string Seen(HWND top) {
    std::string s;
    RECT r{};
    GetWindowRect(top, &r);
    s += "window at (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    s += IsWindowEnabled(top) ? ", enabled" : ", disabled";
    s += ", X focus on \"" + x->name_of(x->focused()) + "\"; windows:";
    for (const std::string& t : testkit::window_titles(*x)) s += " \"" + t + "\"";
    s += "; drop-downs: " + std::to_string(testkit::popup_windows(*x).size());
    platform::gdi::Surface screen;
    if (Shot(RECT{0, 0, 1280, 1024}, screen)) testkit::keep_picture(screen, "screen");
    return s;
  }
  // A dialog opened by an item of the View menu; the menu is closed and used again while the
  // dialog has not come (an item clicked as the menu was still being drawn).
  HWND MenuDialog(HWND top, int item, const char* caption, POINT row, bool japanese = false) {
    std::string seen;
    for (int attempt = 0; attempt < 4; ++attempt) {
      // the row the item is about, selected
      x->click(row.x, row.y);
      Settle(top);
      MenuCommand(top, item, japanese);
      HWND h = nullptr;
      if (WaitFor(
              [&] {
                return (h = FindWindow(nullptr, caption)) && IsWindowVisible(h) &&
                       testkit::find_window(*x, caption);
              },
              8000))
        return h;
      seen += "\n  attempt " + std::to_string(attempt + 1) + ": " + Seen(top);
      x->press_keysym("Escape");
      x->press_keysym("Escape");
      Settle(top);
    }
    ADD_FAILURE() << "no \"" << caption << "\" after the View menu's item " << item << seen;
    return nullptr;
  }
  // A double click, given again while what it should do has not happened (two clicks the
  // window heard too far apart).
  bool DoubleClick(POINT p, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x->click(p.x, p.y);
      x->click(p.x, p.y);
      if (WaitFor(done, 4000)) return true;
    }
    return false;
  }
  // A click on the package list's first row, repeated while the row is not drawn chosen.
  void SelectFirstPackage(HWND w) {
    const POINT row = RowPoint(w, IDC_PACKAGES, 0);
    const POINT edge = RowPoint(w, IDC_PACKAGES, 0, 4);  // no text there
    const RECT cell{edge.x, edge.y, edge.x + 1, edge.y + 1};
    auto chosen = [&] {
      platform::gdi::Surface s;
      if (!Shot(cell, s) || s.pixels.empty()) return false;
      const uint32_t p = s.pixels[0] & 0xFFFFFF;
      return p == 0x000080 || p == 0x800000;
    };
    for (int attempt = 0; attempt < 4 && !chosen(); ++attempt) {
      Click(row);
      WaitFor(chosen, 3000);
    }
    ASSERT_TRUE(chosen());
    Settle(w);
  }
  // The second tab of the Objective Search sheet, clicked.
  void ClickTab(HWND sheet, int tab) {
    RECT r;
    GetWindowRect(sheet, &r);
    Click(POINT{r.left + (tab ? 155 : 60), r.top + 44});
  }
  // A dialog's OK (Return) or Cancel (Escape), from the keyboard once the dialog has it; as
  // a user does, the key is pressed again while the window manager has not yet given the
  // dialog the keyboard.
  void Answer(HWND dialog, bool ok) {
    for (int attempt = 0; attempt < 4 && IsWindow(dialog) && IsWindowVisible(dialog); ++attempt) {
      Activate(dialog);
      x->press_keysym(ok ? "Return" : "Escape");
      WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 3000);
    }
  }
  // A click on the window's caption, as a user brings it to the front for the keyboard: once
  // more while the X server has not given the window the keyboard focus.
  void Activate(HWND top) {
    char title[256] = {};
    GetWindowText(top, title, sizeof title);
    unsigned long xw = 0;
    ASSERT_TRUE(WaitFor([&] { return (xw = testkit::find_window(*x, title)) != 0; })) << title;
    RECT r;
    GetWindowRect(top, &r);
    // the caption in the active colour: the window knows it is the active one
    const RECT caption{r.left + (r.right - r.left) * 3 / 4, r.top + 8,
                       r.left + (r.right - r.left) * 3 / 4 + 1, r.top + 9};
    auto active = [&] {
      platform::gdi::Surface s;
      if (!Shot(caption, s) || s.pixels.empty()) return false;
      const uint32_t p = s.pixels[0] & 0xFFFFFF;
      return p == 0x000080 || p == 0x800000;
    };
    for (int attempt = 0; attempt < 4; ++attempt) {
      Click(POINT{r.left + 120, r.top + 9});
      if (WaitFor([&] { return x->focused() == xw && active(); }, 3000)) return;
    }
    ADD_FAILURE() << title << " does not get the keyboard focus";
  }
  // A window of the host by its caption, once the X server shows it.
  HWND WaitWindow(const char* caption) {
    HWND h = nullptr;
    WaitFor([&] {
      if (!(h = FindWindow(nullptr, caption)) || !IsWindowVisible(h)) return false;
      return testkit::find_window(*x, caption) != 0;
    });
    return h;
  }
  // Whether a dialog has gone and the search window takes input again (it is enabled once
  // the dialog's loop has ended, a moment after the dialog went).
  bool Gone(const char* caption, bool back = true) {
    return WaitFor([&] {
      HWND w = SearchWindow();
      return !FindWindow(nullptr, caption) && (!back || !w || !IsWindow(w) || IsWindowEnabled(w));
    });
  }

  static constexpr const char* kSeekPaneKeyPath = "SOFTWARE\\Kova Corporation\\Zentaro\\SeekPane";
  std::string display_;
  std::unique_ptr<Catalogue> cat;
  std::unique_ptr<testkit::XClient> x;
  std::unique_ptr<testkit::Program> host_;
};

TEST_F(SeekPaneOnX, TheWindowOpensOnceBesideItsOwnerAndTheUserResizesIt) {
  cat->Package("Blue Train", "CD Audio", 2533, "Jazz classic");
  cat->Package("午後のカフェ", "CD Audio", 3723, "日本語のメモ");
  StartHost();
  HWND w = SearchWindow();
  RECT owner, r;
  GetWindowRect(Owner(), &owner);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, owner.left + 40);
  EXPECT_EQ(r.top, owner.top + 60);
  // the bar's second call: no second window
  PostMessage(Owner(), RegisterWindowMessageA("SeekPaneHost_Open"), 0, 0);
  ASSERT_TRUE(WaitFor([&] {
    const auto log = Log();
    return std::count(log.begin(), log.end(), "opened") == 2;
  }));
  EXPECT_EQ(SearchWindow(), w);
  int windows = 0;
  EnumWindows(
      [](HWND h, LPARAM n) {
        char t[64] = {};
        GetWindowText(h, t, sizeof t);
        if (std::string(t) == "Package Search") ++*reinterpret_cast<int*>(n);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, 1);

  // The package list through its dialog, as a user clicks it.
  Click(w, IDC_PACKAGE_LIST);
  HWND d = WaitWindow("Package List");
  ASSERT_NE(d, nullptr);
  Golden(d, "package_list_en");
  Answer(d, true);
  ASSERT_TRUE(Gone("Package List"));
  // the first package chosen, as a user starts to look through the list (the Play button
  // follows the chosen row)
  SelectFirstPackage(w);
  Golden(w, "window_en");

  // 200 pixels wider, as the window manager sizes it.
  const unsigned long xw = testkit::find_window(*x, "Package Search");
  ASSERT_NE(xw, 0u);
  x->move_resize(xw, r.left, r.top, r.right - r.left + 200, r.bottom - r.top);
  ASSERT_TRUE(WaitFor([&] {
    RECT now;
    GetWindowRect(w, &now);
    return now.right - now.left == r.right - r.left + 200;
  }));
  Golden(w, "window_wide_en");

  // Closed and opened again: at the place it was left, at its default size.
  x->move_resize(xw, 300, 200, r.right - r.left + 200, r.bottom - r.top);
  ASSERT_TRUE(WaitFor([&] {
    RECT now;
    GetWindowRect(w, &now);
    return now.left == 300;
  }));
  StopHost();
  StartHost();
  GetWindowRect(SearchWindow(), &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  RECT c;
  GetClientRect(SearchWindow(), &c);
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 420);
}

TEST_F(SeekPaneOnX, ADoubleClickOnAContentHandsItToTheBar) {
  const long p = cat->Package("Blue Train", "CD Audio", 2533, "Jazz classic");
  cat->Content(p, "Blue Train", "CD Audio", 643, "side A", "C:\\Music\\blue.wav");
  cat->Content(p, "Moment's Notice", "CD Audio", 550, "", "C:\\Music\\moment.wav");
  StartHost();
  HWND w = SearchWindow();
  Click(w, IDC_PACKAGE_LIST);
  HWND d = WaitWindow("Package List");
  ASSERT_NE(d, nullptr);
  Answer(d, true);
  ASSERT_TRUE(Gone("Package List"));
  // the package's contents fill the contents list
  const POINT row = RowPoint(w, IDC_PACKAGES, 0);
  const POINT first = RowPoint(w, IDC_CONTENTS, 0);
  const RECT cell{first.x - 20, first.y - 5, first.x + 20, first.y + 5};
  platform::gdi::Surface now;
  ASSERT_TRUE(DoubleClick(row, [&] {
    // the first content's name written there
    return Shot(cell, now) && std::count_if(now.pixels.begin(), now.pixels.end(),
                                            [](uint32_t px) { return (px & 0xFFFFFF) == 0; }) > 10;
  }));
  Settle();
  Golden(w, "contents_en");
  const POINT second = RowPoint(w, IDC_CONTENTS, 1);
  ASSERT_TRUE(DoubleClick(second, [&] {
    const auto log = Log();
    return std::find(log.begin(), log.end(), "clipboard 1 2 0 1") != log.end();
  }));
  const auto log = Log();
  EXPECT_EQ(log.back(),
            "entry " + std::to_string(p) + " 2 0 0 C:\\Music\\moment.wav|Moment's Notice|");
}

TEST_F(SeekPaneOnX, TheDialogsInEnglish) {
  const long p = cat->Package("Blue Train", "CD Audio", 2533, "Jazz classic", "Prestige");
  const long c = cat->Content(p, "Blue Train", "CD Audio", 643, "side A", "C:\\Music\\blue.wav");
  cat->Artist(c, "Saxophone", "J. Coltrane");
  StartHost();
  HWND w = SearchWindow();
  Click(w, IDC_VARIOUS_LIST);
  HWND d = WaitWindow("Various List");
  ASSERT_NE(d, nullptr);
  Golden(d, "various_list_en");
  Answer(d, false);
  ASSERT_TRUE(Gone("Various List"));

  Click(w, IDC_OBJECTIVE_SEARCH);
  d = WaitWindow("Objective Search");
  ASSERT_NE(d, nullptr);
  Golden(d, "objective_search_packages_en");
  ClickTab(d, 1);
  Golden(d, "objective_search_contents_en");
  x->press_keysym("Escape");
  ASSERT_TRUE(Gone("Objective Search"));

  // The package's details and its content's, from the View menu by its keys.
  Click(w, IDC_PACKAGE_LIST);
  ASSERT_NE(d = WaitWindow("Package List"), nullptr);
  Answer(d, true);
  ASSERT_TRUE(Gone("Package List"));
  POINT row = RowPoint(w, IDC_PACKAGES, 0);
  Activate(w);
  // View, Package Detail Information
  ASSERT_NE(d = MenuDialog(w, 0, "Package Information", row), nullptr);
  Golden(d, "package_information_en");
  Answer(d, true);
  ASSERT_TRUE(Gone("Package Information"));
  Activate(w);
  MenuCommand(w, 2);  // View, Contents Display
  Settle(w);
  row = RowPoint(w, IDC_CONTENTS, 0);
  // View, Contents Detail Information
  ASSERT_NE(d = MenuDialog(w, 1, "Content Information", row), nullptr);
  Golden(d, "content_information_en");
  Answer(d, true);
  ASSERT_TRUE(Gone("Content Information"));
}

TEST_F(SeekPaneOnX, TheHardDiskSearchOpensAtStartInModeFour) {
  for (bool japanese : {false, true}) {
    SCOPED_TRACE(japanese);
    const char* caption = japanese ? "HDD 検索" : "HDD Search";
    StartHost(kSeekPaneStartHdd, japanese);
    HWND d = WaitWindow(caption);
    ASSERT_NE(d, nullptr);
    Golden(d, japanese ? "hdd_search_ja" : "hdd_search_en");
    Answer(d, false);
    ASSERT_TRUE(Gone(caption));
    StopHost();
  }
}

TEST_F(SeekPaneOnX, TheWindowAndItsDialogsInJapanese) {
  cat->Package("Blue Train", "CD Audio", 2533, "Jazz classic");
  cat->Package("午後のカフェ", "CD Audio", 3723, "日本語のメモ");
  StartHost(0, true);
  HWND w = SearchWindow();
  Click(w, IDC_PACKAGE_LIST);
  HWND d = WaitWindow("パッケージ一覧");
  ASSERT_NE(d, nullptr);
  Golden(d, "package_list_ja");
  Answer(d, true);
  ASSERT_TRUE(Gone("パッケージ一覧"));
  // the first package chosen, as a user starts to look through the list (the Play button
  // follows the chosen row)
  SelectFirstPackage(w);
  Golden(w, "window_ja");
  Click(w, IDC_VARIOUS_LIST);
  ASSERT_NE(d = WaitWindow("各種リスト"), nullptr);
  Golden(d, "various_list_ja");
  Answer(d, false);
  ASSERT_TRUE(Gone("各種リスト"));
  Click(w, IDC_OBJECTIVE_SEARCH);
  ASSERT_NE(d = WaitWindow("目的別検索"), nullptr);
  Golden(d, "objective_search_packages_ja");
  ClickTab(d, 1);
  Golden(d, "objective_search_contents_ja");
  x->press_keysym("Escape");
  ASSERT_TRUE(Gone("目的別検索"));
}

TEST_F(SeekPaneOnX, TheDetailDialogsInJapanese) {
  const long p = cat->Package("午後のカフェ", "CD Audio", 3723, "日本語のメモ", "Prestige");
  const long c = cat->Content(p, "午後の紅茶", "CD Audio", 643, "A 面", "C:\\Music\\tea.wav");
  cat->Artist(c, "Saxophone", "J. Coltrane");
  StartHost(0, true);
  HWND w = SearchWindow();
  Click(w, IDC_PACKAGE_LIST);
  HWND d = WaitWindow("パッケージ一覧");
  ASSERT_NE(d, nullptr);
  Answer(d, true);
  ASSERT_TRUE(Gone("パッケージ一覧"));
  POINT row = RowPoint(w, IDC_PACKAGES, 0);
  Activate(w);
  // 表示, パッケージの詳細情報
  ASSERT_NE(d = MenuDialog(w, 0, "パッケージ情報", row, true), nullptr);
  Golden(d, "package_information_ja");
  Answer(d, true);
  ASSERT_TRUE(Gone("パッケージ情報"));
  Activate(w);
  MenuCommand(w, 2, true);  // 表示, コンテンツ表示
  Settle(w);
  row = RowPoint(w, IDC_CONTENTS, 0);
  // 表示, コンテンツの詳細情報
  ASSERT_NE(d = MenuDialog(w, 1, "コンテンツ情報", row, true), nullptr);
  Golden(d, "content_information_ja");
  Answer(d, true);
  ASSERT_TRUE(Gone("コンテンツ情報"));
}

// CD Select of a changer of 50 discs, over the port server and a simulated changer: the
// changer row's "Play..." from its context menu, a refused number, then Cancel.
class SeekPaneChangerOnX : public SeekPaneOnX {
 protected:
  void CdSelect(bool japanese) {
    const char* caption = japanese ? "CD 選択" : "CD Select";
    const char* warning_caption = japanese ? "警告" : "Warning";
    const std::string lang = japanese ? "_ja" : "_en";
    testkit::PtyPair pty;
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty.slave_path()));
    CRegistryKey key(kZentaroMaker, "Zentaro", devicelink::kSectionCdChanger);
    key.WriteString(devicelink::kValuePortHubPath,
                    (testkit::bin_dir() / "PortHub").string().c_str());
    key.WriteString(devicelink::kValueComPort, "COM2");
    HKEY h = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kova Corporation\\Zentaro\\general", 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    const DWORD on = 1;
    RegSetValueExA(h, "EnableControlTesslink", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), 4);
    RegCloseKey(h);
    testkit::BusSimulator sim(pty.master());
    testkit::ChangerSim changer('A', 50);
    sim.set_model(changer.model());
    sim.remove_device('B');
    sim.remove_device('C');

    StartHost(1, japanese);
    HWND w = SearchWindow();
    if (!japanese) Golden(w, "changer_en");
    const POINT row = RowPoint(w, IDC_DEVICES, 1, 30);
    x->click(row.x, row.y);
    // its context menu: "Play..."
    ASSERT_TRUE(testkit::choose_from_menu(*x, row.x, row.y, 3, row.x + 20, row.y + 10));
    HWND d = WaitWindow(caption);
    ASSERT_NE(d, nullptr);
    Golden(d, "cd_select" + lang);
    Activate(d);
    x->press_keysym("BackSpace");
    x->type("5");
    x->type("1");
    Answer(d, true);
    HWND warning = WaitWindow(warning_caption);
    ASSERT_NE(warning, nullptr);
    Golden(warning, "cd_select_warning" + lang);
    x->press_keysym("Return");
    ASSERT_TRUE(Gone(warning_caption, false));  // CD Select is still open
    Answer(d, false);
    ASSERT_TRUE(Gone(caption));
    StopHost();
    CRegistryKey server(kZentaroMaker, "Zentaro", devicelink::kSectionPortHub);
    DWORD hub = 0;
    server.ReadDword(devicelink::kValueHwnd, hub);
    if (hub) PostMessage(DwordToHandle(hub), WM_CLOSE, 0, 0);
    WaitFor(
        [] {
          HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, devicelink::kServerMutexName);
          if (m) CloseHandle(m);
          return m == nullptr;
        },
        5000);
    // nothing was handed to the bar
    for (const std::string& line : Log()) EXPECT_EQ(line.rfind("clipboard", 0), std::string::npos);
  }
};

TEST_F(SeekPaneChangerOnX, CdSelectOfAChanger) { CdSelect(false); }

TEST_F(SeekPaneChangerOnX, CdSelectOfAChangerInJapanese) { CdSelect(true); }

}  // namespace
