// The segments-across-lanes layout of the vectorised decoder (see VectorDecoder.h): one
// window per 16-bit lane, each state metric in a register of its own. decodeLaneGroup runs
// one half-iteration of one lane group; decodeGroupWith decodes a whole group of blocks
// through it or through the paired recursions (VectorPairedLaneGroup-inl.h), moving the
// soft values into the lanes and the decisions out. Included once per target by
// VectorDecoder.cpp.
#if defined(CORVANE_VECTORLANEGROUP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CORVANE_VECTORLANEGROUP_INL_H_
#undef CORVANE_VECTORLANEGROUP_INL_H_
#else
#define CORVANE_VECTORLANEGROUP_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>

#include "VectorDecoder.h"

HWY_BEFORE_NAMESPACE();
namespace corvane {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// One lane group of one half-iteration, lanes = segments: the forward recursion from the
// alpha metrics in states[0..7] (one row of lanes per state) over `length` steps, storing
// the alpha of every step, then the backward recursion from the relabelled beta metrics in
// states[8..15] with the raw extrinsic value of every step. Leaves the reached alpha and
// (relabelled) beta in states. (Storing every second alpha and making the others again in
// the backward recursion keeps the store in the cache, but measured slower for every
// window length: the extra steps cost more than the cache misses.) The forward recursion
// also makes each step's Lu, systematic + the a priori value of the other decoder's raw
// extrinsic value (the exchange of permuteSteps), and stores it in lu; the backward
// recursion then overwrites those extrinsic values with its own, or with the a posteriori
// values Lu + extrinsic when aPosteriori (the last half-iteration).
template <class D, class Combine>
HWY_NOINLINE void decodeLaneGroup(
    D d, const Combine& combine, const StepSource exchange, const APriori aPriori,
    const std::int16_t* HWY_RESTRICT systematic, std::int16_t* HWY_RESTRICT lu,
    const std::int16_t* HWY_RESTRICT lp, std::size_t length, std::int16_t* HWY_RESTRICT alphaStore,
    std::int16_t* HWY_RESTRICT states, std::int16_t* HWY_RESTRICT extrinsic, bool aPosteriori) {
  using V = decltype(hn::Zero(d));
  const std::size_t N = hn::Lanes(d);
  const V zero = hn::Zero(d);
  V a[kStates], r[kStates];
  forStates1To7([&](int m) { a[m] = hn::Load(d, states + m * N); });
  // Each step's Lu is made one step ahead, so that the recursion does not wait for it.
  const LuOf luFrom{aPriori, systematic};
  const auto luOf = [&](std::size_t k) {
    const V g = luFrom(movedStep(d, exchange, k), k * N);
    hn::Store(g, d, lu + k * N);
    return g;
  };
  V g = luOf(0);
  for (std::size_t k = 0; k < length; ++k) {
    prefetchStep(d, exchange, k + kPrefetchDistance, length);
    std::int16_t* store = alphaStore + k * 7 * N;
    forStates1To7([&](int m) { hn::Store(a[m], d, store + (m - 1) * N); });
    const V next = k + 1 < length ? luOf(k + 1) : g;
    trellisStep(combine, a, zero, g, hn::Load(d, lp + k * N));
    g = next;
  }
  forStates1To7([&](int m) { hn::Store(a[m], d, states + m * N); });
  forStates1To7([&](int m) { r[m] = hn::Load(d, states + (8 + m) * N); });
  r[0] = zero;
  for (std::size_t k = length; k-- > 0;) {
    const std::int16_t* alpha = alphaStore + k * 7 * N;
    const V g = hn::Load(d, lu + k * N);
    const V p = hn::Load(d, lp + k * N);
    const auto alphaOf = [&](int m) { return hn::Load(d, alpha + (m - 1) * N); };
    const auto betaOf = [&](int m) { return r[m]; };
    const V e = extrinsicOf(combine, alphaOf, betaOf, p);
    hn::Store(aPosteriori ? hn::Add(g, e) : e, d, extrinsic + k * N);
    trellisStepFrom(combine, r, p, g);
    if (k % kNormalisationPeriod == 0) normalise(r, zero);
  }
  normalise(r, zero);
  forStates1To7([&](int m) { hn::Store(r[m], d, states + (8 + m) * N); });
}

// Block b's window w is segment s = b*P + w, in lane s % N of lane group s / N (a lane
// group holds N / P whole blocks); lanes without a segment hold zeros. Values move between
// the blocks' arrays and the lanes eight segments by eight steps at a time, transposed in
// registers (missing segments read zeros and write to a sink), and the last steps one by
// one.
//
// Into the lanes of S segments of L steps, lane groups N wide: d0, d1, d2 of every block,
// saturated to -128..127, into arrays[0..2]; every lane is written, zeros in the lanes
// without a segment. T is the width of the blocks' soft values.
template <typename T>
void softValuesIntoLanes(const VectorWorkspace& work, const CodeBlock* const* blocks, std::size_t S,
                         std::size_t N, std::size_t L, std::int16_t* const (&arrays)[3]) {
  const std::size_t P = work.processingUnits;
  const hn::CappedTag<std::int16_t, 8> d8;
  using V8 = decltype(hn::Zero(d8));
  const hn::ScalableTag<std::int16_t> dw;
  using VW = decltype(hn::Zero(dw));
  const std::size_t fullRows = L - L % 8;
  const std::size_t allLanes = (S + N - 1) / N * N;
  for (std::size_t first = 0; first < allLanes; first += 8) {
    const std::size_t lanes = first < S ? std::min<std::size_t>(8, S - first) : 0;
    for (int stream = 0; stream < 3; ++stream) {
      const T* source[8];
      for (std::size_t s = 0; s < 8; ++s) {
        const CodeBlock& block = *blocks[std::min(first + s, S - 1) / P];
        const SoftStream* streams[3] = {&block.d0, &block.d1, &block.d2};
        source[s] = s < lanes ? streamValues<T>(*streams[stream]) + (first + s) % P * L
                              : zeroValues<T>(work);
      }
      std::int16_t* out = arrays[stream] + first / N * L * N + first % N;
      // Whole vectors first: block j of row s holds steps k + 8j.. of segment s, and after
      // the blockwise transposition block j of row t holds step k + 8j + t of the eight.
      std::size_t k = 0;
      for (; k + hn::Lanes(dw) <= fullRows; k += hn::Lanes(dw)) {
        VW r[8];
        forEight([&](int s) { r[s] = loadSoftValuesWide(dw, source[s] + k); });
        transpose8(dw, r);
        forEight([&](int t) {
          forBlocks(dw, r[t], [&](std::size_t j, auto block) {
            hn::StoreU(block, d8, out + (k + 8 * j + t) * N);
          });
        });
      }
      for (; k < fullRows; k += 8) {
        V8 r[8];
        forEight([&](int s) { r[s] = loadSoftValuesWide(d8, source[s] + k); });
        transpose8(d8, r);
        forEight([&](int t) { hn::StoreU(r[t], d8, out + (k + t) * N); });
      }
      for (; k < L; ++k) {
        for (std::size_t s = 0; s < 8; ++s) out[k * N + s] = softValue(source[s][k]);
      }
    }
  }
}

// Out of the lanes: the decisions in natural order (lu) into the blocks' bits.
inline void decisionsOutOfLanes(const VectorWorkspace& work, const CodeBlock* const* blocks,
                                std::size_t S, std::size_t N, std::size_t L,
                                const std::int16_t* lu) {
  const std::size_t P = work.processingUnits;
  const hn::CappedTag<std::int16_t, 8> d8;
  using V8 = decltype(hn::Zero(d8));
  const std::size_t fullRows = L - L % 8;
  const hn::Rebind<std::uint8_t, decltype(d8)> bytes8;
  const hn::ScalableTag<std::int16_t> dw;
  using VW = decltype(hn::Zero(dw));
  const hn::Rebind<std::uint8_t, decltype(dw)> bytesW;
  for (std::size_t first = 0; first < S; first += 8) {
    const std::size_t lanes = std::min<std::size_t>(8, S - first);
    std::uint8_t* target[8];
    for (std::size_t s = 0; s < 8; ++s) {
      target[s] = s < lanes ? blocks[(first + s) / P]->bits + (first + s) % P * L : work.sink.get();
    }
    const std::int16_t* in = lu + first / N * L * N + first % N;
    // Whole vectors first: block j of row t gathers step k + 8j + t of the eight segments,
    // and after the blockwise transposition row s holds steps k.. of segment s in order.
    std::size_t k = 0;
    for (; k + hn::Lanes(dw) <= fullRows; k += hn::Lanes(dw)) {
      VW r[8];
      forEight([&](int t) {
        r[t] =
            fromBlocks(dw, [&](std::size_t j) { return hn::LoadU(d8, in + (k + 8 * j + t) * N); });
      });
      transpose8(dw, r);
      forEight([&](int s) { hn::StoreU(hn::DemoteTo(bytesW, r[s]), bytesW, target[s] + k); });
    }
    for (; k < fullRows; k += 8) {
      V8 r[8];
      forEight([&](int t) { r[t] = hn::LoadU(d8, in + (k + t) * N); });
      transpose8(d8, r);
      forEight([&](int s) { hn::StoreU(hn::DemoteTo(bytes8, r[s]), bytes8, target[s] + k); });
    }
    for (std::size_t k = fullRows; k < L; ++k) {
      for (std::size_t s = 0; s < lanes; ++s) {
        target[s][k] = static_cast<std::uint8_t>(in[k * N + s]);
      }
    }
  }
}

// The metrics lane group `group` starts from, one row of N lanes per state: alpha in rows
// 0..7, relabelled beta in rows 8..15, zeros in lanes without a segment.
inline void startLaneStates(const GroupBoundaries& ends, int decoder, std::size_t group,
                            std::size_t N, std::int16_t* states) {
  const std::size_t S = ends.S;
  for (std::size_t lane = 0; lane < N; ++lane) {
    const std::size_t s = group * N + lane;
    const StateMetrics zero{};
    const StateMetrics& a = s < S ? ends.alphaStart(decoder, s) : zero;
    const StateMetrics& bt = s < S ? ends.betaEnd(decoder, s) : zero;
    for (int m = 0; m < kStates; ++m) {
      states[m * N + lane] = a.m[m];
      states[(8 + m) * N + lane] = bt.m[kSigma[m]];
    }
  }
}

// The metrics lane group `group` reached, handed to ends.
inline void reachedLaneStates(const GroupBoundaries& ends, int decoder, std::size_t group,
                              std::size_t N, const std::int16_t* states) {
  const std::size_t S = ends.S;
  for (std::size_t lane = 0; lane < N && group * N + lane < S; ++lane) {
    StateMetrics alphaEnd, betaStart;
    for (int m = 0; m < kStates; ++m) {
      alphaEnd.m[m] = states[m * N + lane];
      betaStart.m[kSigma[m]] = states[(8 + m) * N + lane];
    }
    ends.reached(decoder, group * N + lane, alphaEnd, betaStart);
  }
}

// Decodes a group in lane groups of d's width; a group that fills at most half of dPaired's
// lanes runs the paired recursions in dPaired's registers.
template <class D, class DPaired>
void decodeGroupWith(D d, DPaired dPaired, VectorWorkspace& work, const CodeBlock* const* blocks,
                     std::size_t count) {
  const std::size_t K = blocks[0]->row->K;
  const std::size_t P = work.processingUnits;
  const std::size_t N = hn::Lanes(d);
  const std::size_t S = count * P;
  const std::size_t laneGroups = (S + N - 1) / N;
  const std::size_t L = K / P;
  const std::size_t positions = laneGroups * L * N;
  const std::uint32_t iterations = blocks[0]->iterations;
  // The paired recursions store both metrics of every step: only while that fits 1 MiB.
  const bool paired = laneGroups == 1 && hn::Lanes(dPaired) == 2 * N &&
                      7 * 2 * N * L * sizeof(std::int16_t) <= (std::size_t{1} << 20);
  if (work.tablesK != K) buildStepTables(work, *blocks[0]->row);

  std::int16_t* sys[2] = {work.systematic[0].get(), work.systematic[1].get()};
  std::int16_t* par[2] = {work.parity[0].get(), work.parity[1].get()};
  std::int16_t* lu = work.lu.get();
  std::int16_t* extrinsic = work.extrinsic.get();
  // The layout of softValuesIntoLanes.
  // The lane-per-window recursions make each step's Lu in the forward recursion (see
  // decodeLaneGroup), the first time from zero extrinsic values (every step reads one zero
  // row); the paired ones start from the systematic values (zero a priori values) and make
  // the others in a pass of their own (permuteSteps).
  if (blocks[0]->d0.narrow != nullptr) {
    softValuesIntoLanes<std::int8_t>(work, blocks, S, N, L, {sys[0], par[0], par[1]});
  } else {
    softValuesIntoLanes<std::int32_t>(work, blocks, S, N, L, {sys[0], par[0], par[1]});
  }
  permuteSteps(d, Unchanged(), work, 1, laneGroups, L, sys[0], sys[1]);
  if (paired) std::copy_n(sys[0], positions, lu);
  const GroupBoundaries ends = startBoundaries(work, blocks, count);

  const APriori aPriori(work);
  // The lane-per-window recursions of 64-bit builds leave the a posteriori values of the
  // last half-iteration themselves.
  const bool fusedAPosteriori = !paired && !HWY_ARCH_X86_32;
  const auto halfIteration = [&](const auto& combine, int decoder, bool first, bool last) {
    std::int16_t* states = work.laneStates.get();
    for (std::size_t group = 0; group < laneGroups; ++group) {
      startLaneStates(ends, decoder, group, N, states);
      const std::size_t begin = group * L * N;
      if (paired) {
        decodeLaneGroupPaired(dPaired, combine, lu, par[decoder], L, work.alpha.get(), states,
                              extrinsic);
      } else {
        const StepSource exchange =
            first ? StepSource{work.zeroRow.get(), work.zeroSteps.get(), nullptr, false}
                  : StepSource{extrinsic + begin, work.sourceStep[decoder].get(),
                               work.lanePattern[decoder].get(), P > 1};
#if HWY_ARCH_X86_32  // eight vector registers: the metrics stay in memory rows
        decodeLaneGroupInMemory(d, combine, exchange, aPriori, sys[decoder] + begin, lu + begin,
                                par[decoder] + begin, L, work.alpha.get(), states,
                                extrinsic + begin);
#else
        decodeLaneGroup(d, combine, exchange, aPriori, sys[decoder] + begin, lu + begin,
                        par[decoder] + begin, L, work.alpha.get(), states, extrinsic + begin,
                        last && fusedAPosteriori);
#endif
      }
      reachedLaneStates(ends, decoder, group, N, states);
    }
    ends.keep(decoder);
  };
  const auto toDecoder = [&](int decoder) {
    if (paired)
      permuteSteps(d, LuOf{aPriori, sys[decoder]}, work, decoder, laneGroups, L, extrinsic, lu);
  };
  const auto iterate = [&](const auto& combine) {
    for (std::uint32_t iteration = 0; iteration < iterations; ++iteration) {
      const bool last = iteration + 1 == iterations;
      halfIteration(combine, 0, iteration == 0, false);
      toDecoder(1);
      halfIteration(combine, 1, false, last);
      if (!last) toDecoder(0);
    }
  };
  if (work.algorithm == Algorithm::LogMap) {
    iterate(LogMapCombine{&work});
  } else {
    iterate(MaxCombine{});
  }
  // A posteriori value = systematic + a priori + unscaled extrinsic; the decisions go into
  // natural order in lu, then out of the lanes.
  if (!fusedAPosteriori) {
    for (std::size_t j = 0; j < positions; j += N) {
      hn::Store(hn::Add(hn::Load(d, lu + j), hn::Load(d, extrinsic + j)), d, extrinsic + j);
    }
  }
  permuteSteps(d, Decision(), work, 0, laneGroups, L, extrinsic, lu);
  decisionsOutOfLanes(work, blocks, S, N, L, lu);
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace corvane
HWY_AFTER_NAMESPACE();

#endif  // CORVANE_VECTORLANEGROUP_INL_H_
