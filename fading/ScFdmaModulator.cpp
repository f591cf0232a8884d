// SC-FDMA modulation of a PUSCH subframe.
#include "fading/ScFdmaModulator.h"

#include <algorithm>
#include <cmath>

#include "fading/Dmrs.h"

namespace brannoc::fading {

bool ScFdmaModulator::configure(const UplinkGrid& grid, std::uint32_t numPrb) {
  if (numPrb == 0 || numPrb > grid.numRb) return false;
  itsGrid = grid;
  itsM = 12 * numPrb;
  // The sequence uses cyclic shift 0. It is empty when numPrb is outside 1..110, and the return
  // below checks that.
  itsDmrs = dmrsSequence(numPrb, 0);
  itsShift = halfSubcarrierShift(grid);
  itsIn.assign(std::max(itsM, grid.fftSize), {});
  itsOut.assign(itsIn.size(), {});
  itsBins.assign(grid.fftSize, {});
  itsTime.assign(grid.fftSize, {});
  itsBin.clear();
  // A negative subcarrier k wraps to bin N + k. For example, N = 128 and k = -36 give bin 92.
  for (std::uint32_t i = 0; i < itsM; ++i) {
    const std::int32_t k = allocatedSubcarrier(grid, i);
    itsBin.push_back(static_cast<std::uint32_t>(k + static_cast<std::int32_t>(grid.fftSize)) %
                     grid.fftSize);
  }
  return !itsDmrs.empty() && itsDft.plan(itsM) && itsIfft.plan(grid.fftSize);
}

bool ScFdmaModulator::modulate(std::span<const tx::Symbol> data, std::vector<Complex>& samples) {
  const UplinkGrid& g = itsGrid;
  const std::uint32_t symbols = 2 * g.symbolsPerSlot;
  // Every symbol but the two DMRS symbols carries data. With normal CP, 14 - 2 = 12 symbols; at 10
  // PRB (M = 120) that is 1440 modulation symbols.
  if (data.size() != static_cast<std::size_t>(symbols - 2) * itsM) return false;
  samples.resize(g.subframeSamples);  // every sample is written below: the symbols tile it
  const double dftScale = 1.0 / std::sqrt(static_cast<double>(itsM));
  const double ifftScale = 1.0 / std::sqrt(static_cast<double>(g.fftSize));
  // itsShift covers n = -maxCp .. N-1, so its length beyond N is the longest cyclic prefix.
  const std::uint32_t maxCp = static_cast<std::uint32_t>(itsShift.size()) - g.fftSize;
  // next advances only on data symbols, so the data is consumed in order across the DMRS gaps.
  std::size_t next = 0;
  for (std::uint32_t l = 0; l < symbols; ++l) {
    const Complex* freq = itsDmrs.data();
    // DMRS symbols go straight onto the subcarriers with no DFT.
    if (l != g.dmrsSymbol[0] && l != g.dmrsSymbol[1]) {
      for (std::uint32_t i = 0; i < itsM; ++i, ++next) itsIn[i] = {data[next].re, data[next].im};
      itsDft.forward(itsIn.data(), itsOut.data());
      for (std::uint32_t i = 0; i < itsM; ++i) itsOut[i] *= dftScale;
      freq = itsOut.data();
    }
    // Unallocated bins must be zero in every symbol, so the previous symbol's values are cleared.
    std::fill(itsBins.begin(), itsBins.end(), Complex{});
    for (std::uint32_t i = 0; i < itsM; ++i) itsBins[itsBin[i]] = freq[i];
    itsIfft.backward(itsBins.data(), itsTime.data());
    // x(n) = u(n mod N) e^(j pi n / N) / sqrt(N), n = -N_CP .. N-1: the cyclic prefix from
    // the end of u, then u.
    Complex* out = samples.data() + g.symbolStart[l];
    const std::int64_t cp = g.cpLength[l], N = g.fftSize;
    const Complex* shift = itsShift.data() + maxCp;  // shift[n] for n = -maxCp .. N-1
    // The prefix reads the end of u, but the shift is indexed by negative n. This keeps the
    // half-subcarrier phase e^(j pi n / N) continuous into the useful part.
    for (std::int64_t n = -cp; n < 0; ++n) out[n + cp] = itsTime[n + N] * shift[n] * ifftScale;
    for (std::int64_t n = 0; n < N; ++n) out[n + cp] = itsTime[n] * shift[n] * ifftScale;
  }
  return true;
}

}  // namespace brannoc::fading
