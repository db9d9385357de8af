// The bar's display panel as the window draws it (title with its track marks, scrolling,
// time texts, the level display over the real mixer object) and its small buttons and
// menus' commands, on the virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "BarLayout.h"
#include "LinkMessages.h"
#include "OrvexDlg.h"
#include "common/RegistryKey.h"
#include "fakes.h"
#include "orvex/OrvexNames.h"
#include "platform/com/com.h"
#include "platform/com/server.h"
#include "platform/controls/combobox.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/process.h"
#include "platform/media/simulated_mixer.h"
#include "platform/media/sound_settings.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "platform/ui/metrics.h"
#include "platform/ui/paint.h"
#include "testkit/home.h"

using namespace bartest;
using namespace orvex;
namespace sound = platform::media::sound;

namespace {

// A window's pixel as an RGB value of a COLORREF (its palette byte dropped).
COLORREF Rgb(uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}
COLORREF Plain(COLORREF c) { return c & 0xFFFFFF; }

class BarFace : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes.push_back(call.text);
      return IDOK;
    });
    // The mixer object over the simulated mixer of the test's home.
    const auto lib = testkit::bin_dir().parent_path() / "lib" / "libMixerDevice.so";
    ASSERT_EQ(platform::com::register_server_library(lib.string()), S_OK);
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    sound::write_settings(s);
  }
  void Open() {
    DialogDevices devices;
    auto player = std::make_unique<FakePlayer>(log);
    fake = player.get();
    devices.player = std::move(player);
    devices.movies = [this](HWND) { return std::make_unique<FakeMovie>(log); };
    dlg = std::make_unique<COrvexDlg>(std::move(devices));
    driver.Run(false);
    ASSERT_TRUE(dlg->Create(nullptr));
    Pump();
    Transport() = TransportState();
  }
  void TearDown() override {
    driver.Run(true);
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }
  // The thread's messages, each offered to the windows' pre-translation first (the bar's
  // keys), as the program's loop does.
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (CWnd::WalkPreTranslateTree(nullptr, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // Moves the clock on by `ms` a step of `step` at a time, the window's timers firing.
  void Pass(int ms, int step = 100) {
    for (int t = 0; t < ms; t += step) {
      clock->advance(step);
      Pump();
    }
  }
  platform::gdi::Surface Shot(int id) {
    HWND control = ::GetDlgItem(dlg->m_hWnd, id);
    ::UpdateWindow(control);
    platform::gdi::Surface shot;
    EXPECT_TRUE(platform::ui::capture_window(control, shot)) << id;
    return shot;
  }
  bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(dlg->m_hWnd, id)) != 0; }
  int State() const { return dlg->m_pNotifier->m_nPlayState; }
  void LoadFiles(int count) {
    for (int i = 0; i < count; ++i)
      dlg->m_queue.Add(new CPlayItem("Song " + std::to_string(i + 1), 0, "C:\\Music\\song.wav", 0,
                                     0, Pack(1, 0, 10, 0), Pack(1, 0, 10, 0), "", ""));
    dlg->m_queue.SetTitle("My Album", 0);
    for (int i = 0; i < count; ++i) dlg->m_titleDisplay.AddTrack(10);
    dlg->m_pNotifier->SetPlayState(kStateStopped);
  }

  platform::ScopedVirtualClock clock;
  // Moves the clock on while the bar waits (a stop's pause), when a test allows it.
  ClockDriver driver{*clock};
  std::shared_ptr<PlayerLog> log = std::make_shared<PlayerLog>();
  FakePlayer* fake = nullptr;
  std::unique_ptr<COrvexDlg> dlg;
  std::vector<std::string> boxes;
};

// The marks under the title share its 140 pixels by the track count: their width, the
// one-pixel gap, the lit (unplayed), dim (played) and blinking current mark.
TEST_F(BarFace, TheTitleMarksShareTheRowByTrackCount) {
  Open();
  struct Case {
    int tracks, width;
  };
  const Case cases[] = {{1, 10}, {11, 10}, {12, 10}, {20, 6}, {46, 2}, {71, 1}, {99, 1}};
  CTitleDisplay& title = dlg->m_titleDisplay;
  const COLORREF lit = Plain(dlg->m_crPanelLit), dim = Plain(dlg->m_crPanelDim),
                 back = Plain(dlg->m_crPanelBack);
  ASSERT_NE(lit, dim);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tracks << " tracks");
    title.ClearTracks();
    for (int i = 0; i < c.tracks; ++i) title.AddTrack(60);
    title.SetCurrent(-1);
    title.SetPlayed(1 % c.tracks, c.tracks > 1 ? 1 : 0);
    title.SetTitle("Kind of Blue");
    const auto shot = Shot(kTitleDisplay);
    for (int row : {14, 15}) {
      for (int mark = 0; mark < std::min(c.tracks, 3); ++mark) {
        const int left = 2 + mark * (c.width + 1);
        const COLORREF want = mark == 1 ? dim : lit;
        EXPECT_EQ(Rgb(shot.at(left, row)), want) << "mark " << mark << " row " << row;
        EXPECT_EQ(Rgb(shot.at(left + c.width - 1, row)), want) << "mark " << mark;
        EXPECT_EQ(Rgb(shot.at(left + c.width, row)), back) << "the gap after mark " << mark;
      }
    }
    EXPECT_EQ(Rgb(shot.at(2, 16)), back) << "two rows only";
  }
  // The current mark: dim without blinking (played or not), else lit and dim by turns at
  // each redraw.
  title.SetCurrent(0);
  title.SetBlink(0);
  title.Redraw();
  EXPECT_EQ(Rgb(Shot(kTitleDisplay).at(2, 14)), dim);
  title.SetBlink(1);
  std::vector<COLORREF> seen;
  for (int i = 0; i < 4; ++i) {
    title.Redraw();
    seen.push_back(Rgb(Shot(kTitleDisplay).at(2, 14)));
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_EQ(seen[1], seen[3]);
  // Cleared, the current mark is 0 until the next SetCurrent.
  title.ClearTracks();
  EXPECT_EQ(title.GetCurrent(), 0);
  EXPECT_EQ(title.TrackCount(), 0);
}

