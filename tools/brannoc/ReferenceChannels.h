// The fixed reference channels of TS 36.104 Annex A that the PUSCH performance requirements
// of clause 8.2.1 use (Tables A.3-1 QPSK 1/3, A.4-1 16QAM 3/4, A.5-1 64QAM 5/6): allocated
// resource blocks, modulation and payload (transport block) size, 12 DFT-OFDM symbols per
// subframe.
#ifndef BRANNOC_TOOLS_REFERENCECHANNELS_H
#define BRANNOC_TOOLS_REFERENCECHANNELS_H

#include <cstdint>
#include <span>

namespace brannoc::tool {

struct ReferenceChannel {
  const char* name;  // as --frc takes it, lower case
  std::uint32_t numPrb;
  std::uint32_t Qm;
  std::uint32_t tbSize;
};

inline std::span<const ReferenceChannel> referenceChannels() {
  static constexpr ReferenceChannel kChannels[] = {
      {"a3-1", 1, 2, 104},   // 1.4 MHz and up, 1 RB, QPSK
      {"a3-2", 6, 2, 600},   // 1.4 MHz, QPSK
      {"a4-3", 6, 4, 2600},  // 1.4 MHz, 16QAM
      {"a5-2", 6, 6, 4392},  // 1.4 MHz, 64QAM
  };
  return kChannels;
}

}  // namespace brannoc::tool

#endif
