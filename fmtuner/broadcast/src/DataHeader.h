// The data header and data units of a DataGroup block, read within the block.
#pragma once

#include <algorithm>
#include <cstddef>

#include "fmtuner/DataGroup.h"

namespace fmdata {

struct DataHeader {
  bool usable = false;  // a known header, with a valid mode where it needs one
  int kind = 0;         // the byte after 0x1E: 0x30..0x37
  int mode = 0;         // 1 or 3; 0 for a header without one
  int version = 255;    // 255: the header carries none
  int program = -1;     // the header's program number, -1 when it carries none
  int page = -1;        // the page header's page number
  int page_total = -1, live = -1, update = -1;  // program headers
  size_t units = 0;                             // where the data units start
  size_t bound = 0;  // B: the smaller of the group length and the block's length
};

// 15-bit group length at offsets 6 and 7.
inline size_t GroupLength(const DataGroup& block) {
  return block.size() < 8 ? 0 : (size_t{block[6] & 0x7Fu} << 8) | block[7];
}

inline DataHeader ParseHeader(const DataGroup& block) {
  DataHeader h;
  const size_t size = block.size();
  h.bound = std::min(GroupLength(block), size);
  size_t s = 8;
  while (s < h.bound && block[s] != 0x1E) ++s;
  if (s >= h.bound || s + 1 >= size) return h;
  h.kind = block[s + 1];
  auto field = [&](size_t k, int& out) {
    if (s + k >= size) return false;
    out = block[s + k];
    return true;
  };
  int b2 = 0, b3 = 0, b4 = 0, b5 = 0;
  switch (h.kind) {
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
      if (!field(2, b2) || !field(3, b3) || !field(4, b4) || !field(5, b5)) return h;
      h.mode = b5 & 0x0F;
      if (h.mode != 1 && h.mode != 3) return h;
      break;
    case 0x36: break;
    case 0x37:
      if (!field(2, b2)) return h;
      break;
    default: return h;
  }
  switch (h.kind) {
    case 0x30:
    case 0x31:
      h.version = b3 >> 6;
      h.page_total = b3 & 0x3F;
      h.live = (b4 >> 7) & 1;
      h.update = (b4 >> 6) & 1;
      h.program = b2;
      h.units = s + (h.kind == 0x30 ? 6 : 11);
      break;
    case 0x32:
    case 0x33:
      h.program = b2;
      h.page = b3 & 0x3F;
      h.version = b3 >> 6;
      h.units = s + (h.kind == 0x32 ? 7 : 16);
      break;
    case 0x34:
    case 0x35:
      h.version = (b3 >> 7) & 1;
      h.units = s + (h.kind == 0x34 ? 7 : 14);
      break;
    case 0x36: h.units = s + 2; break;
    default:  // 0x37
      h.version = b2 & 0x03;
      h.units = s + 3;
      break;
  }
  h.usable = true;
  return h;
}

// Calls `unit(type, data, length)` for each data unit: 0x1F, type, 15-bit length, data.
// Other bytes between units are passed over one by one; a unit longer than what remains of
// the block ends the data.
template <typename F>
void ForEachUnit(const DataGroup& block, const DataHeader& h, F&& unit) {
  const size_t size = block.size();
  size_t pos = h.units;
  while (pos < h.bound + 3 && pos < size) {
    if (block[pos] != 0x1F) {
      ++pos;
      continue;
    }
    if (pos + 4 > size) return;
    const size_t length = (size_t{block[pos + 2] & 0x7Fu} << 8) | block[pos + 3];
    if (pos + 4 + length > size) return;
    unit(block[pos + 1], block.data() + pos + 4, length);
    pos += 4 + length;
  }
}

}  // namespace fmdata
