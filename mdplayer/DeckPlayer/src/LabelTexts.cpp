/*
 * Builds three parallel texts, one line per track numbered from 1, and gives up the whole result
 * at the first negative length.
 */
#include "LabelTexts.h"

namespace deckplayer {

std::optional<LabelTexts> MakeLabelTexts(const std::vector<LabelTrack>& tracks) {
  LabelTexts out;
  int number = 0;
  for (const LabelTrack& t : tracks) {
    if (t.minutes < 0 || t.seconds < 0) return std::nullopt;
    out.orders += std::to_string(++number) + "\n";
    out.titles += t.title + "\n";
    out.lengths += std::to_string(t.minutes) + "'" + std::to_string(t.seconds) + "\"\n";
  }
  return out;
}

}  // namespace deckplayer
