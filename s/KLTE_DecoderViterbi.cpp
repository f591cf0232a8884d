// KLTE_DecoderViterbi: hardware model of the tail-biting Viterbi decoder for the rate 1/3,
// constraint length 7 convolutional code of TS 36.212 clause 5.1.3.1. The error lines carry the
// line numbers this file has always printed, written as numbers.
#include "KLTE_DecoderViterbi.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string_view>

#include "ViterbiTraceWriter.h"
#include "errorLine.h"

namespace brannoc {

namespace {

constexpr std::string_view kSource = "../s/KLTE_DecoderViterbi";

constexpr std::uint32_t kNumStates = kViterbiStates;
constexpr std::uint32_t kStateBits = 6;
constexpr std::uint32_t kMaxBlockLength = 256;
constexpr std::uint32_t kMaxTracebackLength = 128;
constexpr std::uint32_t kFallbackTracebackLength = 48;
constexpr std::uint32_t kFallbackNumSoftBits = 4;
// Start of the best-state search: above any path metric (they stay below 2^(s+4)).
constexpr std::uint32_t kBestStateStart = 1000000;
// The hardware's survivor memory; the extended block never exceeds N + 3T + 6 steps.
constexpr std::uint32_t kSurvivorMemorySteps = 2048;
static_assert(kMaxBlockLength + 3 * kMaxTracebackLength + 6 <= kSurvivorMemorySteps);

// Register taps of the three code bits, as masks of the state number (bit i = S_i, bit 5 the
// newest information bit): G0 = 133, G1 = 171, G2 = 165 octal without their input tap.
constexpr std::uint32_t kOutputTaps[3] = {0x1B, 0x39, 0x35};

// Code bit `selection` (0, 1 or 2) for state number S and input bit u.
constexpr std::uint32_t codeBit(std::uint32_t state, std::uint32_t inputBit,
                                std::uint32_t selection) {
  return (inputBit ^ static_cast<std::uint32_t>(std::popcount(state & kOutputTaps[selection]))) &
         1U;
}

// Code bits (d0 in bit 0, d1 in bit 1, d2 in bit 2) of the two branches into every state:
// from a = 2(e mod 32) and from a + 1, with input bit e / 32.
struct BranchPatterns {
  std::uint8_t pattern[kNumStates][2];

  constexpr BranchPatterns() : pattern{} {
    for (std::uint32_t e = 0; e < kNumStates; ++e) {
      for (std::uint32_t odd = 0; odd < 2; ++odd) {
        const std::uint32_t p = 2 * (e % 32) + odd;
        const std::uint32_t u = e / 32;
        pattern[e][odd] = static_cast<std::uint8_t>(codeBit(p, u, 0) | (codeBit(p, u, 1) << 1) |
                                                    (codeBit(p, u, 2) << 2));
      }
    }
  }
};
constexpr BranchPatterns kBranches{};

// Cyclic extension to L steps: element t is input[(t - T) mod N], so the block sits at
// T .. T+N-1.
void extendCyclically(const KLTE_DecoderViterbi::Inputs& inputs, std::uint32_t T, std::uint32_t L,
                      ViterbiExtendedInput& extended) {
  for (std::size_t k = 0; k < 6; ++k) {
    std::vector<std::int32_t>& out = extended[k];
    out.resize(L);
    const auto n = static_cast<std::int64_t>(inputs[k]->size());
    for (std::uint32_t t = 0; t < L; ++t) {
      const std::int64_t position = ((static_cast<std::int64_t>(t) - T) % n + n) % n;
      out[t] = (*inputs[k])[static_cast<std::size_t>(position)];
    }
  }
}

// The trellis of one block: the extended input, the survivor memory, the path metrics with
// their saturation and delayed normalisation, and the traceback.
class Trellis {
 public:
  Trellis(const ViterbiExtendedInput& x, std::uint32_t T, std::size_t N, std::uint32_t softBits,
          ViterbiTraceSink* sink)
      : itsX(x),
        itsT(T),
        itsN(N),
        itsSoftMax((1U << softBits) - 1),
        itsSaturation(1U << (softBits + 4)),
        itsNormalisation(1U << (softBits + 3)),
        itsSink(sink),
        itsSurvivors(x[0].size() * kNumStates) {}

