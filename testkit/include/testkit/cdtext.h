// CD-Text fixtures built byte by byte: the 18-byte packs a drive returns for READ
// TOC/PMA/ATIP format 5 (without the 4-byte header), for one or more text blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit::cdtext {

struct Block {
  int number = 0;                   // block 0..7
  uint8_t code = 0x00;              // character code: 0x00 ISO 8859-1, 0x01 ASCII, 0x80 Shift JIS
  uint8_t language = 0x09;          // language code of the block
  std::vector<std::string> titles;  // [0] the disc, [t] track t (bytes as on the disc)
  std::vector<std::string> performers;  // the same for performers
  bool size_info = true;                // write the block's size-information packs
};

// The packs of all blocks: titles (0x80), performers (0x81), then the size information
// (0x8F) of each block. Texts run on from pack to pack; each ends with one zero byte
// (two for a double-byte block). A text "\t" (or "\t\t") stands for "same as before".
std::vector<uint8_t> packs(const std::vector<Block>& blocks);

// The same with the drive's 4-byte header in front (length of what follows + 2).
std::vector<uint8_t> answer(const std::vector<Block>& blocks);

}  // namespace testkit::cdtext
