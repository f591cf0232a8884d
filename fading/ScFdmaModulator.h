// The SC-FDMA transmitter of one PUSCH subframe (one antenna, one layer): transform
// precoding (TS 36.211 5.3.3: a DFT of the M_sc symbols of each SC-FDMA symbol, scaled by
// 1/sqrt(M_sc)), mapping to the allocated subcarriers from resource block 0 (5.3.4), the
// DMRS in symbol 3 (normal CP) or 2 (extended) of each slot (5.5.2.1.2), and the baseband
// signal of 5.6 with the half-subcarrier shift and each symbol's cyclic prefix. Samples are
// scaled by 1/sqrt(N), so that every used subcarrier carries unit energy per symbol.
#ifndef BRANNOC_FADING_SCFDMAMODULATOR_H
#define BRANNOC_FADING_SCFDMAMODULATOR_H

#include <cstdint>
#include <span>
#include <vector>

#include "fading/Fft.h"
#include "fading/UplinkGrid.h"
#include "tx/Modulation.h"

namespace brannoc::fading {

class ScFdmaModulator {
 public:
  // The grid of the carrier and the allocation's resource blocks (1..grid.numRb); false
  // when they do not fit or a transform cannot be planned.
  bool configure(const UplinkGrid& grid, std::uint32_t numPrb);

  // data holds Cmux * M_sc modulation symbols, SC-FDMA data symbol by symbol (the channel
  // interleaver's columns); samples receives grid.subframeSamples samples. False when the
  // symbol count is not Cmux * M_sc.
  bool modulate(std::span<const tx::Symbol> data, std::vector<Complex>& samples);

  const std::vector<Complex>& dmrs() const { return itsDmrs; }

 private:
  UplinkGrid itsGrid;
  std::uint32_t itsM = 0;
  Fft itsDft, itsIfft;
  std::vector<Complex> itsDmrs, itsShift, itsIn, itsOut, itsBins, itsTime;
  std::vector<std::uint32_t> itsBin;  // the FFT bin of each allocated subcarrier
};

}  // namespace brannoc::fading

#endif