  void acsStep(std::uint32_t t);
  // Start state of the traceback: the smallest metric, first found in hardware order (state 0
  // when the best state is not used).
  std::uint32_t bestState(bool useBestState) const;
  // Traces back from state tb at the end of chunk c, deciding bits when the chunk decides.
  void traceback(std::uint32_t c, std::uint32_t tb, std::vector<std::uint8_t>& decodedBits);
  const std::uint32_t* metrics() const { return itsMetric; }

 private:
  const ViterbiExtendedInput& itsX;
  std::uint32_t itsT;
  std::size_t itsN;
  std::uint32_t itsSoftMax;
  std::uint32_t itsSaturation;
  std::uint32_t itsNormalisation;
  ViterbiTraceSink* itsSink;
  std::vector<std::uint8_t> itsSurvivors;
  std::uint32_t itsMetric[kNumStates] = {};
  std::uint32_t itsCandA[kNumStates] = {};
  std::uint32_t itsCandB[kNumStates] = {};
  std::uint32_t itsNormalisationCounter = 0;
  std::vector<std::uint32_t> itsTracebackStates;
};

void Trellis::acsStep(std::uint32_t t) {
  // An erased stream costs nothing for either hypothesis.
  std::uint32_t mask[3];
  std::uint32_t q[3];
  for (std::uint32_t k = 0; k < 3; ++k) {
    mask[k] = (itsX[3 + k][t] & 1) ? 0U : itsSoftMax;
    q[k] = static_cast<std::uint32_t>(itsX[k][t]);
  }
  // Cost of each of the eight code-bit patterns: q where 0 is expected, NOT q where 1 is.
  std::uint32_t patternCost[8];
  for (std::uint32_t pattern = 0; pattern < 8; ++pattern) {
    std::uint32_t cost = 0;
    for (std::uint32_t k = 0; k < 3; ++k) {
      cost += (((pattern >> k) & 1U) ? ~q[k] : q[k]) & mask[k];
    }
    patternCost[pattern] = cost;
  }

  // Add-compare-select: target e has predecessors a = 2(e mod 32) and a + 1, both with input
  // bit e / 32; on equal costs the even predecessor survives. Then saturation.
  std::uint8_t* survivor = &itsSurvivors[static_cast<std::size_t>(t) * kNumStates];
  std::uint32_t minMetric = itsSaturation;
  for (std::uint32_t e = 0; e < kNumStates; ++e) {
    const std::uint32_t a = 2 * (e % 32);
    itsCandA[e] = itsMetric[a] + patternCost[kBranches.pattern[e][0]];
    itsCandB[e] = itsMetric[a + 1] + patternCost[kBranches.pattern[e][1]];
  }
  for (std::uint32_t e = 0; e < kNumStates; ++e) {
    const bool takeB = itsCandB[e] < itsCandA[e];
    const std::uint32_t selected = std::min(takeB ? itsCandB[e] : itsCandA[e], itsSaturation - 1);
    survivor[e] = static_cast<std::uint8_t>(2 * (e % 32) + (takeB ? 1 : 0));
    itsMetric[e] = selected;
    minMetric = std::min(minMetric, selected);
  }

  // Normalisation two steps after all metrics reached the threshold.
  const bool allAbove = minMetric >= itsNormalisation;
  if (allAbove || itsNormalisationCounter > 0) {
    if (++itsNormalisationCounter == 3) {
      for (std::uint32_t& value : itsMetric) {
        value -= itsNormalisation;
      }
      itsNormalisationCounter = 0;
    }
  }
  if (itsSink != nullptr) {
    itsSink->step({std::span<const std::uint32_t, kNumStates>(itsMetric),
                   std::span<const std::uint8_t, kNumStates>(survivor, kNumStates),
                   std::span<const std::uint32_t, kNumStates>(itsCandA),
                   std::span<const std::uint32_t, kNumStates>(itsCandB)});
  }
}

std::uint32_t Trellis::bestState(bool useBestState) const {
  std::uint32_t tb = 0;
  if (useBestState) {
    std::uint32_t best = kBestStateStart;
    for (std::uint32_t h = 0; h < kNumStates; ++h) {
      const std::uint32_t state = viterbiHardwareState(h);
      if (itsMetric[state] < best) {
        best = itsMetric[state];
        tb = state;
      }
    }
  }
  return tb;
}

void Trellis::traceback(std::uint32_t c, std::uint32_t tb, std::vector<std::uint8_t>& decodedBits) {
  const std::uint32_t T = itsT;
  // Block lengths up to T - 6 are fully decided at the end of chunk 2; longer blocks are
  // decided in two halves at the ends of chunks 2 and 3.
  const bool shortBlock = itsN + 6 <= T;
  const std::uint32_t decisionDepth = T + 6;
  const bool decides = shortBlock || c == 2 || c == 3;
  const std::uint32_t depth = (!shortBlock && c == 3) ? 2 * T + 5 : 2 * T - 1;
  const bool traced = itsSink != nullptr;
  itsTracebackStates.clear();
  if (traced) {
    itsTracebackStates.push_back(tb);
  }
  // tb(i) is the state at time (c+1)T - i; block position k = cT - i - 1 is decided by the
  // newest register bit of that state, once the depth reaches T + 6.
  for (std::uint32_t i = 1; i <= depth; ++i) {
    const std::uint32_t t = (c + 1) * T - i;
    tb = itsSurvivors[static_cast<std::size_t>(t) * kNumStates + tb];
    if (traced) {
      itsTracebackStates.push_back(tb);
    }
    if (!decides || i < decisionDepth) {
      continue;
    }
    const std::int64_t k = static_cast<std::int64_t>(c) * T - i - 1;
    if (k >= 0 && k < static_cast<std::int64_t>(itsN)) {
      decodedBits[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((tb >> 5) & 1U);
    }
  }
  if (traced) {
    itsSink->traceback(itsTracebackStates, T);
  }
}

}  // namespace

KLTE_DecoderViterbi::KLTE_DecoderViterbi()
    : itsConstraintLength(7),
      itsNumOutputs(3),
      itsTracebackLength(96),
      itsUseBestState(true),
      itsNumSoftBits(4),
      itsRandomInputDelay(false) {}

bool KLTE_DecoderViterbi::setTracebackLength(std::int32_t length) {
  if (length < static_cast<std::int32_t>(itsConstraintLength - 1) ||
      length > static_cast<std::int32_t>(kMaxTracebackLength)) {
    errorLineFile(kSource, 81, "Error: Invalid Traceback length = ", length);
    itsTracebackLength = kFallbackTracebackLength;
    return false;
  }
  itsTracebackLength = static_cast<std::uint32_t>(length);
  return true;
}

bool KLTE_DecoderViterbi::setNumSoftBits(std::uint32_t bits) {
  if (bits < 3 || bits > 8) {
    errorLineFile(kSource, 91, "Error: Invalid Number of Soft bits =", bits);
    itsNumSoftBits = kFallbackNumSoftBits;
    return false;
  }
  itsNumSoftBits = bits;
  return true;
}

bool KLTE_DecoderViterbi::nextState(const std::vector<std::uint8_t>& currentState,
                                    std::vector<std::uint8_t>& nextStateVector,
                                    std::uint8_t inputBit) const {
  const std::size_t stateBits = itsConstraintLength - 1;
  if (currentState.size() != stateBits) {
    errorLineFile(kSource, 104, "Error: current state length= ", itsConstraintLength);
    return false;
  }
  if (nextStateVector.size() != stateBits) {
    errorLineFile(kSource, 108, "Error: next state length= ", itsConstraintLength);
    return false;
  }
  for (std::size_t i = 0; i + 1 < stateBits; ++i) {
    nextStateVector[i] = currentState[i + 1];
  }
  nextStateVector[stateBits - 1] = inputBit;
  return true;
}

// A state vector of the wrong length is reported and used as far as it goes: missing
// register bits count as 0, surplus elements are ignored.
std::uint8_t KLTE_DecoderViterbi::encoderOutput(const std::vector<std::uint8_t>& state,
                                                std::uint8_t inputBit,
                                                std::uint32_t selection) const {
  if (state.size() != itsConstraintLength - 1) {
    errorLineFile(kSource, 124, "Error: constraint length= ", itsConstraintLength);
  }
  if (selection > 2) {
    errorLineFile(kSource, 127, "Error: Invalid rate, bit selection = ", selection);
    return 0;
  }
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < state.size() && i < kStateBits; ++i) {
    number |= static_cast<std::uint32_t>(state[i] != 0) << i;
  }
  return static_cast<std::uint8_t>(codeBit(number, inputBit != 0, selection));
}

std::vector<std::uint8_t> KLTE_DecoderViterbi::stateNumberToVector(std::uint32_t state) const {
  std::vector<std::uint8_t> bits(itsConstraintLength - 1);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    bits[i] = static_cast<std::uint8_t>((state >> i) & 1U);
  }
  return bits;
}

