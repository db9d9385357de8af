// The bar as a user meets it: the real program started on a virtual X server with a window
// manager, its window looked at and used through the X server's own input.
// Before the X headers, whose "None" it would meet.
#include "platform/media/sound_settings.h"
#include "testkit/bus_sim.h"
#include "testkit/changer_sim.h"
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "catalogue.h"
#include "devicelink/BusFrames.h"
#include "install/install.h"
#include "orvex/OrvexNames.h"
#include "pictures.h"
#include "platform/gdi/surface.h"
#include "platform/home.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/serial.h"
#include "platform/paths.h"
#include "program.h"
#include "testkit/desktop.h"
#include "testkit/discs.h"
#include "testkit/generated_media.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/pty.h"
#include "testkit/xvfb.h"

namespace {

using namespace bartest;

// The viewable X window named `name` (the program's windows are children of the root, or
// of the window manager's frames; hidden windows of the same name are passed over).
Window FindShown(Display* dpy, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(dpy, w, &title) && title) {
    const bool match = std::string(title) == name;
    XFree(title);
    XWindowAttributes a;
    if (match && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindShown(dpy, children[i], name);
  if (children) XFree(children);
  return found;
}

class BarOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    // A desktop whose window manager runs and manages windows, as a user's does before
    // the bar is started.
    ASSERT_FALSE(testkit::shared_desktop().display().empty());
    display = testkit::shared_desktop().display();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("ZENTARO_DISPLAY", "x11", 1);
    platform::registry::set_machine_writable(true);
    ASSERT_TRUE(install::install());
    platform::registry::Key::create(HKEY_LOCAL_MACHINE,
                                    "Software\\Kova Corporation\\Zentaro\\FileTypes");
    dpy = XOpenDisplay(display.c_str());
    ASSERT_NE(dpy, nullptr);
    // A window that goes while the tree is walked (a tip, a box closing) is passed over,
    // not the end of the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    if (dpy) XCloseDisplay(dpy);
  }
  // Starts the bar as the main job does, from the install folder, and waits for its window
  // on the X server, drawn (its place must lie on the screen).
  Window StartBar(std::unique_ptr<Child>& bar, std::vector<std::string> arguments = {}) {
    const fs::path folder = install::make_context().install_native;
    bar = std::make_unique<Child>((folder / "Orvex.exe").string(), std::move(arguments), folder);
    Window w = 0;
    PumpUntil([&] {
      w = FindShown(dpy, DefaultRootWindow(dpy), "Orvex");
      return w || bar->Ended();
    });
    platform::gdi::Surface picture;
    if (w) Drawn(w, picture);
    return w;
  }
  // Waits until the window's picture has something on it and holds still; false when it
  // does not within 10 s.
  bool Drawn(Window w, platform::gdi::Surface& picture) {
    platform::gdi::Surface last;
    int same = 0;
    return PumpUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          if (!x.screenshot(w, picture) || picture.pixels.empty()) return false;
          const bool plain = std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                         [&](uint32_t p) { return p == picture.pixels[0]; });
          same = last.pixels == picture.pixels ? same + 1 : 0;
          last = picture;
          return !plain && same >= 2;
        },
        10);
  }
  // The windows under `w` (two levels: the window manager's frames and what they hold):
  // name, whether mapped, place and size.
  void ListWindows(Window w, int level, std::string& out) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (level > 1 || !XQueryTree(dpy, w, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy, children[i], &a)) continue;
      char* title = nullptr;
      std::string name = XFetchName(dpy, children[i], &title) && title ? title : "";
      if (title) XFree(title);
      if (a.map_state == IsViewable || !name.empty())
        out += std::string(" [") + std::string(level, '>') + " \"" + name + "\" " +
               (a.map_state == IsViewable ? "shown" : "unmapped") + " " + std::to_string(a.x) +
               "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
               std::to_string(a.height) + "]";
      if (a.map_state == IsViewable) ListWindows(children[i], level + 1, out);
    }
    if (children) XFree(children);
  }
  // What the desktop showed, for a failure's message.
  std::string Saw(Child& bar) {
    std::string out = "ended " + std::to_string(bar.Ended()) + ", hWnd " +
                      std::to_string(GetDword(kBarKey, orvex::kValueHwnd, 0));
    if (HWND h = BarWindow()) {
      RECT r{};
      GetWindowRect(h, &r);
      out += ", the window layer has it " + std::string(IsWindowVisible(h) ? "shown" : "hidden") +
             " at " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
             std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
    }
    out += "; windows on the X server:";
    ListWindows(DefaultRootWindow(dpy), 0, out);
    return out + "; output: " + bar.Output();
  }
  HWND BarWindow() const {
    const DWORD h = GetDword(kBarKey, orvex::kValueHwnd, 0);
    return h && IsWindow(DwordToHandle(h)) ? DwordToHandle(h) : nullptr;
  }

  std::string display;
  Display* dpy = nullptr;
  testkit::XClient x{testkit::shared_desktop().display()};
};

