// The shared-channel decode on its in-place stages against the step-by-step ones (the stages
// the dumps see): random transmissions of every modulation, cyclic prefix, redundancy
// version, UCI mix and code-block count, HARQ chains, soft values and HARQ inputs beyond the
// 8:5 format, and rates low enough that the soft values go round the circular buffer. Every
// result of the call must be the same to the bit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DecoderTestSupport.h"
#include "KLTE_PUSCH_Decoding.h"
#include "SchGeometry.h"
#include "tx/PuschTransmitter.h"

namespace brannoc::test {
namespace {

using tx::CyclicPrefix;
using Results = KLTE_PUSCH_Decoding::SCHResults;
using Streams = KLTE_PUSCH_Decoding::Streams;

// How the soft values and the HARQ input of a chain's later transmissions are made.
enum class Stress {
  none,        // the transmitter's 8:5 values; each HARQ input the previous call's output
  saturating,  // soft values scaled beyond 8:5, some at the ends of 32 bits
  randomHarq,  // a retransmission onto a HARQ input drawn anywhere in 32 bits
};

struct Chain {
  std::uint32_t numPrb, Qm;
  CyclicPrefix cp;
  std::uint32_t tbSize, cqiBits, ackBits, riBits;
  std::vector<std::uint32_t> rvs;  // one transmission each, the first new data
  Stress stress;
};

struct Transmission {
  std::vector<std::int32_t> llr;
  vexlon_ip_brannoc_SCH_controlData control{};
};

Transmission transmit(const Chain& c, std::uint32_t rv, std::mt19937& rng) {
  tx::PuschParameters p;
  p.numPrb = c.numPrb;
  p.Qm = c.Qm;
  p.cp = c.cp;
  p.tbSize = c.tbSize;
  p.rv = rv;
  p.cqiBits = c.cqiBits;
  p.ackBits = c.ackBits;
  p.riBits = c.riBits;
  p.cqi.betaIndex = 8;
  p.ack.betaIndex = 6;
  p.ri.betaIndex = 6;
  tx::PuschPayload payload{randomBits(c.tbSize, rng), randomBits(c.cqiBits, rng),
                           randomBits(c.ackBits, rng), randomBits(c.riBits, rng)};
  tx::ChannelSettings channel;
  channel.mode = tx::ChannelMode::Awgn;
  channel.esN0Db = 4.0;
  channel.seed = rng();
  tx::PuschTransmission t;
  const tx::TxOutcome outcome = tx::transmitPusch(p, payload, channel, t);
  EXPECT_TRUE(outcome.ok()) << outcome.text;
  const tx::PuschControlFields& f = t.fields;
  Transmission out;
  out.llr = t.softValues;
  out.control = {f.Qcqi, f.cqiBits, f.contentMask, f.Qack,  f.ackBits, f.Qri, f.riBits,   f.Eidx,
                 f.Rmux, f.cpIndex, f.Eminus,      f.Eplus, f.tbSize,  3,     f.qamIndex, 7,
                 2,      1,         f.rv,          1,       0,         0,     0};
  if (c.stress == Stress::saturating) {
    std::uniform_int_distribution<int> pick(0, 99);
    for (std::int32_t& v : out.llr) {
      const int k = pick(rng);
      v = k == 0   ? std::numeric_limits<std::int32_t>::min()
          : k == 1 ? std::numeric_limits<std::int32_t>::max()
                   : 3 * v;
    }
  }
  return out;
}

// One call of decoder: configured from the transmission's geometry, then decoded.
Results decode(KLTE_PUSCH_Decoding& decoder, const Transmission& t, const Streams* harqIn) {
  vexlon_ip_brannoc_SCH_controlData control = t.control;
  control.SCH_ND = harqIn == nullptr ? 1 : 0;
  const SchGeometry geometry = schGeometry(control, vexlon_ip_brannoc_get_default_generics());
  EXPECT_EQ(decoder.configure(geometry, t.llr.size()), KLTE_PUSCH_Decoding::SetupStep::none);
  Results results;
  EXPECT_TRUE(decoder.decodeSCH(harqIn != nullptr, t.llr, harqIn != nullptr ? *harqIn : Streams(3),
                                results));
  return results;
}

void expectSameResults(const Results& fast, const Results& reference, const std::string& what) {
  EXPECT_EQ(fast.harqOut.widened(), reference.harqOut.widened()) << what;
  EXPECT_EQ(fast.tbOut, reference.tbOut) << what;
  EXPECT_EQ(fast.tbCrcPass, reference.tbCrcPass) << what;
  EXPECT_EQ(fast.crc_CWs, reference.crc_CWs) << what;
  EXPECT_EQ(fast.cqiOut, reference.cqiOut) << what;
  EXPECT_EQ(fast.cqiCrcPass, reference.cqiCrcPass) << what;
  EXPECT_EQ(fast.ackOut, reference.ackOut) << what;
  EXPECT_EQ(fast.ackFlag, reference.ackFlag) << what;
  EXPECT_EQ(fast.riOut, reference.riOut) << what;
  EXPECT_EQ(fast.riFlag, reference.riFlag) << what;
}

class InPlaceChain : public testing::TestWithParam<Chain> {};

TEST_P(InPlaceChain, GivesTheStepByStepChainsBits) {
  const Chain& c = GetParam();
  std::mt19937 rng(c.tbSize * 31 + c.numPrb);
  // One in-place decoder for every chain, so that its kept maps meet changing geometries.
  static KLTE_PUSCH_Decoding fast("8:5");
  KLTE_PUSCH_Decoding reference("8:5");
  reference.useReferencePath(true);
  Streams harq;  // what the chain's next call combines with
  bool first = true;
  for (const std::uint32_t rv : c.rvs) {
    const Transmission t = transmit(c, rv, rng);
    if (!first && c.stress == Stress::randomHarq) {
      std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max());
      std::uniform_int_distribution<std::int32_t> near(-300, 300);
      for (std::vector<std::int32_t>& stream : harq) {
        for (std::int32_t& v : stream) v = rng() % 8 == 0 ? any(rng) : near(rng);
      }
    }
    const std::string what = "rv " + std::to_string(rv) + (first ? " new" : " combined");
    const Streams* harqIn = first ? nullptr : &harq;
    const Results a = decode(fast, t, harqIn);
    const Results b = decode(reference, t, harqIn);
    expectSameResults(a, b, what);
    harq = b.harqOut.widened();
    first = false;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transmissions, InPlaceChain,
    testing::Values(
        // One block with fillers, each modulation and cyclic prefix, HARQ chains over all rvs.
        Chain{6, 2, CyclicPrefix::Normal, 1000, 0, 0, 0, {0, 2, 3, 1}, Stress::none},
        Chain{8, 4, CyclicPrefix::Extended, 1500, 4, 1, 0, {1, 0}, Stress::randomHarq},
        Chain{5, 6, CyclicPrefix::Normal, 2000, 0, 2, 2, {3, 1}, Stress::saturating},
        // Two and three blocks of two sizes, with every kind of UCI.
        Chain{25, 4, CyclicPrefix::Normal, 6200, 11, 1, 1, {0, 2}, Stress::none},
        // The same matrix with more RI symbols: the kept maps must follow.
        Chain{25, 4, CyclicPrefix::Normal, 6200, 11, 1, 2, {1}, Stress::none},
        Chain{30, 2, CyclicPrefix::Extended, 12000, 40, 2, 2, {2, 0, 1}, Stress::randomHarq},
        // Many blocks, long CQI, 64QAM.
        Chain{100, 6, CyclicPrefix::Normal, 51024, 64, 2, 1, {0, 2}, Stress::saturating},
        Chain{110, 6, CyclicPrefix::Extended, 75376, 20, 1, 2, {0, 3}, Stress::randomHarq},
        // Low rates: the soft values go round the buffer and repeat.
        Chain{50, 6, CyclicPrefix::Normal, 600, 0, 0, 0, {0, 1}, Stress::none},
        Chain{40, 4, CyclicPrefix::Normal, 3000, 9, 2, 0, {2, 3}, Stress::randomHarq},
        Chain{60, 2, CyclicPrefix::Extended, 7000, 0, 0, 2, {1, 2}, Stress::saturating}));

}  // namespace
}  // namespace brannoc::test