// A click scrolls the title left two pixels each 100 ms until it has gone past its own
// width; the next tick puts it back and the scrolling stops. A new title stops it at once.
TEST_F(BarFace, AClickScrollsTheTitleOnceAcross) {
  Open();
  CTitleDisplay& title = dlg->m_titleDisplay;
  title.SetTitle("A Love Supreme, Part I: Acknowledgement");
  ::UpdateWindow(title.m_hWnd);
  title.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  title.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  std::vector<int> offsets;
  for (int tick = 0; tick < 400 && (offsets.empty() || offsets.back() != 0); ++tick) {
    Pass(100);
    offsets.push_back(title.GetOffset());
  }
  ASSERT_GE(offsets.size(), 10u);
  for (size_t i = 0; i + 1 < offsets.size(); ++i)
    ASSERT_EQ(offsets[i], -2 * static_cast<int>(i + 1)) << "tick " << i + 1;
  EXPECT_EQ(offsets.back(), 0) << "put back after going past its width";
  // The last offset before the reset is the first past the text's width.
  const int past = offsets[offsets.size() - 2];
  EXPECT_LE(past, -40) << "a title of this length is wider than 40 pixels";
  Pass(500);
  EXPECT_EQ(title.GetOffset(), 0) << "the scrolling stopped";
  // A new title during the scroll stops it.
  title.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  Pass(300);
  EXPECT_EQ(title.GetOffset(), -6);
  title.SetTitle("Giant Steps");
  Pass(300);
  EXPECT_EQ(title.GetOffset(), 0);
}

// The time display's texts in its four modes; a mode outside 0..3 is ignored; a click on
// it goes round the four modes (round two with the devices taken by another program).
TEST_F(BarFace, TheTimeDisplayShowsItsFourModes) {
  Open();
  CTimeButton& time = dlg->m_timeDisplay;
  struct Case {
    int mode;
    DWORD length, position;
    int played, total;
    const char* text;
  };
  const Case cases[] = {
      {0, Pack(1, 80, 0, 0), Pack(1, 75, 3, 0), 0, 0, "01:15:03"},
      {1, Pack(1, 3, 5, 0), Pack(1, 1, 10, 0), 0, 0, "-0:01:55"},
      {2, Pack(1, 3, 5, 0), Pack(1, 1, 10, 0), 3600, 0, "01:01:10"},
      {3, Pack(1, 3, 5, 0), Pack(1, 1, 10, 0), 600, 4000, "-0:55:30"},
  };
  for (const Case& c : cases) {
    time.SetMode(c.mode);
    time.SetLength(c.length);
    time.SetPackagePlayed(c.played);
    time.SetPackageTotal(c.total);
    time.SetPosition(c.position);
    EXPECT_EQ(time.Text(), c.text) << "mode " << c.mode;
  }
  time.SetMode(4);
  EXPECT_EQ(time.GetMode(), 3);
  // The text is drawn: the display is not only its background.
  const auto shot = Shot(kTimeDisplay);
  const COLORREF back = Plain(dlg->m_crPanelBack);
  int drawn = 0;
  for (uint32_t p : shot.pixels) drawn += Rgb(p) != back;
  EXPECT_GT(drawn, 20);
  // Clicks.
  time.SetMode(0);
  std::vector<int> modes;
  for (int i = 0; i < 4; ++i) {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kTimeDisplay, BN_CLICKED),
                     reinterpret_cast<LPARAM>(time.m_hWnd));
    modes.push_back(time.GetMode());
  }
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 3, 0}));
  dlg->m_pNotifier->SetPlayState(kStateTaken);
  modes.clear();
  for (int i = 0; i < 2; ++i) {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kTimeDisplay, BN_CLICKED),
                     reinterpret_cast<LPARAM>(time.m_hWnd));
    modes.push_back(time.GetMode());
  }
  EXPECT_EQ(modes, (std::vector<int>{1, 0}));
  // The menu's commands set the mode.
  dlg->SendMessage(WM_COMMAND, kCmdPackageRemain);
  EXPECT_EQ(time.GetMode(), 3);
}

