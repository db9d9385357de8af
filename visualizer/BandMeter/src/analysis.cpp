#include "analysis.h"

#include <algorithm>

namespace bandmeter {

Analysis::Analysis() : left_(), right_(), re_(), im_() {
  fft_.Init(kPoints, 8);
  std::fill(std::begin(peaks_), std::end(peaks_), kPeakFloor);
}

void Analysis::Convert(const uint8_t* samples) {
  for (int i = 0; i < kPoints; ++i) {
    left_[i] = (samples[2 * i] - 128) / 256.0;
    right_[i] = (samples[2 * i + 1] - 128) / 256.0;
    re_[i] = (left_[i] + right_[i]) / 2;
  }
}

void Analysis::Transform() {
  fft_.Forward(re_, im_);
  fft_.PowerSpectrum(re_, im_);
}

void HoldPeaks(double* peaks, const double* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (peaks[i] - values[i] > 3)
      peaks[i] = std::max(peaks[i] - 3, kPeakFloor);
    else
      peaks[i] = values[i];
  }
}

// Only the lower half holds spectrum values; the rest keeps what the transform left, which
// no picture reads, and is held the same way.
void Analysis::UpdatePeaks() { HoldPeaks(peaks_, re_, kPoints); }

}  // namespace bandmeter
