// MulDiv: a * b / c through a 64-bit product, rounded half away from zero. -1 when c is 0
// or the result does not fit in 32 bits.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t n = static_cast<int64_t>(a) * b;
  int64_t d = c;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  const int64_t q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}