// "+" over the real mixer object: steps of 2047 on 0..65535, up to the top where every bar
// is lit (in the panel's colours); the level display takes the place of the play-mode icon for
// three seconds, then clears itself and the icon comes back. "Muting" mutes and unmutes the sound.
TEST_F(BarFace, TheVolumeButtonsStepTheMixerAndShowTheLevel) {
  Open();
  CLevelDisplay& level = dlg->m_levelDisplay;
  ASSERT_EQ(level.GetStep(), 2047) << "the mixer object's range in 32 steps";
  ASSERT_TRUE(Visible(kPlayModeDisplay));
  ASSERT_FALSE(Visible(kLevelDisplay));
  auto press = [&](int id) {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dlg->m_hWnd, id)));
  };
  press(kVolUp);
  EXPECT_TRUE(Visible(kLevelDisplay));
  EXPECT_FALSE(Visible(kPlayModeDisplay));
  EXPECT_TRUE(Visible(kTimeDisplay)) << "the full bar keeps its time display";
  const int first = level.GetLevel();
  EXPECT_EQ(first, std::min(65535, 49152 + 2047)) << "from the mixer's own level";
  for (int i = 0; i < 20; ++i) press(kVolUp);
  EXPECT_EQ(level.GetLevel(), 65535);
  EXPECT_EQ(level.LitBars(), 16);
  {
    const auto shot = Shot(kLevelDisplay);
    const COLORREF lit = Plain(dlg->m_crPanelLit);
    for (int i : {1, 8, 15}) {
      const POINT top = level.BarTop(i);
      EXPECT_EQ(Rgb(shot.at(top.x, top.y + 1)), lit) << "bar " << i << " top";
      EXPECT_EQ(Rgb(shot.at(top.x, 15)), lit) << "bar " << i << " foot";
    }
    EXPECT_EQ(level.BarTop(15).y, 0) << "the last bar reaches the top";
  }
  // Down a few steps: the upper bars dim.
  for (int i = 0; i < 8; ++i) press(kVolDown);
  EXPECT_EQ(level.GetLevel(), 65535 - 8 * 2047);
  EXPECT_EQ(level.LitBars(), static_cast<int>((65535.0 - 8 * 2047) / 65535 * 16));
  {
    const auto shot = Shot(kLevelDisplay);
    const POINT top = level.BarTop(15);
    EXPECT_EQ(Rgb(shot.at(top.x, top.y + 1)), Plain(dlg->m_crPanelDim));
  }
  // Three seconds after the last step the display clears and the icon returns; not before.
  Pass(2900);
  EXPECT_TRUE(Visible(kLevelDisplay));
  Pass(200);
  EXPECT_FALSE(level.IsShowing());
  EXPECT_FALSE(Visible(kLevelDisplay));
  EXPECT_TRUE(Visible(kPlayModeDisplay));
  // In the simple bar the time display gives way too.
  dlg->SetBarMode(0);
  press(kVolDown);
  EXPECT_FALSE(Visible(kTimeDisplay));
  Pass(3100);
  EXPECT_TRUE(Visible(kTimeDisplay));
  // Muting.
  BOOL muted = TRUE;
  ASSERT_TRUE(level.GetMute(&muted));
  EXPECT_FALSE(muted);
  press(kMuting);
  ASSERT_TRUE(level.GetMute(&muted));
  EXPECT_TRUE(muted);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kMutingLabel, kStaticClicked),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dlg->m_hWnd, kMutingLabel)));
  ASSERT_TRUE(level.GetMute(&muted));
  EXPECT_FALSE(muted);
}

// A mixer object that reports no range, or a step count below one, gives no level display:
// Init refuses, and the buttons change nothing (no division by zero on the way).
TEST_F(BarFace, ALevelDisplayWithoutARangeRefusesToStart) {
  auto desc = sound::default_simulated_mixer();
  for (auto& destination : desc.destinations)
    for (auto& control : destination.controls) control.maximum = control.minimum;
  sound::set_simulated_mixer(desc);
  Open();
  CLevelDisplay& level = dlg->m_levelDisplay;
  EXPECT_FALSE(level.Init(dlg->m_hWnd, 65, 16, 32, 2));
  EXPECT_FALSE(level.VolumeUp());
  BOOL muted = FALSE;
  EXPECT_FALSE(level.GetMute(&muted));
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kVolUp, BN_CLICKED), 0);
  EXPECT_EQ(level.LitBars(), 0);

  sound::set_simulated_mixer(sound::default_simulated_mixer());
  CLevelDisplay fresh;
  EXPECT_FALSE(fresh.Init(dlg->m_hWnd, 65, 16, 0, 2)) << "no steps";
  EXPECT_FALSE(fresh.VolumeUp());
  CLevelDisplay usable;
  EXPECT_TRUE(usable.Init(dlg->m_hWnd, 65, 16, 32, 2));
}

// The play-mode commands: Shuffle twice shuffles once; Normal from Shuffle gives the order
// back with the current item kept and the ones before it marked played; the repeat modes
// light their glyphs.
TEST_F(BarFace, ThePlayModeCommandsShuffleOnceAndGiveTheOrderBack) {
  Open();
  LoadFiles(6);
  dlg->m_queue.SetCurrent(2);
  dlg->Play(0);
  ASSERT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying);
  CPlayItem* playing = dlg->m_queue.GetCurrentItem();
  dlg->SendMessage(WM_COMMAND, kCmdShuffle);
  EXPECT_EQ(dlg->m_nPlayMode, kModeShuffle);
  EXPECT_EQ(dlg->m_playModeIcon.GetMode(), 3);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_EQ(dlg->m_queue.GetCurrentItem(), playing) << "the playing item comes first";
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) order.push_back(dlg->m_queue.GetIndexAt(i));
  dlg->SendMessage(WM_COMMAND, kCmdShuffle);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dlg->m_queue.GetIndexAt(i), order[static_cast<size_t>(i)]);
  dlg->m_queue.SetCurrent(3);
  CPlayItem* now = dlg->m_queue.GetCurrentItem();
  dlg->SendMessage(WM_COMMAND, kCmdNormal);
  EXPECT_EQ(dlg->m_nPlayMode, kModeNormal);
  EXPECT_EQ(dlg->m_queue.GetCurrentItem(), now);
  const int current = dlg->m_queue.GetCurrent();
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(dlg->m_titleDisplay.IsPlayed(i) != 0, i < current) << "item " << i;
  dlg->SendMessage(WM_COMMAND, kCmdSingleRepeat);
  EXPECT_EQ(dlg->m_nPlayMode, kModeSingleRepeat);
  EXPECT_EQ(dlg->m_playModeIcon.GetMode(), 2);
  dlg->SendMessage(WM_COMMAND, kCmdAllRepeat);
  EXPECT_EQ(dlg->m_playModeIcon.GetMode(), 1);
}