// The bar opens where it was left, as the full bar: 573 x 120 client pixels under its
// caption "Orvex".
TEST_F(BarOnX, TheBarShowsAtItsPlaceWithItsCaption) {
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "120:90:700:250");
  std::unique_ptr<Child> bar;
  const Window w = StartBar(bar);
  ASSERT_NE(w, 0u) << Saw(*bar);
  HWND window = BarWindow();
  ASSERT_NE(window, nullptr);
  RECT client{}, frame{};
  GetClientRect(window, &client);
  GetWindowRect(window, &frame);
  EXPECT_EQ(client.right - client.left, 573);
  EXPECT_EQ(client.bottom - client.top, 120);
  int left = 0, top = 0, width = 0, height = 0;
  // The window manager may take a moment to place it.
  PumpUntil([&] { return x.geometry(w, &left, &top, &width, &height) && left == 120 && top == 90; },
            10);
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 90);
  EXPECT_EQ(width, frame.right - frame.left);
  EXPECT_EQ(height, frame.bottom - frame.top);
  // The picture, once the first show has drawn it all.
  ASSERT_TRUE(PumpUntil([] {
    return GetDword("Software\\Kova Corporation\\Zentaro\\Orvex", "current_disc_kind", 9) != 9;
  }));
  platform::gdi::Surface picture;
  ASSERT_TRUE(Drawn(w, picture));
  testkit::expect_golden_when_drawn([&](platform::gdi::Surface& s) { return x.screenshot(w, s); },
                                    fs::path(ORVEX_GOLDENS) / "bar_full.png");
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar->Wait());
}

// A click on the caption's close box ends the bar, which saves its place.
TEST_F(BarOnX, TheCloseBoxEndsTheBar) {
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "200:150:780:310");
  std::unique_ptr<Child> bar;
  const Window w = StartBar(bar);
  ASSERT_NE(w, 0u) << Saw(*bar);
  HWND window = BarWindow();
  ASSERT_NE(window, nullptr);
  RECT frame{};
  GetWindowRect(window, &frame);
  // The close box sits at the caption's right end.
  const int cx = frame.right - 12, cy = frame.top + 12;
  x.move(cx, cy);
  x.click(cx, cy);
  ASSERT_TRUE(bar->Wait(10)) << "the bar is still open";
  EXPECT_EQ(GetDword(kBarKey, orvex::kValueHwnd), 0u);
  EXPECT_EQ(GetString(kBarKey, "position").rfind("200:150:", 0), 0u)
      << GetString(kBarKey, "position");
}

// With another window in front, a second start brings the running bar to the front.
TEST_F(BarOnX, ASecondStartBringsTheBarToTheFront) {
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "60:60:640:210");
  std::unique_ptr<Child> bar;
  const Window w = StartBar(bar);
  ASSERT_NE(w, 0u) << Saw(*bar);
  const unsigned long other = x.own_window(300, 300, 200, 100);
  x.focus(other);
  ASSERT_TRUE(PumpUntil([&] { return x.focused() == other; }, 10)) << Saw(*bar);
  Child second("Orvex", {"/Play"});
  ASSERT_TRUE(second.Wait());
  EXPECT_TRUE(PumpUntil([&] { return x.focused() == w; }, 10))
      << "the keyboard is with " << std::hex << x.focused() << " (the bar is " << w << "); "
      << Saw(*bar);
  PostMessage(BarWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar->Wait());
}

