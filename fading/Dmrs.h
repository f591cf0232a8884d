// The PUSCH demodulation reference signal of TS 36.211 5.5.2.1: the base sequence of
// 5.5.1 (5.5.1.1, a cyclically extended Zadoff-Chu sequence, for M >= 36; 5.5.1.2,
// Tables 5.5.1.2-1/-2, for M = 12 and 24) with the cyclic shift alpha = 2 pi n_cs / 12.
// Group and sequence hopping are off and the cell identity is 0: u = 0, v = 0.
#ifndef BRANNOC_FADING_DMRS_H
#define BRANNOC_FADING_DMRS_H

#include <cstdint>
#include <vector>

#include "fading/Fft.h"

namespace brannoc::fading {

// r_u,v^(alpha)(n), n = 0..M-1, for M = 12 * numPrb subcarriers (numPrb 1..110) and the
// cyclic shift nCs (0..11); empty when either is outside its range.
std::vector<Complex> dmrsSequence(std::uint32_t numPrb, std::uint32_t nCs);

}  // namespace brannoc::fading

#endif
