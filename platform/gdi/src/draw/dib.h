// DIB headers as callers and files give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/pixels.h"

namespace platform::gdi::detail {

struct DibInfo {
  int width = 0;
  int height = 0;  // rows (positive)
  bool top_down = false;
  Format format = Format::Bgrx32;
  int stride = 0;
  size_t image_bytes = 0;       // stride x height
  uint64_t header_bytes = 0;    // header, masks and colour table
  std::vector<uint32_t> table;  // 0x00RRGGBB, 2^bits entries for the indexed formats
};

// Checks a DIB header (and its masks and colour table, within `available` bytes from
// `info`) and describes it. Accepted: headers of 40, 52, 56, 108 and 124 bytes, one
// plane, 1, 4, 8, 16, 24 or 32 bits, uncompressed or with the 5-5-5, 5-6-5 and 8-8-8
// masks, at most 2^bits colours, sizes within the bitmap limits.
bool parse_dib(const BITMAPINFO* info, UINT usage, const Palette* palette, DibInfo& out,
               size_t available = SIZE_MAX);

// The colour table GetDIBits gives a bitmap that has none of that depth.
std::vector<uint32_t> default_table(int bits);

}  // namespace platform::gdi::detail
