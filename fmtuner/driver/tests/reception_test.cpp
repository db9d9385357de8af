// The reception thread on the air-data stand-in, on the suite's virtual clock: packet
// scripts of the tuned frequency go through the real thread and reassembly into the
// tuner's queue, and from there into the station's pages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/RegistryKey.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/Tuner.h"
#include "fmtuner/TunerStrings.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "testkit/fm_sim.h"
#include "testkit/home.h"

namespace fm = testkit::fm;

namespace {

// The suite's clock, virtual: moved on by the test, or, while it runs, by 10 ms whenever
// something waits on it.
class TestClock {
 public:
  TestClock() {
    thread_ = std::thread([this] {
      while (!stop_) {
        std::lock_guard lock(step_);
        if (running_ && clock_->await_waiters(1, 20)) clock_->advance(10);
        if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~TestClock() {
    stop_ = true;
    thread_.join();
  }
  void Run() { running_ = true; }
  // Stops moving on its own (once a step under way has ended).
  void Hold() {
    running_ = false;
    std::lock_guard lock(step_);
  }
  platform::VirtualClock* operator->() { return &*clock_; }
  platform::VirtualClock& operator*() { return *clock_; }

 private:
  platform::ScopedVirtualClock clock_;
  std::mutex step_;
  std::atomic<bool> running_{false}, stop_{false};
  std::thread thread_;
};

// Real time, at most about 10 s.
bool EventuallyTrue(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

size_t Fetches() { return fm::calls_starting("BroadcastFeed QelFMMPBGetAirData").size(); }

DataGroup Block(const fm::Group& g) {
  const fm::Bytes b = fm::data_group_block(g);
  return DataGroup(b.begin(), b.end());
}

fm::Group Group(int program, int page, int packets, int version = 0, uint8_t fill = 0x41) {
  fm::Group g;
  g.program = program;
  g.page = page;
  g.version = version;
  g.payload = fm::group_payload(fm::Bytes(static_cast<size_t>(packets * 18 - 5), fill));
  return g;
}

fm::Group PageZero(int program, int last_page) {
  fm::Bytes data = fm::program_header(program, 0, last_page, false, false);
  data.resize(data.size() + 30, 0x20);
  fm::Group g;
  g.program = program;
  g.payload = fm::group_payload(data);
  return g;
}

class Reception : public ::testing::Test {
 protected:
  void SetUp() override {
    radiodesk::RegisterTunerStrings();
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
    fm::install_drivers();
    fm::write_tuner({});
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "ZentaroReceptionController";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    controller_.Attach(CreateWindowEx(0, "ZentaroReceptionController", "controller", 0, 0, 0, 10,
                                      10, nullptr, nullptr, nullptr));
  }
  void TearDown() override {
    // the thread ends within a poll: let the clock run while the tuner waits for it
    clock_.Run();
    tuner_.reset();
    DestroyWindow(controller_.Detach());
  }

  // Starts the tuner as the program does (its clock running meanwhile), then clears what
  // it said and logged.
  CTuner& Start() {
    tuner_.emplace();
    clock_.Run();
    tuner_->Init(&controller_);
    clock_.Hold();
    platform::ui::clear_message_box_calls();
    fm::clear_calls();
    return *tuner_;
  }
  // Everything the queue holds.
  static std::vector<DataGroup> Drain(CTuner& tuner) {
    std::vector<DataGroup> blocks;
    DataGroup b;
    while (tuner.PopDataGroup(b)) blocks.push_back(b);
    return blocks;
  }
  // Asks the thread to stop and lets its last poll pass.
  void Stop(CTuner& tuner) {
    tuner.SetStopFlag(TRUE);
    ASSERT_TRUE(EventuallyTrue([&] {
      clock_->advance(200);
      return tuner.GetReceptionThread() == nullptr;
    }));
  }

  TestClock clock_;
  CWnd controller_;
  std::optional<CTuner> tuner_;
};

TEST_F(Reception, TheQueueGetsEachGoodGroupOnceAsTheAirGivesThem) {
  CTuner& tuner = Start();
  const fm::Group live1 = Group(254, 1, 2), live2 = Group(254, 2, 3, 0, 0x42);
  const fm::Group live1_again = Group(254, 1, 2, 1, 0x43);  // a new version
  const auto a = fm::packets(live1), b = fm::packets(live2), c = fm::packets(live1_again);
  fm::Packet damaged = b[1];
  damaged[12] ^= 0x40;
  fm::Packet rejected = a[0];
  rejected[0] = 0x12;
  rejected[10] = 0x00;
  fm::FeedScript script;
  script
      .packets({a[1], rejected, a[0], a[1]})  // out of order, a duplicate
      .empty()
      .packets({b[0], damaged, b[2]})
      .packets({b[1]})  // the retransmission repairs the group
      .packets(c)
      .packets(fm::packets(PageZero(12, 0)))  // announcing last page 0: at once
      .packets(fm::packets(Group(12, 4, 1)))
      .packets(fm::packets(PageZero(20, 3)))  // announcing 3: waits for a second good page
      .fail()
      .packets(fm::packets(Group(20, 1, 2)));
  script.write(80.0f);
  ASSERT_TRUE(tuner.StartReceptionThread());
  // the script played, the thread idles on its 200 ms polls
  ASSERT_TRUE(clock_->await_waiters(1));
  EXPECT_TRUE(tuner.IsReceptionRunning());
  const std::vector<DataGroup> expected = {
      Block(live1),           Block(live2),           Block(live1_again),    Block(PageZero(12, 0)),
      Block(Group(12, 4, 1)), Block(PageZero(20, 3)), Block(Group(20, 1, 2))};
  EXPECT_EQ(Drain(tuner), expected);
  Stop(tuner);
  EXPECT_FALSE(tuner.IsReceptionRunning());
  EXPECT_FALSE(tuner.IsDataArriving());
  EXPECT_EQ(tuner.GetPacketCollector().GetPageCount(), 0) << "the collector is emptied at the end";
  // last of all, after it let go of the tuner's thread object, the driver stops uploading
  EXPECT_TRUE(EventuallyTrue([] {
    return fm::calls_starting("BroadcastFeed QelFMMPBStopUploadingAirData").size() == 1u;
  }));
  EXPECT_TRUE(platform::ui::message_box_calls().empty());
}

TEST_F(Reception, SixFailedFetchesTurnToPollsEvery200Ms) {
  CTuner& tuner = Start();
  fm::FeedScript script;
  script.packets(fm::packets(Group(254, 1, 1)))
      .fail(6)
      .empty()
      .packets(fm::packets(Group(254, 2, 1)));
  script.write(80.0f);
  ASSERT_TRUE(tuner.StartReceptionThread());
  // 6 x 51 = 306 points: the indicator goes off and the next empty poll waits 200 ms
  ASSERT_TRUE(clock_->await_waiters(1));
  EXPECT_EQ(Fetches(), 8u);
  EXPECT_FALSE(tuner.IsDataArriving());
  clock_->advance(199);
  ASSERT_TRUE(clock_->await_waiters(1));
  EXPECT_EQ(Fetches(), 8u) << "199 ms: still waiting";
  clock_->advance(1);
  // the next batch comes and the polls go back to a yield: 301 empty ones, and the 302nd
  // waits again
  ASSERT_TRUE(EventuallyTrue([] { return Fetches() >= 9u + 302u; }));
  ASSERT_TRUE(clock_->await_waiters(1));
  EXPECT_EQ(Fetches(), 9u + 302u);
  EXPECT_EQ(Drain(tuner),
            (std::vector<DataGroup>{Block(Group(254, 1, 1)), Block(Group(254, 2, 1))}));
  Stop(tuner);
}

TEST_F(Reception, OnlyWholePacketsWithinTheBufferAreTaken) {
  CTuner& tuner = Start();
  std::vector<fm::Packet> ignored, taken;
  std::vector<DataGroup> expected;
  for (int page = 1; page <= 28; ++page) {
    ignored.push_back(fm::packets(Group(254, page, 1, 0, 0x30))[0]);
    taken.push_back(fm::packets(Group(254, page, 1, 1, 0x31))[0]);
    expected.push_back(Block(Group(254, page, 1, 1, 0x31)));
  }
  fm::Bytes bytes;
  for (const fm::Packet& p : ignored) bytes.insert(bytes.end(), p.begin(), p.end());
  fm::FeedScript script;
  script
      .length(1024, bytes)  // a whole buffer: not whole packets
      .length(35, fm::Bytes(bytes.begin(), bytes.begin() + 35))
      .length(37, fm::Bytes(bytes.begin(), bytes.begin() + 37))
      .length(2000, bytes)  // more than fits: the fetch fails
      .packets(taken);      // 1008 bytes: 28 packets
  script.write(80.0f);
  ASSERT_TRUE(tuner.StartReceptionThread());
  ASSERT_TRUE(clock_->await_waiters(1));
  EXPECT_EQ(Drain(tuner), expected);
  Stop(tuner);
}

TEST_F(Reception, APacketScriptReadAsPageLines) {
  CTuner& tuner = Start();
  const BYTE NSZ = 0x8A, SSZ = 0x88, APR = 0x0D;
  // header "ニュース" full width; body "天気です", then on the next line "ニュース" small
  const fm::Bytes title = {NSZ, 0x25, 0x4B, 0x25, 0x65, 0x21, 0x3C, 0x25, 0x39};
  const fm::Bytes body = {0x45, 0x37, 0x35, 0x24, 0xC7, 0xB9, APR,  SSZ,
                          0x25, 0x4B, 0x25, 0x65, 0x21, 0x3C, 0x25, 0x39};
  fm::Bytes data = fm::page_header(254, 1, 0);
  for (const fm::Bytes& u : {fm::header_unit(title), fm::body_unit(body), fm::link_unit({{1, 1}})})
    data.insert(data.end(), u.begin(), u.end());
  fm::Group g;
  g.program = 254;
  g.page = 1;
  g.payload = fm::group_payload(data);
  fm::FeedScript().packets(fm::packets(g)).write(80.0f);
  ASSERT_TRUE(tuner.StartReceptionThread());
  ASSERT_TRUE(clock_->await_waiters(1));
  DataGroup block;
  while (tuner.PopDataGroup(block)) tuner.GetStation().OnDataGroup(block);
  const CBroadcastingStation& station = tuner.GetStation();
  auto utf8 = [](const SjisString& s) { return platform::text::cp932_to_utf8(s); };
  EXPECT_EQ(utf8(station.GetPageTitle(254, 1)), "ニュース" + std::string(23, ' '));
  EXPECT_EQ(utf8(station.GetPageLine(254, 1, 1)), "天気です" + std::string(23, ' '));
  EXPECT_EQ(utf8(station.GetPageLine(254, 1, 2)), "ﾆｭｰｽ" + std::string(27, ' '));
  Stop(tuner);
}

TEST_F(Reception, WithoutItsDriverTheThreadTellsTheControllerAndEnds) {
  EXPECT_EQ(AirDataReceiveProc(nullptr), 1u);
  CPreset not_a_tuner;
  EXPECT_EQ(AirDataReceiveProc(static_cast<CObject*>(&not_a_tuner)), 1u);
  CRegistryKey drivers(kZentaroMaker, "NerithZQ", "Shared DLLs");
  ASSERT_TRUE(drivers.WriteString("BroadcastFeed.dll", "/nonexistent/libBroadcastFeed.so"));
  CTuner& tuner = Start();
  ASSERT_TRUE(tuner.StartReceptionThread());
  ASSERT_TRUE(clock_->await_waiters(1));
  clock_->advance(1000);
  ASSERT_TRUE(EventuallyTrue([&] { return tuner.GetReceptionThread() == nullptr; }));
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, controller_.GetSafeHwnd(), radiodesk::kAirDataFailedMessage,
                          radiodesk::kAirDataFailedMessage, PM_REMOVE));
  EXPECT_TRUE(platform::ui::message_box_calls().empty()) << "the thread shows nothing itself";
  EXPECT_EQ(
      std::string(radiodesk::LoadTunerString(radiodesk::kAirDataFailed)).rfind("FMチューナー", 0),
      0u);
}

TEST_F(Reception, RetuningWhileTheThreadReceives) {
  CTuner& tuner = Start();
  // a long broadcast on 80.0 and one group on 81.3
  fm::FeedScript busy;
  for (int round = 0; round < 40; ++round)
    for (int page = 1; page <= 8; ++page)
      busy.packets(fm::packets(Group(254, page, 2, round % 4, static_cast<uint8_t>(page))));
  busy.write(80.0f);
  const fm::Group other = Group(254, 60, 1, 0, 0x77);
  fm::FeedScript().packets(fm::packets(other)).write(81.3f);
  clock_.Run();
  ASSERT_TRUE(tuner.StartReceptionThread());
  DataGroup block;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(tuner.SetFrequency(i % 2 ? 80.0f : 81.3f));
    while (tuner.PopDataGroup(block)) tuner.GetStation().OnDataGroup(block);
  }
  ASSERT_TRUE(tuner.SetFrequency(81.3f));
  // the last station's group arrives
  CPage page;
  ASSERT_TRUE(EventuallyTrue([&] {
    while (tuner.PopDataGroup(block)) tuner.GetStation().OnDataGroup(block);
    return tuner.GetStation().GetPage(254, 60, page) != FALSE;
  }));
  tuner.SetStopFlag(TRUE);
  ASSERT_TRUE(EventuallyTrue([&] { return tuner.GetReceptionThread() == nullptr; }));
}

}  // namespace
