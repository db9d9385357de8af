// What a user may type into the objective search, taken the whole way into a catalogue
// filter: the escaping, the LIKE pattern and the Jet translation. Every filter translates
// to one statement (never an error, never a second statement), every pattern is a
// well-formed Jet pattern that matches the plain text it was made from when no wildcard
// was typed, and the creator test takes any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../src/rows.h"
#include "platform/dao/jetsql.h"

namespace {

// The pattern as LIKE receives it: the quotes doubled for the literal made single again.
std::string Literal(const CString& quoted) {
  std::string out;
  for (size_t i = 0; i < quoted.size(); ++i) {
    out += quoted[i];
    if (quoted[i] == '\'' && i + 1 < quoted.size() && quoted[i + 1] == '\'') ++i;
  }
  return out;
}

void MustTranslate(const CString& filter) {
  if (filter.IsEmpty()) return;
  try {
    platform::dao::translate_jet(filter.c_str(), platform::dao::JetContext::kExpression);
  } catch (...) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // name | memo, and the combo index from the first byte
  const int kind = size ? data[0] % 9 : 0;
  const size_t bar = bytes.find('\x01');
  const CString name(bytes.substr(0, bar));
  const CString memo(bar == std::string_view::npos ? std::string_view() : bytes.substr(bar + 1));

  MustTranslate(seekpane::PackageSearchFilter(name, kind % 3, memo));
  MustTranslate(seekpane::ContentsSearchFilter(name, kind, memo));
  MustTranslate(seekpane::ArtistSearchFilter(name));
  MustTranslate(seekpane::ArtistSearchFilter(memo));

  const CString pattern = seekpane::MakeLikePattern(name);
  if (!pattern.IsEmpty()) {
    const std::string like = Literal(pattern);
    if (platform::dao::jet_like(like, "x") < 0) std::abort();
    // Plain ASCII typed without a wildcard finds itself (other texts are folded first:
    // full-width forms to their single-byte ones, "|" to the full-width bar).
    bool plain = !seekpane::HasTypedWildcard(name);
    for (char c : name) plain = plain && c >= 0x20 && c < 0x7F && c != '|';
    if (plain && platform::dao::jet_like(like, name.c_str()) != 1) std::abort();
  }
  seekpane::CreatorContains(name, memo);
  return 0;
}
