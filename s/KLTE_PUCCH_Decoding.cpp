// KLTE_PUCCH_Decoding: PUCCH format 1a/1b/2/2a/2b decoding (TS 36.212 clause 5.2.3), register
// images and dumps.
#include "KLTE_PUCCH_Decoding.h"

#include "DumpKey.h"
#include "errorLine.h"

namespace brannoc {

namespace {

// Source name that every error line of this file and the dump registry print.
constexpr std::string_view kSource = "../s/KLTE_PUCCH_Decoding";

constexpr std::uint32_t kCodewordLength = 20;  // the (20,A) code
// Also caps the CQI bits packed into the status word, bits 16 to 28, so the ACK bits at 29 and 30
// never overlap them.
constexpr std::uint32_t kMaxCodedBits = 13;

// Each entry names one dump stream, gives its record format and the number and text of the error
// line for when its file cannot be opened; the constructor hands the table to the registry.
constexpr DumpKeyEntry kDumpKeys[] = {
    {DumpKey::OutputCQI, "Output_TB", DumpFormat::Decimal, 0, 0, 0, ""},
    {DumpKey::OutputACK, "Output_TB_ACK", DumpFormat::Decimal, 0, 0, 333,
     "Error: UNABLE TO open Output CCH_rx_Output_TB_ACK."},
    {DumpKey::InputLLRs, "llrInput_Out", DumpFormat::Binary, 0, 0, 342,
     "Error: UNABLE TO open Output CCH_rx_llrInput_Out."},
    {DumpKey::ControlRegisters, "Ctrl_Out", DumpFormat::AddressBinary, 32, 0x2234, 351,
     "Error: UNABLE TO open Output CCH_rx_Ctrl_Out."},
    {DumpKey::StatusRegisters, "Status_Out", DumpFormat::Binary, 32, 0, 360,
     "Error: UNABLE TO open Output CCH_rx_Status_Out."},
};
// Numeric keys of the five dumps, in the form that writeDumps passes to the registry lookup.
constexpr std::uint32_t kCqiKey = keyNumber(DumpKey::OutputCQI);
constexpr std::uint32_t kAckKey = keyNumber(DumpKey::OutputACK);
constexpr std::uint32_t kLlrKey = keyNumber(DumpKey::InputLLRs);
constexpr std::uint32_t kCtrlKey = keyNumber(DumpKey::ControlRegisters);
constexpr std::uint32_t kStatusKey = keyNumber(DumpKey::StatusRegisters);

}  // namespace

// A non-empty properties text is reported and gives nullptr, so callers must check the pointer.
// The empty text builds an object with the one width the constructor accepts without a warning.
std::unique_ptr<KLTE_PUCCH_Decoding> KLTE_PUCCH_Decoding::create(const std::string& properties) {
  if (!properties.empty()) {
    errorLineFile(kSource, __LINE__,
                  "ERROR:KLTE_PUCCH_Decoding:Unexpected properties:", properties);
    return nullptr;
  }
  return std::make_unique<KLTE_PUCCH_Decoding>("8:5");
}

// The registry is bound to channel 1 and this file's key table; the width text is only compared,
// never stored.
KLTE_PUCCH_Decoding::KLTE_PUCCH_Decoding(const std::string& llrWidth)
    : itsDumps(kChannel, kDumpKeys, kSource) {
  if (llrWidth != "8:5") {
    errorLineBare("WARNING llr bit width MUST be 8:5 or the code may have unexpected results.");
  }
}

// The size and unit checks run before anything is stored. Once they pass, the cyclic prefix is
// stored and both size setters run even if the first one refuses. A false return from them can
// therefore leave part of the new settings in place.
bool KLTE_PUCCH_Decoding::setCCHParams(std::uint32_t cqiSize, std::uint32_t ackSize,
                                       std::uint32_t cyclicPrefix, std::uint32_t numPU) {
  // With normal cyclic prefix the ACK bits travel outside the codeword, so only the CQI size is
  // limited. With extended prefix, CQI 11 plus ACK 2 gives 13 and passes, while 12 plus 2 is
  // refused.
  if (cyclicPrefix == 0 && cqiSize > kMaxCodedBits) {
    errorLineSource(kSource, __LINE__, "Error:CCH CQI max 13 bits. ");
    return false;
  }
  // Compared in 64 bits: two 32-bit sizes must not wrap past the limit.
  if (cyclicPrefix != 0 && std::uint64_t{cqiSize} + ackSize > kMaxCodedBits) {
    errorLineSource(kSource, __LINE__, "Error:CCH CQI+ACK max 13 bits. ");
    return false;
  }
  if (!itsCQIDecoder.setNumPU(numPU)) {
    errorLineSource(kSource, __LINE__, "UNABLE TO Set Number of PU");
    return false;
  }
  itsCyclicPrefix = cyclicPrefix;
  const bool cqiAccepted = itsRateDematch.rmParams().setCQISize(cqiSize);
  const bool ackAccepted = itsRateDematch.rmParams().setACKSize(ackSize);
  return cqiAccepted && ackAccepted;
}

// The path is chosen from the stored sizes and prefix, so setCCHParams must have run first; both
// sizes zero is refused.
bool KLTE_PUCCH_Decoding::decodeCCH(const SoftValues& llr, Bits& ackBits, Bits& cqiBits) {
  const std::uint32_t cqiSize = getCQISize();
  const std::uint32_t ackSize = getACKSize();
  if (cqiSize == 0 && ackSize == 0) {
    errorLineSource(kSource, __LINE__, "Error: No CCH data. ");
    return false;
  }
  // Taken with normal prefix, or with extended prefix when there are no ACK bits. For example, CQI
  // 10, ACK 2 and prefix 0 expect the encoded size plus 2 soft values.
  if (cqiSize > 0 && (itsCyclicPrefix == 0 || ackSize == 0)) {
    // CQI codeword, then one soft value per ACK bit.
    if (!itsCQIDecoder.setNumBits(cqiSize)) {
      errorLineSource(kSource, __LINE__, "UNABLE TO Set Number of bits");
      return false;
    }
    if (!itsCQIDecoder.setCQIType(KLTE_CQI_Decoding::CQI_TYPE_PUCCH)) {
      errorLineSource(kSource, __LINE__, "UNABLE TO Set type");
      return false;
    }
    ackBits.assign(ackSize, 0);
    const std::uint32_t expected = itsCQIDecoder.getEncodedSize() + ackSize;
    if (llr.size() != expected) {
      errorLineSource(kSource, __LINE__, "INCORRECT TB SIZE. size=", llr.size(),
                      " tbCRC.size()+itsRateDematch.getACKsize()=", expected);
      return false;
    }
    // The codeword is the first 20 values, and ACK bit j is read from value 20 + j.
    const SoftValues codeword(llr.begin(), llr.begin() + kCodewordLength);
    for (std::uint32_t j = 0; j < ackSize; ++j) {
      // Decided by sign: a soft value of exactly 0 gives 1.
      ackBits[j] = llr[kCodewordLength + j] >= 0 ? 1 : 0;
    }
    cqiBits.assign(cqiSize, 0);
    if (!itsCQIDecoder.decode(codeword, cqiBits)) {
      errorLineSource(kSource, __LINE__, "UNABLE TO decode PUCCH");
      return false;
    }
  } else if (cqiSize > 0) {
    // Extended cyclic prefix: CQI and ACK coded together, the ACK bits last.
    if (!itsCQIDecoder.setNumBits(cqiSize + ackSize)) {
      errorLineSource(kSource, __LINE__, "UNABLE TO Set Number of bits");
      return false;
    }
    if (!itsCQIDecoder.setCQIType(KLTE_CQI_Decoding::CQI_TYPE_PUCCH)) {
      errorLineSource(kSource, __LINE__, "UNABLE TO Set type");
      return false;
    }
    if (llr.size() != kCodewordLength) {
      errorLineSource(kSource, __LINE__, "PUCCH DataIn wrong size");
      return false;
    }
    // The decoder returns A = CQI + ACK bits. With 11 CQI and 2 ACK bits, message[11] and
    // message[12] become ACK bits 0 and 1.
    Bits message(cqiSize + ackSize, 0);
    if (!itsCQIDecoder.decode(llr, message)) {
      errorLineSource(kSource, __LINE__, "UNABLE TO encode PUCCH");
      return false;
    }
    cqiBits.assign(message.begin(), message.begin() + cqiSize);
    ackBits.resize(ackSize);
    for (std::uint32_t j = 0; j < ackSize; ++j) {
      ackBits[j] = message[cqiSize + j] != 0 ? 1 : 0;
    }
  } else {
    // ACK alone: one soft value per bit. A shorter input is refused rather than read past.
    cqiBits.clear();
    // Only the first ackSize values are read; any values after them are ignored.
    if (llr.size() < ackSize) {
      errorLineSource(kSource, __LINE__, "INCORRECT TB SIZE. size=", llr.size(),
                      " itsRateDematch.getACKsize()=", ackSize);
      return false;
    }
    ackBits.resize(ackSize);
    for (std::uint32_t j = 0; j < ackSize; ++j) {
      ackBits[j] = llr[j] >= 0 ? 1 : 0;
    }
  }
  if (itsDumps.anyOn()) {  // with no dump switched on, nothing of the dump code runs
    writeDumps(llr, ackBits, cqiBits);
  }
  return true;
}

// The CQI, ACK and LLR vectors are handed over on every call; the register images are built only
// when their own dump is open.
void KLTE_PUCCH_Decoding::writeDumps(const SoftValues& llr, const Bits& ackBits,
                                     const Bits& cqiBits) {
  writeVector(getDumpDescriptor(kCqiKey, kChannel), cqiBits, "OUTPUT_UCI_CQI");
  writeVector(getDumpDescriptor(kAckKey, kChannel), ackBits, "OUTPUT_UCI_ACK");
  writeVector(getDumpDescriptor(kLlrKey, kChannel), llr, "LLR_INPUT_TB");
  if (const DumpDescriptor dump = getDumpDescriptor(kCtrlKey, kChannel); dump.isOpen()) {
    RegisterImage ctrl;
    packControlRegister(ctrl);
    writeVector(dump, ctrl, "CTRL");
  }
  if (const DumpDescriptor dump = getDumpDescriptor(kStatusKey, kChannel); dump.isOpen()) {
    RegisterImage status;
    packStatusRegister(status, ackBits, cqiBits);
    writeVector(dump, status, "STATUS");
  }
}

// An empty image gets one zero word, and a longer image is cut to one word with a warning. The
// fields are OR-ed in. For example, CQI 11, prefix 1, ACK 2 and user 0x12 give 0x12005B.
void KLTE_PUCCH_Decoding::packControlRegister(RegisterImage& ctrl) const {
  if (ctrl.empty()) {
    ctrl.assign(1, 0);
  }
  if (ctrl.size() != 1) {
    errorLineFileSpaced(kSource, __LINE__,
                        "Size of ctrl register is not consistent with "
                        "MEM_MAP_CTRL_UL_RX_DEC_CCH::memMapSize. Resizing.");
    ctrl.resize(1);
  }
  ctrl[0] |= (std::uint64_t{getCQISize()} & 0xF) | (std::uint64_t{itsCyclicPrefix} & 1) << 4 |
             (std::uint64_t{getACKSize()} & 3) << 5 | std::uint64_t{itsUserId & 0xFFFF} << 16;
}

// Replaces the whole image with one word and uses only the low bit of each element. For example,
// user 5, CQI bits {1,0,1} and ACK {1} give 5 | 1<<16 | 1<<18 | 1<<29.
void KLTE_PUCCH_Decoding::packStatusRegister(RegisterImage& status, const Bits& ackBits,
                                             const Bits& cqiBits) const {
  status.assign(1, 0);
  std::uint64_t word = itsUserId & 0xFFFF;
  for (std::size_t j = 0; j < cqiBits.size() && j < kMaxCodedBits; ++j) {
    word |= std::uint64_t{cqiBits[j] & 1U} << (16 + j);
  }
  for (std::size_t j = 0; j < ackBits.size() && j < 2; ++j) {
    word |= std::uint64_t{ackBits[j] & 1U} << (29 + j);
  }
  status[0] = word;
}

// The registry decides acceptance, including the key set and files already held elsewhere.
bool KLTE_PUCCH_Decoding::openDumpFile(std::uint32_t key, std::uint32_t channel,
                                       std::string_view prefix, const DumpFileHeld& heldByOther) {
  return itsDumps.open(key, channel, prefix, heldByOther);
}

DumpDescriptor KLTE_PUCCH_Decoding::getDumpDescriptor(std::uint32_t key, std::uint32_t channel) {
  return itsDumps.lookup(key, channel);
}

// Result of the registry's store, passed through.
bool KLTE_PUCCH_Decoding::setDumpDescriptor(std::uint32_t key, std::uint32_t channel,
                                            const DumpDescriptor& descriptor) {
  return itsDumps.store(key, channel, descriptor);
}

}  // namespace brannoc
