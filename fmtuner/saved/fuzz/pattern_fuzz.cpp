// The recognisers over arbitrary Shift-JIS bytes: every position they answer lies inside
// the text and the walks end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fmtuner/PageSearch.h"
#include "fmtuner/TextPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CTextPattern t;
  t.SetText(text);
  // The count is shared and not reset, so the higher limit of the second loop leaves at least
  // 10000 steps for mail addresses.
  int n = 0;
  for (SjisString u = t.FirstUrl(); !u.empty() && n < 10000; u = t.NextUrl(), ++n)
    if (t.GetUrlStart() < 0 || static_cast<size_t>(t.GetUrlStart()) + u.size() > size) std::abort();
  for (SjisString m = t.FirstMail(); !m.empty() && n < 20000; m = t.NextMail(), ++n)
    if (t.GetMailStart() < 0 || static_cast<size_t>(t.GetMailStart()) + m.size() > size)
      std::abort();
  // The answers are not checked; these calls only have to return on any bytes.
  t.HasPhoneNumber();
  t.HasPostalCode();
  t.HasCornerBracketText();
  t.HasDoubleCornerBracketText();
  for (const SjisString& k : pagesearch::SplitKeywords(text))
    if (k.empty() || !t.Contains(k)) std::abort();
  // Moving past both bytes of "ab" makes start grow with each match, so the loop ends when none is
  // left.
  for (int start = 0, found; (found = pagesearch::FindNext(text, "ab", start)) >= 0;)
    start = found + 2;
  return 0;
}
