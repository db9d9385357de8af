// Play-back control: scenarios walked as a caller walks them, with a player that plays
// nothing and the virtual clock counting the waits.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "disc_fixture.h"
#include "platform/random.h"

using namespace vcdtest;
using Offsets = std::vector<uint16_t>;

namespace {

// Builds a PSD whose lists link forward: `make` appends the lists and answers their
// offsets; it runs twice, the second time knowing the offsets of the first.
Bytes Build(const std::function<Offsets(Psd&, const Offsets&)>& make) {
  // The first pass gets zeros for offsets, and the second writes the real links. This works
  // because a link takes the same space whatever its value, so `make` must append the same lists
  // with the same items in both passes.
  Offsets at(32, 0);
  Psd first;
  at = make(first, at);
  // `make` returned one offset per list, so the vector is padded back to 32 entries and any index
  // valid in the first pass stays valid in the second.
  at.resize(32, 0);
  Psd second;
  make(second, at);
  return second.bytes;
}

class VcdNavigation : public Disc {};

TEST_F(VcdNavigation, PlayListWithWaitsThenALoopingSelectionWithTimeOut) {
  // List 1 plays tracks 2, 3, 4 with a 5 s wait after each, then NEXT: list 2 plays
  // track 5 three times and waits 10 s, then its time-out leads to the end list.
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(3);
    o[0] = p.play_list({.id = 1, .items = {2, 3, 4}, .next = at[1], .wait = 5});
    // The three loops play back to back and the wait comes once, after the last of them. Item 5 is
    // track 5, whose file is AVSEQ04.DAT, since file numbers run one behind track numbers.
    o[1] = p.selection_list({.id = 2, .timeout = at[2], .wait = 10, .loops = 3, .item = 5});
    o[2] = p.end_list();
    return o;
  }));
  EXPECT_EQ(Walk(kTransDefault),
            (std::vector<std::string>{"AVSEQ01.DAT", "wait 5000", "AVSEQ02.DAT", "wait 5000",
                                      "AVSEQ03.DAT", "wait 5000", "AVSEQ04.DAT", "AVSEQ04.DAT",
                                      "AVSEQ04.DAT", "wait 10000", "end"}));
  // Following a link to the end list leaves no list current.
  EXPECT_EQ(vcd->GetStatusString(), "No Current List\r\n");
}

TEST_F(VcdNavigation, WithoutWaitsTheItemsFollowEachOtherAndNextIsFollowed) {
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(2);
    o[0] = p.play_list({.id = 1, .items = {2, 3, 4}, .next = at[1]});
    // Items from 1000 up name segment files, 1000 being ITEM0001.DAT. The playing time counts
    // fifteenths of a second, so 30 gives 2 s.
    o[1] = p.play_list({.id = 2, .items = {1000}, .playing_time = 30});
    return o;
  }));
  EXPECT_EQ(Walk(kTransDefault),
            (std::vector<std::string>{"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ03.DAT", "ITEM0001.DAT",
                                      "marker"}));
  // The segment item plays from 0 to its list's playing time (2 s).
  EXPECT_EQ(vcd->fake->plays.back().to, 2000);
}

TEST_F(VcdNavigation, AnEndlessLoopIsLeftOnlyByTheUser) {
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(2);
    // A loop count of 0 repeats for ever, so the wait and the time-out link given here are not
    // reached.
    o[0] = p.selection_list(
        {.id = 1, .next = at[1], .timeout = at[1], .wait = 1, .loops = 0, .item = 2});
    o[1] = p.play_list({.id = 2, .items = {3}});
    return o;
  }));
  // The second argument bounds the walk at 12 steps, which this list needs because it has no end
  // of its own.
  const auto trace = Walk(kTransDefault, 12);
  EXPECT_EQ(trace, std::vector<std::string>(12, "AVSEQ01.DAT"));
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransNext)), "AVSEQ02.DAT");
}

