// The Video CD player as a user starts it on a desktop with a window manager, on a home the
// installation step has just laid out. Its first start runs AV Player Setup (its installed
// path has blanks and no quotes); once the setup is confirmed, the next start shows the
// player's window on the screen with its caption, drawn. Dragged larger by its grip, the
// player takes its controls along to its new bottom edge; minimised by its caption's box and
// brought back from a taskbar, it shows as before (not the icon it drew while minimised).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/registry.h"
#include "testkit/desktop.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/xvfb.h"
#include "vcd_disc.h"

// Last: Xlib's macros (None, Status ...) would otherwise reach the headers above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// The window's picture once it is drawn: two looks in a row alike, with more than a few
// colours (a window not painted yet is one colour).
bool drawn(testkit::XClient& x, unsigned long xid, platform::gdi::Surface& shot) {
  platform::gdi::Surface last;
  return testkit::wait_until(
      [&] {
        if (!x.screenshot(xid, shot)) return false;
        const bool same = testkit::differing_pixels(last, shot) == 0;
        last = shot;
        std::set<uint32_t> colours;
        for (uint32_t p : shot.pixels)
          if (colours.insert(p & 0xFFFFFF).second && colours.size() > 3) break;
        return same && colours.size() > 3;
      },
      std::chrono::seconds(10));
}

std::string where(testkit::XClient& x, unsigned long xid) {
  int left = 0, top = 0, w = 0, h = 0;
  if (!x.geometry(xid, &left, &top, &w, &h)) return "not on the server";
  return "at (" + std::to_string(left) + "," + std::to_string(top) + ") " + std::to_string(w) +
         "x" + std::to_string(h) + (x.focused() == xid ? ", with the keyboard" : "");
}

// Each test on a home of its own, laid out by the installation step as a user's is.
class PlayerOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display.empty());
    testkit::Program install(display, "zentaro-install");
    int status = -1;
    ASSERT_TRUE(install.ended(60000, &status));
    ASSERT_EQ(status, 0);
  }
  // The player started as a user starts it once its file types were set up (no setup on
  // this start): its window on the desktop, drawn as it came up (`shot`); 0 when it did not.
  unsigned long StartPlayer(platform::gdi::Surface& shot) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\FileTypes",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    player_.emplace(display, "ClipTheater");
    unsigned long window = 0;
    if (!testkit::wait_until(
            [&] { return (window = testkit::find_window(x, "VIDEO CD Player")) != 0; })) {
      ADD_FAILURE() << "no player window; " << ::testing::PrintToString(testkit::window_titles(x));
      return 0;
    }
    if (!drawn(x, window, shot)) {
      ADD_FAILURE() << "the player is not drawn; " << where(x, window);
      return 0;
    }
    return window;
  }
  testkit::TempHome home_;
  const std::string display = testkit::shared_desktop().display();
  testkit::XClient x{display};
  std::optional<testkit::Program> player_;  // (ends with the test)
};

