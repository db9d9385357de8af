// Recognisers over a Shift-JIS text (byte positions, matches only on character
// boundaries): URLs ("http://" and "https://" runs up to a blank, "<", ">" or a line end),
// mail addresses, telephone numbers, postal codes, texts in 「」 or 『』, and keywords.
#pragma once

#include <string>
#include <string_view>

#include "fmtuner/Data.h"

namespace sjis {
// A lead byte of a double-byte character.
inline bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The length of the character at `at` (a double-byte character cut by the end counts 1).
size_t CharLength(std::string_view text, size_t at);
// The first `needle` at or after `from` that starts on a character boundary; npos when none.
// `from` must be a boundary.
size_t Find(std::string_view text, std::string_view needle, size_t from = 0);
// ASCII letters upper-cased, double-byte characters left whole.
std::string UpperAscii(std::string_view text);
// Equal when upper-cased alike.
bool EqualNoCase(std::string_view a, std::string_view b);
}  // namespace sjis

class CTextPattern {
 public:
  virtual ~CTextPattern() = default;

  void SetText(const SjisString& text);
  const SjisString& GetText() const { return m_strText; }

  SjisString FirstUrl();
  SjisString NextUrl();
  int GetUrlStart() const { return m_nUrlStart; }
  SjisString FirstMail();
  SjisString NextMail();
  int GetMailStart() const { return m_nMailStart; }
  bool HasPhoneNumber() const;
  bool HasPostalCode() const;
  bool HasCornerBracketText() const;
  bool HasDoubleCornerBracketText() const;
  bool Contains(const SjisString& keyword) const;

  // Whether a URL may be handed to the opener: "http://" or "https://" first, no control
  // character, blank or quote.
  static bool IsOpenableUrl(std::string_view url);

 private:
  SjisString UrlFrom(size_t from);
  SjisString MailFrom(size_t from);

  int m_nNextMail = 0;
  int m_nMailStart = -1;
  int m_nUrlStart = -1;
  SjisString m_strText;
};
