// Catalogue helpers shared by the library browser, the search window and the catalogue
// object model.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

class CCatalogAid {
 public:
  CCatalogAid() = default;
  virtual ~CCatalogAid() = default;

  // Prepares search text for a Jet LIKE pattern between apostrophes: the characters of
  // the bracket set ("SQLWildcardChar", default "#![", or `wildcards` when given) are
  // bracketed, the user's own * and ? (also full-width) stay wildcards, apostrophes are
  // doubled and "|" becomes the full-width bar. FALSE (text unchanged) when the text
  // holds "|" and "SQLNotConv7C" is nonzero.
  static BOOL ConvSearchStr(CString& text, const char* wildcards = nullptr);

  // Prepares a name for an equality test between apostrophes: apostrophes doubled,
  // "|" replaced by the full-width bar.
  static void ConvNameStr(CString& text);
};
