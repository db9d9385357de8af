// The CD-Text decoder over any packs, under each language, and every text read out.
#include <cstddef>
#include <cstdint>

#include "identify/CDTextReader.h"
#include "platform/locale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (WORD language : {LANG_ENGLISH, LANG_JAPANESE, LANG_KOREAN}) {
    CCDTextReader reader;
    reader.Decode(data, size, language);
    char buffer[129];
    for (int t = 0; t < 100; ++t) {
      reader.GetTitle(t, buffer, sizeof buffer);
      cdtext_to_utf8(buffer, reader.GetCharacterCode());
      reader.GetPerformer(t, buffer, 7);
    }
  }
  return 0;
}
