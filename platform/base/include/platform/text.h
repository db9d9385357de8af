// Text helpers. Text is UTF-8 everywhere inside the suite; CP932 (Shift-JIS) appears only
// at the edges whose formats are defined in bytes. Limits that the suite defines in bytes
// of a multibyte string are measured on the CP932 form and cut on a character boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

// UTF-8 to CP932. A character CP932 cannot hold, and an invalid UTF-8 byte, become '?';
// `lossless` (when given) tells whether that happened.
std::string utf8_to_cp932(std::string_view utf8, bool* lossless = nullptr);

// CP932 to UTF-8. An invalid or truncated byte sequence becomes '?'.
std::string cp932_to_utf8(std::string_view cp932, bool* lossless = nullptr);

// Number of bytes the text takes in CP932 (a character CP932 cannot hold counts as
// its one-byte replacement).
size_t cp932_length(std::string_view utf8);

// The longest prefix of `utf8` whose CP932 form fits in `max_bytes`; never splits a
// character.
std::string cut_cp932(std::string_view utf8, size_t max_bytes);

// The longest prefix of a CP932 byte string that fits in `max_bytes` without splitting
// a double-byte character.
std::string cut_cp932_bytes(std::string_view cp932, size_t max_bytes);

// True for a CP932 lead byte: not ASCII (<= 0x7F) and not a half-width katakana byte
// (0xA0..0xDF).
constexpr bool is_cp932_lead_byte(uint8_t b) { return b > 0x7F && !(b >= 0xA0 && b <= 0xDF); }

// Multibyte-aware, case-sensitive comparison: <0, 0, >0 by the order of the CP932 forms.
int compare_mb(std::string_view a, std::string_view b);

// Multibyte-aware comparison that folds the ASCII letters only (as the multibyte
// runtime does); ordered by the CP932 forms.
int compare_mb_nocase(std::string_view a, std::string_view b);

// ASCII case-insensitive equality (file names, key names).
bool equal_nocase(std::string_view a, std::string_view b);

// ASCII case folding.
std::string to_lower_ascii(std::string_view s);
std::string to_upper_ascii(std::string_view s);

// Decodes one UTF-8 character at `pos` (advancing it); an invalid byte gives U+FFFD and
// advances by one.
char32_t next_utf8(std::string_view s, size_t& pos);

// Appends the UTF-8 form of `c`.
void append_utf8(std::string& out, char32_t c);

// UTF-16 for the interfaces that carry wide text (BSTR, file names handed to the
// media graph).
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

}  // namespace platform::text
