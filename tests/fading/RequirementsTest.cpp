// TS 36.104 Table 8.2.1.1-1 (1.4 MHz, 1 Tx, 2 Rx, normal CP, estimated channel, at most 4
// transmissions with rv 0, 2, 3, 1) at reduced block counts: the throughput at each
// requirement's SNR reaches its fraction of the reference channel's maximum.
#include <gtest/gtest.h>

#ifdef BRANNOC_WITH_SIM
#include "sim/Sweep.h"

namespace brannoc::sim {
namespace {

TEST(Requirements, Table8211OneAndAHalfMegahertz) {
  const struct {
    const char* name;
    fading::ChannelModel model;
    std::uint32_t prb, Qm, tbs;
    double snrDb, fraction, llrScale;
  } rows[] = {
      {"EPA5 A3-2 30%", fading::ChannelModel::Epa5, 6, 2, 600, -4.1, 0.30, 1.0},
      {"EPA5 A3-2 70%", fading::ChannelModel::Epa5, 6, 2, 600, 0.1, 0.70, 1.0},
      {"EPA5 A4-3 70%", fading::ChannelModel::Epa5, 6, 4, 2600, 10.6, 0.70, 0.5},
      {"EPA5 A5-2 70%", fading::ChannelModel::Epa5, 6, 6, 4392, 17.7, 0.70, 0.5},
      {"EVA5 A3-1 30%", fading::ChannelModel::Eva5, 1, 2, 104, -2.7, 0.30, 1.0},
      {"EVA5 A3-1 70%", fading::ChannelModel::Eva5, 1, 2, 104, 1.8, 0.70, 1.0},
  };
  SweepConfig config;
  for (const auto& row : rows) {
    LinkConfig link;
    link.numPrb = row.prb;
    link.Qm = row.Qm;
    link.tbSize = row.tbs;
    link.llrScale = row.llrScale;
    link.fading = {row.model, 2, false, 0};
    config.curves.push_back({row.name, link});
  }
  config.maxBlocks = 600;
  config.targetErrors = 0;
  config.threads = 2;
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    SweepConfig one = config;
    one.curves = {config.curves[r]};
    one.snrDb = {rows[r].snrDb};
    const SweepResult result = runSweep(one);
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.points.size(), 1u);
    const double fraction = result.points[0].throughputMbps() * 1000.0 / rows[r].tbs;
    EXPECT_GE(fraction, rows[r].fraction) << rows[r].name;
  }
}

}  // namespace
}  // namespace brannoc::sim
#endif
