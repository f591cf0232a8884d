// decodeLaneGroup for processors with few vector registers: 32-bit x86 code has eight, of
// every width, against the fifteen values (seven metrics, Lu, Lp, their sum, the next Lu and
// temporaries) a step of decodeLaneGroup keeps live, so the compiler moves metrics between
// the registers and the stack on every step. Here the metrics of each step stay in memory
// rows of N lanes: a step reads the metrics it starts from as operands where they are used
// and writes the metrics it reaches to the next row, so that besides Lu, Lp and their sum
// only a few temporaries are live. The stored forward metrics are those rows themselves.
// The same arithmetic in the same order as decodeLaneGroup: the same bits. Included once
// per target by VectorDecoder.cpp.
#if defined(CORVANE_VECTORLANEGROUPINMEMORY_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CORVANE_VECTORLANEGROUPINMEMORY_INL_H_
#undef CORVANE_VECTORLANEGROUPINMEMORY_INL_H_
#else
#define CORVANE_VECTORLANEGROUPINMEMORY_INL_H_
#endif

#include <hwy/highway.h>

#include <type_traits>
#include <utility>

#include "VectorDecoder.h"

HWY_BEFORE_NAMESPACE();
namespace corvane {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// One step from the metrics in row `from` (states 0..7 at from + i * N, or states 1..7 at
// from + (i - 1) * N with state 0's 0 when relative) to row `to` in the same layout, state
// 0's subtracted from the others when `relative` or `normalise`.
template <bool relative, bool normalise, class D, class Combine>
HWY_INLINE void stepInMemory(D d, const Combine& combine, const std::int16_t* from,
                             std::int16_t* to, decltype(hn::Zero(d)) g, decltype(hn::Zero(d)) p) {
  using V = decltype(hn::Zero(d));
  const std::size_t N = hn::Lanes(d);
  const int first = relative ? 1 : 0;
  // Each metric is loaded into a register once and meets both its branches there (see
  // extrinsicAndStepMax: the empty asm keeps the compiler from reading it twice as an operand).
  const auto in = [&](int i) {
    if (relative && i == 0) return hn::Zero(d);
    V v = hn::Load(d, from + (i - first) * N);
    asm("" : "+v"(v.raw));
    return v;
  };
  if constexpr (!relative && !normalise) {
    stepMetrics(
        combine, in, [&](int i, V n) { hn::Store(n, d, to + i * N); }, g, p);
    return;
  }
  V n0 = hn::Zero(d);
  stepMetrics(
      combine, in,
      [&](int i, V n) {
        if (i == 0) {
          n0 = n;
          if (!relative) hn::Store(hn::Zero(d), d, to);
        } else {
          hn::Store(hn::Sub(n, n0), d, to + (i - first) * N);
        }
      },
      g, p);
}

// Max-log-MAP: the raw extrinsic value of backward step k (extrinsicOf) and the step itself
// (stepInMemory from r to next, relabelled: Lu = Lp of the step, Lp = its Lu), butterfly by
// butterfly, so that each beta is read twice rather than four times: the maxima of the
// extrinsic value may be taken in any order, and every butterfly (r(2j), r(2j+1)) meets the
// same two alphas in them.
template <bool normalise, class D>
HWY_INLINE decltype(hn::Zero(D())) extrinsicAndStepMax(D d, const std::int16_t* alpha,
                                                       const std::int16_t* r, std::int16_t* next,
                                                       decltype(hn::Zero(D())) u,
                                                       decltype(hn::Zero(D())) q) {
  using V = decltype(hn::Zero(d));
  const std::size_t N = hn::Lanes(d);
  // Each alpha is loaded into a register once and meets both its betas there before the
  // next is loaded: the empty asm hides that the value is a copy of memory, which the
  // compiler would otherwise read twice as an operand (loads are what a step here waits for
  // most: in 32-bit code the betas, Lu and Lp are read from memory too).
  const auto a = [&](int m) {
    V v = hn::Load(d, alpha + (m - 1) * N);
    asm("" : "+v"(v.raw));
    return v;
  };
  const auto beta = [&](int m) { return hn::Load(d, r + m * N); };
  const V both = hn::Add(u, q);
  V n0;
  // Butterflies (0, 1) and (6, 7): the u = 0, p = 0 and u = 1, p = 1 sums.
  V zero0, one1;
  {
    const V r0 = beta(0), r1 = beta(1);
    const V a1 = a(1);
    zero0 = hn::Max(r0, hn::Add(a1, r1));
    one1 = hn::Max(r1, hn::Add(a1, r0));
    n0 = hn::Max(r0, hn::Add(r1, both));
    const V n4 = hn::Max(hn::Add(r0, both), r1);
    hn::Store(normalise ? hn::Zero(d) : n0, d, next);
    hn::Store(normalise ? hn::Sub(n4, n0) : n4, d, next + 4 * N);
  }
  const auto out = [&](int i, V n) { hn::Store(normalise ? hn::Sub(n, n0) : n, d, next + i * N); };
  {
    const V r6 = beta(6), r7 = beta(7);
    const V a6 = a(6);
    const V s67 = hn::Add(a6, r7), s66 = hn::Add(a6, r6);
    const V a7 = a(7);
    zero0 = hn::Max(zero0, hn::Max(s67, hn::Add(a7, r6)));
    one1 = hn::Max(one1, hn::Max(s66, hn::Add(a7, r7)));
    out(3, hn::Max(hn::Add(r6, both), r7));
    out(7, hn::Max(r6, hn::Add(r7, both)));
  }
  const V oneSide = hn::Add(one1, q);
  // Butterflies (4, 5) and (2, 3): the u = 1, p = 0 and u = 0, p = 1 sums.
  V one0, zero1;
  {
    const V r4 = beta(4), r5 = beta(5);
    const V a2 = a(2);
    const V s24 = hn::Add(a2, r4), s25 = hn::Add(a2, r5);
    const V a3 = a(3);
    one0 = hn::Max(s24, hn::Add(a3, r5));
    zero1 = hn::Max(s25, hn::Add(a3, r4));
    out(2, hn::Max(hn::Add(r4, u), hn::Add(r5, q)));
    out(6, hn::Max(hn::Add(r4, q), hn::Add(r5, u)));
  }
  {
    const V r2 = beta(2), r3 = beta(3);
    const V a4 = a(4);
    const V s43 = hn::Add(a4, r3), s42 = hn::Add(a4, r2);
    const V a5 = a(5);
    one0 = hn::Max(one0, hn::Max(s43, hn::Add(a5, r2)));
    zero1 = hn::Max(zero1, hn::Max(s42, hn::Add(a5, r3)));
    out(1, hn::Max(hn::Add(r2, q), hn::Add(r3, u)));
    out(5, hn::Max(hn::Add(r2, u), hn::Add(r3, q)));
  }
  return hn::Sub(hn::Max(one0, oneSide), hn::Max(zero0, hn::Add(zero1, q)));
}

// As decodeLaneGroup (same arguments, same results): the rows the recursion writes are the
// stored alphas.
template <class D, class Combine>
HWY_NOINLINE void decodeLaneGroupInMemory(
    D d, const Combine& combine, const StepSource exchange, const APriori aPriori,
    const std::int16_t* HWY_RESTRICT systematic, std::int16_t* HWY_RESTRICT lu,
    const std::int16_t* HWY_RESTRICT lp, std::size_t length, std::int16_t* HWY_RESTRICT alphaStore,
    std::int16_t* HWY_RESTRICT states, std::int16_t* HWY_RESTRICT extrinsic) {
  using V = decltype(hn::Zero(d));
  const std::size_t N = hn::Lanes(d);
  const auto copyRows = [&](const std::int16_t* from, std::int16_t* to) {
    for (std::size_t j = 0; j < 7 * N; j += N) hn::Store(hn::Load(d, from + j), d, to + j);
  };
  // Row k of the store: alpha before step k, seven rows of N lanes; the reached alpha
  // after the last step.
  HWY_ALIGN std::int16_t reached[7 * 32];
  copyRows(states + N, alphaStore);
  const LuOf luFrom{aPriori, systematic};
  for (std::size_t k = 0; k < length; ++k) {
    prefetchStep(d, exchange, k + kPrefetchDistance, length);
    const V g = luFrom(movedStep(d, exchange, k), k * N);
    hn::Store(g, d, lu + k * N);
    std::int16_t* from = alphaStore + k * 7 * N;
    stepInMemory<true, false>(d, combine, from, k + 1 < length ? from + 7 * N : reached, g,
                              hn::Load(d, lp + k * N));
  }
  copyRows(reached, states + N);

  // Relabelled beta in rows of eight, two taking turns.
  HWY_ALIGN std::int16_t betaRows[2][8 * 32];
  std::int16_t* r = betaRows[0];
  std::int16_t* next = betaRows[1];
  hn::Store(hn::Zero(d), d, r);
  copyRows(states + 9 * N, r + N);
  for (std::size_t k = length; k-- > 0;) {
    const std::int16_t* alpha = alphaStore + k * 7 * N;
    const V p = hn::Load(d, lp + k * N);
    const V u = hn::Load(d, lu + k * N);
    const auto step = [&](auto normalise) {
      if constexpr (std::is_same_v<Combine, MaxCombine>) {
        hn::Store(extrinsicAndStepMax<normalise()>(d, alpha, r, next, u, p), d, extrinsic + k * N);
      } else {
        const V e = extrinsicOf(
            combine, [&](int m) { return hn::Load(d, alpha + (m - 1) * N); },
            [&](int m) { return hn::Load(d, r + m * N); }, p);
        hn::Store(e, d, extrinsic + k * N);
        stepInMemory<false, normalise()>(d, combine, r, next, p, u);
      }
    };
    if (k % kNormalisationPeriod == 0) {
      step(std::true_type());
    } else {
      step(std::false_type());
    }
    std::swap(r, next);
  }
  forStates1To7([&](int m) {
    hn::Store(hn::Sub(hn::Load(d, r + m * N), hn::Load(d, r)), d, states + (8 + m) * N);
  });
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace corvane
HWY_AFTER_NAMESPACE();

#endif  // CORVANE_VECTORLANEGROUPINMEMORY_INL_H_
