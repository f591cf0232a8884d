// KPuschUciDecoder: CQI, HARQ-ACK and RI on PUSCH (TS 36.212 5.2.2.6) undone. Its lines
// report under the shared-channel decoder's source name, whose operations it carries out,
// with that decoder's line numbers.
#include "KPuschUciDecoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "errorLine.h"

namespace brannoc {

namespace {

constexpr std::string_view kSource = "../s/KLTE_PUSCH_Decoding";

constexpr std::uint32_t kMaxBlockCodedCQI = 11;  // larger reports: CRC8 + convolutional code
constexpr std::uint32_t kCQICrcBits = 8;

}  // namespace

bool KPuschUciDecoder::decodeCQI(KRateDeMatch& rateDematch, const SoftValues& softIn, Bits& cqiBits,
                                 std::uint8_t& cqiStatus, KPuschDumps* dumps) {
  const rateMatchParams& params = rateDematch.getRMParams();
  const std::uint32_t O = params.cqiSize;
  // When the call has no CQI, the bits come back empty with status 0, reported as success.
  if (O == 0) {
    cqiBits.clear();
    cqiStatus = 0;
    return true;
  }
  // The soft values must number exactly the cqiQ of the rate dematcher's parameter set.
  if (softIn.size() != params.cqiQ) {
    errorLineSource(kSource, 601, "INCORRECT TB SIZE. size=", softIn.size(), " itsCQISize=", O);
    return false;
  }
  // Reports of 12 bits or more take the CRC8 and convolutional path.
  if (O > kMaxBlockCodedCQI) {
    return decodeLongCQI(rateDematch, softIn, cqiBits, cqiStatus, dumps);
  }
  // The 32 code positions with their repetitions summed, with saturation, by the rate dematcher.
  SoftValues combined;
  if (!rateDematch.rateDematchCQI(softIn, combined)) {
    errorLineSource(kSource, 608, "UNABLE TO RATE MATCH CONTROL CODEWORD 0");
    return false;
  }
  // The block decoder is set to O bits of PUSCH type on every call, before its encoded size is
  // read for the check below.
  if (!itsCQIDecoder.setNumBits(O)) {
    errorLineSource(kSource, 612, "UNABLE TO Set Number of bits");
    return false;
  }
  if (!itsCQIDecoder.setCQIType(KLTE_CQI_Decoding::CQI_TYPE_PUSCH)) {
    errorLineSource(kSource, 616, "UNABLE TO Set type");
    return false;
  }
  cqiBits.assign(O, 0);
  if (combined.size() != itsCQIDecoder.getEncodedSize()) {
    errorLineSource(kSource, 621, "D0 is wrong size");
    return false;
  }
  if (!itsCQIDecoder.decode(combined, cqiBits)) {
    errorLineSource(kSource, 625, "UNABLE TO decode CQI");
    return false;
  }
  // Status 1 marks the block-coded path, which has no CRC to report.
  cqiStatus = 1;
  if (dumps != nullptr) {
    dumps->dump(DumpKey::OutputCQI, cqiBits, "OUTPUT_UCI_CQI");
    dumps->dump(DumpKey::AfterChaseCQI, combined, "d0");
  }
  return true;
}

bool KPuschUciDecoder::decodeLongCQI(KRateDeMatch& rateDematch, const SoftValues& softIn,
                                     Bits& cqiBits, std::uint8_t& cqiStatus, KPuschDumps* dumps) {
  const std::uint32_t O = rateDematch.getRMParams().cqiSize;
  // The shared CRC generator is switched to CRC8 on each call, before check uses it.
  itsCRCGenerator.setCRC8();
  SoftValues w;
  SoftValues d0;
  SoftValues d1;
  SoftValues d2;
  if (!rateDematch.rateDematchConv(softIn, w, d0, d1, d2)) {
    errorLineSource(kSource, 639, "UNABLE TO RATE DEMATCH CONTROL CODEWORD 0");
    return false;
  }
  // The Viterbi output holds the O report bits followed by the 8 CRC bits.
  Bits decoded(O + kCQICrcBits, 0);
  KLTE_DecoderViterbi::ExtendedRxData extended;
  if (!viterbiDecodeCQI(d0, d1, d2, decoded, extended)) {
    errorLineSource(kSource, 645, "UNABLE TO VITERBI DECODE CONTROL CODEWORD 0");
    return false;
  }
  // The CRC generator fills cqiBits and cqiStatus from the decoded block. A false return from it
  // ends the call before any dump.
  if (!itsCRCGenerator.check(decoded, cqiBits, cqiStatus, 0)) {
    errorLineSource(kSource, 649, "UNABLE TO CHECK CRC FOR CONTROL CODEWORD 0");
    return false;
  }
  if (dumps != nullptr) {
    dumps->dump(DumpKey::OutputCQI, cqiBits, "OUTPUT_UCI_CQI");
    dumps->dump(DumpKey::DeinterleavedCQI, KPuschDumps::Streams{d0, d1, d2}, "d0 d1 d2");
    dumps->dump(DumpKey::CQIWithCRC, decoded, "TB_CRC_UCI_CQI");
    dumps->dump(DumpKey::RawViterbiCQI, extended, "TB_RAW_VITERBI_INPUT_CQI");
    dumps->dump(DumpKey::AfterChaseCQI, w, "AFTER_CHASE_TB_CQI");
  }
  return true;
}

bool KPuschUciDecoder::viterbiDecodeCQI(const SoftValues& d0, const SoftValues& d1,
                                        const SoftValues& d2, Bits& decodedBits,
                                        KLTE_DecoderViterbi::ExtendedRxData& extendedRxData) {
  // N, the length of d0, is the number of bits to decide. With a traceback length of 32, at most
  // 58 are accepted.
  const std::size_t N = d0.size();
  // The decoder decides positions 0 .. 2T - 7 only: a longer block would come back partly
  // undecided.
  const std::size_t decidable = 2 * std::size_t{itsViterbi.getTracebackLength()} - 6;
  if (N > decidable) {
    errorLineSource(kSource, 679, "Error: CQI block of ", N,
                    " bits is longer than the Viterbi decoder decides: ", decidable);
    return false;
  }
  decodedBits.assign(N, 0);
  const SoftValues* const streams[3] = {&d0, &d1, &d2};
  std::array<SoftValues, 3> q;
  std::array<SoftValues, 3> e;
  for (std::size_t s = 0; s < 3; ++s) {
    q[s].assign(streams[s]->size(), 0);
    e[s].assign(streams[s]->size(), 0);
  }
  constexpr std::string_view kRangeMessages[3] = {
      "Error: d0 should be in range -128 to 127. = ", "Error: d1 should be in range -128 to 127 = ",
      "Error: d2 should be in range -128 to 127 = "};
  // Streams of unequal length are walked to the longest. A shorter stream's missing positions stay
  // 0 in q and e.
  const std::size_t longest = std::max({d0.size(), d1.size(), d2.size()});
  for (std::size_t k = 0; k < longest; ++k) {
    for (std::size_t s = 0; s < 3; ++s) {
      if (k >= streams[s]->size()) {
        continue;
      }
      const std::int32_t d = (*streams[s])[k];
      // Any value outside a signed byte stops the decode with that stream's own message.
      if (d < -128 || d > 127) {
        errorLineSource(kSource, 702, kRangeMessages[s], d);
        return false;
      }
      // 4-bit offset binary: floor(d / 16) + 8; a zero soft value carries no information.
      e[s][k] = d == 0 ? 1 : 0;
      // The arithmetic shift floors the value. For example, -128 gives 0, -1 gives 7, 0 gives 8
      // (and is also marked as an erasure), and 127 gives 15.
      q[s][k] = (d >> 4) + 8;
    }
  }
  return itsViterbi.decode(q[0], q[1], q[2], e[0], e[1], e[2], decodedBits, nullptr,
                           extendedRxData);
}

bool KPuschUciDecoder::decodeACKorRI(bool isRI, const KRateDeMatch& rateDematch,
                                     const SoftValues& softIn, Bits& bits,
                                     std::uint8_t& parityError, KPuschDumps* dumps) const {
  const rateMatchParams& params = rateDematch.getRMParams();
  // RI and ACK share this path; only the field size, the combiner and the dump keys differ.
  const std::uint32_t size = isRI ? params.riSize : params.ackSize;
  // An absent field clears the bits and the parity flag and succeeds.
  if (size == 0) {
    bits.clear();
    parityError = 0;
    return true;
  }
  SoftValues combined;
  if (!(isRI ? rateDematch.rateDematchRI(softIn, combined)
             : rateDematch.rateDematchACK(softIn, combined))) {
    errorLineSource(kSource, 737, isRI ? "UNABLE TO RATE MATCH RI" : "UNABLE TO RATE MATCH ACK");
    return false;
  }
  // The field size sets how many bits decodeACKRIBits decides. The combiner has already refused
  // sizes other than 1 and 2.
  bits.assign(size, 0);
  if (!decodeACKRIBits(params.Qm, combined, bits, parityError)) {
    errorLineSource(kSource, 743, isRI ? "UNABLE TO ENCODE RI" : "UNABLE TO ENCODE ACK");
    return false;
  }
  if (dumps != nullptr) {
    dumps->dump(isRI ? DumpKey::AfterChaseRI : DumpKey::AfterChaseACK, combined,
                isRI ? "AFTER_CHASE_TB_RI" : "AFTER_CHASE_TB_ACK");
    dumps->dump(isRI ? DumpKey::OutputRI : DumpKey::OutputACK, bits,
                isRI ? "OUTPUT_UCI_RI" : "OUTPUT_UCI_ACK");
  }
  return true;
}

bool KPuschUciDecoder::decodeACKRIBits(std::uint32_t Qm, const SoftValues& combined, Bits& bits,
                                       std::uint8_t& parityError) {
  const auto decide = [&combined](std::size_t a, std::size_t b) -> std::uint8_t {
    // The two soft values are summed in 64 bits, so two extreme 32-bit values cannot overflow. A
    // sum of 0 or more decides 1.
    return std::int64_t{combined[a]} + combined[b] >= 0 ? 1 : 0;
  };
  // A 1-bit field is decided from the first two positions of its symbol summed, with no parity.
  if (bits.size() == 1 && combined.size() >= 2) {
    bits[0] = decide(0, 1);
    parityError = 0;
  } else if (bits.size() == 2 && Qm >= 2 && combined.size() >= 3 * std::size_t{Qm}) {
    // The pattern (o0, o1), (o2, o0), (o1, o2), each pair followed by Qm - 2 placeholders.
    bits[0] = decide(0, Qm + 1);
    bits[1] = decide(1, 2 * Qm);
    const std::uint8_t parity = decide(Qm, 2 * Qm + 1);
    // The third coded bit carries o0 XOR o1, and a mismatch with the decided bits sets the flag.
    parityError = (bits[0] ^ bits[1]) != parity ? 1 : 0;
  } else if (bits.size() == 1 || bits.size() == 2) {
    errorLineSource(kSource, 769, "Error: ", combined.size(),
                    " combined values cannot carry the field for Qm ", Qm);
    return false;
  }
  return true;
}

}  // namespace brannoc
