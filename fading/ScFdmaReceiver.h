// The receiver front end of one PUSCH subframe over 1..4 antennas: cyclic-prefix removal
// and FFT (the window starts kPrecursorSamples early, its phase slope taken out again),
// least-squares channel estimates on the two DMRS symbols smoothed over frequency and
// carried across the subframe in time (see estimate()), MMSE frequency-domain equalisation
// with combining over the antennas, and the inverse DFT of the transform precoding. With
// the true channel (perfect CSI) the true response and noise variance are used.
//
// Each SC-FDMA symbol's output is scaled to be unbiased, x + e with e of variance
// (1 - mu) / mu, mu being the mean over the subcarriers of sum |H|^2 / (sum |H|^2 + N0):
// the post-equaliser SINR mu / (1 - mu) that weighs the soft values.
#ifndef BRANNOC_FADING_SCFDMARECEIVER_H
#define BRANNOC_FADING_SCFDMARECEIVER_H

#include <cstdint>
#include <vector>

#include "fading/FadingChannel.h"
#include "fading/Fft.h"
#include "fading/UplinkGrid.h"
#include "tx/Modulation.h"

namespace brannoc::fading {

class ScFdmaReceiver {
 public:
  bool configure(const UplinkGrid& grid, std::uint32_t numPrb, std::uint32_t antennas,
                 const std::vector<Complex>& dmrs);

  // Equalises one subframe (rx[a]: grid.subframeSamples noise-free samples of antenna a),
  // adding the receiver's noise of variance noiseVariance drawn from noiseSeed. With truth,
  // its response and noiseVariance are the channel and noise used. symbols receives the
  // Cmux * M_sc data symbols in transmission order, noise the error variance of each of the
  // Cmux SC-FDMA data symbols.
  void receive(const std::vector<std::vector<Complex>>& rx, const FadingChannel* truth,
               double noiseVariance, std::uint64_t noiseSeed, std::vector<tx::Symbol>& symbols,
               std::vector<double>& noise);

 private:
  void demodulate(const std::vector<std::vector<Complex>>& rx);
  void addNoise(double variance, std::uint64_t seed);
  double estimate();
  void smooth(const Complex* prefix, std::uint32_t w, Complex* out) const;

  UplinkGrid itsGrid;
  std::uint32_t itsM = 0, itsAntennas = 0;
  Fft itsFft, itsIdft;
  // itsUnshift: the conjugate of the half-subcarrier shift, which the receiver takes out.
  std::vector<Complex> itsDmrs, itsUnshift, itsCorrection, itsTime, itsBins, itsZ, itsOut;
  std::vector<std::int32_t> itsK;
  std::vector<std::uint32_t> itsBin;  // the FFT bin of each allocated subcarrier
  // [(a * symbols + l) * M + i]: received subcarriers and channel estimates.
  std::vector<Complex> itsY, itsH;
  std::vector<Complex> itsLs, itsSmooth;  // [(2 a + d) * M + i]: LS estimates on DMRS d
  std::vector<Complex> itsPrefix;         // [(2 a + d) * (M + 1) + i]: their prefix sums
  std::vector<double> itsNoiseDraws;
};

}  // namespace brannoc::fading

#endif
