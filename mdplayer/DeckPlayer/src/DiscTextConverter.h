// Titles for the disc in its two title sets. The first set holds single bytes (ASCII
// letters, digits and signs, half-width katakana); the second the double-byte (full-width)
// forms of the same characters. Both work on CP932 bytes.
//
// The two tables are texts of the program's string table: 180 the double-byte forms of
// 0x20..0x7F, 179 those of 0xA0..0xDF, two bytes each in code order. A table that is not
// whole (the English resources hold "empty") is not used: the to-wide conversion then keeps
// single bytes as they are.
#pragma once

#include <string>

namespace deckplayer {

inline constexpr unsigned kStringAsciiTable = 180;
inline constexpr unsigned kStringKanaTable = 179;

class CDiscTextConverter {
 public:
  // The tables of the program's string table (in the current language).
  CDiscTextConverter();
  // Given tables (CP932 bytes).
  CDiscTextConverter(std::string asciiTable, std::string kanaTable);

  // Both empty `out` first; false only for a null `out`.
  // To single bytes: signs outside the set and characters of neither table become blanks;
  // the prolonged sound mark becomes '-'.
  bool ToDiscAscii(const std::string& source, std::string* out) const;
  // To double bytes: double-byte characters stay, control bytes go, every single byte with
  // a table entry takes it.
  bool ToDiscWide(const std::string& source, std::string* out) const;

 private:
  // The single byte of a double-byte character (0 when neither table holds it).
  unsigned char Narrow(unsigned char lead, unsigned char trail) const;

  std::string ascii_;
  std::string kana_;
  bool asciiWhole_ = false;
  bool kanaWhole_ = false;
};

// A CP932 lead byte with its trail at `i + 1`.
bool IsDoubleByteAt(const std::string& text, size_t i);

}  // namespace deckplayer
