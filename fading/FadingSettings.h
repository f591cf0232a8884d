// What a link's stimulus goes through between the coded bits and the soft values: the
// symbol-level AWGN channel, or a full SC-FDMA chain (TS 36.211 5.3.3, 5.5.2.1, 5.6) over a
// multipath fading channel of TS 36.104 Annex B.2 received by an estimating front end. Plain
// settings only: this header needs no FFT library, so that builds without one can name them.
#ifndef BRANNOC_FADING_FADINGSETTINGS_H
#define BRANNOC_FADING_FADINGSETTINGS_H

#include <cstdint>

namespace brannoc::fading {

enum class ChannelModel {
  Awgn,    // the symbol-level path: modulation symbols plus noise at Es/N0
  Flat,    // the SC-FDMA chain over a static single-tap channel of gain 1
  Epa5,    // Extended Pedestrian A, 5 Hz maximum Doppler
  Eva5,    // Extended Vehicular A, 5 Hz
  Eva70,   // Extended Vehicular A, 70 Hz
  Etu70,   // Extended Typical Urban, 70 Hz
  Etu300,  // Extended Typical Urban, 300 Hz
};

struct FadingSettings {
  ChannelModel model = ChannelModel::Awgn;
  std::uint32_t rxAntennas = 1;   // 1, 2 or 4, fading independently ("Low" correlation)
  bool perfectCsi = false;        // equalise with the true channel and noise variance
  std::uint32_t bandwidthRb = 0;  // N_RB^UL of the carrier: 6, 15, 25, 50, 75, 100; 0: the
                                  // smallest that holds the allocation
};

// The carriers of the channel bandwidths 1.4, 3, 5, 10, 15 and 20 MHz: N_RB^UL and the FFT
// size of their standard sampling rate (TS 36.104 Table 5.6-1, 15 kHz per FFT point).
struct Carrier {
  std::uint32_t numRb;
  std::uint32_t fftSize;
};
inline constexpr Carrier kCarriers[] = {{6, 128},   {15, 256},  {25, 512},
                                        {50, 1024}, {75, 1536}, {100, 2048}};

// The smallest carrier's N_RB^UL that holds numPrb resource blocks; 0 when none does.
constexpr std::uint32_t smallestCarrier(std::uint32_t numPrb) {
  for (const Carrier& c : kCarriers) {
    if (c.numRb >= numPrb) return c.numRb;
  }
  return 0;
}

}  // namespace brannoc::fading

#endif
