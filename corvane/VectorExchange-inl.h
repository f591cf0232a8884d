// What moves between the half-iterations and between the blocks and the lanes in the
// vectorised decoder (see VectorDecoder.h): the values the exchange makes (Lu, decisions),
// the steps it reads in the other decoder's order and their tables from the QPP
// permutation, the transposes of soft values into lanes, and the boundary metrics a group
// carries from one iteration to the next. Included once per target by VectorDecoder.cpp.
#if defined(CORVANE_VECTOREXCHANGE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CORVANE_VECTOREXCHANGE_INL_H_
#undef CORVANE_VECTOREXCHANGE_INL_H_
#else
#define CORVANE_VECTOREXCHANGE_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <type_traits>

#include "VectorDecoder.h"

HWY_BEFORE_NAMESPACE();
namespace corvane {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// What the exchange between the half-iterations makes of the values it moves (see
// permuteSteps), at position `at`: a step's Lu, systematic + the a priori value of the other
// decoder's raw extrinsic value; a decision from an a posteriori sum, 1 + (sum >> 15), so 1
// for a sum of 0 or more; the values unchanged.
struct LuOf {
  APriori aPriori;
  const std::int16_t* systematic;
  template <class V>
  HWY_INLINE V operator()(V moved, std::size_t at) const {
    return hn::Add(hn::Load(hn::DFromV<V>(), systematic + at), aPriori(moved));
  }
};
struct Decision {
  template <class V>
  HWY_INLINE V operator()(V sum, std::size_t) const {
    return hn::Add(hn::ShiftRight<15>(sum), hn::Set(hn::DFromV<V>(), 1));
  }
};
struct Unchanged {
  template <class V>
  HWY_INLINE V operator()(V moved, std::size_t) const {
    return moved;
  }
};

// Where the values of a decoder's step come from in the other decoder's order: step
// source[k] of the same lane group (from), its lanes rearranged within each block's windows
// by pattern[k] (16 byte indices, repeated in every 128-bit block: the P windows of a block
// share one 128-bit block, P dividing 8; none for P = 1).
struct StepSource {
  const std::int16_t* from;
  const std::uint16_t* source;
  const std::uint8_t* pattern;
  bool permuted;
};

constexpr std::size_t kPrefetchDistance = 16;  // steps

// The values of step k, in a vector of d (one row of the lane group).
template <class D>
HWY_INLINE auto movedStep(D d, const StepSource& step, std::size_t k) {
  const std::size_t N = hn::Lanes(d);
  auto moved = hn::Load(d, step.from + step.source[k] * N);
  if (step.permuted) {
    const hn::Repartition<std::uint8_t, D> bytes;
    const auto indices = N == 8 ? hn::LoadU(bytes, step.pattern + 16 * k)
                                : hn::LoadDup128(bytes, step.pattern + 16 * k);
    moved = hn::TableLookupBytes(moved, hn::BitCast(d, indices));
  }
  return moved;
}

// Starts loading the values of step k (when there is one).
template <class D>
HWY_INLINE void prefetchStep(D d, const StepSource& step, std::size_t k, std::size_t length) {
  if (k < length) hwy::Prefetch(step.from + step.source[k] * hn::Lanes(d));
}

// Carries values of one decoder's order into the other's (see StepSource): the vector
// stored at position j of step k is output(moved, j). Rows of eight lanes go several to a
// vector.
template <class D, class Output>
HWY_NOINLINE void permuteSteps(D d, Output output, const VectorWorkspace& work, int toDecoder,
                               std::size_t laneGroups, std::size_t L,
                               const std::int16_t* HWY_RESTRICT from,
                               std::int16_t* HWY_RESTRICT out) {
  const std::size_t N = hn::Lanes(d);
  for (std::size_t group = 0; group < laneGroups; ++group) {
    const std::size_t first = group * L * N;
    const StepSource step{from + first, work.sourceStep[toDecoder].get(),
                          work.lanePattern[toDecoder].get(), work.processingUnits > 1};
    std::size_t k = 0;
#if HWY_TARGET <= HWY_AVX2
    if constexpr (hn::MaxLanes(D()) == 8) {  // rows k..k+rows-1 in one vector
      const hn::CappedTag<std::int16_t, 32> wide;
      const hn::Repartition<std::uint8_t, decltype(wide)> bytes;
      const std::size_t rows = hn::Lanes(wide) / 8;
      for (; k + rows <= L; k += rows) {
        const auto row = [&](std::size_t r) {
          return hn::Load(d, step.from + step.source[k + r] * 8);
        };
        decltype(hn::Zero(wide)) moved;
        if constexpr (hn::MaxLanes(decltype(wide)()) == 32) {
          const hn::Half<decltype(wide)> dh;
          moved =
              hn::Combine(wide, hn::Combine(dh, row(3), row(2)), hn::Combine(dh, row(1), row(0)));
        } else {
          moved = hn::Combine(wide, row(1), row(0));
        }
        if (step.permuted) {
          moved = hn::TableLookupBytes(moved,
                                       hn::BitCast(wide, hn::LoadU(bytes, step.pattern + 16 * k)));
        }
        hn::Store(output(moved, first + k * 8), wide, out + first + k * 8);
      }
    }
#endif
    for (; k < L; ++k) {
      prefetchStep(d, step, k + kPrefetchDistance, L);
      hn::Store(output(movedStep(d, step, k), first + k * N), d, out + first + k * N);
    }
  }
}

// Eight vectors of eight 16-bit lanes transposed in place: vector t becomes lane t of every
// input (16-bit, 32-bit and 64-bit interleaves).
template <class D8, class V>
HWY_INLINE void transpose8(D8 d8, V (&r)[8]) {
  const hn::Repartition<std::int32_t, D8> d32;
  const hn::Repartition<std::int64_t, D8> d64;
  const auto t0 = hn::BitCast(d32, hn::InterleaveLower(d8, r[0], r[1]));
  const auto t1 = hn::BitCast(d32, hn::InterleaveUpper(d8, r[0], r[1]));
  const auto t2 = hn::BitCast(d32, hn::InterleaveLower(d8, r[2], r[3]));
  const auto t3 = hn::BitCast(d32, hn::InterleaveUpper(d8, r[2], r[3]));
  const auto t4 = hn::BitCast(d32, hn::InterleaveLower(d8, r[4], r[5]));
  const auto t5 = hn::BitCast(d32, hn::InterleaveUpper(d8, r[4], r[5]));
  const auto t6 = hn::BitCast(d32, hn::InterleaveLower(d8, r[6], r[7]));
  const auto t7 = hn::BitCast(d32, hn::InterleaveUpper(d8, r[6], r[7]));
  const auto u0 = hn::BitCast(d64, hn::InterleaveLower(d32, t0, t2));
  const auto u1 = hn::BitCast(d64, hn::InterleaveUpper(d32, t0, t2));
  const auto u2 = hn::BitCast(d64, hn::InterleaveLower(d32, t1, t3));
  const auto u3 = hn::BitCast(d64, hn::InterleaveUpper(d32, t1, t3));
  const auto u4 = hn::BitCast(d64, hn::InterleaveLower(d32, t4, t6));
  const auto u5 = hn::BitCast(d64, hn::InterleaveUpper(d32, t4, t6));
  const auto u6 = hn::BitCast(d64, hn::InterleaveLower(d32, t5, t7));
  const auto u7 = hn::BitCast(d64, hn::InterleaveUpper(d32, t5, t7));
  r[0] = hn::BitCast(d8, hn::InterleaveLower(d64, u0, u4));
  r[1] = hn::BitCast(d8, hn::InterleaveUpper(d64, u0, u4));
  r[2] = hn::BitCast(d8, hn::InterleaveLower(d64, u1, u5));
  r[3] = hn::BitCast(d8, hn::InterleaveUpper(d64, u1, u5));
  r[4] = hn::BitCast(d8, hn::InterleaveLower(d64, u2, u6));
  r[5] = hn::BitCast(d8, hn::InterleaveUpper(d64, u2, u6));
  r[6] = hn::BitCast(d8, hn::InterleaveLower(d64, u3, u7));
  r[7] = hn::BitCast(d8, hn::InterleaveUpper(d64, u3, u7));
}

// Eight received soft values from in, saturated to -128..127.
template <class D8>
HWY_INLINE auto loadSoftValues(D8 d8, const std::int32_t* in) {
  const hn::Repartition<std::int32_t, D8> d32;
  const auto wide = hn::ReorderDemote2To(d8, hn::LoadU(d32, in), hn::LoadU(d32, in + 4));
  return hn::Min(hn::Max(wide, hn::Set(d8, -128)), hn::Set(d8, 127));
}

// The values of a block's stream of width T, and zeros of that width for missing segments.
template <typename T>
const T* streamValues(const SoftStream& stream) {
  if constexpr (std::is_same_v<T, std::int8_t>) {
    return stream.narrow;
  } else {
    return stream.wide;
  }
}
template <typename T>
const T* zeroValues(const VectorWorkspace& work) {
  if constexpr (std::is_same_v<T, std::int8_t>) {
    return work.narrowZeros.get();
  } else {
    return work.zeros.get();
  }
}

// As many received soft values from in as d has lanes (eight per 128-bit block), in order:
// 8-bit values as they are, 32-bit ones saturated to -128..127.
template <class D>
HWY_INLINE auto loadSoftValuesWide(D d, const std::int8_t* in) {
  return hn::PromoteTo(d, hn::LoadU(hn::Rebind<std::int8_t, D>(), in));
}
template <class D>
HWY_INLINE auto loadSoftValuesWide(D d, const std::int32_t* in) {
  if constexpr (hn::MaxLanes(d) <= 8) {
    return loadSoftValues(d, in);
  } else {
    const hn::Half<D> dh;
    const hn::Rebind<std::int32_t, decltype(dh)> d32;
    const auto wide = hn::Combine(d, hn::DemoteTo(dh, hn::LoadU(d32, in + hn::Lanes(dh))),
                                  hn::DemoteTo(dh, hn::LoadU(d32, in)));
    return hn::Min(hn::Max(wide, hn::Set(d, -128)), hn::Set(d, 127));
  }
}

// f(j, block j of v) for each 128-bit block j of v.
template <class D, class V, class F>
HWY_INLINE void forBlocks(D d, V v, const F& f, std::size_t first = 0) {
  if constexpr (hn::MaxLanes(d) * sizeof(hn::TFromD<D>) <= 16) {
    f(first, v);
  } else {
    const hn::Half<D> dh;
    forBlocks(dh, hn::LowerHalf(dh, v), f, first);
    forBlocks(dh, hn::UpperHalf(dh, v), f, first + hn::MaxLanes(dh) * sizeof(hn::TFromD<D>) / 16);
  }
}

// The vector of d whose 128-bit block j is f(j).
template <class D, class F>
HWY_INLINE auto fromBlocks(D d, const F& f, std::size_t first = 0) {
  if constexpr (hn::MaxLanes(d) * sizeof(hn::TFromD<D>) <= 16) {
    return f(first);
  } else {
    const hn::Half<D> dh;
    const std::size_t half = hn::MaxLanes(dh) * sizeof(hn::TFromD<D>) / 16;
    return hn::Combine(d, fromBlocks(dh, f, first + half), fromBlocks(dh, f, first));
  }
}

// The tables of permuteSteps for the group's K, from the QPP permutation: Pi(w*L + k) is
// congruent to Pi(k) modulo L for every window w (Pi(x + L) - Pi(x) = L * (f1 + f2 * (2x + L))),
// so the interleaved step k of every window reads one natural step, and back.
void buildStepTables(VectorWorkspace& work, const QppRow& row) {
  const std::size_t K = row.K;
  const std::size_t P = work.processingUnits;
  const std::size_t L = K / P;
  std::uint16_t* pi = work.pi.get();
  std::uint16_t* inverse = work.piInverse.get();
  buildQppPermutation(row, pi);
  for (std::size_t i = 0; i < K; ++i) inverse[pi[i]] = static_cast<std::uint16_t>(i);
  const std::uint16_t* maps[2] = {inverse, pi};  // to decoder 0: natural <- interleaved
  for (int decoder = 0; decoder < 2; ++decoder) {
    const std::uint16_t* map = maps[decoder];
    for (std::size_t k = 0; k < L; ++k) {
      work.sourceStep[decoder].get()[k] = static_cast<std::uint16_t>(map[k] % L);
      std::uint8_t* pattern = work.lanePattern[decoder].get() + 16 * k;
      for (std::size_t lane = 0; lane < 8; ++lane) {
        const std::size_t w = lane % P;
        const std::size_t source = lane - w + map[w * L + k] / L;
        pattern[2 * lane] = static_cast<std::uint8_t>(2 * source);
        pattern[2 * lane + 1] = static_cast<std::uint8_t>(2 * source + 1);
      }
      // Rows of two lanes (two windows): rotated by 16 bits when lane 0 reads lane 1.
      work.laneSwap[decoder].get()[k] = static_cast<std::uint8_t>(P == 2 ? 8 * pattern[0] : 0);
    }
  }
  work.tablesK = K;
}

// The boundary metrics of a group's segments: [decoder][alpha, beta, new alpha, new beta]
// [segment], entry s of alpha holding segment s's alpha_0 and of beta segment s-1's beta_L,
// as the previous iteration reached them.
struct GroupBoundaries {
  StateMetrics* all;
  std::size_t segments;  // entries per array
  std::size_t S, P;
  const StateMetrics* tails;  // [block][decoder]
  StateMetrics start = knownStateZero();
  StateMetrics* array(int decoder, int which) const {
    return all + (4 * decoder + which) * segments;
  }
  const StateMetrics& alphaStart(int decoder, std::size_t s) const {
    return s % P == 0 ? start : array(decoder, 0)[s];
  }
  const StateMetrics& betaEnd(int decoder, std::size_t s) const {
    return s % P == P - 1 ? tails[2 * (s / P) + decoder] : array(decoder, 1)[s + 1];
  }
  void reached(int decoder, std::size_t s, const StateMetrics& alphaEnd,
               const StateMetrics& betaStart) const {
    array(decoder, 2)[s + 1] = alphaEnd;
    array(decoder, 3)[s] = betaStart;
  }
  // After a half-iteration: the reached metrics become those the next one starts from.
  void keep(int decoder) const {
    for (std::size_t s = 0; s < S; ++s) {
      if (s % P != 0) {
        array(decoder, 0)[s] = array(decoder, 2)[s];
        array(decoder, 1)[s] = array(decoder, 3)[s];
      }
    }
  }
};

// The tail metrics of every block of a group and boundaries that start equiprobable.
inline GroupBoundaries startBoundaries(VectorWorkspace& work, const CodeBlock* const* blocks,
                                       std::size_t count) {
  for (std::size_t b = 0; b < count; ++b) {
    StateMetrics betas[2];
    tailBetas(*blocks[b], betas);
    work.tails[2 * b] = betas[0];
    work.tails[2 * b + 1] = betas[1];
  }
  const GroupBoundaries ends{work.boundaries.get(), work.maxSegments, count * work.processingUnits,
                             work.processingUnits, work.tails.get()};
  std::fill_n(ends.all, 8 * ends.segments, StateMetrics{});
  return ends;
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace corvane
HWY_AFTER_NAMESPACE();

#endif  // CORVANE_VECTOREXCHANGE_INL_H_