TEST_F(VcdNavigation, ARandomTimeOutPicksAUsableSelection) {
  const Bytes psd = Build([](Psd& p, const Offsets& at) {
    Offsets o(4);
    // No time-out link is given, so one of the selections is drawn when the wait ends. The kNone
    // slot in the middle must be passed over.
    o[0] = p.selection_list(
        {.id = 1, .selections = {at[1], kNone, at[2], at[3]}, .wait = 2, .item = 2});
    o[1] = p.play_list({.id = 2, .items = {3}});
    o[2] = p.play_list({.id = 3, .items = {4}});
    o[3] = p.play_list({.id = 4, .items = {5}});
    return o;
  });
  auto run = [&](uint64_t seed) {
    platform::SeededRandom random(seed);
    platform::set_random(&random);
    // Reloading puts each run back at the start of the disc, so two runs with one seed differ in
    // nothing but what the generator does.
    Load(psd);
    auto trace = Walk(kTransDefault, 3);
    // The generator is a local handed over by pointer, so it must be unhooked before the lambda
    // returns and destroys it.
    platform::set_random(nullptr);
    return trace;
  };
  std::set<std::string> chosen;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    const auto trace = run(seed);
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[1], "wait 2000");
    EXPECT_EQ(trace, run(seed)) << "the same seed, the same choice";
    chosen.insert(trace[2]);
  }
  // Twelve seeds reach each of the three usable lists, so the draw is not stuck on one slot.
  EXPECT_EQ(chosen, (std::set<std::string>{"AVSEQ02.DAT", "AVSEQ03.DAT", "AVSEQ04.DAT"}));

  // No usable selection: there is no time-out link.
  Load(Build([](Psd& p, const Offsets&) {
    return Offsets{p.selection_list({.id = 1, .selections = {kNone}, .item = 2})};
  }));
  EXPECT_EQ(Walk(kTransDefault), (std::vector<std::string>{"AVSEQ01.DAT", "marker"}));
}

TEST_F(VcdNavigation, NumericSelectionsAndTheKeys) {
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(6);
    o[0] = p.selection_list({.id = 1,
                             .base = 1,
                             .selections = {at[1], at[2], at[3]},
                             .prev = at[4],
                             .ret = at[5],
                             .item = 2});
    o[1] = p.play_list({.id = 2, .items = {3, 4, 5}, .prev = at[0], .ret = at[0]});
    o[2] = p.play_list({.id = 3, .items = {4}});
    o[3] = p.play_list({.id = 4, .items = {5}});
    o[4] = p.play_list({.id = 5, .items = {6}});
    o[5] = p.play_list({.id = 6, .items = {1001}});
    return o;
  }));
  // The steps share one navigator and depend on their order. With base 1 and three selections, 101
  // to 103 are valid; 104 and 100 give the marker and leave list 1 current, so 103 still works and
  // reaches list 4 (track 5, AVSEQ04.DAT). List 4 has no links, hence the markers after it.
  const struct {
    unsigned code;
    const char* expected;
  } steps[] = {
      {4, "AVSEQ01.DAT"}, {104, "marker"}, {100, "marker"}, {103, "AVSEQ04.DAT"}, {3, "marker"},
      {1, "marker"},      {4, "marker"},   {51, "marker"},  {2, "marker"},
  };
  for (const auto& s : steps) EXPECT_EQ(Name(vcd->GetNextPlayItem(s.code)), s.expected) << s.code;
  ASSERT_EQ(vcd->SelectByListId(1) != nullptr, true);
  EXPECT_EQ(Name(vcd->GetNextPlayItem(101)), "AVSEQ02.DAT");
  // Within a play list NEXT and PREV move between its items; at its first item PREV
  // follows the list's link, and RETURN always does.
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransNext)), "AVSEQ03.DAT");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransNext)), "AVSEQ04.DAT");
  // The last item has no NEXT link, so the move is refused and the position stays put: the PREV
  // after it gives AVSEQ03.DAT, the item before the last.
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransNext)), "marker");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransPrev)), "AVSEQ03.DAT");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransPrev)), "AVSEQ02.DAT");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransPrev)), "AVSEQ01.DAT");
  // The previous step followed list 2's PREV link back to list 1, whose own PREV link leads to
  // list 5 and track 6.
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransPrev)), "AVSEQ05.DAT");
  vcd->SelectByListId(1);
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransReturn)), "ITEM0002.DAT");
  EXPECT_EQ(vcd->CanTransit(kTransNext), 0);
  vcd->SelectByListId(1);
  // CanTransit asks without moving. Had this call gone to list 5, the selection 102 asked next
  // would not exist.
  EXPECT_EQ(vcd->CanTransit(kTransPrev), 1);
  EXPECT_EQ(vcd->CanTransit(102), 1);
  EXPECT_EQ(vcd->CanTransit(104), 0);
}

