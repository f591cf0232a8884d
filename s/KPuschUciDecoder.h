// KPuschUciDecoder: the uplink control information carried on PUSCH (TS 36.212 5.2.2.6)
// decoded from its deinterleaved soft values: CQI by the (32,O) block code for O up to 11
// bits, else by CRC8 and the tail-biting convolutional code; HARQ-ACK and RI by combining
// their repetitions and deciding by sign, a 2-bit field's parity checked into a flag. The
// rate dematcher with the call's parameter set is the shared-channel decoder's, passed in.
#ifndef BRANNOC_KPUSCHUCIDECODER_H
#define BRANNOC_KPUSCHUCIDECODER_H

#include <cstdint>
#include <vector>

#include "KCRCGenerator.h"
#include "KLTE_CQI_Decoding.h"
#include "KLTE_DecoderViterbi.h"
#include "KPuschDumps.h"
#include "KRateDeMatch.h"

namespace brannoc {

class KPuschUciDecoder {
 public:
  using SoftValues = std::vector<std::int32_t>;
  using Bits = std::vector<std::uint8_t>;

  // dumps receives the decoded bits and intermediate soft values; null when no dump is on.
  // cqiStatus: 0 no CQI, 1 block code, else the CRC8 outcome.
  bool decodeCQI(KRateDeMatch& rateDematch, const SoftValues& softIn, Bits& cqiBits,
                 std::uint8_t& cqiStatus, KPuschDumps* dumps);
  // d0, d1, d2 quantised to 4-bit offset binary with a zero soft value as an erasure, then
  // decoded; extendedRxData receives the decoder's six extended inputs for the dumps.
  bool viterbiDecodeCQI(const SoftValues& d0, const SoftValues& d1, const SoftValues& d2,
                        Bits& decodedBits, KLTE_DecoderViterbi::ExtendedRxData& extendedRxData);
  // HARQ-ACK (isRI false) or RI; parityError: the 2-bit field's parity failed.
  bool decodeACKorRI(bool isRI, const KRateDeMatch& rateDematch, const SoftValues& softIn,
                     Bits& bits, std::uint8_t& parityError, KPuschDumps* dumps) const;
  // The bits of a 1- or 2-bit field decided from its combined soft values (Qm of the call).
  static bool decodeACKRIBits(std::uint32_t Qm, const SoftValues& combined, Bits& bits,
                              std::uint8_t& parityError);

  KLTE_CQI_Decoding& cqiDecoder() { return itsCQIDecoder; }
  const KLTE_CQI_Decoding& cqiDecoder() const { return itsCQIDecoder; }

 private:
  bool decodeLongCQI(KRateDeMatch& rateDematch, const SoftValues& softIn, Bits& cqiBits,
                     std::uint8_t& cqiStatus, KPuschDumps* dumps);

  KCRCGenerator itsCRCGenerator;
  KLTE_DecoderViterbi itsViterbi;
  KLTE_CQI_Decoding itsCQIDecoder;
};

}  // namespace brannoc

#endif  // BRANNOC_KPUSCHUCIDECODER_H
