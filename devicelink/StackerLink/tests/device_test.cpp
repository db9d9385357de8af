// One changer's device over a recording bus: requests and their records, answers,
// time-outs on the virtual clock, the media key, the request frames of the states, and
// the faults mended in the answer handling.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "devicelink/ChangerDevice.h"
#include "events.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "testkit/bus_sim.h"

namespace {

class RecordingBus : public ChangerBus {
 public:
  int WriteCom(unsigned char* frame) override {
    std::lock_guard lk(mu);
    frames.push_back(testkit::to_hex(testkit::Bytes(frame, frame + frame[1])));
    return fail;
  }
  int WriteAscii(const CString& hex) override {
    std::lock_guard lk(mu);
    frames.push_back(hex.c_str());
    return fail;
  }
  int LockDev(unsigned char, int) override { return 0; }
  int CheckLock(unsigned char, unsigned char& s) override {
    s = 0;
    return 0;
  }
  size_t Count() {
    std::lock_guard lk(mu);
    return frames.size();
  }
  std::vector<std::string> Take() {
    std::lock_guard lk(mu);
    auto f = frames;
    frames.clear();
    return f;
  }
  std::mutex mu;
  std::vector<std::string> frames;
  std::atomic<int> fail{0};
};

// An answer frame 90 LEN 05 'A' code payload FF, in a 32-byte area.
std::vector<uint8_t> Answer(const std::string& body) {
  testkit::Bytes b = testkit::hex_bytes(body);
  std::vector<uint8_t> f(32, 0);
  f[0] = 0x90;
  f[1] = static_cast<uint8_t>(b.size() + 5);
  f[2] = 0x05;
  f[3] = 'A';
  for (size_t i = 0; i < b.size(); ++i) f[4 + i] = b[i];
  f[4 + b.size()] = 0xFF;
  return f;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = std::make_unique<CChangerDevice>(1, &EventLog::Callback, &log_, &bus_);
  }
  void TearDown() override { dev_.reset(); }

  // The device holds no seek mutex, and another program can take it.
  void ExpectSeekMutexFree() {
    EXPECT_FALSE(dev_->SeekMutexHeld());
    HANDLE m = CreateMutexA(nullptr, FALSE, "__CD1_SEEKPLAY_MUTEX__");
    EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(m);
  }
  // Model with memo and language bits, capacity 200, stopped with disc 12 track 3.
  void Ready(int disc = 12, int track = 3) {
    dev_->OnNormalAnswer(0x2010, 0x0000C821, false);
    dev_->OnNormalAnswer(0x2020, static_cast<long>((0u << 24) | (disc << 8) | track), false);
    bus_.Take();
  }
  // Moves the virtual clock on in steps until `done` (a worker may reach its wait late).
  template <class F>
  bool AdvanceUntil(F done, uint64_t step = 1000) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      clock_->advance(step);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  void Long(const std::string& body) {
    auto f = Answer(body);
    dev_->OnLongAnswer((f[4] << 8) | f[5], f.data(), false);
  }

  // Every time-out of these tests runs on the virtual clock; the clock outlives the
  // device, whose destructor waits for its workers.
  platform::ScopedVirtualClock clock_;
  RecordingBus bus_;
  EventLog log_;
  std::unique_ptr<CChangerDevice> dev_;
};

TEST_F(DeviceTest, NotAnsweredChangerRefusesAllButTheModelQueries) {
  EXPECT_EQ(dev_->Play(0, 0), -2001);
  EXPECT_EQ(dev_->StatusReq(), -2001);
  EXPECT_EQ(dev_->ModelReq(), 0);
  EXPECT_EQ(bus_.Take(), std::vector<std::string>{"810705412010FF"});
  dev_->OnErrorAnswer(0x4003);  // any answer opens it
  EXPECT_TRUE(dev_->Answered());
  EXPECT_EQ(dev_->StatusReq(), 0);
}

