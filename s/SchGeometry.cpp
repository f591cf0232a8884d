/*
 * Builds a call's geometry from its control record and the instance's generics. The fields copied
 * or mapped straight from the record come first. The call stops there for a transport block above
 * kMaxTransportBlock, which leaves the segmentation, the lengths and G at their defaults.
 * Otherwise it segments the transport block and derives the HARQ lengths, G and the soft-value
 * count from it. Last, it runs the rate dematcher's own parameters over that G to get the
 * decoder's data length.
 */
#include "SchGeometry.h"

#include <algorithm>

#include "rateMatchParams.h"

namespace brannoc {

namespace {

// The sum of the code blocks' E as the rate dematcher derives them from G (in 32 bits, as the
// decoder receives it), one layer.
std::uint32_t decoderDataLength(const SchGeometry& g) {
  rateMatchParams params;
  params.seg = g.segmentation;
  params.setDataParams(g.tbSize, static_cast<std::uint32_t>(g.G), 0, g.Qm, g.rv, 1);
  std::uint64_t length = 0;
  for (std::uint32_t r = 0; r < params.seg.C; ++r) {
    // Blocks 0 through Eidx inclusive take E0 and the rest take E1; for example, with C 3 and Eidx
    // 0 that is E0 + 2 × E1.
    length += r > params.Eidx ? params.E1 : params.E0;
  }
  // The 64-bit sum is cut to 32 bits, the width the decoder reads.
  return static_cast<std::uint32_t>(length);
}

}  // namespace

SchGeometry schGeometry(const vexlon_ip_brannoc_SCH_controlData& c,
                        const vexlon_ip_brannoc_generics& generics) {
  SchGeometry g;
  g.Qm = c.SCH_QAM == 0 ? 2 : (c.SCH_QAM == 1 ? 4 : 6);
  g.columns = c.SCH_CP == 0 ? 12 : 10;
  g.cpType = c.SCH_CP;
  g.tbSize = c.SCH_TBSIZE;
  g.rv = c.SCH_RV;
  g.turboFlush = c.SCH_TD_FLUSH;
  g.cqiSize = c.SCH_CQI_OP_SIZE;
  g.cqiQ = c.SCH_CQI_IP_SIZE;
  g.ackSize = c.SCH_ACK_OP_SIZE;
  g.ackQ = c.SCH_ACK_IP_SIZE;
  g.riSize = c.SCH_RI_OP_SIZE;
  g.riQ = c.SCH_RI_IP_SIZE;
  g.turboIterations = static_cast<std::int32_t>(c.SCH_TD_ITER);
  g.userId = c.SCH_USER_ID;
  g.hfc = c.SCH_HFC != 0;
  g.subframe = c.SCH_SFRM;
  g.turboUnits = generics.C_NUM_PU;
  g.turboAlgorithm = generics.C_ALGORITHM_TYPE;
  g.cqiUnits = generics.C_NUM_CQI_PU;
  if (c.SCH_TBSIZE > kMaxTransportBlock) {
    return g;  // refused by the field checks before anything reads the sizes
  }
  KDeSegment3GPPLTE segmentation;
  segmentation.setTBSize(c.SCH_TBSIZE);
  const segmentationParams seg = segmentation.getSegmentationParams();
  g.segmentation = seg;
  // Each block carries K + 4 soft values per stream; for example, Kplus 6144 with Cplus 2 and
  // Cminus 0 gives 2 × 6148 = 12296.
  const std::uint64_t harqLength =
      (std::uint64_t{seg.Kplus} + 4) * seg.Cplus + (std::uint64_t{seg.Kminus} + 4) * seg.Cminus;
  g.decoderHarqLength = static_cast<std::uint32_t>(harqLength);
  g.harqLength = c.SCH_TBSIZE != 0 ? harqLength : 0;
  // The min keeps seg.C - minusBlocks from wrapping. With C 3 and SCH_RM_E_IDX 0, one block takes
  // E_MINUS and two take E_PLUS. With SCH_RM_E_IDX 127, all three take E_MINUS.
  const std::uint64_t minusBlocks =
      std::min<std::uint64_t>(seg.C, std::uint64_t{c.SCH_RM_E_IDX} + 1);
  g.G = minusBlocks * c.SCH_RM_E_MINUS + (seg.C - minusBlocks) * c.SCH_RM_E_PLUS;
  g.softValues = g.G + c.SCH_CQI_IP_SIZE + c.SCH_RI_IP_SIZE;
  g.decoderDataLength = decoderDataLength(g);
  return g;
}

}  // namespace brannoc
