// The visualizer as the bar runs it: a stand-in bar (this test) starts the real program
// with its window handle on the simulated sound input, watches the picture it draws, and
// sends it what the settings utility and the system would.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "AuralightDlg.h"
#include "bmp_file.h"
#include "common/RegistryKey.h"
#include "platform/com/com.h"
#include "platform/controls/common_controls.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/kernel.h"
#include "platform/kernel/process.h"
#include "platform/media/sound_settings.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"
#include "testkit/home.h"
#include "uilibrary/calls.h"

namespace fs = std::filesystem;
namespace sound = platform::media::sound;
using auralight::messages;

namespace {

// Polls (real time, 10 s at most) until `done` holds.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

CRegistryKey Main() { return CRegistryKey(kZentaroMaker, auralight::kFamily, ""); }

DWORD ReadMain(const char* name) {
  DWORD v = 0xDEAD;
  Main().ReadDword(name, v);
  return v;
}

TEST(CommandLine, SwitchesAreMatchedAtTheStartOfEachArgumentByCase) {
  struct Case {
    std::vector<std::string> args;
    DWORD bar;
    bool random_off;
    int maximize;
  };
  const Case cases[] = {
      {{"/hWnd12345"}, 12345, false, -1},
      {{"/hwnd12345"}, 0, false, -1},  // another case: not the switch
      {{"/hWnd 12"}, 0, false, -1},    // a blank before the number
      {{"/hWnd"}, 0, false, -1},
      {{"/RNDOFF", "/MAXIMIZE"}, 0, true, 1},
      {{"/MINIMIZEx", "/hWnd7"}, 7, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("Auralight")};
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    const auralight::CommandLine got = auralight::ParseCommandLine(int(argv.size()), argv.data());
    EXPECT_EQ(got.bar, c.bar) << c.args[0];
    EXPECT_EQ(got.randomOff, c.random_off) << c.args[0];
    EXPECT_EQ(got.maximize, c.maximize) << c.args[0];
  }
}

class Visualizer : public testing::Test {
 protected:
  testkit::TempHome home_;
  HWND bar_ = nullptr;
  std::vector<std::shared_ptr<platform::kernel::Process>> started_;

  Visualizer() {
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "AuralightTestBar";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    s.inputs.push_back({"Line In", 0xFFF, 2, "sine 440 0.45", ""});
    sound::write_settings(s);
    bar_ = CreateWindowEx(0, "AuralightTestBar", "bar", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                          nullptr);
    // pictures for both picture layers; the image layer turning every frame
    const fs::path dir = home_.path() / "pictures";
    fs::create_directories(dir);
    for (int i = 0; i < 3; ++i) {
      platform::gdi::Surface p;
      p.width = 60;
      p.height = 45;
      p.pixels.resize(60 * 45);
      for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 60; ++x)
          p.pixels[size_t(y * 60 + x)] =
              0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t(i * 80);
      platform::gdi::write_bmp((dir / ("p" + std::to_string(i) + ".bmp")).string(), p, 24);
    }
    const CString folder = platform::path::to_windows(dir).c_str();
    CRegistryKey(kZentaroMaker, auralight::kFamily, auralight::kPictureSection)
        .WriteString("ImageFilePath", folder);
    CRegistryKey(kZentaroMaker, auralight::kFamily, auralight::kImageSection)
        .WriteString("ImageFilePath", folder);
    Main().WriteDword("nDrawLayer", 2);
  }
  ~Visualizer() override {
    for (auto& p : started_)
      if (!p->wait(0)) kill(p->pid(), SIGKILL), p->wait(INFINITE);
    DestroyWindow(bar_);
  }

  std::shared_ptr<platform::kernel::Process> start(const std::string& more = "") {
    platform::kernel::LaunchRequest req;
    req.program = (testkit::bin_dir() / "Auralight").string();
    req.args = {req.program, "/hWnd" + std::to_string(HandleToDword(bar_))};
    if (!more.empty()) req.args.push_back(more);
    auto p = platform::kernel::start_process(req);
    started_.push_back(p);
    return p;
  }
  static bool ended(platform::kernel::Process& p) {
    return eventually([&] { return p.wait(0); });
  }
  std::optional<MSG> next(UINT msg) {
    MSG m;
    if (eventually([&] { return PeekMessage(&m, bar_, msg, msg, PM_REMOVE) != 0; })) return m;
    return std::nullopt;
  }

