// A changer disc played by the bar end to end: the drive command of another program for a
// changer, over the real changer driver, the port server in its own process, three
// changers simulated on a pty and the installed catalogue. The disc is loaded into the
// queue from what the changer tells (its table of contents, track times, texts) or from
// the catalogue's package of the same disc, and plays in the changer; what goes wrong is
// said in words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "Loaders.h"
#include "OrvexDlg.h"
#include "PackedTime.h"
#include "catalogue.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "orvex/OrvexNames.h"
#include "outside/disc_key.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/kernel.h"
#include "platform/kernel/serial.h"
#include "platform/ui.h"
#include "program.h"
#include "testkit/bus_sim.h"
#include "testkit/changer_sim.h"
#include "testkit/home.h"
#include "testkit/pty.h"

using namespace orvex;
using bartest::Catalogue;
using bartest::PumpUntil;

namespace {

testkit::SimDisc MakeDisc(const discstamp::Toc& toc, std::string title = {}, std::string memo = {},
                          bool trackTitles = false) {
  testkit::SimDisc d;
  const auto rec = discstamp::toc_record(toc);
  for (int i = 0; i < 5; ++i) d.toc[i] = rec[static_cast<size_t>(i)];
  for (auto t : discstamp::track_times(toc)) d.tracks.push_back({t.minutes, t.seconds});
  d.title = std::move(title);
  if (trackTitles)
    for (size_t i = 0; i < toc.starts.size(); ++i)
      d.track_titles.push_back("Song " + std::to_string(i + 1));
  d.memo = std::move(memo);
  return d;
}

// `n` tracks of 3:20 each (the last 33 frames longer).
discstamp::Toc Tracks(int n) {
  discstamp::Toc t;
  for (int i = 0; i < n; ++i) t.starts.push_back(150 + static_cast<uint32_t>(i) * 200 * 75);
  t.leadout = t.starts.back() + 200 * 75 + 33;
  return t;
}

class ChangerDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes.push_back(call.text);
      return IDOK;
    });
    catalogue = std::make_unique<Catalogue>();
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty.slave_path()));
    CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
    key.WriteString(devicelink::kValuePortHubPath,
                    (testkit::bin_dir() / "PortHub").string().c_str());
    key.WriteString(devicelink::kValueComPort, "COM2");
    sim = std::make_unique<testkit::BusSimulator>(pty.master());
    sim->set_model(a.model());
    sim->set_model(b.model());
    sim->set_model(c.model());
    sim->set_model(c.upper_model());
    b.insert(17, MakeDisc(Tracks(12)));
    b.insert(5, MakeDisc(Tracks(3), "Blue Train", "", true));
    b.insert(6, MakeDisc(Tracks(2), "", "Sunday memo   "));
    c.insert(250, MakeDisc(Tracks(2), "Upper Disc"));
    dlg = std::make_unique<COrvexDlg>();
    ASSERT_TRUE(dlg->Create(nullptr));
    // (A disc loaded is registered only when the settings ask for it.)
    dlg->m_bAutoRegMusicCD = 0;
    changerMessage = RegisterWindowMessageA(kWmTesslinkChangerControl);
    Pump();
    boxes.clear();
  }
  void TearDown() override {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub);
    DWORD h = 0;
    key.ReadDword(devicelink::kValueHwnd, h);
    if (h) PostMessage(DwordToHandle(h), WM_CLOSE, 0, 0);
    for (int i = 0; i < 500; ++i) {
      HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, devicelink::kServerMutexName);
      if (!m) break;
      CloseHandle(m);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sim.reset();
    catalogue.reset();
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }

  // Pumps the bar's messages, keeping the changer messages that pass.
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == changerMessage) seen.push_back({m.wParam, m.lParam});
      DispatchMessage(&m);
    }
  }
  bool Until(const std::function<bool()>& done, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The drive command of another program for changer `changer`, disc and order.
  LRESULT DriveCommand(int changer, int disc, int order) {
    return dlg->SendMessage(kMsgPlayDrive, static_cast<WPARAM>(100 + changer),
                            static_cast<LPARAM>(disc << 16 | order));
  }
  bool Playing() {
    return dlg->m_pNotifier->m_nPlayState == kStatePlaying && !dlg->m_bBusy &&
           dlg->m_queue.GetCount() > 0;
  }
  // Frames of changer `address` that asked for code hi lo.
  size_t Asked(uint8_t address, uint8_t hi, uint8_t lo) {
    size_t n = 0;
    for (const auto& f : sim->received())
      if (f.bytes.size() > 5 && f.bytes[3] == address && f.bytes[4] == hi && f.bytes[5] == lo) ++n;
    return n;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < dlg->m_queue.GetCount(); ++i)
      out.push_back(dlg->m_queue.GetItem(i)->m_strName.c_str());
    return out;
  }
  // What the bar said, the frames the bus took and the changer events the bar received.
  std::string Said() {
    std::string s;
    for (const auto& b : boxes) s += "[" + b + "] ";
    s += "\nbus:";
    for (const auto& f : sim->received()) s += " " + testkit::to_hex(f.bytes);
    s += "\nevents:";
    char e[40];
    for (const auto& [w, l] : seen) {
      std::snprintf(e, sizeof e, " %lx/%lx", static_cast<unsigned long>(w),
                    static_cast<unsigned long>(static_cast<DWORD>(l)));
      s += e;
    }
    return s;
  }

  std::unique_ptr<Catalogue> catalogue;
  testkit::PtyPair pty;
  std::unique_ptr<testkit::BusSimulator> sim;
  testkit::ChangerSim a{'A', 1}, b{'B', 200}, c{'C', 300};
  std::unique_ptr<COrvexDlg> dlg;
  std::vector<std::string> boxes;
  UINT changerMessage = 0;
  std::vector<std::pair<WPARAM, LPARAM>> seen;
};