// The simple bar's own buttons: "B2F" switches the layouts both ways, "_" minimises, "x"
// asks to close (refused while recording).
TEST_F(BarFace, TheSimpleBarsButtonsSwitchMinimiseAndClose) {
  Open();
  auto client = [&] {
    RECT r{};
    ::GetClientRect(dlg->m_hWnd, &r);
    return std::pair<LONG, LONG>{r.right, r.bottom};
  };
  ASSERT_EQ(dlg->m_nBarMode, 1);
  EXPECT_EQ(client(), (std::pair<LONG, LONG>{kFullWidth, kFullHeight}));
  dlg->SetBarMode(0);
  EXPECT_EQ(client(), (std::pair<LONG, LONG>{kSimpleWidth, kSimpleHeight}));
  ASSERT_TRUE(Visible(kToFull));
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kToFull, BN_CLICKED), 0);
  EXPECT_EQ(dlg->m_nBarMode, 1);
  EXPECT_EQ(client(), (std::pair<LONG, LONG>{kFullWidth, kFullHeight}));
  EXPECT_FALSE(Visible(kToFull));
  dlg->SetBarMode(0);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kMinimize, BN_CLICKED), 0);
  Pump();
  EXPECT_TRUE(::IsIconic(dlg->m_hWnd));
  ::ShowWindow(dlg->m_hWnd, SW_RESTORE);
  Pump();
  dlg->m_pNotifier->SetRecordFlag(1);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kClose, BN_CLICKED), 0);
  Pump();
  EXPECT_TRUE(::IsWindow(dlg->m_hWnd)) << "no closing while recording";
}

// The context menu follows what is loaded, the settings and the layout.
TEST_F(BarFace, TheContextMenuFollowsTheBarsState) {
  Open();
  // Every entry of the menu and its submenu: id and state ('g' grey, '-' separator).
  auto entries = [&](HMENU popup) {
    std::string out;
    std::function<void(HMENU)> walk = [&](HMENU m) {
      for (int i = 0; i < GetMenuItemCount(m); ++i) {
        if (HMENU sub = GetSubMenu(m, i)) {
          walk(sub);
          continue;
        }
        const UINT id = GetMenuItemID(m, i);
        const UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
        out += (state & MF_SEPARATOR) ? std::string("- ")
                                      : std::to_string(id) + ((state & MF_GRAYED) ? "g " : " ");
      }
    };
    walk(popup);
    return out;
  };
  auto menu = [&] {
    HMENU popup = nullptr;
    HMENU m = dlg->LoadContextMenu(&popup);
    EXPECT_NE(m, nullptr);
    const std::string text = m ? entries(popup) : "";
    if (m) DestroyMenu(m);
    return text;
  };
  struct Case {
    const char* what;
    std::function<void()> set;
    const char* menu;
  };
  auto changerItem = [&](int track) {
    auto* item = new CPlayItem("Track", 256, "CD1", track, 0, Pack(track, 3, 0, 0),
                               Pack(track, 3, 0, 0), "", "");
    item->m_nChanger = 1;
    dlg->m_queue.Add(item);
  };
  const Case cases[] = {
      {"empty, full bar", [] {},
       "32776 32859 - 32800 32840 32802 32803 32804 32845g 32844g - 32775 32814 - 32808 32773 - "
       "32838 "},
      {"files, no changer control, resume on",
       [&] {
         LoadFiles(2);
         dlg->m_bEnableControlTesslink = 0;
         dlg->m_bPackageResume = TRUE;
       },
       "32776 32859 - 32800 32840 32802 32803 32804 32843 - 32775 - 32808 32773 - 32838 "},
      {"a changer package with optical recording, simple bar",
       [&] {
         changerItem(1);
         changerItem(2);
         dlg->m_queue.SetCurrent(0);
         dlg->m_queue.SetPackageId(7);
         dlg->m_bEnableOpticalRec = 0;
         dlg->SetBarMode(0);
       },
       "32776 32857g 32859 32861 - 32841 32842 - 32800 32840 32802 32803 32804 32845 32844 - "
       "32775 32858 32814 - 32808 32773 - 32839 "},
      {"recording",
       [&] {
         LoadFiles(2);
         dlg->m_pNotifier->SetRecordFlag(1);
       },
       "32776g 32859 - 32800g 32840g 32802g 32803g 32804g 32845g 32844g - 32775g 32814g - "
       "32808 32773 - 32838 "},
      {"the DVD player opening", [&] { dlg->m_pNotifier->SetDvdFlag(1); },
       "32776g 32859 - 32800g 32840g 32802g 32803g 32804g 32845g 32844g - 32775g 32814g - "
       "32808 32773 - 32838 "},
  };
  for (const Case& c : cases) {
    dlg->m_queue.Clear();
    dlg->m_queue.SetPackageId(0);
    dlg->m_bEnableControlTesslink = 1;
    dlg->m_bEnableOpticalRec = 1;
    dlg->m_bPackageResume = FALSE;
    dlg->m_pNotifier->SetRecordFlag(0);
    dlg->m_pNotifier->SetDvdFlag(0);
    dlg->SetBarMode(1);
    c.set();
    EXPECT_EQ(menu(), c.menu) << c.what;
  }
}

