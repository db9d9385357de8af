// The changer driver end to end: CStackerLink in this process, the port server PortHub
// as its own process, and three simulated changers on a pty.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/ChangerDevice.h"
#include "devicelink/StackerLink.h"
#include "events.h"
#include "outside/disc_key.h"
#include "platform/clock.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/input.h"
#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "testkit/bus_sim.h"
#include "testkit/changer_sim.h"
#include "testkit/home.h"
#include "testkit/pty.h"

using namespace devicelink;

namespace {

testkit::SimDisc MakeDisc(const discstamp::Toc& toc, std::string title, std::string memo) {
  testkit::SimDisc d;
  auto rec = discstamp::toc_record(toc);
  for (int i = 0; i < 5; ++i) d.toc[i] = rec[static_cast<size_t>(i)];
  for (auto t : discstamp::track_times(toc)) d.tracks.push_back({t.minutes, t.seconds});
  d.title = std::move(title);
  for (size_t i = 0; i < toc.starts.size(); ++i)
    d.track_titles.push_back("Track " + std::to_string(i + 1));
  d.memo = std::move(memo);
  return d;
}

discstamp::Toc Toc3() {  // three tracks: 4:05, 3:30, 6:12
  discstamp::Toc t;
  t.starts = {150, 150 + 245 * 75, 150 + 245 * 75 + 210 * 75};
  t.leadout = t.starts[2] + 372 * 75 + 20;
  return t;
}

discstamp::Toc Toc12() {  // twelve tracks of 3:20
  discstamp::Toc t;
  for (int i = 0; i < 12; ++i) t.starts.push_back(150 + static_cast<uint32_t>(i) * 200 * 75);
  t.leadout = t.starts.back() + 200 * 75 + 33;
  return t;
}

class StackerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty_.slave_path()));
    CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionCdChanger);
    ASSERT_TRUE(
        key.WriteString(kValuePortHubPath, (testkit::bin_dir() / "PortHub").string().c_str()));
    ASSERT_TRUE(key.WriteString(kValueComPort, "COM2"));
    sim_ = std::make_unique<testkit::BusSimulator>(pty_.master());
    for (int c = 0; c < 3; ++c) {
      changers_[c].insert(5 + c, MakeDisc(Toc3(), "Blue Train", "Jazz"));
      changers_[c].insert(20 + c, MakeDisc(Toc12(), "Caf\xE9 Songs of a long afternoon", "Pop"));
      sim_->set_model(changers_[c].model());
    }
    link_ = std::make_unique<CStackerLink>(&EventLog::Callback, &log_);
    ASSERT_EQ(link_->OpenCom(), 0);
    for (int c = 1; c <= 3; ++c) {
      ASSERT_EQ(link_->ModelReq(c), 0);
      ASSERT_TRUE(log_.Wait((static_cast<unsigned>(c) << 16) | 0x2010)) << c;
      ASSERT_EQ(link_->StatusReq(c), 0);
      ASSERT_TRUE(log_.Wait((static_cast<unsigned>(c) << 16) | 0x2020)) << c;
    }
  }
  void TearDown() override {
    link_.reset();
    StopServer();
    sim_.reset();
  }
  static void StopServer() {
    CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionPortHub);
    DWORD h = 0;
    key.ReadDword(kValueHwnd, h);
    if (h) PostMessage(DwordToHandle(h), WM_CLOSE, 0, 0);
    for (int i = 0; i < 500; ++i) {
      HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, kServerMutexName);
      if (!m) return;
      CloseHandle(m);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool WaitState(int c, const char* name, int ms = 5000) {
    CString s;
    for (int i = 0; i < ms / 5; ++i) {
      link_->GetStatName(c, s);
      if (s == name) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "changer " << c << " is " << s.c_str() << ", not " << name;
    return false;
  }
  // Plays `slot` from track 1 and waits for the play state.
  void PlaySlot(int c, int slot) {
    ASSERT_EQ(link_->Play(c, 1, slot), 0);
    ASSERT_TRUE(WaitState(c, "play"));
    EXPECT_EQ(link_->Device(c)->CurrentDisc(), slot);
  }
  static unsigned Ev(int c, unsigned code) { return (static_cast<unsigned>(c) << 16) | code; }

  testkit::PtyPair pty_;
  std::unique_ptr<testkit::BusSimulator> sim_;
  testkit::ChangerSim changers_[3] = {testkit::ChangerSim('A'), testkit::ChangerSim('B'),
                                      testkit::ChangerSim('C')};
  EventLog log_;
  std::unique_ptr<CStackerLink> link_;
};