std::uint32_t KLTE_DecoderViterbi::stateVectorToNumber(const std::vector<std::uint8_t>& state) {
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < state.size() && i < 32; ++i) {
    number += static_cast<std::uint32_t>(state[i]) << i;
  }
  return number;
}

bool KLTE_DecoderViterbi::checkBlock(const Inputs& inputs, std::size_t decodedSize) const {
  const std::uint32_t T = itsTracebackLength;
  if (T < itsConstraintLength - 1) {
    errorLineFile(kSource, 162, "Error: Traceback size must >= ", itsConstraintLength - 1);
    return false;
  }
  if (T > kMaxTracebackLength) {
    errorLineFile(kSource, 166, "Error: Traceback size must < 128 ");
    return false;
  }
  const std::size_t N = inputs[0]->size();
  if (N < 1 || N > kMaxBlockLength) {
    errorLineFile(kSource, 171, "Error: All blocks must be >0 and <=256", N);
    return false;
  }
  const bool sameSize = std::all_of(std::begin(inputs), std::end(inputs),
                                    [N](const auto* input) { return input->size() == N; });
  if (!sameSize || decodedSize != N) {
    errorLineFile(kSource, 176, "Error: All blocks must be the same size");
    return false;
  }
  return true;
}

bool KLTE_DecoderViterbi::decode(
    const std::vector<std::int32_t>& q0, const std::vector<std::int32_t>& q1,
    const std::vector<std::int32_t>& q2, const std::vector<std::int32_t>& e0,
    const std::vector<std::int32_t>& e1, const std::vector<std::int32_t>& e2,
    std::vector<std::uint8_t>& decodedBits, std::ostream& rawInputTrace, std::ostream& acsTrace,
    std::ostream& bestStateTrace, std::ostream& tracebackTrace, bool traceEnable,
    ExtendedRxData& extendedRxData) {
  ViterbiTraceWriter writer(rawInputTrace, acsTrace, bestStateTrace, tracebackTrace, traceEnable);
  return decode(q0, q1, q2, e0, e1, e2, decodedBits, &writer, extendedRxData);
}

