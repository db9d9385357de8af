// The CD changers as the window meets them: two simulated changers (50 and 200 discs) on
// a pty, reached through the real port server in its own process and the changer driver
// the window's check creates on its worker.
#include <chrono>
#include <thread>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "../src/rows.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "outside/disc_key.h"
#include "platform/kernel.h"
#include "testkit/bus_sim.h"
#include "testkit/changer_sim.h"
#include "testkit/pty.h"
#include "window.h"

using namespace seekpane;
using namespace seekpane_test;

namespace {

testkit::SimDisc Disc(int tracks) {
  discstamp::Toc toc;
  for (int i = 0; i < tracks; ++i) toc.starts.push_back(150 + static_cast<uint32_t>(i) * 200 * 75);
  toc.leadout = toc.starts.back() + 200 * 75;
  testkit::SimDisc d;
  const auto rec = discstamp::toc_record(toc);
  for (int i = 0; i < 5; ++i) d.toc[i] = rec[static_cast<size_t>(i)];
  for (auto t : discstamp::track_times(toc)) d.tracks.push_back({t.minutes, t.seconds});
  return d;
}

class SeekPaneChangers : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty_.slave_path()));
    CRegistryKey key(kZentaroMaker, "Zentaro", devicelink::kSectionCdChanger);
    ASSERT_TRUE(key.WriteString(devicelink::kValuePortHubPath,
                                (testkit::bin_dir() / "PortHub").string().c_str()));
    ASSERT_TRUE(key.WriteString(devicelink::kValueComPort, "COM2"));
    HKEY h = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kova Corporation\\Zentaro\\general", 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    const DWORD on = 1;
    RegSetValueExA(h, "EnableControlTesslink", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                   sizeof on);
    RegCloseKey(h);
    sim_ = std::make_unique<testkit::BusSimulator>(pty_.master());
    small_.insert(7, Disc(3));
    big_.insert(17, Disc(5));
    sim_->set_model(small_.model());
    sim_->set_model(big_.model());
    sim_->remove_device('C');
  }
  void TearDown() override {
    SearchWindowTest::TearDown();
    // The port server stays for the programs of the suite until the bar leaves; the test
    // closes it, so nothing outlives the test.
    CRegistryKey key(kZentaroMaker, "Zentaro", devicelink::kSectionPortHub);
    DWORD h = 0;
    key.ReadDword(devicelink::kValueHwnd, h);
    if (h) PostMessage(DwordToHandle(h), WM_CLOSE, 0, 0);
    for (int i = 0; i < 500; ++i) {
      HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, devicelink::kServerMutexName);
      if (!m) break;
      CloseHandle(m);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sim_.reset();
  }

  testkit::PtyPair pty_;
  std::unique_ptr<testkit::BusSimulator> sim_;
  testkit::ChangerSim small_{'A', 50};
  testkit::ChangerSim big_{'B', 200};
};

