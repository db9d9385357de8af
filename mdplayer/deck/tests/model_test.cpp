// The disc model and the deck's state mirror: their edits, ranges and the transitions
// that call the owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mdplayer/deck/DeckUnitState.h"
#include "mdplayer/deck/MDDiscModel.h"

namespace {

// Titles of the model's tracks, in order.
std::vector<std::string> order(const CMDDiscModel& m) {
  std::vector<std::string> out;
  int n = 0;
  m.GetTrackCount(n);
  for (int i = 0; i < n; ++i) {
    // A fresh string for each track, so that a title that was not filled in shows as empty and not
    // as the one before it.
    std::string t;
    m.GetTrackAsciiTitle(i, t);
    out.push_back(t);
  }
  return out;
}

// Titles each track with its starting index, so a title found later tells where that track came
// from. The ASSERT needs a void function, and on failure it leaves only this helper: the calling
// test runs on.
void fill(CMDDiscModel& m, int n) {
  m.DeleteAllTracks();
  ASSERT_TRUE(m.AppendTracks(n));
  for (int i = 0; i < n; ++i) m.SetTrackAsciiTitle(i, std::to_string(i));
}

}  // namespace

TEST(DiscModel, TrackEditsKeepTheRecordsInDiscOrder) {
  CMDDiscModel m;
  struct Case {
    const char* what;
    std::function<bool(CMDDiscModel&)> edit;
    bool ok;
    std::vector<std::string> after;
  };
  // The second index of a move is the place in the finished order: 0 to 2 turns 0 1 2 into 1 2 0.
  // Combining keeps the title of the first argument, so (2, 1) leaves 0 2, where "2" is the joined
  // track. Dividing puts an untitled track right behind the divided one.
  const Case cases[] = {
      {"move 0 to 2", [](CMDDiscModel& x) { return x.MoveTrack(0, 2); }, true, {"1", "2", "0"}},
      {"move 2 to 0", [](CMDDiscModel& x) { return x.MoveTrack(2, 0); }, true, {"2", "0", "1"}},
      {"move onto itself",
       [](CMDDiscModel& x) { return x.MoveTrack(1, 1); },
       false,
       {"0", "1", "2"}},
      {"move past the end",
       [](CMDDiscModel& x) { return x.MoveTrack(0, 3); },
       false,
       {"0", "1", "2"}},
      {"delete 1", [](CMDDiscModel& x) { return x.DeleteTrack(1); }, true, {"0", "2"}},
      {"delete past the end",
       [](CMDDiscModel& x) { return x.DeleteTrack(3); },
       false,
       {"0", "1", "2"}},
      {"combine 0 and 1", [](CMDDiscModel& x) { return x.CombineTracks(0, 1); }, true, {"0", "2"}},
      {"combine 2 and 1", [](CMDDiscModel& x) { return x.CombineTracks(2, 1); }, true, {"0", "2"}},
      {"combine with itself",
       [](CMDDiscModel& x) { return x.CombineTracks(1, 1); },
       false,
       {"0", "1", "2"}},
      {"divide 1", [](CMDDiscModel& x) { return x.DivideTrack(1); }, true, {"0", "1", "", "2"}},
      {"divide -1", [](CMDDiscModel& x) { return x.DivideTrack(-1); }, false, {"0", "1", "2"}},
  };
  for (const Case& c : cases) {
    // The model is shared by the cases, so it is refilled to 0 1 2 to keep one edit from reaching
    // the next.
    fill(m, 3);
    EXPECT_EQ(c.edit(m), c.ok) << c.what;
    // Checked for refused edits too: they must leave the order as it was.
    EXPECT_EQ(order(m), c.after) << c.what;
  }
}