// The system menu's restore switches the layouts; closing while recording is refused with
// a message, by the system menu and by the exit commands alike.
TEST_F(BarFace, RestoreSwitchesTheLayoutsAndClosingWaitsForTheRecording) {
  Open();
  dlg->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_EQ(dlg->m_nBarMode, 0);
  RECT r{};
  ::GetClientRect(dlg->m_hWnd, &r);
  EXPECT_EQ(r.right, kSimpleWidth);
  EXPECT_EQ(r.bottom, kSimpleHeight);
  dlg->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_EQ(dlg->m_nBarMode, 1);
  dlg->SendMessage(WM_COMMAND, kCmdSimpleMode);
  EXPECT_EQ(dlg->m_nBarMode, 0);
  dlg->SendMessage(WM_COMMAND, kCmdFullMode);
  EXPECT_EQ(dlg->m_nBarMode, 1);

  dlg->m_pNotifier->SetRecordFlag(1);
  for (UINT how : {0u, 1u, 2u}) {
    boxes.clear();
    if (how == 0) dlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    if (how == 1) dlg->SendMessage(WM_COMMAND, kCmdExit);
    if (how == 2) dlg->SendMessage(WM_COMMAND, kCmdExit2);
    Pump();
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot close window while recording."}) << how;
    EXPECT_TRUE(::IsWindowVisible(dlg->m_hWnd)) << how;
  }
}

// The keys: Up and Down step the volume, Left and Right go to the previous and next items,
// Ctrl+R plays, Ctrl+P pauses, Ctrl+T stops; Enter and Escape leave the bar as it is.
TEST_F(BarFace, TheKeysWorkTheBar) {
  Open();
  LoadFiles(3);
  HWND focus = ::GetDlgItem(dlg->m_hWnd, kOption);
  ::SetFocus(focus);
  platform::ui::user_keys(focus, {VK_CONTROL, 'R'});
  Pump();
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying);
  platform::ui::user_key(focus, VK_RIGHT);
  Pump();
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 1);
  platform::ui::user_keys(focus, {VK_CONTROL, 'P'});
  Pump();
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePaused);
  platform::ui::user_key(focus, VK_UP);
  Pump();
  EXPECT_TRUE(Visible(kLevelDisplay));
  const int up = dlg->m_levelDisplay.GetLevel();
  EXPECT_EQ(up, 49152 + 2047) << "one step up from the mixer's level";
  platform::ui::user_key(focus, VK_DOWN);
  Pump();
  EXPECT_EQ(dlg->m_levelDisplay.GetLevel(), up - 2047);
  for (UINT key : {VK_RETURN, VK_ESCAPE}) {
    platform::ui::user_key(focus, key);
    Pump();
    EXPECT_TRUE(::IsWindowVisible(dlg->m_hWnd)) << key;
  }
  platform::ui::user_keys(focus, {VK_CONTROL, 'T'});
  driver.Run(true);  // the stop lets the player settle a second
  Pump();
  driver.Run(false);
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStateStopped);
}

// A click on PAUSE (its press and its release, as the mouse gives them) pauses once and a
// second click plays on: the press only lights the button.
TEST_F(BarFace, AClickOnPausePausesOnce) {
  Open();
  LoadFiles(2);
  dlg->Play(0);
  ASSERT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying);
  HWND pause = ::GetDlgItem(dlg->m_hWnd, kPause);
  RECT r{};
  ::GetWindowRect(pause, &r);
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  auto click = [&] {
    platform::ui::user_mouse(centre, WM_LBUTTONDOWN);
    Pump();
    platform::ui::user_mouse(centre, WM_LBUTTONUP);
    Pump();
  };
  click();
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePaused);
  click();
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying);
}

// GO opens the chosen link with the browser's command, the address as one argument of its
// program; a link that is not a web address opens nothing.
TEST_F(BarFace, GoOpensTheChosenWebLinkAsOneArgument) {
  Open();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string command = "\"/bin/true\" -nohome \"%1\"";
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>(command.size() + 1));
  RegCloseKey(key);
  const std::vector<std::pair<std::string, std::string>> links = {
      {"Home", "http://example.com/"},
      {"Odd", "http://example.com/a b\" --kiosk \"c"},
      {"Script", "javascript:alert(1)"}};
  for (const auto& [title, url] : links) {
    dlg->m_queue.m_urls.emplace_back(title, url);
    dlg->SendDlgItemMessage(kUrlCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
  }
  platform::kernel::ScopedRecordingLauncher launcher;
  for (int choice : {1, 2}) {
    dlg->SendDlgItemMessage(kUrlCombo, CB_SETCURSEL, choice, 0);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kGo, BN_CLICKED), 0);
  }
  const auto started = launcher->requests();
  ASSERT_EQ(started.size(), 1u) << "the script link opens nothing";
  EXPECT_EQ(started[0].program, "/bin/true");
  EXPECT_EQ(started[0].args, (std::vector<std::string>{"/bin/true", "-nohome",
                                                       "http://example.com/a b\" --kiosk \"c"}));
}

// The saved place is taken back; a place on no monitor puts the bar at the origin.
TEST_F(BarFace, TheBarOpensAtItsSavedPlaceOrAtTheOrigin) {
  struct Case {
    const char* saved;
    POINT corner;
  };
  for (const Case& c : {Case{"10:20:300:80", {10, 20}}, Case{"5000:6000:5290:6060", {0, 0}}}) {
    CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).WriteString("position", c.saved);
    Open();
    RECT r{};
    ::GetWindowRect(dlg->m_hWnd, &r);
    EXPECT_EQ(r.left, c.corner.x) << c.saved;
    EXPECT_EQ(r.top, c.corner.y) << c.saved;
    dlg->DestroyWindow();
    dlg.reset();
  }
}

