// The deck controller against a simulated MD deck in this process: the bus is the
// in-process stand-in of the port server, the test's thread is the window's thread (it
// pumps the link as the window's timer would and takes the unit events the workers send).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_bus.h"
#include "mdplayer/deck/DeckController.h"
#include "platform/classlib/wnd.h"
#include "platform/clock.h"

using testkit::Bytes;
using testkit::MdDeckSim;
using testkit::MdSimDisc;
using testkit::MdSimTrack;
using testkit::to_hex;

namespace {

UINT g_md = 0, g_progress = 0, g_syncrec = 0;

// The window the unit events go to; each event is noted as "MD 4 1", "PROGRESS 3 33".
class EventWindow : public CWnd {
 public:
  std::vector<std::string> events;
  std::function<void(const std::string&)> react;

 protected:
  LRESULT OnMd(WPARAM w, LPARAM l) { return Note("MD", w, l); }
  LRESULT OnProgress(WPARAM w, LPARAM l) { return Note("PROGRESS", w, l); }
  LRESULT OnSyncRec(WPARAM w, LPARAM l) { return Note("SYNCREC", w, l); }
  LRESULT Note(const char* kind, WPARAM w, LPARAM l) {
    const std::string e = std::string(kind) + " " + std::to_string(w) + " " + std::to_string(l);
    events.push_back(e);
    if (react) react(e);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EventWindow, CWnd)
ON_REGISTERED_MESSAGE(g_md, &EventWindow::OnMd)
ON_REGISTERED_MESSAGE(g_progress, &EventWindow::OnProgress)
ON_REGISTERED_MESSAGE(g_syncrec, &EventWindow::OnSyncRec)
END_MESSAGE_MAP()

MdSimTrack track(const std::string& t0, const std::string& t2, int m, int s) {
  MdSimTrack t;
  t.title0 = t0;
  t.title2 = t2;
  t.minutes = m;
  t.seconds = s;
  return t;
}

// A second-set title of 30 bytes whose double-byte character at bytes 13-14 is cut by the
// first packet's end.
std::string split_title() {
  std::string t = "X";
  for (int i = 0; i < 14; ++i) t += "\x82\xa0";
  return t + "Y";
}

MdSimDisc three_tracks() {
  MdSimDisc d;
  d.title0 = "MY DISC";
  d.title2 = "\x83\x7d\x83\x43";
  d.tracks = {track("One", "\x88\xea", 3, 40),
              track("Two is a long title here!", split_title(), 2, 30), track("", "", 4, 5)};
  d.tracks[0].year = 24;
  d.tracks[0].month = 5;
  d.tracks[0].day = 6;
  return d;
}

std::string hex(const std::string& s) { return to_hex(Bytes(s.begin(), s.end())); }

// The disc as the deck has it and as the model has it, in one form.
std::string describe(const MdSimDisc& d) {
  std::string out = std::to_string(d.tracks.size()) + " tracks";
  for (const MdSimTrack& t : d.tracks)
    out += " | " + t.title0 + " / " + hex(t.title2) + " " + std::to_string(t.minutes) + ":" +
           std::to_string(t.seconds);
  return out;
}

std::string describe(CMDDiscModel& m) {
  int n = 0;
  if (!m.GetTrackCount(n)) return "no count";
  std::string out = std::to_string(n) + " tracks";
  for (int i = 0; i < n; ++i) {
    std::string t0, t2;
    int mm = 0, ss = 0;
    m.GetTrackAsciiTitle(i, t0);
    m.GetTrackSecondTitle(i, t2);
    m.GetTrackLength(i, mm, ss);
    out += " | " + t0 + " / " + hex(t2) + " " + std::to_string(mm) + ":" + std::to_string(ss);
  }
  return out;
}

class DeckControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_md = RegisterWindowMessage(kUnitMdMessage);
    g_progress = RegisterWindowMessage(kUnitProgressMessage);
    g_syncrec = RegisterWindowMessage(kUnitSyncRecMessage);
    ASSERT_TRUE(
        window_.CreateEx(0, nullptr, "deck events", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    bus_.AddDeck(deck_);
    deck_.insert(three_tracks());
  }
  void TearDown() override {
    controller_.Shutdown();
    window_.DestroyWindow();
  }
  void Start(int address = 'G') {
    ASSERT_TRUE(controller_.Start(address, false));
    ASSERT_TRUE(controller_.SetOwnerWindow(&window_));
    controller_.SetTitlePacketInterval(0);
    while (controller_.PumpFrame()) {  // the deck's disc-in notice
    }
  }
  // Serves the window's messages and pumps the link (one frame at a time, as the timer
  // does) until `done`; false after 20 s of real time.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      if (!controller_.PumpFrame()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }
  // Waits for an event starting with `prefix` ("MD 4") and answers its value.
  int Await(const std::string& prefix) {
    std::string found;
    const bool ok = PumpUntil([&] {
      for (size_t i = seen_; i < window_.events.size(); ++i)
        if (window_.events[i].rfind(prefix + " ", 0) == 0) {
          found = window_.events[i];
          seen_ = i + 1;
          return true;
        }
      return false;
    });
    EXPECT_TRUE(ok) << "no " << prefix << " among " << testing::PrintToString(window_.events);
    return ok ? std::stoi(found.substr(prefix.size() + 1)) : -99;
  }
  // The command bodies the deck received, as hex, from `from` on.
  std::vector<std::string> Commands(size_t from = 0) {
    std::vector<std::string> out;
    auto all = deck_.commands();
    for (size_t i = from; i < all.size(); ++i) out.push_back(to_hex(all[i]));
    return out;
  }
  std::string ModelNow() { return describe(*controller_.Model()); }
  std::string DiscNow() { return describe(deck_.disc()); }
  void ReadDisc() {
    ASSERT_TRUE(controller_.StartReadDisc());
    ASSERT_EQ(Await("MD 4"), 1);
  }
  std::vector<std::string> EventsSince(size_t mark) {
    return std::vector<std::string>(window_.events.begin() + static_cast<long>(mark),
                                    window_.events.end());
  }

  FakeBus bus_;
  MdDeckSim deck_{'G'};
  EventWindow window_;
  CDeckController controller_{FakeBus::Calls()};
  size_t seen_ = 0;
};

}  // namespace

TEST_F(DeckControllerTest, ReadsTheDiscWithItsProgressAndBothTitleSets) {
  Start();
  ASSERT_TRUE(controller_.StartReadDisc());
  ASSERT_EQ(Await("MD 4"), 1);
  EXPECT_EQ(window_.events,
            (std::vector<std::string>{"PROGRESS 1 0", "PROGRESS 4 1", "PROGRESS 3 33",
                                      "PROGRESS 4 2", "PROGRESS 3 66", "PROGRESS 4 3",
                                      "PROGRESS 3 100", "PROGRESS 2 0", "MD 4 1"}));
  EXPECT_EQ(ModelNow(), DiscNow());  // the cut double-byte character arrived whole
  ASSERT_TRUE(controller_.StartReadDiscTitles());
  ASSERT_EQ(Await("MD 2"), 1);
  EXPECT_EQ(controller_.Model()->GetDiscAsciiTitle(), "MY DISC");
  EXPECT_EQ(controller_.Model()->GetDiscSecondTitle(), "\x83\x7d\x83\x43");
  int y, mo, d, h, mi, s;
  // The date the deck sent with the first track's length; pumped before the next answer.
  ASSERT_TRUE(controller_.Model()->GetTrackDate(0, y, mo, d, h, mi, s));
  EXPECT_EQ(y * 10000 + mo * 100 + d, 240506);

  // Read again (a recording may have appended records meanwhile): nothing is doubled.
  controller_.Model()->AppendTracks(2);
  ReadDisc();
  EXPECT_EQ(ModelNow(), DiscNow());
  // Without the second set only the ASCII titles are asked for.
  controller_.SetSecondTitleSet(false);
  const size_t mark = deck_.commands().size();
  ReadDisc();
  for (const std::string& c : Commands(mark))
    EXPECT_NE(c.substr(0, 4) + c.substr(6), "204E01") << c;
}

TEST_F(DeckControllerTest, ErasesHighestFirstAndAFailedEraseDropsOnlyWhatWentOut) {
  MdSimDisc d;
  for (int i = 1; i <= 8; ++i) d.tracks.push_back(track("T" + std::to_string(i), "", 1, i));
  deck_.insert(d);
  Start();
  ReadDisc();
  size_t mark = deck_.commands().size();
  const size_t events = window_.events.size();
  ASSERT_TRUE(controller_.StartEraseTracks({2, 5, 7, 5}));
  ASSERT_EQ(Await("MD 5"), 1);
  std::vector<std::string> erased;
  for (const std::string& c : Commands(mark))
    if (c.rfind("0A04", 0) == 0) erased.push_back(c);
  EXPECT_EQ(erased, (std::vector<std::string>{"0A0407", "0A0405", "0A0402"}));
  EXPECT_EQ(EventsSince(events),
            (std::vector<std::string>{"PROGRESS 8 0", "PROGRESS 11 7", "PROGRESS 10 33",
                                      "PROGRESS 11 5", "PROGRESS 10 66", "PROGRESS 11 2",
                                      "PROGRESS 10 100", "PROGRESS 9 0", "MD 5 1"}));
  std::vector<int> listed;
  ASSERT_TRUE(controller_.OperationRecord().TakeErase(listed));
  EXPECT_EQ(listed, (std::vector<int>{2, 5, 7, 5}));  // as the window gave it
  EXPECT_EQ(ModelNow(), DiscNow());

  // The deck refuses the second erase: the first one happened and the model follows it.
  mark = deck_.commands().size();
  ASSERT_TRUE(controller_.StartEraseTracks({1, 3}));
  PumpUntil([&] {  // until the erase of track 3 went out
    auto c = Commands(mark);
    return std::find(c.begin(), c.end(), "0A0403") != c.end();
  });
  deck_.refuse_next();
  ASSERT_EQ(Await("MD 5"), 0);
  EXPECT_EQ(ModelNow(), DiscNow());
  EXPECT_EQ(DiscNow().substr(0, 8), "4 tracks");
  // An erase list naming track 0 (the whole disc) is refused.
  EXPECT_FALSE(controller_.StartEraseTracks({2, 0}));
  EXPECT_FALSE(controller_.StartEraseTracks({}));
}

TEST_F(DeckControllerTest, WritesTitlesInPacketsWithinTheFreeRoom) {
  Start();
  ReadDisc();
  struct Case {
    int length;
    std::vector<std::string> packets;  // the continuation packets' text, as hex
  };
  const std::string a30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  const Case cases[] = {
      {30, {"207702" + hex(a30.substr(14)), "207703" + std::string(32, '0')}},
      {20, {"207702" + hex(a30.substr(14, 6)) + std::string(20, '0')}},
      {14, {"207702" + std::string(32, '0')}},
      {13, {}},
  };
  for (const Case& c : cases) {
    const std::string title = a30.substr(0, static_cast<size_t>(c.length));
    const size_t mark = deck_.commands().size();
    ASSERT_TRUE(controller_.StartWriteTrackTitle2(2, title));
    ASSERT_EQ(Await("MD 12"), 1) << c.length;
    std::vector<std::string> next;
    std::string first;
    for (const std::string& cmd : Commands(mark)) {
      if (cmd.rfind("2077", 0) == 0) next.push_back(cmd);
      if (cmd.rfind("2076", 0) == 0) first = cmd;
    }
    EXPECT_EQ(first.substr(0, 10), "2076020200") << c.length;
    EXPECT_EQ(next, c.packets) << c.length;
    std::string stored;
    controller_.Model()->GetTrackSecondTitle(1, stored);
    EXPECT_EQ(stored, title);
    EXPECT_EQ(deck_.disc().tracks[1].title2, title);
  }
  // The same title again: nothing is written.
  size_t mark = deck_.commands().size();
  ASSERT_TRUE(controller_.StartWriteTrackTitle2(2, a30.substr(0, 13)));
  EXPECT_EQ(Await("MD 12"), 0);
  for (const std::string& c : Commands(mark)) EXPECT_NE(c.substr(0, 2), "20") << c;
  int track = 0;
  EXPECT_TRUE(controller_.OperationRecord().TakeTitleWrite(track));
  EXPECT_EQ(track, 2);

  // A disc title of 1790 characters with 1800 free: the free count is taken as 1785.
  MdSimDisc roomy = three_tracks();
  roomy.title_room = 1800 + 3 + 25;  // 1800 free for the disc's ASCII title, the tracks' 28 used
  deck_.insert(roomy);
  ReadDisc();
  mark = deck_.commands().size();
  ASSERT_TRUE(controller_.StartWriteDiscTitle0(std::string(1790, 'x')));
  EXPECT_EQ(Await("MD 3"), 2);
  for (const std::string& c : Commands(mark)) EXPECT_NE(c.substr(0, 4), "2074") << c;
  EXPECT_EQ(deck_.disc().title0, "MY DISC");
  ASSERT_TRUE(controller_.StartWriteDiscTitle0(std::string(1785, 'x')));
  EXPECT_EQ(Await("MD 3"), 1);
  EXPECT_EQ(deck_.disc().title0, std::string(1785, 'x'));

  // A space query that cannot be written: failure, nothing written, the model as it was.
  bus_.SetFailWrite([](const Bytes& f) { return f.size() > 5 && f[4] == 0x20 && f[5] == 0x55; });
  mark = deck_.commands().size();
  ASSERT_TRUE(controller_.StartWriteDiscTitle0("NEW"));
  EXPECT_EQ(Await("MD 3"), 2);
  EXPECT_EQ(controller_.Model()->GetDiscAsciiTitle(), std::string(1785, 'x'));
  for (const std::string& c : Commands(mark)) EXPECT_NE(c.substr(0, 4), "2074") << c;
}

TEST_F(DeckControllerTest, MovesATrackIntoTheGapTheListNames) {
  MdSimDisc d;
  for (int i = 1; i <= 5; ++i) d.tracks.push_back(track("T" + std::to_string(i), "", 1, i));
  deck_.insert(d);
  Start();
  ReadDisc();
  EXPECT_FALSE(controller_.StartMoveTrack(3, 4));  // the gap after itself
  EXPECT_FALSE(controller_.StartMoveTrack(3, 3));
  EXPECT_FALSE(controller_.StartMoveTrack(0, 2));
  struct Case {
    int from, to;
    const char* frame;
    const char* order;
  };
  const Case cases[] = {
      {4, 3, "0A050403", "T1 T2 T4 T3 T5"},
      {2, 5, "0A050204", "T1 T4 T3 T2 T5"},  // model index 1 to 3
      {1, 6, "0A050105", "T4 T3 T2 T5 T1"},  // the gap after the last track
  };
  for (const Case& c : cases) {
    const size_t mark = deck_.commands().size();
    ASSERT_TRUE(controller_.StartMoveTrack(c.from, c.to));
    ASSERT_EQ(Await("MD 9"), 1);
    EXPECT_EQ(Commands(mark), (std::vector<std::string>{c.frame}));
    std::string order;
    for (const MdSimTrack& t : deck_.disc().tracks) order += (order.empty() ? "" : " ") + t.title0;
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(ModelNow(), DiscNow());
    int from = 0, to = 0;
    ASSERT_TRUE(controller_.OperationRecord().TakeMove(from, to));
    EXPECT_EQ(from * 10 + to, c.from * 10 + c.to);  // the caller's pair
  }
  deck_.refuse_next();
  ASSERT_TRUE(controller_.StartMoveTrack(5, 1));
  EXPECT_EQ(Await("MD 9"), 0);
  EXPECT_EQ(ModelNow(), DiscNow());
}

TEST_F(DeckControllerTest, DividesCombinesAndErasesABInStepWithTheDeck) {
  Start();
  ReadDisc();
  // Divide needs a current track: play track 2 first.
  EXPECT_FALSE(controller_.StartDivide());
  ASSERT_TRUE(controller_.PlayTrack(1, 2));
  ASSERT_TRUE(PumpUntil([&] {
    int first, t;
    return controller_.Unit()->PeekPosition(first, t) && t == 2;
  }));
  ASSERT_TRUE(controller_.StartDivide());
  ASSERT_EQ(Await("MD 6"), 1);
  ASSERT_TRUE(controller_.DivideAdjust(-5));
  ASSERT_TRUE(controller_.StartDivideExecute());
  ASSERT_EQ(Await("MD 11"), 1);
  EXPECT_EQ(ModelNow(), DiscNow());
  EXPECT_EQ(DiscNow().substr(0, 8), "4 tracks");
  int n = 0;
  EXPECT_TRUE(controller_.OperationRecord().TakeDivide(n));
  EXPECT_EQ(n, 2);

  // Combine the two halves again.
  ASSERT_TRUE(controller_.StartCombineSelect(2, 3));
  ASSERT_EQ(Await("MD 7"), 1);
  ASSERT_TRUE(controller_.StartCombine(2, 3));
  ASSERT_EQ(Await("MD 10"), 1);
  EXPECT_EQ(ModelNow(), DiscNow());
  EXPECT_EQ(deck_.disc().tracks[1].minutes * 60 + deck_.disc().tracks[1].seconds, 150);

  // A refusal while the combine waits fails it; the model stays the disc's.
  ASSERT_TRUE(controller_.StartCombineSelect(1, 2));
  ASSERT_EQ(Await("MD 7"), 1);
  deck_.refuse_next();
  ASSERT_TRUE(controller_.StartCombine(1, 2));
  EXPECT_EQ(Await("MD 10"), 0);
  EXPECT_EQ(ModelNow(), DiscNow());
  EXPECT_EQ(DiscNow().substr(0, 8), "3 tracks");

  // A-B erase on track 2: A at the start, B near, moved on, set.
  ASSERT_TRUE(controller_.StartABErase());
  ASSERT_EQ(Await("MD 16"), 1);
  ASSERT_TRUE(controller_.StartABEraseMoveA(2));
  ASSERT_EQ(Await("MD 18"), 1);
  ASSERT_TRUE(controller_.StartABEraseSetA());
  ASSERT_EQ(Await("MD 17"), 1);
  ASSERT_TRUE(controller_.StartABEraseNearB());
  ASSERT_EQ(Await("MD 19"), 1);
  ASSERT_TRUE(controller_.StartABEraseMoveB(5));
  ASSERT_EQ(Await("MD 21"), 1);
  ASSERT_TRUE(controller_.StartABEraseSetB());
  ASSERT_EQ(Await("MD 20"), 1);
  EXPECT_EQ(ModelNow(), DiscNow());
  EXPECT_EQ(deck_.disc().tracks[1].minutes * 60 + deck_.disc().tracks[1].seconds, 135);

  ASSERT_TRUE(controller_.StartEraseAll());
  ASSERT_EQ(Await("MD 22"), 1);
  EXPECT_TRUE(deck_.disc().tracks.empty());
  int count = 0;
  EXPECT_FALSE(controller_.Model()->GetTrackCount(count));  // the model was reset
}

TEST_F(DeckControllerTest, ACapacityBelowThreeMinutesIsReportedWith160MinutesMore) {
  MdSimDisc d;
  d.tracks = {track("a", "", 1, 0), track("b", "", 0, 30)};
  d.capacity_minutes = 1;  // nothing left to record: capacity 1:30
  deck_.insert(d);
  Start();
  ReadDisc();
  ASSERT_TRUE(controller_.StartReread());
  ASSERT_EQ(Await("MD 24"), 1);
  int m = 0, s = 0;
  ASSERT_TRUE(controller_.GetDiscCapacity(m, s));
  EXPECT_EQ(m * 100 + s, 16130);
  // Tracks of 1:30 in all (2 minutes or less): the total keeps its value.
  ASSERT_TRUE(controller_.GetDiscTotalTime(m, s));
  EXPECT_EQ(m * 100 + s, 130);
}

TEST_F(DeckControllerTest, TimesInTheDiscFollowThePosition) {
  Start();
  ReadDisc();  // 3:40, 2:30, 4:05
  // Playing track 2, 1:05 into it.
  deck_.send({0x20, 0x50, 0x00, 0x02});
  deck_.send({0x20, 0x51, 0x02, 0x00, 0x01, 0x05});
  ASSERT_TRUE(PumpUntil([&] { return controller_.Unit()->TimeChanged(); }));
  int track = 0, m = 0, s = 0;
  ASSERT_TRUE(controller_.GetElapsedInDisc(track, m, s));
  EXPECT_EQ(track * 10000 + m * 100 + s, 20445);
  ASSERT_TRUE(controller_.GetRemainingInTrack(m, s));
  EXPECT_EQ(m * 100 + s, 125);
  ASSERT_TRUE(controller_.GetRemainingInDisc(m, s));
  EXPECT_EQ(m * 100 + s, 530);
  EXPECT_TRUE(controller_.Unit()->TimeChanged());  // the computations leave the flags alone
}

TEST_F(DeckControllerTest, SynchronisedRecordingStepsWithTheBar) {
  // The bar as the port server and the bar answer: lock granted, content cued, content
  // played to its end; 02 81 is refused by the port server.
  std::vector<std::string> bar_frames;
  bus_.SetBar([&](const Bytes& f, bool& refused) -> std::vector<Bytes> {
    bar_frames.push_back(to_hex(f));
    if (f[1] == 0x06 && f[4] == 0x01) return {{0xB0, 0x04, 0x50, 0xFF}};
    if (f[1] == 0x0B) return {{0xB0, 0x0B, 0x05, 0x00, 0x20, 0x50, 0x01, 0x00, 0x00, 0x00, 0xFF}};
    if (f[1] == 0x07 && f[5] == 0x03) return {{0xB0, 0x07, 0x05, 0x00, 0x20, 0x83, 0xFF}};
    if (f[1] == 0x07 && f[5] == 0x81) refused = true;
    return {};
  });
  Start();
  ReadDisc();
  ASSERT_TRUE(controller_.StartSync1(0));
  ASSERT_EQ(Await("SYNCREC 1"), 1);
  EXPECT_TRUE(deck_.remote());
  EXPECT_TRUE(deck_.sync_switch(1) && deck_.sync_switch(2));
  for (int entry = 0; entry < 2; ++entry) {
    if (entry == 0) {
      ASSERT_TRUE(controller_.StartSync3());
      ASSERT_EQ(Await("SYNCREC 3"), 1);
    }
    ASSERT_TRUE(controller_.StartSync6(42, static_cast<short>(entry + 1), 0));
    ASSERT_EQ(Await("SYNCREC 6"), 1);
    ASSERT_TRUE(controller_.StartSync4());
    EXPECT_EQ(Await("MD 13"), 1);  // a record for the track being recorded
    ASSERT_EQ(Await("SYNCREC 4"), 1);
    ASSERT_TRUE(controller_.StartSync7());
    ASSERT_EQ(Await("SYNCREC 7"), 1);
    ASSERT_TRUE(controller_.StartSync5());
    ASSERT_EQ(Await("SYNCREC 5"), 1);
    ASSERT_EQ(Await("MD 15"), 1);  // its length, read when the recording paused
  }
  ASSERT_TRUE(controller_.StartSync8());
  ASSERT_EQ(Await("SYNCREC 8"), 1);
  EXPECT_EQ(ModelNow(), DiscNow());
  EXPECT_EQ(DiscNow().substr(0, 8), "5 tracks");
  ASSERT_TRUE(controller_.StartSyncWriteTrackTitle0(4, "First"));
  ASSERT_EQ(Await("SYNCREC 13"), 1);
  ASSERT_TRUE(controller_.StartSyncWriteTrackTitle2(5, "\x83\x41"));
  ASSERT_EQ(Await("SYNCREC 14"), 1);
  ASSERT_TRUE(controller_.StartSync2(0));
  ASSERT_EQ(Await("SYNCREC 2"), 1);
  EXPECT_FALSE(deck_.remote());
  EXPECT_EQ(ModelNow(), DiscNow());
  EXPECT_EQ(bar_frames.front(), "A106100001FF");
  EXPECT_EQ(bar_frames.back(), "A106100002FF");
  EXPECT_FALSE(controller_.IsBarReleased());
  EXPECT_TRUE(controller_.ReleaseBar());
  EXPECT_TRUE(controller_.IsBarReleased());

  // A bar that cannot be reached: the lock fails.
  bus_.SetBar([](const Bytes&, bool& refused) {
    refused = true;
    return std::vector<Bytes>{};
  });
  ASSERT_TRUE(controller_.StartSync1(0));
  EXPECT_EQ(Await("SYNCREC 1"), 0);
}

TEST_F(DeckControllerTest, DeckOperationsTakeTurnsInTheOrderTheyWereStarted) {
  Start();
  ReadDisc();
  const size_t mark = deck_.commands().size();
  const std::string a = std::string(14, 'a') + std::string(16, 'b');
  const std::string b = std::string(14, 'c') + std::string(16, 'd');
  ASSERT_TRUE(controller_.StartWriteTrackTitle0(1, a));
  ASSERT_TRUE(controller_.StartWriteTrackTitle0(2, b));
  ASSERT_TRUE(controller_.StartReadName());
  ASSERT_EQ(Await("MD 12"), 1);
  ASSERT_EQ(Await("MD 12"), 1);
  ASSERT_EQ(Await("MD 1"), 1);
  // Each title's packets go out between its own remote brackets, one title after the other.
  std::string shape;
  for (const std::string& c : Commands(mark)) shape += c.substr(0, 6) + " ";
  EXPECT_EQ(shape,
            "1001 205500 207601 207702 207703 1002 1001 205500 207602 207702 207703 1002 2022 ");
  EXPECT_EQ(deck_.disc().tracks[0].title0, a);
  EXPECT_EQ(deck_.disc().tracks[1].title0, b);
}

TEST_F(DeckControllerTest, ADeckDrivenAsHIsHeard) {
  MdDeckSim h('H');  // shares its state with the bus's copy
  bus_.AddDeck(h);
  MdSimDisc d = three_tracks();
  d.tracks.pop_back();
  h.insert(d);
  Start('H');
  ReadDisc();
  EXPECT_EQ(ModelNow(), describe(h.disc()));
  EXPECT_TRUE(deck_.commands().empty());  // nothing went to 'G'
}

TEST_F(DeckControllerTest, ExtendedAnswersReadTheSameDisc) {
  deck_.set_extended(true);
  Start();
  ReadDisc();
  EXPECT_EQ(ModelNow(), DiscNow());
  ASSERT_TRUE(controller_.StartReread());
  ASSERT_EQ(Await("MD 24"), 1);
  int m = 0, s = 0;
  controller_.Model()->GetTotalTime(m, s);
  EXPECT_EQ(m * 60 + s, 3 * 60 + 40 + 2 * 60 + 30 + 4 * 60 + 5);
}

TEST_F(DeckControllerTest, AnUnansweredWaitFailsAfterItsTimeOutOrAtTheServersEnd) {
  Start();
  platform::ScopedVirtualClock clock;
  const int others = clock->waiters();  // the platform's own timed waits
  deck_.set_silent(true);
  ASSERT_TRUE(controller_.StartReadDisc());
  // The request went out and its worker waits.
  ASSERT_TRUE(PumpUntil([&] { return !Commands().empty() && clock->waiters() > others; }));
  clock->advance(CDeckController::kAnswerTimeout - 1);
  PumpUntil([&] { return clock->waiters() > others; });
  EXPECT_EQ(std::count(window_.events.begin(), window_.events.end(), "MD 4 0"), 0);
  clock->advance(1);
  EXPECT_EQ(Await("MD 4"), 0);

  // The port server's closing notice fails a pending wait at once.
  ASSERT_TRUE(controller_.StartReadName());
  ASSERT_TRUE(PumpUntil([&] { return Commands().size() == 2 && clock->waiters() > others; }));
  bus_.Deliver({0x2E, 0x04, 0x01, 0xFF});
  EXPECT_EQ(Await("MD 1"), 0);
  controller_.Shutdown();  // the workers are gone before the clock
}

TEST_F(DeckControllerTest, ShutdownEndsAWorkerWaitingOnASilentDeck) {
  Start();
  // The clock never moves: only a cancel can end the wait.
  platform::ScopedVirtualClock clock;
  const int others = clock->waiters();
  deck_.set_silent(true);
  ASSERT_TRUE(controller_.StartEraseTracks({1}));
  ASSERT_TRUE(controller_.StartReadDisc());  // waits for its turn behind the erase
  ASSERT_TRUE(PumpUntil([&] {
    return window_.events.size() == 2 && Commands().size() == 2 && clock->waiters() > others;
  }));
  controller_.Shutdown();
  EXPECT_FALSE(controller_.IsStarted());
  EXPECT_FALSE(controller_.StartReadDisc());
  // Nothing was reported after the stop began: only the erase's start reached the window.
  EXPECT_EQ(window_.events, (std::vector<std::string>{"PROGRESS 8 0", "PROGRESS 11 1"}));
  // It can start again.
  deck_.set_silent(false);
  ASSERT_TRUE(controller_.Start('G', false));
}

TEST_F(DeckControllerTest, AnEventForAWindowThatIsGoneReachesNobody) {
  Start();
  deck_.hold_answers(true);
  ASSERT_TRUE(controller_.StartReadName());
  ASSERT_TRUE(PumpUntil([&] { return !Commands().empty(); }));
  window_.DestroyWindow();
  deck_.release_answers();
  // The worker's event goes to a window that no longer exists: it ends all the same.
  ASSERT_TRUE(PumpUntil([&] {
    std::string name;
    return controller_.Unit()->GetName(name);
  }));
  controller_.Shutdown();
  EXPECT_TRUE(window_.events.empty());
}
