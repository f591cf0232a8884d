// Tapped delay lines with sum-of-sinusoids Rayleigh fading, and receiver noise.
#include "fading/FadingChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "tx/NoiseSource.h"

namespace brannoc::fading {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::uint32_t kSinusoids = 8;  // S per quadrature component
constexpr std::int32_t kHalfWidth = 3;   // P

// TS 36.104 Tables B.2-1 (EPA), B.2-2 (EVA) and B.2-3 (ETU).
constexpr DelayTap kFlat[] = {{0, 0}};
constexpr DelayTap kEpa[] = {{0, 0},      {30, -1.0},   {70, -2.0},  {90, -3.0},
                             {110, -8.0}, {190, -17.2}, {410, -20.8}};
constexpr DelayTap kEva[] = {{0, 0},      {30, -1.5},   {150, -1.4},   {310, -3.6},  {370, -0.6},
                             {710, -9.1}, {1090, -7.0}, {1730, -12.0}, {2510, -16.9}};
constexpr DelayTap kEtu[] = {{0, -1.0}, {50, -1.0},   {120, -1.0},  {200, 0},    {230, 0},
                             {500, 0},  {1600, -3.0}, {2300, -5.0}, {5000, -7.0}};

double windowedSinc(double x) {
  if (std::fabs(x) < 1e-12) return 1.0;
  const double w = std::cos(kPi * x / (2.0 * kHalfWidth));
  return std::sin(kPi * x) / (kPi * x) * w * w;
}

}  // namespace

std::span<const DelayTap> delayProfile(ChannelModel model) {
  switch (model) {
    case ChannelModel::Awgn:
      return {};
    case ChannelModel::Flat:
      return kFlat;
    case ChannelModel::Epa5:
      return kEpa;
    case ChannelModel::Eva5:
    case ChannelModel::Eva70:
      return kEva;
    case ChannelModel::Etu70:
    case ChannelModel::Etu300:
      return kEtu;
  }
  return {};
}

double maxDopplerHz(ChannelModel model) {
  switch (model) {
    case ChannelModel::Epa5:
    case ChannelModel::Eva5:
      return 5;
    case ChannelModel::Eva70:
    case ChannelModel::Etu70:
      return 70;
    case ChannelModel::Etu300:
      return 300;
    default:
      return 0;
  }
}

bool FadingChannel::configure(ChannelModel model, std::uint32_t rxAntennas, const UplinkGrid& grid,
                              std::uint64_t streamSeed) {
  const std::span<const DelayTap> taps = delayProfile(model);
  if (taps.empty() || rxAntennas == 0 || rxAntennas > 4 || grid.fftSize == 0) return false;
  itsGrid = grid;
  itsAntennas = rxAntennas;
  itsDoppler = maxDopplerHz(model);
  itsAmplitude.clear();
  double total = 0;
  for (const DelayTap& tap : taps) total += std::pow(10.0, tap.powerDb / 10.0);
  for (const DelayTap& tap : taps) {
    itsAmplitude.push_back(std::sqrt(std::pow(10.0, tap.powerDb / 10.0) / total));
  }
  // Each tap's coefficients on the sample grid, then one common span for all of them.
  std::vector<std::pair<std::int32_t, std::vector<double>>> shapes;
  for (const DelayTap& tap : taps) {
    const double tau = tap.delayNs * 1e-9 * grid.sampleRate;
    const double nearest = std::round(tau);
    if (std::fabs(tau - nearest) < 1e-9) {
      shapes.push_back({static_cast<std::int32_t>(nearest), {1.0}});
      continue;
    }
    const std::int32_t first = static_cast<std::int32_t>(std::floor(tau)) - kHalfWidth + 1;
    std::vector<double> c;
    for (std::int32_t m = first; m < first + 2 * kHalfWidth; ++m)
      c.push_back(windowedSinc(m - tau));
    shapes.push_back({first, c});
  }
  itsFirst = shapes[0].first;
  std::int32_t end = 0;
  for (const auto& [first, c] : shapes) {
    itsFirst = std::min(itsFirst, first);
    end = std::max(end, first + static_cast<std::int32_t>(c.size()));
  }
  itsLength = static_cast<std::uint32_t>(end - itsFirst);
  itsShape.clear();
  for (const auto& [first, c] : shapes) {
    std::vector<double> dense(itsLength, 0.0);
    std::copy(c.begin(), c.end(), dense.begin() + (first - itsFirst));
    itsShape.push_back(dense);
  }
  // The random angles and phases, antenna by antenna, tap by tap.
  tx::Xoshiro256 random(streamSeed);
  const auto uniformAngle = [&random] { return (2.0 * random.nextUniform() - 1.0) * kPi; };
  itsProcess.assign(static_cast<std::size_t>(rxAntennas) * taps.size(), {});
  for (Sinusoids& s : itsProcess) {
    const double theta = uniformAngle();
    for (std::uint32_t n = 1; n <= kSinusoids; ++n) {
      const double a = (2.0 * kPi * n - kPi + theta) / (4.0 * kSinusoids);
      s.cosA.push_back(std::cos(a));
      s.sinA.push_back(std::sin(a));
      s.phi.push_back(uniformAngle());
      s.psi.push_back(uniformAngle());
    }
    // The rotors of each symbol's middle, offset c from the subframe's start.
    for (std::uint32_t n = 0; n < kSinusoids; ++n) {
      for (const std::vector<double>* axis : {&s.cosA, &s.sinA}) {
        for (std::size_t l = 0; l < grid.cpLength.size(); ++l) {
          const double c =
              (grid.symbolStart[l] + grid.cpLength[l] + grid.fftSize / 2.0) / grid.sampleRate;
          s.rotors.push_back(std::polar(1.0, 2.0 * kPi * itsDoppler * c * (*axis)[n]));
        }
      }
    }
  }
  itsFir.assign(static_cast<std::size_t>(rxAntennas) * grid.cpLength.size(),
                std::vector<Complex>(itsLength));
  return true;
}