// Another window drags a list of one WAVE file onto the bar and lets go there: the bar
// plays it (its sound reaches ALSA's file device) and the drag ends as a copy.
TEST_F(BarOnX, AListDraggedFromAnotherWindowPlays) {
  const fs::path dir = testkit::make_temp_dir("orvex-drop");
  ASSERT_TRUE(testkit::make_media_file(dir, {"tone.wav", 3.0, false}));
  ASSERT_TRUE(platform::path::set_drive('M', dir));
  const fs::path played = dir / "played.raw";
  SoundToFile(played);
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "40:40:620:190");
  std::unique_ptr<Child> bar;
  const Window w = StartBar(bar);
  ASSERT_NE(w, 0u) << "ended " << bar->Ended() << " " << bar->Output();
  HWND window = BarWindow();
  ASSERT_NE(window, nullptr);

  Child peer("orvex_list_peer", {"drag", "500", "500", "M:\\tone.wav"});
  Window source = 0;
  ASSERT_TRUE(PumpUntil([&] {
    source = FindShown(dpy, DefaultRootWindow(dpy), "List Peer");
    return source != 0 || peer.Ended();
  })) << "the other window never showed";
  ASSERT_NE(source, 0u) << peer.Output();
  int sx = 0, sy = 0, sw = 0, sh = 0;
  ASSERT_TRUE(PumpUntil([&] { return x.geometry(source, &sx, &sy, &sw, &sh) && sw > 0; }, 10));
  x.move(sx + sw / 2, sy + sh / 2);
  x.press(sx + sw / 2, sy + sh / 2);
  ASSERT_TRUE(PumpUntil([&] { return x.pointer_grabbed(); }, 10))
      << "the drag did not take the mouse; the other window at " << sx << "," << sy << " " << sw
      << "x" << sh;
  RECT client{};
  GetClientRect(window, &client);
  POINT middle{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
  ClientToScreen(window, &middle);
  for (int step = 1; step <= 8; ++step) {
    x.move(sx + sw / 2 + (middle.x - sx - sw / 2) * step / 8,
           sy + sh / 2 + (middle.y - sy - sh / 2) * step / 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  x.release(middle.x, middle.y);
  ASSERT_TRUE(peer.Wait(10)) << "the drag never ended; pointer at " << middle.x << "," << middle.y;
  std::string effect;
  std::ifstream(platform::home_dir() / "list_peer.effect") >> effect;
  EXPECT_EQ(effect, "1") << "the bar did not take the drop as a copy";
  EXPECT_TRUE(PumpUntil(
      [&] {
        std::ifstream in(played, std::ios::binary);
        char c;
        while (in.get(c))
          if (c != 0) return true;
        return false;
      },
      10))
      << "the bar did not play the dropped file";
  platform::gdi::Surface picture;
  if (Drawn(w, picture) && getenv("ORVEX_SAVE_SHOTS"))
    testkit::expect_golden(picture, fs::path(getenv("ORVEX_SAVE_SHOTS")) / "bar_dropped.png");
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar->Wait());
}

// A file playing, the user presses Register: the Playlist Title dialog comes up over the
// bar with the keyboard in its title, the proposed name chosen; the name typed replaces it,
// the box unticked, Enter registers the file as a package of that name.
TEST_F(BarOnX, RegisterAsksForTheTitleOfThePlayingFile) {
  const fs::path dir = testkit::make_temp_dir("orvex-register");
  ASSERT_TRUE(testkit::make_media_file(dir, {"tone.wav", 30.0, false}));
  ASSERT_TRUE(platform::path::set_drive('M', dir));
  SoundToFile(dir / "played.raw");
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "100:80:680:240");
  std::unique_ptr<Child> bar;
  const Window w = StartBar(bar, {"/Mode:0", "M:\\tone.wav"});
  ASSERT_NE(w, 0u) << Saw(*bar);
  HWND window = BarWindow();
  ASSERT_NE(window, nullptr);
  // The Register button (its place in the full bar), usable once the file plays.
  const auto [border, caption] = InsetsOf(window);
  int wx = 0, wy = 0, ww = 0, wh = 0;
  ASSERT_TRUE(PumpUntil([&] { return x.geometry(w, &wx, &wy, &ww, &wh) && wx == 100; }, 10))
      << "the bar is at " << wx << "," << wy;
  const int bx = wx + border + 393 + 57 / 2, by = wy + caption + 96 + 20 / 2;
  const fs::path played = dir / "played.raw";
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::ifstream in(played, std::ios::binary);
        char c;
        while (in.get(c))
          if (c != 0) return true;
        return false;
      },
      10))
      << "the file never played; " << Saw(*bar);
  // The button is drawn usable: its label black, not greyed.
  platform::gdi::Surface shot;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!x.screenshot(w, shot) || shot.width < border + 450) return false;
        for (int y = caption + 98; y < caption + 114; ++y)
          for (int xx = border + 396; xx < border + 447; ++xx)
            if ((shot.at(xx, y) & 0xFFFFFF) == 0) return true;
        return false;
      },
      10))
      << "Register never looked usable; " << Saw(*bar);
  x.move(bx, by);
  x.click(bx, by);
  Window dialog = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        dialog = FindShown(dpy, DefaultRootWindow(dpy), "Playlist Title");
        return dialog != 0 && x.focused() == dialog;
      },
      10))
      << "no Playlist Title dialog with the keyboard after a click at " << bx << "," << by
      << " (focus on " << std::hex << x.focused() << ", dialog " << dialog << std::dec << "); "
      << Saw(*bar);
  platform::gdi::Surface picture;
  ASSERT_TRUE(Drawn(dialog, picture)) << Saw(*bar);
  testkit::expect_golden_when_drawn(
      [&](platform::gdi::Surface& s) { return x.screenshot(dialog, s); },
      fs::path(ORVEX_GOLDENS) / "playlist_title.png");
  int dx = 0, dy = 0, dw = 0, dh = 0;
  ASSERT_TRUE(x.geometry(dialog, &dx, &dy, &dw, &dh));
  EXPECT_GE(dx, 0);
  EXPECT_GE(dy, 0);
  x.type("evening");
  // A click on the box "Open Playlist Window" (where the picture above has it) unticks it;
  // Enter is OK.
  x.click(dx + 18, dy + 105);
  platform::gdi::Surface unticked;
  ASSERT_TRUE(PumpUntil(
      [&] {
        // The tick's black at the box's middle is gone.
        return x.screenshot(dialog, unticked) && unticked.width > 20 &&
               (unticked.pixels[static_cast<size_t>(105) * unticked.width + 18] & 0xFFFFFF) ==
                   0xFFFFFF;
      },
      10))
      << "the box is still ticked after a click at " << dx + 17 << "," << dy + 103;
  x.press_keysym("Return");
  ASSERT_TRUE(
      PumpUntil([&] { return FindShown(dpy, DefaultRootWindow(dpy), "Playlist Title") == 0; }, 10))
      << "the dialog stayed; " << Saw(*bar);
  bartest::Catalogue db(false);
  std::vector<std::string> rows;
  EXPECT_TRUE(PumpUntil(
      [&] {
        rows = db.Rows(
            "SELECT p.name, k.kind, count(o.[order]) FROM package p JOIN pkgkind k ON "
            "k.[package kind ID] = p.[package kind ID] JOIN [order] o ON o.[package ID] = "
            "p.[package ID] WHERE p.name = 'evening' GROUP BY p.[package ID]");
        return !rows.empty();
      },
      10));
  std::string packages;
  for (const std::string& row : db.Rows("SELECT name FROM package")) packages += " [" + row + "]";
  EXPECT_EQ(rows, std::vector<std::string>{"evening|My Select|1"})
      << "packages:" << packages << "; " << Saw(*bar);
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar->Wait());
}

