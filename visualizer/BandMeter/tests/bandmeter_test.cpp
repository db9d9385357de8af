// The analyzer as the bar runs it: a stand-in bar (this test) publishes its window and a
// panel, starts the real program on the simulated sound input and reads back what it drew.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BandMeterDlg.h"
#include "common/IconSheet.h"
#include "common/RegistryKey.h"
#include "platform/com/com.h"
#include "platform/com/server.h"
#include "platform/gdi.h"
#include "platform/kernel/process.h"
#include "platform/media/sound_settings.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "uilibrary/calls.h"

namespace {

namespace sound = platform::media::sound;
using bandmeter::messages;

constexpr uint32_t kOrange = 0xFF9000, kGreen = 0x00FF00, kCapColour = 0xFF4800, kUnlit = 0x7F5A00;

// Polls (real time, 10 s at most) until `done` holds.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

CRegistryKey Section(const char* name) { return CRegistryKey(kZentaroMaker, kZentaroFamily, name); }

DWORD ReadAnalyzer(const char* name) {
  DWORD v = 0xDEAD;
  Section("Analyzer").ReadDword(name, v);
  return v;
}

class Bar : public testing::Test {
 protected:
  Bar() {
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "BandMeterTestBar";
      wc.hbrBackground = CreateSolidBrush(RGB(0x20, 0x30, 0x40));
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    // A sine at bin 20 of the analyzer's transform.
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    s.inputs.push_back({"Line In", 0xFFF, 2, "sine 3445.3125 0.45", ""});
    sound::write_settings(s);
    bar_ = CreateWindowEx(0, "BandMeterTestBar", "bar", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr,
                          nullptr);
    panel_ = make_panel();
  }
  ~Bar() override {
    for (auto& p : started_)
      if (!p->wait(0)) kill(p->pid(), SIGKILL), p->wait(INFINITE);
    DestroyWindow(panel_);
    DestroyWindow(bar_);
  }

  HWND make_panel() {
    HWND p = CreateWindowEx(0, "BandMeterTestBar", "", WS_POPUP | WS_VISIBLE, 0, 200, 280, 72,
                            nullptr, nullptr, nullptr);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    return p;
  }
  void publish_bar() { Section("Orvex").WriteDword("hWnd", HandleToDword(bar_)); }

  std::shared_ptr<platform::kernel::Process> start(HWND target) {
    platform::kernel::LaunchRequest req;
    req.program = (testkit::bin_dir() / "BandMeter").string();
    req.args = {req.program, "/hWnd", std::to_string(HandleToDword(target))};
    auto p = platform::kernel::start_process(req);
    started_.push_back(p);
    return p;
  }
  static bool ended(platform::kernel::Process& p) {
    return eventually([&] { return p.wait(0); });
  }

  // The next of the bar's messages `msg`, once it has come.
  std::optional<MSG> next(UINT msg) {
    MSG m;
    if (eventually([&] { return PeekMessage(&m, bar_, msg, msg, PM_REMOVE) != 0; })) return m;
    return std::nullopt;
  }
  bool waiting(UINT msg) {
    MSG m;
    return PeekMessage(&m, bar_, msg, msg, PM_NOREMOVE) != 0;
  }

  // How many pixels of the panel show `colour` now.
  int pixels_of(HWND panel, uint32_t colour) {
    platform::gdi::Surface s;
    if (!platform::ui::capture_window(panel, s)) return -1;
    int n = 0;
    for (uint32_t p : s.pixels) n += (p & 0xFFFFFF) == colour;
    return n;
  }
  // Paints the panel over with its own colour (as the bar would before the analyzer draws).
  void wipe(HWND panel) {
    HDC dc = GetWindowDC(panel);
    HBRUSH b = CreateSolidBrush(RGB(0x20, 0x30, 0x40));
    RECT r{0, 0, 280, 72};
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(panel, dc);
  }

  testkit::TempHome home_;
  HWND bar_ = nullptr;
  HWND panel_ = nullptr;
  std::vector<std::shared_ptr<platform::kernel::Process>> started_;
};

TEST_F(Bar, TheAnalyzerDrawsIntoTheBarsPanelUntilTheBarClosesIt) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string()),
            S_OK);
  CoUninitialize();
  publish_bar();
  auto analyzer = start(panel_);

  // Ready: its window comes to the bar and stands in its settings.
  auto ready = next(messages().hwnd);
  ASSERT_TRUE(ready);
  const HWND dlg = DwordToHandle(static_cast<DWORD>(ready->wParam));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(ready->lParam, 0);
  EXPECT_EQ(ReadAnalyzer("hWnd"), HandleToDword(dlg));
  EXPECT_FALSE(IsWindowVisible(dlg));
  EXPECT_NE(SendMessage(dlg, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessage(dlg, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_THAT(outside::uilibrary::read_calls(),
              testing::ElementsAre(
                  testing::MatchesRegex(R"(UILibrary 1\(-?[0-9]+, [0-9]+, "Orvex"\) = 0)")));

  // The level picture of the sine: lit segments in the panel, from the analyzer's process.
  ASSERT_TRUE(eventually([&] { return pixels_of(panel_, kOrange) > 200; }));

  // The bar asks for the spectrum, then for a colour; without the mode value it is the
  // level picture again.
  Section("Analyzer").WriteDword("CurrentAnalyzerViewMode", 2);
  PostMessage(dlg, messages().display_mode, 0, 0);
  // (Only the spectrum's caps are red-orange; only the level's unlit segments dark orange.)
  ASSERT_TRUE(eventually(
      [&] { return pixels_of(panel_, kCapColour) > 0 && pixels_of(panel_, kUnlit) == 0; }));
  Section("Analyzer").WriteDword("SpectrumColor", RGB(0, 255, 0));
  PostMessage(dlg, messages().change_colour, 0, 0);
  ASSERT_TRUE(eventually(
      [&] { return pixels_of(panel_, kGreen) > 20 && pixels_of(panel_, kOrange) == 0; }));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Analyzer", 0,
                          KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  RegDeleteValueA(key, "CurrentAnalyzerViewMode");
  RegCloseKey(key);
  PostMessage(dlg, messages().display_mode, 0, 0);
  ASSERT_TRUE(eventually(
      [&] { return pixels_of(panel_, kUnlit) > 0 && pixels_of(panel_, kCapColour) == 0; }));

  // A new background colour.
  Section("Analyzer").WriteDword("BackgroundColor", RGB(0, 0, 255));
  PostMessage(dlg, messages().change_bk_colour, 0, 0);
  ASSERT_TRUE(eventually([&] { return pixels_of(panel_, 0x0000FF) > 10000; }));

  // The bar closes it: the quit message, and its window handle in the settings is 0.
  PostMessage(dlg, WM_CLOSE, 0, 0);
  auto quit = next(messages().quit);
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->wParam, 0u);
  ASSERT_TRUE(ended(*analyzer));
  EXPECT_EQ(analyzer->exit_code(), 0u);
  EXPECT_EQ(ReadAnalyzer("hWnd"), 0u);
  // Nothing is drawn any more.
  wipe(panel_);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pixels_of(panel_, kOrange), 0);
}

