// KTransportBlockDecoder: the transport-block data chain of the shared-channel decoder. Its
// lines report under the shared-channel decoder's source name, whose operation it carries
// out, with that decoder's fixed line numbers.
#include "KTransportBlockDecoder.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <string_view>

#include "errorLine.h"
#include "softValueLoops.h"

namespace brannoc {

namespace {

// Source name passed to every errorLineFile call in this file, so these lines report under the
// shared-channel decoder's source together with the fixed line numbers given at each call.
constexpr std::string_view kSource = "../s/KLTE_PUSCH_Decoding";

// Set by the first saturation warning of any decoder object in the process; later
// saturations are silent.
std::atomic<bool> gSaturationWarned{false};

// v clamped into [minQ, maxQ]; the first clamp of the process prints the warning.
std::int32_t saturateInput(std::int32_t v, std::int64_t minQ, std::int64_t maxQ,
                           std::string_view warning) {
  // Values already inside the format come back unchanged, and they do not touch the process-wide
  // flag.
  if (v >= minQ && v <= maxQ) {
    return v;
  }
  // exchange sets the flag and returns its old value in one atomic step, so among concurrent
  // decoders only the first clamp prints. For example, with minQ −4 and maxQ 3, v = 9 returns 3
  // and v = −7 returns −4.
  if (!gSaturationWarned.exchange(true)) {
    errorLineBare(warning);
  }
  return static_cast<std::int32_t>(v < minQ ? minQ : maxQ);
}

// The first saturation of the process is reported: a value among those whose extremes are
// low and high lies outside [minQ, maxQ] (nothing for no values: low above high).
void warnIfOutside(std::int32_t low, std::int32_t high, std::int64_t minQ, std::int64_t maxQ,
                   std::string_view warning) {
  // The exchange is the last operand, so the flag is set only when a value really lies outside. An
  // empty range (low above high) or one inside [minQ, maxQ] leaves the flag for a later
  // saturation.
  if (low <= high && (low < minQ || high > maxQ) && !gSaturationWarned.exchange(true)) {
    errorLineBare(warning);
  }
}

// Reports the first out-of-range value of the process among values.
void warnIfSaturating(std::span<const std::int32_t> values, std::int64_t minQ, std::int64_t maxQ,
                      std::string_view warning) {
  // Relaxed load as a cheap early exit once a warning has been printed, which skips the scan of
  // every value. The exchange in warnIfOutside still guarantees a single print.
  if (gSaturationWarned.load(std::memory_order_relaxed)) {
    return;
  }
  // Only the extremes are needed: if the lowest and highest values fit, every value does.
  const KRateDeMatch::SoftRange range = extremes(values);
  warnIfOutside(range.low, range.high, minQ, maxQ, warning);
}

// The dump keys of the data chain: while one is open, the chain runs step by step.
constexpr DumpKey kChainDumps[] = {
    DumpKey::SegmentCW,    DumpKey::DecodedCW, DumpKey::AfterHARQCW, DumpKey::HARQInputCW,
    DumpKey::AfterChaseCW, DumpKey::BlockLLRs, DumpKey::OutputTB,    DumpKey::TBWithCRC,
    DumpKey::SegmentTB,    DumpKey::DecodedTB, DumpKey::AfterHARQTB, DumpKey::AfterChaseTB,
    DumpKey::HARQInputTB,  DumpKey::DataLLRs};

constexpr std::string_view kLLRSaturated =
    "LLR Input to Decoder was saturated to Format 8:5. Additional saturating warnings are "
    "suppressed. ";
constexpr std::string_view kHARQSaturated =
    "HARQ Input to Decoder was saturated to Format 8:5. Additional saturating warnings are "
    "suppressed. ";

// Concatenates the parts in order into one vector, for the transport-block dumps built from
// per-block results.
template <typename T>
std::vector<T> joined(const std::vector<std::vector<T>>& parts) {
  std::vector<T> all;
  for (const std::vector<T>& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The streams of every block joined stream by stream into all (its memory reused).
void joinStreams(const std::vector<KTransportBlockDecoder::Streams>& blocks,
                 KTransportBlockDecoder::Streams& all) {
  // Always three output streams. A block with fewer streams contributes nothing to the ones it
  // lacks. For example, two blocks of 44 values per stream give three streams of 88 values.
  all.resize(3);
  for (std::size_t s = 0; s < 3; ++s) {
    // clear keeps the capacity, so repeated calls on the same output do not reallocate.
    all[s].clear();
    for (const KTransportBlockDecoder::Streams& block : blocks) {
      if (s < block.size()) {
        all[s].insert(all[s].end(), block[s].begin(), block[s].end());
      }
    }
  }
}

// Builds the dump title with the block index, for example title "X" and r = 2 give "X : 2.
// Quantized 8:5".
std::string blockComment(std::string_view title, std::uint32_t r) {
  std::string comment(title);
  comment.append(" : ").append(std::to_string(r)).append(". Quantized 8:5");
  return comment;
}

}  // namespace

bool KTransportBlockDecoder::decode(const Chain& chain, std::span<const std::int32_t> data,
                                    const Streams& harqIn, HarqOutput& harqOut,
                                    std::vector<Streams>& combined, Bits& tbOut,
                                    std::uint8_t& tbCrcPass, Bits& crc_CWs, KPuschDumps* dumps) {
  // With no room for a single modulation symbol per code block, data soft values that were
  // sent cannot be decoded: that is a length mismatch, not an empty transport block.
  if (chain.dataLength == 0 && data.empty()) {
    // An empty transport block with no data succeeds with empty outputs. tbCrcPass and harqOut are
    // left as they were.
    tbOut.clear();
    crc_CWs.clear();
    return true;
  }
  // Sizes are checked before either chain, so the slicing and dematching below can take subspans
  // of data and offsets into harqIn without going past their ends.
  if (!checkInputSizes(chain, data, harqIn)) {
    return false;
  }
  if (fastPathApplies(chain, data, dumps)) {
    // The in-place path writes harqOut.narrow and leaves combined empty. The step-by-step path
    // below fills combined and harqOut.wide instead.
    return decodeInPlace(chain, data, harqIn, harqOut, combined, tbOut, tbCrcPass, crc_CWs);
  }
  // The HARQ input per block is needed to combine, and otherwise only for its dump.
  const bool harqBlocksNeeded =
      chain.combineHARQ || (dumps != nullptr && dumps->isOpen(DumpKey::HARQInputCW));
  // itsBlocks holds views into data, so the slices are valid only for this call.
  sliceCodeBlocks(chain, data, harqIn, harqBlocksNeeded);
  if (!decodeCodeBlocks(chain, combined, tbOut, tbCrcPass, crc_CWs)) {
    return false;
  }
  // The combined streams of all blocks, joined stream by stream, become the HARQ output.
  // narrowBlocks is cleared so that only the wide form describes this call's result.
  joinStreams(combined, harqOut.wide);
  harqOut.narrowBlocks.clear();
  if (dumps != nullptr) {
    // Dumps run only after a successful decode, because they read every intermediate buffer.
    dumpResults(chain, data, harqIn, harqOut.wide, combined, tbOut, harqBlocksNeeded, *dumps);
  }
  return true;
}

bool KTransportBlockDecoder::fastPathApplies(const Chain& chain, std::span<const std::int32_t> data,
                                             KPuschDumps* dumps) const {
  // The reference switch forces the step-by-step chain, even with no dumps open.
  if (itsReferencePath) {
    return false;
  }
  // The chain's dumps come from the step-by-step chain.
  for (const DumpKey key : kChainDumps) {
    // Any open chain dump needs the intermediate buffers that only the step-by-step chain keeps.
    if (dumps != nullptr && dumps->isOpen(key)) {
      return false;
    }
  }
  const segmentationParams seg = chain.deSegment.getSegmentationParams();
  std::size_t p = 0;
  for (std::uint32_t r = 0; r < seg.C; ++r) {
    const std::uint32_t E = chain.rateDematch.getCodeBlockE(r);
    // Each block must lie within data, be accepted by the dematcher for direct writing, and have a
    // buffer of exactly three streams of K_r + 4. For example, K_r = 40 needs a buffer length of
    // 132, since 132 / 3 = 44.
    if (p + E > data.size() || !chain.rateDematch.canDematchInto(data.subspan(p, E), r) ||
        chain.rateDematch.getCodeBlockBufferLength(r) / 3 != seg.blockSize(r) + 4) {
      return false;
    }
    p += E;
  }
  return true;
}

bool KTransportBlockDecoder::decodeInPlace(const Chain& chain, std::span<const std::int32_t> data,
                                           const Streams& harqIn, HarqOutput& harqOut,
                                           std::vector<Streams>& combined, Bits& tbOut,
                                           std::uint8_t& tbCrcPass, Bits& crc_CWs) {
  // combined is emptied on entry, so callers never see streams left over from an earlier call.
  combined.clear();
  if (!dematchInPlace(chain, data, harqIn, harqOut)) {
    errorLineFileSpaced(kSource, 700, "ERROR WHILE RATE DEMATCH");
    return false;
  }
  // The views in itsViews point into harqOut.narrow, so the turbo decoder reads the dematched
  // values where they were written.
  if (!chain.turbo.decodeBlocks(itsViews, itsDecoded, chain.turboIterations)) {
    errorLineFileSpaced(kSource, 705, "ERROR UNABLE TO TURBO DECODE ");
    return false;
  }
  // C is taken from the decoded blocks, which has one entry per view set by dematchInPlace.
  const std::size_t C = itsDecoded.size();
  // With a single block, crc_CWs holds one zero. That block carries no code-block CRC.
  crc_CWs.assign(C, 0);
  if (C > 1) {
    itsCRCGenerator.setCRC24B();
    bool ok = true;
    for (std::size_t r = 0; r < C; ++r) {
      // The check runs first and ok second, so every block is checked and records its pass flag
      // even after an earlier block fails.
      ok = itsCRCGenerator.checkParity(itsDecoded[r], crc_CWs[r], 0) && ok;
    }
    if (!ok) {
      errorLineFileSpaced(kSource, 714, "ERROR UNABLE TO REMOVE CRC");
      return false;
    }
  }
  // The blocks joined straight into the output, its CRC checked and cut off there.
  if (!chain.deSegment.desegment(itsDecoded, tbOut)) {
    errorLineFileSpaced(kSource, 723, "UNABLE TO AGGREGATE TB");
    return false;
  }
  itsCRCGenerator.setCRC24A();
  // checkParity only verifies the parity and sets tbCrcPass, so the CRC bits are cut off
  // separately below.
  if (!itsCRCGenerator.checkParity(tbOut, tbCrcPass, 0)) {
    errorLineFileSpaced(kSource, 727, "UNABLE TO REMOVE TB CRC");
    return false;
  }
  // Drops the trailing parity bits. For example, if getLength returns 24, a 1048-bit output keeps
  // its first 1024 bits.
  tbOut.resize(tbOut.size() - itsCRCGenerator.getLength());
  return true;
}

bool KTransportBlockDecoder::dematchInPlace(const Chain& chain, std::span<const std::int32_t> data,
                                            const Streams& harqIn, HarqOutput& harqOut) {
  const segmentationParams seg = chain.deSegment.getSegmentationParams();
  const std::int64_t minQ = chain.llrFormat.getMinQ();
  const std::int64_t maxQ = chain.llrFormat.getMaxQ();
  // The HARQ input saturated to the LLR format, then to the HARQ buffer's.
  const KQuantized& harqFormat = chain.rateDematch.harqFormat();
  // The HARQ values are clamped to the intersection of both ranges. For example, an LLR range of
  // [−4, 3] and a HARQ range of [−8, 7] give [−4, 3].
  const std::int64_t harqLow = std::max(minQ, harqFormat.getMinQ());
  const std::int64_t harqHigh = std::min(maxQ, harqFormat.getMaxQ());
  harqOut.wide.clear();
  // Sized to three streams per block back to back. For blocks of K_r 40 and 48 (D = 44 and 52),
  // the streams sit at 0, 44, 88 and then at 132, 184, 236, for 288 values in all.
  harqOut.narrow.resize(3 * std::size_t{chain.harqLength});  // every value is written below
  harqOut.narrowBlocks.resize(seg.C);
  itsViews.resize(seg.C);
  std::size_t p = 0;
  std::size_t q = 0;
  // p walks data by E values per block. q walks the per-stream HARQ offset by D, so
  // harqIn[s][q..q+D) is this block's share of stream s.
  for (std::uint32_t r = 0; r < seg.C; ++r) {
    const std::uint32_t E = chain.rateDematch.getCodeBlockE(r);
    const std::uint32_t D = seg.blockSize(r) + 4;
    const std::span<const std::int32_t> block = data.subspan(p, E);
    p += E;
    std::int8_t* const streams = harqOut.narrow.data() + 3 * q;
    KRateDeMatch::SoftRange harqRange;
    KRateDeMatch::SoftRange llrRange;
    // Zero-initialised and passed only when combining. Otherwise the dematcher gets nullptr.
    KRateDeMatch::HarqInput input{};
    if (chain.combineHARQ) {
      input = {
          {harqIn[0].data() + q, harqIn[1].data() + q, harqIn[2].data() + q}, harqLow, harqHigh};
    }
    if (!chain.rateDematch.dematchInto(block, streams, r, chain.combineHARQ ? &input : nullptr,
                                       llrRange, harqRange)) {
      // A failing block stops the loop at once, so later blocks are not dematched and the views
      // are left partly filled.
      return false;
    }
    // The block's soft values are reported before its HARQ input, as the step-by-step chain
    // meets them.
    warnIfOutside(llrRange.low, llrRange.high, minQ, maxQ, kLLRSaturated);
    warnIfOutside(harqRange.low, harqRange.high, minQ, maxQ, kHARQSaturated);
    // The view's three streams are consecutive runs of D values inside this block's slot.
    itsViews[r] = {{streams, streams + D, streams + 2 * D}, D};
    harqOut.narrowBlocks[r] = D;
    q += D;
  }
  return true;
}

bool KTransportBlockDecoder::checkInputSizes(const Chain& chain, std::span<const std::int32_t> data,
                                             const Streams& harqIn) const {
  const std::uint32_t G = chain.dataLength;
  // The data length must match G exactly. Shorter or longer input is refused before any slicing.
  if (data.size() != G) {
    errorLineFile(kSource, 603,
                  "Error: INCORRECT LLR Input SIZE. Properly use setParams. LLR input size: ",
                  data.size(), "   Expected size: ", G);
    return false;
  }
  const std::uint32_t L = chain.harqLength;
  // The HARQ input is checked only when combining. Otherwise it is never read for decoding.
  if (chain.combineHARQ) {
    // Three streams are required, each of harqLength values. The size of each stream is checked
    // separately, after the stream count.
    if (harqIn.size() != 3) {
      errorLineFile(kSource, 613, "Error: INCORRECT HARQ Input SIZE. It should be a 3x", L,
                    " vector. Not a ", harqIn.size(), " dimensional vector");
      return false;
    }
    if (harqIn[0].size() != L || harqIn[1].size() != L || harqIn[2].size() != L) {
      errorLineFile(kSource, 619, "Error: INCORRECT HARQ Input SIZE. It should be a 3x", L,
                    " vector ", harqIn[0].size(), " ", harqIn[1].size(), " ", harqIn[2].size());
      return false;
    }
  }
  return true;
}

void KTransportBlockDecoder::sliceCodeBlocks(const Chain& chain, std::span<const std::int32_t> data,
                                             const Streams& harqIn, bool harqBlocksNeeded) {
  const segmentationParams seg = chain.deSegment.getSegmentationParams();
  const rateMatchParams& params = chain.rateDematch.getRMParams();
  const std::uint32_t C = seg.C;
  const std::int64_t minQ = chain.llrFormat.getMinQ();
  const std::int64_t maxQ = chain.llrFormat.getMaxQ();
  itsBlocks.resize(C);
  // Without HARQ blocks the vector is emptied, so nothing from an earlier call remains.
  itsHarqBlocks.resize(harqBlocksNeeded ? C : 0);
  std::size_t p = 0;
  std::size_t q = 0;
  for (std::uint32_t r = 0; r < C; ++r) {
    // The rate dematcher saturates every soft value it adds; here the first out-of-range
    // value of the process is reported.
    const std::uint32_t E = r > params.Eidx ? params.E1 : params.E0;
    itsBlocks[r] = data.subspan(p, E);
    p += E;
    // Only a warning is raised here. itsBlocks keeps the raw values, which the rate dematcher
    // saturates.
    warnIfSaturating(itsBlocks[r], minQ, maxQ, kLLRSaturated);
    const std::uint32_t D = seg.blockSize(r) + 4;
    if (!harqBlocksNeeded) {
      continue;
    }
    itsHarqBlocks[r].resize(3);
    for (SoftValues& stream : itsHarqBlocks[r]) {
      // Zero-filled first, so a dump without combining shows zeros, and combining overwrites every
      // value.
      stream.assign(D, 0);
    }
    if (chain.combineHARQ) {
      for (std::uint32_t s = 0; s < 3; ++s) {
        for (std::uint32_t i = 0; i < D; ++i) {
          // Each HARQ value is clamped to the LLR format while being copied. q advances only when
          // combining, because harqIn is read only then.
          itsHarqBlocks[r][s][i] = saturateInput(harqIn[s][q + i], minQ, maxQ, kHARQSaturated);
        }
      }
      q += D;
    }
  }
}

bool KTransportBlockDecoder::decodeCodeBlocks(const Chain& chain, std::vector<Streams>& combined,
                                              Bits& tbOut, std::uint8_t& tbCrcPass, Bits& crc_CWs) {
  const std::size_t C = itsBlocks.size();
  // The per-block buffers are resized to this call's block count before each stage writes by
  // index.
  itsDematched.resize(C);
  if (!rateDematchCodeBlocks(chain.rateDematch)) {
    errorLineFileSpaced(kSource, 700, "ERROR WHILE RATE DEMATCH");
    return false;
  }
  combined.resize(C);
  if (!applyHARQCodeBlocks(chain, combined)) {
    errorLineFileSpaced(kSource, 702, "ERROR in applyHARQ");
    return false;
  }
  itsDecoded.resize(C);
  if (!turboDecodeCodeBlocks(chain, combined)) {
    errorLineFileSpaced(kSource, 705, "ERROR UNABLE TO TURBO DECODE ");
    return false;
  }
  itsStripped.resize(C);
  // The code-block CRC (24B) is checked only when there is more than one block.
  if (C > 1) {
    itsCRCGenerator.setCRC24B();
    if (!removeCodeBlockCRCs(crc_CWs)) {
      errorLineFileSpaced(kSource, 714, "ERROR UNABLE TO REMOVE CRC");
      return false;
    }
  } else {
    // A lone block has no code-block CRC: its outcome is the transport block's.
    itsStripped = itsDecoded;
    crc_CWs.assign(1, 0);
  }
  if (!chain.deSegment.desegment(itsDecoded, itsTbWithCrc)) {
    errorLineFileSpaced(kSource, 723, "UNABLE TO AGGREGATE TB");
    return false;
  }
  itsCRCGenerator.setCRC24A();
  // check both verifies the transport-block CRC (24A) and writes the stripped bits into tbOut.
  // itsTbWithCrc keeps the full form for the TB_CRC dump.
  if (!itsCRCGenerator.check(itsTbWithCrc, tbOut, tbCrcPass, 0)) {
    errorLineFileSpaced(kSource, 727, "UNABLE TO REMOVE TB CRC");
    return false;
  }
  return true;
}

void KTransportBlockDecoder::dumpResults(const Chain& chain, std::span<const std::int32_t> data,
                                         const Streams& harqIn, const Streams& harqOut,
                                         const std::vector<Streams>& combined, const Bits& tbOut,
                                         bool harqBlocksNeeded, KPuschDumps& dumps) {
  const std::int64_t minQ = chain.llrFormat.getMinQ();
  const std::int64_t maxQ = chain.llrFormat.getMaxQ();
  for (std::uint32_t r = 0; r < itsBlocks.size(); ++r) {
    dumps.dump(DumpKey::SegmentCW, itsStripped[r], "SEGMENT_CW");
    dumps.dump(DumpKey::DecodedCW, itsDecoded[r], "DECODED_CW CW");
    dumps.dump(DumpKey::AfterHARQCW, combined[r], blockComment("AFTER_HARQ_CW CW", r));
    if (harqBlocksNeeded) {
      dumps.dump(DumpKey::HARQInputCW, itsHarqBlocks[r], blockComment("HARQ_INPUT_CW CW", r));
    }
    // Without combining, the combined streams are the dematched ones (moved, not copied).
    dumps.dump(DumpKey::AfterChaseCW, chain.combineHARQ ? itsDematched[r] : combined[r],
               blockComment("AFTER_CHASE_CW CW", r));
    // The saturated copy is built only when its dump is open. itsBlocks views the raw data, so the
    // values are clamped here just as the dematcher saw them.
    if (dumps.isOpen(DumpKey::BlockLLRs)) {
      SoftValues saturated(itsBlocks[r].begin(), itsBlocks[r].end());
      for (std::int32_t& v : saturated) {
        v = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, minQ, maxQ));
      }
      dumps.dump(DumpKey::BlockLLRs, saturated, blockComment("LLR_INPUT_CW CW", r));
    }
  }
  dumps.dump(DumpKey::OutputTB, tbOut, "OUTPUT");
  dumps.dump(DumpKey::TBWithCRC, itsTbWithCrc, "TB_CRC");
  if (dumps.isOpen(DumpKey::SegmentTB)) {
    // The joined copies are built only if their dump is open, because dump takes the finished
    // vector.
    dumps.dump(DumpKey::SegmentTB, joined(itsStripped), "SEGMENT_TB");
  }
  if (dumps.isOpen(DumpKey::DecodedTB)) {
    dumps.dump(DumpKey::DecodedTB, joined(itsDecoded), "DECODED_TB");
  }
  dumps.dump(DumpKey::AfterHARQTB, harqOut, "AFTER_HARQ_TB. Quantized 8:5");
  if (dumps.isOpen(DumpKey::AfterChaseTB)) {
    Streams afterChase;
    // Chooses the same source as the per-block after-chase dump, joined into a local set of
    // streams.
    joinStreams(chain.combineHARQ ? itsDematched : combined, afterChase);
    dumps.dump(DumpKey::AfterChaseTB, afterChase, "AFTER_CHASE_TB. Quantized 8:5");
  }
  dumps.dump(DumpKey::HARQInputTB, harqIn, "HARQ_INPUT_TB. Quantized 8:5");
  dumps.dump(DumpKey::DataLLRs, data, "LLR_INPUT_Data_TB. Quantized 8:5");
}

bool KTransportBlockDecoder::rateDematchCodeBlocks(KRateDeMatch& rateDematch) {
  bool ok = true;
  for (std::uint32_t r = 0; r < itsBlocks.size(); ++r) {
    // The call comes before && ok, so every block is dematched even after one fails. The result is
    // the AND over all blocks.
    ok = rateDematch.rateDematchData(itsBlocks[r], itsDematched[r], r) && ok;
  }
  return ok;
}

bool KTransportBlockDecoder::applyHARQCodeBlocks(const Chain& chain,
                                                 std::vector<Streams>& combined) {
  bool ok = true;
  for (std::uint32_t r = 0; r < itsDematched.size(); ++r) {
    if (chain.combineHARQ) {
      ok = chain.rateDematch.applyHARQ(itsHarqBlocks[r], itsDematched[r], combined[r], r) && ok;
    } else {
      // A swap moves the dematched streams into combined without copying and leaves
      // itsDematched[r] holding combined's old contents.
      std::swap(combined[r], itsDematched[r]);
    }
  }
  return ok;
}

bool KTransportBlockDecoder::turboDecodeCodeBlocks(const Chain& chain,
                                                   const std::vector<Streams>& combined) {
  // The blocks go to the model in batches; turboDecodeCodeBlock, one block at a time, is the
  // path for blocks whose streams differ in length (never so for dematched blocks).
  const bool sameLengths = std::all_of(combined.begin(), combined.end(), [](const Streams& s) {
    // A block counts as same-length only with exactly three streams of equal size. Any other shape
    // sends all blocks through the one-at-a-time loop.
    return s.size() == 3 && s[1].size() == s[0].size() && s[2].size() == s[0].size();
  });
  if (sameLengths) {
    return chain.turbo.decodeBlocks(combined, itsDecoded, chain.turboIterations);
  }
  bool ok = true;
  for (std::size_t r = 0; r < combined.size(); ++r) {
    // Each block is decoded even after an earlier failure.
    ok = turboDecodeCodeBlock(chain.turbo, combined[r], itsDecoded[r], chain.turboIterations) && ok;
  }
  return ok;
}

bool KTransportBlockDecoder::turboDecodeCodeBlock(KTurboDecoderCModel& turbo,
                                                  const Streams& streams, Bits& bits,
                                                  std::uint32_t iterations) {
  // A block without three streams is refused without calling the model.
  if (streams.size() != 3) {
    return false;
  }
  const std::size_t N = streams[0].size();
  if (streams[1].size() == N && streams[2].size() == N) {
    return turbo.decode(streams[0], streams[1], streams[2], bits, iterations);
  }
  SoftValues p1 = streams[1];
  SoftValues p2 = streams[2];
  // resize pads a shorter parity stream with zeros and cuts a longer one to N. For example, sys 44
  // and p1 40 give p1 four zero values at its end.
  p1.resize(N, 0);
  p2.resize(N, 0);
  return turbo.decode(streams[0], p1, p2, bits, iterations);
}

bool KTransportBlockDecoder::removeCodeBlockCRCs(Bits& crc_CWs) {
  // One pass flag per block, zeros first so that every entry is defined.
  crc_CWs.assign(itsDecoded.size(), 0);
  bool ok = true;
  for (std::size_t r = 0; r < itsDecoded.size(); ++r) {
    std::uint8_t pass = 0;
    // check writes the stripped bits into itsStripped[r] and the pass flag into pass, and every
    // block is checked even after a failure.
    ok = itsCRCGenerator.check(itsDecoded[r], itsStripped[r], pass, 0) && ok;
    crc_CWs[r] = pass;
  }
  return ok;
}

}  // namespace brannoc
