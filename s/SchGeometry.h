// SchGeometry: the geometry of one shared-channel call, computed once from its control record
// and the instance's generics: modulation order, interleaver columns, the segmentation of the
// transport block, G (the rate-matched data soft values of all code blocks), the HARQ buffer
// length of one stream, the soft values the call must bring, the UCI sizes and the settings the
// decoder is configured with. The interface's argument checks read it, and
// KLTE_PUSCH_Decoding::configure feeds the decoder's setters from it.
#ifndef BRANNOC_SCHGEOMETRY_H
#define BRANNOC_SCHGEOMETRY_H

#include <cstdint>

#include "KDeSegment3GPPLTE.h"
#include "vexlon_ip_brannoc_bitacc_cmodel.h"

namespace brannoc {

struct SchGeometry {
  // Modulation and the interleaver matrix.
  std::uint32_t Qm = 0;       // 2, 4 or 6
  std::uint32_t columns = 0;  // Cmux: 12 normal, 10 extended cyclic prefix
  std::uint32_t cpType = 0;
  // The data: the segmentation of the transport block (computed only for a size the field
  // checks accept), G and the HARQ buffer length of one stream (the sum of K_r + 4, 0 without
  // a transport block).
  std::uint32_t tbSize = 0;
  segmentationParams segmentation;
  std::uint64_t G = 0;
  std::uint64_t harqLength = 0;
  // The same two lengths as the decoder reads them (getDataLength, getHarqLength), which differ
  // from the interface's on purpose. The decoder's G is what the rate dematcher cuts from G: whole
  // modulation symbols per code block (G 1201 with Qm 2: 1200), so a call whose G no whole symbols
  // fill is refused by the data chain's length check rather than decoded short. Without a
  // transport block the decoder still holds the one code block of K 40 that the segmentation of
  // 24 CRC bits gives (44), while the interface asks the caller for no HARQ buffer (0).
  std::uint32_t decoderDataLength = 0;
  std::uint32_t decoderHarqLength = 0;
  std::uint32_t rv = 0;
  std::uint32_t turboFlush = 0;
  // UCI: bits to decode and the soft values that carry them.
  std::uint32_t cqiSize = 0, cqiQ = 0;
  std::uint32_t ackSize = 0, ackQ = 0;
  std::uint32_t riSize = 0, riQ = 0;
  // The soft values the call must bring: G + CQI_Q + RI_Q.
  std::uint64_t softValues = 0;
  // The decoder's settings of the call and of the instance.
  std::int32_t turboIterations = 0;
  std::uint32_t userId = 0;
  bool hfc = false;
  std::uint32_t subframe = 0;
  std::uint32_t turboUnits = 0;
  std::uint32_t turboAlgorithm = 0;
  std::uint32_t cqiUnits = 0;
};

// The largest transport block the control record accepts.
constexpr std::uint32_t kMaxTransportBlock = 262143;

// The geometry of a call: blocks 0 .. SCH_RM_E_IDX take SCH_RM_E_MINUS soft values, the others
// SCH_RM_E_PLUS.
SchGeometry schGeometry(const vexlon_ip_brannoc_SCH_controlData& control,
                        const vexlon_ip_brannoc_generics& generics);

}  // namespace brannoc

#endif  // BRANNOC_SCHGEOMETRY_H
