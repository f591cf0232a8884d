// DumpKey: the debug dump keys, one per stage output, numbered as IUO_set_debugfn_state takes
// them. The numbering is shared by both channels: the control channel writes keys
// OutputCQI, OutputACK, InputLLRs, ControlRegisters and StatusRegisters.
#ifndef BRANNOC_DUMPKEY_H
#define BRANNOC_DUMPKEY_H

#include <cstdint>

namespace brannoc {

enum class DumpKey : std::uint32_t {
  OutputTB = 0,           // decoded transport block (control channel: its CQI bits as key 1)
  OutputCQI = 1,          // decoded CQI bits
  OutputRI = 2,           // decoded RI bits
  OutputACK = 3,          // decoded ACK bits
  TBWithCRC = 4,          // transport block with its CRC
  SegmentCW = 5,          // one code block without its CRC
  SegmentTB = 6,          // all code blocks without their CRCs
  DecodedCW = 7,          // one turbo-decoded code block
  DecodedTB = 8,          // all turbo-decoded code blocks
  CQIWithCRC = 9,         // long CQI with its CRC8
  AfterHARQCW = 10,       // one block's three streams after HARQ combining
  AfterHARQTB = 11,       // all blocks' streams after HARQ combining
  HARQInputCW = 12,       // one block's HARQ input
  HARQInputTB = 13,       // the HARQ input as passed in
  AfterChaseCW = 14,      // one block's three streams after rate dematching
  AfterChaseTB = 15,      // all blocks' streams after rate dematching
  AfterChaseCQI = 16,     // CQI soft values after dematching
  RawViterbiCQI = 17,     // the six arrays of the CQI's Viterbi input
  AfterChaseACK = 18,     // ACK soft values after combining
  AfterChaseRI = 19,      // RI soft values after combining
  DemuxCQI = 20,          // CQI soft values out of the demultiplexer
  DemuxData = 21,         // data soft values out of the demultiplexer
  DataLLRs = 22,          // the data soft values
  DeinterleavedCQI = 23,  // CQI streams d0 d1 d2 after deinterleaving
  DeinterleavedRI = 24,   // RI soft values out of the deinterleaver
  DeinterleavedACK = 25,  // ACK soft values out of the deinterleaver
  BlockLLRs = 26,         // the soft values of one code block
  InputLLRs = 27,         // the LLR input of the call
  ControlRegisters = 28,  // control register words
  CQIStatus = 29,         // CQI status words
  RIStatus = 30,          // RI status words
  ACKStatus = 31,         // ACK status words
  StatusRegisters = 32,   // status words
};

// The number a key goes by in the dump switch and in the descriptor map.
constexpr std::uint32_t keyNumber(DumpKey key) { return static_cast<std::uint32_t>(key); }

}  // namespace brannoc

#endif  // BRANNOC_DUMPKEY_H