TEST_F(DeviceTest, PlayAndSeekArgumentChecks) {
  dev_->OnNormalAnswer(0x2010, 0x0000C821, false);
  dev_->OnNormalAnswer(0x2020, 0, false);  // stopped, no disc
  struct Case {
    int track, disc, play, pause;
  } cases[] = {{-1, 0, -2110, -2110}, {3, 0, -2103, -2103}, {1, 500, -2110, -2103}};
  for (auto c : cases) {
    EXPECT_EQ(dev_->Play(c.track, c.disc), c.play) << c.track << "/" << c.disc;
    EXPECT_EQ(dev_->PauseAt(c.track, c.disc), c.pause) << c.track << "/" << c.disc;
  }
  EXPECT_EQ(dev_->OneTrackPlay(0, 1, 0), -2110);
  EXPECT_EQ(dev_->SeekPlay(1, 0), -2103);  // no current track
  dev_->OnNormalAnswer(0x2050, static_cast<long>((12u << 24) | (5u << 16) | (4u << 8) | 10u),
                       false);
  EXPECT_EQ(dev_->SeekPlay(0, 0), -2110);
  EXPECT_EQ(dev_->SeekPlay(4, 8), -2110);
  // A refused target leaves the seek mutex free for every program.
  ExpectSeekMutexFree();
}

TEST_F(DeviceTest, RefusedSeekGivesTheSeekMutexBack) {
  Ready();
  dev_->OnNormalAnswer(0x2050, static_cast<long>((12u << 24) | (5u << 16) | (4u << 8) | 10u),
                       false);
  ASSERT_EQ(dev_->GetStatName(), "stop");
  EXPECT_EQ(dev_->SeekPlay(4, 7), -2103);  // stop refuses a seek
  ExpectSeekMutexFree();
}

TEST_F(DeviceTest, StateFrames) {
  Ready();
  EXPECT_EQ(dev_->Play(5, 230), -2110);            // capacity 200
  dev_->OnNormalAnswer(0x2010, 0x0000C821, true);  // converted: capacity 400
  EXPECT_EQ(dev_->Play(5, 230), 0);
  EXPECT_EQ(bus_.Take(),
            (std::vector<std::string>{"8106054100FF", "810705410202FF", "81080793501E00FF"}));
  EXPECT_EQ(dev_->GetStatName(), "change2play");
  EXPECT_EQ(dev_->m_requestedDisc, 230);
  EXPECT_EQ(dev_->m_trackOfInterest, 5);
  EXPECT_EQ(dev_->Play(1, 1), -2103);  // change2play refuses
  EXPECT_EQ(dev_->Stop(0), 0);
  bus_.Take();
  EXPECT_EQ(dev_->GetStatName(), "stop");
  EXPECT_EQ(dev_->TrackTimeReq(12), 0);
  EXPECT_EQ(dev_->Prev(), 0);
  EXPECT_EQ(bus_.Take(),
            (std::vector<std::string>{"8109054120450C0CFF", "810705410215FF", "810705410710FF"}));
  EXPECT_EQ(dev_->PauseAt(3, 0), 0);
  EXPECT_EQ(bus_.Take(), (std::vector<std::string>{"8106054100FF", "8109054103430C03FF"}));
  EXPECT_EQ(dev_->GetStatName(), "prePause");
  // A failed stop write still takes the disc as the requested one.
  bus_.fail = -1003;
  EXPECT_EQ(dev_->Stop(0), -1003);
  EXPECT_EQ(dev_->GetStatName(), "error");
  EXPECT_EQ(dev_->m_trackOfInterest, 0);
}

TEST_F(DeviceTest, MemoWriteFrameCarriesItsEndByte) {
  Ready();
  EXPECT_EQ(dev_->MemoSetReq("Jazz", 1, 0), 0);
  auto f = bus_.Take();
  ASSERT_EQ(f.size(), 1u);
  testkit::Bytes b = testkit::hex_bytes(f[0]);
  ASSERT_EQ(b.size(), 22u);  // the length byte counts the end byte
  EXPECT_EQ(b[1], 22);
  EXPECT_EQ(b.back(), 0xFF);
  EXPECT_EQ(f[0].substr(0, 22), "8116054120700C4A617A7A");
}

