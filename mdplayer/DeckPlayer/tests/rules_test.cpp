// When the main window's commands are allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "EditSteps.h"
#include "EnableRules.h"
#include "MDMessage.h"
#include "platform/controls/dialog.h"

namespace {

using namespace deckplayer;

// A ready deck: powered, a writable disc of three tracks, stopped, one row selected.
DeckFacts Ready() {
  DeckFacts f;
  f.mode = kModeReady;
  f.powerOn = true;
  f.disc = true;
  f.writable = true;
  f.playState = kStateStopped;
  f.trackCount = 3;
  f.selected = 1;
  return f;
}

TEST(EnableRules, TheCommandsByModeAndDeck) {
  struct Case {
    const char* what;
    Command command;
    DeckFacts facts;
    bool allowed;
  };
  auto with = [](auto change) {
    DeckFacts f = Ready();
    change(f);
    return f;
  };
  const Case cases[] = {
      {"play when ready", Command::kPlayMenu, Ready(), true},
      {"play while playing", Command::kPlayMenu,
       with([](DeckFacts& f) { f.playState = kStatePlaying; }), false},
      {"play from record pause without tracks", Command::kPlayMenu, with([](DeckFacts& f) {
         f.playState = kStateRecordingPaused;
         f.trackCount = 0;
       }),
       true},
      {"play while starting", Command::kPlayButton,
       with([](DeckFacts& f) { f.mode = kModeStarting; }), false},
      {"play without power", Command::kPlayButton, with([](DeckFacts& f) { f.powerOn = false; }),
       false},
      {"stop in the dubbing list", Command::kStop, with([](DeckFacts& f) {
         f.mode = kModeDubbingList;
         f.powerOn = false;
       }),
       true},
      {"eject while recording", Command::kEject,
       with([](DeckFacts& f) { f.playState = kStateRecording; }), false},
      {"eject again while ejecting", Command::kEject, with([](DeckFacts& f) {
         f.mode = kModeEjecting;
         f.disc = false;
       }),
       true},
      {"next while recording", Command::kNextPrevious,
       with([](DeckFacts& f) { f.playState = kStateRecording; }), false},
      {"search when stopped", Command::kSearch, Ready(), false},
      {"search while paused", Command::kSearch,
       with([](DeckFacts& f) { f.playState = kStatePaused; }), true},
      {"search at point A", Command::kSearch, with([](DeckFacts& f) { f.mode = kModeABPointA; }),
       true},
      {"record a protected disc", Command::kRecordButton,
       with([](DeckFacts& f) { f.writable = false; }), false},
      {"record menu while playing", Command::kRecordMenu,
       with([](DeckFacts& f) { f.playState = kStatePlaying; }), false},
      {"move one of three", Command::kMove, Ready(), true},
      {"move with two selected", Command::kMove, with([](DeckFacts& f) { f.selected = 2; }), false},
      {"move on a one-track disc", Command::kMove, with([](DeckFacts& f) { f.trackCount = 1; }),
       false},
      {"combine two", Command::kCombine, with([](DeckFacts& f) { f.selected = 2; }), true},
      {"divide while playing", Command::kDivide,
       with([](DeckFacts& f) { f.playState = kStatePlaying; }), true},
      {"divide when stopped", Command::kDivide, Ready(), false},
      {"erase queued rows", Command::kErase, with([](DeckFacts& f) { f.mode = kModeDubbingList; }),
       true},
      {"start dubbing when ready", Command::kStartDubbing, Ready(), false},
      {"end dubbing while dubbing", Command::kEndDubbing,
       with([](DeckFacts& f) { f.mode = kModeDubbing; }), true},
      {"power while ejecting", Command::kPower, with([](DeckFacts& f) { f.mode = kModeEjecting; }),
       true},
      {"power while writing the name", Command::kPower,
       with([](DeckFacts& f) { f.mode = kModeWritingDiscName; }), false},
      {"label print without the tool", Command::kLabelPrint, Ready(), false},
      {"label print with the tool", Command::kLabelPrint,
       with([](DeckFacts& f) { f.labelTool = true; }), true},
      {"title set while dubbing", Command::kTitleSet,
       with([](DeckFacts& f) { f.mode = kModeDubbing; }), false},
      {"title set in the list, second set only", Command::kTitleSet, with([](DeckFacts& f) {
         f.mode = kModeDubbingList;
         f.copyTextSector1 = false;
       }),
       false},
      {"title set without the second set", Command::kTitleSet,
       with([](DeckFacts& f) { f.sector4 = false; }), false},
      {"update with an unknown state", Command::kUpdateInformation,
       with([](DeckFacts& f) { f.playState = -1; }), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAllowed(c.command, c.facts), c.allowed) << c.what;
}

// Edits are refused while the deck plays in shuffle or program order, with the message
// that names the order; a paused or stopped deck, or a normal play, takes them.
TEST(EditSteps, ThePlayModeCheckBeforeAnEdit) {
  struct Case {
    int playState, playMode;
    UINT refusal;
  };
  const Case cases[] = {
      {kStatePlaying, kPlayModeShuffle, kMsgEditInShuffle},
      {kStatePlaying, kPlayModeProgram, kMsgEditInProgram},
      {kStatePlaying, 0, 0},
      {kStatePaused, kPlayModeShuffle, 0},
      {kStateStopped, kPlayModeProgram, 0},
      {-1, kPlayModeShuffle, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditRefusal(c.playState, c.playMode), c.refusal)
        << "state " << c.playState << ", mode " << c.playMode;
}

TEST(EditSteps, TheSmallStepsStayWithinTheirRange) {
  struct Case {
    int offset, delta;
    std::optional<int> next;
  };
  const Case cases[] = {
      {0, -1, -1},
      {0, 1, 1},
      {-127, -1, -128},
      {-128, -1, std::nullopt},
      {126, 1, 127},
      {127, 1, std::nullopt},
      {-128, 1, -127},
      {127, -1, 126},
      // A value from outside (a slider at its end) comes back into the range.
      {-200, 1, -128},
      {200, -1, 127},
      {5, 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepOffset(c.offset, c.delta), c.next) << c.offset << " by " << c.delta;
}

// The Move window names the place the track ends at; the list's gap that puts it there.
TEST(EditSteps, AMoveEndsWhereTheWindowSays) {
  struct Case {
    int from, position, count;
    std::optional<int> gap;
  };
  const Case cases[] = {
      {1, 3, 3, 4},              // the first to the end: the gap after the last
      {3, 1, 3, 1},              // the last to the front
      {1, 2, 3, 3},              // one place down
      {2, 1, 3, 1},              // one place up
      {2, 2, 3, std::nullopt},   // where it is
      {1, 0, 3, std::nullopt},   // no place
      {1, -4, 3, std::nullopt},  // no place
      {1, 9, 3, 4},              // beyond the last: to the end
      {3, 9, 3, std::nullopt},   // the last beyond the last: it stays
      {4, 1, 3, std::nullopt},   // no such track
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoveGapFor(c.from, c.position, c.count), c.gap)
        << c.from << " to " << c.position << " of " << c.count;
}

// Each step of the A-B erase window offers its own controls only, and every control
// belongs to exactly one step.
TEST(EditSteps, TheABEraseStepsOfferTheirOwnControls) {
  EXPECT_EQ(ABEraseStepControls(1).defaultButton, kABSetA);
  EXPECT_EQ(ABEraseStepControls(1).focus, 0);
  EXPECT_EQ(ABEraseStepControls(2).defaultButton, kABNearB);
  EXPECT_EQ(ABEraseStepControls(2).focus, kABRewind);
  EXPECT_EQ(ABEraseStepControls(3).defaultButton, IDOK);
  EXPECT_EQ(ABEraseStepControls(3).focus, kABSliderB);
  std::vector<int> all = ABEraseStepsAll();
  EXPECT_EQ(all.size(), 15u);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a control in two steps";
  for (int step = 1; step <= 3; ++step) {
    const ABEraseStep& s = ABEraseStepControls(step);
    EXPECT_NE(std::find(s.enabled.begin(), s.enabled.end(), s.defaultButton), s.enabled.end())
        << "step " << step << "'s default button is disabled";
  }
}

// The icon beside each row: the current one's follows the deck (blinking while it plays,
// pauses or records); the others say whether they are the disc's or queued.
TEST(EnableRules, TheTrackStateIconOfEachRow) {
  struct Case {
    const char* what;
    int row, current, mode, discTracks, playState;
    bool blink;
    int icon;
  };
  const Case cases[] = {
      {"a disc track", 0, 2, kModeReady, 3, kStatePlaying, true, kIconTrack},
      {"the current one stopped", 1, 2, kModeReady, 3, kStateStopped, true, kIconStopped},
      {"playing, lit", 1, 2, kModeReady, 3, kStatePlaying, true, kIconPlaying},
      {"playing, dim", 1, 2, kModeReady, 3, kStatePlaying, false, kIconPlayingDim},
      {"paused, dim", 1, 2, kModeReady, 3, kStatePaused, false, kIconPausedDim},
      {"recording, lit", 1, 2, kModeReady, 3, kStateRecording, true, kIconRecording},
      {"recording paused", 1, 2, kModeReady, 3, kStateRecordingPaused, false, kIconRecording},
      {"a state not known", 1, 2, kModeReady, 3, -1, true, -1},
      {"an odd state", 1, 2, kModeReady, 3, 9, true, kIconTrack},
      {"no current track", 0, -1, kModeReady, 3, kStatePlaying, true, kIconTrack},
      {"a queued row", 4, 2, kModeDubbingList, 3, kStateStopped, true, kIconRecording},
      {"a disc track while dubbing", 0, 4, kModeDubbing, 3, kStateRecording, true, kIconOther},
      {"a row beyond the disc", 3, 2, kModeReady, 3, kStateStopped, true, kIconOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrackIconOf(c.row, c.current, c.mode, c.discTracks, c.playState, c.blink), c.icon)
        << c.what;
}

}  // namespace