TEST_F(PlayerOnDesktop, TheFirstStartRunsTheSetupThenThePlayerShows) {
  const fs::path home = home_.path();
  // the setup's desktop entries and start-up shortcut stay in the test's home
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + (home / "xdg-data").string(),
                                        "XDG_CONFIG_HOME=" + (home / "xdg-config").string(),
                                        "XDG_DESKTOP_DIR=" + (home / "desktop").string()};
  unsigned long setup = 0;
  // (kept to the test's end: the setup it started, and what that starts, go with it)
  testkit::Program first(display, "ClipTheater", {}, env);
  ASSERT_TRUE(testkit::wait_until([&] {
    return (setup = testkit::find_window(x, "AV Player Setup")) != 0;
  })) << ::testing::PrintToString(testkit::window_titles(x));
  EXPECT_TRUE(first.ended(10000));  // the player itself ends at once
  platform::gdi::Surface shot;
  EXPECT_TRUE(drawn(x, setup, shot)) << "the setup is not drawn; " << where(x, setup);
  testkit::keep_picture(shot, "playbackprefs_first_run");
  int sx = 0, sy = 0, sw = 0, sh = 0;
  ASSERT_TRUE(x.geometry(setup, &sx, &sy, &sw, &sh));
  EXPECT_TRUE(sx >= 0 && sy >= 0) << where(x, setup);
  // OK (once the setup has the keyboard): the setup writes the file types and ends
  ASSERT_TRUE(testkit::wait_until([&] { return x.focused() == setup; }, std::chrono::seconds(10)))
      << "the setup never had the keyboard; " << where(x, setup);
  x.press_keysym("Return");
  ASSERT_TRUE(testkit::wait_until([&] { return testkit::find_window(x, "AV Player Setup") == 0; }))
      << "the setup stays; " << where(x, setup);

  testkit::Program player(display, "ClipTheater", {}, env);
  unsigned long window = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    return (window = testkit::find_window(x, "VIDEO CD Player")) != 0;
  })) << ::testing::PrintToString(testkit::window_titles(x));
  EXPECT_TRUE(drawn(x, window, shot)) << "the player is not drawn; " << where(x, window);
  testkit::keep_picture(shot, "cliptheater_first_window");
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x.geometry(window, &px, &py, &pw, &ph));
  EXPECT_TRUE(px >= 0 && py >= 0 && px + pw <= 1280 && py + ph <= 1024 && pw > 200)
      << "the player lies " << where(x, window) << " on a 1280x1024 screen";
}

// The pixels of a band of a picture, `rows` high from `bottom` up and `width` wide, for
// comparing what lies along a window's bottom edge before and after a resize.
std::vector<uint32_t> band(const platform::gdi::Surface& p, int bottom, int rows, int width) {
  std::vector<uint32_t> out;
  for (int y = bottom - rows; y < bottom; ++y)
    for (int x = 0; x < width; ++x) out.push_back(p.at(x, y) & 0xFFFFFF);
  return out;
}

// How many pixels of two bands differ; the first that does, as "(x,y from the bottom)".
long band_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int rows,
                     int width, std::string* first = nullptr) {
  if (a.size() != b.size()) return -1;
  long n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && n++ == 0 && first)
      *first = "(" + std::to_string(i % width) + "," + std::to_string(rows - i / width) +
               " from the bottom: 0x" + std::to_string(a[i]) + " was, 0x" + std::to_string(b[i]) +
               ")";
  return n;
}

TEST_F(PlayerOnDesktop, DraggedLargerByItsGripThePlayerTakesItsControlsToItsNewEdge) {
  platform::gdi::Surface before, after;
  const unsigned long window = StartPlayer(before);
  ASSERT_NE(window, 0u);
  testkit::keep_picture(before, "cliptheater_before_resize");
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x.geometry(window, &px, &py, &pw, &ph));

  // the grip in the bottom right corner, dragged 120 right and 90 down
  const int gx = px + pw - 4, gy = py + ph - 4;
  x.press(gx, gy);
  for (int step = 1; step <= 6; ++step) x.move(gx + 20 * step, gy + 15 * step);
  x.release(gx + 120, gy + 90);
  int nx = 0, ny = 0, nw = 0, nh = 0;
  ASSERT_TRUE(testkit::wait_until(
      [&] { return x.geometry(window, &nx, &ny, &nw, &nh) && nw == pw + 120 && nh == ph + 90; },
      std::chrono::seconds(10)))
      << "the player is " << where(x, window) << " after the drag; it was " << pw << "x" << ph;

  // The row of controls along the bottom edge is drawn as before, at the new bottom; where it
  // was, the picture's area now lies (no control is left drawn there).
  const int rows = 110, width = 380;  // the grip in the corner left out
  const std::vector<uint32_t> was = band(before, ph, rows, width);
  long moved = -1, stale = -1;
  std::string first;
  EXPECT_TRUE(testkit::wait_until(
      [&] {
        if (!drawn(x, window, after) || after.width != nw || after.height != nh) return false;
        moved = band_difference(was, band(after, nh, rows, width), rows, width, &first);
        stale = band_difference(was, band(after, ph, rows, width), rows, width);
        return moved == 0 && stale > rows * width / 4;
      },
      std::chrono::seconds(10)))
      << moved << " pixels of the bottom band differ from before, first " << first << "; " << stale
      << " differ at the band's old place; the player " << where(x, window);
  testkit::keep_picture(after, "cliptheater_after_resize");
}

