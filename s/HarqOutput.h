// HarqOutput: the HARQ soft values a shared-channel decode hands back, stream by stream
// (d0, d1, d2), in the form of the chain that made them: the step-by-step chain's 32-bit
// streams, or the in-place chain's 8-bit ones (the HARQ buffer's 8:5 format fits a byte),
// widened only where they leave the decoder.
#ifndef BRANNOC_HARQOUTPUT_H
#define BRANNOC_HARQOUTPUT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brannoc {

struct HarqOutput {
  std::vector<std::vector<std::int32_t>> wide;  // the step-by-step chain's streams
  // The in-place chain's: block by block, its d0, d1 and d2 of D values each end to end, D
  // of every block in narrowBlocks (empty when wide holds the values).
  std::vector<std::int8_t> narrow;
  std::vector<std::uint32_t> narrowBlocks;

  // Values per stream (those of d0).
  std::size_t length() const;
  // Up to n values of each stream into targets.
  void copyTo(const std::array<std::int32_t*, 3>& targets, std::size_t n) const;
  // The three streams in 32 bits, whichever form holds them.
  std::vector<std::vector<std::int32_t>> widened() const;
};

}  // namespace brannoc

#endif  // BRANNOC_HARQOUTPUT_H
