#include "visualizer/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// The bits of a power of two up to 2^30; -1 for any other number.
int bits_of(int size) {
  for (int b = 0; b <= 30; ++b)
    if (size == (1 << b)) return b;
  return -1;
}

int reverse_bits(int i, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r = (r << 1) | ((i >> b) & 1);
  return r;
}

// Four doubles at any double's address (no function takes or returns one, so nothing
// depends on how a build passes vectors).
typedef double V4 __attribute__((vector_size(32), aligned(8), may_alias));
#define LOAD(p) (*reinterpret_cast<const V4*>(p))
#define STORE(p, v) (*reinterpret_cast<V4*>(p) = (v))

// Every stage of the decimation-in-frequency loop over tables laid out stage by stage
// (cosines, then sines, N - 1 each), for N of 8 or more. The arithmetic of each butterfly is
// the loop's own, operand for operand, so the results are the same to the bit on every
// machine; a machine with wider vector registers just does more butterflies at once.
inline __attribute__((always_inline)) void butterflies_body(double* re, double* im, int n,
                                                            const double* twiddles) {
  const double* tc = twiddles;
  const double* ts = twiddles + n;
  for (int half = n / 2; half >= 1; half /= 2) {
    if (half == 1) {
      // Pairs (a, a + 1): four butterflies from two loads of each array.
      const V4 c = {tc[0], tc[0], tc[0], tc[0]}, s = {ts[0], ts[0], ts[0], ts[0]};
      for (int a = 0; a < n; a += 8) {
        const V4 rx = LOAD(re + a), ry = LOAD(re + a + 4), ix = LOAD(im + a), iy = LOAD(im + a + 4);
        const V4 ar = __builtin_shufflevector(rx, ry, 0, 2, 4, 6),
                 cr = __builtin_shufflevector(rx, ry, 1, 3, 5, 7);
        const V4 ai = __builtin_shufflevector(ix, iy, 0, 2, 4, 6),
                 ci = __builtin_shufflevector(ix, iy, 1, 3, 5, 7);
        const V4 sr = ar + cr, si = ai + ci;
        const V4 dr = ar - cr, di = ai - ci;
        const V4 tr = dr * c - di * s, ti = dr * s + di * c;
        STORE(re + a, __builtin_shufflevector(sr, tr, 0, 4, 1, 5));
        STORE(re + a + 4, __builtin_shufflevector(sr, tr, 2, 6, 3, 7));
        STORE(im + a, __builtin_shufflevector(si, ti, 0, 4, 1, 5));
        STORE(im + a + 4, __builtin_shufflevector(si, ti, 2, 6, 3, 7));
      }
    } else if (half == 2) {
      // Groups (a, a + 1, c, c + 1): two groups from two loads of each array.
      const V4 c = {tc[0], tc[1], tc[0], tc[1]}, s = {ts[0], ts[1], ts[0], ts[1]};
      for (int a = 0; a < n; a += 8) {
        const V4 rx = LOAD(re + a), ry = LOAD(re + a + 4), ix = LOAD(im + a), iy = LOAD(im + a + 4);
        const V4 ar = __builtin_shufflevector(rx, ry, 0, 1, 4, 5),
                 cr = __builtin_shufflevector(rx, ry, 2, 3, 6, 7);
        const V4 ai = __builtin_shufflevector(ix, iy, 0, 1, 4, 5),
                 ci = __builtin_shufflevector(ix, iy, 2, 3, 6, 7);
        const V4 sr = ar + cr, si = ai + ci;
        const V4 dr = ar - cr, di = ai - ci;
        const V4 tr = dr * c - di * s, ti = dr * s + di * c;
        STORE(re + a, __builtin_shufflevector(sr, tr, 0, 1, 4, 5));
        STORE(re + a + 4, __builtin_shufflevector(sr, tr, 2, 3, 6, 7));
        STORE(im + a, __builtin_shufflevector(si, ti, 0, 1, 4, 5));
        STORE(im + a + 4, __builtin_shufflevector(si, ti, 2, 3, 6, 7));
      }
    } else {
      // Four butterflies at a time, each lane doing exactly the scalar operations.
      for (int base = 0; base < n; base += 2 * half) {
        double* ra = re + base;
        double* rc = ra + half;
        double* ia = im + base;
        double* ic = ia + half;
        for (int k = 0; k < half; k += 4) {
          const V4 ar = LOAD(ra + k), cr = LOAD(rc + k), ai = LOAD(ia + k), ci = LOAD(ic + k);
          const V4 c = LOAD(tc + k), s = LOAD(ts + k);
          STORE(ra + k, ar + cr);
          STORE(ia + k, ai + ci);
          const V4 dr = ar - cr, di = ai - ci;
          STORE(rc + k, dr * c - di * s);
          STORE(ic + k, dr * s + di * c);
        }
      }
    }
    tc += half;
    ts += half;
  }
}

