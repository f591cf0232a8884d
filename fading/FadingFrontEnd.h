// The whole SC-FDMA path of one link, from a subframe's coded bits to the decoder's soft
// values: modulation, the SC-FDMA transmitter, the fading channel with noise on every
// receive antenna, the receiver front end, and max-log demapping of each SC-FDMA symbol
// with its post-equaliser noise, quantised like the symbol-level path (tx/SoftChannel).
//
// The fading of a link is one process in time, drawn from a stream seed: the subframe at
// time t0 of a stream is the same whichever subframes were drawn before it.
#ifndef BRANNOC_FADING_FADINGFRONTEND_H
#define BRANNOC_FADING_FADINGFRONTEND_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fading/FadingChannel.h"
#include "fading/FadingSettings.h"
#include "fading/ScFdmaModulator.h"
#include "fading/ScFdmaReceiver.h"
#include "tx/Modulation.h"
#include "tx/UplinkTypes.h"

namespace brannoc::fading {

// What one subframe is sent with.
struct SubframeDraw {
  double snrDb = 0;              // per receive antenna, in the occupied bandwidth
  std::uint64_t streamSeed = 0;  // the link's fading process
  double t0 = 0;                 // the subframe's start on the stream, in seconds
  std::uint64_t noiseSeed = 0;
};

class FadingFrontEnd {
 public:
  // False with a one-line reason when the settings do not fit the allocation.
  bool configure(const FadingSettings& settings, std::uint32_t numPrb, tx::CyclicPrefix cp,
                 std::string& error);

  // Soft values of bits (Cmux * M_sc * Qm of them) after the chain; false when the count
  // does not fit the allocation or the SNR is not finite.
  bool softValues(std::span<const std::uint8_t> bits, tx::Constellation constellation,
                  const SubframeDraw& draw, double llrScale, std::vector<std::int32_t>& soft);

  const FadingChannel& channel() const { return itsChannel; }
  const UplinkGrid& grid() const { return itsGrid; }

 private:
  FadingSettings itsSettings;
  UplinkGrid itsGrid;
  ScFdmaModulator itsModulator;
  FadingChannel itsChannel;
  ScFdmaReceiver itsReceiver;
  std::uint64_t itsStream = 0;
  bool itsStreamSet = false;
  std::vector<Complex> itsSamples;
  std::vector<std::vector<Complex>> itsRx;
  std::vector<tx::Symbol> itsSymbols;
  std::vector<double> itsNoise;
};

}  // namespace brannoc::fading

#endif