// The option sheet's Cancel changes nothing; OK and Apply read the cached settings again.
TEST_F(BarFace, TheOptionSheetsChangesAreReadAgain) {
  Open();
  ASSERT_EQ(dlg->m_bAutoRegMusicCD, 1u);
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).WriteDword("AutoRegMusicCD", 0);
  const UINT modified = RegisterWindowMessageA(kWmPrefsSheetModified);
  dlg->SendMessage(modified, 1, 0);
  EXPECT_EQ(dlg->m_bAutoRegMusicCD, 1u) << "Cancel";
  dlg->SendMessage(modified, 2, 0);
  EXPECT_EQ(dlg->m_bAutoRegMusicCD, 0u) << "Apply";
}

// A suspend is refused while the bar records; the first display change after a resume is
// passed over; a stored window place on no monitor comes back at (64, 64).
TEST_F(BarFace, SuspendAndDisplayChanges) {
  Open();
  dlg->m_pNotifier->SetRecordFlag(1);
  EXPECT_EQ(dlg->SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), BROADCAST_QUERY_DENY);
  dlg->m_pNotifier->SetRecordFlag(0);
  LoadFiles(1);
  dlg->Play(0);
  driver.Run(true);
  EXPECT_EQ(dlg->SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), TRUE);
  driver.Run(false);
  EXPECT_NE(dlg->m_pNotifier->m_nPlayState, kStatePlaying);
  dlg->m_ptMovie = CPoint(9000, 9000);
  dlg->m_ptJacket = CPoint(100, 100);
  dlg->SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
  dlg->SendMessage(WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(dlg->m_ptMovie, CPoint(9000, 9000)) << "the first change after a resume";
  dlg->SendMessage(WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(dlg->m_ptMovie, CPoint(64, 64));
  EXPECT_EQ(dlg->m_ptJacket, CPoint(100, 100));
}

}  // namespace

// ---- The analyzer area and the visualizer -----------------------------------------------

namespace {

CRegistryKey AnalyzerSettings() { return CRegistryKey(kZentaroMaker, kZentaroFamily, "Analyzer"); }

std::string Decimal(HWND window) { return std::to_string(HandleToDword(window)); }

}  // namespace

// The analyzer program starts with a CD only when its kind is enabled, drawing into the
// bar's analyzer area; "Off" closes it and hides the area, "Level" starts it again there.
// The menu ticks the mode in use.
TEST_F(BarFace, TheAnalyzerProgramFollowsTheCdAndTheDisplayMode) {
  CRegistryKey settings = AnalyzerSettings();
  settings.WriteString("InstalledPath", "/bin/true");
  settings.WriteDword("EnableSpectrumAnalyzerCD", 0);
  settings.WriteDword("DisplaySpectrumAnalyzerCD", 1);
  settings.WriteDword("CurrentAnalyzerViewMode", 3);
  Open();
  for (int t = 1; t <= 2; ++t)
    dlg->m_queue.Add(new CPlayItem("Track " + std::to_string(t), 256, "D:", t, -1, Pack(t, 3, 0, 0),
                                   Pack(t, 3, 0, 0), "", ""));
  dlg->m_queue.m_nSource = 1;
  dlg->m_pNotifier->SetPlayState(kStateStopped);
  const HWND area = ::GetDlgItem(dlg->m_hWnd, kAnalyzerArea);
  const std::vector<std::string> started = {"/bin/true", "/hWnd", Decimal(area)};

  platform::kernel::ScopedRecordingLauncher launcher;
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kPlay, BN_CLICKED), 0);
  Pump();
  ASSERT_EQ(fake->status, 1u) << "the CD plays";
  EXPECT_TRUE(launcher->requests().empty()) << "the CD's analyzer is not enabled";
  driver.Run(true);  // the stop's pause
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kStop, BN_CLICKED), 0);
  Pump();
  driver.Run(false);

  // Enabled through the option sheet: the next play starts it on the area.
  settings.WriteDword("EnableSpectrumAnalyzerCD", 1);
  dlg->SendMessage(RegisterWindowMessageA(kWmPrefsSheetModified), 0, 0);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kPlay, BN_CLICKED), 0);
  Pump();
  ASSERT_EQ(launcher->requests().size(), 1u);
  EXPECT_EQ(launcher->requests()[0].args, started);

  // The analyzer reports its window; the menu shows its mode.
  HWND analyzer =
      ::CreateWindowExA(0, "Static", "analyzer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  ASSERT_TRUE(analyzer);
  dlg->SendMessage(RegisterWindowMessageA(kWmBandMeterToQvHwnd), HandleToDword(analyzer), 0);
  struct MenuCase {
    DWORD mode;
    UINT checked;
  };
  for (const MenuCase& c : {MenuCase{3, 1}, MenuCase{1, 3}, MenuCase{2, 2}, MenuCase{0, 0}}) {
    settings.WriteDword("CurrentAnalyzerViewMode", c.mode);
    HMENU popup = nullptr;
    HMENU menu = dlg->LoadDisplayModeMenu(&popup);
    ASSERT_TRUE(menu && popup);
    for (UINT pos = 0; pos < 4; ++pos)
      EXPECT_EQ((GetMenuState(popup, pos, MF_BYPOSITION) & MF_CHECKED) != 0, pos == c.checked)
          << "mode " << c.mode << " entry " << pos;
    DestroyMenu(menu);
  }

  // Off: the analyzer is told to close (its window goes), the area hides.
  dlg->SendMessage(WM_COMMAND, kCmdAnalyzerOff, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(analyzer)) << "the analyzer got WM_CLOSE";
  EXPECT_FALSE(Visible(kAnalyzerArea));
  DWORD mode = 9;
  settings.ReadDword("CurrentAnalyzerViewMode", mode);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(launcher->requests().size(), 1u);

  // Level: started again on the area, which shows.
  dlg->SendMessage(WM_COMMAND, kCmdAnalyzerLevel, 0);
  Pump();
  ASSERT_EQ(launcher->requests().size(), 2u);
  EXPECT_EQ(launcher->requests()[1].args, started);
  EXPECT_TRUE(Visible(kAnalyzerArea));
  settings.ReadDword("CurrentAnalyzerViewMode", mode);
  EXPECT_EQ(mode, 3u);
}

