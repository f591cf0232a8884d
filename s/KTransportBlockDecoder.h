// KTransportBlockDecoder: the data chain of TS 36.212 5.1 undone for one transport block:
// the data soft values sliced into code blocks and saturated to the LLR format, rate
// dematched, HARQ combined on a retransmission, turbo decoded, the code-block CRCs (more
// than one block) and the transport-block CRC checked, the blocks joined. The parts it works
// with (rate dematcher, desegmenter, turbo adapter, LLR format) are the shared-channel
// decoder's, passed in with the call's settings; it owns its CRC generator and the buffers
// of the intermediate results, reused from call to call.
#ifndef BRANNOC_KTRANSPORTBLOCKDECODER_H
#define BRANNOC_KTRANSPORTBLOCKDECODER_H

#include <cstdint>
#include <span>
#include <vector>

#include "HarqOutput.h"
#include "KCRCGenerator.h"
#include "KDeSegment3GPPLTE.h"
#include "KPuschDumps.h"
#include "KQuantized.h"
#include "KRateDeMatch.h"
#include "KTurboDecoderCModel.h"

namespace brannoc {

class KTransportBlockDecoder {
 public:
  using SoftValues = std::vector<std::int32_t>;
  using Bits = std::vector<std::uint8_t>;
  using Streams = KRateDeMatch::Streams;

  // The shared-channel decoder's parts and the settings of the call.
  struct Chain {
    KRateDeMatch& rateDematch;
    const KDeSegment3GPPLTE& deSegment;
    KTurboDecoderCModel& turbo;
    const KQuantized& llrFormat;
    std::uint32_t turboIterations;
    bool combineHARQ;          // harqIn is three streams of harqLength values
    std::uint32_t dataLength;  // G
    std::uint32_t harqLength;  // the sum of K_r + 4 over the code blocks
  };

  // combined receives the combined streams of every block (on the step-by-step chain only;
  // the in-place chain leaves it empty), harqOut them joined (in 8 bits from the in-place
  // chain). dumps receives the chain's
  // intermediate values; null when no dump is on.
  bool decode(const Chain& chain, std::span<const std::int32_t> data, const Streams& harqIn,
              HarqOutput& harqOut, std::vector<Streams>& combined, Bits& tbOut,
              std::uint8_t& tbCrcPass, Bits& crc_CWs, KPuschDumps* dumps);
  // One code block's three streams through the turbo adapter (shorter parity streams padded
  // with zeros).
  static bool turboDecodeCodeBlock(KTurboDecoderCModel& turbo, const Streams& streams, Bits& bits,
                                   std::uint32_t iterations);

  // Selects the step-by-step chain (the one the dumps see) for every call, for tests that
  // hold the in-place chain to its bits.
  void useReferencePath(bool reference) { itsReferencePath = reference; }

 private:
  // The in-place chain: no data dump open, every block with a dematching map (else the
  // step-by-step chain says what is wrong).
  bool fastPathApplies(const Chain& chain, std::span<const std::int32_t> data,
                       KPuschDumps* dumps) const;
  // Every block dematched (and combined) straight into its place in harqOut's 8-bit streams,
  // the turbo
  // decoder reading it there, the CRCs checked without copies; combined is left empty.
  bool decodeInPlace(const Chain& chain, std::span<const std::int32_t> data, const Streams& harqIn,
                     HarqOutput& harqOut, std::vector<Streams>& combined, Bits& tbOut,
                     std::uint8_t& tbCrcPass, Bits& crc_CWs);
  // Every block (its HARQ input first on a retransmission) dematched into its place in
  // harqOut, its view for the turbo decoder noted; false when a block cannot be.
  bool dematchInPlace(const Chain& chain, std::span<const std::int32_t> data, const Streams& harqIn,
                      HarqOutput& harqOut);
  bool checkInputSizes(const Chain& chain, std::span<const std::int32_t> data,
                       const Streams& harqIn) const;
  // The code blocks of data, the HARQ input per block when needed (combining or its dump).
  void sliceCodeBlocks(const Chain& chain, std::span<const std::int32_t> data,
                       const Streams& harqIn, bool harqBlocksNeeded);
  bool decodeCodeBlocks(const Chain& chain, std::vector<Streams>& combined, Bits& tbOut,
                        std::uint8_t& tbCrcPass, Bits& crc_CWs);
  void dumpResults(const Chain& chain, std::span<const std::int32_t> data, const Streams& harqIn,
                   const Streams& harqOut, const std::vector<Streams>& combined, const Bits& tbOut,
                   bool harqBlocksNeeded, KPuschDumps& dumps);
  // The per-block loops: each runs over every block and ANDs the results. Without HARQ
  // combining the dematched streams are moved into combined.
  bool rateDematchCodeBlocks(KRateDeMatch& rateDematch);
  bool applyHARQCodeBlocks(const Chain& chain, std::vector<Streams>& combined);
  bool turboDecodeCodeBlocks(const Chain& chain, const std::vector<Streams>& combined);
  bool removeCodeBlockCRCs(Bits& crc_CWs);

  KCRCGenerator itsCRCGenerator;
  std::vector<std::span<const std::int32_t>> itsBlocks;
  std::vector<Streams> itsHarqBlocks;
  std::vector<Streams> itsDematched;
  std::vector<Bits> itsDecoded;
  std::vector<Bits> itsStripped;
  Bits itsTbWithCrc;
  std::vector<KTurboDecoderCModel::NarrowBlockView> itsViews;
  bool itsReferencePath = false;
};

}  // namespace brannoc

#endif  // BRANNOC_KTRANSPORTBLOCKDECODER_H