TEST_F(StackerE2E, EachChangerReadsTocTextsAndMemo) {
  for (int c = 1; c <= 3; ++c) {
    SCOPED_TRACE(c);
    CCbModelData model;
    ASSERT_EQ(link_->GetModel(c, model, 600), 0);
    EXPECT_EQ(model.Capacity(), 200);
    EXPECT_EQ(link_->Device(c)->GetStatName(), "stop");
    PlaySlot(c, 4 + c);
    Event e;
    CIndexCharData toc;
    ASSERT_EQ(link_->TocReq(c, &toc), 0);
    ASSERT_TRUE(log_.Wait(Ev(c, 0x2060), &e));
    EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &toc);
    EXPECT_EQ(toc.index, static_cast<uint32_t>(4 + c));
    EXPECT_EQ(toc.bytes[0], 1);
    EXPECT_EQ(toc.bytes[1], 3);

    CTextStringData title;
    ASSERT_EQ(link_->TextReq(c, &title, 1, 0), 0);
    ASSERT_TRUE(log_.Wait(Ev(c, 0x2048), &e));
    EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &title);
    EXPECT_EQ(title.text, "Blue Train");
    CTextStringData track;
    ASSERT_EQ(link_->TextReq(c, &track, 2, 2), 0);
    ASSERT_TRUE(log_.Wait(Ev(c, 0x204A), &e));
    EXPECT_EQ(track.text, "Track 2");
    EXPECT_EQ(track.index, 2u);

    CTextStringData memo;
    ASSERT_EQ(link_->MemoReq(c, &memo, 1, 0, 0), 0);
    ASSERT_TRUE(log_.Wait(Ev(c, 0x2040), &e));
    EXPECT_EQ(memo.text, "Jazz");
    CString name;
    ASSERT_EQ(link_->ModelNameReq(c, &name), 0);
    ASSERT_TRUE(log_.Wait(Ev(c, 0x2022), &e));
    EXPECT_EQ(name, "CX-300");
    EXPECT_EQ(link_->Stop(c, 0), 0);
    ASSERT_TRUE(WaitState(c, "stop"));
  }
}

TEST_F(StackerE2E, LongTextOverFramesAndSwitchingDiscs) {
  PlaySlot(2, 6);
  ASSERT_TRUE(log_.Wait(Ev(2, 0x0201)));
  const size_t before = log_.Count();
  ASSERT_EQ(link_->Play(2, 2, 21), 0);  // another disc: the changer changes first
  EXPECT_TRUE(WaitState(2, "play"));
  EXPECT_EQ(link_->Device(2)->CurrentDisc(), 21);
  for (int i = 0; i < 1000 && changers_[1].track() != 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(changers_[1].disc(), 21);
  EXPECT_EQ(changers_[1].track(), 2);
  EXPECT_TRUE(log_.Wait(Ev(2, 0x2082), nullptr, 5000, before));
  CTextStringData title;
  ASSERT_EQ(link_->TextReq(2, &title, 1, 0), 0);
  Event e;
  ASSERT_TRUE(log_.Wait(Ev(2, 0x2048), &e));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &title);
  EXPECT_EQ(title.text, "Cafe Songs of a long afternoon");
  EXPECT_EQ(title.index, 21u);
}