// A package with its own picture loaded: a click on the bar's jacket opens the jacket
// window (the package's name as its caption, 220 wide for a 150 x 150 picture); a right
// click in it offers the zoom menu, whose "200%" makes it twice as large; a second click on
// the bar's jacket hides it.
TEST_F(BarOnX, TheJacketWindowOpensFromTheBarsJacket) {
  const fs::path dir = testkit::make_temp_dir("orvex-jacket");
  ASSERT_TRUE(testkit::make_media_file(dir, {"tone.wav", 3.0, false}));
  bartest::Picture(dir / "cover.bmp", 150, 150, 0x40A040);
  ASSERT_TRUE(platform::path::set_drive('M', dir));
  long id = 0;
  {
    bartest::Catalogue db(false);
    id = db.Package("Green Album");
    db.Content(id, {"Tone", "WAVE", 3.0, "M:\\tone.wav"});
    db.Thumbnail(id, "M:\\cover.bmp", false);
  }
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "60:60:640:210");
  std::unique_ptr<Child> bar;
  const Window w = StartBar(bar, {"/Package:" + std::to_string(id), "/Mode:15"});
  ASSERT_NE(w, 0u) << Saw(*bar);
  HWND window = BarWindow();
  ASSERT_NE(window, nullptr);
  const auto [border, caption] = InsetsOf(window);
  int wx = 0, wy = 0, ww = 0, wh = 0;
  ASSERT_TRUE(PumpUntil([&] { return x.geometry(w, &wx, &wy, &ww, &wh) && wx == 60; }, 10))
      << "the bar is at " << wx << "," << wy;
  // The jacket (its place in the full bar) shows the package's green picture.
  const int jx = border + 9 + 23, jy = caption + 8 + 23;
  platform::gdi::Surface shot;
  ASSERT_TRUE(PumpUntil(
      [&] {
        return x.screenshot(w, shot) && shot.width > jx && shot.height > jy &&
               (shot.at(jx + 10, jy - 10) & 0xFFFFFF) == 0x40A040;
      },
      10))
      << "the bar's jacket is not the package's picture (at " << jx + 10 << "," << jy - 10 << ": "
      << std::hex << (shot.pixels.empty() ? 0 : shot.at(jx + 10, jy - 10)) << std::dec << "); "
      << Saw(*bar);
  x.move(wx + jx, wy + jy);
  x.click(wx + jx, wy + jy);
  Window jacket = 0;
  ASSERT_TRUE(PumpUntil(
      [&] { return (jacket = FindShown(dpy, DefaultRootWindow(dpy), "Green Album")) != 0; }, 10))
      << "no jacket window after a click at " << wx + jx << "," << wy + jy << "; " << Saw(*bar);
  platform::gdi::Surface picture;
  ASSERT_TRUE(Drawn(jacket, picture)) << Saw(*bar);
  testkit::expect_golden_when_drawn(
      [&](platform::gdi::Surface& s) { return x.screenshot(jacket, s); },
      fs::path(ORVEX_GOLDENS) / "jacket_window.png");
  int ax = 0, ay = 0, aw = 0, ah = 0;
  ASSERT_TRUE(x.geometry(jacket, &ax, &ay, &aw, &ah));
  EXPECT_EQ(aw, 220);

  // The zoom menu under a right click; "200%" is its fifth entry.
  const int mx = ax + aw / 2, my = ay + ah / 2;
  x.move(mx, my);
  x.click(mx, my, 3);
  std::vector<unsigned long> menus;
  platform::gdi::Surface menu_shot, last;
  int same = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        menus = testkit::popup_windows(x);
        if (menus.empty() || !x.screenshot(menus.back(), menu_shot)) return false;
        same = last.pixels == menu_shot.pixels && !menu_shot.pixels.empty() ? same + 1 : 0;
        last = menu_shot;
        return same >= 2;
      },
      10))
      << "no zoom menu after a right click at " << mx << "," << my << "; " << Saw(*bar);
  testkit::keep_picture(menu_shot, "jacket_menu");
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x.geometry(menus.back(), &px, &py, &pw, &ph));
  const int entry = ph / 7;
  x.move(px + pw / 2, py + entry * 4 + entry / 2);
  x.click(px + pw / 2, py + entry * 4 + entry / 2);
  EXPECT_TRUE(PumpUntil([&] { return x.geometry(jacket, &ax, &ay, &aw, &ah) && aw == 320; }, 10))
      << "the window is " << aw << " wide after 200%";

  x.move(wx + jx, wy + jy);
  x.click(wx + jx, wy + jy);
  EXPECT_TRUE(PumpUntil([&] { return !x.viewable(jacket); }, 10))
      << "the jacket window stayed; " << Saw(*bar);
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar->Wait());
}