TEST(DiscModel, CountsTimesAndStartValues) {
  CMDDiscModel m;
  int v = 0;
  // With nothing set, the getters answer false; a caller must test the result before it uses the
  // value.
  EXPECT_FALSE(m.GetTrackCount(v));
  EXPECT_FALSE(m.GetKindValue(v));
  EXPECT_FALSE(m.GetFreeCharacters(0, v));
  EXPECT_TRUE(m.SetKindValue(2));
  EXPECT_TRUE(m.GetKindValue(v));
  m.Reset();
  EXPECT_FALSE(m.GetKindValue(v));  // after a reset it fails again

  EXPECT_TRUE(m.AppendTracks(3));
  EXPECT_TRUE(m.GetTrackCount(v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(m.AppendTracks(253));  // 256 in all
  EXPECT_TRUE(m.SetTrackLength(0, 3, 40));
  EXPECT_TRUE(m.SetTrackLength(1, 2, 30));
  EXPECT_TRUE(m.SetTrackLength(2, 1, 5));
  int mm = 0, ss = 0;
  // Sums only the tracks in front of index 2: 3:40 and 2:30 are 5 minutes 70 seconds, carried to
  // 6:10. Minutes times 100 plus seconds makes that 610.
  ASSERT_TRUE(m.GetElapsedBefore(2, mm, ss));
  EXPECT_EQ(mm * 100 + ss, 610);
  // The third track's 1:05 is added to the 6:10, which gives 7:15.
  ASSERT_TRUE(m.GetTrackLengthTotal(mm, ss));
  EXPECT_EQ(mm * 100 + ss, 715);
  // Index 3 is the first one past the three tracks.
  EXPECT_FALSE(m.SetTrackLength(3, 1, 0));
  EXPECT_FALSE(m.SetTrackLength(0, -1, 0));
  // A count the records do not back: the sum cannot be made.
  EXPECT_TRUE(m.SetTrackCount(4));
  EXPECT_FALSE(m.GetTrackLengthTotal(mm, ss));

  m.SetTotalTime(70, 10);
  m.SetRemainingTime(3, 55);
  // Capacity is the total plus the remaining time, so both are set first: 70:10 and 3:55 are 73
  // minutes 65 seconds, carried to 74:05.
  m.ComputeCapacity();
  m.GetCapacity(mm, ss);
  EXPECT_EQ(mm * 100 + ss, 7405);
}

TEST(DiscModel, RecordingDatesOutsideTheirRangesAreRefused) {
  CMDDiscModel m;
  ASSERT_TRUE(m.AppendTracks(1));
  // Left without values: they are read only once the ASSERT further down has confirmed that a date
  // was given.
  int y, mo, d, h, mi, s;
  EXPECT_FALSE(m.GetTrackDate(0, y, mo, d, h, mi, s));  // none yet
  // Each refused call from here on has a single bad argument, so a failure points at the check for
  // that one.
  EXPECT_FALSE(m.SetTrackDate(0, 98, 13, 1, 0, 0, 0));
  EXPECT_FALSE(m.SetTrackDate(0, 98, 12, 32, 0, 0, 0));
  EXPECT_FALSE(m.SetTrackDate(0, 98, 12, 1, 24, 0, 0));
  EXPECT_FALSE(m.SetTrackDate(0, -1, 12, 1, 0, 0, 0));
  EXPECT_FALSE(m.SetTrackDate(1, 98, 12, 1, 0, 0, 0));  // no such track
  // Month, day, hour, minute and second each at the highest value accepted together here.
  EXPECT_TRUE(m.SetTrackDate(0, 98, 12, 31, 23, 59, 59));
  ASSERT_TRUE(m.GetTrackDate(0, y, mo, d, h, mi, s));
  EXPECT_EQ(mo, 12);
  EXPECT_EQ(s, 59);
}

TEST(DiscModel, TitlePiecesJoinAsBytesInTheSetLastSet) {
  CMDDiscModel m;
  EXPECT_FALSE(m.AppendDiscTitle("x"));  // no set was set yet
  m.SetDiscAsciiTitle("ABCDEFGHIJKLMN");
  m.SetDiscSecondTitle("\x82\xa0\x82");  // a double-byte character cut after its lead byte
  // The call names no set. The second title was set last, so the byte goes there and completes the
  // pair 82 A2; the pieces must be joined before the text is read as characters, since neither
  // half stands alone.
  EXPECT_TRUE(m.AppendDiscTitle("\xa2"));
  EXPECT_FALSE(m.AppendDiscTitle(""));  // a title that ended at a packet's border
  EXPECT_EQ(m.GetDiscAsciiTitle(), "ABCDEFGHIJKLMN");
  EXPECT_EQ(m.GetDiscSecondTitle(), "\x82\xa0\x82\xa2");
  ASSERT_TRUE(m.AppendTracks(2));
  m.SetTrackSecondTitle(1, "one");
  EXPECT_TRUE(m.AppendTrackTitle("two"));  // to track 1, the one set last
  std::string t;
  m.GetTrackSecondTitle(1, t);
  EXPECT_EQ(t, "onetwo");
}

namespace {

// Notes the owner's calls by name in the order they come. The requests answer true, so the unit
// sees them as accepted.
class Owner : public CDeckUnitOwner {
 public:
  std::vector<std::string> calls;
  void ResetDiscModel() override { calls.push_back("reset"); }
  bool StartReadAll() override {
    calls.push_back("read all");
    return true;
  }
  bool StartReread() override {
    calls.push_back("reread");
    return true;
  }
  bool RequestTrackReport() override {
    calls.push_back("report");
    return true;
  }
  void OnRecordingStarted() override { calls.push_back("rec started"); }
  void OnRecordingTrackAdded() override { calls.push_back("rec track"); }
  void OnRecordingEnded() override { calls.push_back("rec ended"); }
};

struct UnitFixture : ::testing::Test {
  UnitFixture() { unit.Attach(&owner); }
  // Declared before the unit, which holds a pointer to it: members are destroyed in reverse order,
  // so the owner outlives the unit.
  Owner owner;
  CDeckUnitState unit;
};

}  // namespace

TEST_F(UnitFixture, PlayStateTransitions) {
  ASSERT_TRUE(unit.SetPosition(0, 5));
  // Setting track 5 has already asked for a track report; it is dropped so that the list below
  // holds only the recording calls.
  owner.calls.clear();
  // Into recording and back to stop: the track stays, the end is told once.
  EXPECT_TRUE(unit.SetPlayState(4));
  EXPECT_TRUE(unit.SetPlayState(0));
  EXPECT_TRUE(unit.SetPlayState(0));
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"rec started", "rec ended"}));
  int first = 0, track = 0;
  ASSERT_TRUE(unit.GetPosition(first, track));
  EXPECT_EQ(track, 0);  // the second report of stop (not from recording) resets it

  // Stop while already stopped still resets the time and the track.
  unit.SetPosition(0, 3);
  // All three parts are nonzero, so a part that was not reset would show: the sum below would be
  // 10233 if none were.
  unit.SetTime(1, 2, 33);
  EXPECT_TRUE(unit.SetPlayState(0));
  int a, m, s;
  unit.GetTime(a, m, s);
  EXPECT_EQ(a * 10000 + m * 100 + s, 0);
  unit.GetPosition(first, track);
  EXPECT_EQ(track, 0);

  // From recording to stop: the track is kept.
  unit.SetPosition(0, 6);
  unit.SetPlayState(4);
  // One stop only, unlike the first block, where a second one cleared the track.
  unit.SetPlayState(0);
  unit.GetPosition(first, track);
  EXPECT_EQ(track, 6);

  // The accepted codes are not one unbroken run: 8, 15 and 16 pass, while their neighbours 9, 14
  // and 17 fail.
  for (int bad : {9, 14, 17, -2}) EXPECT_FALSE(unit.SetPlayState(bad)) << bad;
  for (int good : {15, 16, 8}) EXPECT_TRUE(unit.SetPlayState(good)) << good;
}

