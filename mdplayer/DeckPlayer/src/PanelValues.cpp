/*
 * Works out display values from plain numbers, with no state kept between calls. Unknown or
 * impossible input leads to a placeholder text or a part of width 0 instead of an error.
 */
#include "PanelValues.h"

#include <cstdio>

namespace deckplayer {

std::string TimeText(bool known, int minutes, int seconds, bool remaining) {
  if (!known || minutes < 0 || seconds < 0) return "---:--";
  char text[32];
  // The blank in front holds the place of the minus sign, so the digits do not shift between the
  // modes. Minutes above 999 widen the text, which still fits the buffer.
  std::snprintf(text, sizeof text, remaining ? "-%03d:%02d" : " %03d:%02d", minutes, seconds);
  return text;
}

UsageBarParts UsageBar(int width, int total, int used, int queued) {
  UsageBarParts parts;
  if (width <= 0 || total <= 0) return parts;
  // A used time that is unknown or above the total leaves usedRight at 0, and the queued part then
  // starts at the left edge.
  if (used >= 0 && used <= total)
    parts.usedRight = static_cast<int>(static_cast<long long>(width) * used / total);
  if (queued > 0) {
    // The product is taken in 64 bits before dividing. For width 300, total 3600, used 900 and
    // queued 1800 the used part ends at 75, and the queued part is 150 long and ends at 225.
    const long long length = static_cast<long long>(width) * queued / total;
    const long long right = parts.usedRight + length;
    // More queued than fits is cut off at the bar's right edge.
    parts.queuedRight = static_cast<int>(right > width ? width : right);
  }
  return parts;
}

std::string ProgressText(int position, int lower, int upper) {
  // An empty or reversed range would otherwise divide by zero or by a negative number.
  if (upper <= lower) return "0%";
  int p = static_cast<int>(static_cast<long long>(position - lower) * 100 / (upper - lower));
  // 100 is spared from the modulo, which would show it as "0%"; 200 does become "0%".
  if (p != 100) p %= 100;
  return std::to_string(p) + "%";
}

}  // namespace deckplayer
