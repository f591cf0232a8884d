// Modulation, AWGN, max-log demapping and 8:5 quantisation of the soft values.
#include "tx/SoftChannel.h"

#include <cmath>
#include <cstddef>

#include "tx/UplinkTypes.h"

namespace brannoc::tx {

namespace {

constexpr double kLn10 = 2.302585092994045684017991;

bool usable(const ChannelSettings& settings) {
  if (settings.mode == ChannelMode::Ideal) {
    return settings.idealAmplitude >= 1 && settings.idealAmplitude <= kSoftMax;
  }
  return std::isfinite(settings.esN0Db) && std::fabs(settings.esN0Db) <= 300.0 &&
         std::isfinite(settings.llrScale) && settings.llrScale > 0.0;
}

// round(value), halves away from zero, saturated to -128..127; NaN (which cannot come from
// finite inputs) gives 0. Saturation comes first (127 and -128 round to themselves), and
// truncating value +- 0.5 is the floor of value + 0.5 above zero and the ceiling of
// value - 0.5 below it. Only selects, no branches: the signs and saturations are as random
// as the noise, and a loop of these runs in vector registers.
inline std::int32_t quantized(double value) {
  const double known = value == value ? value : 0.0;
  const double low = known < kSoftMin ? kSoftMin : known;
  const double clamped = low > kSoftMax ? kSoftMax : low;
  return static_cast<std::int32_t>(clamped + (clamped < 0.0 ? -0.5 : 0.5));
}

}  // namespace

std::int32_t quantizeLlr(double llr, double scale) { return quantized(llr * scale * kSoftOne); }

double noiseVarianceFromEsN0Db(double esN0Db) { return deterministicExp(-esN0Db * kLn10 / 10.0); }

bool makeSoftValues(std::span<const std::uint8_t> bits, Constellation constellation,
                    const ChannelSettings& settings, std::vector<std::int32_t>& soft) {
  soft.clear();
  GaussianSource noise(settings.seed);
  return appendSoftValues(bits, constellation, settings, noise, soft);
}

bool appendSoftValues(std::span<const std::uint8_t> bits, Constellation constellation,
                      const ChannelSettings& settings, GaussianSource& noise,
                      std::vector<std::int32_t>& soft) {
  if (!usable(settings)) {
    soft.clear();
    return false;
  }
  soft.reserve(soft.size() + bits.size());
  if (settings.mode == ChannelMode::Ideal) {
    for (std::uint8_t bit : bits) {
      soft.push_back(bit == kPlaceholderBit ? 0
                     : bit != 0             ? settings.idealAmplitude
                                            : -settings.idealAmplitude);
    }
    return true;
  }
  std::vector<Symbol> symbols = modulate(bits, constellation);
  const double N0 = noiseVarianceFromEsN0Db(settings.esN0Db);
  const double sigma = std::sqrt(N0 / 2.0);  // per real dimension
  for (Symbol& symbol : symbols) {
    const GaussianSource::Pair n = noise.nextPair();
    symbol.re += sigma * n.first;
    symbol.im += sigma * n.second;
  }
  appendDemappedSoftValues(bits, symbols, constellation, N0, settings.llrScale, soft);
  return true;
}

void appendDemappedSoftValues(std::span<const std::uint8_t> bits, std::span<const Symbol> received,
                              Constellation constellation, double N0, double llrScale,
                              std::vector<std::int32_t>& soft) {
  const std::vector<double> llrs = demapMaxLog(received, constellation, N0);
  const std::size_t start = soft.size();
  soft.resize(start + bits.size());
  std::int32_t* out = soft.data() + start;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const std::int32_t value = quantized(llrs[i] * llrScale * kSoftOne);
    out[i] = bits[i] == kPlaceholderBit ? 0 : value;
  }
}

}  // namespace brannoc::tx
