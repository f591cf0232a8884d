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
