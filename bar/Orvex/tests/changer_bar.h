// The bar's window over a changer link that answers in place of the changers, its player
// and movies fakes, on the virtual clock: the fixture of the tests that drive the bar's
// changer and recording code. Message boxes are noted, not shown (also those a worker
// thread says).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvexDlg.h"
#include "changer_fake.h"
#include "fakes.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"

namespace bartest {

class ChangerBar : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      std::lock_guard lock(boxMutex);
      boxes.push_back(call.text);
      return IDOK;
    });
    DialogDevices devices;
    devices.player = std::make_unique<FakePlayer>(log);
    devices.movies = [this](HWND) { return std::make_unique<FakeMovie>(log); };
    auto fake = std::make_unique<FakeChangerLink>();
    link = fake.get();
    devices.changer = std::move(fake);
    dlg = std::make_unique<COrvexDlg>(std::move(devices));
    ASSERT_TRUE(dlg->Create(nullptr));
    dlg->m_bAutoRegMusicCD = 0;
    Pump();
    boxes.clear();
    link->calls.clear();
    orvex::Transport() = orvex::TransportState();
  }
  void TearDown() override {
    driver.Run(true);
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // What the bar asked of the changers and said.
  std::string Trace() {
    std::string s;
    for (const auto& c : link->calls) s += c + "; ";
    std::lock_guard lock(boxMutex);
    for (const auto& b : boxes) s += "[" + b + "] ";
    return s;
  }

  platform::ScopedVirtualClock clock;
  ClockDriver driver{*clock};
  std::shared_ptr<PlayerLog> log = std::make_shared<PlayerLog>();
  FakeChangerLink* link = nullptr;
  std::unique_ptr<COrvexDlg> dlg;
  std::mutex boxMutex;
  std::vector<std::string> boxes;
};

}  // namespace bartest