// What a taskbar sends when its button of a minimised window is clicked: the window manager
// maps it again and gives it the keyboard.
void restore_from_taskbar(testkit::XClient& x, unsigned long window) {
  auto* d = static_cast<Display*>(x.handle());
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager or taskbar
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
}

// The window manager's word on a window (its WM_STATE), for a failure's message.
std::string wm_state(testkit::XClient& x, unsigned long window) {
  auto* d = static_cast<Display*>(x.handle());
  const Atom state = XInternAtom(d, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::string said = "no WM_STATE";
  if (XGetWindowProperty(d, window, state, 0, 2, False, state, &type, &format, &count, &left,
                         &data) == Success &&
      data && count > 0 && format == 32) {
    const long v = reinterpret_cast<long*>(data)[0];
    said = v == 0 ? "withdrawn" : v == 1 ? "normal" : v == 3 ? "iconic" : std::to_string(v);
  }
  if (data) XFree(data);
  return "WM_STATE " + said;
}

bool mapped(testkit::XClient& x, unsigned long window) {
  XWindowAttributes a;
  return XGetWindowAttributes(static_cast<Display*>(x.handle()), window, &a) &&
         a.map_state == IsViewable;
}

TEST_F(PlayerOnDesktop, MinimisedByItsBoxAndRestoredFromTheTaskbarThePlayerShowsAsBefore) {
  platform::gdi::Surface before, after;
  const unsigned long window = StartPlayer(before);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(testkit::wait_until([&] { return x.focused() == window; }, std::chrono::seconds(10)))
      << "the player never had the keyboard; " << where(x, window);
  ASSERT_TRUE(drawn(x, window, before));
  testkit::keep_picture(before, "cliptheater_before_minimise");
  // the row of transport buttons shows drawn marks (stop, play, pause, previous, next,
  // rewind, fast forward), greyed with no disc, as the golden has them
  testkit::expect_golden_when_drawn(
      [&](platform::gdi::Surface& row) {
        platform::gdi::Surface whole;
        if (!x.screenshot(window, whole) || whole.height < 40 || whole.width < 220) return false;
        row.width = 220;
        row.height = 24;
        row.pixels.clear();
        for (int y = whole.height - 38; y < whole.height - 14; ++y)
          for (int xx = 0; xx < 220; ++xx) row.pixels.push_back(whole.at(xx, y));
        return true;
      },
      std::filesystem::path(CLIPTHEATER_GOLDENS) / "desktop_transport_row.png");
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x.geometry(window, &px, &py, &pw, &ph));
  // the minimise box, left of the maximise and close boxes at the caption's right
  x.click(px + pw - 50, py + 13);
  ASSERT_TRUE(testkit::wait_until([&] { return !mapped(x, window); }, std::chrono::seconds(10)))
      << "the player stays on the screen after a click on its minimise box; " << where(x, window);
  restore_from_taskbar(x, window);
  ASSERT_TRUE(testkit::wait_until([&] { return mapped(x, window); }, std::chrono::seconds(10)))
      << "the player did not come back from the taskbar: " << wm_state(x, window) << ", "
      << where(x, window) << "; windows " << ::testing::PrintToString(testkit::window_titles(x));
  long differ = -1;
  EXPECT_TRUE(testkit::wait_until(
      [&] {
        return drawn(x, window, after) && (differ = testkit::differing_pixels(before, after)) == 0;
      },
      std::chrono::seconds(10)))
      << differ << " pixels differ from the player before it was minimised; " << where(x, window);
  testkit::keep_picture(after, "cliptheater_after_restore");
}

