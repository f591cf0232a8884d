// The SC-FDMA chain against the symbol-level channel, and its reference signals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fading/Dmrs.h"
#include "fading/FadingFrontEnd.h"
#include "tx/NoiseSource.h"
#include "tx/SoftChannel.h"

namespace brannoc::fading {
namespace {

// Every DMRS has unit amplitude, and its 12 cyclic shifts are orthogonal: what lets the
// least-squares estimate divide by it and several users share a resource block.
TEST(Dmrs, UnitAmplitudeAndOrthogonalCyclicShifts) {
  for (const std::uint32_t prb : {1u, 2u, 3u, 6u, 25u}) {
    SCOPED_TRACE(prb);
    const std::vector<Complex> base = dmrsSequence(prb, 0);
    ASSERT_EQ(base.size(), 12 * prb);
    for (const Complex& r : base) EXPECT_NEAR(std::abs(r), 1.0, 1e-12);
    for (std::uint32_t cs = 1; cs < 12; ++cs) {
      const std::vector<Complex> shifted = dmrsSequence(prb, cs);
      Complex inner{};
      for (std::size_t n = 0; n < base.size(); ++n) inner += shifted[n] * std::conj(base[n]);
      EXPECT_LT(std::abs(inner), 1e-9 * base.size()) << "cyclic shift " << cs;
    }
  }
  EXPECT_TRUE(dmrsSequence(0, 0).empty());
  EXPECT_TRUE(dmrsSequence(6, 12).empty());
}

// Signed soft values (positive when right) of QPSK bits over both paths, as sums and sums of
// squares, at Es/N0 = SNR = snrDb.
struct Moments {
  double mean = 0, variance = 0;
};

Moments moments(const std::vector<std::uint8_t>& bits, const std::vector<std::int32_t>& soft) {
  double sum = 0, squares = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const double v = bits[i] != 0 ? soft[i] : -soft[i];
    sum += v;
    squares += v * v;
  }
  const double n = static_cast<double>(bits.size());
  return {sum / n, squares / n - (sum / n) * (sum / n)};
}

// A flat channel through the whole chain with the true channel gives the soft values of the
// symbol-level AWGN channel at the same SNR (the transforms are unitary): the SNR their mean
// implies agrees within 0.1 dB, and so does their spread. An estimated channel costs less
// than 1 dB there.
TEST(FadingFrontEnd, FlatChannelMatchesSymbolLevelAwgn) {
  const struct {
    std::uint32_t prb;
    tx::CyclicPrefix cp;
    bool perfect;
    double toleranceDb;
  } cases[] = {{6, tx::CyclicPrefix::Normal, true, 0.1},
               {25, tx::CyclicPrefix::Extended, true, 0.1},
               {6, tx::CyclicPrefix::Normal, false, 1.0}};
  const double snrDb = 1.0, scale = 0.25;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.prb) + (c.perfect ? " perfect" : " estimated"));
    FadingFrontEnd chain;
    std::string error;
    ASSERT_TRUE(chain.configure({ChannelModel::Flat, 1, c.perfect, 0}, c.prb, c.cp, error));
    const std::size_t bitsPerSubframe = 12 * c.prb * 2 * tx::dataSymbolsPerSubframe(c.cp);
    tx::Xoshiro256 random(7);
    std::vector<std::uint8_t> bits;
    std::vector<std::int32_t> chainSoft, awgnSoft, soft;
    for (std::uint64_t subframe = 0; subframe < 40; ++subframe) {
      std::vector<std::uint8_t> b(bitsPerSubframe);
      for (auto& bit : b) bit = static_cast<std::uint8_t>(random.next() & 1);
      ASSERT_TRUE(chain.softValues(b, tx::Constellation::Qpsk,
                                   {snrDb, 1, 1e-3 * subframe, subframe}, scale, soft));
      chainSoft.insert(chainSoft.end(), soft.begin(), soft.end());
      tx::ChannelSettings awgn{tx::ChannelMode::Awgn, 64, snrDb, 1000 + subframe, scale};
      ASSERT_TRUE(tx::makeSoftValues(b, tx::Constellation::Qpsk, awgn, soft));
      awgnSoft.insert(awgnSoft.end(), soft.begin(), soft.end());
      bits.insert(bits.end(), b.begin(), b.end());
    }
    const Moments viaChain = moments(bits, chainSoft), viaAwgn = moments(bits, awgnSoft);
    // The mean of a QPSK LLR grows as the SNR; its variance as twice the mean.
    const double meanDb = 10 * std::log10(viaChain.mean / viaAwgn.mean);
    const double spreadDb = 10 * std::log10(viaChain.variance / viaAwgn.variance);
    EXPECT_LT(std::fabs(meanDb), c.toleranceDb);
    EXPECT_LT(std::fabs(spreadDb), c.perfect ? 0.1 : 1.0);
  }
}

// The chain's soft values are pinned bit for bit: its vectorised and reordered loops must
// give exactly the sums, noise and roundings of the plain ones they replaced (the hashes
// were made with those), whatever the channel, antennas, CSI and constellation.
TEST(FadingFrontEnd, SoftValuesAreTheReferenceBits) {
  const struct {
    ChannelModel model;
    std::uint32_t antennas;
    bool perfect;
    tx::Constellation constellation;
    std::uint64_t hash;
  } cases[] = {{ChannelModel::Epa5, 2, false, tx::Constellation::Qpsk, 0x544dbdd948cb5319ull},
               {ChannelModel::Etu300, 1, true, tx::Constellation::Qam16, 0xdd422ba9d45bc0a8ull},
               {ChannelModel::Eva70, 4, false, tx::Constellation::Qam64, 0x76b1b64ae9d72622ull}};
  for (const auto& c : cases) {
    FadingFrontEnd chain;
    std::string error;
    ASSERT_TRUE(
        chain.configure({c.model, c.antennas, c.perfect, 0}, 6, tx::CyclicPrefix::Normal, error));
    tx::Xoshiro256 random(3);
    std::uint64_t hash = 0xCBF29CE484222325ull;
    std::vector<std::int32_t> soft;
    for (std::uint64_t subframe = 0; subframe < 4; ++subframe) {
      std::vector<std::uint8_t> bits(12 * 6 * 12 * tx::bitsPerSymbol(c.constellation));
      for (auto& bit : bits) bit = static_cast<std::uint8_t>(random.next() & 1);
      ASSERT_TRUE(chain.softValues(bits, c.constellation, {6.0, 2, 1e-3 * subframe, 10 + subframe},
                                   0.5, soft));
      for (const std::int32_t v : soft) {
        hash = (hash ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull;
      }
    }
    EXPECT_EQ(hash, c.hash) << std::hex << hash << " for " << c.antennas << " antennas";
  }
}

TEST(FadingFrontEnd, RefusesAllocationsNoCarrierHolds) {
  FadingFrontEnd chain;
  std::string error;
  EXPECT_FALSE(
      chain.configure({ChannelModel::Epa5, 2, false, 6}, 15, tx::CyclicPrefix::Normal, error));
  EXPECT_EQ(error, "the carrier of 6 resource blocks does not hold 15 PRBs");
  EXPECT_FALSE(
      chain.configure({ChannelModel::Epa5, 2, false, 0}, 110, tx::CyclicPrefix::Normal, error));
}

}  // namespace
}  // namespace brannoc::fading
