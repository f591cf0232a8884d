// The paired recursions of the vectorised decoder (see VectorDecoder.h): a lane group that
// fills at most half of a vector runs its forward recursion in the lower half and its
// backward recursion in the upper half of the same registers, then forms the extrinsic
// values of two steps per vector. Included once per target by VectorDecoder.cpp.
#if defined(CORVANE_VECTORPAIREDLANEGROUP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CORVANE_VECTORPAIREDLANEGROUP_INL_H_
#undef CORVANE_VECTORPAIREDLANEGROUP_INL_H_
#else
#define CORVANE_VECTORPAIREDLANEGROUP_INL_H_
#endif

#include <hwy/highway.h>

#include "VectorDecoder.h"

HWY_BEFORE_NAMESPACE();
namespace corvane {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// One lane group of at most half a vector (as decodeLaneGroup): the forward recursion in the
// lower half and the backward recursion in the upper half of every register advance together
// (step t takes alpha_t to alpha_t+1 and beta_L-t to beta_L-t-1, storing both), then every
// step's extrinsic value is formed from the stored metrics, steps k and L-1-k side by side.
template <class D, class Combine>
HWY_NOINLINE void decodeLaneGroupPaired(D d, const Combine& combine,
                                        const std::int16_t* HWY_RESTRICT lu,
                                        const std::int16_t* HWY_RESTRICT lp, std::size_t length,
                                        std::int16_t* HWY_RESTRICT store,
                                        std::int16_t* HWY_RESTRICT states,
                                        std::int16_t* HWY_RESTRICT extrinsic) {
  using V = decltype(hn::Zero(d));
  const hn::Half<D> dh;
  const std::size_t N = hn::Lanes(dh);
  const std::size_t last = length - 1;
  const V zero = hn::Zero(d);
  V m[kStates];
  forStates1To7([&](int i) {
    m[i] = hn::Combine(d, hn::Load(dh, states + (8 + i) * N), hn::Load(dh, states + i * N));
  });
  for (std::size_t t = 0; t < length; ++t) {
    std::int16_t* row = store + t * 7 * 2 * N;
    forStates1To7([&](int i) { hn::Store(m[i], d, row + (i - 1) * 2 * N); });
    const V g = hn::Combine(d, hn::Load(dh, lp + (last - t) * N), hn::Load(dh, lu + t * N));
    const V p = hn::Combine(d, hn::Load(dh, lu + (last - t) * N), hn::Load(dh, lp + t * N));
    trellisStep(combine, m, zero, g, p);
  }
  forStates1To7([&](int i) {
    hn::Store(hn::LowerHalf(dh, m[i]), dh, states + i * N);
    hn::Store(hn::UpperHalf(dh, m[i]), dh, states + (8 + i) * N);
  });
  // Row t holds alpha_t below and beta_L-t above: steps k and k2 = L-1-k read alpha from
  // rows k and k2, and beta_k+1 and beta_k2+1 from rows k2 and k.
  for (std::size_t k = 0; k <= last - k; ++k) {
    const std::size_t k2 = last - k;
    const std::int16_t* rowK = store + k * 7 * 2 * N;
    const std::int16_t* rowK2 = store + k2 * 7 * 2 * N;
    V a[kStates], r[kStates];
    forStates1To7([&](int i) {
      const V fromK = hn::Load(d, rowK + (i - 1) * 2 * N);
      const V fromK2 = hn::Load(d, rowK2 + (i - 1) * 2 * N);
      a[i] = hn::ConcatLowerLower(d, fromK2, fromK);
      r[i] = hn::ConcatUpperUpper(d, fromK, fromK2);
    });
    const V p = hn::Combine(d, hn::Load(dh, lp + k2 * N), hn::Load(dh, lp + k * N));
    r[0] = zero;
    const V e = extrinsicOf(
        combine, [&](int i) { return a[i]; }, [&](int i) { return r[i]; }, p);
    hn::Store(hn::UpperHalf(dh, e), dh, extrinsic + k2 * N);
    hn::Store(hn::LowerHalf(dh, e), dh, extrinsic + k * N);
  }
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace corvane
HWY_AFTER_NAMESPACE();

#endif  // CORVANE_VECTORPAIREDLANEGROUP_INL_H_