// Changer 2, disc 17 of twelve tracks without texts or memo (the local database off): the
// changer goes to remote mode, reports ready, gives its table of contents and track times;
// the queue holds twelve changer items named by number and the changer plays disc 17 from
// track 1.
TEST_F(ChangerDisc, TheDriveCommandLoadsADiscOfTheChangerAndPlaysIt) {
  ASSERT_EQ(DriveCommand(2, 17, 1), 1) << Said();
  ASSERT_TRUE(Until([&] { return Playing(); })) << Said();
  EXPECT_TRUE(boxes.empty()) << Said();
  EXPECT_EQ(dlg->m_queue.GetCount(), 12);
  EXPECT_EQ(dlg->m_queue.GetTitle(), "CD2 DISC17:12 track(s)");
  ASSERT_EQ(Names().size(), 12u);
  EXPECT_EQ(Names()[0], "CD audio Track 1");
  EXPECT_EQ(Names()[11], "CD audio Track 12");
  const CPlayItem* first = dlg->m_queue.GetItem(0);
  EXPECT_EQ(first->m_strPath, "CD2");
  EXPECT_EQ(first->m_strDevice, "changer");
  EXPECT_EQ(first->m_nKind, kKindCdAudio);
  EXPECT_EQ(first->m_nDisc, 17);
  EXPECT_EQ(first->m_nChanger, 2);
  EXPECT_EQ(first->m_dwLength, Pack(1, 3, 20, 0));
  // The key: last track, the disc's time, then the first five tracks' minutes and seconds.
  // The key: the record's last track and time, then the first five tracks' minutes and
  // seconds; the same key as the disc's in a drive.
  const std::string key = first->m_strMediumKey.c_str();
  EXPECT_EQ(key, discstamp::audio_cd_key(Tracks(12)));
  ASSERT_EQ(key.size(), 32u);
  EXPECT_EQ(key.substr(0, 2), "0c");
  EXPECT_EQ(key.substr(8),
            "03140314031403140314"
            "0000");
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  EXPECT_TRUE(Until([&] { return b.mode() == testkit::ChangerSim::Mode::Play; }));
  EXPECT_EQ(b.disc(), 17);
  EXPECT_EQ(b.track(), 1);
  EXPECT_TRUE(dlg->IsWindowEnabled());
  EXPECT_EQ(Asked('B', 0x20, 0x45), 12u) << "one track time request a track";
}

// The disc's own texts give the queue's title and track names; a memo (its trailing blanks
// trimmed) titles a disc without texts.
TEST_F(ChangerDisc, DiscTextsAndMemoTitleTheQueue) {
  ASSERT_EQ(DriveCommand(2, 5, 2), 1);
  ASSERT_TRUE(Until([&] { return Playing(); })) << Said();
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Blue Train");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Song 1", "Song 2", "Song 3"}));
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 1) << "the order asked";
  EXPECT_TRUE(Until([&] { return b.track() == 2; }));
  ASSERT_EQ(DriveCommand(2, 6, 1), 1);
  ASSERT_TRUE(Until([&] { return Playing() && dlg->m_queue.GetCount() == 2; })) << Said();
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Sunday memo");
  EXPECT_EQ(Names(), (std::vector<std::string>{"CD audio Track 1", "CD audio Track 2"}));
  EXPECT_TRUE(boxes.empty()) << Said();
}

