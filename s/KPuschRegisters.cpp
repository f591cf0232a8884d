// KPuschRegisters: the control and status register images of the shared-channel core, packed
// bit for bit for the dumps. Lines report under the shared-channel decoder's source name.
#include "KPuschRegisters.h"

#include "errorLine.h"

namespace brannoc {

namespace {

constexpr std::string_view kSource = "../s/KLTE_PUSCH_Decoding";

}  // namespace

bool KPuschRegisters::packControl(const Fields& f, RegisterImage& image) {
  constexpr std::size_t kMemMapSize = 9;
  // An empty image becomes nine zero words. The fields are ORed in below, so a nine-word image
  // keeps whatever bits it already holds and should start zeroed for a fresh record.
  if (image.empty()) {
    image.assign(kMemMapSize, 0);
  }
  // Any other size returns false after the line and leaves the image as it was.
  if (image.size() != kMemMapSize) {
    errorLineFileSpaced(kSource, 1833,
                        "Size of ctrl register is not consistent with "
                        "MEM_MAP_CTRL_UL_RX_DEC_SCH::memMapSize. Resizing.");
    return false;
  }
  const rateMatchParams& params = f.params;
  const std::uint64_t tbSize = f.tbSize;
  const auto flag = [](bool b) { return std::uint64_t{b ? 1U : 0U}; };
  // Word 0 holds cqiQ in bits 0 to 12 and cqiSize in bits 16 to 23. It then holds one presence
  // flag each for the transport block (24), CQI (25), ACK (26) and RI (27). A cqiQ of 0x2345 keeps
  // only 0x0345.
  image[0] |= (params.cqiQ & 0x1FFFU) | std::uint64_t{params.cqiSize & 0xFFU} << 16 |
              flag(tbSize != 0) << 24 | flag(params.cqiSize != 0) << 25 |
              flag(params.ackSize != 0) << 26 | flag(params.riSize != 0) << 27;
  image[1] |= (params.ackQ & 0xFFU) | std::uint64_t{params.ackSize & 3U} << 8 |
              std::uint64_t{params.riQ & 0xFFU} << 16 | std::uint64_t{params.riSize & 3U} << 24;
  image[2] |= std::uint64_t{params.Eidx & 0x7FU} << 8;
  image[3] |= (f.numRows & 0x7FFU) | flag(params.cpType != 0) << 16;
  image[5] |= (params.E0 & 0xFFFFU) | std::uint64_t{params.E1 & 0xFFFFU} << 16;
  // Bits 0 to 2 flag whichever id option matches, at most one of them. Bit 3 is set for either
  // length option, so it tells only that one was given.
  image[6] |= flag(f.idOption == "USERID") | flag(f.idOption == "SFRMID") << 1 |
              flag(f.idOption == "CBID") << 2 |
              flag(f.lengthOption == "LONG" || f.lengthOption == "SHORT") << 3;
  // Qm 4 gives 1, Qm 6 gives 2, and any other order, 2 included, gives 0.
  const std::uint64_t modulation = params.Qm == 4 ? 1 : (params.Qm == 6 ? 2 : 0);
  image[7] |=
      (tbSize & 0x3FFFFU) | std::uint64_t{f.turboIterations & 0xFU} << 24 | modulation << 28;
  // Bit 26 is set when HARQ combining is off, the inverse of combineHARQ.
  image[8] |= (f.userId & 0xFFFFU) | std::uint64_t{f.subframeId & 0xFU} << 16 |
              std::uint64_t{f.harqSubframeId & 0xFU} << 20 |
              std::uint64_t{params.rvidx & 3U} << 24 | flag(!f.combineHARQ) << 26 |
              flag(f.hfc) << 27 | std::uint64_t{f.turboFlush & 1U} << 28;
  return true;
}

bool KPuschRegisters::packDataStatus(const Fields& f, const Bits& crc_CWs, std::uint8_t tbCrcPass,
                                     RegisterImage& words) {
  words.assign(crc_CWs.size(), 0);
  // With no code blocks the loop does not run and the image stays empty, so the wrapped value of
  // last is never read.
  const std::size_t last = crc_CWs.size() - 1;
  for (std::size_t i = 0; i < crc_CWs.size(); ++i) {
    // A single code block never shows a block failure here. Its outcome lies in the
    // transport-block bit, which only the last word carries.
    const bool blockFailed = crc_CWs.size() > 1 && crc_CWs[i] == 0;
    const bool tbFailed = i == last && tbCrcPass == 0;
    // The block index keeps 4 bits, so block 16 reads as 0.
    words[i] = (f.userId & 0xFFFFU) | std::uint64_t{f.subframeId & 0xFU} << 16 |
               std::uint64_t{i & 0xFU} << 20 | std::uint64_t{blockFailed ? 1U : 0U} << 24 |
               std::uint64_t{tbFailed ? 1U : 0U} << 25;
  }
  return true;
}

bool KPuschRegisters::packCQIStatus(const Fields& f, std::uint8_t cqiCrcPass, const Bits& data_CQI,
                                    RegisterImage& words) {
  words.clear();
  const std::uint32_t cqiSize = f.params.cqiSize;
  if (cqiSize == 0) {
    return true;
  }
  // A header word comes first, then the CQI bits, bit j at bit j % 32 of word 1 + j / 32. For
  // example, 40 bits give three words, with bits 32 to 39 in words[2].
  words.assign(data_CQI.size() / 32 + 2, 0);
  // Bit 23 is set when the CQI CRC failed. The constant sets bits 29 and 31 of every header.
  words[0] = (f.userId & 0xFFFFU) | std::uint64_t{cqiSize & 0x7FU} << 16 |
             std::uint64_t{cqiCrcPass == 0 ? 1U : 0U} << 23 | 0xA0000000U;
  for (std::size_t j = 0; j < data_CQI.size(); ++j) {
    words[1 + j / 32] |= std::uint64_t{data_CQI[j] & 1U} << (j % 32);
  }
  return true;
}

bool KPuschRegisters::packUciStatus(std::uint32_t userId, std::uint32_t size, std::uint8_t flag,
                                    const Bits& bits, RegisterImage& words) {
  words.clear();
  if (size == 0) {
    return true;
  }
  const std::uint32_t b0 = bits.size() > 0 ? bits[0] & 1U : 0;
  const std::uint32_t b1 = bits.size() > 1 ? bits[1] & 1U : 0;
  // Bits missing from the input count as 0. Size 1 gives b0 and size 2 gives 2 * b1 + b0, so bits
  // {0, 1} give 2. Any larger size gives 0.
  const std::uint32_t value = size == 1 ? b0 : (size == 2 ? 2 * b1 + b0 : 0);
  words.assign(1, (userId & 0xFFFFU) | std::uint64_t{size & 3U} << 16 |
                      std::uint64_t{value & 3U} << 18 | std::uint64_t{flag & 1U} << 20);
  return true;
}

}  // namespace brannoc
