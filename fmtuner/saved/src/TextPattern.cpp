/*
 * Looks for URLs, mail addresses, phone numbers, postal codes and bracketed text in a Shift-JIS
 * string. Searches move by whole characters, so the second byte of a double-byte character is not
 * taken for an ASCII one. CTextPattern holds the text and the place of its last URL and mail
 * match: SetText resets these, the First methods start a search and the Next methods continue from
 * it. The Has methods keep no state.
 */
#include "fmtuner/TextPattern.h"

#include <array>

#include "platform/text.h"

namespace sjis {

// A lead byte that is the last byte of the text counts as 1, so a truncated character cannot carry
// a loop past the end.
size_t CharLength(std::string_view text, size_t at) {
  if (at + 1 < text.size() && IsLead(static_cast<unsigned char>(text[at]))) return 2;
  return 1;
}

// `from` must lie on a character boundary. Stepping by character matters because trail bytes
// overlap ASCII: the katakana ソ is 83 5C, and a search for a backslash must not stop at its second
// byte.
size_t Find(std::string_view text, std::string_view needle, size_t from) {
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  for (size_t at = from; at + needle.size() <= text.size(); at += CharLength(text, at))
    if (text.compare(at, needle.size(), needle) == 0) return at;
  return std::string_view::npos;
}

// Trail bytes in the range of a to z are left alone. The length does not change, so offsets found
// in the result also hold for the input.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (size_t at = 0; at < out.size();) {
    const size_t n = CharLength(out, at);
    if (n == 1 && out[at] >= 'a' && out[at] <= 'z') out[at] = static_cast<char>(out[at] - 32);
    at += n;
  }
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return UpperAscii(a) == UpperAscii(b); }

}  // namespace sjis

namespace {

std::string Sjis(const char* utf8) { return platform::text::utf8_to_cp932(utf8); }

struct Words {
  std::string ideographic_space = Sjis("　");
  // The longer 電話番号 stands before 電話. If 電話 matched first, the digits would be looked for at 番号
  // and the number missed.
  std::array<std::string, 3> phone = {"TEL", Sjis("電話番号"), Sjis("電話")};
  std::array<std::string, 2> postal = {Sjis("〒"), Sjis("郵便番号")};
  std::string fw_digits = Sjis("０１２３４５６７８９");
  std::string dashes = Sjis("-ｰー－");
  std::string openers = Sjis("-ｰー－(（");
  std::string closers = Sjis("-ｰー－)）");
  std::string open1 = Sjis("「"), close1 = Sjis("」"), open2 = Sjis("『"), close2 = Sjis("』");
};
const Words& W() {
  static const Words words;
  return words;
}

bool IsSeparator(char c) { return c == ' ' || c == '<' || c == '>' || c == '\r' || c == '\n'; }
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The character at `at` is one of the characters of `set` (a Shift-JIS string).
bool InSet(std::string_view text, size_t at, std::string_view set) {
  const size_t n = sjis::CharLength(text, at);
  for (size_t i = 0; i < set.size(); i += sjis::CharLength(set, i))
    if (sjis::CharLength(set, i) == n && text.compare(at, n, set.substr(i, n)) == 0) return true;
  return false;
}

size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size() && IsAsciiSpace(text[at])) ++at;
  return at;
}

// The bytes of the run of characters of `set` at `at`.
size_t Run(std::string_view text, size_t at, std::string_view set) {
  // Counts bytes, not characters: three full-width digits give 6.
  size_t end = at;
  while (end < text.size() && InSet(text, end, set)) end += sjis::CharLength(text, end);
  return end - at;
}

size_t AsciiDigits(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// A run of ASCII digits, or when there is none a run of full-width digits: its bytes and
// its count of digits.
std::pair<size_t, size_t> Digits(std::string_view text, size_t at) {
  if (const size_t n = AsciiDigits(text, at)) return {n, n};
  const size_t bytes = Run(text, at, W().fw_digits);
  return {bytes, bytes / 2};
}

// The run from `at` up to the next item separator or the end.
size_t RunEnd(std::string_view text, size_t at) {
  while (at < text.size() && !IsSeparator(text[at])) at += sjis::CharLength(text, at);
  return std::min(at, text.size());
}

// The start of the item run holding `at`, back to the previous separator.
size_t RunStart(std::string_view text, size_t at) {
  // Scans forward from the beginning, because going backwards in Shift-JIS one cannot tell a trail
  // byte from a single-byte character.
  size_t start = 0;
  for (size_t i = 0; i < at; i += sjis::CharLength(text, i))
    if (IsSeparator(text[i])) start = i + 1;
  return start;
}

}  // namespace

void CTextPattern::SetText(const SjisString& text) {
  m_strText = text;
  m_nNextMail = 0;
  m_nMailStart = -1;
  m_nUrlStart = -1;
}

// The scheme must be in lower case. Control characters, quotes and blanks are refused, while bytes
// from 0x80 up pass.
bool CTextPattern::IsOpenableUrl(std::string_view url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  for (const char c : url) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '"' || c == '\'' || c == ' ') return false;
  }
  return true;
}

SjisString CTextPattern::UrlFrom(size_t from) {
  const std::string_view text = m_strText;
  for (size_t at = sjis::Find(text, "http", from); at != std::string_view::npos;
       at = sjis::Find(text, "http", at + 4)) {
    const std::string_view rest = text.substr(at);
    if (rest.rfind("http://", 0) != 0 && rest.rfind("https://", 0) != 0) continue;
    m_nUrlStart = static_cast<int>(at);
    return SjisString(text.substr(at, RunEnd(text, at) - at));
  }
  return {};
}

SjisString CTextPattern::FirstUrl() { return UrlFrom(0); }