// A disc the catalogue knows by the key its drive gives: the package is loaded with no
// disc-data or text request, its place in the changer is recorded, and it plays in the
// changer from the order asked.
TEST_F(ChangerDisc, ADiscRegisteredFromADrivePlaysAsItsPackage) {
  const std::string key = discstamp::audio_cd_key(Tracks(3));
  const long id = catalogue->Package("Registered disc", "CD Audio");
  for (int t = 1; t <= 3; ++t)
    catalogue->Content(id, {"Known " + std::to_string(t), "CD Audio", 200.0,
                            "D:\\Track0" + std::to_string(t) + ".cda", key});
  ASSERT_EQ(DriveCommand(2, 5, 3), 1);
  ASSERT_TRUE(Until([&] { return Playing(); })) << Said();
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Registered disc");
  EXPECT_EQ(dlg->m_queue.GetPackageId(), id);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Known 1", "Known 2", "Known 3"}));
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 2);
  EXPECT_EQ(dlg->m_queue.GetItem(2)->m_strDevice, "changer");
  EXPECT_EQ(dlg->m_queue.GetItem(2)->m_nDisc, 5);
  EXPECT_TRUE(Until([&] { return b.track() == 3; }));
  EXPECT_EQ(Asked('B', 0x20, 0x21), 0u) << "no disc-data request";
  EXPECT_EQ(Asked('B', 0x20, 0x48) + Asked('B', 0x20, 0x4A), 0u) << "no text request";
  IAVDBStockRoot* stock = nullptr;
  CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBStockRoot::kIID,
                   reinterpret_cast<void**>(&stock));
  ASSERT_TRUE(stock);
  stock->Open(nullptr, FALSE, TRUE);
  IAVDBStockShortcut* shortcut = nullptr;
  stock->CreateStockShortcut(&shortcut);
  char* recorded = nullptr;
  shortcut->GetMediumKey(2, "CD2", 5, &recorded);
  EXPECT_EQ(std::string(recorded ? recorded : ""), key);
  if (recorded) CoTaskMemFree(recorded);
  shortcut->Release();
  stock->Close();
  stock->Release();
}

// Disc numbers and capacities above 200 travel reduced by 200 with bit 24 beside them: the
// 300-disc changer's model arrives as 100, its status for disc 250 as 50; slot 250 plays.
TEST_F(ChangerDisc, AboveTwoHundredTheNumbersTravelReducedAndSlot250Plays) {
  ASSERT_EQ(DriveCommand(3, 250, 1), 1);
  ASSERT_TRUE(Until([&] { return Playing(); })) << Said();
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Upper Disc");
  EXPECT_EQ(dlg->m_queue.GetItem(0)->m_nDisc, 250);
  EXPECT_TRUE(Until([&] { return c.mode() == testkit::ChangerSim::Mode::Play; }));
  EXPECT_EQ(c.disc(), 250);
  // The model and the status asked again, their messages seen as the bar receives them.
  seen.clear();
  ASSERT_EQ(dlg->m_changerLink.ModelReq(3), 0);
  ASSERT_EQ(dlg->m_changerLink.StatusReq(3), 0);
  bool model = false, status = false;
  Until([&] {
    for (const auto& [w, l] : seen)
      if ((w & 0xFFFF) == 0x2020) return true;
    return false;
  });
  for (const auto& [w, l] : seen) {
    const unsigned code = w & 0xFFFF, changer = (w >> 16) & 0xFF;
    if (changer != 3) continue;
    if (code == 0x2010) {
      EXPECT_EQ(w >> 24, 1u) << "model";
      EXPECT_EQ((static_cast<DWORD>(l) >> 8) & 0xFFFF, 100u);
      model = true;
    }
    if (code == 0x2020 && ((static_cast<DWORD>(l) >> 8) & 0xFF) == 50) {
      EXPECT_EQ(w >> 24, 1u) << "status";
      status = true;
    }
  }
  EXPECT_TRUE(model);
  EXPECT_TRUE(status);
  EXPECT_TRUE(boxes.empty()) << Said();
}