  // The middle of the picture area (client 7, 9 .. 327, 249 of a 341 x 305 window): a
  // block of 160 x 120 about the window's centre, inside the area whatever the frame.
  static platform::gdi::Surface picture(HWND window) {
    platform::gdi::Surface whole, area;
    if (!platform::ui::capture_window(window, whole) || whole.width < 250 || whole.height < 200)
      return area;
    area.width = 160;
    area.height = 120;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        area.pixels.push_back(whole.at(whole.width / 2 - 80 + x, whole.height / 2 - 60 + y));
    return area;
  }
  static bool all_black(const platform::gdi::Surface& s) {
    for (uint32_t p : s.pixels)
      if (p & 0xFFFFFF) return false;
    return !s.pixels.empty();
  }
  // Two looks at the picture some frames apart differ: frames are being drawn.
  static bool moving(HWND window) {
    return eventually([&] {
      const auto a = picture(window);
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      return !a.pixels.empty() && a.pixels != picture(window).pixels;
    });
  }
};

TEST_F(Visualizer, RunsForTheBarUntilClosed) {
  auto first = start();
  // the window publishes itself once it runs
  ASSERT_TRUE(eventually([] {
    DWORD h = ReadMain("hWnd");
    return h != 0xDEAD && h != 0;
  }));
  const HWND window = DwordToHandle(ReadMain("hWnd"));
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(platform::ui::capture_window(window, *std::make_unique<platform::gdi::Surface>()),
            true);
  ASSERT_TRUE(moving(window)) << "no frames drawn";
  EXPECT_FALSE(all_black(picture(window)));

  // a second start ends at once and says nothing
  auto second = start();
  ASSERT_TRUE(ended(*second));
  EXPECT_EQ(second->exit_code(), 0);
  EXPECT_FALSE(first->wait(0));

  // suspension stops the frames (and the capture); resumption starts them again
  PostMessage(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  ASSERT_TRUE(eventually([&] {
    const auto a = picture(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return a.pixels == picture(window).pixels;
  }));
  PostMessage(window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
  EXPECT_TRUE(moving(window));

  // a reload takes the new display mode: 2 draws black (sent, so that it has read the mode
  // before the test writes another below: a black picture alone may come before it)
  Main().WriteDword("nMode", 2);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(
      SendMessageTimeout(window, messages().reload, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer));
  EXPECT_TRUE(eventually([&] { return all_black(picture(window)); }));

  // closing tells the bar and writes the close values
  Main().WriteDword("nMode", 0);
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(next(messages().close).has_value());
  ASSERT_TRUE(ended(*first));
  EXPECT_EQ(first->exit_code(), 0);
  EXPECT_EQ(ReadMain("hWnd"), 0u);
  EXPECT_EQ(ReadMain("nMode"), 2u);  // the mode it showed
  EXPECT_EQ(ReadMain("nDrawLayer"), 2u);
  EXPECT_EQ(ReadMain("WindowMaximize"), 0u);
  EXPECT_EQ(ReadMain("nLayer3Index"), 0u);
}

TEST_F(Visualizer, CarriesItsIconsAndHasTheUILibraryPaintItsSizeGrip) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string()),
            S_OK);
  CoUninitialize();
  auto p = start();
  ASSERT_TRUE(eventually([] {
    DWORD h = ReadMain("hWnd");
    return h != 0xDEAD && h != 0;
  }));
  const HWND window = DwordToHandle(ReadMain("hWnd"));
  EXPECT_NE(SendMessage(window, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessage(window, WM_GETICON, ICON_SMALL, 0), 0);
  // the grip in the 16 x 16 corner of the client area by which the window is resized
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  const std::string grip = ", 0x02010000, 0x00100000, (" + std::to_string(client.right - 16) +
                           ", " + std::to_string(client.bottom - 16) + ", " +
                           std::to_string(client.right) + ", " + std::to_string(client.bottom) +
                           ")) = 0";
  auto painted = [&] {
    for (const std::string& call : outside::uilibrary::read_calls())
      if (call.starts_with("UIFramePainter 3(") && call.ends_with(grip)) return true;
    return false;
  };
  EXPECT_TRUE(eventually(painted)) << grip << "\n"
                                   << testing::PrintToString(outside::uilibrary::read_calls());
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(ended(*p));
  EXPECT_EQ(p->exit_code(), 0);
}

TEST_F(Visualizer, EndsAtOnceWhileTheVoiceCommandProgramRuns) {
  // closed however the test ends, so no later start finds it
  const platform::kernel::Handle voice(CreateMutexA(nullptr, FALSE, "KovaVoiceServerMutex"));
  ASSERT_TRUE(voice);
  auto p = start();
  ASSERT_TRUE(ended(*p));  // by itself, after its message (answered by default)
  EXPECT_EQ(p->exit_code(), 0);
  EXPECT_EQ(ReadMain("hWnd"), 0u);  // no window left published
}

TEST_F(Visualizer, StartsFullScreenWhenAskedAndLeavesItByDoubleClick) {
  Main().WriteDword("WindowMaximize", 0);
  Main().WriteDword("nMode", 2);
  auto p = start("/MAXIMIZE");
  ASSERT_TRUE(eventually([] {
    DWORD h = ReadMain("hWnd");
    return h != 0xDEAD && h != 0;
  }));
  const HWND window = DwordToHandle(ReadMain("hWnd"));
  auto width = [&] {
    RECT r{};
    GetWindowRect(window, &r);
    return r.right - r.left;
  };
  // the screen at 640 x 480 and the window all over it
  ASSERT_TRUE(eventually([&] { return IsZoomed(window) && width() == 640; }))
      << IsZoomed(window) << " " << width() << " " << GetSystemMetrics(SM_CXSCREEN);
  PostMessage(window, WM_LBUTTONDBLCLK, 0, 0);
  ASSERT_TRUE(eventually([&] { return !IsZoomed(window) && width() == 341; }));
  PostMessage(window, WM_LBUTTONDBLCLK, 0, 0);
  ASSERT_TRUE(eventually([&] { return IsZoomed(window); }));
  // "Random" from the menu: the layers again instead of the black mode 2
  PostMessage(window, WM_COMMAND, 10000, 0);
  EXPECT_TRUE(moving(window));
  // closed from full screen
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(ended(*p));
  EXPECT_EQ(p->exit_code(), 0);
  EXPECT_EQ(ReadMain("WindowMaximize"), 1u);
  EXPECT_EQ(ReadMain("nMode"), 0u);
}

// A top-level window of `class_name` of process `pid` (shown, if `visible`).
HWND ProgramWindow(const char* class_name, DWORD pid, bool visible) {
  struct Search {
    const char* class_name;
    DWORD pid;
    bool visible;
    HWND found = nullptr;
  } search{class_name, pid, visible};
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        char name[64] = {};
        GetClassName(h, name, sizeof name);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (std::string(name) == s->class_name && owner == s->pid &&
            (!s->visible || IsWindowVisible(h))) {
          s->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(Visualizer, ShowsTheSkinsChosenFromTheMenuAndAnswersItsKeysAndTip) {
  // two skins, each one colour all over (masks of 0 always let the picture through)
  const fs::path dir = home_.path() / "skins";
  fs::create_directories(dir);
  const uint32_t blue = 0x0000FF, green = 0x00FF00;
  for (const auto& [name, colour] :
       {std::pair{std::string("Blue"), blue}, {std::string("Green"), green}}) {
    std::ofstream(dir / (name + ".txt"), std::ios::binary) << "Auralight_Title:" << name << "\r\n";
    std::ofstream(dir / (name + ".bmp"), std::ios::binary)
        << bmp(24, [c = colour](int, int) { return c; });
    for (const char* mask : {"MaskAll.bmp", "MaskLimit.bmp"})
      std::ofstream(dir / (name + mask), std::ios::binary) << bmp(8, [](int, int) { return 0u; });
  }
  CRegistryKey(kZentaroMaker, auralight::kFamily, auralight::kSkinSection)
      .WriteString("Layer3FilePath", platform::path::to_windows(dir).c_str());
  Main().WriteDword("nMode", 2);  // black until a skin is chosen
  auto p = start();
  const DWORD pid = DWORD(p->pid());
  // the window it publishes (a value left from an earlier run names no window of the program)
  HWND window = nullptr;
  ASSERT_TRUE(eventually([&] {
    window = DwordToHandle(ReadMain("hWnd"));
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == pid;
  }));
  // the picture all one skin's colour
  auto skin_shown = [&](uint32_t& colour) {
    const auto pic = picture(window);
    if (pic.pixels.empty()) return false;
    colour = pic.pixels[0] & 0xFFFFFF;
    for (uint32_t px : pic.pixels)
      if ((px & 0xFFFFFF) != colour) return false;
    return colour == blue || colour == green;
  };
  uint32_t first = 0, second = 0;
  PostMessage(window, WM_COMMAND, 10001, 0);
  ASSERT_TRUE(eventually([&] { return skin_shown(first); }));
  PostMessage(window, WM_COMMAND, 10002, 0);
  ASSERT_TRUE(eventually([&] { return skin_shown(second) && second != first; }));

  // Shift+F10 opens the context menu; Escape closes it and never the window
  platform::ui::user_keys(window, {VK_SHIFT, VK_F10});
  ASSERT_TRUE(eventually([&] { return ProgramWindow("#32768", pid, true) != nullptr; }));
  platform::ui::user_key(window, VK_ESCAPE);
  ASSERT_TRUE(eventually([&] { return ProgramWindow("#32768", pid, true) == nullptr; }));
  platform::ui::user_key(window, VK_ESCAPE);
  // the MENU button's tip: the window's tooltip control holds one tool
  const HWND tip = ProgramWindow("tooltips_class32", pid, false);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_FALSE(p->wait(0));

  // closing keeps the skin shown last
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(ended(*p));
  EXPECT_EQ(p->exit_code(), 0);
  EXPECT_EQ(ReadMain("nMode"), 1u);
  EXPECT_EQ(ReadMain("nLayer3Index"), 1u);
}

}  // namespace
