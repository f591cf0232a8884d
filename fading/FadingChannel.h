// The multipath fading channel of TS 36.104 Annex B.2: the tapped delay lines of Tables
// B.2-1/-2/-3 (EPA, EVA, ETU) with the classical Doppler spectrum (B.2.1), each tap of each
// receive antenna an independent Rayleigh process ("Low" correlation, B.2.3), and AWGN per
// receive antenna.
//
// Doppler: a sum of sinusoids after Zheng and Xiao (2003): per tap and antenna
//   g(t) = (1/sqrt(S)) sum over n = 1..S of [cos(2 pi fd t cos a_n + phi_n)
//                                            + j cos(2 pi fd t sin a_n + psi_n)],
//   a_n = (2 pi n - pi + theta) / (4 S),
// with theta, phi_n, psi_n uniform on [-pi, pi) drawn from the stream seed; E|g|^2 = 1 and
// its autocorrelation approaches J0(2 pi fd tau). The process is a closed function of time,
// so a subframe at any time t0 is drawn without stepping through the ones before it: a
// link's channel is continuous across its subframes whichever thread runs them.
//
// Taps at the sampling rate: a tap whose delay tau (in samples) is fractional becomes a
// Hann-windowed sinc over the 2P = 6 samples around it (P = 3), the band-limited
// interpolation of the delay; a tap on a sample is one coefficient. The gains are held for
// one SC-FDMA symbol (taken at its middle): at 300 Hz the phase moves by 0.13 rad within a
// symbol, and the inter-carrier interference this leaves out is below -29 dB.
//
// Signal power: the transmitter gives every used subcarrier unit energy and the taps'
// powers add up to 1, so that the receiver's noise of variance 10^(-SNR/10) per subcarrier
// makes the SNR per receive antenna in the occupied bandwidth, as TS 36.104 8.2 defines it.
#ifndef BRANNOC_FADING_FADINGCHANNEL_H
#define BRANNOC_FADING_FADINGCHANNEL_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fading/FadingSettings.h"
#include "fading/Fft.h"
#include "fading/UplinkGrid.h"

namespace brannoc::fading {

struct DelayTap {
  double delayNs;
  double powerDb;  // relative to the strongest tap
};

// The taps of a model (Flat: one tap of 0 dB at 0 ns; Awgn: none) and its maximum Doppler.
std::span<const DelayTap> delayProfile(ChannelModel model);
double maxDopplerHz(ChannelModel model);

// Samples of precursor a fractional tap spreads ahead of its delay (P - 1): the receiver
// starts its FFT window this many samples early.
constexpr std::uint32_t kPrecursorSamples = 2;

class FadingChannel {
 public:
  // A model other than Awgn, 1..4 receive antennas, the carrier's grid and the seed of the
  // fading processes; false when any is unusable.
  bool configure(ChannelModel model, std::uint32_t rxAntennas, const UplinkGrid& grid,
                 std::uint64_t streamSeed);

  // The complex gains of every tap of antenna at time t (seconds), tap-major.
  void tapGains(double t, std::uint32_t antenna, std::vector<Complex>& gains) const;

  // Passes one subframe that starts at time t0 through every antenna's channel; rx[a] gets
  // grid.subframeSamples samples. (The noise is the receiver's: see ScFdmaReceiver.)
  void apply(std::span<const Complex> tx, double t0, std::vector<std::vector<Complex>>& rx);

  // The true frequency response of the last subframe's channel, as the receiver sees it
  // after CP removal and FFT: sum over m of h[m] e^(-j 2 pi (k + 1/2) m / N), for antenna,
  // SC-FDMA symbol l and signed subcarrier k.
  Complex response(std::uint32_t antenna, std::uint32_t l, std::int32_t k) const;

  std::uint32_t antennas() const { return itsAntennas; }

 private:
  struct Sinusoids {
    std::vector<double> cosA, sinA, phi, psi;  // S of each
    std::vector<Complex> rotors;               // [(2 n + 0 or 1) * symbols + l]: cos, then sin axis
  };
  void subframeGains(double t0);
  void filter(const double* xRe, const double* xIm, std::ptrdiff_t begin, std::ptrdiff_t end,
              double* yRe, double* yIm) const;

  UplinkGrid itsGrid;
  std::uint32_t itsAntennas = 0;
  double itsDoppler = 0;
  std::vector<double> itsAmplitude;  // sqrt of each tap's normalised power
  // Every tap's coefficients on the sample grid, as offsets from itsFirst.
  std::vector<std::vector<double>> itsShape;
  std::int32_t itsFirst = 0;
  std::uint32_t itsLength = 0;
  std::vector<Sinusoids> itsProcess;         // antenna-major, then tap
  std::vector<std::vector<Complex>> itsFir;  // [antenna * symbols + l]: h[itsFirst + i]
  std::vector<Complex> itsGains;             // [(antenna * symbols + l) * taps + p]
  std::vector<double> itsPadRe, itsPadIm, itsOutRe, itsOutIm, itsTapRe, itsTapIm;
};

}  // namespace brannoc::fading

#endif
