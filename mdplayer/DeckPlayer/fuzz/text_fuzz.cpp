// Arbitrary bytes through both disc title conversions, with the Japanese tables and with
// tables that are not whole: nothing is read outside the text or a table, the single-byte
// form is one byte per character, and the double-byte form never grows past two bytes a
// byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DeckPlayerStrings.h"
#include "DiscTextConverter.h"
#include "platform/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const deckplayer::CDiscTextConverter japanese = [] {
    deckplayer::RegisterResources();
    platform::res::set_program_module(deckplayer::kResourceModule);
    platform::res::set_language(LANGID_JAPANESE);
    return deckplayer::CDiscTextConverter();
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The first bytes also serve as broken tables of odd and short lengths.
  const deckplayer::CDiscTextConverter broken(text.substr(0, size % 7), text.substr(0, size % 5));
  for (const auto* c : {&japanese, &broken}) {
    std::string ascii, wide;
    if (!c->ToDiscAscii(text, &ascii) || !c->ToDiscWide(text, &wide)) std::abort();
    if (ascii.size() > size || wide.size() > 2 * size) std::abort();
  }
  return 0;
}
