/*
 * Converts CP932 titles between single-byte and double-byte forms with two tables that serve both
 * directions. To widen, a byte's distance from its table's first code gives the entry's offset; to
 * narrow, the entry's index is added back to that code. Both conversions walk the source once and
 * consume a double-byte character as one step. The constructor records whether each table is
 * whole, and only widening depends on that.
 */
#include "DiscTextConverter.h"

#include <optional>

#include "platform/resources.h"
#include "platform/text.h"

namespace deckplayer {

namespace {

constexpr size_t kAsciiTableSize = 96 * 2;
constexpr size_t kKanaTableSize = 64 * 2;

std::string LoadTable(unsigned id) {
  const std::optional<std::string> text =
      platform::res::find_string(platform::res::current_module(), id);
  return text ? platform::text::utf8_to_cp932(*text) : std::string();
}

bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Whether every entry of the table is a double-byte character.
bool Whole(const std::string& table, size_t size) {
  if (table.size() != size) return false;
  for (size_t k = 0; k < size; k += 2)
    if (!IsLead(static_cast<unsigned char>(table[k]))) return false;
  return true;
}

// The entry's index of the character in the table, searched at entry starts only.
int Find(const std::string& table, unsigned char lead, unsigned char trail) {
  for (size_t k = 0; k + 1 < table.size(); k += 2)
    if (static_cast<unsigned char>(table[k]) == lead &&
        static_cast<unsigned char>(table[k + 1]) == trail)
      return static_cast<int>(k / 2);
  return -1;
}

}  // namespace

bool IsDoubleByteAt(const std::string& text, size_t i) {
  return i + 1 < text.size() && IsLead(static_cast<unsigned char>(text[i]));
}

CDiscTextConverter::CDiscTextConverter()
    : CDiscTextConverter(LoadTable(kStringAsciiTable), LoadTable(kStringKanaTable)) {}

// The flags are computed from the members, not the moved-from parameters, so ascii_ and kana_ must
// stay declared before them.
CDiscTextConverter::CDiscTextConverter(std::string asciiTable, std::string kanaTable)
    : ascii_(std::move(asciiTable)),
      kana_(std::move(kanaTable)),
      asciiWhole_(Whole(ascii_, kAsciiTableSize)),
      kanaWhole_(Whole(kana_, kKanaTableSize)) {}

unsigned char CDiscTextConverter::Narrow(unsigned char lead, unsigned char trail) const {
  // Entry 33 gives 33 + 0x20 = 0x41, 'A'. A table that is not whole is still searched here.
  if (int i = Find(ascii_, lead, trail); i >= 0) {
    const int b = i + 0x20;
    return (b < 0x5B || (b >= 0x5F && b <= 0x7A)) ? static_cast<unsigned char>(b) : ' ';
  }
  if (int i = Find(kana_, lead, trail); i >= 0) {
    const int b = i + 0xA0;
    if (b < 0xA6) return ' ';
    if (b == 0xB0) return '-';
    return b < 0xE0 ? static_cast<unsigned char>(b) : ' ';
  }
  return ' ';
}

bool CDiscTextConverter::ToDiscAscii(const std::string& source, std::string* out) const {
  if (!out) return false;
  out->clear();
  for (size_t i = 0; i < source.size(); ++i) {
    const auto b = static_cast<unsigned char>(source[i]);
    // Tested first because a trail byte can lie in the ASCII range, as in 0x83 0x5C; read alone it
    // would add a second character. A lead byte ending the text fails this test and becomes a
    // blank below.
    if (IsDoubleByteAt(source, i)) {
      out->push_back(static_cast<char>(Narrow(b, static_cast<unsigned char>(source[i + 1]))));
      ++i;
    } else if (b < 0x20 || (b >= 0x5B && b <= 0x5E) || (b >= 0x7B && b <= 0xA5) || b >= 0xE0) {
      out->push_back(' ');
    } else if (b == 0xB0) {
      out->push_back('-');
    } else {
      out->push_back(static_cast<char>(b));
    }
  }
  return true;
}

bool CDiscTextConverter::ToDiscWide(const std::string& source, std::string* out) const {
  if (!out) return false;
  out->clear();
  for (size_t i = 0; i < source.size(); ++i) {
    const auto b = static_cast<unsigned char>(source[i]);
    if (IsDoubleByteAt(source, i)) {
      out->append(source, i, 2);
      ++i;
      continue;
    }
    if (b < 0x20) continue;
    const std::string* table = nullptr;
    size_t k = 0;
    bool whole = false;
    if (b <= 0x7F) {
      table = &ascii_;
      // For 'A' (0x41) the offset is 0x21 * 2 = 66. The whole flag guarantees that it lies inside
      // the table.
      k = (b - 0x20) * 2u;
      whole = asciiWhole_;
    } else if (b >= 0xA0 && b <= 0xDF) {
      table = &kana_;
      k = (b - 0xA0) * 2u;
      whole = kanaWhole_;
    } else {
      continue;  // no character of either table: 0x80, 0xFD..0xFF, a lead byte cut off
    }
    if (whole)
      out->append(*table, k, 2);
    else
      out->push_back(static_cast<char>(b));
  }
  return true;
}

}  // namespace deckplayer
