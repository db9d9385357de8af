// The MD editor relay over a link that answers in place of the changers: what the MD side's
// requests ask of the changer, what comes back from what was kept, and the relay's play
// state as the changer's events move it.
#include <gtest/gtest.h>

#include "RiDezareRelay.h"
#include "changer_fake.h"

using bartest::FakeChangerLink;

namespace {

constexpr unsigned Ev(unsigned device, unsigned code) { return device << 16 | code; }

class Relay : public ::testing::Test {
 protected:
  Relay() { relay.m_nChanger = 2; }
  std::string Calls() {
    std::string s;
    for (const auto& c : link.calls) s += c + "; ";
    link.calls.clear();
    return s;
  }
  FakeChangerLink link;
  CRiDezareRelay relay{&link};
};

// A status request for changer 2 asks the changer once; its answer goes on to the MD side
// and is kept, so the next request is answered without asking again. A request to
// another changer is none of the relay's business.
TEST_F(Relay, ARequestAsksTheChangerOnceAndTheNextIsAnsweredFromWhatWasKept) {
  EXPECT_EQ(relay.Dispatch(Ev(0xF2, 0x2020), 0), 1);
  EXPECT_EQ(Calls(), "StatusReq 2; ");
  EXPECT_EQ(relay.Dispatch(Ev(0xF2, 0x2020), 0), 1);
  EXPECT_EQ(Calls(), "") << "still waiting: asked once";
  relay.Dispatch(Ev(2, 0x2020), 0x00001105);
  EXPECT_EQ(Calls(), "SendEventToMd " + std::to_string(Ev(2, 0x2020)) + " 4357; ");
  EXPECT_EQ(relay.Dispatch(Ev(0xF2, 0x2020), 0), 1);
  EXPECT_EQ(Calls(), "SendEventToMd " + std::to_string(Ev(0xF2, 0x2020)) + " 4357; ");
  // An answer nobody waits for is kept, not sent.
  relay.Dispatch(Ev(2, 0x2010), 0x00C821);
  EXPECT_EQ(Calls(), "");
  relay.Dispatch(Ev(0xF2, 0x2010), 0);
  EXPECT_EQ(Calls(), "SendEventToMd " + std::to_string(Ev(0xF2, 0x2010)) + " 51233; ");

  EXPECT_EQ(relay.Dispatch(Ev(0xF1, 0x2020), 0), -1);
  EXPECT_EQ(relay.Dispatch(Ev(3, 0x2020), 0), -1);
  EXPECT_EQ(Calls(), "");
}

// The MD side's other requests: stop, disc data, the two table-of-contents questions (the
// second always asks the track's time too).
TEST_F(Relay, StopDiscDataAndTableOfContentsRequests) {
  relay.Dispatch(Ev(0xF2, 0x202), 0);
  relay.Dispatch(Ev(0xF2, 0x2021), 0);
  relay.Dispatch(Ev(0xF2, 0x2044), 17);
  relay.Dispatch(Ev(0xF2, 0x2045), 0x0307);
  EXPECT_EQ(Calls(), "Stop 2 0; DiscDataReq 2; TocReq 2; TocReq 2; TrackTimeReq 2 7; ");
  relay.Dispatch(Ev(2, 0x2045), 99);
  Calls();
  relay.Dispatch(Ev(0xF2, 0x2045), 0x0309);
  EXPECT_EQ(Calls(),
            "SendEventToMd " + std::to_string(Ev(0xF2, 0x2045)) + " 99; TrackTimeReq 2 9; ");
  // Elapsed-time reports never reach the MD side.
  relay.Dispatch(Ev(2, 0x2051), 5);
  EXPECT_EQ(link.Count("SendEventToMd"), 0u);
}

// The four states as the changer's events move them, each row from a fresh relay driven
// into its starting state; what goes to the MD side on the way.
TEST_F(Relay, TheChangersEventsMoveThePlayState) {
  const struct {
    int from;
    unsigned code;
    long data;
    int to;
    bool sent;
  } rows[] = {
      {CRiDezareRelay::kStop, 0x203, 0, CRiDezareRelay::kPause, true},
      {CRiDezareRelay::kStop, 0x240, 0, CRiDezareRelay::kStop, true},
      {CRiDezareRelay::kStop, 0x2050, 0, CRiDezareRelay::kStop, false},
      {CRiDezareRelay::kPause, 0x2050, 0, CRiDezareRelay::kPlay, true},
      {CRiDezareRelay::kPause, 0x2083, 0, CRiDezareRelay::kStop, true},
      {CRiDezareRelay::kPause, 0x241, 0, CRiDezareRelay::kStop, true},
      {CRiDezareRelay::kPlay, 0x2050, 0, CRiDezareRelay::kError, false},
      {CRiDezareRelay::kPlay, 0x202, 0, CRiDezareRelay::kStop, true},
      {CRiDezareRelay::kPlay, 0x203, 0, CRiDezareRelay::kPlay, false},
      {CRiDezareRelay::kPlay, 0x2080, 0, CRiDezareRelay::kError, true},
      {CRiDezareRelay::kPause, 0x4002, 0, CRiDezareRelay::kError, true},
      {CRiDezareRelay::kPlay, 0x2089, 0, CRiDezareRelay::kPlay, true},
      {CRiDezareRelay::kError, 0x2020, 0x05000000, CRiDezareRelay::kError, false},
      {CRiDezareRelay::kError, 0x2020, 0x10000000, CRiDezareRelay::kStop, false},
      {CRiDezareRelay::kError, 0x2083, 0, CRiDezareRelay::kStop, true},
      {CRiDezareRelay::kError, 0x2050, 0, CRiDezareRelay::kError, false},
  };
  for (const auto& row : rows) {
    FakeChangerLink fresh;
    CRiDezareRelay r(&fresh);
    r.m_nChanger = 2;
    r.SetState(row.from);
    r.Dispatch(Ev(2, row.code), row.data);
    EXPECT_EQ(r.GetState(), row.to) << std::hex << "code 0x" << row.code << " from " << row.from;
    EXPECT_EQ(fresh.Count("SendEventToMd") == 1, row.sent)
        << std::hex << "code 0x" << row.code << " from " << row.from;
  }
}

// Back in the stop state every kept answer is forgotten: the next request asks again.
TEST_F(Relay, StoppingForgetsWhatWasKept) {
  relay.Dispatch(Ev(0xF2, 0x2020), 0);
  relay.Dispatch(Ev(2, 0x2020), 0x1105);
  relay.Dispatch(Ev(2, 0x203), 0);   // pause
  relay.Dispatch(Ev(2, 0x2083), 0);  // stop
  Calls();
  relay.Dispatch(Ev(0xF2, 0x2020), 0);
  EXPECT_EQ(Calls(), "StatusReq 2; ");
  relay.Dispatch(Ev(2, 0x2020), 0x1105);
  relay.Reset(0);
  Calls();
  relay.Dispatch(Ev(0xF2, 0x2020), 0);
  EXPECT_EQ(Calls(), "StatusReq 2; ");
  EXPECT_STREQ(relay.GetStateName(), "stop");
}

}  // namespace
