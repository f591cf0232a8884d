// ViterbiTraceSink: what the tail-biting Viterbi decoder hands over for its traces. The
// decoder computes; a sink (absent when no trace is wanted) receives the values and does any
// formatting, so the trellis loop writes no text.
#ifndef BRANNOC_VITERBITRACESINK_H
#define BRANNOC_VITERBITRACESINK_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brannoc {

// The six cyclically extended decoder inputs q0, q1, q2, e0, e1, e2.
using ViterbiExtendedInput = std::array<std::vector<std::int32_t>, 6>;

inline constexpr std::uint32_t kViterbiStates = 64;

// The hardware visits states h = 0..63 as bitrev6(h).
constexpr std::uint32_t viterbiHardwareState(std::uint32_t h) {
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i < 6; ++i) {
    r |= ((h >> i) & 1U) << (5 - i);
  }
  return r;
}

// One add-compare-select step, after saturation and normalisation: the path metrics, the
// surviving predecessor of every state, and the two candidates every state chose between (equal
// candidates are a tie, settled for the even predecessor). Indexed by state number.
struct ViterbiStep {
  std::span<const std::uint32_t, kViterbiStates> metric;
  std::span<const std::uint8_t, kViterbiStates> survivor;
  std::span<const std::uint32_t, kViterbiStates> candidateA;
  std::span<const std::uint32_t, kViterbiStates> candidateB;
};

class ViterbiTraceSink {
 public:
  virtual ~ViterbiTraceSink() = default;
  // The extended input (the block of N bits at T .. T+N-1, soft values of softBits bits) and
  // the idle lines of the random input delay.
  virtual void input(const ViterbiExtendedInput& extended, std::uint32_t T, std::size_t N,
                     std::uint32_t softBits, std::uint32_t idleLines) = 0;
  virtual void step(const ViterbiStep& step) = 0;
  // The traceback of one chunk: its start state, then every state passed.
  virtual void traceback(std::span<const std::uint32_t> states, std::uint32_t T) = 0;
};

}  // namespace brannoc

#endif  // BRANNOC_VITERBITRACESINK_H