TEST_F(SeekPaneChangers, StartModeTwoOpensTheSlotsOfChangerTwo) {
  const std::string key = "00112233445566778899aabbccddeeff";
  const long p = cat->Package("Slot Seventeen", "CD Audio", 1000, "changer memo");
  cat->Content(p, "One", "CD Audio", 200, "", "", key);
  cat->ChangerSlot(2, 17, key);
  cat->ChangerSlot(2, 250, "ffeeddccbbaa99887766554433221100");  // past the last slot
  Open(2);
  EXPECT_EQ(Rows(dlg()->m_listDevices, 1),
            (std::vector<std::string>{"HDD", "Changer-CD1", "Changer-CD2"}));
  EXPECT_EQ(dlg()->ChangerCapacity(1), 50);
  EXPECT_EQ(dlg()->ChangerCapacity(2), 200);
  auto& pkgs = dlg()->m_listPackages;
  ASSERT_EQ(pkgs.GetItemCount(), 200);
  EXPECT_EQ(Rows(pkgs)[16], "   17|Slot Seventeen|CD Audio|00:16:40|changer memo");
  EXPECT_EQ(Values(pkgs)[16], static_cast<DWORD>(p));
  EXPECT_EQ(Rows(pkgs)[15], "   16||||");
  EXPECT_EQ(Values(pkgs)[15], kSlotBit | 2);

  // Dubbing is offered for a package whose contents all lie on changer discs (the optical
  // recording option is off), and not for one that lies elsewhere.
  ClickRow(pkgs, 16);
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_DUBBING)));
  const long elsewhere = cat->Package("Elsewhere", "CD Audio", 100);
  cat->Content(elsewhere, "One");
  pkgs.InsertItem(200, "  201");
  pkgs.SetItemData(200, static_cast<DWORD>(elsewhere));
  pkgs.SetItemText(200, 3, "00:01:40");
  ClickRow(pkgs, 200);
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_DUBBING)));
  pkgs.DeleteItem(200);

  // A slot row plays as its changer's disc.
  ClickRow(pkgs, 15);
  ClickRow(pkgs, 15);  // a double click shows no contents for an empty slot
  dlg()->PutPackageRow(2);
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto block = CPackageListBlock::FromGlobalMemory(
      GetClipboardData(RegisterClipboardFormat(kOrvexClipboardFormat)));
  CloseClipboard();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->kind, 3);
  EXPECT_EQ(block->id, 2016);

  // The bar's notice that package 2 went names no empty slot of changer 2.
  const UINT modified = RegisterWindowMessageA(kBarToSeekPanePkgModifiedMessage);
  ::SendMessage(dlg()->m_hWnd, modified, 2, 1);
  EXPECT_EQ(pkgs.GetItemCount(), 200);
  // A package deleted from its slot leaves the slot, numbered as before.
  ClickRow(pkgs, 16);
  box_answer = IDYES;
  Command(ID_DELETE_PACKAGE);
  EXPECT_EQ(Rows(pkgs)[16], "   17||||");
  EXPECT_EQ(Values(pkgs)[16], kSlotBit | 2);
  EXPECT_EQ(Rows(pkgs)[17], "   18||||");
  EXPECT_EQ(pkgs.GetItemCount(), 200);
}

TEST_F(SeekPaneChangers, CdSelectOfAFiftyDiscChangerRefusesZeroAndFiftyOne) {
  Open(1);
  ASSERT_EQ(dlg()->m_listPackages.GetItemCount(), 50);
  DialogDriver driver;
  driver.then("CD Select", [](HWND d) {
    for (const char* text : {"0", "51", "12"}) {
      SetDlgItemText(d, IDC_DISC_NUMBER, text);
      platform::ui::user_click(GetDlgItem(d, IDOK));
    }
  });
  Command(ID_DEVICE_PLAY);
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(boxes, (std::vector<std::string>{"Please, enter a number between 1 and 50",
                                             "Please, enter a number between 1 and 50"}));
  Pump();
  EXPECT_EQ(CountPosted(kOrvexClipboardMessage), 1u);
}

// Changers that do not answer delay the window only by the driver's time-outs, and are
// not listed.
TEST_F(SeekPaneChangers, ASilentBusListsNoChanger) {
  sim_->set_fault('A', testkit::BusFault::NoAnswer);
  sim_->set_fault('B', testkit::BusFault::NoAnswer);
  Open(2);
  EXPECT_EQ(Rows(dlg()->m_listDevices, 1), (std::vector<std::string>{"HDD"}));
  EXPECT_EQ(dlg()->m_listPackages.GetItemCount(), 0);
  EXPECT_EQ(dlg()->ChangerCapacity(2), 0);
}

// Without a start in a changer's mode the check ends on its worker and adds the rows.
TEST_F(SeekPaneChangers, TheCheckAddsTheChangersWhenItEnds) {
  Open(0);
  for (int i = 0; i < 500 && dlg()->m_listDevices.GetItemCount() < 3; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Rows(dlg()->m_listDevices, 1),
            (std::vector<std::string>{"HDD", "Changer-CD1", "Changer-CD2"}));
}

}  // namespace
