// The arithmetic of the edit commands, apart from their windows: the play-mode check before
// an edit, the small steps of the divide and erase points, the target of a move and the
// controls each step of the A-B erase window offers.
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"

namespace deckplayer {

// The deck's play modes that forbid edits while it plays.
enum PlayMode : int { kPlayModeShuffle = 1, kPlayModeProgram = 2 };

// The message that refuses an edit while the deck plays in shuffle or program order, else 0.
UINT EditRefusal(int playState, int playMode);

// The edit points move within -128 .. 127.
inline constexpr int kOffsetMin = -128, kOffsetMax = 127;
// One step of a "-" (delta -1) or "+" (delta 1) button from `offset`; nothing when the
// point is already at its end.
std::optional<int> StepOffset(int offset, int delta);

// The gap of the track list (1-based: the gap before track g, count + 1 after the last)
// that moves track `from` to the place `position` entered in the Move window, so that it
// ends there; a place beyond the last takes the last. Nothing when the track stays where
// it is or the place is below 1.
std::optional<int> MoveGapFor(int from, int position, int trackCount);

// The A-B erase window's steps (1..3): the controls enabled (every other step's are
// disabled), the control that takes the focus (0: the focus stays) and the default button.
struct ABEraseStep {
  std::vector<int> enabled;
  int focus;
  int defaultButton;
};
const ABEraseStep& ABEraseStepControls(int step);
// Every control that belongs to one of the steps.
const std::vector<int>& ABEraseStepsAll();

// Control ids of the edit windows.
enum EditControl : int {
  kMoveContent = 1024,
  kMoveTarget = 1025,
  kDivideSlider = 1013,
  kDivideMinus = 1060,
  kDividePlus = 1061,
  kCombineFirst = 1018,
  kCombineSecond = 1020,
  kCombineResult = 1021,
  kCombineExchange = 1023,
  kABSliderA = 1034,
  kABMinusA = 1035,
  kABPlusA = 1036,
  kABSetA = 1037,
  kABRewind = 1038,
  kABForward = 1039,
  kABNearB = 1040,
  kABMinusB = 1041,
  kABSliderB = 1042,
  kABPlusB = 1043,
  kABGroup1 = 1045,
  kABGroup2 = 1046,
  kABGroup3 = 1047,
  kABStep2Text = 1048,
};

}  // namespace deckplayer
