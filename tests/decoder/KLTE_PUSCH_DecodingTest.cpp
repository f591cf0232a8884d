// The shared-channel decoder object: factories of both decoder objects, construction, the
// setters and their refusals (the data and HARQ lengths: SchGeometryTest).
#include <gtest/gtest.h>

#include "DecoderTestSupport.h"
#include "KLTE_PUCCH_Decoding.h"
#include "KLTE_PUSCH_Decoding.h"

namespace brannoc::test {
namespace {

// Factories with unknown properties print the property string and return null. Constructors with
// any width other than "8:5" warn but still build: "8:8" gives an 8-bit LLR range of -128..127 and
// 14 columns.
TEST(DecoderObjects, FactoriesRefusePropertiesAndConstructorsWarnAboutTheWidth) {
  expectLines(stderrOf([] { EXPECT_EQ(KLTE_PUSCH_Decoding::create("x=1"), nullptr); }),
              "File: ../s/KLTE_PUSCH_Decoding(286)ERROR:KLTE_PUSCH_Decoding:Unexpected "
              "properties:x=1\n");
  expectLines(
      stderrOf([] { EXPECT_EQ(KLTE_PUCCH_Decoding::create("y"), nullptr); }),
      "File: ../s/KLTE_PUCCH_Decoding(#)ERROR:KLTE_PUCCH_Decoding:Unexpected properties:y\n");
  const char* warning =
      "WARNING llr bit width MUST be 8:5 or the code may have unexpected results.\n";
  expectLines(stderrOf([] { KLTE_PUCCH_Decoding decoder("16:5"); }), warning);
  expectLines(stderrOf([] {
                KLTE_PUSCH_Decoding decoder("8:8");
                EXPECT_EQ(decoder.llrFormat().getMinQ(), -128);
                EXPECT_EQ(decoder.llrFormat().getMaxQ(), 127);
                EXPECT_EQ(decoder.getNumColumns(), 14u);
              }),
              warning);
}

TEST(PuschDecoder, SettersStoreTheirParameters) {
  auto decoder = KLTE_PUSCH_Decoding::create("");
  // The fourth argument sets the column count: 3 gives 10 columns and 0 gives 12, so the later
  // call replaces the earlier one.
  EXPECT_TRUE(decoder->setModulationParams(7200, 4, 1, 3));
  EXPECT_EQ(decoder->getNumColumns(), 10u);
  EXPECT_TRUE(decoder->setModulationParams(7200, 4, 1, 0));
  EXPECT_EQ(decoder->getNumColumns(), 12u);
  // The third argument is not the modulation: Qm stays that of setModulationParams.
  EXPECT_TRUE(decoder->setTransportBlockParams(1000, 7200, 2, 2, 1));
  EXPECT_EQ(decoder->rateDematcher().getRMParams().Qm, 4u);
  EXPECT_EQ(decoder->rateDematcher().getRMParams().rvidx, 2u);
  EXPECT_EQ(decoder->getTurboFlush(), 1u);

  // Iteration counts 0 and 17 are refused and leave the earlier count of 7 in place. The top
  // accepted value is 16.
  EXPECT_FALSE(decoder->setTurboIterations(0));
  EXPECT_FALSE(decoder->setTurboIterations(17));
  EXPECT_EQ(decoder->getTurboIterations(), 7u);
  EXPECT_TRUE(decoder->setTurboIterations(16));
  EXPECT_EQ(decoder->getTurboIterations(), 16u);

  // The second call replaces all three identifiers from the first.
  decoder->setCallIdentifiers(0x12345, true, 17);
  decoder->setCallIdentifiers(0xFFFF, false, 3);
  EXPECT_EQ(decoder->getUserId(), 0xFFFFu);
  EXPECT_EQ(decoder->getHarqSubframeId(), 1u);
  EXPECT_EQ(decoder->getSubframeId(), 3u);
}

// Each size setter stores its sizes in the rate dematcher before a check can refuse them. A false
// return therefore does not undo the stored values.
TEST(PuschDecoder, SizeSettersReportRefusalsAfterStoringWhatTheyCan) {
  auto decoder = KLTE_PUSCH_Decoding::create("");
  // NumPU 5 is out of 1..4, so two lines are printed, but cqiSize 20 and cqiQ 96 are already
  // stored.
  expectLines(stderrOf([&] { EXPECT_FALSE(decoder->setCQIParams(20, 96, 5)); }),
              "File: ../s/KLTE_CQI_Decoding(#)Error: NumPU must be between 1 and 4 (5)\n"
              "../s/KLTE_PUSCH_Decoding(346)UNABLE TO Set Number of PU\n");
  EXPECT_EQ(decoder->rateDematcher().getRMParams().cqiSize, 20u);
  EXPECT_EQ(decoder->rateDematcher().getRMParams().cqiQ, 96u);
  // An ACK size of 3 is refused, yet ackQ 12 is kept.
  expectLines(stderrOf([&] { EXPECT_FALSE(decoder->setACKParams(3, 12)); }),
              "../s/rateMatchParams.cpp(#)Error: ACK Size must be <2 : 3\n");
  EXPECT_EQ(decoder->rateDematcher().getRMParams().ackQ, 12u);
  // Only the presence of a refusal message is checked for RI size 4.
  EXPECT_FALSE(stderrOf([&] { EXPECT_FALSE(decoder->setRIParams(4, 6)); }).empty());
  // The largest sizes tried here are accepted.
  EXPECT_TRUE(decoder->setCQIParams(127, 4095, 4));
  EXPECT_TRUE(decoder->setRIParams(2, 6));
}

}  // namespace
}  // namespace brannoc::test
