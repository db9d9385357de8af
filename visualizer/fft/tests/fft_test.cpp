// The transform against FFTW, the windows, the power spectrum and the table rules.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "visualizer/Fft.h"

namespace {

constexpr int kN = 256;
constexpr int kBits = 8;

// FFTW's transform of re + i*im in the given direction (FFTW_FORWARD: e^(-2*pi*i*mk/N)).
void fftw(const std::vector<double>& re, const std::vector<double>& im, int sign,
          std::vector<double>& out_re, std::vector<double>& out_im) {
  const int n = static_cast<int>(re.size());
  auto* in = fftw_alloc_complex(n);
  auto* out = fftw_alloc_complex(n);
  fftw_plan plan = fftw_plan_dft_1d(n, in, out, sign, FFTW_ESTIMATE);
  for (int i = 0; i < n; ++i) {
    in[i][0] = re[i];
    in[i][1] = im[i];
  }
  fftw_execute(plan);
  out_re.resize(n);
  out_im.resize(n);
  for (int i = 0; i < n; ++i) {
    out_re[i] = out[i][0];
    out_im[i] = out[i][1];
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}

std::vector<double> random_block(unsigned seed, int n = kN) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-0.5, 0.5);
  std::vector<double> v(n);
  for (double& x : v) x = d(gen);
  return v;
}

std::vector<double> sine(double bin, double amplitude = 0.5) {
  std::vector<double> v(kN);
  for (int i = 0; i < kN; ++i) v[i] = amplitude * std::sin(2 * std::numbers::pi * bin * i / kN);
  return v;
}

// The transform written out stage by stage, butterfly by butterfly, as the class promises
// to compute it; the class's own loop must give the very same numbers.
void reference_transform(const CFft& f, double* re, double* im, int bits, int direction) {
  const int n = 1 << bits;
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
        re[c] = dr * f.m_pCos[t] - di * f.m_pSin[t];
        im[c] = dr * f.m_pSin[t] + di * f.m_pCos[t];
      }
    }
    groups *= 2;
  }
  for (double* data : {re, im}) {
    std::vector<double> work(n);
    for (int i = 0; i < n; ++i) {
      int r = 0;
      for (int b = 0; b < bits; ++b) r = (r << 1) | ((i >> b) & 1);
      work[i] = data[r];
    }
    std::copy(work.begin(), work.end(), data);
  }
  if (direction == -1)
    for (int i = 0; i < n; ++i) re[i] /= n, im[i] /= n;
}

TEST(Fft, InitTakesOnlyAPowerOfTwoThatMatchesItsBits) {
  CFft f;
  EXPECT_EQ(f.m_pSin, nullptr);
  // Before Init the calls touch nothing (a caller's mistake must not write anywhere).
  std::vector<double> re(kN, 1.0), im(kN, 2.0);
  f.Forward(re.data(), im.data());
  EXPECT_EQ(re, std::vector<double>(kN, 1.0));
  EXPECT_EQ(im, std::vector<double>(kN, 2.0));

  ASSERT_NE(f.Init(kN, kBits), 0);
  EXPECT_EQ(f.m_nSize, kN);
  EXPECT_EQ(f.m_nBits, kBits);
  const double* tables = f.m_pSin;
  struct {
    int size, bits;
  } refused[] = {{256, 7}, {255, 8}, {0, 0}, {256, -1}, {1 << 30, 31}, {-256, 8}};
  for (auto r : refused) {
    SCOPED_TRACE(testing::Message() << r.size << ", " << r.bits);
    EXPECT_EQ(f.Init(r.size, r.bits), 0);
    EXPECT_EQ(f.m_nSize, kN);  // nothing changed
    EXPECT_EQ(f.m_nBits, kBits);
    EXPECT_EQ(f.m_pSin, tables);
  }
  // Init again for another size rebuilds everything.
  ASSERT_NE(f.Init(16, 4), 0);
  EXPECT_EQ(f.m_nSize, 16);
  EXPECT_DOUBLE_EQ(f.m_pCos[4], std::cos(-2 * std::numbers::pi * 4 / 16));
}

