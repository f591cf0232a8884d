// The time-frequency grid of one uplink carrier (TS 36.211 5.6, Table 5.6-1, and TS 36.104
// Table 5.6-1): N_RB^UL, the FFT size and sampling rate of its standard sampling (15 kHz
// subcarriers, 1.92 MHz per 128 points) and the cyclic prefix of every SC-FDMA symbol of a
// subframe.
#ifndef BRANNOC_FADING_UPLINKGRID_H
#define BRANNOC_FADING_UPLINKGRID_H

#include <complex>
#include <cstdint>
#include <vector>

#include "fading/FadingSettings.h"
#include "tx/UplinkTypes.h"

namespace brannoc::fading {

struct UplinkGrid {
  std::uint32_t numRb = 0;                 // N_RB^UL
  std::uint32_t fftSize = 0;               // N: 128, 256, 512, 1024, 1536, 2048
  double sampleRate = 0;                   // N * 15 kHz
  std::uint32_t symbolsPerSlot = 0;        // 7 normal, 6 extended
  std::vector<std::uint32_t> cpLength;     // per symbol of the subframe, in samples
  std::vector<std::uint32_t> symbolStart;  // first sample (of its CP) of every symbol
  std::uint32_t subframeSamples = 0;       // N * 15 (1 ms)
  std::uint32_t dmrsSymbol[2] = {0, 0};    // the DMRS symbols: l = 3 (normal), 2 (extended)
};

// The grid of the carrier with numRb resource blocks (one of kCarriers); false otherwise.
bool makeUplinkGrid(std::uint32_t numRb, tx::CyclicPrefix cp, UplinkGrid& grid);

// The signed subcarrier index k (TS 36.211 5.6: k = k(-) - floor(N_RB N_sc / 2)) of
// subcarrier i of an allocation that starts at resource block 0; the FFT bin is k mod N.
std::int32_t allocatedSubcarrier(const UplinkGrid& grid, std::uint32_t i);

// e^(j pi n / N) for n = -maxCp .. N-1 at [n + maxCp]: the half-subcarrier shift of 5.6.
std::vector<std::complex<double>> halfSubcarrierShift(const UplinkGrid& grid);

}  // namespace brannoc::fading

#endif
