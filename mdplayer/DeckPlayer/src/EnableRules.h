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

// The track-state icons of the list's rows (images of the list's image list).
enum TrackIcon : int {
  kIconTrack = 0,
  kIconStopped = 1,
  kIconPlaying = 2,
  kIconPlayingDim = 3,
  kIconPaused = 4,
  kIconPausedDim = 5,
  kIconRecording = 6,
  kIconRecordingDim = 7,
  kIconOther = 8,  // a disc track while dubbing, a row beyond the disc's otherwise
};
// The icon of row `row` (0-based) when track `currentTrack` (1-based, -1: none) is the
// deck's: the current row's by the play state (blinking while playing, paused or
// recording), a disc track's, a row queued for dubbing. -1: leave the icon as it is (a play state
// that cannot be read).
int TrackIconOf(int row, int currentTrack, int mode, int discTracks, int playState, bool blink);

}  // namespace deckplayer
