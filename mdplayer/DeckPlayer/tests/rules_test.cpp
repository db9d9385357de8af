// When the main window's commands are allowed.
#include <gtest/gtest.h>

#include "EnableRules.h"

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

}  // namespace