// One radix-2 butterfly on four lanes at once, operand for operand the loop's: the sum stays
// at (ar, ai), the twiddled difference goes to (cr, ci).
inline __attribute__((always_inline)) void butterfly(V4& ar, V4& ai, V4& cr, V4& ci, const V4& c,
                                                     const V4& s) {
  const V4 dr = ar - cr, di = ai - ci;
  ar = ar + cr;
  ai = ai + ci;
  cr = dr * c - di * s;
  ci = dr * s + di * c;
}

#define SPLAT(x) (V4{(x), (x), (x), (x)})

// Rows a, b, c, d become its columns.
inline __attribute__((always_inline)) void transpose(V4& a, V4& b, V4& c, V4& d) {
  const V4 t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6),
           t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
  const V4 t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6),
           t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
  a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  b = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  c = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The whole transform for N = 2^bits of 16 or more, output in natural order, computing every
// butterfly exactly as the stage-by-stage loop does (the order of butterflies within the
// data flow changes, no operation does). Two stages per pass while the data are in
// registers; the last two stages run on groups of four blocks of four, turned so that each
// vector holds one element of four blocks: the butterflies need no shuffles and their
// outputs land as whole vectors at their bit-reversed places. The read set of group q is
// the write set of group rev(q), so such pairs go together and the pass stays in place.
inline __attribute__((always_inline)) void transform_body(double* re, double* im, int n, int bits,
                                                          const double* twiddles) {
  const double* tc = twiddles;
  const double* ts = twiddles + n;
  int half = n / 2;
  // An odd number of stages above the last two: the first alone.
  if ((bits - 2) % 2 == 1) {
    for (int k = 0; k < half; k += 4) {
      V4 ar = LOAD(re + k), cr = LOAD(re + half + k), ai = LOAD(im + k), ci = LOAD(im + half + k);
      butterfly(ar, ai, cr, ci, LOAD(tc + k), LOAD(ts + k));
      STORE(re + k, ar);
      STORE(im + k, ai);
      STORE(re + half + k, cr);
      STORE(im + half + k, ci);
    }
    tc += half;
    ts += half;
    half /= 2;
  }
  // Stages half and half/2 together: the four points base + k + {0, 1, 2, 3} * half/2.
  for (; half >= 8; half /= 4) {
    const int q = half / 2;
    const double *tc2 = tc + half, *ts2 = ts + half;
    for (int base = 0; base < n; base += 2 * half) {
      double* r = re + base;
      double* i = im + base;
      for (int k = 0; k < q; k += 4) {
        V4 r0 = LOAD(r + k), r1 = LOAD(r + q + k), r2 = LOAD(r + 2 * q + k),
           r3 = LOAD(r + 3 * q + k);
        V4 i0 = LOAD(i + k), i1 = LOAD(i + q + k), i2 = LOAD(i + 2 * q + k),
           i3 = LOAD(i + 3 * q + k);
        butterfly(r0, i0, r2, i2, LOAD(tc + k), LOAD(ts + k));
        butterfly(r1, i1, r3, i3, LOAD(tc + q + k), LOAD(ts + q + k));
        const V4 c = LOAD(tc2 + k), s = LOAD(ts2 + k);
        butterfly(r0, i0, r1, i1, c, s);
        butterfly(r2, i2, r3, i3, c, s);
        STORE(r + k, r0);
        STORE(r + q + k, r1);
        STORE(r + 2 * q + k, r2);
        STORE(r + 3 * q + k, r3);
        STORE(i + k, i0);
        STORE(i + q + k, i1);
        STORE(i + 2 * q + k, i2);
        STORE(i + 3 * q + k, i3);
      }
    }
    tc += half + q;
    ts += half + q;
  }
  // The last two stages (half 2: twiddles tc[0], tc[1]; half 1: tc[2]) and the permutation.
  const V4 c20 = SPLAT(tc[0]), c21 = SPLAT(tc[1]), s20 = SPLAT(ts[0]), s21 = SPLAT(ts[1]);
  const V4 c1 = SPLAT(tc[2]), s1 = SPLAT(ts[2]);
  const int nb = n / 4, qbits = bits - 4, groups = n / 16;
  struct Group {
    V4 r[4], i[4];
  };
  // Group q reads block b_l = rev2(l) * nb/4 + rev(q) in lane l and writes element j of
  // its blocks to rev2(j) * nb + 4q.
  const auto load = [&](int rq, Group& g) {
    for (int l = 0; l < 4; ++l) {
      const int b = ((l & 1) * 2 + (l >> 1)) * (nb / 4) + rq;
      g.r[l] = LOAD(re + 4 * b);
      g.i[l] = LOAD(im + 4 * b);
    }
    transpose(g.r[0], g.r[1], g.r[2], g.r[3]);
    transpose(g.i[0], g.i[1], g.i[2], g.i[3]);
    butterfly(g.r[0], g.i[0], g.r[2], g.i[2], c20, s20);
    butterfly(g.r[1], g.i[1], g.r[3], g.i[3], c21, s21);
    butterfly(g.r[0], g.i[0], g.r[1], g.i[1], c1, s1);
    butterfly(g.r[2], g.i[2], g.r[3], g.i[3], c1, s1);
  };
  const auto store = [&](int q, const Group& g) {
    for (int j = 0; j < 4; ++j) {
      const int at = ((j & 1) * 2 + (j >> 1)) * nb + 4 * q;
      STORE(re + at, g.r[j]);
      STORE(im + at, g.i[j]);
    }
  };
  for (int q = 0; q < groups; ++q) {
    int rq = 0;
    for (int b = 0; b < qbits; ++b) rq = (rq << 1) | ((q >> b) & 1);
    if (rq < q) continue;
    Group g, h;
    load(rq, g);
    if (rq != q) load(q, h);
    store(q, g);
    if (rq != q) store(rq, h);
  }
}

