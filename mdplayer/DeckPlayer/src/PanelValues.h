// What the display panels and the progress window show, worked out apart from their
// painting: the time text, the parts of the disc usage bar and the progress percentage.
#pragma once

#include <string>

namespace deckplayer {

// " 000:05", "-000:05" (remaining), or "---:--" when there is no time or it is negative.
std::string TimeText(bool known, int minutes, int seconds, bool remaining);

// The usage bar's used and queued parts, as right edges within a bar `width` pixels wide
// (the queued part from `usedRight` to `queuedRight`); 0 for a part not shown.
struct UsageBarParts {
  int usedRight = 0;
  int queuedRight = 0;
};
// Total and used times in seconds (negative: unknown); queued seconds (negative: unknown).
UsageBarParts UsageBar(int width, int totalSeconds, int usedSeconds, int queuedSeconds);

// The progress window's percentage text for `position` of lower..upper: "100%" at the top,
// else the percentage modulo 100 (150 of 0..100 shows "50%").
std::string ProgressText(int position, int lower, int upper);

}  // namespace deckplayer
