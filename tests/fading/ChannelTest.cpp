// The generated fading against TS 36.104 Annex B: the taps' powers and the classical
// Doppler spectrum's autocorrelation J0(2 pi fd tau).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fading/FadingChannel.h"

namespace brannoc::fading {
namespace {

constexpr std::uint64_t kSeeds = 400;

// Every tap's mean power over many seeds is its Annex power (normalised to a total of 1)
// within 0.5 dB; the total within 0.3 dB.
TEST(FadingChannel, PowerDelayProfileMatchesTheAnnex) {
  UplinkGrid grid;
  ASSERT_TRUE(makeUplinkGrid(100, tx::CyclicPrefix::Normal, grid));
  for (const ChannelModel model : {ChannelModel::Epa5, ChannelModel::Eva70, ChannelModel::Etu300}) {
    const std::span<const DelayTap> taps = delayProfile(model);
    std::vector<double> expected, measured(taps.size(), 0.0);
    double total = 0;
    for (const DelayTap& t : taps) total += std::pow(10.0, t.powerDb / 10.0);
    for (const DelayTap& t : taps) expected.push_back(std::pow(10.0, t.powerDb / 10.0) / total);
    std::vector<Complex> gains;
    std::size_t draws = 0;
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
      FadingChannel channel;
      ASSERT_TRUE(channel.configure(model, 2, grid, seed));
      for (std::uint32_t a = 0; a < 2; ++a, ++draws) {
        channel.tapGains(0.37, a, gains);
        for (std::size_t p = 0; p < taps.size(); ++p) measured[p] += std::norm(gains[p]);
      }
    }
    double sum = 0;
    for (std::size_t p = 0; p < taps.size(); ++p) {
      measured[p] /= static_cast<double>(draws);
      sum += measured[p];
      EXPECT_NEAR(10 * std::log10(measured[p] / expected[p]), 0.0, 0.5)
          << "model " << static_cast<int>(model) << " tap " << p;
    }
    EXPECT_NEAR(10 * std::log10(sum), 0.0, 0.3);
  }
}

// The autocorrelation of a tap's gain at lags up to 2 / fd follows J0(2 pi fd tau) within
// 0.08, and the two antennas are uncorrelated within 0.08.
TEST(FadingChannel, DopplerAutocorrelationIsJakes) {
  UplinkGrid grid;
  ASSERT_TRUE(makeUplinkGrid(6, tx::CyclicPrefix::Normal, grid));
  for (const ChannelModel model : {ChannelModel::Eva70, ChannelModel::Etu300}) {
    const double fd = maxDopplerHz(model);
    std::vector<Complex> g0, g1, other;
    for (const double lag : {0.1, 0.25, 0.4, 0.6, 1.0, 1.5, 2.0}) {
      Complex correlation{}, cross{};
      double power = 0;
      for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        FadingChannel channel;
        ASSERT_TRUE(channel.configure(model, 2, grid, seed));
        for (const double t : {0.0, 0.8, 3.1}) {
          channel.tapGains(t, 0, g0);
          channel.tapGains(t + lag / fd, 0, g1);
          channel.tapGains(t, 1, other);
          correlation += g1[0] * std::conj(g0[0]);
          cross += other[0] * std::conj(g0[0]);
          power += std::norm(g0[0]);
        }
      }
      const double jakes = std::cyl_bessel_j(0.0, 2 * std::numbers::pi * lag);
      EXPECT_NEAR(correlation.real() / power, jakes, 0.08) << "fd tau " << lag;
      EXPECT_NEAR(std::abs(cross) / power, 0.0, 0.08);
    }
  }
}

// The taps on the sample grid: a whole-sample delay is one coefficient, so the flat
// channel's response is exactly 1 on every subcarrier; a fractional one is spread, and
// the response at the carrier's centre keeps the tap's power.
TEST(FadingChannel, FlatResponseIsExactlyOne) {
  UplinkGrid grid;
  ASSERT_TRUE(makeUplinkGrid(6, tx::CyclicPrefix::Normal, grid));
  FadingChannel channel;
  ASSERT_TRUE(channel.configure(ChannelModel::Flat, 1, grid, 1));
  std::vector<Complex> tx(grid.subframeSamples, Complex(1, 0));
  std::vector<std::vector<Complex>> rx;
  channel.apply(tx, 0, rx);
  for (std::int32_t k = -36; k < 36; k += 7) {
    EXPECT_NEAR(std::abs(channel.response(0, 5, k) - Complex(1, 0)), 0.0, 1e-12);
  }
  EXPECT_EQ(rx[0], tx);
}

}  // namespace
}  // namespace brannoc::fading