void FadingChannel::tapGains(double t, std::uint32_t antenna, std::vector<Complex>& gains) const {
  const std::size_t taps = itsAmplitude.size();
  gains.resize(taps);
  const double w = 2.0 * kPi * itsDoppler * t;
  const double scale = 1.0 / std::sqrt(static_cast<double>(kSinusoids));
  for (std::size_t p = 0; p < taps; ++p) {
    if (itsDoppler == 0) {  // the static channel of the flat model
      gains[p] = itsAmplitude[p];
      continue;
    }
    const Sinusoids& s = itsProcess[antenna * taps + p];
    double re = 0, im = 0;
    for (std::uint32_t n = 0; n < kSinusoids; ++n) {
      re += std::cos(w * s.cosA[n] + s.phi[n]);
      im += std::cos(w * s.sinA[n] + s.psi[n]);
    }
    gains[p] = Complex(re, im) * (scale * itsAmplitude[p]);
  }
}

// The gains of every tap at the middle of every SC-FDMA symbol of the subframe at t0, into
// itsGains[(a * symbols + l) * taps + p]. cos(w (t0 + c) a + phi) is the real part of
// e^(j (w t0 a + phi)) times the rotor e^(j w c a) of the symbol's offset c, made once.
void FadingChannel::subframeGains(double t0) {
  const std::size_t taps = itsAmplitude.size(), symbols = itsGrid.cpLength.size();
  itsGains.assign(itsAntennas * symbols * taps, {});
  const double w = 2.0 * kPi * itsDoppler * t0;
  const double scale = 1.0 / std::sqrt(static_cast<double>(kSinusoids));
  for (std::uint32_t a = 0; a < itsAntennas; ++a) {
    for (std::size_t p = 0; p < taps; ++p) {
      Complex* gains = itsGains.data() + a * symbols * taps + p;
      if (itsDoppler == 0) {
        for (std::size_t l = 0; l < symbols; ++l) gains[l * taps] = itsAmplitude[p];
        continue;
      }
      const Sinusoids& s = itsProcess[a * taps + p];
      for (std::uint32_t n = 0; n < kSinusoids; ++n) {
        const Complex re = std::polar(1.0, w * s.cosA[n] + s.phi[n]);
        const Complex im = std::polar(1.0, w * s.sinA[n] + s.psi[n]);
        const Complex* rotor = s.rotors.data() + 2 * n * symbols;
        for (std::size_t l = 0; l < symbols; ++l) {
          gains[l * taps] += Complex((re * rotor[l]).real(), (im * rotor[symbols + l]).real());
        }
      }
      for (std::size_t l = 0; l < symbols; ++l) gains[l * taps] *= scale * itsAmplitude[p];
    }
  }
}