TEST_F(StackerE2E, PlayPositionSeekAndStop) {
  ASSERT_EQ(link_->ElapsedTimeReq(1, 1), 0);
  PlaySlot(1, 5);
  // (The changer's own position report at the start of play came before the play state.)
  const size_t started = log_.Count();
  sim_->send_frame('A', {0x20, 0x50, 0x05, 0x02, 0x03, 0x30});  // position: disc 5, track 2, 3:48
  Event e;
  ASSERT_TRUE(log_.Wait(Ev(1, 0x2050), &e, 5000, started));
  EXPECT_EQ(e.data, (std::vector<uint8_t>{0x00, 0x05, 0x02, 0x03, 0x30, 0, 0, 0}));
  const size_t before = log_.Count();
  sim_->send_frame('A', {0x20, 0x51, 0x02, 0x00, 0x01, 0x10});
  ASSERT_TRUE(log_.Wait(Ev(1, 0x2051), &e, 5000, before));
  EXPECT_EQ(e.data, (std::vector<uint8_t>{0x02, 0x00, 0x01, 0x10}));

  EXPECT_EQ(link_->SeekPlay(1, 0, 0), -2110);
  EXPECT_EQ(link_->SeekPlay(1, 125), 0);  // 2:05 of track 2
  EXPECT_TRUE(WaitState(1, "search"));
  // The changer reports a time near the target: the search ends and play resumes.
  sim_->send_frame('A', {0x20, 0x51, 0x02, 0x00, 0x02, 0x03});
  ASSERT_TRUE(log_.Wait(Ev(1, 0x8201)));
  EXPECT_TRUE(WaitState(1, "play"));
  EXPECT_FALSE(link_->Device(1)->SeekMutexHeld());

  ASSERT_EQ(link_->Stop(1, 0), 0);
  ASSERT_TRUE(log_.Wait(Ev(1, 0x0202)));
  EXPECT_TRUE(WaitState(1, "stop"));
  // The stop frame reaches the changer through the port server a moment later.
  for (int i = 0; i < 1000 && changers_[0].mode() != testkit::ChangerSim::Mode::Stop; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(changers_[0].mode(), testkit::ChangerSim::Mode::Stop);
  const size_t mark = log_.Count();
  ASSERT_EQ(link_->StatusReq(1), 0);
  ASSERT_TRUE(log_.Wait(Ev(1, 0x2020), &e, 5000, mark));
  CCbStatusData status;
  status.SetBytes(e.data.data());
  EXPECT_EQ(status.half[1], 5);        // the disc
  EXPECT_EQ(status.raw[0] & 0x0F, 0);  // stopped
}

TEST_F(StackerE2E, EmptySlot) {
  ASSERT_EQ(link_->Play(3, 1, 9), 0);  // slot 9 of changer C holds no disc
  Event e;
  ASSERT_TRUE(log_.Wait(Ev(3, 0x2080), &e));
  // The error state asks for the status, and the stopped changer's answer leads to stop.
  EXPECT_TRUE(WaitState(3, "stop"));
  bool asked = false;
  for (int i = 0; i < 1000 && !asked; ++i) {
    auto r = sim_->received();
    asked = testkit::to_hex(r.back().bytes) == "810705432020FF";
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(link_->Play(3, 1, 500), -2110);  // beyond the capacity
  EXPECT_EQ(link_->Pause(3, 1, 500), -2103);
}

TEST_F(StackerE2E, MediaKeyEqualsTheKeyOfTheSameDiscInADrive) {
  for (int slot : {5, 20}) {
    SCOPED_TRACE(slot);
    PlaySlot(1, slot);
    CString key;
    ASSERT_EQ(link_->GetMediaKey(1, &key, 5000), 0);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(std::string(key.c_str()), discstamp::audio_cd_key(slot == 5 ? Toc3() : Toc12()));
    ASSERT_EQ(link_->Stop(1, 0), 0);
    ASSERT_TRUE(WaitState(1, "stop"));
  }
}

TEST_F(StackerE2E, SilentChangerTimesOutOnTheVirtualClock) {
  PlaySlot(2, 6);
  sim_->set_fault('B', testkit::BusFault::NoAnswer);
  platform::ScopedVirtualClock clock;
  CIndexCharData toc;
  toc.index = 77;
  ASSERT_EQ(link_->TocReq(2, &toc), 0);
  Event e;
  bool done = false;
  for (int i = 0; i < 200 && !done; ++i) {
    clock->advance(100);
    done = log_.Wait(Ev(2, 0x2060), &e, 5);
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &toc);
  EXPECT_EQ(toc.index, 6u);                       // an empty record for the current disc
  EXPECT_EQ(link_->Device(2)->CurrentDisc(), 6);  // the time-out forgets no disc
  EXPECT_FALSE(link_->Device(2)->RequestPending());
  CCbModelData model;
  EXPECT_EQ(link_->GetModel(2, model, 1), 0);  // known from before
}

TEST_F(StackerE2E, RoutingOfServerAndForeignFrames) {
  auto deliver = [&](const std::string& hex) {
    testkit::Bytes b = testkit::hex_bytes(hex);
    b.resize(40, 0);
    CStackerLink::CAVCallbackFunc(b.data(), link_.get());
  };
  ASSERT_EQ(link_->SetCallbackFunction(&EventLog::Callback, &log_, 0), 0);
  deliver("2E0401FF");
  EXPECT_TRUE(log_.Wait(0xC004, nullptr, 1000));
  ASSERT_EQ(link_->RemoteOn(1, 1), 0);
  EXPECT_EQ(link_->IsRemote(1), 1);
  deliver("2E061041 00FF");
  Event e;
  ASSERT_TRUE(log_.Wait(Ev(1, 0xF001), &e, 1000));
  EXPECT_EQ(link_->IsRemote(1), 0);
  deliver("2E061047 00FF");
  EXPECT_TRUE(log_.Wait(0xF001, nullptr, 1000));
  deliver("A1 09 05 43 2020 01 02 FF");
  ASSERT_TRUE(log_.Wait((0xF3u << 16) | 0x2020, &e, 1000));
  EXPECT_EQ(e.data[0], 0x01);
  const size_t before = log_.Count();
  deliver("A1 09 05 43 2050 01 02 FF");  // not an MD player command the bar takes
  // Answers of changers that do not exist, and a length byte past the frame.
  deliver("90 0C 05 44 2020 01 00 00 05 0C FF");
  deliver("90 0C 07 94 70 01 00 00 05 0C FF");
  deliver("90 FF 05 41 2022 41414141414141414141414141414141414141414141414141414141");
  // A converted status answer from the upper range: disc 205.
  deliver("90 0B 07 9B 70 01 00 00 05 12 FF");
  ASSERT_TRUE(log_.Wait(Ev(1, 0x2020), &e, 1000, before));
  EXPECT_EQ(e.data, (std::vector<uint8_t>{0x01, 0x00, 0x00, 0xCD, 0x0C, 0, 0, 0}));
  EXPECT_EQ(link_->Device(1)->CurrentDisc(), 205);
  for (auto& ev : log_.All()) EXPECT_NE(ev.word, (0xF3u << 16) | 0x2050);
  // No controller: a frame goes nowhere.
  testkit::Bytes b = testkit::hex_bytes("2E0401FF");
  b.resize(40, 0);
  CStackerLink::CAVCallbackFunc(b.data(), nullptr);
}

TEST_F(StackerE2E, ArgumentsAndSmallCalls) {
  CString name = "x";
  for (int c : {-1, 0, 4}) {
    EXPECT_EQ(link_->Play(c, 0, 0), -2001);
    EXPECT_EQ(link_->StatusReq(c), -2001);
  }
  EXPECT_EQ(link_->GetStatName(0, name), -2001);
  EXPECT_EQ(name, "");
  name = "x";
  EXPECT_EQ(link_->GetStatName(7, name), -2001);
  EXPECT_EQ(name, "x");
  EXPECT_EQ(link_->FadeOut(1, 1), -2110);
  EXPECT_EQ(link_->FadeOut(1, 31), -2110);
  EXPECT_EQ(link_->ElapsedTimeReq(0, 1), 0);
  EXPECT_EQ(link_->IsElapsedTimeOn(3), 1);
  EXPECT_EQ(link_->TocReq(1, nullptr), -2110);
  CTextStringData t;
  EXPECT_EQ(link_->MemoReq(1, &t, 2, 1, 0), -2110);
  // A missing out-parameter or a wrong kind is refused before anything is sent; an
  // unknown changer is named first.
  EXPECT_EQ(link_->TocReq(0, nullptr), -2001);
  EXPECT_EQ(link_->ModelNameReq(1, nullptr), -2110);
  EXPECT_EQ(link_->MemoReq(1, nullptr, 1, 1, 0), -2110);
  EXPECT_EQ(link_->TextReq(1, nullptr, 1, 1), -2110);
  EXPECT_EQ(link_->TextReq(1, &t, 0, 1), -2110);
  EXPECT_EQ(link_->TextReq(1, &t, 4, 1), -2110);
  EXPECT_EQ(link_->GetMediaKey(1, nullptr, 0), -2110);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(CStackerLink::Xtoa(0xAB))), "ab");
  EXPECT_EQ(CStackerLink::Atox('F'), 15);
  EXPECT_EQ(CStackerLink::Atox('f'), 15);
  EXPECT_EQ(link_->SendEventToMd(0x3000, 0), -2101);
  EXPECT_EQ(link_->GetComPort(), 2);
  EXPECT_EQ(link_->GetActiveDev(1000, false), 7);
  EXPECT_NE(StackerLinkControlMessage(), 0u);
  // The changer acknowledges a language with its text-language answer.
  EXPECT_EQ(link_->SetTextLang(1, 9, 3000), 0);
  EXPECT_FALSE(link_->Device(1)->RequestPending());
}