TEST_F(UnitFixture, OwnerIsCalledOnTheTransitionsThatMatter) {
  struct Case {
    const char* what;
    std::function<void(CDeckUnitState&)> act;
    std::vector<std::string> calls;
  };
  // A change of mono counts only against a known value: a first report calls nothing, 0 followed
  // by 1 rereads. Power off needs no earlier value. A repeated 1 for no disc or TOC read does not
  // call again.
  const Case cases[] = {
      {"mono first report", [](CDeckUnitState& u) { u.SetMono(0); }, {}},
      {"mono 0 to 1", [](CDeckUnitState& u) { u.SetMono(0), u.SetMono(1); }, {"reread"}},
      {"no disc to 1",
       [](CDeckUnitState& u) { u.SetNoDisc(0), u.SetNoDisc(1), u.SetNoDisc(1); },
       {"reset"}},
      {"power off to 1", [](CDeckUnitState& u) { u.SetPowerOff(1); }, {"reset"}},
      {"TOC read to 1",
       [](CDeckUnitState& u) { u.SetTocRead(0), u.SetTocRead(1), u.SetTocRead(1); },
       {"read all"}},
      {"track change",
       [](CDeckUnitState& u) { u.SetPosition(0, 2), u.SetPosition(0, 2); },
       {"report", "report"}},  // until the window reads the position
      {"track 0", [](CDeckUnitState& u) { u.SetPosition(0, 0); }, {}},
      {"new track while recording",
       [](CDeckUnitState& u) { u.SetPlayState(4), u.CheckRecordingTrack(); },
       {"rec started", "rec track"}},
      {"new track while playing",
       [](CDeckUnitState& u) { u.SetPlayState(1), u.CheckRecordingTrack(); },
       {}},
  };
  for (const Case& c : cases) {
    // A new owner and unit for each case, as values kept from an earlier case would decide whether
    // a report counts as a change.
    Owner o;
    CDeckUnitState u;
    u.Attach(&o);
    c.act(u);
    EXPECT_EQ(o.calls, c.calls) << c.what;
  }
}