SjisString CTextPattern::NextUrl() {
  if (m_nUrlStart < 0) return {};
  // On past the scheme of the previous one (a URL in another's query is found too).
  size_t from = static_cast<size_t>(m_nUrlStart) + 6;
  if (from > m_strText.size()) return {};
  // Back onto a character boundary.
  size_t boundary = 0;
  while (boundary < from) boundary += sjis::CharLength(m_strText, boundary);
  return UrlFrom(boundary);
}

SjisString CTextPattern::MailFrom(size_t from) {
  const std::string_view text = m_strText;
  for (size_t at = sjis::Find(text, "@", from); at != std::string_view::npos;
       at = sjis::Find(text, "@", at + 1)) {
    const size_t start = RunStart(text, at);
    const size_t end = RunEnd(text, at);
    const std::string_view domain = text.substr(at, end - at);
    // Needs something before the @ and a dot somewhere after it, so a@b is passed over.
    if (start < at && domain.size() > 1 && sjis::Find(domain, ".", 1) != std::string_view::npos) {
      m_nMailStart = static_cast<int>(start);
      m_nNextMail = static_cast<int>(at + 1);
      return SjisString(text.substr(start, end - start));
    }
  }
  return {};
}

SjisString CTextPattern::FirstMail() {
  m_nNextMail = 0;
  return MailFrom(0);
}

SjisString CTextPattern::NextMail() {
  if (m_nNextMail <= 0) return {};
  return MailFrom(static_cast<size_t>(m_nNextMail));
}

// Two passes: first a keyword directly followed by digits, blanks aside, then a bare number. In
// "03-1234-5678" the second pass reads 03, a dash, 1234, a dash, and accepts because exactly 4
// digits follow.
bool CTextPattern::HasPhoneNumber() const {
  const std::string_view text = m_strText;
  // A keyword and digits after it.
  const std::string upper = sjis::UpperAscii(text);
  for (size_t p = 0;;) {
    size_t found = std::string_view::npos, length = 0;
    for (const std::string& word : W().phone)
      if ((found = sjis::Find(upper, word, p)) != std::string_view::npos) {
        length = word.size();
        break;
      }
    if (found == std::string_view::npos) break;
    p = found + length;
    if (Digits(text, SkipSpace(text, p)).first > 0) return true;
  }
  // 0..-....-.... with brackets or dashes, in ASCII or full-width digits.
  for (size_t p = 0; p < text.size();) {
    size_t zero = sjis::Find(text, "0", p);
    if (zero == std::string_view::npos) zero = sjis::Find(text, W().fw_digits.substr(0, 2), p);
    if (zero == std::string_view::npos) return false;
    size_t at = zero;
    const size_t first = Digits(text, at).first;
    at += first;
    size_t read = 0;
    // Consumes one group and reports whether it was there; an empty group ends the attempt.
    auto part = [&](size_t n) {
      read += n;
      at += n;
      return n > 0;
    };
    at = SkipSpace(text, at);
    bool ok = part(Run(text, at, W().openers));
    if (ok) {
      at = SkipSpace(text, at);
      ok = part(Digits(text, at).first);
    }
    if (ok) {
      at = SkipSpace(text, at);
      ok = part(Run(text, at, W().closers));
    }
    if (ok) {
      at = SkipSpace(text, at);
      const size_t ascii = AsciiDigits(text, at);
      if (ascii == 4) return true;
      if (ascii == 0 && Run(text, at, W().fw_digits) == 8) return true;
    }
    p = zero + std::max<size_t>(first + read, 1);
  }
  return false;
}

// Wants a postal word, 3 digits, a dash and 4 digits, with blanks allowed between them. Each group
// may be ASCII or full-width, where 3 digits are 6 bytes and 4 are 8. "〒100-0001" passes,
// "〒1000001" does not.
bool CTextPattern::HasPostalCode() const {
  const std::string_view text = m_strText;
  for (size_t p = 0;;) {
    size_t found = std::string_view::npos, length = 0;
    for (const std::string& word : W().postal)
      if ((found = sjis::Find(text, word, p)) != std::string_view::npos) {
        length = word.size();
        break;
      }
    if (found == std::string_view::npos) return false;
    p = found + length;
    size_t at = SkipSpace(text, p);
    const size_t ascii3 = AsciiDigits(text, at);
    if (ascii3 == 3) {
      at += 3;
    } else if (ascii3 == 0 && Run(text, at, W().fw_digits) == 6) {
      at += 6;
    } else {
      continue;
    }
    at = SkipSpace(text, at);
    const size_t dash = Run(text, at, W().dashes);
    if (dash == 0) continue;
    at = SkipSpace(text, at + dash);
    const size_t ascii4 = AsciiDigits(text, at);
    if (ascii4 == 4 || (ascii4 == 0 && Run(text, at, W().fw_digits) == 8)) return true;
  }
}

// Checking the first opening bracket is enough: a closing one behind any later opening bracket is
// behind the first too. An empty pair also counts.
bool CTextPattern::HasCornerBracketText() const {
  const size_t open = sjis::Find(m_strText, W().open1);
  return open != std::string_view::npos &&
         sjis::Find(m_strText, W().close1, open + W().open1.size()) != std::string_view::npos;
}

bool CTextPattern::HasDoubleCornerBracketText() const {
  const size_t open = sjis::Find(m_strText, W().open2);
  return open != std::string_view::npos &&
         sjis::Find(m_strText, W().close2, open + W().open2.size()) != std::string_view::npos;
}

bool CTextPattern::Contains(const SjisString& keyword) const {
  return sjis::Find(m_strText, keyword) != std::string_view::npos;
}
