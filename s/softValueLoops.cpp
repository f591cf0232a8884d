// The soft-value loops of the shared-channel chain, each built with its vector clones.
#include "softValueLoops.h"

#include <algorithm>

namespace brannoc {

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// GCC's target_clones builds one copy of the function for each listed instruction set and picks
// the copy that matches the running CPU when the program loads.
#define BRANNOC_VECTOR_CLONES __attribute__((target_clones("avx2", "sse4.1", "default")))
// Forced inlining puts the template body inside each clone, so it is compiled with that clone's
// instruction set rather than once for the default target.
#define BRANNOC_INLINE_INTO_CLONES inline __attribute__((always_inline))
#else
#define BRANNOC_VECTOR_CLONES
#define BRANNOC_INLINE_INTO_CLONES inline
#endif

// The loop of the saturations: each of the n values at in saturated into [low, high] and
// handed to keep(m, value), their extremes noted onto range. Inlined into the clones (clones
// cannot be templates).
template <class Keep>
BRANNOC_INLINE_INTO_CLONES void saturateNoting(const std::int32_t* in, std::size_t n,
                                               std::int32_t low, std::int32_t high,
                                               SoftRange& range, const Keep& keep) {
  // The range comes in and goes out, so repeated calls widen it. Extremes are taken from the raw
  // values before clamping: with range {0,0}, values {-5,3} and bounds [-2,2], the range becomes
  // {-5,3}.
  std::int32_t lowest = range.low;
  std::int32_t highest = range.high;
  for (std::size_t m = 0; m < n; ++m) {
    const std::int32_t value = in[m];
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    // std::clamp requires low <= high.
    keep(m, std::clamp(value, low, high));
  }
  range = {lowest, highest};
}

BRANNOC_VECTOR_CLONES void saturateInto32(const std::int32_t* in, std::size_t n, std::int32_t low,
                                          std::int32_t high, std::int32_t* out, SoftRange& range) {
  saturateNoting(in, n, low, high, range, [&](std::size_t m, std::int32_t v) { out[m] = v; });
}

BRANNOC_VECTOR_CLONES void saturateInto16(const std::int32_t* in, std::size_t n, std::int32_t low,
                                          std::int32_t high, std::int16_t* out, SoftRange& range) {
  // The narrowing cast is exact only while [low, high] lies within the int16 range.
  saturateNoting(in, n, low, high, range,
                 [&](std::size_t m, std::int32_t v) { out[m] = static_cast<std::int16_t>(v); });
}

}  // namespace

// In the values' own width: no 64-bit compares in the loop of the 32-bit build.
BRANNOC_VECTOR_CLONES SoftRange extremes(std::span<const std::int32_t> values, SoftRange range) {
  for (const std::int32_t v : values) {
    range.low = std::min(range.low, v);
    range.high = std::max(range.high, v);
  }
  return range;
}

void saturateInto(std::span<const std::int32_t> values, std::int32_t* out, std::int64_t low,
                  std::int64_t high, SoftRange& range) {
  // When both bounds fit in int32, the cloned 32-bit loop can be used. A bound outside int32
  // cannot be narrowed, because it would wrap, so that case clamps in 64 bits instead.
  if (low >= std::numeric_limits<std::int32_t>::min() &&
      high <= std::numeric_limits<std::int32_t>::max()) {
    saturateInto32(values.data(), values.size(), static_cast<std::int32_t>(low),
                   static_cast<std::int32_t>(high), out, range);
    return;
  }
  // The range is noted over the unclamped values, as in the cloned path.
  range = extremes(values, range);
  for (std::size_t i = 0; i < values.size(); ++i) {
    out[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(values[i], low, high));
  }
}

void saturateInto(std::span<const std::int32_t> values, std::int16_t* out, std::int32_t low,
                  std::int32_t high, SoftRange& range) {
  // The bounds are already int32, so no width check is needed here.
  saturateInto16(values.data(), values.size(), low, high, out, range);
}

BRANNOC_VECTOR_CLONES void fill(std::int16_t* out, std::size_t n, std::int16_t value) {
  for (std::size_t m = 0; m < n; ++m) {
    out[m] = value;
  }
}

BRANNOC_VECTOR_CLONES void widen(const std::int16_t* in, std::size_t n, std::int32_t* out) {
  for (std::size_t m = 0; m < n; ++m) {
    out[m] = in[m];
  }
}

BRANNOC_VECTOR_CLONES void widen(const std::int8_t* in, std::size_t n, std::int32_t* out) {
  for (std::size_t m = 0; m < n; ++m) {
    out[m] = in[m];
  }
}

BRANNOC_VECTOR_CLONES void narrow(const std::int32_t* in, std::size_t n, std::int8_t* out) {
  for (std::size_t m = 0; m < n; ++m) {
    // The cast does not saturate: values outside [-128,127] wrap.
    out[m] = static_cast<std::int8_t>(in[m]);
  }
}

BRANNOC_VECTOR_CLONES void combineInto(const std::int16_t* staged, std::size_t n,
                                       std::int16_t unreached, const std::int32_t* harq,
                                       std::int32_t harqLow, std::int32_t harqHigh,
                                       std::int32_t low, std::int32_t high, std::int8_t* out,
                                       SoftRange& harqRange) {
  // Each HARQ value is saturated to the HARQ bounds, with its raw extremes noted. It is clamped
  // again to [low, high], the staged value is added, and the sum is clamped. Example: kept 100,
  // staged 50, [low, high] = [-127,127] gives 127.
  saturateNoting(harq, n, harqLow, harqHigh, harqRange, [&](std::size_t m, std::int32_t kept) {
    const std::int32_t add = staged[m];
    const std::int32_t sum = std::clamp(std::clamp(kept, low, high) + add, low, high);
    // A staged entry equal to the unreached marker passes the HARQ value through, clamped only to
    // the HARQ bounds.
    out[m] = static_cast<std::int8_t>(add == unreached ? kept : sum);
  });
}

}  // namespace brannoc
