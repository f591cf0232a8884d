// An instance's memory: the C heap in use (glibc's count, which takes in every allocation of
// the decoder and the turbo-decoder model) after create_state, and after the largest
// shared-channel calls, a first transmission and a retransmission onto its HARQ output (the
// buffers an instance keeps grow to these), stays below 64 MiB.
#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "DecoderTestSupport.h"
#include "tx/PuschTransmitter.h"

namespace brannoc::test {
namespace {

constexpr std::size_t kLimit = std::size_t{64} << 20;

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

TEST(InstanceFootprint, BelowSixtyFourMebibytesAfterCreateAndTheLargestCalls) {
  // The transmitter's largest: 110 PRBs of 64QAM symbols, the largest one-layer transport
  // block (13 code blocks). The buffers grow with the soft values: the interleaver's 2047
  // rows would take 1.55 times these.
  tx::PuschParameters p;
  p.numPrb = 110;
  p.Qm = 6;
  p.tbSize = 75376;
  std::mt19937 rng(5);
  tx::PuschPayload payload;
  payload.transportBlock = randomBits(p.tbSize, rng);
  tx::PuschTransmission sent;
  const tx::TxOutcome outcome = tx::transmitPusch(p, payload, {}, sent);
  ASSERT_TRUE(outcome.ok()) << outcome.text;
  const tx::PuschControlFields& f = sent.fields;

  const std::size_t before = heapInUse();
  Instance instance(vexlon_ip_brannoc_get_default_generics());
  ASSERT_NE(instance.get(), nullptr);
  const std::size_t created = heapInUse() - before;

  std::vector<std::uint8_t> data(f.tbSize);
  std::array<std::vector<std::int32_t>, 3> harq;
  for (auto& h : harq) h.resize(f.harqBufferLength);
  std::array<std::uint8_t, 64> small{};
  vexlon_ip_brannoc_SCH_inputs inputs{
      sent.softValues.data(),
      harq[0].data(),
      harq[1].data(),
      harq[2].data(),
      static_cast<std::uint32_t>(sent.softValues.size()),
      0,
      {0,        0, f.contentMask, 0, 0, 0, 0, f.Eidx, f.Rmux, f.cpIndex, f.Eminus, f.Eplus,
       f.tbSize, 8, f.qamIndex,    1, 0, 0, 0, 1,      0,      0,         0}};
  vexlon_ip_brannoc_SCH_outputs outputs{};
  outputs.SCH_data_out = data.data();
  outputs.SCH_ACK_out = outputs.SCH_RI_out = outputs.SCH_CQI_out = outputs.CW_CRC_out =
      small.data();
  outputs.sys_harq_buffer = harq[0].data();
  outputs.p0_harq_buffer = harq[1].data();
  outputs.p1_harq_buffer = harq[2].data();
  outputs.max_harq_buffer_size = f.harqBufferLength;
  outputs.max_SCH_data_out_size = f.tbSize;
  outputs.max_CW_CRC_out_size = static_cast<std::uint32_t>(small.size());
  ASSERT_EQ(vexlon_ip_brannoc_SCH_bitacc_simulate(instance.get(), inputs, &outputs), 0);
  EXPECT_EQ(outputs.SCH_TB_crc_error, 0);
  // The retransmission reads the HARQ output it is given back (the arrays are one).
  inputs.controlData.SCH_ND = 0;
  inputs.harq_buffer_size = outputs.harq_buffer_out_size;
  ASSERT_EQ(vexlon_ip_brannoc_SCH_bitacc_simulate(instance.get(), inputs, &outputs), 0);
  const std::size_t afterCalls = heapInUse() - before;
  std::printf("instance footprint: %zu bytes after create_state, %zu after the largest calls\n",
              created, afterCalls);
  EXPECT_LT(created, kLimit);
  EXPECT_LT(afterCalls, kLimit);
}

}  // namespace
}  // namespace brannoc::test
