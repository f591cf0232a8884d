// KPuschRegisters: register images of the shared-channel core (dumps only), bit 0 least
// significant: MEM_MAP_CTRL_UL_RX_DEC_SCH (9 words), one data status word per code block, and
// the CQI, RI and ACK status words. Each packs from the values a decode holds (Fields).
#ifndef BRANNOC_KPUSCHREGISTERS_H
#define BRANNOC_KPUSCHREGISTERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "rateMatchParams.h"

namespace brannoc {

class KPuschRegisters {
 public:
  using Bits = std::vector<std::uint8_t>;
  using RegisterImage = std::vector<std::uint64_t>;

  // What the images carry of the decoder's configuration and of the call.
  struct Fields {
    rateMatchParams params;
    std::uint64_t tbSize;
    std::uint32_t numRows;            // R'mux of the last deinterleave
    const std::string& idOption;      // "USERID" / "SFRMID" / "CBID"
    const std::string& lengthOption;  // "LONG" / "SHORT"
    std::uint32_t turboIterations;
    std::uint32_t userId;
    std::uint32_t subframeId;
    std::uint32_t harqSubframeId;
    bool combineHARQ;
    bool hfc;
    std::uint32_t turboFlush;
  };

  // ORs the fields into a 9-word image (an empty image is made so); false, after one line,
  // for an image of another size.
  static bool packControl(const Fields& fields, RegisterImage& image);
  // One word per code block: user, subframe, block index, block and transport-block CRC
  // failures.
  static bool packDataStatus(const Fields& fields, const Bits& crc_CWs, std::uint8_t tbCrcPass,
                             RegisterImage& words);
  // Nothing without CQI; else a header word and the CQI bits 32 to a word.
  static bool packCQIStatus(const Fields& fields, std::uint8_t cqiCrcPass, const Bits& data_CQI,
                            RegisterImage& words);
  // The RI or ACK status word of a field of size bits (nothing for size 0).
  static bool packUciStatus(std::uint32_t userId, std::uint32_t size, std::uint8_t flag,
                            const Bits& bits, RegisterImage& words);
};

}  // namespace brannoc

#endif  // BRANNOC_KPUSCHREGISTERS_H
