// BRANNOC_VECTOR_CLONES: a loop the compiler vectorizes, built on x86 for AVX2 and SSE4.1 as
// well as the baseline, the loader picking the variant the processor runs. The baseline lacks
// SSE4.1's 32-bit minimum and maximum and its widening moves; emulated, they cost the 32-bit
// build more than a scalar loop. Clones cannot be templates: the saturation loop they share is
// an inline template of its own.
#ifndef BRANNOC_VECTORCLONES_H
#define BRANNOC_VECTORCLONES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BRANNOC_VECTOR_CLONES __attribute__((target_clones("avx2", "sse4.1", "default")))
#define BRANNOC_INLINE_INTO_CLONES inline __attribute__((always_inline))
#else
#define BRANNOC_VECTOR_CLONES
#define BRANNOC_INLINE_INTO_CLONES inline
#endif

namespace brannoc {

// The n soft values at in saturated into [low, high] at out, their extremes onto seenLow and
// seenHigh.
template <class Out>
BRANNOC_INLINE_INTO_CLONES void saturateNoting(const std::int32_t* in, std::size_t n,
                                               std::int32_t low, std::int32_t high, Out* out,
                                               std::int32_t& seenLow, std::int32_t& seenHigh) {
  std::int32_t lowest = seenLow;
  std::int32_t highest = seenHigh;
  for (std::size_t m = 0; m < n; ++m) {
    const std::int32_t value = in[m];
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    out[m] = static_cast<Out>(std::clamp(value, low, high));
  }
  seenLow = lowest;
  seenHigh = highest;
}

}  // namespace brannoc

#endif  // BRANNOC_VECTORCLONES_H