// y(n) = sum over i of tap(i) x(n - i) for n in [begin, end), eight samples at a time in
// vector registers that hold their sums over all the taps (x is read, y written once; four
// independent sums keep the adder busy); each sum starts at zero and adds the products in
// the order of i, as one sample at a time would.
void FadingChannel::filter(const double* xRe, const double* xIm, std::ptrdiff_t begin,
                           std::ptrdiff_t end, double* yRe, double* yIm) const {
  using Pair = double __attribute__((vector_size(16)));
  constexpr std::ptrdiff_t kPairs = 4;
  const std::ptrdiff_t taps = itsLength;
  std::ptrdiff_t n = begin;
  for (; n + 2 * kPairs <= end; n += 2 * kPairs) {
    Pair re[kPairs] = {}, im[kPairs] = {};
    for (std::ptrdiff_t i = 0; i < taps; ++i) {
      const double hRe = itsTapRe[i], hIm = itsTapIm[i];
#pragma GCC unroll 4
      for (std::ptrdiff_t q = 0; q < kPairs; ++q) {
        Pair aRe, aIm;
        std::memcpy(&aRe, xRe + n + 2 * q - i, sizeof aRe);
        std::memcpy(&aIm, xIm + n + 2 * q - i, sizeof aIm);
        re[q] += hRe * aRe - hIm * aIm;
        im[q] += hRe * aIm + hIm * aRe;
      }
    }
    std::memcpy(yRe + n, re, sizeof re);
    std::memcpy(yIm + n, im, sizeof im);
  }
  for (; n < end; ++n) {
    double re = 0.0, im = 0.0;
    for (std::ptrdiff_t i = 0; i < taps; ++i) {
      re += itsTapRe[i] * xRe[n - i] - itsTapIm[i] * xIm[n - i];
      im += itsTapRe[i] * xIm[n - i] + itsTapIm[i] * xRe[n - i];
    }
    yRe[n] = re;
    yIm[n] = im;
  }
}

void FadingChannel::apply(std::span<const Complex> tx, double t0,
                          std::vector<std::vector<Complex>>& rx) {
  const UplinkGrid& g = itsGrid;
  const std::size_t symbols = g.cpLength.size(), taps = itsAmplitude.size();
  const std::size_t total = tx.size();
  // The input's real and imaginary parts with itsLength zeros either side, so that no sample
  // needs a bounds check and the products below run over plain arrays of doubles.
  const std::size_t pad = itsLength + static_cast<std::size_t>(std::abs(itsFirst));
  itsPadRe.resize(total + 2 * pad);
  itsPadIm.resize(total + 2 * pad);
  std::fill_n(itsPadRe.begin(), pad, 0.0);
  std::fill_n(itsPadIm.begin(), pad, 0.0);
  std::fill_n(itsPadRe.end() - static_cast<std::ptrdiff_t>(pad), pad, 0.0);
  std::fill_n(itsPadIm.end() - static_cast<std::ptrdiff_t>(pad), pad, 0.0);
  for (std::size_t n = 0; n < total; ++n) {
    itsPadRe[pad + n] = tx[n].real();
    itsPadIm[pad + n] = tx[n].imag();
  }
  itsOutRe.resize(total);
  itsOutIm.resize(total);
  itsTapRe.resize(itsLength);
  itsTapIm.resize(itsLength);
  subframeGains(t0);
  rx.resize(itsAntennas);
  for (std::uint32_t a = 0; a < itsAntennas; ++a) {
    for (std::size_t l = 0; l < symbols; ++l) {
      const Complex* gains = itsGains.data() + (a * symbols + l) * taps;
      std::vector<Complex>& h = itsFir[a * symbols + l];
      std::fill(h.begin(), h.end(), Complex{});
      for (std::size_t p = 0; p < taps; ++p) {
        for (std::uint32_t i = 0; i < itsLength; ++i) h[i] += gains[p] * itsShape[p][i];
      }
      const std::ptrdiff_t begin = g.symbolStart[l];
      const std::ptrdiff_t end = l + 1 < symbols ? g.symbolStart[l + 1] : total;
      // y(n) = sum over i of h(i) x(n - itsFirst - i), summed in the order of i.
      const double* xRe = itsPadRe.data() + pad - itsFirst;
      const double* xIm = itsPadIm.data() + pad - itsFirst;
      for (std::uint32_t i = 0; i < itsLength; ++i) {
        itsTapRe[i] = h[i].real();
        itsTapIm[i] = h[i].imag();
      }
      filter(xRe, xIm, begin, end, itsOutRe.data(), itsOutIm.data());
    }
    std::vector<Complex>& y = rx[a];
    y.resize(total);
    for (std::size_t n = 0; n < total; ++n) y[n] = Complex(itsOutRe[n], itsOutIm[n]);
  }
}

Complex FadingChannel::response(std::uint32_t antenna, std::uint32_t l, std::int32_t k) const {
  const std::vector<Complex>& h = itsFir[antenna * itsGrid.cpLength.size() + l];
  const double w = -2.0 * kPi * (k + 0.5) / itsGrid.fftSize;
  const Complex step = std::polar(1.0, w);
  Complex phasor = std::polar(1.0, w * itsFirst);
  Complex sum{};
  for (std::uint32_t i = 0; i < itsLength; ++i, phasor *= step) sum += h[i] * phasor;
  return sum;
}

}  // namespace brannoc::fading
