// Every window program of the suite started as a user starts it, on a desktop with a window
// manager, on an installed home: its top-level window appears on the X server with its
// caption, at the size the window layer gave it (which its template or its own layout
// makes), and a program that draws into another's window (the analyzer) or waits in the
// tray (the port server) does so.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/RegistryKey.h"
#include "install/install.h"
#include "platform/display/presenter.h"
#include "platform/media/sound_settings.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/desktop.h"
#include "testkit/home.h"

// Last: Xlib's macros (None, Status ...) would otherwise reach the headers above.
#include <X11/Xlib.h>

namespace {

namespace sound = platform::media::sound;

// The installed home every program of the table starts on: the suite's registry values,
// the UI library registered, the file types set up (else the Video CD player runs the
// playback settings first), this user an administrator (the playback settings ask), and
// the sound input simulated (the visualizer records from it).
class ProgramsOnADesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(install::install());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\FileTypes",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    if (const group* g = getgrgid(getgid())) {
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zentaro\\Users", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExA(key, "AdministratorGroup", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(g->gr_name), DWORD(strlen(g->gr_name) + 1));
      RegCloseKey(key);
    }
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    s.inputs.push_back({"Line In", 0xFFF, 2, "sine 440 0.45", ""});
    sound::write_settings(s);
  }

  testkit::TempHome home_;
  testkit::XClient x_{testkit::shared_desktop().display()};
};

// What the X server shows of our window `title`: present, mapped, the size our window layer
// gave it (asked of the program's own window across processes).
void ExpectShownAtItsSize(testkit::XClient& x, const std::string& title, int width = 0,
                          int height = 0) {
  unsigned long id = 0;
  ASSERT_TRUE(testkit::wait_until([&] { return (id = testkit::find_window(x, title)) != 0; }))
      << title << " never appeared; the windows on the desktop:\n"
      << [&] {
           std::string all;
           for (const std::string& t : testkit::window_titles(x)) all += "  " + t + "\n";
           return all;
         }();
  HWND ours = nullptr;
  ASSERT_TRUE(testkit::wait_until([&] { return (ours = FindWindowA(nullptr, title.c_str())); }))
      << title;
  RECT r;
  ASSERT_TRUE(GetWindowRect(ours, &r)) << title;
  int left, top, w, h;
  ASSERT_TRUE(x.geometry(id, &left, &top, &w, &h)) << title;
  EXPECT_EQ(w, r.right - r.left) << title;
  EXPECT_EQ(h, r.bottom - r.top) << title;
  if (width) {
    EXPECT_EQ(w, width) << title;
  }
  if (height) {
    EXPECT_EQ(h, height) << title;
  }
  platform::gdi::Surface shot;
  ASSERT_TRUE(x.screenshot(id, shot)) << title;
  std::string name = title;  // a file's name: "Backup/Restore" is no folder
  std::replace(name.begin(), name.end(), '/', ' ');
  testkit::keep_picture(shot, name);
}

TEST_F(ProgramsOnADesktop, EachWindowProgramShowsItsWindow) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* title;
    int width, height;  // 0: as the window layer made it from the template
  };
  const Case cases[] = {
      {"ClipTheater", {}, "VIDEO CD Player", 400, 0},
      {"PlaybackPrefs", {}, "AV Player Setup", 0, 0},
      {"SafeCopy", {}, "Orvex Data Backup/Restore", 0, 0},
      {"AuraTool", {}, "AuraTool", 0, 0},
      {"Auralight", {"/RNDOFF"}, "Auralight", 341, 305},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    testkit::Program program(testkit::shared_desktop().display(), c.program, c.args);
    ExpectShownAtItsSize(x_, c.title, c.width, c.height);
  }
}

// The port server starts hidden with its icon in the tray; a click on the icon shows its
// status window on the desktop (the docked icon carries the same name, so the window is
// looked for as what appears on the screen).
TEST_F(ProgramsOnADesktop, ThePortServerWaitsInTheTrayAndShowsItsWindowFromThere) {
  x_.become_tray(1100, 0);
  testkit::Program server(testkit::shared_desktop().display(), "PortHub");
  unsigned long icon = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    for (unsigned long w : x_.docked())
      if (x_.name_of(w) == "COM Port Server") icon = w;
    return icon != 0;
  })) << "the tray icon never docked";
  HWND ours = nullptr;
  ASSERT_TRUE(
      testkit::wait_until([&] { return (ours = FindWindowA(nullptr, "COM Port Server")); }));
  EXPECT_FALSE(IsWindowVisible(ours)) << "hidden until asked";
  const unsigned long root = DefaultRootWindow(static_cast<Display*>(x_.handle()));
  platform::gdi::Surface before, after;
  ASSERT_TRUE(x_.screenshot(root, before));
  int left, top, w, h;
  ASSERT_TRUE(x_.geometry(icon, &left, &top, &w, &h));
  x_.click(left + w / 2, top + h / 2);
  ASSERT_TRUE(testkit::wait_until([&] { return IsWindowVisible(ours) != FALSE; }))
      << "the click on the icon did not show the window";
  RECT r;
  ASSERT_TRUE(GetWindowRect(ours, &r));
  EXPECT_TRUE(testkit::wait_until([&] {
    return x_.screenshot(root, after) &&
           testkit::differing_pixels(before, after) > (r.right - r.left) * (r.bottom - r.top) / 2;
  })) << "the status window never reached the screen";
  testkit::keep_picture(after, "COM Port Server");
}

// The analyzer never shows a window of its own: it draws the sound's picture into the
// window the bar hands it, which is on the desktop.
TEST_F(ProgramsOnADesktop, TheAnalyzerDrawsIntoTheBarsWindow) {
  ASSERT_EQ(platform::display::start_presenter(platform::display::Backend::x11,
                                               testkit::shared_desktop().display().c_str()),
            platform::display::Backend::x11);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "AnalyzerHost";
  RegisterClass(&wc);
  HWND bar = CreateWindowEx(0, "AnalyzerHost", "Analyzer host", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                            100, 100, 320, 120, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex").WriteDword("hWnd", HandleToDword(bar));
  CRegistryKey(kZentaroMaker, "Zentaro", "Analyzer").WriteDword("BackgroundColor", 0);
  auto pump = [] {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    platform::display::presenter_sync();
  };
  unsigned long id = 0;
  ASSERT_TRUE(
      testkit::wait_until([&] { return (id = testkit::find_window(x_, "Analyzer host")) != 0; },
                          std::chrono::seconds(20), pump));
  platform::gdi::Surface before;
  ASSERT_TRUE(x_.screenshot(id, before));
  testkit::Program analyzer(testkit::shared_desktop().display(), "BandMeter",
                            {"/hWnd", std::to_string(HandleToDword(bar))});
  platform::gdi::Surface after;
  EXPECT_TRUE(testkit::wait_until(
      [&] { return x_.screenshot(id, after) && testkit::differing_pixels(before, after) > 100; },
      std::chrono::seconds(20), pump))
      << "the analyzer's picture never reached the bar's window on the desktop";
  testkit::keep_picture(after, "BandMeter in the bar's window");
  DestroyWindow(bar);
  platform::display::stop_presenter();
}

}  // namespace
