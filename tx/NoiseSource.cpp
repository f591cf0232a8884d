// Seeded uniform and Gaussian generators and the deterministic ln and exp they rely on.
#include "tx/NoiseSource.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace brannoc::tx {

namespace {

// ln 2 split in two (Cody and Waite): kLn2Hi has its low mantissa bits zero, so n * kLn2Hi is
// exact for the exponents met here, and kLn2Lo carries the rest.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLn2 = 0.6931471805599453094172321;
constexpr double kSqrtHalf = 0.7071067811865475244008444;

std::uint64_t splitmix64(std::uint64_t& x) {
  x += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = x;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t rotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// 2^n for the normal range, built from the exponent bits.
double powerOfTwo(int n) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(n + 1023) << 52);
}

// ln(x * 2^extra) for a positive normal x. Branch-free, so that a loop over many values
// runs in vector registers; every operation is the same on one value or many.
inline double logOfNormal(double x, double extra) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  // The binary exponent as a double, exactly: 2^52 + e built from the bits, minus 2^52.
  const double biased =
      std::bit_cast<double>((bits >> 52) | 0x4330000000000000ull) - 4503599627370496.0;
  // Mantissa m in [1, 2), moved to [sqrt(1/2), sqrt(2)) so that |f| below stays small.
  double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  const bool high = m > 2.0 * kSqrtHalf;  // a select rather than a branch: half the values
  m *= high ? 0.5 : 1.0;
  const double exponent = biased - 1023.0 + extra + (high ? 1.0 : 0.0);
  // ln(m) = 2 atanh(f) = 2 (f + f^3/3 + f^5/5 + ...), f = (m - 1) / (m + 1), |f| <= 0.172.
  const double f = (m - 1.0) / (m + 1.0);
  const double f2 = f * f;
  // 1/k for k = 23, 21, ..., 1 (f2^11 < 1e-16: the terms beyond do not count), the same
  // correctly rounded values a division gives, without the divisions.
  // Written out rather than looped, so that a loop around this function has no inner loop.
  double series = 1.0 / 23;
  series = series * f2 + 1.0 / 21;
  series = series * f2 + 1.0 / 19;
  series = series * f2 + 1.0 / 17;
  series = series * f2 + 1.0 / 15;
  series = series * f2 + 1.0 / 13;
  series = series * f2 + 1.0 / 11;
  series = series * f2 + 1.0 / 9;
  series = series * f2 + 1.0 / 7;
  series = series * f2 + 1.0 / 5;
  series = series * f2 + 1.0 / 3;
  series = series * f2 + 1.0;
  return exponent * kLn2Hi + (exponent * kLn2Lo + 2.0 * f * series);
}

}  // namespace

double deterministicLog(double x) {
  if (x < 0.0 || x != x) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (x == 0.0) {
    return -std::numeric_limits<double>::infinity();
  }
  if (x == std::numeric_limits<double>::infinity()) {
    return x;
  }
  if (x < std::numeric_limits<double>::min()) {  // subnormal: scale into the normal range
    return logOfNormal(x * powerOfTwo(54), -54.0);
  }
  return logOfNormal(x, 0.0);
}

double deterministicExp(double x) {
  // x = n ln2 + r, |r| <= ln2 / 2; e^r by its Taylor series (r^18 / 18! < 1e-17).
  const double scaled = x / kLn2;
  const int n = static_cast<int>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
  const double r = (x - n * kLn2Hi) - n * kLn2Lo;
  double series = 1.0;
  for (int k = 18; k >= 1; --k) {
    series = 1.0 + series * r / k;
  }
  // Split 2^n in two factors so that neither leaves the normal range for |x| < 700.
  const int half = n / 2;
  return series * powerOfTwo(half) * powerOfTwo(n - half);
}

Xoshiro256::Xoshiro256(std::uint64_t seed) {
  for (std::uint64_t& word : itsState) {
    word = splitmix64(seed);
  }
}

std::uint64_t Xoshiro256::next() {
  const std::uint64_t result = rotateLeft(itsState[1] * 5, 7) * 9;
  const std::uint64_t t = itsState[1] << 17;
  itsState[2] ^= itsState[0];
  itsState[3] ^= itsState[1];
  itsState[1] ^= itsState[2];
  itsState[0] ^= itsState[3];
  itsState[2] ^= t;
  itsState[3] = rotateLeft(itsState[3], 45);
  return result;
}

double Xoshiro256::nextUniform() {
  return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);  // 2^-53
}

void GaussianSource::fill(std::span<double> out) {
  // Rounds of candidate points, never more than the pairs still wanted, so that the
  // generator ends where nextPair would leave it: first their uniforms, then the accepted
  // points gathered in order without a branch, then the factors of all of them at once
  // (a loop the compiler runs in vector registers).
  constexpr std::size_t kRound = 64;
  double u[2 * kRound], v1[kRound], v2[kRound], s[kRound], factor[kRound];
  std::size_t done = 0;
  const std::size_t pairs = out.size() / 2;
  while (done < pairs) {
    const std::size_t candidates = std::min(kRound, pairs - done);
    for (std::size_t i = 0; i < 2 * candidates; ++i) {
      u[i] = 2.0 * itsGenerator.nextUniform() - 1.0;
    }
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < candidates; ++i) {
      const double a = u[2 * i], b = u[2 * i + 1], r = a * a + b * b;
      v1[accepted] = a;
      v2[accepted] = b;
      s[accepted] = r;
      accepted += (r < 1.0) & (r != 0.0);
    }
    for (std::size_t p = 0; p < accepted; ++p) {
      factor[p] = std::sqrt(-2.0 * logOfNormal(s[p], 0.0) / s[p]);
    }
    double* o = out.data() + 2 * done;
    for (std::size_t p = 0; p < accepted; ++p) {
      o[2 * p] = v1[p] * factor[p];
      o[2 * p + 1] = v2[p] * factor[p];
    }
    done += accepted;
  }
}

GaussianSource::Pair GaussianSource::nextPair() {
  double v1 = 0.0;
  double v2 = 0.0;
  double s = 0.0;
  do {
    v1 = 2.0 * itsGenerator.nextUniform() - 1.0;
    v2 = 2.0 * itsGenerator.nextUniform() - 1.0;
    s = v1 * v1 + v2 * v2;
  } while (s >= 1.0 || s == 0.0);
  const double factor = std::sqrt(-2.0 * deterministicLog(s) / s);
  return {v1 * factor, v2 * factor};
}

}  // namespace brannoc::tx
