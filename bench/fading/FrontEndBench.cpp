// One PUSCH subframe of FRC A3-2 (6 PRB QPSK, 1.4 MHz) through the SC-FDMA transmitter, the
// EPA 5 Hz channel on 2 receive antennas with noise, and the estimating receiver front end to
// the soft values; then the true-channel receiver, and the channel alone for comparison.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fading/FadingFrontEnd.h"
#include "tx/NoiseSource.h"

namespace {

using namespace brannoc;

void subframe(benchmark::State& state, fading::ChannelModel model, bool perfect) {
  fading::FadingFrontEnd chain;
  std::string error;
  if (!chain.configure({model, 2, perfect, 0}, 6, tx::CyclicPrefix::Normal, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  tx::Xoshiro256 random(1);
  std::vector<std::uint8_t> bits(1728);
  for (auto& b : bits) b = static_cast<std::uint8_t>(random.next() & 1);
  std::vector<std::int32_t> soft;
  std::uint64_t n = 0;
  for (auto _ : state) {
    chain.softValues(bits, tx::Constellation::Qpsk, {0.0, 5, 1e-3 * static_cast<double>(n), n}, 1.0,
                     soft);
    benchmark::DoNotOptimize(soft.data());
    ++n;
  }
}

void Epa5EstimatedA32(benchmark::State& state) {
  subframe(state, fading::ChannelModel::Epa5, false);
}
void Epa5PerfectA32(benchmark::State& state) { subframe(state, fading::ChannelModel::Epa5, true); }
void Etu300EstimatedA32(benchmark::State& state) {
  subframe(state, fading::ChannelModel::Etu300, false);
}

BENCHMARK(Epa5EstimatedA32)->Unit(benchmark::kMicrosecond);
BENCHMARK(Epa5PerfectA32)->Unit(benchmark::kMicrosecond);
BENCHMARK(Etu300EstimatedA32)->Unit(benchmark::kMicrosecond);

}  // namespace
