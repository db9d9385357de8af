// The full-width (JIS X 0208) forms of the single-byte characters, as Shift-JIS codes:
// one table for every part of the suite that widens or narrows text (disc titles of the
// MD player, the data broadcast's alphanumeric set).
//
//  - 0x20, 0x7F and 0xA0 give the full-width space 0x8140;
//  - 0x21..0x7E give their JIS X 0208 forms in JIS order; where JIS X 0208 has no form of
//    its own the nearest one stands in: '"' ” (0x8168), '\'' ’ (0x8166), '-' － (0x817C),
//    '`' ｀ (0x814D), 0x5C ￥ (0x818F), 0x7E ￣ (0x8150);
//  - 0xA1..0xDF (half-width katakana and punctuation) give the full-width punctuation and
//    katakana: ｡ 。, ｢ 「, ... ｱ ア, ... ﾞ ゛, ﾟ ゜.
#pragma once

#include <cstdint>

namespace common {

// The Shift-JIS code of the full-width form of `c`; 0 for a byte outside 0x20..0x7F and
// 0xA0..0xDF.
uint16_t FullWidthOf(uint8_t c);

// The single byte whose full-width form is `code`; 0 when no byte has it. The space
// 0x8140 gives 0x20.
uint8_t HalfWidthOf(uint16_t code);

}  // namespace common