TEST(Fft, TablesFollowTheDirection) {
  CFft f;
  ASSERT_EQ(f.BuildTables(kN, 1), 1);
  EXPECT_DOUBLE_EQ(f.m_pSin[64], -1.0);  // sin(-pi/2)
  EXPECT_DOUBLE_EQ(f.m_pCos[0], 1.0);
  EXPECT_DOUBLE_EQ(f.m_pWindow[128], 1.0);  // Hanning at the middle
  ASSERT_EQ(f.BuildTables(kN, -1), 1);
  EXPECT_DOUBLE_EQ(f.m_pSin[64], 1.0);
  EXPECT_EQ(f.BuildTables(kN, 0), 0);
  EXPECT_EQ(f.BuildTables(kN, 2), 0);
  EXPECT_EQ(f.m_pSin, nullptr);
  EXPECT_EQ(f.m_pCos, nullptr);
  EXPECT_EQ(f.m_pWork, nullptr);
  EXPECT_EQ(f.m_pWindow, nullptr);
}

TEST(Fft, WindowsArePeriodicAndAnUnknownTypeWritesNothing) {
  struct Case {
    int type;
    double at0, at64, at128;
  } cases[] = {
      {0, 0.0, 0.5, 1.0},    // Hanning
      {1, 0.08, 0.54, 1.0},  // Hamming
      {2, 0.0, 0.34, 1.0},   // Blackman (0.42 - 0.5 + 0.08 at 0)
      {3, 1.0, 1.0, 1.0},    // rectangular
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<double> w(kN, -7.0);
    ASSERT_EQ(CFft::BuildWindow(w.data(), c.type, kN), 1);
    EXPECT_NEAR(w[0], c.at0, 1e-15);
    EXPECT_NEAR(w[64], c.at64, 1e-15);
    EXPECT_NEAR(w[128], c.at128, 1e-15);
    // Periodic: symmetric around N/2, and (but for the rectangle) 0 only at index 0.
    for (int k = 1; k < kN; ++k) {
      EXPECT_NEAR(w[k], w[kN - k], 1e-15) << k;
      if (c.type == 0) {
        EXPECT_GT(w[k], 0.0) << k;
      }
    }
    if (c.type == 3) {
      EXPECT_EQ(w, std::vector<double>(kN, 1.0));
    }
  }
  std::vector<double> w(kN, -7.0);
  EXPECT_EQ(CFft::BuildWindow(w.data(), 4, kN), 0);
  EXPECT_EQ(CFft::BuildWindow(w.data(), -1, kN), 0);
  EXPECT_EQ(CFft::BuildWindow(w.data(), 0, 0), 1);
  EXPECT_EQ(CFft::BuildWindow(w.data(), 0, -5), 1);
  EXPECT_EQ(w, std::vector<double>(kN, -7.0));
}

TEST(Fft, TransformIsTheButterflyLoopAndAgreesWithFftw) {
  CFft f;
  ASSERT_NE(f.Init(kN, kBits), 0);
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    auto re = random_block(seed), im = random_block(seed + 100);
    std::vector<double> want_re, want_im;
    fftw(re, im, FFTW_FORWARD, want_re, want_im);
    auto ref_re = re, ref_im = im;
    reference_transform(f, ref_re.data(), ref_im.data(), kBits, 1);
    ASSERT_EQ(f.Transform(re.data(), im.data(), kBits, 1), 1);
    // Bit for bit the loop as written, and within rounding the true transform.
    EXPECT_EQ(re, ref_re);
    EXPECT_EQ(im, ref_im);
    for (int m = 0; m < kN; ++m) {
      EXPECT_NEAR(re[m], want_re[m], 1e-12) << m;
      EXPECT_NEAR(im[m], want_im[m], 1e-12) << m;
    }
  }
}

TEST(Fft, EverySizeOfTablesGivesTheButterflyLoopToTheBit) {
  // The sizes cover an odd and an even number of stages, the smallest grouped path and
  // the plain one below it.
  for (int bits : {3, 4, 5, 6, 7, 9, 10}) {
    SCOPED_TRACE(bits);
    const int n = 1 << bits;
    CFft f;
    ASSERT_NE(f.Init(n, bits), 0);
    auto re = random_block(20 + bits, n), im = random_block(40 + bits, n);
    auto ref_re = re, ref_im = im;
    reference_transform(f, ref_re.data(), ref_im.data(), bits, 1);
    f.Transform(re.data(), im.data(), bits, 1);
    EXPECT_EQ(re, ref_re);
    EXPECT_EQ(im, ref_im);
  }
}