TEST_F(DeviceTest, TocRecordAndItsTimeout) {
  Ready();
  CIndexCharData rec;
  ASSERT_EQ(dev_->TocReq(&rec), 0);
  EXPECT_EQ(bus_.Take(), std::vector<std::string>{"8108054120440CFF"});
  EXPECT_EQ(dev_->TocReq(&rec), -2202);  // one request at a time
  Long("2060 0C 01 0A 2B 05 20");
  Event e;
  ASSERT_TRUE(log_.Wait(0x12060, &e, 1000));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &rec);
  EXPECT_EQ(rec.index, 12u);
  EXPECT_EQ(testkit::to_hex(testkit::Bytes(rec.bytes, rec.bytes + 6)), "010A2B052000");

  // A silent changer: the request completes after 5000 ms with an empty record, and the
  // disc in the changer is still known.
  CIndexCharData silent;
  silent.index = 99;
  const size_t before = log_.Count();
  ASSERT_EQ(dev_->TocReq(&silent), 0);
  ASSERT_TRUE(AdvanceUntil([&] { return !dev_->RequestPending(); }, 100));
  ASSERT_TRUE(log_.Wait(0x12060, &e, 5000, before));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &silent);
  EXPECT_EQ(silent.index, 12u);
  EXPECT_EQ(dev_->CurrentDisc(), 12);
  EXPECT_FALSE(dev_->RequestPending());
  // A late answer finds no request and changes no record.
  Long("2060 0C 01 0A 2B 05 20");
  EXPECT_EQ(log_.CountOf(0x12060), 2u);
}

// A disc above 200 stands in the upper unit: its requests go to that unit's address
// with the disc counted from 201.
TEST_F(DeviceTest, RequestsAboutAnUpperDiscGoToTheUpperUnit) {
  dev_->OnNormalAnswer(0x2010, 0x0000C821, true);  // converted: capacity 400
  dev_->OnNormalAnswer(0x2020, static_cast<long>((230u << 8) | 3u), false);
  bus_.Take();
  ASSERT_EQ(dev_->CurrentDisc(), 230);
  CIndexCharData toc, pos;
  CTextStringData memo, text;
  const struct {
    const char* name;
    std::function<int()> request;
    const char* frame;
  } cases[] = {
      {"toc", [&] { return dev_->TocReq(&toc); }, "81070793441EFF"},
      {"position", [&] { return dev_->PosReq(&pos); }, "81070793631EFF"},
      {"memo", [&] { return dev_->MemoReq(&memo, 1, 0, 0); }, "81070793401EFF"},
      {"text", [&] { return dev_->TextReq(&text, 1, 0); }, "81070793481EFF"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.request(), 0) << c.name;
    EXPECT_EQ(bus_.Take(), std::vector<std::string>{c.frame}) << c.name;
    ASSERT_TRUE(AdvanceUntil([&] { return !dev_->RequestPending(); }, 500)) << c.name;
  }
}

