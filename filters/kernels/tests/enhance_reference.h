// The enhancement computed sample by sample, straight from its formulas: what the table
// driven routine is checked and measured against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/enhance_kernels.h"

namespace filters::enhance {

void enhance_reference(const uint8_t* src, size_t src_stride, uint8_t* dst, int width, int extra,
                       int height, const Params& p, int cosine, int sine);

}  // namespace filters::enhance
