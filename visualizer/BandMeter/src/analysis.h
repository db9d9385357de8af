// One picture of the analyzer: the first 256 frames of the sample buffer become the two
// channels and their mix, the mix a spectrum, the spectrum the held peaks that the level
// and spectrum pictures show.
#pragma once

#include <cstdint>

#include "visualizer/Fft.h"

namespace bandmeter {

constexpr int kPoints = 256;
constexpr int kSampleBytes = 4096;  // 2,048 frames of 8-bit stereo
// Where a held value starts, and the lowest it falls to.
constexpr double kPeakFloor = -1000.0;

// Each held value falls by 3 when the new value lies more than 3 below it, else takes the
// new value (a rise, or a fall of at most 3, shows at once); never below kPeakFloor.
void HoldPeaks(double* peaks, const double* values, int count);

class Analysis {
 public:
  Analysis();
  // left = (L - 128) / 256, right = (R - 128) / 256, mix = their mean, from the first
  // kPoints frames (left byte first) of `samples`.
  void Convert(const uint8_t* samples);
  // The mix's power spectrum (entries 0 .. 127 of spectrum()).
  void Transform();
  // Holds the spectrum's values (HoldPeaks).
  void UpdatePeaks();

  const double* peaks() const { return peaks_; }
  const double* left() const { return left_; }
  const double* right() const { return right_; }
  const double* spectrum() const { return re_; }

 private:
  CFft fft_;
  double left_[kPoints];
  double right_[kPoints];
  double re_[kPoints];
  double im_[kPoints];
  double peaks_[kPoints];
};

}  // namespace bandmeter
