// Modulation mappers of TS 36.211 7.1 and Table 5.4.1-1 and the max-log soft demapper.
#include "tx/Modulation.h"

#include <cmath>
#include <cstddef>

namespace brannoc::tx {

namespace {

// 1 - 2b: the sign a Gray-mapped bit gives to its axis (0 -> +1, 1 -> -1).
double sign(std::uint32_t bit) { return bit != 0 ? -1.0 : 1.0; }

}  // namespace

std::uint32_t bitsPerSymbol(Constellation constellation) {
  switch (constellation) {
    case Constellation::PucchBpsk:
      return 1;
    case Constellation::PucchQpsk:
    case Constellation::Qpsk:
      return 2;
    case Constellation::Qam16:
      return 4;
    case Constellation::Qam64:
      return 6;
  }
  return 0;
}

bool constellationForQm(std::uint32_t Qm, Constellation& constellation) {
  switch (Qm) {
    case 2:
      constellation = Constellation::Qpsk;
      return true;
    case 4:
      constellation = Constellation::Qam16;
      return true;
    case 6:
      constellation = Constellation::Qam64;
      return true;
    default:
      return false;
  }
}

Symbol constellationPoint(Constellation constellation, std::uint32_t label) {
  const std::uint32_t Qm = bitsPerSymbol(constellation);
  // b[n] = b(i + n), the first bit being the most significant of the label.
  std::uint32_t b[6] = {};
  for (std::uint32_t n = 0; n < Qm; ++n) {
    b[n] = (label >> (Qm - 1 - n)) & 1u;
  }
  switch (constellation) {
    case Constellation::PucchBpsk:
      return {sign(b[0]), 0.0};
    case Constellation::PucchQpsk: {
      // 00 -> 1, 01 -> -j, 10 -> j, 11 -> -1
      constexpr Symbol points[4] = {{1.0, 0.0}, {0.0, -1.0}, {0.0, 1.0}, {-1.0, 0.0}};
      return points[(b[0] << 1) | b[1]];
    }
    case Constellation::Qpsk: {
      const double a = 1.0 / std::sqrt(2.0);
      return {sign(b[0]) * a, sign(b[1]) * a};
    }
    case Constellation::Qam16: {
      // b(i), b(i+1) choose the signs of I and Q, b(i+2), b(i+3) the amplitude 1 or 3.
      const double a = 1.0 / std::sqrt(10.0);
      return {sign(b[0]) * (2.0 - sign(b[2])) * a, sign(b[1]) * (2.0 - sign(b[3])) * a};
    }
    case Constellation::Qam64: {
      // Amplitudes 1, 3, 5, 7: 4 - (1 - 2b(i+2)) * (2 - (1 - 2b(i+4))) on I, likewise on Q.
      const double a = 1.0 / std::sqrt(42.0);
      return {sign(b[0]) * (4.0 - sign(b[2]) * (2.0 - sign(b[4]))) * a,
              sign(b[1]) * (4.0 - sign(b[3]) * (2.0 - sign(b[5]))) * a};
    }
  }
  return {};
}

std::vector<Symbol> modulate(std::span<const std::uint8_t> bits, Constellation constellation) {
  const std::size_t Qm = bitsPerSymbol(constellation);
  Symbol points[64];  // the constellation once, then looked up by label
  for (std::uint32_t label = 0; label < (1u << Qm); ++label) {
    points[label] = constellationPoint(constellation, label);
  }
  std::vector<Symbol> symbols;
  symbols.reserve((bits.size() + Qm - 1) / Qm);
  for (std::size_t first = 0; first < bits.size(); first += Qm) {
    std::uint32_t label = 0;
    for (std::size_t n = 0; n < Qm; ++n) {
      const std::size_t index = first + n;
      const std::uint32_t bit = index >= bits.size() || bits[index] != 0 ? 1u : 0u;
      label = (label << 1) | bit;
    }
    symbols.push_back(points[label]);
  }
  return symbols;
}

std::vector<double> demapMaxLog(std::span<const Symbol> received, Constellation constellation,
                                double N0) {
  const std::uint32_t Qm = bitsPerSymbol(constellation);
  const std::uint32_t numPoints = 1u << Qm;
  const std::size_t count = received.size();
  // Point by point over all the symbols at once (loops over plain arrays that run in vector
  // registers): best[(2 n + b) * count + s] is the least distance from symbol s to a point
  // whose bit n is b, the points taken in the order of their labels.
  std::vector<double> best(2 * Qm * count, INFINITY), distance(count);
  for (std::uint32_t label = 0; label < numPoints; ++label) {
    const Symbol point = constellationPoint(constellation, label);
    for (std::size_t s = 0; s < count; ++s) {
      const double dRe = received[s].re - point.re;
      const double dIm = received[s].im - point.im;
      distance[s] = dRe * dRe + dIm * dIm;
    }
    for (std::uint32_t n = 0; n < Qm; ++n) {
      double* slot = best.data() + (2 * n + ((label >> (Qm - 1 - n)) & 1u)) * count;
      for (std::size_t s = 0; s < count; ++s) {
        slot[s] = distance[s] < slot[s] ? distance[s] : slot[s];  // a select, not a branch
      }
    }
  }
  std::vector<double> llrs(count * Qm);
  for (std::uint32_t n = 0; n < Qm; ++n) {
    const double* zero = best.data() + 2 * n * count;
    const double* one = zero + count;
    for (std::size_t s = 0; s < count; ++s) llrs[s * Qm + n] = (zero[s] - one[s]) / N0;
  }
  return llrs;
}

}  // namespace brannoc::tx
