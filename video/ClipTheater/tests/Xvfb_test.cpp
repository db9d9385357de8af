// The player on a virtual X server: a Video CD folder's first item plays through the real
// graph player (the picture changes from frame to frame) and a click on Stop stops it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "ClipTheaterDlg.h"
#include "platform/display/presenter.h"
#include "platform/gdi/surface.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "testkit/xvfb.h"
#include "vcd_disc.h"

namespace fs = std::filesystem;
using namespace cliptheater;

namespace {

void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// Runs this thread's messages until `done` holds (real time, 20 s at most).
bool pump_until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    pump();
    platform::display::presenter_sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class PlayerOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testkit::shared_xvfb().display().empty());
    ASSERT_EQ(platform::display::start_presenter(platform::display::Backend::x11,
                                                 testkit::shared_xvfb().display().c_str()),
              platform::display::Backend::x11);
    disc = home.path() / "vcd";
    vcdtest::write_disc(disc, {}, {vcdtest::entry_at(2, 0)});
    fs::create_directories(disc / "MPEGAV");
    ASSERT_TRUE(testkit::make_media_file(disc / "MPEGAV", {"clip.mpg", 8.0, true}));
    fs::rename(disc / "MPEGAV" / "clip.mpg", disc / "MPEGAV" / "AVSEQ01.DAT");
    ASSERT_TRUE(platform::path::set_drive('V', disc));
  }
  void TearDown() override {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    platform::display::stop_presenter();
  }
  // The picture area of the window as the X server shows it.
  bool Picture(platform::gdi::Surface& out) {
    platform::gdi::Surface whole;
    const unsigned long xid = platform::display::x11_window_of(dlg->m_hWnd);
    if (!xid || !x.screenshot(xid, whole)) return false;
    RECT w, c;
    GetWindowRect(dlg->m_hWnd, &w);
    GetClientRect(dlg->m_hWnd, &c);
    POINT origin{0, 0};
    ClientToScreen(dlg->m_hWnd, &origin);
    const int left = origin.x - w.left + 40, top = origin.y - w.top + 30;
    out = {};
    out.width = 120;
    out.height = 90;
    for (int y = 0; y < out.height; ++y)
      for (int xx = 0; xx < out.width; ++xx) out.pixels.push_back(whole.at(left + xx, top + y));
    return true;
  }

  testkit::TempHome home;
  fs::path disc;
  testkit::XClient x{testkit::shared_xvfb().display()};
  std::unique_ptr<CClipTheaterDlg> dlg;
};

TEST_F(PlayerOnX, TheFirstItemPlaysAndAClickOnStopStopsIt) {
  dlg = std::make_unique<CClipTheaterDlg>();
  ASSERT_TRUE(dlg->Create(nullptr));
  dlg->ShowWindow(SW_SHOW);
  dlg->SendMessage(kMsgDriveRequest, 'V' - 64, 0);
  ASSERT_EQ(dlg->Controller().GetStatus(), CVcdPlayController::StatusPlaying);

  // the picture moves
  platform::gdi::Surface first, later;
  ASSERT_TRUE(pump_until([&] { return Picture(first); }));
  EXPECT_TRUE(pump_until([&] { return Picture(later) && later.pixels != first.pixels; }))
      << "the picture did not change";

  // a click on Stop, as the user makes it, once the tick has enabled it
  ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(dlg->GetDlgItem(kStop)->m_hWnd) != 0; }));
  RECT stop;
  GetWindowRect(dlg->GetDlgItem(kStop)->m_hWnd, &stop);
  x.click((stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
  EXPECT_TRUE(
      pump_until([&] { return dlg->Controller().GetStatus() == CVcdPlayController::StatusNone; }));
  EXPECT_FALSE(dlg->Controller().IsOpen());
}

}  // namespace
