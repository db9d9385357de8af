/*
 * The calculations behind the edit windows, as functions that keep no state except two constant
 * tables built on first use. A refusal comes back as a message number for the caller to show. A
 * step or move that would change nothing comes back empty, which keeps it apart from a valid
 * result such as offset 0.
 */
#include "EditSteps.h"

#include <algorithm>

#include "EnableRules.h"
#include "MDMessage.h"
#include "platform/controls/dialog.h"

namespace deckplayer {

UINT EditRefusal(int playState, int playMode) {
  if (playState != kStatePlaying) return 0;
  if (playMode == kPlayModeShuffle) return kMsgEditInShuffle;
  if (playMode == kPlayModeProgram) return kMsgEditInProgram;
  return 0;
}

std::optional<int> StepOffset(int offset, int delta) {
  // An offset outside the range is pulled back in: 200 with delta -1 gives 127.
  if (delta < 0 && offset > kOffsetMin) return std::clamp(offset - 1, kOffsetMin, kOffsetMax);
  if (delta > 0 && offset < kOffsetMax) return std::clamp(offset + 1, kOffsetMin, kOffsetMax);
  return std::nullopt;
}

std::optional<int> MoveGapFor(int from, int position, int trackCount) {
  if (from < 1 || from > trackCount || position < 1) return std::nullopt;
  position = std::min(position, trackCount);
  if (position == from) return std::nullopt;
  // The gap counts the track's old place too: moving 2 to 5 needs gap 6, moving 5 to 2 needs gap
  // 2.
  return position > from ? position + 1 : position;
}

const ABEraseStep& ABEraseStepControls(int step) {
  static const ABEraseStep kSteps[3] = {
      {{kABGroup1, kABSliderA, kABMinusA, kABPlusA, kABSetA}, 0, kABSetA},
      {{kABGroup2, kABStep2Text, kABRewind, kABForward, kABNearB}, kABRewind, kABNearB},
      {{kABGroup3, kABSliderB, kABMinusB, kABPlusB, IDOK}, kABSliderB, IDOK},
  };
  return kSteps[std::clamp(step, 1, 3) - 1];
}

const std::vector<int>& ABEraseStepsAll() {
  static const std::vector<int> all = [] {
    std::vector<int> v;
    for (int s = 1; s <= 3; ++s)
      for (int id : ABEraseStepControls(s).enabled) v.push_back(id);
    return v;
  }();
  return all;
}

}  // namespace deckplayer