TEST_F(UnitFixture, NextAndPreviousWrapAroundTheDisc) {
  unit.SetTrackCount(5);
  struct Case {
    int state, from;
    bool next;
    int to;
  };
  // In stop the way round passes through -1: next from the last track, 5, gives -1, and previous
  // from -1 or 0 gives 5. Previous from 1 stays on 1. In states 1 and 2 the track does not move.
  const Case cases[] = {
      {0, 5, true, -1}, {0, 2, true, 3},  {0, -1, false, 5}, {0, 0, false, 5},
      {0, 1, false, 1}, {0, 4, false, 3}, {2, 4, true, 4},   {1, 4, true, 4},
  };
  for (const Case& c : cases) {
    // The state goes first: a report of stop resets the track and the time, so it would wipe the
    // start values if it came after them.
    unit.SetPlayState(c.state);
    unit.SetPosition(0, c.from);
    unit.SetTime(0, 1, 1);
    c.next ? unit.AfterNext() : unit.AfterPrevious();
    int first = 0, track = 0, a, m, s;
    unit.GetPosition(first, track);
    unit.GetTime(a, m, s);
    EXPECT_EQ(track, c.to) << c.state << " " << c.from << " " << c.next;
    EXPECT_EQ(m * 100 + s, c.state == 1 ? 101 : 0) << c.state;  // time reset in stop and pause
  }
}

TEST_F(UnitFixture, ValuesOutsideTheirSetsAreRefusedAndKept) {
  EXPECT_TRUE(unit.SetInput(3));
  EXPECT_FALSE(unit.SetInput(2));
  EXPECT_FALSE(unit.SetInput(6));
  int v = 0;
  EXPECT_TRUE(unit.GetInput(v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(unit.InputChanged());  // the getter cleared it
  EXPECT_FALSE(unit.SetRepeatMode(4));
  EXPECT_FALSE(unit.SetPlayMode(3));
  EXPECT_FALSE(unit.SetPosition(-1, 2));
  // The track itself can be -1, as after next from the last track, so the refused value tried here
  // is one lower.
  EXPECT_FALSE(unit.SetPosition(0, -2));
  EXPECT_FALSE(unit.GetReportValue(v));  // nothing reported
  unit.SetReportValue(0);
  EXPECT_FALSE(unit.GetReportValue(v));  // below 1
  std::string name;
  EXPECT_FALSE(unit.GetName(name));
}
