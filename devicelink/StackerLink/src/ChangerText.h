// Decoding of the changers' CD-Text and memo bytes into CP932 text.
#pragma once

#include <cstdint>
#include <string>

namespace stackerlink {

// One CD-Text byte of a text with the character-set code `charset`.
void append_cdtext(std::string& out, uint8_t byte, uint8_t charset);
// One memo byte: the one-byte table, or (twoByte) the user-defined two-byte codes.
void append_memo(std::string& out, uint8_t byte, bool twoByte);

}  // namespace stackerlink