// As a new user: an audio CD put into D: with the disc program, the bar started. The disc
// is new to the bar, so it asks under which title to keep it (the user says no with
// Escape); PLAY then plays its first track.
TEST_F(BarOnX, ACdPutInWithTheDiscProgramPlays) {
  const fs::path dir = testkit::make_temp_dir("orvex-cd");
  const fs::path image = testkit::cd_image(dir / "image", {4.0, 4.0});
  Child disc("zentaro-disc", {"insert", "D", (image / "disc.cue").string()});
  ASSERT_TRUE(disc.Wait());
  ASSERT_EQ(disc.Exit(), 0) << disc.Output();
  const fs::path played = dir / "played.raw";
  SoundToFile(played);
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "80:70:660:230");
  std::unique_ptr<Child> bar;
  const fs::path folder = install::make_context().install_native;
  bar =
      std::make_unique<Child>((folder / "Orvex.exe").string(), std::vector<std::string>{}, folder);
  Window dialog = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        dialog = FindShown(dpy, DefaultRootWindow(dpy), "Playlist Title");
        return (dialog != 0 && x.focused() == dialog) || bar->Ended();
      },
      10))
      << "the bar did not ask for the new disc's title (focus on " << std::hex << x.focused()
      << ", dialog " << dialog << std::dec << "); " << Saw(*bar);
  ASSERT_NE(dialog, 0u) << Saw(*bar);
  platform::gdi::Surface asked;
  ASSERT_TRUE(Drawn(dialog, asked)) << Saw(*bar);
  testkit::keep_picture(asked, "new_disc_title");
  x.press_keysym("Escape");
  ASSERT_TRUE(
      PumpUntil([&] { return FindShown(dpy, DefaultRootWindow(dpy), "Playlist Title") == 0; }, 10))
      << "Escape did not close the dialog; " << Saw(*bar);
  // The keyboard back with the bar.
  Window w = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        w = FindShown(dpy, DefaultRootWindow(dpy), "Orvex");
        return w != 0 && x.focused() == w;
      },
      10))
      << "the bar did not get the keyboard back (focus on " << std::hex << x.focused() << ", bar "
      << w << std::dec << "); " << Saw(*bar);
  HWND window = BarWindow();
  ASSERT_NE(window, nullptr);
  const auto [border, caption] = InsetsOf(window);
  int wx = 0, wy = 0, ww = 0, wh = 0;
  ASSERT_TRUE(PumpUntil([&] { return x.geometry(w, &wx, &wy, &ww, &wh) && wx == 80; }, 10))
      << "the bar is at " << wx << "," << wy;
  // PLAY (its place in the full bar), once it is drawn usable: its label black.
  platform::gdi::Surface shot;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!x.screenshot(w, shot) || shot.width < border + 95) return false;
        for (int y = caption + 67; y < caption + 83; ++y)
          for (int xx = border + 47; xx < border + 93; ++xx)
            if ((shot.at(xx, y) & 0xFFFFFF) == 0) return true;
        return false;
      },
      10))
      << "PLAY never looked usable; " << Saw(*bar);
  const int px = wx + border + 45 + 25, py = wy + caption + 65 + 10;
  x.move(px, py);
  x.click(px, py);
  EXPECT_TRUE(PumpUntil(
      [&] {
        std::ifstream in(played, std::ios::binary);
        char c;
        while (in.get(c))
          if (c != 0) return true;
        return false;
      },
      10))
      << "the disc did not play after a click on PLAY at " << px << "," << py << "; " << Saw(*bar);
  if (x.screenshot(w, shot)) testkit::keep_picture(shot, "new_disc_played");
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar->Wait());
}