bool KLTE_DecoderViterbi::decode(const std::vector<std::int32_t>& q0,
                                 const std::vector<std::int32_t>& q1,
                                 const std::vector<std::int32_t>& q2,
                                 const std::vector<std::int32_t>& e0,
                                 const std::vector<std::int32_t>& e1,
                                 const std::vector<std::int32_t>& e2,
                                 std::vector<std::uint8_t>& decodedBits, ViterbiTraceSink* sink,
                                 ExtendedRxData& extendedRxData) {
  const Inputs inputs = {&q0, &q1, &q2, &e0, &e1, &e2};
  if (!checkBlock(inputs, decodedBits.size())) {
    return false;
  }
  const std::uint32_t T = itsTracebackLength;
  const std::size_t N = q0.size();
  // Extended length: at least T of history before the block, the block, and enough after it
  // for the traceback window, in whole chunks of T.
  std::uint32_t L = 3 * T;
  while (L < N + 2 * T + 7) {
    L += T;
  }
  extendCyclically(inputs, T, L, extendedRxData);

  // The random input delay adds r idle lines to the raw input trace; nothing else.
  std::uint32_t r = 0;
  if (itsRandomInputDelay) {
    r = T * (1 + static_cast<std::uint32_t>(std::rand() % 9));
  }
  if (sink != nullptr) {
    sink->input(extendedRxData, T, N, itsNumSoftBits, r);
  }

  Trellis trellis(extendedRxData, T, N, itsNumSoftBits, sink);
  for (std::uint32_t c = 0; c < L / T; ++c) {
    for (std::uint32_t j = 0; j < T; ++j) {
      trellis.acsStep(c * T + j);
    }
    const std::uint32_t tb = trellis.bestState(itsUseBestState);
    // The traceback window needs two chunks of history.
    if (c >= 2) {
      trellis.traceback(c, tb, decodedBits);
    }
  }
  itsPathMetrics.assign(trellis.metrics(), trellis.metrics() + kNumStates);
  return true;
}

}  // namespace brannoc
