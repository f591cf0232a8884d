// The SC-FDMA transmitter, fading channel and receiver front end of one link.
#include "fading/FadingFrontEnd.h"

#include <cmath>

#include "tx/NoiseSource.h"
#include "tx/SoftChannel.h"

namespace brannoc::fading {

// The carrier is settings.bandwidthRb when set, else the smallest that holds the allocation. For
// example, numPrb = 20 gives 25 resource blocks and a 512-point FFT.
bool FadingFrontEnd::configure(const FadingSettings& settings, std::uint32_t numPrb,
                               tx::CyclicPrefix cp, std::string& error) {
  itsSettings = settings;
  // The channel below is configured with seed 0, so this flag makes the first softValues call
  // reconfigure it with its draw's stream seed.
  itsStreamSet = false;
  const std::uint32_t carrier =
      settings.bandwidthRb != 0 ? settings.bandwidthRb : smallestCarrier(numPrb);
  if (carrier == 0 || numPrb > carrier) {
    error = "the carrier of " + std::to_string(carrier) + " resource blocks does not hold " +
            std::to_string(numPrb) + " PRBs";
    return false;
  }
  if (!makeUplinkGrid(carrier, cp, itsGrid)) {
    error = "no uplink carrier has " + std::to_string(carrier) + " resource blocks";
    return false;
  }
  // The order matters: the receiver is given the DMRS that the modulator's configure has just
  // made. Any refusal stops the chain before the later parts are configured.
  if (!itsModulator.configure(itsGrid, numPrb) ||
      !itsReceiver.configure(itsGrid, numPrb, settings.rxAntennas, itsModulator.dmrs()) ||
      !itsChannel.configure(settings.model, settings.rxAntennas, itsGrid, 0)) {
    error = "the SC-FDMA chain refused " + std::to_string(numPrb) + " PRBs on " +
            std::to_string(settings.rxAntennas) + " antennas";
    return false;
  }
  return true;
}

bool FadingFrontEnd::softValues(std::span<const std::uint8_t> bits, tx::Constellation constellation,
                                const SubframeDraw& draw, double llrScale,
                                std::vector<std::int32_t>& soft) {
  soft.clear();
  if (!std::isfinite(draw.snrDb) || std::fabs(draw.snrDb) > 300.0) return false;
  // The process is a closed function of time, so the channel is redrawn only when the stream
  // changes. The subframes of one stream share one configuration.
  if (!itsStreamSet || draw.streamSeed != itsStream) {
    itsChannel.configure(itsSettings.model, itsSettings.rxAntennas, itsGrid, draw.streamSeed);
    itsStream = draw.streamSeed;
    itsStreamSet = true;
  }
  const std::vector<tx::Symbol> symbols = tx::modulate(bits, constellation);
  if (!itsModulator.modulate(symbols, itsSamples)) return false;
  const double noise = tx::noiseVarianceFromEsN0Db(draw.snrDb);
  itsChannel.apply(itsSamples, draw.t0, itsRx);
  itsReceiver.receive(itsRx, itsSettings.perfectCsi ? &itsChannel : nullptr, noise, draw.noiseSeed,
                      itsSymbols, itsNoise);
  // itsNoise has one entry per SC-FDMA data symbol, so M is the symbols per SC-FDMA symbol. For
  // example, 1440 symbols over 12 entries give M = 120.
  const std::size_t M = itsSymbols.size() / itsNoise.size();
  // This counts bits per SC-FDMA symbol, not per modulation symbol: M = 120 with 2 bits each gives
  // 240.
  const std::size_t bitsPerSymbol = M * tx::bitsPerSymbol(constellation);
  soft.reserve(bits.size());
  // Each SC-FDMA symbol is demapped with its own post-equaliser noise, so later symbols in a
  // fast-fading subframe get their own weight.
  for (std::size_t l = 0; l < itsNoise.size(); ++l) {
    tx::appendDemappedSoftValues(bits.subspan(l * bitsPerSymbol, bitsPerSymbol),
                                 std::span(itsSymbols).subspan(l * M, M), constellation,
                                 itsNoise[l], llrScale, soft);
  }
  return true;
}

}  // namespace brannoc::fading