TEST_F(VcdNavigation, ASelectionWaitsForTheEndOfTheItemWhenTheListSaysSo) {
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(2);
    o[0] = p.selection_list({.id = 1, .selections = {at[1]}, .wait_for_end = true, .item = 2});
    o[1] = p.play_list({.id = 2, .items = {3}});
    return o;
  }));
  CPlayItem* item = vcd->GetNextPlayItem(kTransDefault);
  item->Play("MPEGVideo", 0x400);
  // A null pointer, unlike the marker, means the selection was accepted but is held back until the
  // item ends.
  EXPECT_EQ(vcd->GetNextPlayItem(101), nullptr);
  // The fake player does not stop by itself, so the test sets the stopped mode before reporting
  // the end of the item.
  vcd->fake->mode = kMciModeStop;
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransEndOfItem)), "AVSEQ02.DAT");
  // When the item is not playing the selection is carried out at once.
  vcd->SelectByListId(1);
  vcd->fake->mode = kMciModeStop;
  EXPECT_EQ(Name(vcd->GetNextPlayItem(101)), "AVSEQ02.DAT");
}

TEST_F(VcdNavigation, EndListsMissingTargetsAndEmptyLists) {
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(4);
    o[0] = p.play_list({.id = 1, .items = {2}, .prev = 0x0FFF, .next = at[2], .ret = at[3]});
    o[1] = p.play_list({.id = 2, .items = {3}});
    o[2] = p.end_list();
    o[3] = p.play_list({.id = 4, .items = {}});
    return o;
  }));
  EXPECT_EQ(vcd->GetNextPlayItem(kTransNext), nullptr) << "no current list";
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransDefault)), "AVSEQ01.DAT");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransPrev)), "marker") << "an offset that names no list";
  EXPECT_EQ(vcd->CanTransit(kTransNext), 1) << "the end list counts";
  // The link is followed although the target has nothing to play: the result is null, yet list 4
  // becomes current, as the status text shows.
  EXPECT_EQ(vcd->GetNextPlayItem(kTransReturn), nullptr) << "a list with no items";
  EXPECT_EQ(vcd->GetStatusString().substr(0, 12), "[P]     4 of");
  // List 4 has no NEXT link, so the test returns to list 1 to reach the end list.
  vcd->SelectByListId(1);
  EXPECT_EQ(vcd->GetNextPlayItem(kTransNext), nullptr);
  EXPECT_EQ(vcd->GetStatusString(), "No Current List\r\n");
}

TEST_F(VcdNavigation, WithoutAnEndListALinkToOffsetZeroLeadsToTheFirstList) {
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(2);
    o[0] = p.play_list({.id = 1, .items = {2}, .next = at[1]});
    // Offset 0 is a real link to the list at the start of the PSD, not a missing one; a list given
    // no `next` ends in the marker instead.
    o[1] = p.play_list({.id = 2, .items = {3}, .next = 0});
    return o;
  }));
  EXPECT_EQ(Walk(kTransDefault, 5),
            (std::vector<std::string>{"AVSEQ01.DAT", "AVSEQ02.DAT", "AVSEQ01.DAT", "AVSEQ02.DAT",
                                      "AVSEQ01.DAT"}));
}

TEST_F(VcdNavigation, ListsWithoutItemsThatLinkInACircleEndTheWalk) {
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(4);
    o[0] = p.play_list({.id = 1, .items = {2}, .next = at[1]});
    // Lists 2, 3 and 4 have no item and their NEXT links run 2, 3, 4, 2. The search for something
    // playable must notice the circle and answer with the marker rather than run for ever.
    o[1] = p.selection_list({.id = 2, .selections = {at[1]}, .next = at[2]});
    o[2] = p.selection_list({.id = 3, .selections = {at[1]}, .next = at[3]});
    o[3] = p.selection_list({.id = 4, .selections = {at[1]}, .next = at[1]});
    return o;
  }));
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransDefault)), "AVSEQ01.DAT");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransNext)), "marker");
}

