// SC-FDMA receiver front end: FFT, channel estimation, MMSE equalisation, inverse DFT.
#include "fading/ScFdmaReceiver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tx/NoiseSource.h"

namespace brannoc::fading {

bool ScFdmaReceiver::configure(const UplinkGrid& grid, std::uint32_t numPrb, std::uint32_t antennas,
                               const std::vector<Complex>& dmrs) {
  itsGrid = grid;
  itsM = 12 * numPrb;
  itsAntennas = antennas;
  itsDmrs = dmrs;
  if (numPrb == 0 || numPrb > grid.numRb || dmrs.size() != itsM || antennas == 0) return false;
  itsUnshift = halfSubcarrierShift(grid);
  for (Complex& c : itsUnshift) c = std::conj(c);
  itsK.clear();
  itsBin.clear();
  itsCorrection.clear();
  const double scale = 1.0 / std::sqrt(static_cast<double>(grid.fftSize));
  for (std::uint32_t i = 0; i < itsM; ++i) {
    itsK.push_back(allocatedSubcarrier(grid, i));
    itsBin.push_back(
        static_cast<std::uint32_t>(itsK.back() + static_cast<std::int32_t>(grid.fftSize)) %
        grid.fftSize);
    itsCorrection.push_back(
        std::polar(scale, 2.0 * std::numbers::pi * itsK.back() * kPrecursorSamples / grid.fftSize));
  }
  itsTime.assign(grid.fftSize, {});
  itsBins.assign(grid.fftSize, {});
  itsZ.assign(itsM, {});
  itsLs.assign(2 * static_cast<std::size_t>(antennas) * itsM, {});
  itsSmooth.assign(itsM, {});
  itsPrefix.assign(2 * static_cast<std::size_t>(antennas) * (itsM + 1), {});
  itsOut.assign(itsM, {});
  const std::size_t cells = static_cast<std::size_t>(antennas) * grid.cpLength.size() * itsM;
  itsY.assign(cells, {});
  itsH.assign(cells, {});
  return itsFft.plan(grid.fftSize) && itsIdft.plan(itsM);
}

void ScFdmaReceiver::demodulate(const std::vector<std::vector<Complex>>& rx) {
  const UplinkGrid& g = itsGrid;
  const std::uint32_t N = g.fftSize;
  const std::size_t maxCp = itsUnshift.size() - N;
  for (std::uint32_t a = 0; a < itsAntennas; ++a) {
    for (std::size_t l = 0; l < g.cpLength.size(); ++l) {
      // Sample j of the window is n = j - A of the symbol's useful part.
      const Complex* in = rx[a].data() + g.symbolStart[l] + g.cpLength[l] - kPrecursorSamples;
      const Complex* unshift = itsUnshift.data() + maxCp - kPrecursorSamples;
      for (std::uint32_t j = 0; j < N; ++j) itsTime[j] = in[j] * unshift[j];
      itsFft.forward(itsTime.data(), itsBins.data());
      Complex* y = itsY.data() + (a * g.cpLength.size() + l) * itsM;
      for (std::uint32_t i = 0; i < itsM; ++i) y[i] = itsBins[itsBin[i]] * itsCorrection[i];
    }
  }
}

// The moving average of width 2w + 1 (the window shifted inwards at the edges) into out, from
// the prefix sums of the values it averages (itsM + 1 of them).
void ScFdmaReceiver::smooth(const Complex* prefix, std::uint32_t w, Complex* out) const {
  const double width = 2 * w + 1;
  // The window [from, from + 2w] starts at 0 for the first w outputs, at i - w in the middle
  // and at M - 1 - 2w for the last w.
  const std::uint32_t last = itsM - 1 - 2 * w;
  for (std::uint32_t i = 0; i < w; ++i) out[i] = (prefix[2 * w + 1] - prefix[0]) / width;
  for (std::uint32_t i = w; i < itsM - w; ++i) {
    out[i] = (prefix[i + w + 1] - prefix[i - w]) / width;
  }
  for (std::uint32_t i = itsM - w; i < itsM; ++i) {
    out[i] = (prefix[last + 2 * w + 1] - prefix[last]) / width;
  }
}

// Least-squares estimates on the DMRS symbols, smoothed and interpolated into itsH; returns
// the noise variance.
//
// Noise: from the second differences of the LS estimates over frequency, whose noise has
// variance 6 N0 and which a channel that is smooth over three subcarriers barely feeds.
// Frequency: the moving average, of 1 to 25 subcarriers, whose predicted error is least:
// N0 / W for the noise left, plus the bias seen as the residual's excess over the
// N0 (1 - 1/W) that noise alone leaves. Time: halfway between averaging the two DMRS
// symbols (a static channel) and the linear inter- and extrapolation through them (a
// changing one), the change between them shrunk by D / (D + 2 e), D the power of the true
// change and e the estimates' noise: a Wiener weight that needs no Doppler estimate.
double ScFdmaReceiver::estimate() {
  const UplinkGrid& g = itsGrid;
  const std::size_t symbols = g.cpLength.size();
  const std::uint32_t M = itsM;
  const auto at = [&](std::uint32_t a, std::uint32_t l) { return (a * symbols + l) * M; };
  double curvature = 0;
  std::size_t count = 0;
  for (std::uint32_t a = 0; a < itsAntennas; ++a) {
    for (const std::uint32_t d : g.dmrsSymbol) {
      const std::size_t e = 2 * a + (d == g.dmrsSymbol[0] ? 0 : 1);
      Complex* ls = itsLs.data() + e * M;
      const Complex* y = itsY.data() + at(a, d);
      for (std::uint32_t i = 0; i < M; ++i) ls[i] = y[i] * std::conj(itsDmrs[i]);
      Complex* prefix = itsPrefix.data() + e * (M + 1);  // once, for every width below
      prefix[0] = {};
      for (std::uint32_t i = 0; i < M; ++i) prefix[i + 1] = prefix[i] + ls[i];
      for (std::uint32_t i = 1; i + 1 < M; ++i, ++count) {
        curvature += std::norm(ls[i - 1] - 2.0 * ls[i] + ls[i + 1]);
      }
    }
  }
  const double noise = count == 0 ? 0 : curvature / count / 6.0;
  const std::size_t estimates = 2 * static_cast<std::size_t>(itsAntennas);
  std::uint32_t bestW = 0;
  double bestError = INFINITY;
  for (std::uint32_t w = 0; w <= 12 && 2 * w + 1 <= M; ++w) {
    double residual = 0;
    for (std::size_t e = 0; e < estimates; ++e) {
      const Complex* ls = itsLs.data() + e * M;
      smooth(itsPrefix.data() + e * (M + 1), w, itsSmooth.data());
      for (std::uint32_t i = 0; i < M; ++i) residual += std::norm(ls[i] - itsSmooth[i]);
    }
    const double W = 2.0 * w + 1.0;
    const double bias = std::max(0.0, residual / (estimates * M) - noise * (1.0 - 1.0 / W));
    const double error = noise / W + bias;
    if (error < bestError) {
      bestError = error;
      bestW = w;
    }
  }
  const double estimateNoise = noise / (2.0 * bestW + 1.0);
  const double l0 = g.dmrsSymbol[0], l1 = g.dmrsSymbol[1];
  for (std::uint32_t a = 0; a < itsAntennas; ++a) {
    Complex* h0 = itsH.data() + at(a, g.dmrsSymbol[0]);
    Complex* h1 = itsH.data() + at(a, g.dmrsSymbol[1]);
    smooth(itsPrefix.data() + 2 * a * (M + 1), bestW, h0);
    smooth(itsPrefix.data() + (2 * a + 1) * (M + 1), bestW, h1);
    double change = 0;
    for (std::uint32_t i = 0; i < M; ++i) change += std::norm(h1[i] - h0[i]);
    const double trueChange = std::max(0.0, change / M - 2.0 * estimateNoise);
    const double keep = trueChange / (trueChange + 2.0 * estimateNoise + 1e-300);
    for (std::size_t l = 0; l < symbols; ++l) {
      if (l == g.dmrsSymbol[0] || l == g.dmrsSymbol[1]) continue;
      const double f = ((static_cast<double>(l) - l0) / (l1 - l0) - 0.5) * keep;
      Complex* h = itsH.data() + at(a, static_cast<std::uint32_t>(l));
      for (std::uint32_t i = 0; i < M; ++i) h[i] = 0.5 * (h0[i] + h1[i]) + f * (h1[i] - h0[i]);
    }
  }
  return noise;
}

void ScFdmaReceiver::addNoise(double variance, std::uint64_t seed) {
  if (!(variance > 0)) return;
  const double sigma = std::sqrt(variance / 2.0);
  const std::size_t perAntenna = itsY.size() / itsAntennas;
  itsNoiseDraws.resize(2 * perAntenna);
  for (std::uint32_t a = 0; a < itsAntennas; ++a) {
    tx::GaussianSource(seed + 0x9E3779B97F4A7C15ull * (a + 1)).fill(itsNoiseDraws);
    Complex* y = itsY.data() + a * perAntenna;
    for (std::size_t i = 0; i < perAntenna; ++i) {
      y[i] += Complex(sigma * itsNoiseDraws[2 * i], sigma * itsNoiseDraws[2 * i + 1]);
    }
  }
}

void ScFdmaReceiver::receive(const std::vector<std::vector<Complex>>& rx,
                             const FadingChannel* truth, double noiseVariance,
                             std::uint64_t noiseSeed, std::vector<tx::Symbol>& symbols,
                             std::vector<double>& noise) {
  const UplinkGrid& g = itsGrid;
  const std::size_t count = g.cpLength.size();
  demodulate(rx);
  addNoise(noiseVariance, noiseSeed);
  double N0 = noiseVariance;
  if (truth != nullptr) {
    for (std::uint32_t a = 0; a < itsAntennas; ++a) {
      for (std::size_t l = 0; l < count; ++l) {
        Complex* h = itsH.data() + (a * count + l) * itsM;
        for (std::uint32_t i = 0; i < itsM; ++i) {
          h[i] = truth->response(a, static_cast<std::uint32_t>(l), itsK[i]);
        }
      }
    }
  } else {
    N0 = estimate();
  }
  N0 = std::max(N0, 1e-12);
  symbols.clear();
  noise.clear();
  const double scale = 1.0 / std::sqrt(static_cast<double>(itsM));
  for (std::size_t l = 0; l < count; ++l) {
    if (l == g.dmrsSymbol[0] || l == g.dmrsSymbol[1]) continue;
    double mu = 0;
    for (std::uint32_t i = 0; i < itsM; ++i) {
      Complex num{};
      double power = 0;
      for (std::uint32_t a = 0; a < itsAntennas; ++a) {
        const std::size_t at = (a * count + l) * itsM + i;
        num += std::conj(itsH[at]) * itsY[at];
        power += std::norm(itsH[at]);
      }
      itsZ[i] = num / (power + N0);
      mu += power / (power + N0);
    }
    mu = std::clamp(mu / itsM, 1e-9, 1.0 - 1e-12);
    itsIdft.backward(itsZ.data(), itsOut.data());
    const double unbias = scale / mu;
    for (std::uint32_t i = 0; i < itsM; ++i) {
      symbols.push_back({itsOut[i].real() * unbias, itsOut[i].imag() * unbias});
    }
    noise.push_back((1.0 - mu) / mu);
  }
}

}  // namespace brannoc::fading