// While the visualizer holds its mutex the analyzer does not start (after a wait of
// 1.5 s); once it is free, the analyzer's start takes it only for its look and gives it back,
// so the visualizer can start afterwards. The visualizer's button starts it on the bar's
// window and puts the analyzer away until the visualizer ends.
TEST_F(BarFace, TheVisualizerAndTheAnalyzerTakeTurns) {
  CRegistryKey settings = AnalyzerSettings();
  settings.WriteString("InstalledPath", "/bin/true");
  settings.WriteDword("EnableSpectrumAnalyzerCD", 1);
  settings.WriteDword("CurrentAnalyzerViewMode", 2);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\Auralight", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string visualizerPath = "/bin/echo";
  RegSetValueExA(key, "InstalledPath", 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(visualizerPath.c_str()),
                 static_cast<DWORD>(visualizerPath.size() + 1));
  RegCloseKey(key);
  Open();
  const HWND area = ::GetDlgItem(dlg->m_hWnd, kAnalyzerArea);
  CAnalyzerLink& link = *dlg->m_engine.Analyzer();
  platform::kernel::ScopedRecordingLauncher launcher;

  // The visualizer runs: its mutex is held by another thread.
  std::atomic<int> phase{0};
  std::thread visualizer([&] {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "ZEVUVEZ_MUTEX");
    phase = 1;
    while (phase != 2) std::this_thread::yield();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    phase = 3;
  });
  while (phase != 1) std::this_thread::yield();
  driver.Run(true);
  const uint64_t before = clock->now_ms();
  EXPECT_EQ(link.StartBandMeter(area), 0);
  EXPECT_GE(clock->now_ms() - before, 1500u);
  EXPECT_TRUE(launcher->requests().empty());
  phase = 2;
  visualizer.join();

  // Free again (the name still open by the bar's look only): the analyzer starts, and the
  // mutex is free for the visualizer afterwards.
  HANDLE keep = CreateMutexA(nullptr, FALSE, "ZEVUVEZ_MUTEX");
  EXPECT_GT(link.StartBandMeter(area), 32);
  driver.Run(false);
  ASSERT_EQ(launcher->requests().size(), 1u);
  DWORD taken = WAIT_FAILED;
  std::thread([&] {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "ZEVUVEZ_MUTEX");
    taken = WaitForSingleObject(mutex, 0);
    if (taken == WAIT_OBJECT_0) ReleaseMutex(mutex);
    CloseHandle(mutex);
  }).join();
  EXPECT_EQ(taken, WAIT_OBJECT_0) << "the bar kept the visualizer's mutex";
  CloseHandle(keep);

  // The visualizer's button: the analyzer put away, the visualizer started on the bar.
  HWND analyzer =
      ::CreateWindowExA(0, "Static", "analyzer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  dlg->SendMessage(RegisterWindowMessageA(kWmBandMeterToQvHwnd), HandleToDword(analyzer), 0);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kVisualizer, BN_CLICKED), 0);
  Pump();
  EXPECT_FALSE(::IsWindow(analyzer));
  EXPECT_FALSE(Visible(kAnalyzerArea));
  ASSERT_EQ(launcher->requests().size(), 2u);
  EXPECT_EQ(launcher->requests()[1].args,
            (std::vector<std::string>{"/bin/echo", "/hWnd" + Decimal(dlg->m_hWnd)}));
  EXPECT_EQ(link.StartBandMeter(area), 0) << "no analyzer while the visualizer runs";

  // The visualizer ends: the area is back and the analyzer may start again.
  dlg->SendMessage(RegisterWindowMessageA(kWmZevuvezClose), 0, 0);
  EXPECT_TRUE(Visible(kAnalyzerArea));
  EXPECT_GT(link.StartBandMeter(area), 32);
}

// ---- The remote control, the jog dial and the DVD player --------------------------------

namespace {

// Messages a window of the test got: (message, wParam, lParam).
std::vector<std::array<uint64_t, 3>> g_received;
LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m >= 0xC000) g_received.push_back({m, wp, static_cast<uint64_t>(lp)});
  return DefWindowProc(w, m, wp, lp);
}
HWND MakeRecordingWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "OrvexTestPeer";
  RegisterClassA(&wc);
  g_received.clear();
  return ::CreateWindowExA(0, "OrvexTestPeer", "peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr);
}

}  // namespace