// The same loop built for AVX2 and for any x86-64, chosen once by what the processor can
// do. (Chosen in code rather than by the loader: a loader-run chooser would run before a
// sanitizer's run time is ready.)
__attribute__((target("avx2"))) void butterflies_avx2(double* re, double* im, int n,
                                                      const double* twiddles) {
  butterflies_body(re, im, n, twiddles);
}
void butterflies_any(double* re, double* im, int n, const double* twiddles) {
  butterflies_body(re, im, n, twiddles);
}
using Butterflies = void (*)(double*, double*, int, const double*);
Butterflies pick_butterflies() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? butterflies_avx2 : butterflies_any;
}
__attribute__((target("avx2"))) void transform_avx2(double* re, double* im, int n, int bits,
                                                    const double* twiddles) {
  transform_body(re, im, n, bits, twiddles);
}
void transform_any(double* re, double* im, int n, int bits, const double* twiddles) {
  transform_body(re, im, n, bits, twiddles);
}
using WholeTransform = void (*)(double*, double*, int, int, const double*);
WholeTransform pick_transform() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? transform_avx2 : transform_any;
}

}  // namespace

CFft::CFft() = default;

CFft::~CFft() { FreeTables(); }

void CFft::FreeTables() {
  block_.reset();
  stage_twiddles_.reset();
  swaps_.reset();
  swap_count_ = 0;
  m_pSin = m_pCos = m_pWork = m_pWindow = nullptr;
  table_size_ = 0;
}

int CFft::Init(int size, int bits) {
  if (bits < 0 || bits > 30 || size != (1 << bits)) return 0;
  m_nBits = bits;
  m_nSize = size;
  return BuildTables(size, 1);
}

int CFft::BuildTables(int size, int direction) {
  FreeTables();
  if (size < 1 || (direction != 1 && direction != -1)) return 0;
  const auto n = static_cast<size_t>(size);
  block_ = std::make_unique<double[]>(4 * n);
  m_pSin = block_.get();
  m_pCos = m_pSin + n;
  m_pWork = m_pCos + n;
  m_pWindow = m_pWork + n;
  table_size_ = size;
  const double theta = (direction == 1 ? -2.0 : 2.0) * std::numbers::pi / size;
  for (int k = 0; k < size; ++k) {
    m_pSin[k] = std::sin(theta * k);
    m_pCos[k] = std::cos(theta * k);
  }
  BuildWindow(m_pWindow, 0, size);

  // For a power of two: every stage's twiddles in butterfly order (cosines, then sines;
  // N - 1 of each over all stages) and the bit-reversed position of every index.
  if (const int bits = bits_of(size); bits >= 0) {
    stage_twiddles_ = std::make_unique<double[]>(2 * n);
    double* c = stage_twiddles_.get();
    double* s = c + n;
    for (int half = size / 2, groups = 1; half >= 1; half /= 2, groups *= 2) {
      for (int k = 0; k < half; ++k) {
        *c++ = m_pCos[k * groups];
        *s++ = m_pSin[k * groups];
      }
    }
    swaps_ = std::make_unique<int[]>(n);
    swap_count_ = 0;
    for (int i = 0; i < size; ++i) {
      if (const int r = reverse_bits(i, bits); i < r) {
        swaps_[2 * swap_count_] = i;
        swaps_[2 * swap_count_ + 1] = r;
        ++swap_count_;
      }
    }
  }
  return 1;
}