// Acts in the port dialog from inside its own loop, as the user would: looks for it on a
// timer, notes which port it offers, and chooses.
class PortDialogUser {
 public:
  PortDialogUser(const char* caption, int choose, int button)
      : caption_(caption), choose_(choose), button_(button) {
    WNDCLASS wc{};
    wc.lpszClassName = "PortDialogUser";
    wc.lpfnWndProc = &PortDialogUser::proc;
    RegisterClass(&wc);
    wnd_ = CreateWindowEx(0, "PortDialogUser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr);
    SetWindowLongPtr(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(wnd_, 1, 5, nullptr);
  }
  ~PortDialogUser() { DestroyWindow(wnd_); }
  int offered = -1;  // the radio button checked when the dialog opened (0 or 1)

 private:
  static LRESULT proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<PortDialogUser*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (msg != WM_TIMER || !self) return DefWindowProc(h, msg, w, l);
    HWND d = FindWindow(nullptr, self->caption_);
    if (!d) return 0;
    KillTimer(h, 1);
    self->offered = IsDlgButtonChecked(d, 1001) == BST_CHECKED   ? 1
                    : IsDlgButtonChecked(d, 1000) == BST_CHECKED ? 0
                                                                 : -1;
    if (self->choose_ >= 0) platform::ui::user_click(GetDlgItem(d, 1000 + self->choose_));
    platform::ui::user_click(GetDlgItem(d, self->button_));
    return 0;
  }
  const char* caption_;
  int choose_, button_;
  HWND wnd_ = nullptr;
};

TEST_F(StackerE2E, ThePortChosenInThePortDialogIsKeptAndTheNextConnectionUsesIt) {
  // A new controller, with COM1 (where no changer answers) in the settings.
  link_.reset();
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionCdChanger);
  ASSERT_TRUE(key.WriteString(kValueComPort, "COM1"));
  link_ = std::make_unique<CStackerLink>(&EventLog::Callback, &log_);
  {
    PortDialogUser user("Serial Port Setting", 1, IDOK);
    EXPECT_EQ(link_->OpenComDlg(), 0);
    EXPECT_EQ(user.offered, 0);
  }
  CString port;
  ASSERT_TRUE(key.ReadString(kValueComPort, port));
  EXPECT_EQ(port, "COM2");
  EXPECT_EQ(link_->GetComPort(), 2);
  // The changers answer over the port chosen.
  ASSERT_EQ(link_->ModelReq(2), 0);
  EXPECT_TRUE(log_.Wait(Ev(2, 0x2010)));

