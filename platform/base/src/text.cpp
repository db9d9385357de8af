/*
 * Converts text between UTF-8, CP932 and UTF-16, and measures, cuts and compares it by its CP932
 * form. next_utf8 is the common decoder: the UTF-8 loops advance through it one character at a
 * time, and malformed input yields U+FFFD instead of stopping them. CP932 conversion goes through
 * per-thread iconv converters, one character per call, so a failure costs one '?' and not the rest
 * of the text. The case-folding functions touch ASCII letters alone and do not depend on the
 * locale.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace platform::text {
namespace {

// One converter per thread and direction; iconv_t is not thread-safe.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts one whole unit; false when it cannot be represented.
  bool convert(std::string_view in, std::string& out) {
    // Returns the converter to its initial state, so an earlier failed call cannot affect this
    // one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
    // Returning before the append leaves out untouched on failure, so callers can add their own
    // '?'.
    if (r == static_cast<size_t>(-1) || src_left != 0) return false;
    char* flush_dst = dst;
    // Writes out whatever the converter still holds back, such as a closing shift sequence.
    iconv(cd_, nullptr, nullptr, &flush_dst, &dst_left);
    out.append(buf, static_cast<size_t>(flush_dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& to_cp932() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}
Converter& from_cp932() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

// Width in CP932 bytes of one code point, or 0 when CP932 cannot hold it.
size_t cp932_width(char32_t c, std::string_view utf8_char) {
  if (c < 0x80) return 1;
  // Half-width katakana take one byte in CP932, although they take three in UTF-8.
  if (c >= 0xFF61 && c <= 0xFF9F) return 1;
  std::string tmp;
  if (!to_cp932().convert(utf8_char, tmp)) return 0;
  return tmp.size();
}

}  // namespace

// Decodes the character at pos, which must be below s.size(), and moves pos past it. Malformed
// input advances by exactly one byte, so callers' loops make progress and pick up again at the
// next valid character: E3 81 41 gives U+FFFD, U+FFFD, 'A'.
char32_t next_utf8(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<uint8_t>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  char32_t c;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    c = b0 & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // The last continuation byte sits at pos + extra, so that index has to lie inside the text.
  if (pos + static_cast<size_t>(extra) >= s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<uint8_t>(s[pos + static_cast<size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
    c = (c << 6) | (b & 0x3F);
  }
  // Smallest code point allowed for each count of continuation bytes. Longer encodings than needed
  // are refused: C0 80 decodes to 0, below 0x80. Surrogates and values past U+10FFFF are refused
  // too.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<size_t>(extra) + 1;
  return c;
}

// Does not check for surrogates; utf16_to_utf8 replaces unpaired ones before calling.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Characters that CP932 cannot hold and malformed bytes each become '?' and clear *lossless, which
// may be null.
std::string utf8_to_cp932(std::string_view utf8, bool* lossless) {
  std::string out;
  out.reserve(utf8.size());
  bool ok = true;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t c = next_utf8(utf8, pos);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Tells a malformed byte from a real U+FFFD in the text: the real one is three bytes long, so
    // pos would be start + 3.
    if (c == 0xFFFD && pos == start + 1 && static_cast<uint8_t>(utf8[start]) >= 0x80) {
      out.push_back('?');
      ok = false;
      continue;
    }
    if (!to_cp932().convert(utf8.substr(start, pos - start), out)) {
      out.push_back('?');
      ok = false;
    }
  }
  if (lossless) *lossless = ok;
  return out;
}

std::string cp932_to_utf8(std::string_view cp932, bool* lossless) {
  std::string out;
  // An estimate, not a limit: a half-width katakana grows from one byte to three.
  out.reserve(cp932.size() * 3 / 2);
  bool ok = true;
  size_t i = 0;
  while (i < cp932.size()) {
    const auto b = static_cast<uint8_t>(cp932[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const size_t n = is_cp932_lead_byte(b) ? 2 : 1;
    // The length test comes first, so a lead byte at the very end is not converted as a pair.
    if (i + n > cp932.size() || !from_cp932().convert(cp932.substr(i, n), out)) {
      out.push_back('?');
      ok = false;
      // Skips one byte even when a pair failed, so the second byte is examined again and an ASCII
      // character there survives.
      ++i;
      continue;
    }
    i += n;
  }
  if (lossless) *lossless = ok;
  return out;
}

// Gives the size utf8_to_cp932 would produce without building the string; a character that would
// become '?' counts as one.
size_t cp932_length(std::string_view utf8) {
  size_t total = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t c = next_utf8(utf8, pos);
    const size_t w = cp932_width(c, utf8.substr(start, pos - start));
    total += w == 0 ? 1 : w;
  }
  return total;
}

// The limit counts CP932 bytes, but the result is a UTF-8 prefix ending between characters. For
// "aｱあ" and limit 3 the widths are 1, 1 and 2, so the cut falls before "あ".
std::string cut_cp932(std::string_view utf8, size_t max_bytes) {
  size_t total = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t c = next_utf8(utf8, pos);
    size_t w = cp932_width(c, utf8.substr(start, pos - start));
    if (w == 0) w = 1;
    if (total + w > max_bytes) return std::string(utf8.substr(0, start));
    total += w;
  }
  return std::string(utf8);
}

std::string cut_cp932_bytes(std::string_view cp932, size_t max_bytes) {
  size_t i = 0;
  while (i < cp932.size()) {
    const size_t n = is_cp932_lead_byte(static_cast<uint8_t>(cp932[i])) ? 2 : 1;
    if (i + n > max_bytes) break;
    i += n;
  }
  // A lone lead byte at the end is counted as two, which can put i one past the end.
  if (i > cp932.size()) i = cp932.size();
  return std::string(cp932.substr(0, i));
}

int compare_mb(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  const std::string ca = utf8_to_cp932(a), cb = utf8_to_cp932(b);
  // Bytes compare as unsigned values, which gives CP932 order.
  const int r = std::string_view(ca).compare(cb);
  if (r != 0) return r < 0 ? -1 : 1;
  // Distinct texts that map to the same bytes: keep a total order.
  return a < b ? -1 : 1;
}

// A result of 0 does not mean identical texts: besides ASCII case, two different characters that
// CP932 cannot hold both compare as '?'.
int compare_mb_nocase(std::string_view a, std::string_view b) {
  // Fold ASCII letters on the CP932 form, leaving trail bytes of double-byte
  // characters alone.
  auto fold = [](std::string s) {
    for (size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<uint8_t>(s[i]);
      if (is_cp932_lead_byte(c)) {
        // A trail byte can look like a letter: "ア" is 83 41, and folding 0x41 would turn it into
        // another character.
        ++i;
      } else if (c >= 'A' && c <= 'Z') {
        s[i] = static_cast<char>(c - 'A' + 'a');
      }
    }
    return s;
  };
  const std::string ca = fold(utf8_to_cp932(a)), cb = fold(utf8_to_cp932(b));
  const int r = std::string_view(ca).compare(cb);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Compares bytes, so sizes must match. Bytes of multi-byte UTF-8 characters are 0x80 or above and
// have to be identical.
bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string to_lower_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string to_upper_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = next_utf8(utf8, pos);
    if (c >= 0x10000) {
      // Splits the 20 bits left after the subtraction: U+1F600 gives 0xF600, whose halves 0x3D and
      // 0x200 make D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
  std::string out;
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // Joins a high half with the low half after it; a half without its partner becomes U+FFFD,
    // since UTF-8 has no form for surrogates.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace platform::text