TEST_F(Bar, ASecondStartStopsTheDrawingOrMovesItToAnotherWindow) {
  publish_bar();
  auto first = start(panel_);
  auto ready = next(messages().hwnd);
  ASSERT_TRUE(ready);
  const HWND dlg = DwordToHandle(static_cast<DWORD>(ready->wParam));
  ASSERT_TRUE(eventually([&] { return pixels_of(panel_, kOrange) > 200; }));

  // "/hWnd 0": the second copy hands it over and ends; the first stops drawing and says so.
  auto second = start(nullptr);
  ASSERT_TRUE(ended(*second));
  EXPECT_EQ(second->exit_code(), 0u);
  auto again = next(messages().hwnd);
  ASSERT_TRUE(again);
  EXPECT_EQ(DwordToHandle(static_cast<DWORD>(again->wParam)), dlg);
  ASSERT_TRUE(next(messages().drawing_stopped));
  wipe(panel_);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(pixels_of(panel_, kOrange), 0);
  // A colour change while stopped starts the thread again, but with no window nothing is
  // drawn anywhere.
  PostMessage(dlg, messages().change_colour, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(pixels_of(panel_, kOrange), 0);

  // A later start with a window: the first copy draws there.
  HWND other = make_panel();
  auto third = start(other);
  ASSERT_TRUE(ended(*third));
  ASSERT_TRUE(next(messages().hwnd));
  ASSERT_TRUE(eventually([&] { return pixels_of(other, kOrange) > 200; }));
  EXPECT_EQ(pixels_of(panel_, kOrange), 0);
  EXPECT_FALSE(waiting(messages().drawing_stopped));

  // The bar's quit request ends it as well.
  PostMessage(dlg, messages().quit_request, 0, 0);
  ASSERT_TRUE(next(messages().quit));
  ASSERT_TRUE(ended(*first));
  EXPECT_EQ(ReadAnalyzer("hWnd"), 0u);
  DestroyWindow(other);
}

// A bar that is killed tells nobody: the analyzer sees its windows gone and ends, rather
// than keep the sound input open and draw into a dead window. The bar here is another
// process whose window is both the bar and the panel.
TEST_F(Bar, TheAnalyzerEndsSoonAfterTheBarIsKilled) {
  platform::kernel::LaunchRequest req;
  req.program = (testkit::bin_dir() / "ui_test_peer").string();
  req.args = {req.program, "serve", "KilledBar"};
  auto bar = platform::kernel::start_process(req);
  started_.push_back(bar);
  DWORD window = 0;
  HKEY key = nullptr;
  ASSERT_TRUE(eventually([&] {
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ZentaroTest\\KilledBar", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return false;
    DWORD size = sizeof window;
    const bool read = RegQueryValueExA(key, "hWnd", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&window), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read && window != 0;
  }));
  Section("Orvex").WriteDword("hWnd", window);
  auto analyzer = start(DwordToHandle(window));
  ASSERT_TRUE(
      eventually([&] { return ReadAnalyzer("hWnd") != 0 && ReadAnalyzer("hWnd") != 0xDEAD; }));
  EXPECT_FALSE(analyzer->wait(0));

  ::kill(bar->pid(), SIGKILL);
  bar->wait(INFINITE);
  ASSERT_TRUE(ended(*analyzer));
  EXPECT_EQ(analyzer->exit_code(), 0u);
  EXPECT_EQ(ReadAnalyzer("hWnd"), 0u);
}

TEST_F(Bar, WithoutTheBarsWindowTheAnalyzerEndsAtOnce) {
  auto analyzer = start(panel_);
  ASSERT_TRUE(ended(*analyzer));
  EXPECT_EQ(analyzer->exit_code(), 0u);
  EXPECT_EQ(ReadAnalyzer("hWnd"), 0u);
  EXPECT_EQ(pixels_of(panel_, kOrange), 0);
}

}  // namespace

TEST(BandMeterIcon, IsDrawnLargeAndSmall) {
  const platform::gdi::Surface sheet = IconSheet(bandmeter::kModule, bandmeter::kIconId);
  ASSERT_FALSE(sheet.pixels.empty());
  testkit::expect_golden(sheet, std::filesystem::path(BANDMETER_GOLDENS) / "icon.png");
}