// What goes wrong before the disc loads is said once, and the bar is usable again.
TEST_F(ChangerDisc, WhatStopsAChangerDiscIsSaid) {
  // An empty slot met while waiting for ready.
  DriveCommand(2, 18, 1);
  ASSERT_EQ(boxes.size(), 1u) << Said();
  EXPECT_EQ(boxes[0], "No disc in CD2 tray 18 ");
  EXPECT_TRUE(dlg->IsWindowEnabled());
  EXPECT_TRUE(dlg->m_bControlsEnabled);
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStateIdle);
  // Lid open; switched off.
  const struct {
    int status;
    const char* said;
  } cases[] = {{0x0F, "Lid of external player is not closed."},
               {0x10, "External player is not turned on."}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.said);
    b.set_status_byte(k.status);
    boxes.clear();
    DriveCommand(2, 17, 1);
    ASSERT_GE(boxes.size(), 1u) << Said();
    EXPECT_EQ(boxes[0], k.said);
    EXPECT_TRUE(dlg->IsWindowEnabled());
    EXPECT_TRUE(dlg->m_bControlsEnabled);
  }
}

// A changer that does not answer is named; with none answering the bar says so and closes
// the port.
TEST_F(ChangerDisc, AChangerThatDoesNotAnswerIsNamed) {
  sim->remove_device('B');
  DriveCommand(2, 17, 1);
  ASSERT_EQ(boxes.size(), 1u) << Said();
  EXPECT_EQ(boxes[0], "CD2 is not available. Check connection to CD2.");
  EXPECT_TRUE(dlg->IsWindowEnabled());
}

TEST_F(ChangerDisc, WithNoChangerAnsweringTheBarSaysSo) {
  for (uint8_t address : {'A', 'B', 'C'}) sim->remove_device(address);
  DriveCommand(1, 1, 1);
  ASSERT_EQ(boxes.size(), 1u) << Said();
  EXPECT_EQ(boxes[0], "No external player is connected.\n Check connection to external player.");
  EXPECT_TRUE(dlg->IsWindowEnabled());
  EXPECT_TRUE(dlg->m_bControlsEnabled);
}

// A changer disc registered: the prompt is the disc's, its own title (from its texts) is
// proposed, and the package is a "CD Audio" of its tracks with the disc's place in the
// changer recorded.
TEST_F(ChangerDisc, AChangerDiscIsRegisteredUnderItsOwnTitle) {
  ASSERT_EQ(DriveCommand(2, 5, 1), 1) << Said();
  ASSERT_TRUE(Until([&] { return Playing(); })) << Said();
  ASSERT_EQ(dlg->m_queue.GetTitle(), "Blue Train");
  const std::string key = dlg->m_queue.GetItem(0)->m_strMediumKey.c_str();
  std::string prompt, title;
  DialogDriver driver;
  driver.then("Playlist Title", [&](HWND d) {
    char text[256] = {};
    GetDlgItemText(d, kTitlePrompt, text, sizeof text);
    prompt = text;
    GetDlgItemText(d, kTitleEdit, text, sizeof text);
    title = text;
    CheckDlgButton(d, kOpenListCheck, BST_UNCHECKED);
    PostMessage(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
  });
  dlg->RegisterDiscPackage(1);
  ASSERT_TRUE(driver.finished()) << Said();
  EXPECT_EQ(prompt, "This disc is not registered as a playlist.");
  EXPECT_EQ(title, "Blue Train");
  const long id = dlg->m_queue.GetPackageId();
  ASSERT_GT(id, 0) << Said();
  const std::string package = std::to_string(id);
  EXPECT_EQ(catalogue->Rows("SELECT p.name, k.kind FROM package p JOIN pkgkind k ON "
                            "k.[package kind ID] = p.[package kind ID] WHERE p.[package ID] = " +
                            package),
            std::vector<std::string>{"Blue Train|CD Audio"});
  EXPECT_EQ(catalogue->Rows("SELECT c.location FROM [order] o JOIN contents c ON "
                            "c.[contents ID] = o.[contents ID] WHERE o.[package ID] = " +
                            package + " ORDER BY o.[order]"),
            (std::vector<std::string>{"Track01.cda", "Track02.cda", "Track03.cda"}));
  IAVDBStockRoot* stock = nullptr;
  CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBStockRoot::kIID,
                   reinterpret_cast<void**>(&stock));
  ASSERT_TRUE(stock);
  stock->Open(nullptr, FALSE, TRUE);
  IAVDBStockShortcut* places = nullptr;
  stock->CreateStockShortcut(&places);
  char* recorded = nullptr;
  places->GetMediumKey(2, "CD2", 5, &recorded);
  EXPECT_EQ(std::string(recorded ? recorded : ""), key) << "the disc's place in changer 2";
  if (recorded) CoTaskMemFree(recorded);
  places->Release();
  stock->Close();
  stock->Release();
  EXPECT_FALSE(dlg->m_bBusy);
}

}  // namespace
