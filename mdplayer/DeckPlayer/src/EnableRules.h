// When each command of the main window is allowed: from the window's mode and what the
// deck reports at the moment of the test.
#pragma once

namespace deckplayer {

// The main window's modes.
enum DialogMode : int {
  kModeStarting = 0,
  kModeReady = 1,
  kModeDubbingList = 2,
  kModeDubbing = 3,
  kModeDividing = 4,
  kModeABErasing = 5,
  kModeCombining = 6,
  kModeStoppingDubbing = 7,
  kModeEjecting = 8,
  kModeABPointA = 9,
  kModeWritingDiscName = 10,
};

// The deck's play states.
enum PlayState : int {
  kStateStopped = 0,
  kStatePlaying = 1,
  kStatePaused = 2,
  kStateRecording = 4,
  kStateRecordingPaused = 5,
};

struct DeckFacts {
  int mode = kModeStarting;
  bool powerOn = false;
  bool disc = false;
  bool writable = false;
  int playState = -1;  // -1: cannot be read
  int trackCount = 0;
  int selected = 0;  // rows selected in the track list
  bool labelTool = false;
  bool sector4 = true;
  bool copyTextSector1 = true;
};

enum class Command {
  kPower,
  kEject,
  kStop,
  kPlayButton,
  kPlayMenu,
  kPauseMenu,
  kNextPrevious,
  kSearch,
  kRecordButton,
  kRecordMenu,
  kErase,
  kDivide,
  kCombine,
  kMove,
  kEraseAll,
  kStartDubbing,
  kEndDubbing,
  kLabelPrint,
  kUpdateInformation,
  kTitleSet,
  kTrackList,
  kDiscNameEdit,
  kContextPlay,
};

bool IsAllowed(Command command, const DeckFacts& f);

}  // namespace deckplayer
