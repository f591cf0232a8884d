// KLTE_PUSCH_Decoding: construction, configuration and debug dump files of the shared-channel
// decoder, and the orchestration of a call over its stage components (KChannelDeinterleaver,
// KTransportBlockDecoder, KPuschUciDecoder, KPuschRegisters).
#include "KLTE_PUSCH_Decoding.h"

#include <algorithm>
#include <string>

#include "errorLine.h"

namespace brannoc {

namespace {

// Source path that both the error lines and the dump registry receive, so every message and dump
// of this decoder names the same origin.
constexpr std::string_view kSource = "../s/KLTE_PUSCH_Decoding";

// Line numbers of the decoder's messages, fixed because the hardware comparison's log
// screening matches whole lines.
constexpr unsigned kFactoryLine = 286;
constexpr unsigned kCQINumPULine = 346;

// Hard-decision outputs (transport block, CQI, RI and ACK bits, CRC-checked blocks) are written as
// decimal values.
constexpr DumpFormat kBits = DumpFormat::Decimal;
// Soft values and the status register words are written in binary; each status entry gives 32 as
// its width.
constexpr DumpFormat kSoft = DumpFormat::Binary;

// Every key of DumpKey, in its order. Registers: the control words as bus writes from 0x2200, the
// status words in 32 binary digits.
constexpr DumpKeyEntry kDumpKeys[KLTE_PUSCH_Decoding::kNumDumpKeys] = {
    {DumpKey::OutputTB, "Output_TB", kBits, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_Output_TB                "},
    {DumpKey::OutputCQI, "Output_TB_CQI", kBits, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_Output_TB_CQI           "},
    {DumpKey::OutputRI, "Output_TB_RI", kBits, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_Output_TB_RI           "},
    {DumpKey::OutputACK, "Output_TB_ACK", kBits, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_Output_TB_ACK           "},
    {DumpKey::TBWithCRC, "tbWcrc_TB_Out", kBits, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_tbWcrc_TB_Out"},
    {DumpKey::SegmentCW, "cwsWcrc_CW_Out", kBits, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_cwsWcrc_CW_Out      ."},
    {DumpKey::SegmentTB, "cwsWcrc_TB_Out", kBits, 0, 0, 0,
     "Error: UNABLE TO open Output SCH__rx_cwsWcrc_TB_Out"},
    {DumpKey::DecodedCW, "afterDecode_CW_Out", kBits, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterDecode_CW_Out         "},
    {DumpKey::DecodedTB, "afterDecode_TB_Out", kBits, 0, 0, 0,
     "Error: UNABLE TO open  Output SCH_rx_afterDecode_TB_Out        "},
    {DumpKey::CQIWithCRC, "afterDecode_TB_CQI_Out", kBits, 0, 0, 0,
     "Error: UNABLE TO open  Output SCH_rx_afterDecode_TB_CQI_Out    "},
    {DumpKey::AfterHARQCW, "afterHARQ_CW_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterHARQ_CW_Out         "},
    {DumpKey::AfterHARQTB, "afterHARQ_TB_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterHARQ_TB_Out         "},
    {DumpKey::HARQInputCW, "harqInput_CW_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_harqInput_CW_Out         "},
    {DumpKey::HARQInputTB, "harqInput_TB_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_harqInput_TB_Out         "},
    {DumpKey::AfterChaseCW, "afterChase_CW_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterChase_CW_Out        "},
    {DumpKey::AfterChaseTB, "afterChase_TB_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterChase_TB_Out        "},
    {DumpKey::AfterChaseCQI, "afterChase_TB_CQI_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterChase_TB_CQI_Out    "},
    {DumpKey::RawViterbiCQI, "rawViterbi_TB_CQI_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_rawViterbi_CQI_Out      "},
    {DumpKey::AfterChaseACK, "afterChase_TB_ACK_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterChase_TB_ACK_Out    "},
    {DumpKey::AfterChaseRI, "afterChase_TB_RI_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterChase_TB_RI_Out    "},
    {DumpKey::DemuxCQI, "llrInput_TB_CQI_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_llrInput_TB_CQI_Out      "},
    {DumpKey::DemuxData, "afterDemux_TB_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterDemux_TB_Out        "},
    {DumpKey::DataLLRs, "llrInput_TB_Data_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_llrInput_TB_Data_Out     "},
    {DumpKey::DeinterleavedCQI, "afterDeInterleave_TB_CQI_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_afterDemux_TB_CQI_Out    "},
    {DumpKey::DeinterleavedRI, "llrInput_TB_RI_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_llrInput_TB_RI_Out       "},
    {DumpKey::DeinterleavedACK, "llrInput_TB_ACK_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_llrInput_TB_ACK_Out      "},
    {DumpKey::BlockLLRs, "llrInput_CW_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_llrInput_CW_Out          "},
    {DumpKey::InputLLRs, "llrInput_TB_Out", kSoft, 0, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_llrInput_TB_Out          "},
    {DumpKey::ControlRegisters, "CTRL", DumpFormat::AddressBinary, 32, 0x2200, 0,
     "Error: UNABLE TO open Output SCH_rx_CTRL        ."},
    {DumpKey::CQIStatus, "STATUS_CQI", kSoft, 32, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_Status_CQI    ."},
    {DumpKey::RIStatus, "STATUS_RI", kSoft, 32, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_Status_RI     ."},
    {DumpKey::ACKStatus, "STATUS_ACK", kSoft, 32, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_Status_ACK    ."},
    {DumpKey::StatusRegisters, "STATUS", kSoft, 32, 0, 0,
     "Error: UNABLE TO open Output SCH_rx_Status        ."},
};

}  // namespace

// Builds the decoder only for an empty properties text; the object is always created with the
// fixed "8:5" width, so the constructor's warning never fires on this path.
std::unique_ptr<KLTE_PUSCH_Decoding> KLTE_PUSCH_Decoding::create(const std::string& properties) {
  if (!properties.empty()) {
    // A non-empty text is reported together with its content, and no object is built.
    errorLineFile(kSource, kFactoryLine,
                  "ERROR:KLTE_PUSCH_Decoding:Unexpected properties:", properties);
    return nullptr;
  }
  return std::make_unique<KLTE_PUSCH_Decoding>("8:5");
}

// The LLR format is built as 8:8 holding 0 and set to 8:5 once every member exists.
KLTE_PUSCH_Decoding::KLTE_PUSCH_Decoding(const std::string& llrWidth)
    : itsDumps(kChannel, kDumpKeys, kSource), itsLLRFormat(0.0, 8, 8, false), itsTurboDecoder() {
  // Only a warning: construction goes on and the format below is forced to 8:5 whatever text was
  // passed.
  if (llrWidth != "8:5") {
    errorLineBare("WARNING llr bit width MUST be 8:5 or the code may have unexpected results.");
  }
  // Runs after every member is built, switching the 8:8 format given in the initializer list to
  // 8:5.
  itsLLRFormat.setTypeFromString("8:5");
}

// Releases the turbo decoder's model before the members are destroyed.
KLTE_PUSCH_Decoding::~KLTE_PUSCH_Decoding() { itsTurboDecoder.destroyModel(); }

bool KLTE_PUSCH_Decoding::openDumpFile(std::uint32_t key, std::uint32_t channel,
                                       std::string_view prefix, const DumpFileHeld& heldByOther) {
  // Delegates to the registry, which refuses a file already held by another key or by heldByOther.
  return itsDumps.open(key, channel, prefix, heldByOther);
}

DumpDescriptor KLTE_PUSCH_Decoding::getDumpDescriptor(std::uint32_t key, std::uint32_t channel) {
  // A (key, channel) pair not in the registry yields a default descriptor rather than a failure.
  return itsDumps.lookup(key, channel);
}

bool KLTE_PUSCH_Decoding::setDumpDescriptor(std::uint32_t key, std::uint32_t channel,
                                            const DumpDescriptor& descriptor) {
  // The registry accepts a stored descriptor only for channel 0; other channels return false.
  return itsDumps.store(key, channel, descriptor);
}

// Steps run in a fixed order and stop at the first failure, returning its SetupStep so the caller
// can say which one; the members written by earlier steps are kept.
KLTE_PUSCH_Decoding::SetupStep KLTE_PUSCH_Decoding::configure(const SchGeometry& g,
                                                              std::uint64_t llrSize) {
  // Stored first because setTransportBlockParams reads the segmentation from itsGeometry, and
  // getDataLength and getHarqLength read their lengths from it.
  itsGeometry = g;
  if (!itsTurboDecoder.setNumPU(g.turboUnits)) {
    return SetupStep::turboUnits;
  }
  if (!itsTurboDecoder.setAlgorithmType(g.turboAlgorithm)) {
    return SetupStep::turboAlgorithm;
  }
  // A count outside 1..16 is refused here and itsTurboIterations keeps its earlier value.
  if (!setTurboIterations(g.turboIterations)) {
    return SetupStep::turboIterations;
  }
  // Cannot fail, and runs before the soft-value check, so the user, HFC flag and subframe change
  // even when a later step fails.
  setCallIdentifiers(g.userId, g.hfc, g.subframe);
  // The input LLR count must equal the geometry's soft-value count exactly; the comparison is made
  // on the 64-bit value before it is cast to 32 bits below.
  if (llrSize != g.softValues) {
    return SetupStep::softValues;
  }
  // One layer is always passed. This must run before setTransportBlockParams, which reads back the
  // Qm and layer count stored here.
  if (!setModulationParams(static_cast<std::uint32_t>(llrSize), g.Qm, 1, g.cpType)) {
    return SetupStep::modulation;
  }
  // The 0 in the Qm position is ignored by the setter, which takes Qm from the stored parameters.
  if (!setTransportBlockParams(g.tbSize, static_cast<std::uint32_t>(g.G), 0, g.rv, g.turboFlush)) {
    return SetupStep::transportBlock;
  }
  if (!setCQIParams(g.cqiSize, g.cqiQ, g.cqiUnits)) {
    return SetupStep::cqi;
  }
  if (!setACKParams(g.ackSize, g.ackQ)) {
    return SetupStep::ack;
  }
  if (!setRIParams(g.riSize, g.riQ)) {
    return SetupStep::ri;
  }
  return SetupStep::none;
}

// Sets the matrix column count used by channelDeinterleave and passes the modulation values on to
// the rate dematcher.
bool KLTE_PUSCH_Decoding::setModulationParams(std::uint32_t totalBits, std::uint32_t Qm,
                                              std::uint32_t numLayers, std::uint32_t cpType) {
  // Any non-zero cpType selects the extended prefix: cpType 1 gives 10 columns and cpType 0 gives
  // 12. This replaces the default of 14 from the first configure on.
  itsNumColumns = cpType != 0 ? 10 : 12;
  return itsRateDematch.setModulationParams(totalBits, Qm, numLayers, cpType);
}

// Both the segmentation and the rate-matching setters always run; their results are combined only
// at the end, so a failure in one does not skip the other.
bool KLTE_PUSCH_Decoding::setTransportBlockParams(std::uint32_t tbSize, std::uint32_t G,
                                                  std::uint32_t /*qm*/, std::uint32_t rvIdx,
                                                  std::uint32_t turboFlush) {
  // The segmentation is the configured geometry's: configure stores it before the setters run.
  const bool segmented = itsDeSegment.setSegmentation(itsGeometry.segmentation);
  // Holds the Qm and Nlayers stored by setModulationParams; calling this setter first would reuse
  // whatever values were stored before.
  const rateMatchParams& params = itsRateDematch.getRMParams();
  const bool matched = itsRateDematch.setParams(tbSize, G, params.Qm, rvIdx, params.Nlayers);
  // Stored without a range check; the register fields pass it on to the control word.
  itsTurboFlush = turboFlush;
  return segmented && matched;
}

// The size and Q setters both run before the processing-unit count is checked. A failing unit
// count logs a line and returns false even when the other two succeeded.
bool KLTE_PUSCH_Decoding::setCQIParams(std::uint32_t cqiSize, std::uint32_t cqiQ,
                                       std::uint32_t numCQIPU) {
  const bool sized = itsRateDematch.rmParams().setCQISize(cqiSize);
  const bool coded = itsRateDematch.rmParams().setCQIQ(cqiQ);
  if (!itsUci.cqiDecoder().setNumPU(numCQIPU)) {
    errorLineSource(kSource, kCQINumPULine, "UNABLE TO Set Number of PU");
    return false;
  }
  return sized && coded;
}

// Both setters always run, and false is returned if either of them refused its value.
bool KLTE_PUSCH_Decoding::setACKParams(std::uint32_t ackSize, std::uint32_t ackQ) {
  const bool sized = itsRateDematch.rmParams().setACKSize(ackSize);
  const bool coded = itsRateDematch.rmParams().setACKQ(ackQ);
  return sized && coded;
}

// Same pattern as the ACK setter, applied to the RI size and Q.
bool KLTE_PUSCH_Decoding::setRIParams(std::uint32_t riSize, std::uint32_t riQ) {
  const bool sized = itsRateDematch.rmParams().setRISize(riSize);
  const bool coded = itsRateDematch.rmParams().setRIQ(riQ);
  return sized && coded;
}

bool KLTE_PUSCH_Decoding::setTurboIterations(std::int32_t iterations) {
  // Inclusive range: 1 and 16 are accepted, while 0 and 17 are refused without a message.
  if (iterations < 1 || iterations > 16) {
    return false;
  }
  itsTurboIterations = static_cast<std::uint32_t>(iterations);
  return true;
}

void KLTE_PUSCH_Decoding::setCallIdentifiers(std::uint32_t userId, bool hfc,
                                             std::uint32_t subframe) {
  // Keeps the low 16 bits, so userId 0x12345 becomes 0x2345.
  itsUserId = userId & 0xFFFF;
  itsHFC = hfc;
  // Must come before the next line: the subframe of the previous call becomes the HARQ subframe.
  // Starting from 0, a first call with subframe 3 gives HARQ 0 and current 3, and a second call
  // with subframe 4 gives HARQ 3 and current 4.
  itsHarqSubframeId = itsSubframeId;
  // Kept to 4 bits by the modulo, so subframe 21 is stored as 5.
  itsSubframeId = subframe % 16;
}

// Both lengths come from the geometry stored by configure, not from the rate dematcher.
std::uint32_t KLTE_PUSCH_Decoding::getDataLength() const { return itsGeometry.decoderDataLength; }

std::uint32_t KLTE_PUSCH_Decoding::getHarqLength() const { return itsGeometry.decoderHarqLength; }

// ---------------------------------------------------------------------------------------------
// Channel deinterleaver and demultiplexer (TS 36.212 5.2.2.7, 5.2.2.8 undone)
// ---------------------------------------------------------------------------------------------

bool KLTE_PUSCH_Decoding::channelDeinterleave(std::span<const std::int32_t> input,
                                              SoftValues& cqiData, SoftValues& ri,
                                              SoftValues& ack) {
  // Relies on the column count and the rate-matching parameters set by configure, so configure
  // must run before any call.
  return itsDeinterleaver.deinterleave(input, itsRateDematch.getRMParams(), itsNumColumns, cqiData,
                                       ri, ack);
}

// ---------------------------------------------------------------------------------------------
// A call: deinterleaving, the data chain, CQI, ACK and RI, dumps and register images
// ---------------------------------------------------------------------------------------------

bool KLTE_PUSCH_Decoding::decodeSCH(bool retransmission, std::span<const std::int32_t> llrInput,
                                    const Streams& harqIn, SCHResults& results) {
  // Reused workspace vectors. The data span taken below points into cqiData, so it stays valid
  // only until the next deinterleave rewrites that vector.
  SoftValues& cqiData = itsWork.cqiData;
  SoftValues& ri = itsWork.ri;
  SoftValues& ack = itsWork.ack;
  if (!channelDeinterleave(llrInput, cqiData, ri, ack)) {
    return false;
  }
  // The CQI soft values come first in the multiplexed stream, the data after them.
  const std::size_t cqiQ = std::min<std::size_t>(itsRateDematch.getRMParams().cqiQ, cqiData.size());
  SoftValues& cqi = itsWork.cqi;
  cqi.assign(cqiData.begin(), cqiData.begin() + static_cast<std::ptrdiff_t>(cqiQ));
  const std::span<const std::int32_t> data = std::span<const std::int32_t>(cqiData).subspan(cqiQ);
  std::vector<Streams>& combined = itsWork.combined;
  // The data chain runs first, then CQI, ACK and RI. The first failure logs and returns false,
  // leaving the fields written so far in results and skipping the dumps.
  if (retransmission) {
    if (!decodeRetransmission(data, harqIn, results.harqOut, combined, results.tbOut,
                              results.tbCrcPass, results.crc_CWs)) {
      errorLineSource(kSource, 874, "Error: SCH Decode Data Fail ");
      return false;
    }
  } else if (!decodeNewData(data, results.harqOut, combined, results.tbOut, results.tbCrcPass,
                            results.crc_CWs)) {
    errorLineSource(kSource, 877, "Error: SCH Decode Data Fail ");
    return false;
  }
  if (!decodeCQI(cqi, results.cqiOut, results.cqiCrcPass)) {
    errorLineSource(kSource, 879, "Error: SCH Decode CQI Fail ");
    return false;
  }
  if (!decodeACK(ack, results.ackOut, results.ackFlag)) {
    errorLineSource(kSource, 881, "Error: SCH Decode ACK Fail ");
    return false;
  }
  if (!decodeRI(ri, results.riOut, results.riFlag)) {
    errorLineSource(kSource, 883, "Error: SCH Decode RI Fail ");
    return false;
  }
  // dumpSink is null unless some dump file is open, so the call's own records and register images
  // are built only when someone reads them.
  if (KPuschDumps* const dumps = dumpSink(); dumps != nullptr) {
    dumpCall(*dumps, llrInput, {cqi, data, ri, ack}, results);
  }
  return true;
}

void KLTE_PUSCH_Decoding::dumpCall(KPuschDumps& dumps, std::span<const std::int32_t> llrInput,
                                   const Demultiplexed& parts, const SCHResults& results) const {
  // Stage records are written in a fixed order: input, deinterleaved ACK and RI, then the
  // demultiplexed data and CQI.
  dumps.dump(DumpKey::InputLLRs, llrInput, "LLR_INPUT_TB. Quantized 8:5");
  dumps.dump(DumpKey::DeinterleavedACK, parts.ack, "DEINTERLEAVE_ACK_TB");
  dumps.dump(DumpKey::DeinterleavedRI, parts.ri, "DEINTERLEAVE_RI_TB");
  dumps.dump(DumpKey::DemuxData, parts.data, "DEMUX_TB");
  dumps.dump(DumpKey::DemuxCQI, parts.cqi, "DEMUX_CQI_TB");
  // One image vector is shared by all packers below; each register image is packed only when its
  // file is open, so closed files cost no packing.
  RegisterImage words;
  if (dumps.isOpen(DumpKey::ControlRegisters) && packControlRegister(words)) {
    dumps.dump(DumpKey::ControlRegisters, words, "CTRL");
  }
  // The data status words come from the per-block CRC results and the transport-block CRC of this
  // call.
  if (dumps.isOpen(DumpKey::StatusRegisters) &&
      packDataStatus(results.crc_CWs, results.tbCrcPass, words)) {
    dumps.dump(DumpKey::StatusRegisters, words, "STATUS REGISTERS");
  }
  if (dumps.isOpen(DumpKey::CQIStatus) &&
      packCQIStatus(results.cqiCrcPass, results.cqiOut, words)) {
    dumps.dump(DumpKey::CQIStatus, words, "CQI STATUS REGISTERS");
  }
  if (dumps.isOpen(DumpKey::RIStatus) && packRIStatus(results.riFlag, results.riOut, words)) {
    dumps.dump(DumpKey::RIStatus, words, "RI STATUS REGISTERS");
  }
  if (dumps.isOpen(DumpKey::ACKStatus) && packACKStatus(results.ackFlag, results.ackOut, words)) {
    dumps.dump(DumpKey::ACKStatus, words, "ACK STATUS REGISTERS");
  }
}

bool KLTE_PUSCH_Decoding::decodeNewData(std::span<const std::int32_t> data, HarqOutput& harqOut,
                                        std::vector<Streams>& combined, Bits& tbOut,
                                        std::uint8_t& tbCrcPass, Bits& crc_CWs) {
  // Cleared before the chain is built, because the chain and the control register both read this
  // flag.
  itsCombineHARQ = false;
  // Three empty streams stand in for the HARQ input, since no earlier soft values are combined.
  return decodeData(data, Streams(3), harqOut, combined, tbOut, tbCrcPass, crc_CWs);
}

bool KLTE_PUSCH_Decoding::decodeRetransmission(std::span<const std::int32_t> data,
                                               const Streams& harqIn, HarqOutput& harqOut,
                                               std::vector<Streams>& combined, Bits& tbOut,
                                               std::uint8_t& tbCrcPass, Bits& crc_CWs) {
  // Set so that the chain combines harqIn, which must hold three streams of getHarqLength()
  // values, with the new soft values.
  itsCombineHARQ = true;
  return decodeData(data, harqIn, harqOut, combined, tbOut, tbCrcPass, crc_CWs);
}

bool KLTE_PUSCH_Decoding::decodeData(std::span<const std::int32_t> data, const Streams& harqIn,
                                     HarqOutput& harqOut, std::vector<Streams>& combined,
                                     Bits& tbOut, std::uint8_t& tbCrcPass, Bits& crc_CWs) {
  // Built fresh for each call from the current members, so the iterations, the HARQ flag and the
  // lengths written by the latest configure are the ones used.
  const KTransportBlockDecoder::Chain chain{itsRateDematch,  itsDeSegment,       itsTurboDecoder,
                                            itsLLRFormat,    itsTurboIterations, itsCombineHARQ,
                                            getDataLength(), getHarqLength()};
  // Dumps inside the chain receive the sink only when a dump is on.
  return itsTransportBlock.decode(chain, data, harqIn, harqOut, combined, tbOut, tbCrcPass, crc_CWs,
                                  dumpSink());
}

bool KLTE_PUSCH_Decoding::turboDecodeCodeBlock(const Streams& streams, Bits& bits,
                                               std::uint32_t iterations) {
  // The iteration count comes from the caller, not from itsTurboIterations.
  return KTransportBlockDecoder::turboDecodeCodeBlock(itsTurboDecoder, streams, bits, iterations);
}

// ---------------------------------------------------------------------------------------------
// CQI, HARQ-ACK and RI on PUSCH (TS 36.212 5.2.2.6) -> KPuschUciDecoder
// ---------------------------------------------------------------------------------------------

bool KLTE_PUSCH_Decoding::decodeCQI(const SoftValues& softIn, Bits& cqiBits,
                                    std::uint8_t& cqiStatus) {
  // The rate dematcher supplies the CQI size and Q that configure stored.
  return itsUci.decodeCQI(itsRateDematch, softIn, cqiBits, cqiStatus, dumpSink());
}

bool KLTE_PUSCH_Decoding::viterbiDecodeCQI(const SoftValues& d0, const SoftValues& d1,
                                           const SoftValues& d2, Bits& decodedBits,
                                           KLTE_DecoderViterbi::ExtendedRxData& extendedRxData) {
  // Forwarded unchanged to the UCI decoder.
  return itsUci.viterbiDecodeCQI(d0, d1, d2, decodedBits, extendedRxData);
}

bool KLTE_PUSCH_Decoding::decodeACK(const SoftValues& softIn, Bits& ackBits,
                                    std::uint8_t& parityError) {
  // One decoder serves both ACK and RI; false selects ACK, and its size comes from the
  // rate-matching parameters.
  return itsUci.decodeACKorRI(false, itsRateDematch, softIn, ackBits, parityError, dumpSink());
}

bool KLTE_PUSCH_Decoding::decodeRI(const SoftValues& softIn, Bits& riBits,
                                   std::uint8_t& parityError) {
  // true selects RI in the shared routine.
  return itsUci.decodeACKorRI(true, itsRateDematch, softIn, riBits, parityError, dumpSink());
}

bool KLTE_PUSCH_Decoding::decodeACKRIBits(const SoftValues& combined, Bits& bits,
                                          std::uint8_t& parityError) const {
  // Uses the Qm stored by setModulationParams to group the combined soft values into bits.
  return KPuschUciDecoder::decodeACKRIBits(itsRateDematch.getRMParams().Qm, combined, bits,
                                           parityError);
}

// ---------------------------------------------------------------------------------------------
// Control and status registers of the core
// ---------------------------------------------------------------------------------------------

KPuschRegisters::Fields KLTE_PUSCH_Decoding::registerFields() const {
  // A fresh snapshot of the current members on each pack call, so the control and status words
  // reflect the latest configure and call identifiers.
  return {itsRateDematch.getRMParams(),
          itsDeSegment.getSegmentationParams().TBsize,
          itsDeinterleaver.getNumRows(),
          itsIdOption,
          itsLengthOption,
          itsTurboIterations,
          itsUserId,
          itsSubframeId,
          itsHarqSubframeId,
          itsCombineHARQ,
          itsHFC,
          itsTurboFlush};
}

bool KLTE_PUSCH_Decoding::packControlRegister(RegisterImage& image) const {
  // Fills the image with the control words that the CTRL dump writes as bus writes from 0x2200.
  return KPuschRegisters::packControl(registerFields(), image);
}

bool KLTE_PUSCH_Decoding::packDataStatus(const Bits& crc_CWs, std::uint8_t tbCrcPass,
                                         RegisterImage& words) const {
  // Status words are derived from the register fields together with this call's per-block and
  // transport-block CRC results.
  return KPuschRegisters::packDataStatus(registerFields(), crc_CWs, tbCrcPass, words);
}

bool KLTE_PUSCH_Decoding::packCQIStatus(std::uint8_t cqiCrcPass, const Bits& data_CQI,
                                        RegisterImage& words) const {
  // The CQI status word combines the CRC outcome code and the decoded CQI bits.
  return KPuschRegisters::packCQIStatus(registerFields(), cqiCrcPass, data_CQI, words);
}

bool KLTE_PUSCH_Decoding::packRIStatus(std::uint8_t riFlag, const Bits& riBits,
                                       RegisterImage& words) const {
  // RI and ACK share one packer and differ only in the size from the parameters and in the flag
  // and bits passed in.
  return KPuschRegisters::packUciStatus(itsUserId, itsRateDematch.getRMParams().riSize, riFlag,
                                        riBits, words);
}

bool KLTE_PUSCH_Decoding::packACKStatus(std::uint8_t ackFlag, const Bits& ackBits,
                                        RegisterImage& words) const {
  // Same as RI, but with the ACK size and parity flag.
  return KPuschRegisters::packUciStatus(itsUserId, itsRateDematch.getRMParams().ackSize, ackFlag,
                                        ackBits, words);
}

}  // namespace brannoc
