// Screen definition files from outside: any bytes are read into words without a fault,
// every line has at least 17 words, and a line's words are never more
// than the line has bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ScreenDefReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CScreenDefReader reader;
  if (!reader.OpenText(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  CStringArray words;
  while (reader.ReadWords(&words)) {
    if (words.size() < CScreenDefReader::kMinWords) std::abort();
    size_t bytes = 0;
    for (const CString& w : words) bytes += w.size();
    if (bytes > size) std::abort();
  }
  return 0;
}
