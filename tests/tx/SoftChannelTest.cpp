// Channel model: the Gray mapping of TS 36.211 7.1 and Table 5.4.1-1, the deterministic
// ln/exp and Gaussian source, 8:5 quantisation, ideal and AWGN soft values, and the
// reproducibility of a seeded run (the same hash is asserted in the 32-bit and 64-bit builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tx/Bits.h"
#include "tx/Modulation.h"
#include "tx/NoiseSource.h"
#include "tx/SoftChannel.h"
#include "tx/UplinkTypes.h"

namespace brannoc::tx {
namespace {

// Each expected coordinate is divided by sqrt(scale) before comparing, so QPSK label 0b01 must
// come out as (1, -1)/sqrt(2), about (0.7071, -0.7071).
TEST(Modulation, ConstellationPointsOfTheStandard) {
  // Label with b(i) as the most significant bit; I and Q before normalisation by sqrt(scale).
  const auto qpsk = Constellation::Qpsk, qam16 = Constellation::Qam16;
  const auto qam64 = Constellation::Qam64, pucch = Constellation::PucchQpsk;
  // Scale is the divisor under the square root: 2 for QPSK, 10 for 16QAM, 42 for 64QAM, and 1 for
  // the PUCCH points, which are given already on the unit circle.
  const struct {
    Constellation constellation;
    std::uint32_t label;
    double re, im, scale;
  } cases[] = {
      {qpsk, 0b01, 1, -1, 2},        {qpsk, 0b10, -1, 1, 2},         {qam16, 0b0001, 1, 3, 10},
      {qam16, 0b0010, 3, 1, 10},     {qam16, 0b0111, 3, -3, 10},     {qam16, 0b1101, -1, -3, 10},
      {qam64, 0b000000, 3, 3, 42},   {qam64, 0b000101, 3, 7, 42},    {qam64, 0b001010, 7, 3, 42},
      {qam64, 0b100111, -1, 7, 42},  {qam64, 0b111111, -7, -7, 42},  {pucch, 0b01, 0, -1, 1},
      {pucch, 0b10, 0, 1, 1},        {pucch, 0b11, -1, 0, 1},
      {Constellation::PucchBpsk, 1, -1, 0, 1},
  };
  for (const auto& c : cases) {
    const Symbol s = constellationPoint(c.constellation, c.label);
    EXPECT_NEAR(s.re, c.re / std::sqrt(c.scale), 1e-15) << c.label;
    EXPECT_NEAR(s.im, c.im / std::sqrt(c.scale), 1e-15) << c.label;
  }
}

TEST(Modulation, UnitEnergyAndGrayNeighbours) {
  // Nearest points lie 2 / sqrt(scale) apart and must differ in exactly one bit.
  for (auto [c, scale] : {std::pair{Constellation::Qpsk, 2.0}, {Constellation::Qam16, 10.0},
                          {Constellation::Qam64, 42.0}}) {
    // One label per bit pattern, so 64QAM's 6 bits give 64 points.
    const std::uint32_t points = 1u << bitsPerSymbol(c);
    // For 16QAM this is 2 / sqrt(10), about 0.632.
    const double dmin = 2 / std::sqrt(scale);
    double energy = 0;
    for (std::uint32_t a = 0; a < points; ++a) {
      const Symbol s = constellationPoint(c, a);
      energy += s.re * s.re + s.im * s.im;
      // Taking b below a visits each unordered pair once.
      for (std::uint32_t b = 0; b < a; ++b) {
        const Symbol t = constellationPoint(c, b);
        const double distance = std::hypot(s.re - t.re, s.im - t.im);
        // The 0.9999 and 1.0001 margins absorb rounding, so points exactly dmin apart count as
        // neighbours and farther ones do not.
        EXPECT_GT(distance, dmin * 0.9999) << "points " << a << " and " << b << " too close";
        EXPECT_TRUE(distance > dmin * 1.0001 || std::popcount(a ^ b) == 1)
            << "neighbours " << a << " and " << b << " differ in more than one bit";
      }
    }
    // Every label is drawn equally often, so the plain mean over all labels is the average symbol
    // energy.
    EXPECT_NEAR(energy / points, 1.0, 1e-12);
  }
}

TEST(NoiseSource, LogAndExpMatchTheLibraryClosely) {
  for (double x : {1e-300, 3e-17, 0.1, 0.70710678, 0.9999999, 1.0, 1.5, 1e10}) {
    // The relative bound scales with |log x|; the 1e-300 term lets x = 1.0, whose log is 0, pass
    // only with a result of essentially zero.
    EXPECT_NEAR(deterministicLog(x), std::log(x), 4e-16 * std::fabs(std::log(x)) + 1e-300) << x;
  }
  // The smallest subnormal has a log near -744, so an absolute tolerance is used.
  EXPECT_NEAR(deterministicLog(4.9e-324), std::log(4.9e-324), 1e-12);  // subnormal
  for (double x : {-690.0, -2.302585, -0.3, 0.0, 0.2, 6.9, 690.0}) {
    // The inputs stay within about ±690, so exp stays finite and above the subnormal range, and
    // the ratio is meaningful.
    EXPECT_NEAR(deterministicExp(x) / std::exp(x), 1.0, 1e-15) << x;
  }
}

// The cases fit llr × scale × 32, rounded half away from zero and saturated to [-128, 127]: 2.5 ×
// 0.5 × 32 = 40, 4.0 × 32 = 128 clips to 127, 0.49 / 32 rounds to 0, and NaN gives 0.
TEST(SoftChannel, QuantisationTo8Point5) {
  const struct {
    double llr, scale;
    std::int32_t raw;
  } cases[] = {{-1.0, 1.0, -32},   {0.5 / 32, 1.0, 1},  {-0.5 / 32, 1.0, -1}, {0.49 / 32, 1.0, 0},
               {3.96875, 1.0, 127}, {4.0, 1.0, 127},    {-4.0, 1.0, -128},    {-1e9, 1.0, -128},
               {1.0, 0.25, 8},      {2.5, 0.5, 40},     {INFINITY, 1.0, 127}, {-INFINITY, 1.0, -128},
               {NAN, 1.0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(quantizeLlr(c.llr, c.scale), c.raw) << c.llr << " x " << c.scale;
  }
  // The variance is 10^(-EsN0/10): 10 dB gives 0.1 and -3 dB gives 10^0.3, about 1.995.
  EXPECT_NEAR(noiseVarianceFromEsN0Db(10.0), 0.1, 1e-16);
  EXPECT_NEAR(noiseVarianceFromEsN0Db(-3.0), std::pow(10.0, 0.3), 1e-14);
}

// Ideal values (+-A, 0 for a placeholder) are checked through the PUSCH transmitter.
TEST(SoftChannel, IdealAmplitudeAboveTheFormatIsRefused) {
  ChannelSettings settings;
  // An amplitude of 128 is one above the largest 8-bit soft value, 127.
  settings.idealAmplitude = 128;
  // The output starts non-empty so the test can show that a refusal also empties it.
  std::vector<std::int32_t> soft{1};
  EXPECT_FALSE(makeSoftValues(Bits{1, 0}, Constellation::Qam16, settings, soft));
  EXPECT_TRUE(soft.empty());
}

Bits patternBits(std::size_t length) {
  Bits bits(length);
  // A fixed mix of ones and zeros: i = 0 and 1 give 1 (remainders 0 and 4), and i = 2 gives 0
  // (remainder 8).
  for (std::size_t i = 0; i < length; ++i) bits[i] = ((i * 37 + i / 7) % 11) < 5 ? 1 : 0;
  return bits;
}

ChannelSettings awgn(double esN0Db, double llrScale, std::uint64_t seed = 1) {
  // The braces fill ChannelSettings in member order: AWGN mode, 64, the Es/N0, the seed and the
  // LLR scale.
  return {ChannelMode::Awgn, 64, esN0Db, seed, llrScale};
}

TEST(SoftChannel, HighSnrSoftValuesFavourTheSentBitsPositiveForOne) {
  // At 30 dB the noise variance is 0.001, so no sign should flip.
  const ChannelSettings settings = awgn(30.0, 0.01);
  for (Constellation c : {Constellation::Qpsk, Constellation::Qam16, Constellation::Qam64,
                          Constellation::PucchBpsk, Constellation::PucchQpsk}) {
    Bits bits = patternBits(600);
    // A placeholder bit must give a soft value of exactly 0.
    bits[6] = kPlaceholderBit;
    std::vector<std::int32_t> soft;
    ASSERT_TRUE(makeSoftValues(bits, c, settings, soft));
    ASSERT_EQ(soft.size(), bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
      const int sign = bits[i] == kPlaceholderBit ? 0 : bits[i] == 1 ? 1 : -1;
      // (soft > 0) - (soft < 0) is the sign of the soft value, -1, 0 or +1, compared with the
      // expected one.
      EXPECT_EQ((soft[i] > 0) - (soft[i] < 0), sign)
          << "constellation " << static_cast<int>(c) << " bit " << i << " soft " << soft[i];
    }
  }
}

std::uint64_t fnv1a(const std::vector<std::int32_t>& values) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (std::int32_t v : values) {
    for (int byte = 0; byte < 4; ++byte) {
      // Each value's four bytes are taken least significant first through shifts on the unsigned
      // value, so the hash does not depend on host byte order.
      hash ^= (static_cast<std::uint32_t>(v) >> (8 * byte)) & 0xFFu;
      hash *= 0x100000001B3ull;
    }
  }
  return hash;
}

TEST(SoftChannel, SeededRunIsReproducibleOnEveryBuild) {
  // The recorded hash holds on the 32-bit and the 64-bit build alike.
  const Bits bits = patternBits(3000);
  std::vector<std::int32_t> soft, otherSeed;
  ASSERT_TRUE(makeSoftValues(bits, Constellation::Qam64, awgn(8.5, 0.5, 20240607), soft));
  EXPECT_EQ(fnv1a(soft), 0x7813d97947e34e50ull) << std::hex << fnv1a(soft);
  // The next seed must change the output, which shows the seed reaches the noise.
  ASSERT_TRUE(makeSoftValues(bits, Constellation::Qam64, awgn(8.5, 0.5, 20240608), otherSeed));
  EXPECT_NE(soft, otherSeed);
}

TEST(NoiseSource, SeededSamplesAreBitExactOnEveryBuildAndGaussian) {
  // Quantisation could hide a last-bit difference; the samples themselves must not differ.
  GaussianSource source(7);
  std::uint64_t hash = 0xCBF29CE484222325ull;
  const int pairs = 2000;
  double sum = 0, sumSquares = 0, sumProducts = 0;
  for (int n = 0; n < pairs; ++n) {
    const GaussianSource::Pair p = source.nextPair();
    // The exp of each first sample is hashed too, so deterministicExp's bit-exactness is covered
    // as well.
    for (double sample : {p.first, p.second, deterministicExp(p.first)}) {
      // bit_cast hashes the exact bit pattern, so a difference in the last bit changes the hash.
      hash = (hash ^ std::bit_cast<std::uint64_t>(sample)) * 0x100000001B3ull;
    }
    sum += p.first + p.second;
    sumSquares += p.first * p.first + p.second * p.second;
    sumProducts += p.first * p.second;
  }
  EXPECT_EQ(hash, 0xde36ee46d8cfcc4dull) << std::hex << hash;
  EXPECT_NEAR(sum / (2 * pairs), 0.0, 0.05);  // about three standard deviations
  EXPECT_NEAR(sumSquares / (2 * pairs), 1.0, 0.07);
  // A mean product near 0 shows the two samples of a pair are uncorrelated.
  EXPECT_NEAR(sumProducts / pairs, 0.0, 0.07);
}

// The batched draws are the pairs one at a time, bit for bit, whatever the batch boundaries.
TEST(NoiseSource, FillGivesTheSamePairsAsNextPair) {
  // The sizes include zero, odd counts and values on either side of 16 and 128.
  for (const std::size_t size : {0u, 1u, 2u, 15u, 16u, 17u, 40u, 127u, 128u, 129u, 4033u}) {
    GaussianSource one(11), batched(11);
    // The -7.0 sentinel shows which slots fill wrote.
    std::vector<double> out(size, -7.0);
    batched.fill(out);
    // i + 1 < size visits whole pairs only, so for 17 it checks 8 pairs.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      const GaussianSource::Pair p = one.nextPair();
      EXPECT_EQ(std::bit_cast<std::uint64_t>(out[i]), std::bit_cast<std::uint64_t>(p.first));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(out[i + 1]), std::bit_cast<std::uint64_t>(p.second));
    }
    if (size % 2 == 1) {
      // An odd size leaves the last slot unwritten.
      EXPECT_EQ(out.back(), -7.0) << size;
    }
    // Both sources must now be at the same point, so fill used exactly size / 2 pairs, rounded
    // down.
    EXPECT_EQ(batched.nextPair().first, one.nextPair().first) << size;
  }
}

}  // namespace
}  // namespace brannoc::tx
