// Escaping of search and name texts for Jet SQL literals.
//
// Texts are UTF-8. A character counts as "single-byte" when its code-page-932 form is one
// byte (ASCII and half-width katakana); only those can be bracketed, doubled or replaced,
// and only whole characters are compared, so the second byte of a two-byte character is
// never taken for an ASCII one. Bytes that are not valid UTF-8 are copied alone, which
// means a stray lead byte can never hide the apostrophe after it.
//
// An apostrophe is always doubled, even when the bracket set holds it: "[']" would end
// the quoted literal and let the rest of the search text into the statement.
#include "catalog/CatalogAid.h"

#include <string_view>

#include "common/RegistryKey.h"
#include "platform/text.h"

namespace {

constexpr char32_t kFullWidthBar = 0xFF5C;  // 0x81 0x62 in code page 932

struct Char {
  char32_t code;         // the character, or the raw byte when `raw`
  std::string_view src;  // its bytes in the input
  bool raw;
};

// The input up to its first zero, one character at a time.
class Walker {
 public:
  explicit Walker(std::string_view s) : s_(s.substr(0, s.find('\0'))) {}
  bool next(Char& c) {
    if (pos_ >= s_.size()) return false;
    const size_t start = pos_;
    char32_t code = platform::text::next_utf8(s_, pos_);
    const bool raw = code == 0xFFFD && pos_ - start == 1;
    c = {raw ? char32_t(uint8_t(s_[start])) : code, s_.substr(start, pos_ - start), raw};
    return true;
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

bool single_byte(const Char& c) {
  return !c.raw && (c.code < 0x80 || (c.code >= 0xFF61 && c.code <= 0xFF9F));
}

// Full-width wildcard and bracket characters that stand for their ASCII forms.
char32_t ascii_of_full_width(char32_t c) {
  switch (c) {
    case 0xFF0A: return '*';
    case 0xFF1F: return '?';
    case 0xFF03: return '#';
    case 0xFF01: return '!';
    case 0xFF3B: return '[';
    default: return 0;
  }
}

bool in_set(std::string_view set, char32_t code) {
  Walker w(set);
  Char c;
  while (w.next(c))
    if (single_byte(c) && c.code == code) return true;
  return false;
}

}  // namespace

BOOL CCatalogAid::ConvSearchStr(CString& text, const char* wildcards) {
  CDatabaseSettings settings;
  DWORD notConv7C = 0;
  if (!settings.ReadDword("SQLNotConv7C", notConv7C)) notConv7C = 0;
  CString set;
  if (wildcards) {
    set = wildcards;
  } else if (!settings.ReadString("SQLWildcardChar", set)) {
    set = "#![";
  }
  std::string out;
  out.reserve(text.size() * 3);
  Walker w(text);
  Char c;
  while (w.next(c)) {
    char32_t code = c.code;
    bool single = single_byte(c);
    if (!single && !c.raw) {
      if (char32_t ascii = ascii_of_full_width(code)) {
        code = ascii;
        single = true;
      }
    }
    if (!single) {
      out.append(c.src);
      continue;
    }
    if (code == '\'') {
      out += "''";
    } else if (in_set(set, code)) {
      out += '[';
      platform::text::append_utf8(out, code);
      out += ']';
    } else if (code == '|') {
      if (notConv7C != 0) return FALSE;
      platform::text::append_utf8(out, kFullWidthBar);
    } else {
      platform::text::append_utf8(out, code);
    }
  }
  text = CString(std::move(out));
  return TRUE;
}

void CCatalogAid::ConvNameStr(CString& text) {
  std::string out;
  out.reserve(text.size() * 2);
  Walker w(text);
  Char c;
  while (w.next(c)) {
    if (single_byte(c) && c.code == '\'') {
      out += "''";
    } else if (single_byte(c) && c.code == '|') {
      platform::text::append_utf8(out, kFullWidthBar);
    } else {
      out.append(c.src);
    }
  }
  text = CString(std::move(out));
}
