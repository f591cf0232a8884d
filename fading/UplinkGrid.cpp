// Carrier sizes, FFT sizes and cyclic prefix lengths of the uplink grid.
#include "fading/UplinkGrid.h"

#include <algorithm>
#include <numbers>

namespace brannoc::fading {

// Finds the carrier whose resource-block count matches exactly and returns false for any other
// count, leaving grid unchanged in that case.
bool makeUplinkGrid(std::uint32_t numRb, tx::CyclicPrefix cp, UplinkGrid& grid) {
  const auto* carrier = std::find_if(std::begin(kCarriers), std::end(kCarriers),
                                     [numRb](const Carrier& c) { return c.numRb == numRb; });
  if (carrier == std::end(kCarriers)) return false;
  // The grid is reset first because cpLength and symbolStart are filled with push_back, so a
  // reused grid would otherwise keep the previous carrier's entries in front.
  grid = UplinkGrid{};
  grid.numRb = numRb;
  grid.fftSize = carrier->fftSize;
  grid.sampleRate = 15000.0 * carrier->fftSize;
  const bool normal = cp == tx::CyclicPrefix::Normal;
  grid.symbolsPerSlot = normal ? 7 : 6;
  // Table 5.6-1 in units of Ts = 1 / (2048 * 15 kHz): 160 then 144 (normal), 512 (extended).
  const std::uint32_t N = grid.fftSize;
  std::uint32_t start = 0;
  for (std::uint32_t l = 0; l < 2 * grid.symbolsPerSlot; ++l) {
    // For N = 128, a normal CP gives 160 * 128 / 2048 = 10 samples on symbols 0 and 7 and 9
    // samples elsewhere, and an extended CP gives 32. The normal subframe is then 2 * 138 + 12 *
    // 137 = 1920 samples, which is 15 * N.
    const std::uint32_t ts = !normal ? 512 : l % 7 == 0 ? 160 : 144;
    grid.cpLength.push_back(ts * N / 2048);
    grid.symbolStart.push_back(start);
    start += grid.cpLength.back() + N;
  }
  grid.subframeSamples = start;
  // The second DMRS is the same symbol of slot 1: symbols 3 and 10 with a normal CP, 2 and 8 with
  // an extended one.
  grid.dmrsSymbol[0] = normal ? 3 : 2;
  grid.dmrsSymbol[1] = grid.dmrsSymbol[0] + grid.symbolsPerSlot;
  return true;
}

std::int32_t allocatedSubcarrier(const UplinkGrid& grid, std::uint32_t i) {
  // With numRb 6, i = 0..71 becomes k = -36..35.
  return static_cast<std::int32_t>(i) - static_cast<std::int32_t>(grid.numRb * 12 / 2);
}

std::vector<std::complex<double>> halfSubcarrierShift(const UplinkGrid& grid) {
  const std::uint32_t maxCp = *std::max_element(grid.cpLength.begin(), grid.cpLength.end());
  std::vector<std::complex<double>> shift;
  // Starting at -maxCp lets a window that begins inside any cyclic prefix index the table at n +
  // maxCp, so the table holds maxCp + N entries.
  for (std::int64_t n = -static_cast<std::int64_t>(maxCp); n < grid.fftSize; ++n) {
    shift.push_back(std::polar(1.0, std::numbers::pi * static_cast<double>(n) / grid.fftSize));
  }
  return shift;
}

}  // namespace brannoc::fading