// Play CD in External Device: the Select External Player dialog opens under the bar with
// the changers that answered; the user picks CD2 and presses Enter, and the changer plays
// its first disc. Escape in the dialog gives the recording lock back.
TEST_F(BarOnX, TheUserPicksAChangerDiscInTheSelectExternalPlayerDialog) {
  testkit::PtyPair pty;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty.slave_path()));
  const std::string changers =
      std::string("Software\\Kova Corporation\\Zentaro\\") + devicelink::kSectionCdChanger;
  SetString(HKEY_CURRENT_USER, changers, devicelink::kValuePortHubPath,
            (testkit::bin_dir() / "PortHub").string());
  SetString(HKEY_CURRENT_USER, changers, devicelink::kValueComPort, "COM2");
  testkit::BusSimulator sim(pty.master());
  testkit::ChangerSim a('A', 100), b('B', 200);
  sim.remove_device('C');
  sim.set_model(a.model());
  sim.set_model(b.model());
  testkit::SimDisc disc;
  const uint8_t toc[5] = {1, 2, 7, 0, 0};
  std::copy(std::begin(toc), std::end(toc), disc.toc);
  disc.tracks = {{3, 30}, {3, 30}};
  disc.title = "Slot One";
  b.insert(1, disc);
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "0:0:573:150");
  // (A disc loaded is registered only when the settings ask for it.)
  SetDword(HKEY_CURRENT_USER, kBarKey, "AutoRegMusicCD", 0);
  std::unique_ptr<Child> bar;
  const Window w = StartBar(bar);
  ASSERT_NE(w, 0u) << Saw(*bar);
  HWND window = BarWindow();
  ASSERT_NE(window, nullptr);
  auto open = [&](Window* dialog) {
    PostMessage(window, WM_COMMAND, 32814, 0);
    return PumpUntil(
        [&] {
          *dialog = FindShown(dpy, DefaultRootWindow(dpy), "Select External Player");
          return *dialog != 0 && x.focused() == *dialog;
        },
        10);
  };
  Window dialog = 0;
  ASSERT_TRUE(open(&dialog)) << "no Select External Player dialog with the keyboard (focus on "
                             << std::hex << x.focused() << ", dialog " << dialog << std::dec
                             << "); " << Saw(*bar);
  platform::gdi::Surface picture;
  ASSERT_TRUE(Drawn(dialog, picture)) << Saw(*bar);
  testkit::expect_golden_when_drawn(
      [&](platform::gdi::Surface& s) { return x.screenshot(dialog, s); },
      fs::path(ORVEX_GOLDENS) / "select_external_player.png");
  int dx = 0, dy = 0, dw = 0, dh = 0;
  ASSERT_TRUE(x.geometry(dialog, &dx, &dy, &dw, &dh));
  int bx = 0, by = 0, bw = 0, bh = 0;
  ASSERT_TRUE(x.geometry(w, &bx, &by, &bw, &bh));
  EXPECT_GE(dy, by + bh - 4) << "the dialog opens under the bar";
  // CD2 (its place in the picture above), once the dialog shows it chosen, and Enter.
  auto changes = [&](const platform::gdi::Surface& before, platform::gdi::Surface& now) {
    platform::gdi::Surface last;
    int same = 0;
    return PumpUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          if (!x.screenshot(dialog, now) || now.pixels == before.pixels) return false;
          same = last.pixels == now.pixels ? same + 1 : 0;
          last = now;
          return same >= 2;
        },
        10);
  };
  platform::gdi::Surface chosen;
  x.move(dx + 92, dy + 56);
  x.click(dx + 92, dy + 56);
  ASSERT_TRUE(changes(picture, chosen)) << "CD2 never looked chosen; " << Saw(*bar);
  ASSERT_EQ(x.focused(), dialog) << Saw(*bar);
  x.press_keysym("Return");
  ASSERT_TRUE(PumpUntil(
      [&] { return FindShown(dpy, DefaultRootWindow(dpy), "Select External Player") == 0; }, 10))
      << "the dialog stayed; " << Saw(*bar);
  EXPECT_TRUE(
      PumpUntil([&] { return b.mode() == testkit::ChangerSim::Mode::Play && b.disc() == 1; }, 20))
      << "changer 2 is at disc " << b.disc() << " in mode " << static_cast<int>(b.mode()) << "; "
      << Saw(*bar);
  // Escape closes the dialog; the recording lock is free again.
  ASSERT_TRUE(open(&dialog)) << Saw(*bar);
  x.press_keysym("Escape");
  ASSERT_TRUE(PumpUntil(
      [&] { return FindShown(dpy, DefaultRootWindow(dpy), "Select External Player") == 0; }, 10))
      << "Escape left the dialog; " << Saw(*bar);
  EXPECT_TRUE(PumpUntil(
      [&] {
        HANDLE lock = OpenMutexA(SYNCHRONIZE, FALSE, "OrvexCannotShiftToRecMode");
        if (lock) CloseHandle(lock);
        return lock == nullptr;
      },
      10))
      << "the recording lock is still held";
  PostMessage(window, WM_CLOSE, 0, 0);
  std::string frames;
  for (const auto& f : sim.received()) frames += " " + testkit::to_hex(f.bytes);
  ASSERT_TRUE(bar->Wait()) << Saw(*bar) << "; the bus took" << frames;
}

