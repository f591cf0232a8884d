// The trellis arithmetic every layout of the vectorised decoder shares (see VectorDecoder.h):
// the combines (max for max-log-MAP, max* with the log-MAP correction looked up in byte
// tables or counted against thresholds), one step of the forward or the relabelled backward
// recursion on eight state registers, the extrinsic value of a step and the a priori value
// made of it. Included once per target by VectorDecoder.cpp.
#if defined(CORVANE_VECTORTRELLIS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CORVANE_VECTORTRELLIS_INL_H_
#undef CORVANE_VECTORTRELLIS_INL_H_
#else
#define CORVANE_VECTORTRELLIS_INL_H_
#endif

#include <hwy/highway.h>

#include <type_traits>

#include "VectorDecoder.h"

HWY_BEFORE_NAMESPACE();
namespace corvane {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// max for max-log-MAP; pair() combines two pairs of operands.
struct MaxCombine {
  template <class V>
  HWY_INLINE void pair(V a0, V b0, V a1, V b1, V& out0, V& out1) const {
    out0 = hn::Max(a0, b0);
    out1 = hn::Max(a1, b1);
  }
  template <class V>
  HWY_INLINE V one(V a, V b) const {
    return hn::Max(a, b);
  }
};

// max* for log-MAP: max(a, b) plus the correction of |a - b|. The differences of two
// combinations are saturated to bytes and looked up 15 entries at a time in 16-byte tables
// (byte shuffles): chunk c adds f(15c + min(x, 15)) - f(15c + 15), x = (d - 15c) floored at
// 0, and the chunks' sum telescopes to f(d) once the last chunk reaches the table's final 0.
// A table longer than 256 entries (more than 54 steps per unit) counts the thresholds above
// the difference instead (the table falls monotonically, so this is its entry).
struct LogMapCombine {
  const VectorWorkspace* work;
#if HWY_TARGET <= HWY_AVX3
  // AVX-512: the correction of 32 16-bit differences through 16-bit tables of 63 entries
  // each, looked up in two registers at once (VPERMT2W), in chunks that telescope like the
  // byte tables': chunk c adds f(63c + min(x, 63)) - f(63c + 63), x = (d - 63c) floored at
  // 0.
  HWY_INLINE hn::Vec512<std::int16_t> wordCorrection(hn::Vec512<std::int16_t> difference) const {
    const hn::Full512<std::int16_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    constexpr std::uint16_t kSpan = 63;
    const auto x = hn::BitCast(du, difference);
    auto correction = hn::Zero(d);
    for (int c = 0; c < work->wordChunks; ++c) {
      const auto from = c == 0 ? x : hn::SaturatedSub(x, hn::Set(du, kSpan * c));
      const auto index = hn::BitCast(d, hn::Min(from, hn::Set(du, kSpan)));
      const auto low = hn::LoadU(d, work->wordTable + 64 * c);
      const auto high = hn::LoadU(d, work->wordTable + 64 * c + 32);
      correction =
          hn::Add(correction,
                  decltype(correction){_mm512_permutex2var_epi16(low.raw, index.raw, high.raw)});
    }
    return correction;
  }
#endif
  template <class V>
  HWY_INLINE V thresholdsAbove(V difference) const {
    const hn::DFromV<V> d;
    V above = hn::Zero(d);  // each true mask is -1
    for (int v = 0; v < work->thresholdCount; ++v) {
      above =
          hn::Sub(above, hn::VecFromMask(d, hn::Lt(difference, hn::Set(d, work->threshold[v]))));
    }
    return above;
  }
  template <class V>
  HWY_INLINE void pair(V a0, V b0, V a1, V b1, V& out0, V& out1) const {
    const hn::DFromV<V> d;
    const V larger0 = hn::Max(a0, b0);
    const V larger1 = hn::Max(a1, b1);
    const V difference0 = hn::SaturatedSub(larger0, hn::Min(a0, b0));
    const V difference1 = hn::SaturatedSub(larger1, hn::Min(a1, b1));
    if (work->chunkCount == 0) {
      out0 = hn::Add(larger0, thresholdsAbove(difference0));
      out1 = hn::Add(larger1, thresholdsAbove(difference1));
      return;
    }
#if HWY_TARGET <= HWY_AVX3
    if constexpr (hn::MaxLanes(d) == 32) {
      out0 = hn::Add(larger0, wordCorrection(difference0));
      out1 = hn::Add(larger1, wordCorrection(difference1));
      return;
    } else if constexpr (hn::MaxLanes(d) == 16) {  // both pairs in one register
      const hn::Twice<decltype(d)> d2;
      const auto correction = wordCorrection(hn::Combine(d2, difference1, difference0));
      out0 = hn::Add(larger0, hn::LowerHalf(d, correction));
      out1 = hn::Add(larger1, hn::UpperHalf(d, correction));
      return;
    }
#endif
    const hn::Repartition<std::uint8_t, decltype(d)> bytes;
    const hn::Rebind<std::uint8_t, decltype(d)> halfBytes;
    const auto packed = hn::Combine(bytes, hn::DemoteTo(halfBytes, difference1),
                                    hn::DemoteTo(halfBytes, difference0));
    const auto fifteen = hn::Set(bytes, std::uint8_t{15});
    auto correction = hn::Zero(bytes);
    for (int c = 0; c < work->chunkCount; ++c) {
      const auto x = hn::SaturatedSub(packed, hn::Set(bytes, static_cast<std::uint8_t>(15 * c)));
      const auto table = hn::LoadDup128(bytes, work->chunkTable + 16 * c);
      correction = hn::Add(correction, hn::TableLookupBytes(table, hn::Min(x, fifteen)));
    }
    out0 = hn::Add(larger0, hn::BitCast(d, hn::PromoteTo(hn::Rebind<std::uint16_t, decltype(d)>(),
                                                         hn::LowerHalf(halfBytes, correction))));
    out1 = hn::Add(larger1, hn::BitCast(d, hn::PromoteTo(hn::Rebind<std::uint16_t, decltype(d)>(),
                                                         hn::UpperHalf(halfBytes, correction))));
  }
  template <class V>
  HWY_INLINE V one(V a, V b) const {
    V out, unused;
    pair(a, b, a, b, out, unused);
    return out;
  }
};

// The backward recursion runs in the forward recursion's form on relabelled states:
// register i holds beta of state sigma(i), sigma reversing the three state bits. Then
// beta_k's butterflies (0, 1) <- (0, 4), (2, 3) <- (1, 5), (4, 5) <- (2, 6), (6, 7) <- (3, 7)
// become the forward butterflies 0 <- (0, 1), 2 <- (4, 5), 1 <- (2, 3), 3 <- (6, 7) with the
// branch metrics Lu and Lp exchanged, and state 0 stays register 0.
constexpr int kSigma[kStates] = {0, 4, 2, 6, 1, 5, 3, 7};

// f(1), ..., f(7) written out, so that arrays of state registers indexed by the argument stay
// in registers (a loop over them would keep them in memory).
template <class F>
HWY_INLINE void forStates1To7(const F& f) {
  f(1);
  f(2);
  f(3);
  f(4);
  f(5);
  f(6);
  f(7);
}

// f(0), ..., f(7), the same way.
template <class F>
HWY_INLINE void forEight(const F& f) {
  f(0);
  forStates1To7(f);
}

// The eight new metrics of one step of the forward recursion (forwardStep) from the metrics
// m(0..7), with Lu = g and Lp = p (of the backward recursion on relabelled metrics with Lu = p
// and Lp = g), handed to out(i, n_i) butterfly by butterfly, state 0's first.
template <class Combine, class In, class Out, class V>
HWY_INLINE void stepMetrics(const Combine& combine, const In& m, const Out& out, V g, V p) {
  const V both = hn::Add(g, p);
  V n0, n1, n2, n3, n4, n5, n6, n7;
  combine.pair(m(0), hn::Add(m(1), both), hn::Add(m(0), both), m(1), n0, n4);
  out(0, n0);
  out(4, n4);
  combine.pair(hn::Add(m(2), g), hn::Add(m(3), p), hn::Add(m(2), p), hn::Add(m(3), g), n1, n5);
  out(1, n1);
  out(5, n5);
  combine.pair(hn::Add(m(4), p), hn::Add(m(5), g), hn::Add(m(4), g), hn::Add(m(5), p), n2, n6);
  out(2, n2);
  out(6, n6);
  combine.pair(hn::Add(m(6), both), m(7), m(6), hn::Add(m(7), both), n3, n7);
  out(3, n3);
  out(7, n7);
}

// One step on the metrics of states 1..7 in m[1..7] (state 0's is 0 before and after: every
// metric is kept relative to it).
template <class Combine, class V>
HWY_INLINE void trellisStep(const Combine& combine, V (&m)[kStates], V zero, V g, V p) {
  V n[kStates];
  stepMetrics(
      combine, [&](int i) { return i == 0 ? zero : m[i]; }, [&](int i, V v) { n[i] = v; }, g, p);
  forStates1To7([&](int i) { m[i] = hn::Sub(n[i], n[0]); });
}

// The same step from metrics not normalised (m[0] too), without normalising.
template <class Combine, class V>
HWY_INLINE void trellisStepFrom(const Combine& combine, V (&m)[kStates], V g, V p) {
  V n[kStates];
  stepMetrics(
      combine, [&](int i) { return m[i]; }, [&](int i, V v) { n[i] = v; }, g, p);
  forEight([&](int i) { m[i] = n[i]; });
}

// Subtracts the metric of state 0 from all eight.
template <class V>
HWY_INLINE void normalise(V (&m)[kStates], V zero) {
  forStates1To7([&](int i) { m[i] = hn::Sub(m[i], m[0]); });
  m[0] = zero;
}

// extrinsicStep from alpha_k (alpha(i) for i = 1..7, alpha_0 = 0) and relabelled beta_k+1
// (r(0..7)), one group of equal u after the other (combine4 within each group of
// equal (u, p), then the two parity groups), so that few values are live at once. Each
// metric is asked for where it is used, so that metrics kept in memory are read there.
template <class Combine, class Alpha, class Beta, class V>
HWY_INLINE V extrinsicOf(const Combine& combine, const Alpha& alpha, const Beta& r, V p) {
  if constexpr (std::is_same_v<Combine, MaxCombine>) {
    // Max-log-MAP: the maxima may be taken in any order, so each alpha goes into the
    // maxima of both its branches while it is loaded (u = 1 groups one0/one1 by parity).
    V one0 = hn::Max(hn::Add(alpha(2), r(4)), hn::Add(alpha(3), r(5)));
    V zero1 = hn::Max(hn::Add(alpha(2), r(5)), hn::Add(alpha(3), r(4)));
    one0 = hn::Max(one0, hn::Add(alpha(4), r(3)));
    zero1 = hn::Max(zero1, hn::Add(alpha(4), r(2)));
    one0 = hn::Max(one0, hn::Add(alpha(5), r(2)));
    zero1 = hn::Max(zero1, hn::Add(alpha(5), r(3)));
    V zero0 = hn::Max(r(0), hn::Add(alpha(1), r(1)));
    V one1 = hn::Max(r(1), hn::Add(alpha(1), r(0)));
    zero0 = hn::Max(zero0, hn::Add(alpha(6), r(7)));
    one1 = hn::Max(one1, hn::Add(alpha(6), r(6)));
    zero0 = hn::Max(zero0, hn::Add(alpha(7), r(6)));
    one1 = hn::Max(one1, hn::Add(alpha(7), r(7)));
    return hn::Sub(hn::Max(one0, hn::Add(one1, p)), hn::Max(zero0, hn::Add(zero1, p)));
  }
  V x, y, z, w, one0, one1, zero0, zero1, one, none;
  combine.pair(hn::Add(alpha(2), r(4)), hn::Add(alpha(3), r(5)), hn::Add(alpha(4), r(3)),
               hn::Add(alpha(5), r(2)), x, y);
  combine.pair(r(1), hn::Add(alpha(1), r(0)), hn::Add(alpha(6), r(6)), hn::Add(alpha(7), r(7)), z,
               w);
  combine.pair(x, y, z, w, one0, one1);
  combine.pair(r(0), hn::Add(alpha(1), r(1)), hn::Add(alpha(6), r(7)), hn::Add(alpha(7), r(6)), x,
               y);
  combine.pair(hn::Add(alpha(2), r(5)), hn::Add(alpha(3), r(4)), hn::Add(alpha(4), r(2)),
               hn::Add(alpha(5), r(3)), z, w);
  combine.pair(x, y, z, w, zero0, zero1);
  combine.pair(one0, hn::Add(one1, p), zero0, hn::Add(zero1, p), one, none);
  return hn::Sub(one, none);  // |e| < 7000 (see VectorDecoder.h)
}

// The a priori value of a raw extrinsic value e: scaled by 0.75 for scaled max-log-MAP,
// rounded half away from zero as ScaledMaxLogPolicy does, (3|e| + 2) >> 2 = (|e| * 24576 +
// 16384) >> 15 with e's sign, then saturated to the extrinsic width.
struct APriori {
  std::int16_t limit;
  bool scaled;
  explicit APriori(const VectorWorkspace& work)
      : limit(static_cast<std::int16_t>(work.extrinsicLimit)),
        scaled(work.algorithm == Algorithm::ScaledMaxLog) {}
  template <class V>
  HWY_INLINE V operator()(V e) const {
    const hn::DFromV<V> d;
    if (scaled) {
      const V magnitude = hn::MulFixedPoint15(hn::Abs(e), hn::Set(d, 24576));
      e = hn::IfNegativeThenElse(e, hn::Neg(magnitude), magnitude);
    }
    return hn::Min(hn::Max(e, hn::Set(d, static_cast<std::int16_t>(-limit))), hn::Set(d, limit));
  }
};

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace corvane
HWY_AFTER_NAMESPACE();

#endif  // CORVANE_VECTORTRELLIS_INL_H_