TEST_F(DeviceTest, AnswerOnTheTimeoutEdgeDoesNotDeadlock) {
  auto& clock = clock_;
  Ready();
  CIndexCharData rec;
  ASSERT_EQ(dev_->TocReq(&rec), 0);
  ASSERT_TRUE(clock->await_waiters(1));
  // While an answer is handled under the answer lock, the time-out passes and its worker
  // waits for that lock; the answer then ends the request.
  auto done = std::async(std::launch::async, [&] {
    EnterCriticalSection(&dev_->AnswerLock());
    clock->advance(5000);
    for (int i = 0; i < 2000 && dev_->TimeoutsFired() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Long("2060 0C 01 0A 2B 05 20");
    LeaveCriticalSection(&dev_->AnswerLock());
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "deadlock";
  EXPECT_EQ(dev_->TimeoutsFired(), 1);
  Event e;
  ASSERT_TRUE(log_.Wait(0x12060, &e, 1000));
  EXPECT_EQ(rec.index, 12u);
  EXPECT_EQ(rec.bytes[0], 0x01);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(log_.CountOf(0x12060), 1u);  // the worker found the request ended
}

TEST_F(DeviceTest, CdTextOverSeveralFrames) {
  Ready();
  CTextStringData text;
  ASSERT_EQ(dev_->TextReq(&text, 1, 0), 0);
  EXPECT_EQ(bus_.Take(), std::vector<std::string>{"8108054120480CFF"});
  Long("2048 0C 01 00 48656C6C6F");  // "Hello", no end
  Long("2049 02 2C20E9");            // ", é" folded
  Long("2049 03 21 00");             // "!" and the end
  Event e;
  ASSERT_TRUE(log_.Wait(0x12048, &e, 1000));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &text);
  EXPECT_EQ(text.text, "Hello, e!");
  EXPECT_EQ(text.index, 12u);
  EXPECT_EQ(text.charset, 1);

  // Out of order: sequence 4 where 3 is due empties the text, completes with data 0.
  CTextStringData t2;
  ASSERT_EQ(dev_->TextReq(&t2, 2, 3), 0);
  auto f = Answer("204A 03 00 00 414243");
  dev_->OnLongAnswer(0x204A, f.data(), false);
  Long("204B 02 4445");
  Long("204B 04 4647 00");
  ASSERT_TRUE(log_.Wait(0x1204B, &e, 1000));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), nullptr);
  EXPECT_EQ(t2.text, "");

  // A text that never ends grows no further than the limit: unusable, data 0.
  CTextStringData t3;
  ASSERT_EQ(dev_->TextReq(&t3, 3, 1), 0);
  Long("204C 01 00 00 41414141414141414141414141414141");
  for (int seq = 2; seq < 80; ++seq) {
    char body[64];
    std::snprintf(body, sizeof body, "204D %02X 4141414141414141414141414141414141", seq);
    Long(body);
  }
  ASSERT_TRUE(log_.Wait(0x1204D, &e, 1000));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), nullptr);
  EXPECT_FALSE(dev_->RequestPending());

  // A silent changer: an empty text after 10000 ms, under the first code.
  CTextStringData t4;
  t4.text = "old";
  size_t before = log_.Count();
  ASSERT_EQ(dev_->TextReq(&t4, 1, 0), 0);
  ASSERT_TRUE(AdvanceUntil([&] { return !dev_->RequestPending(); }));
  ASSERT_TRUE(log_.Wait(0x12048, &e, 5000, before));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &t4);
  EXPECT_EQ(t4.text, "");
}

TEST_F(DeviceTest, MemoAnswersFillTheTextRecord) {
  Ready();
  CTextStringData memo;
  ASSERT_EQ(dev_->MemoReq(&memo, 1, 0, 0), 0);
  Long("2040 0C 4A06E9");
  Event e;
  ASSERT_TRUE(log_.Wait(0x12040, &e, 1000));
  EXPECT_EQ(memo.index, 12u);
  EXPECT_EQ(platform::text::utf8_to_cp932(memo.text.c_str()), std::string("J\xA6"
                                                                          "e"));

  CTextStringData two;
  ASSERT_EQ(dev_->MemoReq(&two, 1, 0, 1), 0);
  Long("2040 0C 41");
  ASSERT_TRUE(log_.Wait(0x12040, &e, 1000, 1));
  EXPECT_EQ(platform::text::utf8_to_cp932(two.text.c_str()), std::string("\xF8\x61"));

  // Kind 3 answers an index and raw bytes; they land in the text record as text.
  CTextStringData third;
  ASSERT_EQ(dev_->MemoReq(&third, 3, 7, 0), 0);
  EXPECT_EQ(bus_.Take().back(), "81080541204207FF");
  Long("2042 07 4D656D6F20332E");
  ASSERT_TRUE(log_.Wait(0x12042, &e, 1000));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), &third);
  EXPECT_EQ(third.index, 7u);
  EXPECT_EQ(third.text, "Memo 3.");
  EXPECT_EQ(dev_->MemoReq(&third, 2, 1, 0), 0);  // the device has kind 2; the controller refuses it
  dev_->Stop(0);
}

