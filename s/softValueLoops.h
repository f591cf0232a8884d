// The soft-value loops of the shared-channel chain: saturation with the extremes noted on the
// way, the 16-bit staging of the rate dematcher and its widening and chase combining. Each is a
// plain loop the compiler vectorizes, built on x86 for AVX2 and SSE4.1 as well as the baseline,
// the loader picking the variant the processor runs (the baseline lacks SSE4.1's 32-bit
// minimum and maximum and its widening moves; emulated, they cost the 32-bit build more than a
// scalar loop).
#ifndef BRANNOC_SOFTVALUELOOPS_H
#define BRANNOC_SOFTVALUELOOPS_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace brannoc {

// The extremes of the soft values met so far (none: low above high).
struct SoftRange {
  std::int32_t low = std::numeric_limits<std::int32_t>::max();
  std::int32_t high = std::numeric_limits<std::int32_t>::min();
};

// The extremes of values, onto range.
SoftRange extremes(std::span<const std::int32_t> values, SoftRange range = {});

// values saturated into [low, high] at out, their extremes onto range.
void saturateInto(std::span<const std::int32_t> values, std::int32_t* out, std::int64_t low,
                  std::int64_t high, SoftRange& range);
void saturateInto(std::span<const std::int32_t> values, std::int16_t* out, std::int32_t low,
                  std::int32_t high, SoftRange& range);

// n copies of value at out.
void fill(std::int16_t* out, std::size_t n, std::int16_t value);

// The n 16-bit (8-bit) values at in, widened into out.
void widen(const std::int16_t* in, std::size_t n, std::int32_t* out);
void widen(const std::int8_t* in, std::size_t n, std::int32_t* out);

// The n values at in, each within -128..127, into bytes.
void narrow(const std::int32_t* in, std::size_t n, std::int8_t* out);

// Chase combining of n staged soft values with HARQ soft values: each HARQ value (its
// extremes noted onto harqRange) saturated into [harqLow, harqHigh], then summed with the
// staged value (within [low, high]) after being clamped into [low, high] itself, the sum
// clamped into [low, high] (as the rate dematcher's saturating adder forms it). A position
// staged as `unreached` takes the saturated HARQ value alone. Into bytes: the bounds
// within -128..127.
void combineInto(const std::int16_t* staged, std::size_t n, std::int16_t unreached,
                 const std::int32_t* harq, std::int32_t harqLow, std::int32_t harqHigh,
                 std::int32_t low, std::int32_t high, std::int8_t* out, SoftRange& harqRange);

}  // namespace brannoc

#endif  // BRANNOC_SOFTVALUELOOPS_H