// In Japanese the Select External Player dialog shows its Japanese words whole, with the
// changers that answered; Escape closes it.
TEST_F(BarOnX, TheSelectExternalPlayerDialogInJapanese) {
  testkit::PtyPair pty;
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty.slave_path()));
  const std::string changers =
      std::string("Software\\Kova Corporation\\Zentaro\\") + devicelink::kSectionCdChanger;
  SetString(HKEY_CURRENT_USER, changers, devicelink::kValuePortHubPath,
            (testkit::bin_dir() / "PortHub").string());
  SetString(HKEY_CURRENT_USER, changers, devicelink::kValueComPort, "COM2");
  testkit::BusSimulator sim(pty.master());
  testkit::ChangerSim a('A', 100), b('B', 200);
  sim.remove_device('C');
  sim.set_model(a.model());
  sim.set_model(b.model());
  SetString(HKEY_CURRENT_USER, kBarKey, "position", "0:0:573:150");
  SetDword(HKEY_CURRENT_USER, kBarKey, "AutoRegMusicCD", 0);
  struct Japanese {
    Japanese() { setenv("LANG", "ja_JP.UTF-8", 1); }
    ~Japanese() { unsetenv("LANG"); }
  } japanese;
  std::unique_ptr<Child> bar;
  const Window w = StartBar(bar);
  ASSERT_NE(w, 0u) << Saw(*bar);
  HWND window = BarWindow();
  ASSERT_NE(window, nullptr);
  const char* caption = "外部プレーヤーの選択";
  PostMessage(window, WM_COMMAND, 32814, 0);
  Window dialog = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        dialog = FindShown(dpy, DefaultRootWindow(dpy), caption);
        return dialog != 0 && x.focused() == dialog;
      },
      10))
      << "no Japanese Select External Player dialog with the keyboard (focus on " << std::hex
      << x.focused() << ", dialog " << dialog << std::dec << "); " << Saw(*bar);
  testkit::expect_golden_when_drawn(
      [&](platform::gdi::Surface& s) { return x.screenshot(dialog, s); },
      fs::path(ORVEX_GOLDENS) / "select_external_player_ja.png");
  x.press_keysym("Escape");
  ASSERT_TRUE(PumpUntil([&] { return FindShown(dpy, DefaultRootWindow(dpy), caption) == 0; }, 10))
      << "Escape left the dialog; " << Saw(*bar);
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(bar->Wait()) << Saw(*bar);
}

}  // namespace