int CFft::BuildWindow(double* table, int type, int count) {
  if (type < 0 || type > 3) return 0;
  for (int k = 0; k < count; ++k) {
    const double x = 2.0 * std::numbers::pi * k / count;
    switch (type) {
      case 0: table[k] = 0.5 - 0.5 * std::cos(x); break;
      case 1: table[k] = 0.54 - 0.46 * std::cos(x); break;
      case 2: table[k] = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x); break;
      default: table[k] = 1.0; break;
    }
  }
  return 1;
}

int CFft::Transform(double* re, double* im, int bits, int direction) {
  // A transform larger than the tables would read past them: nothing is done.
  if (!block_ || bits < 0 || bits > 30 || (1 << bits) > table_size()) return 1;
  const int n = 1 << bits;

  if (n == table_size() && n >= 16 && stage_twiddles_) {
    // Butterflies and the bit-reversal permutation in one go.
    static const WholeTransform whole = pick_transform();
    whole(re, im, n, bits, stage_twiddles_.get());
  } else if (n == table_size() && n >= 8 && stage_twiddles_) {
    static const Butterflies butterflies = pick_butterflies();
    butterflies(re, im, n, stage_twiddles_.get());
  } else {
    // A smaller transform over larger tables takes the twiddles by index.
    int half = n, groups = 1;
    for (int stage = 0; stage < bits; ++stage) {
      half /= 2;
      for (int g = 0; g < groups; ++g) {
        const int base = 2 * half * g;
        for (int k = 0; k < half; ++k) {
          const int a = base + k, c = a + half, t = k * groups;
          const double dr = re[a] - re[c], di = im[a] - im[c];
          re[a] = re[a] + re[c];
          im[a] = im[a] + im[c];
          re[c] = dr * m_pCos[t] - di * m_pSin[t];
          im[c] = dr * m_pSin[t] + di * m_pCos[t];
        }
      }
      groups *= 2;
    }
  }

  if (n == table_size() && n >= 16 && stage_twiddles_) {
    // Already in natural order.
  } else if (swaps_ && n == table_size()) {
    // Both arrays in one pass over the pairs: the permutation BitReverse makes of each.
    const int* sw = swaps_.get();
    for (int p = 0; p < swap_count_; ++p) {
      const int i = sw[2 * p], j = sw[2 * p + 1];
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  } else {
    BitReverse(m_pWork, re, bits);
    BitReverse(m_pWork, im, bits);
  }
  if (direction == -1) {
    for (int i = 0; i < n; ++i) {
      re[i] /= n;
      im[i] /= n;
    }
  }
  return 1;
}

void CFft::BitReverse(double* work, double* data, int bits) {
  if (bits < 0 || bits > 30) return;
  const int n = 1 << bits;
  if (swaps_ && n == table_size()) {
    // The same permutation as through the work buffer: exchanging each pair of positions
    // that are each other's reverse.
    const int* sw = swaps_.get();
    for (int p = 0; p < swap_count_; ++p) std::swap(data[sw[2 * p]], data[sw[2 * p + 1]]);
    return;
  }
  for (int i = 0; i < n; ++i) work[i] = data[reverse_bits(i, bits)];
  for (int i = 0; i < n; ++i) data[i] = work[i];
}

int CFft::ApplyWindow(double* re, double* im) {
  const int n = std::min(m_nSize, table_size());
  for (int k = 0; k < n; ++k) {
    im[k] = 0.0;
    re[k] *= m_pWindow[k];
  }
  return 1;
}

int CFft::Forward(double* re, double* im) {
  ApplyWindow(re, im);
  return Transform(re, im, m_nBits, 1);
}

int CFft::PowerSpectrum(double* re, double* im) {
  const double n = m_nSize;
  for (int k = 0; k < m_nSize / 2; ++k)
    re[k] = 10.0 * std::log(2.0 * (re[k] * re[k] + im[k] * im[k]) * static_cast<double>(k) / n);
  return 1;
}