// The remote's keys: numbers play that track (not while another program has the devices,
// unless marked as a track number), the transport keys work the enabled buttons, a held
// REW key rewinds until let go, keys of other programs do nothing.
TEST_F(BarFace, TheRemotesKeysWorkTheBar) {
  Open();
  for (int t = 1; t <= 6; ++t)
    dlg->m_queue.Add(new CPlayItem("Track " + std::to_string(t), 256, "D:", t, -1, Pack(t, 3, 0, 0),
                                   Pack(t, 3, 0, 0), "", ""));
  dlg->m_queue.m_nSource = 1;
  dlg->m_queue.SetCurrent(0);
  dlg->m_pNotifier->SetPlayState(kStateStopped);
  const UINT key = RegisterWindowMessageA(kWmEntPcRc);
  driver.Run(true);  // the stops' pauses
  auto press = [&](LPARAM k) {
    log->calls.clear();
    dlg->SendMessage(key, 0, k);
    Pump();
  };

  press(0x03);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 2);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(log->calls.back(), "PlayRange 3 4294967295 0");

  // Another program's key.
  press(0x02000020);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_TRUE(log->calls.empty());

  press(0x20);  // PAUSE
  EXPECT_EQ(State(), kStatePaused);
  press(0x20);
  EXPECT_EQ(State(), kStatePlaying);

  // REW held: rewinding from the press to the release; disabled, nothing.
  press(0x0001001C);
  EXPECT_EQ(State(), kStateRew);
  press(0x0002001C);
  EXPECT_EQ(State(), kStatePlaying);
  ::EnableWindow(::GetDlgItem(dlg->m_hWnd, kRew), FALSE);
  press(0x0001001C);
  EXPECT_EQ(State(), kStatePlaying);
  ::EnableWindow(::GetDlgItem(dlg->m_hWnd, kRew), TRUE);

  press(0x1F);  // STOP
  EXPECT_EQ(State(), kStateStopped);

  // While another program has the devices a number does nothing, a marked track plays.
  dlg->m_queue.SetCurrent(0);
  dlg->m_pNotifier->SetPlayState(kStateTaken);
  press(0x05);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_EQ(log->Count("PlayRange"), 0);
  press(0x0105);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 4);
  EXPECT_EQ(log->calls.back(), "PlayRange 5 4294967295 0");
  driver.Run(false);
}

// The jog dial turns to the next and the previous track and its push pauses and plays.
// A track request of 1 plays the current item; in shuffle it is ignored.
TEST_F(BarFace, TheJogDialAndTrackRequestsMoveThroughTheDisc) {
  Open();
  for (int t = 1; t <= 3; ++t)
    dlg->m_queue.Add(new CPlayItem("Track " + std::to_string(t), 256, "D:", t, -1, Pack(t, 3, 0, 0),
                                   Pack(t, 3, 0, 0), "", ""));
  dlg->m_queue.m_nSource = 1;
  dlg->m_queue.SetCurrent(1);
  dlg->m_pNotifier->SetPlayState(kStateStopped);
  const UINT dial = RegisterWindowMessageA(kWmKovaSpinKnob);
  const UINT track = RegisterWindowMessageA(kWmZqPlayTrackPost);
  driver.Run(true);
  // The request stops first (which goes back to the first item); track 1 plays that.
  dlg->SendMessage(track, 1, 0);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(log->calls.back(), "PlayRange 1 4294967295 0");
  dlg->SendMessage(dial, 1, 0);  // turned up: next
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 1);
  dlg->SendMessage(dial, 3, 0);  // pushed while playing: pause
  EXPECT_EQ(State(), kStatePaused);
  dlg->SendMessage(dial, 3, 0);  // pushed while paused: play
  EXPECT_EQ(State(), kStatePlaying);
  dlg->SendMessage(dial, 2, 0);  // turned down: previous
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  dlg->m_nPlayMode = kModeShuffle;
  const int current = dlg->m_queue.GetCurrent();
  log->calls.clear();
  dlg->SendMessage(track, 3, 0);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), current);
  EXPECT_TRUE(log->calls.empty());
  driver.Run(false);
}

// The DVD player's reports: open, every remote key goes to it unchanged; failed or closed,
// the bar has the keys again. Its button while playing asks first and stops.
TEST_F(BarFace, WhileTheDvdPlayerIsOpenTheRemotesKeysAreItsOwn) {
  Open();
  HWND dvd = MakeRecordingWindow();
  ASSERT_TRUE(dvd);
  const UINT key = RegisterWindowMessageA(kWmEntPcRc);
  dlg->SendMessage(RegisterWindowMessageA(kWmDvdToQvSucceeded), 0, 0);
  EXPECT_EQ(dlg->m_pNotifier->m_nDvd, 0) << "a failed open leaves the bar as it was";
  dlg->SendMessage(RegisterWindowMessageA(kWmDvdToQvSucceeded), HandleToDword(dvd), 0);
  EXPECT_EQ(dlg->m_pNotifier->m_nDvd, 2);
  dlg->SendMessage(key, 7, 0x0001001D);
  Pump();
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0], (std::array<uint64_t, 3>{key, 7, 0x0001001D}));
  EXPECT_NE(State(), kStateFF);
  dlg->SendMessage(RegisterWindowMessageA(kWmDvdToQvClosed), 0, 0);
  EXPECT_EQ(dlg->m_pNotifier->m_nDvd, 0);
  dlg->SendMessage(key, 0, 0x1F);
  Pump();
  EXPECT_EQ(g_received.size(), 1u);
  ::DestroyWindow(dvd);

  LoadFiles(1);
  driver.Run(true);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kPlay, BN_CLICKED), 0);
  ASSERT_EQ(State(), kStatePlaying);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kDvd, BN_CLICKED), 0);
  driver.Run(false);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Starting DVD Player. Playback will be stopped.");
  EXPECT_EQ(State(), kStateStopped);
}
