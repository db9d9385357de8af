// The texts a disc's label is printed from: per track its number, its title and its
// length, each line ended by a new line, as the label maker takes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace deckplayer {

struct LabelTrack {
  std::string title;
  int minutes = -1, seconds = -1;  // -1: the length could not be read
};

struct LabelTexts {
  std::string orders, titles, lengths;
};

// Nothing when any track's length is not known (then nothing is printed). Lengths read
// 3'5" (minutes, an apostrophe, seconds, a double quote; no leading zeros).
std::optional<LabelTexts> MakeLabelTexts(const std::vector<LabelTrack>& tracks);

}  // namespace deckplayer
