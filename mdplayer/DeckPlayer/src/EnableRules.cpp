/*
 * Answers two questions for the main window from values passed in: whether a command may run, and
 * which icon a row shows. Neither function reads the deck or keeps state, so an answer is only as
 * fresh as the facts given. IsAllowed first derives a few combined conditions and then tests one
 * rule per command; a command without a case is refused.
 */
#include "EnableRules.h"

namespace deckplayer {

bool IsAllowed(Command command, const DeckFacts& f) {
  const bool ready = f.mode == kModeReady;
  const bool dubbing = f.mode == kModeDubbingList || f.mode == kModeDubbing;
  const bool recording = f.playState == kStateRecording;
  // Most deck commands need all three. Rules that use only ready do not look at power or disc
  // themselves.
  const bool live = ready && f.powerOn && f.disc;
  switch (command) {
    case Command::kPower: return ready || f.mode == kModeEjecting;
    case Command::kEject: return f.mode == kModeEjecting || (ready && !recording && f.disc);
    case Command::kStop: return dubbing || live;
    case Command::kPlayButton: return live;
    case Command::kPlayMenu:
      // A paused recording can be resumed on a disc with no tracks; otherwise there must be
      // something to play.
      return live && (f.playState == kStateRecordingPaused ||
                      (f.trackCount >= 1 && f.playState != kStatePlaying && !recording));
    case Command::kPauseMenu:
      return live && (f.playState == kStateRecordingPaused || f.trackCount >= 1);
    case Command::kNextPrevious:
      return live && f.trackCount >= 1 &&
             (f.playState == kStateStopped || f.playState == kStatePlaying ||
              f.playState == kStatePaused);
    case Command::kSearch:
      // While point A is being set, searching is allowed whatever the play state.
      return f.mode == kModeABPointA ||
             (ready && (f.playState == kStatePlaying || f.playState == kStatePaused));
    case Command::kRecordButton: return dubbing || (live && f.writable);
    case Command::kRecordMenu:
      return dubbing ||
             (live && f.writable && (f.playState == kStateStopped || f.playState == kStatePaused));
    case Command::kErase:
      return (ready || f.mode == kModeDubbingList) && !recording && f.writable && f.selected >= 1;
    case Command::kDivide: return ready && f.writable && f.playState == kStatePlaying;
    case Command::kCombine: return ready && f.writable && f.selected == 2;
    case Command::kMove:
      return ready && !recording && f.writable && f.trackCount >= 2 && f.selected == 1;
    case Command::kEraseAll: return live && !recording && f.writable;
    case Command::kStartDubbing: return f.mode == kModeDubbingList;
    case Command::kEndDubbing: return dubbing;
    case Command::kLabelPrint: return f.labelTool && live && f.trackCount >= 1;
    case Command::kUpdateInformation:
      // A state that cannot be read (-1) passes too, so the information can still be refreshed
      // then.
      return live && (f.playState == kStateStopped || f.playState == -1);
    case Command::kTitleSet:
      // The sector 1 flag matters only in the dubbing list; in the other modes sector4 and the
      // mode decide.
      return f.sector4 && !(f.mode == kModeDubbingList && !f.copyTextSector1) &&
             f.mode != kModeStarting && f.mode != kModeDubbing && f.mode != kModeStoppingDubbing &&
             f.mode != kModeWritingDiscName;
    case Command::kTrackList: return f.powerOn && f.disc;
    case Command::kDiscNameEdit: return live && f.writable;
    case Command::kContextPlay: return ready && !recording && f.selected >= 1;
  }
  return false;
}

int TrackIconOf(int row, int currentTrack, int mode, int discTracks, int playState, bool blink) {
  // Rows count from 0 and tracks from 1: track 3 is row 2. With -1 the comparison is against -2,
  // which matches no row.
  if (row != currentTrack - 1) {
    const bool dubbing = mode == kModeDubbingList || mode == kModeDubbing;
    // Queued contents follow the disc's own: with 5 disc tracks, rows 0 to 4 get kIconOther and
    // row 5 onwards the recording icon.
    if (dubbing && row >= discTracks) return kIconRecording;
    if (!dubbing && row < discTracks) return kIconTrack;
    return kIconOther;
  }
  switch (playState) {
    case -1: return -1;
    case kStateStopped: return kIconStopped;
    case kStatePlaying:
    // State 6 has no name in PlayState; it is shown like playing.
    case 6: return blink ? kIconPlaying : kIconPlayingDim;
    case kStatePaused: return blink ? kIconPaused : kIconPausedDim;
    case kStateRecording: return blink ? kIconRecording : kIconRecordingDim;
    case kStateRecordingPaused: return kIconRecording;
    default: return kIconTrack;
  }
}

}  // namespace deckplayer