  // The same controller closed and opened again through the dialog: it offers COM2;
  // cancelled, the dialog changes nothing, and the changers still answer.
  ASSERT_EQ(link_->CloseCom(), 0);
  {
    PortDialogUser user("Serial Port Setting", 0, IDCANCEL);
    EXPECT_EQ(link_->OpenComDlg(), 0);
    EXPECT_EQ(user.offered, 1);
  }
  ASSERT_TRUE(key.ReadString(kValueComPort, port));
  EXPECT_EQ(port, "COM2");
  const size_t before = log_.Count();
  ASSERT_EQ(link_->ModelReq(3), 0);
  EXPECT_TRUE(log_.Wait(Ev(3, 0x2010), nullptr, 5000, before));
}

TEST_F(StackerE2E, APortDialogCancelledWithNoPortSetWritesCom1AndStillOpens) {
  link_.reset();
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionCdChanger);
  ASSERT_TRUE(key.WriteString(kValueComPort, ""));  // no port set
  link_ = std::make_unique<CStackerLink>(&EventLog::Callback, &log_);
  testkit::PtyPair com1;  // a port with nothing on it
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM1", com1.slave_path()));
  platform::res::set_language(LANGID_JAPANESE);
  PortDialogUser user("外部機器設定", -1, IDCANCEL);
  const int opened = link_->OpenComDlg();
  platform::res::set_language(LANGID_ENGLISH_US);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(user.offered, 0);
  CString port;
  ASSERT_TRUE(key.ReadString(kValueComPort, port));
  EXPECT_EQ(port, "COM1");
  link_.reset();  // before the port it opened goes
}

TEST_F(StackerE2E, AControllerDeletedWhileSearchingForChangersReportsNothingLater) {
  platform::ScopedVirtualClock clock;
  ASSERT_EQ(link_->ActiveDevReq(), 0);
  // The search's worker still waits for answers when its controller goes: the controller
  // ends the wait, goes only after the worker, and nothing is reported from a controller
  // that is gone.
  auto gone = std::async(std::launch::async, [&] { link_.reset(); });
  while (gone.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    clock->advance(100);
  clock->advance(5000);
  EXPECT_FALSE(log_.Wait(0x8001, nullptr, 200));
}

}  // namespace