TEST_F(VcdNavigation, HotSpotsAndTheMultiDefault) {
  Load(Build([](Psd& p, const Offsets& at) {
    Offsets o(4);
    // The first four areas stay empty; the fifth belongs to selection 1 and the sixth to selection
    // 2. Point (200, 10) lies in the sixth, so a click there leads to list 3 and AVSEQ03.DAT. The
    // default 0xFFFE asks for a choice by playing position.
    o[0] = p.selection_list({.id = 1,
                             .selections = {at[1], at[2], at[3]},
                             .def = 0xFFFE,
                             .item = 2,
                             .extended = true,
                             .areas = {{}, {}, {}, {}, {0, 0, 128, 128}, {128, 0, 255, 128}}});
    o[1] = p.play_list({.id = 2, .items = {3}});
    o[2] = p.play_list({.id = 3, .items = {4}});
    o[3] = p.play_list({.id = 4, .items = {5}});
    return o;
  }));
  vcd->GetNextPlayItem(kTransDefault);
  EXPECT_EQ(vcd->IsOnHotSpot({10, 10}), 1);
  EXPECT_EQ(vcd->IsOnHotSpot({10, 200}), 0);
  POINT outside{10, 200}, second{200, 10};
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransClick, &outside)), "marker");
  EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransClick, &second)), "AVSEQ03.DAT");
  // DEFAULT picks the selection of the entry point the playing position has reached:
  // at 15 s into track 2 the second of its entries (0, 10 and 20 s).
  const struct {
    long position;
    const char* expected;
  } cases[] = {
      {0, "AVSEQ02.DAT"}, {9990, "AVSEQ02.DAT"}, {15000, "AVSEQ03.DAT"}, {25000, "AVSEQ04.DAT"}};
  for (const auto& c : cases) {
    // Each DEFAULT moves to another list, so list 1 is selected again before the next position is
    // tried. 9990 ms is just short of the 10 s entry and still picks the first selection.
    vcd->SelectByListId(1);
    vcd->fake->position = c.position;
    EXPECT_EQ(Name(vcd->GetNextPlayItem(kTransDefault)), c.expected) << c.position;
  }
}

TEST_F(VcdNavigation, TracksFindTheirListsInIdOrderUpToTheFirstGap) {
  Load(Build([](Psd& p, const Offsets&) {
    Offsets o(3);
    // Track 3 is in lists 1 and 2 and the lower id wins. No list has id 3, so the search by track
    // stops there and misses track 6, though list 4 can still be selected by its id.
    o[0] = p.play_list({.id = 1, .items = {2, 3}});
    o[1] = p.play_list({.id = 2, .items = {4, 3, 1001}});
    o[2] = p.play_list({.id = 4, .items = {6}});
    return o;
  }));
  EXPECT_EQ(vcd->GetListIdByTrack(3), 1u);
  EXPECT_EQ(vcd->GetListIdByTrack(4), 2u);
  EXPECT_EQ(vcd->GetListIdByTrack(6), 0u);
  EXPECT_EQ(vcd->ExistListId(4), 1);
  EXPECT_EQ(vcd->ExistListId(3), 0);
  EXPECT_EQ(Name(vcd->SelectByTrack(3)), "AVSEQ02.DAT");
  EXPECT_EQ(Name(vcd->SelectByTrack(6)), "marker");
  EXPECT_EQ(Name(vcd->SelectByListId(3)), "marker");
  EXPECT_EQ(Name(vcd->SelectByListId(4)), "AVSEQ05.DAT");
}

TEST_F(VcdNavigation, AutoPauseResumesTheItemWhenItsTimeRunsOut) {
  Load(Build([](Psd& p, const Offsets&) {
    return Offsets{p.play_list({.id = 1, .items = {2}, .auto_pause = 3})};
  }));
  CPlayItem* item = vcd->GetNextPlayItem(kTransDefault);
  item->Play("MPEGVideo", 0x400);
  item->Pause();
  // Starts the countdown of the list's 3 s: 2500 ms leave 500, and the next 500 resume the player.
  vcd->AutoPauseOccured(1);
  EXPECT_EQ(vcd->ClockDown(2500), 0);
  EXPECT_EQ(vcd->fake->resumes, 0);
  vcd->ClockDown(500);
  EXPECT_EQ(vcd->fake->resumes, 1);
  item->Pause();
  vcd->AutoPauseOccured(1);
  // Passing 0 cancels the countdown, so even 10 s more cause no second resume.
  vcd->AutoPauseOccured(0);
  vcd->ClockDown(10000);
  EXPECT_EQ(vcd->fake->resumes, 1) << "cleared: no later resume";
}

TEST_F(VcdNavigation, MissingItemFilesAreReportedByTheCallThatNeedsThem) {
  // Item 1002 is ITEM0003.DAT. Loading succeeds without it, because the file is looked for when
  // the item is requested.
  std::filesystem::remove(dir / "SEGMENT" / "ITEM0003.DAT");
  Load(Build([](Psd& p, const Offsets&) {
    return Offsets{p.play_list({.id = 1, .items = {1002, 2}})};
  }));
  try {
    vcd->GetNextPlayItem(kTransDefault);
    ADD_FAILURE() << "no 64101";
  } catch (const CVcdCtrlException& e) {
    EXPECT_EQ(e.GetCause(), 64101u);
  }
  EXPECT_EQ(vcd->GetListIdByTrack(2), 1u) << "a missing file does not hide the list's other items";
}

}  // namespace
