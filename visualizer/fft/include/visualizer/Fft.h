// CFft: the 256-point transform of the visualizer, the analyzer and the audio scope.
//
// Per block: fill the real array with N samples, Forward (window, then the in-place radix-2
// transform), PowerSpectrum (real[0 .. N/2-1] become 10*ln(2*(re^2 + im^2)*k/N)). The
// sample arrays belong to the caller and hold at least N doubles each. Every table is made
// by Init; nothing is allocated per block.
#pragma once

#include <memory>

class CFft {
 public:
  CFft();
  virtual ~CFft();
  CFft(const CFft&) = delete;
  CFft& operator=(const CFft&) = delete;

  // Nonzero once the tables for `size` = 2^`bits` samples are built (forward direction,
  // Hanning window); 0, changing nothing, when size is not 2^bits.
  int Init(int size, int bits);
  // Frees the tables and builds them for `size` samples: direction 1 forward (sine and
  // cosine of -2*pi*k/N), -1 inverse (+2*pi*k/N); any other direction leaves no tables
  // and returns 0.
  int BuildTables(int size, int direction);
  // Fills `count` window coefficients: 0 Hanning, 1 Hamming, 2 Blackman, 3 rectangular
  // (periodic: the denominator is N). 0, writing nothing, for another type.
  static int BuildWindow(double* table, int type, int count);
  // In-place transform of 2^bits complex values, output in natural order; the sign of the
  // exponent is the tables'. Direction -1 divides the output by N. Always 1.
  int Transform(double* re, double* im, int bits, int direction);
  // Puts data[] into bit-reversed order of its lowest `bits` index bits through `work`.
  void BitReverse(double* work, double* data, int bits);
  // im[] = 0; re[k] *= window[k]. Returns 1.
  int ApplyWindow(double* re, double* im);
  // ApplyWindow, then Transform(re, im, bits, 1). Returns 1.
  int Forward(double* re, double* im);
  // real[k] = 10*ln(2*(re[k]^2 + im[k]^2)*k/N) for k < N/2 (bin 0 is minus infinity); the
  // rest of both arrays is left as the transform left it. Returns 1.
  int PowerSpectrum(double* re, double* im);

  int m_nBits = 0;
  int m_nSize = 0;
  double* m_pSin = nullptr;
  double* m_pCos = nullptr;
  double* m_pWork = nullptr;
  double* m_pWindow = nullptr;

 private:
  void FreeTables();
  int table_size() const { return table_size_; }

  // The four arrays in one block, and what makes the transform fast without changing a
  // single result: each stage's twiddles laid out in the order its butterflies use them
  // (the same table values) and the pairs of positions that bit reversal exchanges.
  std::unique_ptr<double[]> block_;
  std::unique_ptr<double[]> stage_twiddles_;
  std::unique_ptr<int[]> swaps_;
  int swap_count_ = 0;
  int table_size_ = 0;  // the N the tables were built for
};