TEST_F(PlayerOnDesktop, TheDriveDialogOffersAVideoCdFolderMadeADrive) {
  // the file types were set up before (no setup on this start); a Video CD copied to a
  // folder is drive V:
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\FileTypes", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const fs::path disc = home_.path() / "copied disc";
  vcdtest::write_disc(disc, {}, {vcdtest::entry_at(2, 0)});
  ASSERT_TRUE(platform::path::set_drive('V', disc));

  testkit::Program player(display, "ClipTheater");
  unsigned long window = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    return (window = testkit::find_window(x, "VIDEO CD Player")) != 0;
  })) << ::testing::PrintToString(testkit::window_titles(x));
  platform::gdi::Surface shot;
  EXPECT_TRUE(drawn(x, window, shot)) << "the player is not drawn; " << where(x, window);
  ASSERT_TRUE(testkit::wait_until([&] { return x.focused() == window; }, std::chrono::seconds(10)))
      << "the player never had the keyboard; " << where(x, window);

  // the context menu over the picture, and its drive item by its access key once the menu is
  // drawn (its loop then has the keyboard); a right click that opened nothing is repeated, as
  // a person repeats it
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x.geometry(window, &px, &py, &pw, &ph));
  unsigned long menu = 0;
  for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
    const std::vector<unsigned long> shown = testkit::popup_windows(x);
    x.click(px + pw / 2, py + ph / 3, 3);
    testkit::wait_until([&] {
      for (unsigned long p : testkit::popup_windows(x))
        if (std::find(shown.begin(), shown.end(), p) == shown.end()) menu = p;
      return menu != 0;
    });
  }
  ASSERT_NE(menu, 0u) << "no menu after three right clicks; the player " << where(x, window);
  EXPECT_TRUE(drawn(x, menu, shot)) << "the menu is not drawn; " << where(x, menu);
  x.press_keysym("d");
  unsigned long dialog = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    return (dialog = testkit::find_window(x, "VIDEO CD drive settings")) != 0;
  })) << "no drive dialog after 'd' in the menu (menu "
      << (mapped(x, menu) ? "still open" : "gone") << "); windows "
      << ::testing::PrintToString(testkit::window_titles(x));
  EXPECT_TRUE(drawn(x, dialog, shot)) << "the dialog is not drawn; " << where(x, dialog);
  ASSERT_TRUE(testkit::wait_until([&] { return x.focused() == dialog; }, std::chrono::seconds(10)))
      << "the dialog never had the keyboard; " << where(x, dialog);
  // the list opened (a drop-down the screen did not show before), its last drive chosen, OK
  const std::vector<unsigned long> before = testkit::popup_windows(x);
  unsigned long list = 0;
  x.press_keysym("F4");
  ASSERT_TRUE(testkit::wait_until(
      [&] {
        for (unsigned long p : testkit::popup_windows(x))
          if (std::find(before.begin(), before.end(), p) == before.end()) list = p;
        return list != 0;
      },
      std::chrono::seconds(10)))
      << "the drive list did not open; " << before.size() << " popups were there before";
  {
    // kept for the log once two looks agree (a list of few colours: not drawn())
    platform::gdi::Surface last;
    if (testkit::wait_until([&] {
          const bool same = x.screenshot(list, shot) && !last.pixels.empty() &&
                            testkit::differing_pixels(last, shot) == 0;
          last = shot;
          return same;
        }))
      testkit::keep_picture(shot, "cliptheater_drive_list");
  }
  x.press_keysym("End");
  x.press_keysym("Return");
  ASSERT_TRUE(testkit::wait_until([&] { return !mapped(x, list); }, std::chrono::seconds(10)))
      << "the drive list stays open after End, Return: " << where(x, list);
  x.press_keysym("Return");
  // the player keeps the drive the user chose
  std::string drive;
  EXPECT_TRUE(testkit::wait_until([&] {
    HKEY k = nullptr;
    char value[64] = {};
    DWORD size = sizeof value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\VIDEO CD", 0,
                      KEY_READ, &k) != ERROR_SUCCESS)
      return false;
    const bool read = RegQueryValueExA(k, "cdrom_drive", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    RegCloseKey(k);
    drive = read ? value : "";
    return drive == "V:";
  })) << "the drive kept is \""
      << drive << "\"; windows " << ::testing::PrintToString(testkit::window_titles(x));
}

}  // namespace
