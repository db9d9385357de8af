// A changer item played by the bar over the real changer driver, the port server in its
// own process and changers simulated on a pty: the item opens, plays and stops; a path
// that names no changer sends nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "OrvexDlg.h"
#include "PackedTime.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/kernel.h"
#include "platform/kernel/serial.h"
#include "platform/ui.h"
#include "testkit/bus_sim.h"
#include "testkit/changer_sim.h"
#include "testkit/home.h"
#include "testkit/pty.h"

using namespace orvex;

namespace {

// The first entry of tracks, {4, 5}, is the length that LoadChangerTrack gives its queue item as
// Pack(1, 4, 5, 0), so a change to one needs the same change to the other.
testkit::SimDisc ThreeTracks() {
  testkit::SimDisc d;
  const uint8_t toc[5] = {1, 3, 14, 2, 20};
  for (int i = 0; i < 5; ++i) d.toc[i] = toc[i];
  d.tracks = {{4, 5}, {3, 30}, {6, 12}};
  d.title = "Blue Train";
  return d;
}

class ChangerItem : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    // The hook answers IDOK at once, so no box waits for a user, and the kept text lets a failed
    // start say why.
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes.push_back(call.text);
      return IDOK;
    });
    // The bus simulator holds the master end of this pty, so whatever the port server writes to
    // COM2 reaches it. The same port name goes into the registry below.
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty.slave_path()));
    CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
    key.WriteString(devicelink::kValuePortHubPath,
                    (testkit::bin_dir() / "PortHub").string().c_str());
    key.WriteString(devicelink::kValueComPort, "COM2");
    sim = std::make_unique<testkit::BusSimulator>(pty.master());
    changer.insert(5, ThreeTracks());
    sim->set_model(changer.model());
    dlg = std::make_unique<COrvexDlg>();
    ASSERT_TRUE(dlg->Create(nullptr));
  }
  // This also runs after a failed assertion in SetUp, so dlg and its window may be missing.
  void TearDown() override {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    // The port server hears that its client left.
    CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub);
    // Starting at 0 means that no message is posted unless a window handle was read.
    DWORD h = 0;
    key.ReadDword(devicelink::kValueHwnd, h);
    if (h) PostMessage(DwordToHandle(h), WM_CLOSE, 0, 0);
    // Waits at most 500 times 10 ms, about 5 s, for the server's named mutex to vanish. Each
    // handle opened here is closed again, since an open one would itself keep the mutex alive.
    for (int i = 0; i < 500; ++i) {
      HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, devicelink::kServerMutexName);
      if (!m) break;
      CloseHandle(m);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The simulator goes only after that wait, so the server still has a bus while it leaves.
    sim.reset();
    // The hook captured this fixture and must not outlive it.
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }
  // The queue of one track of the disc in slot 5 of changer 2.
  void LoadChangerTrack(const char* path = "CD2") {
    auto* item =
        new CPlayItem("Track 1", 256, path, 1, 0, Pack(1, 4, 5, 0), Pack(1, 4, 5, 0), "", "");
    item->m_nDisc = 5;
    item->m_nChanger = 2;
    dlg->m_queue.Add(item);
    dlg->m_queue.SetAllDevices("changer");
    dlg->m_pNotifier->SetPlayState(kStateStopped);
  }

  testkit::PtyPair pty;
  std::unique_ptr<testkit::BusSimulator> sim;
  // The bus frames carry 'B' for changer 2, which is what modelRequests looks for.
  testkit::ChangerSim changer{'B'};
  std::unique_ptr<COrvexDlg> dlg;
  std::vector<std::string> boxes;
};

TEST_F(ChangerItem, OpensPlaysAndStops) {
  ASSERT_EQ(dlg->m_changerLink.GetActiveDev() & 2, 2) << "changer 2 answers";
  LoadChangerTrack();
  dlg->Play(0);
  // Nothing is pumped between Play and this check, so a Play that returned before the changer had
  // started would fail here.
  ASSERT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(dlg->m_nChanger, 2);
  EXPECT_EQ(changer.mode(), testkit::ChangerSim::Mode::Play);
  EXPECT_EQ(changer.disc(), 5);
  EXPECT_EQ(changer.track(), 1);
  EXPECT_FALSE(dlg->m_bBusy);
  dlg->Stop();
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStateStopped);
  // The bar reads stopped at once, but the simulated changer follows over the bus. Messages are
  // dispatched while waiting, for about 5 s at most.
  for (int i = 0; i < 500 && changer.mode() != testkit::ChangerSim::Mode::Stop; ++i) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(changer.mode(), testkit::ChangerSim::Mode::Stop);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ChangerItem, APathThatNamesNoChangerSendsNothing) {
  // This call comes before the count is taken, so anything it sends is not charged to the paths
  // below.
  ASSERT_EQ(dlg->m_changerLink.GetActiveDev() & 2, 2);
  // Model requests (20 10) that reached changer 2 ('B').
  auto modelRequests = [&] {
    size_t n = 0;
    for (const auto& f : sim->received())
      if (f.bytes.size() > 5 && f.bytes[3] == 'B' && f.bytes[4] == 0x20 && f.bytes[5] == 0x10) ++n;
    return n;
  };
  const size_t before = modelRequests();
  // A letter for the number, a number past the changers, a name cut short and a wrong prefix are
  // each refused without leaving an error kind behind.
  for (const char* path : {"CX", "CD4", "C", "D2"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(dlg->m_engine.Open(path, "changer", 1, 5, dlg->m_hWnd));
    EXPECT_EQ(dlg->m_engine.GetErrorKind(), CPlayEngine::kErrorNone);
  }
  // A frame wrongly sent would need time to cross the server process, and without the pause the
  // counts could agree too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(modelRequests(), before);
  // The same open naming changer 2 does reach it.
  EXPECT_TRUE(dlg->m_engine.Open("CD2", "changer", 1, 5, dlg->m_hWnd));
  // Without this rise the equality above could also mean that the filter matches no frame at all.
  EXPECT_GT(modelRequests(), before);
}

}  // namespace