TEST_F(DeviceTest, MediaKeyFromTocAndTrackTimes) {
  Ready();
  CString key;
  std::thread answers([&] {
    // The TOC, a track time for the wrong track (asked again), then tracks 1..3.
    auto wait_frames = [&](size_t n) {
      for (int i = 0; i < 5000; ++i) {
        {
          std::lock_guard lk(bus_.mu);
          if (bus_.frames.size() >= n) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    wait_frames(1);
    Long("2060 0C 01 03 2A 10 05");
    wait_frames(2);
    dev_->OnNormalAnswer(0x2062, 0x0C020330, false);
    wait_frames(3);
    dev_->OnNormalAnswer(0x2062, 0x0C010405, false);
    wait_frames(4);
    dev_->OnNormalAnswer(0x2062, 0x0C02031E, false);
    wait_frames(5);
    dev_->OnNormalAnswer(0x2062, 0x0C03060C, false);
  });
  EXPECT_EQ(dev_->GetMediaKey(&key, 0), 0);
  answers.join();
  EXPECT_EQ(key, "032a10050405031e060c000000000000");
  EXPECT_EQ(bus_.Take(), (std::vector<std::string>{"8108054120440CFF", "8109054120450C01FF",
                                                   "8109054120450C01FF", "8109054120450C02FF",
                                                   "8109054120450C03FF"}));
  EXPECT_FALSE(dev_->RequestPending());
  EXPECT_EQ(dev_->CurrentDisc(), 12);
}

TEST_F(DeviceTest, MediaKeyFailures) {
  Ready();
  CString key;
  // An error answer breaks the sequence and raises no error event.
  std::thread t([&] {
    for (int i = 0; i < 5000 && bus_.Count() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dev_->OnErrorAnswer(0x4003);
  });
  EXPECT_EQ(dev_->GetMediaKey(&key, 0), -2222);
  t.join();
  EXPECT_EQ(log_.CountOf(0x14003), 0u);
  EXPECT_FALSE(dev_->RequestPending());

  // The caller's deadline, on the virtual clock.
  auto& clock = clock_;
  bus_.Take();
  std::atomic<bool> done{false};
  std::thread t2([&] {
    for (int i = 0; i < 5000 && !done; ++i) {
      clock->advance(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_EQ(dev_->GetMediaKey(&key, 300), -2221);
  done = true;
  t2.join();
  EXPECT_FALSE(dev_->RequestPending());
}

TEST_F(DeviceTest, ErrorAndRefusalAnswersEndARequest) {
  Ready();
  CString name;
  ASSERT_EQ(dev_->ModelNameReq(&name), 0);
  dev_->OnNormalAnswer(0x2085, 0, false);
  Event e;
  ASSERT_TRUE(log_.Wait(0x12022, &e, 1000));
  EXPECT_EQ(ChangerRecordFromEvent(e.data.data()), nullptr);
  EXPECT_FALSE(dev_->RequestPending());

  ASSERT_EQ(dev_->ModelNameReq(&name), 0);
  dev_->OnErrorAnswer(0x4002);
  ASSERT_TRUE(log_.Wait(0x14002, &e, 1000));
  EXPECT_EQ(e.data, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(log_.CountOf(0x12022), 2u);
  EXPECT_EQ(dev_->GetStatName(), "stop");  // 0x4002 passes the state by
  dev_->OnErrorAnswer(0x4003);
  EXPECT_EQ(dev_->GetStatName(), "error");

  // An answer that does not fit the pending request completes it with data 0.
  dev_->OnNormalAnswer(0x2020, static_cast<long>((12u << 8) | 3u), false);
  ASSERT_EQ(dev_->ModelNameReq(&name), 0);
  Long("2063 0C 4142");
  ASSERT_TRUE(log_.Wait(0x12022, &e, 1000, 0));
  EXPECT_EQ(log_.CountOf(0x12022), 3u);
  EXPECT_FALSE(dev_->RequestPending());
}

TEST_F(DeviceTest, RequestMutexIsSharedBetweenObjects) {
  Ready();
  RecordingBus other;
  CChangerDevice second(1, nullptr, nullptr, &other);
  second.OnNormalAnswer(0x2020, static_cast<long>((12u << 8) | 3u), false);
  CIndexCharData a, b;
  ASSERT_EQ(dev_->TocReq(&a), 0);
  EXPECT_EQ(second.TocReq(&b), -2202);
  dev_->Stop(0);
  EXPECT_EQ(second.TocReq(&b), 0);
  second.Stop(0);
}

// A stop that ends a pending request holds the answer lock while it holds the write lock.
// Otherwise an answer coming in on the receive thread at that moment takes the answer lock
// and waits for the write lock, while the stop waits for the answer lock: both hang.
TEST_F(DeviceTest, StopEndingARequestKeepsAnswersOut) {
  Ready();
  CIndexCharData rec;
  ASSERT_EQ(dev_->TocReq(&rec), 0);
  struct Probe {
    CChangerDevice* dev;
    int ends = 0;
    bool answerLockFree = false;
  } probe{dev_.get()};
  // The request's end event comes while the stop holds its locks; another thread then
  // tries the answer lock as an arriving answer would.
  dev_->SetCallback(
      [](unsigned event, const unsigned char*, void* context) {
        auto* p = static_cast<Probe*>(context);
        if ((event & 0xFFFF) != 0x2060) return;
        ++p->ends;
        p->answerLockFree = std::async(std::launch::async, [p] {
                              if (!TryEnterCriticalSection(&p->dev->AnswerLock())) return false;
                              LeaveCriticalSection(&p->dev->AnswerLock());
                              return true;
                            }).get();
      },
      &probe);
  EXPECT_EQ(dev_->Stop(0), 0);
  dev_->SetCallback(nullptr, nullptr);
  EXPECT_EQ(probe.ends, 1);
  EXPECT_FALSE(probe.answerLockFree);
  EXPECT_FALSE(dev_->RequestPending());
}

TEST_F(DeviceTest, DelayedWriteRepeatsAndRefusesASecond) {
  auto& clock = clock_;
  Ready();
  const unsigned char f[7] = {0x81, 0x07, 0x05, 0x41, 0x02, 0x01, 0xFF};
  ASSERT_EQ(dev_->DelayedWrite(7000, f), 0);
  EXPECT_EQ(dev_->DelayedWrite(7000, f), -1);
  ASSERT_TRUE(clock->await_waiters(1));
  clock->advance(7000);
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard lk(bus_.mu);
      if (!bus_.frames.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(bus_.Take(), std::vector<std::string>{"810705410201FF"});
  EXPECT_EQ(dev_->DelayedWrite(7000, f), 0);
}

}  // namespace

namespace {

// A slow changer: each answer of the key sequence comes 4 s after the request, 16 s in
// all; each step has its own time-out, so the key is still built.
TEST_F(DeviceTest, MediaKeyOfASlowChanger) {
  Ready();
  CString key;
  std::atomic<bool> stop{false};
  std::thread answers([&] {
    const char* steps[] = {"toc", "1", "2", "3"};
    size_t seen = 0;
    for (const char* s : steps) {
      for (int i = 0; i < 5000 && !stop; ++i) {
        {
          std::lock_guard lk(bus_.mu);
          if (bus_.frames.size() > seen) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ++seen;
      for (int i = 0; i < 40; ++i) {
        clock_->advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (s[0] == 't')
        Long("2060 0C 01 03 2A 10 05");
      else if (s[0] == '1')
        dev_->OnNormalAnswer(0x2062, 0x0C010405, false);
      else if (s[0] == '2')
        dev_->OnNormalAnswer(0x2062, 0x0C02031E, false);
      else
        dev_->OnNormalAnswer(0x2062, 0x0C03060C, false);
    }
  });
  EXPECT_EQ(dev_->GetMediaKey(&key, 0), 0);
  stop = true;
  answers.join();
  EXPECT_EQ(key, "032a10050405031e060c000000000000");
}

}  // namespace
