// The geometry of a shared-channel call (G and the HARQ length from the control record) and
// the decoder's configuration from it: the first step that fails, the identifiers written
// before it.
#include <gtest/gtest.h>

#include "DecoderTestSupport.h"
#include "KLTE_PUSCH_Decoding.h"
#include "SchGeometry.h"

namespace brannoc::test {
namespace {

vexlon_ip_brannoc_SCH_controlData control(std::uint32_t tbSize, std::uint32_t eIdx,
                                          std::uint32_t eMinus, std::uint32_t ePlus) {
  vexlon_ip_brannoc_SCH_controlData c{};
  c.SCH_TBSIZE = tbSize;
  c.SCH_RM_E_IDX = eIdx;
  c.SCH_RM_E_MINUS = eMinus;
  c.SCH_RM_E_PLUS = ePlus;
  c.SCH_TD_ITER = 4;
  c.SCH_USER_ID = 77;
  c.SCH_CQI_IP_SIZE = 30;
  c.SCH_RI_IP_SIZE = 6;
  return c;
}

struct GeometryCase {
  std::uint32_t tbSize, eIdx, eMinus, ePlus;
  std::uint32_t C;
  std::uint64_t G, harqLength;
};

TEST(SchGeometry, GAndTheHarqLengthFollowTheSegmentation) {
  const GeometryCase cases[] = {
      {1000, 0, 1200, 0, 1, 1200, 1028},  // one block of K 1024
      {6121, 0, 100, 200, 2, 300, 6216},  // K- 3072 then K+ 3136
      {6121, 5, 100, 200, 2, 200, 6216},  // E- for every block up to SCH_RM_E_IDX
      {0, 0, 0, 0, 1, 0, 0},              // no transport block: no HARQ buffer
      {262144, 0, 100, 100, 0, 0, 0},     // refused by the checks: nothing derived
  };
  for (const GeometryCase& k : cases) {
    const SchGeometry g =
        schGeometry(control(k.tbSize, k.eIdx, k.eMinus, k.ePlus), vexlon_ip_brannoc_generics{});
    EXPECT_EQ(g.segmentation.C, k.C) << k.tbSize;
    EXPECT_EQ(g.G, k.G) << k.tbSize;
    EXPECT_EQ(g.harqLength, k.harqLength) << k.tbSize;
    EXPECT_EQ(g.softValues, k.C == 0 ? 0 : k.G + 36) << k.tbSize;
  }
}

struct LengthCase {
  std::uint32_t tbSize, G, qam;  // SCH_QAM: Qm 2, 4, 6
  std::uint32_t dataLength, harqLength;
};

// The decoder's lengths: G as the sum of the code blocks' E (short by the part of G that no whole
// modulation symbol carries), the HARQ length as the sum of K_r + 4 even without a transport
// block. configure hands both to the decoder.
TEST(SchGeometry, TheDecodersLengthsFollowTheRateDematcher) {
  const LengthCase cases[] = {
      {16, 120, 0, 120, 44},
      {1000, 1201, 0, 1200, 1028},  // the interface's G stays 1201
      {6120, 7200, 2, 7200, 6148},
      {6121, 7200, 1, 7200, 6216},
      {75376, 86400, 2, 86400, 75376 + 24 * 14 + 52},
      {16, 1, 0, 0, 44},
      {0, 120, 0, 120, 44},  // the interface's HARQ length is 0
  };
  for (const LengthCase& k : cases) {
    vexlon_ip_brannoc_SCH_controlData c = control(k.tbSize, 0, k.G, 0);
    c.SCH_QAM = k.qam;
    const SchGeometry g = schGeometry(c, vexlon_ip_brannoc_get_default_generics());
    EXPECT_EQ(g.G, k.G) << k.tbSize;
    EXPECT_EQ(g.decoderDataLength, k.dataLength) << k.tbSize;
    EXPECT_EQ(g.decoderHarqLength, k.harqLength) << k.tbSize;
    EXPECT_EQ(g.harqLength, k.tbSize == 0 ? 0 : k.harqLength) << k.tbSize;
    auto decoder = KLTE_PUSCH_Decoding::create("");
    EXPECT_EQ(decoder->getDataLength(), 0u);
    EXPECT_EQ(decoder->getHarqLength(), 0u);
    EXPECT_EQ(decoder->configure(g, g.softValues), KLTE_PUSCH_Decoding::SetupStep::none);
    EXPECT_EQ(decoder->getDataLength(), k.dataLength) << k.tbSize;
    EXPECT_EQ(decoder->getHarqLength(), k.harqLength) << k.tbSize;
    EXPECT_EQ(decoder->deSegmenter().getSegmentationParams().C, g.segmentation.C) << k.tbSize;
  }
}

TEST(SchGeometry, ConfigureReportsTheFirstStepThatFails) {
  using Step = KLTE_PUSCH_Decoding::SetupStep;
  struct Case {
    std::uint32_t iterations, ackSize;
    std::int64_t llrOffset;
    Step step;
    std::uint32_t userId;  // 0 when the identifiers are not written
  };
  const Case cases[] = {
      {4, 0, 0, Step::none, 77},
      {0, 0, 0, Step::turboIterations, 0},
      {4, 0, 1, Step::softValues, 77},
      {4, 3, 0, Step::ack, 77},
  };
  for (const Case& k : cases) {
    vexlon_ip_brannoc_SCH_controlData c = control(1000, 0, 1200, 0);
    c.SCH_TD_ITER = k.iterations;
    c.SCH_ACK_OP_SIZE = k.ackSize;
    const SchGeometry g = schGeometry(c, vexlon_ip_brannoc_get_default_generics());
    auto decoder = KLTE_PUSCH_Decoding::create("");
    stderrOf([&] {
      EXPECT_EQ(decoder->configure(g, g.softValues + k.llrOffset), k.step) << k.iterations;
    });
    EXPECT_EQ(decoder->getUserId(), k.userId);
  }
}

}  // namespace
}  // namespace brannoc::test