TEST(Fft, InverseTablesWithScalingGiveTheInputBack) {
  CFft f;
  ASSERT_NE(f.Init(kN, kBits), 0);
  const auto x_re = random_block(7), x_im = random_block(8);
  auto re = x_re, im = x_im;
  f.Transform(re.data(), im.data(), kBits, 1);
  ASSERT_EQ(f.BuildTables(kN, -1), 1);
  auto ref_re = re, ref_im = im;
  reference_transform(f, ref_re.data(), ref_im.data(), kBits, -1);
  f.Transform(re.data(), im.data(), kBits, -1);
  EXPECT_EQ(re, ref_re);
  EXPECT_EQ(im, ref_im);
  for (int i = 0; i < kN; ++i) {
    EXPECT_NEAR(re[i], x_re[i], 1e-15) << i;
    EXPECT_NEAR(im[i], x_im[i], 1e-15) << i;
  }
}

TEST(Fft, ASmallerTransformOverTheTablesStaysInsideThem) {
  // Sixteen points over the 256-point tables read their twiddles at the loop's index
  // k*groups, as written; a transform larger than the tables is refused without touching
  // the data (it would read past them).
  CFft f;
  ASSERT_NE(f.Init(kN, kBits), 0);
  auto re = random_block(11, 16), im = random_block(12, 16);
  auto ref_re = re, ref_im = im;
  reference_transform(f, ref_re.data(), ref_im.data(), 4, 1);
  f.Transform(re.data(), im.data(), 4, 1);
  EXPECT_EQ(re, ref_re);
  EXPECT_EQ(im, ref_im);

  auto big_re = random_block(13, 512), big_im = random_block(14, 512);
  const auto before = big_re;
  EXPECT_EQ(f.Transform(big_re.data(), big_im.data(), 9, 1), 1);
  EXPECT_EQ(big_re, before);
}

TEST(Fft, AConstantBlockLandsInBinZeroAndItsTwoNeighbours) {
  CFft f;
  ASSERT_NE(f.Init(kN, kBits), 0);
  std::vector<double> re(kN, 0.25), im(kN, 9.0);
  f.Forward(re.data(), im.data());
  // The Hanning window spreads the constant over bins 0 and +-1: N/2 * 0.25 and half of it.
  EXPECT_NEAR(re[0], 0.25 * kN / 2, 1e-12);
  EXPECT_NEAR(re[1], -0.25 * kN / 4, 1e-12);
  EXPECT_NEAR(re[kN - 1], -0.25 * kN / 4, 1e-12);
  for (int m = 2; m < kN - 1; ++m) {
    EXPECT_NEAR(re[m], 0.0, 1e-12) << m;
    EXPECT_NEAR(im[m], 0.0, 1e-12) << m;
  }
}

TEST(Fft, PowerSpectrumPeaksAtTheSinesBinAndWritesOnlyTheLowerHalf) {
  CFft f;
  ASSERT_NE(f.Init(kN, kBits), 0);
  for (int m : {2, 3, 20, 64, 100, 126}) {
    SCOPED_TRACE(m);
    auto re = sine(m), im = std::vector<double>(kN);
    f.Forward(re.data(), im.data());
    const auto transformed_re = re, transformed_im = im;
    ASSERT_EQ(f.PowerSpectrum(re.data(), im.data()), 1);
    EXPECT_EQ(re[0], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(std::max_element(re.begin() + 1, re.begin() + kN / 2) - re.begin(), m);
    // The value is the natural-log, bin-weighted power of the transform.
    const double p = transformed_re[m] * transformed_re[m] + transformed_im[m] * transformed_im[m];
    EXPECT_DOUBLE_EQ(re[m], 10.0 * std::log(2.0 * p * m / kN));
    EXPECT_TRUE(std::equal(re.begin() + kN / 2, re.end(), transformed_re.begin() + kN / 2));
    EXPECT_EQ(im, transformed_im);
  }
}

TEST(Fft, ForwardWindowsTheBlockAndThrowsAwayTheImaginaryInput) {
  // A real block through Forward equals FFTW's transform of the Hanning-windowed block.
  CFft f;
  ASSERT_NE(f.Init(kN, kBits), 0);
  auto x = random_block(21);
  std::vector<double> windowed(kN), zeros(kN), want_re, want_im;
  for (int k = 0; k < kN; ++k)
    windowed[k] = x[k] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / kN));
  fftw(windowed, zeros, FFTW_FORWARD, want_re, want_im);
  std::vector<double> im(kN, 3.0);
  f.Forward(x.data(), im.data());
  for (int m = 0; m < kN; ++m) {
    EXPECT_NEAR(x[m], want_re[m], 1e-12) << m;
    EXPECT_NEAR(im[m], want_im[m], 1e-12) << m;
  }
}

}  // namespace
