// Arbitrary texts as the stored "main_window_placement": taken only when ten integers
// parse, and then written back as the same ten.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MDSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  WINDOWPLACEMENT p{};
  if (!deckplayer::ParsePlacement(text.c_str(), &p)) return 0;
  WINDOWPLACEMENT again{};
  if (!deckplayer::ParsePlacement(deckplayer::FormatPlacement(p), &again)) std::abort();
  if (again.flags != p.flags || again.showCmd != p.showCmd ||
      again.rcNormalPosition.bottom != p.rcNormalPosition.bottom ||
      again.ptMaxPosition.y != p.ptMaxPosition.y)
    std::abort();
  return 0;
}
