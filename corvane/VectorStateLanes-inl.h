// The states-across-lanes layout of the vectorised decoder (see VectorDecoder.h), for a
// group of one or two windows on AVX2 and AVX-512: the eight state metrics of one recursion
// in one 128-bit block, forward and backward recursions side by side, the extrinsic values
// formed during the second half of the steps. Included once per target by
// VectorDecoder.cpp.
#if defined(CORVANE_VECTORSTATELANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CORVANE_VECTORSTATELANES_INL_H_
#undef CORVANE_VECTORSTATELANES_INL_H_
#else
#define CORVANE_VECTORSTATELANES_INL_H_
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

// Lambdas of the inner loops are inlined even where the compiler's size estimate would not.
#ifndef CORVANE_INLINE_LAMBDA
#if defined(__GNUC__)
#define CORVANE_INLINE_LAMBDA __attribute__((always_inline))
#else
#define CORVANE_INLINE_LAMBDA
#endif
#endif

#include <hwy/highway.h>

#include "VectorDecoder.h"

HWY_BEFORE_NAMESPACE();
namespace corvane {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET <= HWY_AVX2

// A group of one or two windows (S segments) fills few lanes of the lane-group layout, so its
// recursions run with the states across the lanes instead: the eight state metrics of one
// recursion in the eight lanes of a 128-bit block. A register of B blocks (B = 2 or 4)
// holds the forward recursions of B/2 windows in its lower half and their backward
// recursions in its upper half, G = 2S/B registers for S windows. Time t takes every
// forward recursion from alpha_t to alpha_t+1 and every backward one from beta_L-t to
// beta_L-1-t, each block through a radix-2 step done by byte shuffles within the block:
// forward, X[j] = alpha[2(j%4)] and Y[j] = alpha[2(j%4)+1] are the two states that lead to
// j; backward, X[s] = beta[s>>1] and Y[s] = beta[4+(s>>1)] are the states s leads to with
// register input 0 and 1. The branch metrics GX and GY come by shuffles from the step's
// quad [0, Lu, Lp, Lu+Lp] (the metric of (u, p) at index u + 2p), and every block steps to
// combine(X + GX, Y + GY). Every kNormalisationPeriod times the metric of state 0 is
// subtracted, through the branch metrics so that the recursion does not wait for it.
//
// The first L/2 times store the metrics before their step, forward and backward halves
// exchanged. From time L/2 on, time t reads back those of time L-1-t: beta_t+1 beside each
// forward recursion and alpha_L-1-t beside each backward one, the metrics at the other end
// of the branches of step t (forward half) and step L-1-t (backward half). Added to this
// time's sums X + GX and Y + GY they make all 16 branch sums alpha + gamma + beta, which
// three levels of shuffle and combine reduce pairwise in the order of extrinsicStep
// (combine4 within each group of equal (u, p), then the two parity groups), leaving the
// u = 1 combination in lane 6 and the u = 0 one in lane 7. Their difference is the
// extrinsic value plus Lu (the branch metrics count u * Lu); the differences of eight times
// are shifted into an accumulator and written out less Lu.
//
// Such a group keeps its values in rows of S lanes (step k of segment s at k*S + s), the
// quads in rows of 4*S lanes.
struct StateLaneTable {
  // Lanes read: the butterfly operands, the branch metrics (quad entry), the partners of
  // the three combine levels and of the difference, and state 0.
  std::uint8_t x[8], y[8], gx[8], gy[8], level1[8], level2[8], level3[8], partner[8], first[8];
};
constexpr StateLaneTable kForwardLanes = {
    {0, 2, 4, 6, 0, 2, 4, 6}, {1, 3, 5, 7, 1, 3, 5, 7}, {0, 1, 2, 3, 3, 2, 1, 0},
    {3, 2, 1, 0, 0, 1, 2, 3}, {4, 5, 6, 7, 0, 1, 2, 3}, {7, 6, 5, 4, 3, 2, 1, 0},
    {2, 3, 0, 1, 6, 7, 4, 5}, {1, 0, 3, 2, 5, 4, 7, 6}, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr StateLaneTable kBackwardLanes = {
    {0, 0, 1, 1, 2, 2, 3, 3}, {4, 4, 5, 5, 6, 6, 7, 7}, {0, 3, 1, 2, 2, 1, 3, 0},
    {3, 0, 2, 1, 1, 2, 0, 3}, {1, 0, 3, 2, 5, 4, 7, 6}, {7, 6, 5, 4, 3, 2, 1, 0},
    {3, 2, 1, 0, 7, 6, 5, 4}, {1, 0, 3, 2, 5, 4, 7, 6}, {0, 0, 0, 0, 0, 0, 0, 0}};

// The byte indices of one table field for every block of d, forward in the lower half and
// backward in the upper; the quad entries of the window of block b, for a register whose
// first window is `window`, are 4 * (window + b % (B/2)) lanes on.
template <class D>
HWY_INLINE auto stateLaneIndices(D d, const std::uint8_t (StateLaneTable::*field)[8],
                                 std::size_t window = 0, bool quad = false) {
  const hn::Repartition<std::uint8_t, D> bytes;
  const std::size_t blocks = hn::Lanes(d) / 8;
  HWY_ALIGN std::uint8_t index[64];
  for (std::size_t b = 0; b < blocks; ++b) {
    const StateLaneTable& table = 2 * b < blocks ? kForwardLanes : kBackwardLanes;
    const std::size_t offset = quad ? 4 * (window + b % (blocks / 2)) : 0;
    for (std::size_t lane = 0; lane < 8; ++lane) {
      const std::size_t source = offset + (table.*field)[lane];
      index[16 * b + 2 * lane] = static_cast<std::uint8_t>(2 * source);
      index[16 * b + 2 * lane + 1] = static_cast<std::uint8_t>(2 * source + 1);
    }
  }
  return hn::BitCast(d, hn::Load(bytes, index));
}

// f(0), ..., f(G - 1) written out, so that arrays of registers stay in registers.
template <std::size_t G, class F>
HWY_INLINE void forRegisters(const F& f) {
  f(0);
  if constexpr (G > 1) f(1);
}

// 16 bytes at p in every block of a vector of d's half.
template <class DH>
HWY_INLINE auto loadBlockDup(DH dh, const std::int16_t* p) {
  if constexpr (hn::MaxLanes(DH()) == 8) {
    return hn::LoadU(dh, p);
  } else {
    return hn::LoadDup128(dh, p);
  }
}

// The recursions of S windows of length L (a multiple of 4: K is a multiple of 8 and P at
// most 2) in G registers of d, from the quads of every step; rows takes the metrics stored
// over the first L/2 times; metrics holds the G registers' starting metrics and takes the
// reached ones (not normalised). Writes the raw extrinsic values, less the Lu of lu.
template <std::size_t G, class D, class Combine>
HWY_NOINLINE void decodeStateLanes(D d, const Combine& combine,
                                   const std::int16_t* HWY_RESTRICT quads,
                                   const std::int16_t* HWY_RESTRICT lu, std::size_t L,
                                   std::size_t S, std::int16_t* HWY_RESTRICT rows,
                                   std::int16_t* HWY_RESTRICT metrics,
                                   std::int16_t* HWY_RESTRICT extrinsic) {
  using V = decltype(hn::Zero(d));
  const hn::Half<D> dh;
  const hn::CappedTag<std::int16_t, 8> d8;
  constexpr std::size_t kLanes = hn::MaxLanes(D());
  constexpr std::size_t kWindows = kLanes / 16;  // per register
  const V x = stateLaneIndices(d, &StateLaneTable::x);
  const V y = stateLaneIndices(d, &StateLaneTable::y);
  const V level1 = stateLaneIndices(d, &StateLaneTable::level1);
  const V level2 = stateLaneIndices(d, &StateLaneTable::level2);
  const V level3 = stateLaneIndices(d, &StateLaneTable::level3);
  const V partner = stateLaneIndices(d, &StateLaneTable::partner);
  const V first = stateLaneIndices(d, &StateLaneTable::first);
  V gx[G], gy[G], m[G], accumulated[G];
  for (std::size_t g = 0; g < G; ++g) {
    gx[g] = stateLaneIndices(d, &StateLaneTable::gx, g * kWindows, true);
    gy[g] = stateLaneIndices(d, &StateLaneTable::gy, g * kWindows, true);
    m[g] = hn::Load(d, metrics + g * kLanes);
    accumulated[g] = hn::Zero(d);
  }
  const auto time = [&](std::size_t t, auto store, auto extrinsicToo) CORVANE_INLINE_LAMBDA {
    // The quads of step t in every forward block, of step L-1-t in every backward one.
    const V q = hn::Combine(d, loadBlockDup(dh, quads + (L - 1 - t) * 4 * S),
                            loadBlockDup(dh, quads + t * 4 * S));
    const bool normalise = t % kNormalisationPeriod == 0;
    forRegisters<G>([&](std::size_t g) {
      V branchX = hn::TableLookupBytes(q, gx[g]);
      V branchY = hn::TableLookupBytes(q, gy[g]);
      if (normalise) {
        const V state0 = hn::TableLookupBytes(m[g], first);
        branchX = hn::Sub(branchX, state0);
        branchY = hn::Sub(branchY, state0);
      }
      if (store) hn::Store(hn::ConcatLowerUpper(d, m[g], m[g]), d, rows + (t * G + g) * kLanes);
      const V sx = hn::Add(hn::TableLookupBytes(m[g], x), branchX);
      const V sy = hn::Add(hn::TableLookupBytes(m[g], y), branchY);
      if (extrinsicToo) {
        const V other = hn::Load(d, rows + ((L - 1 - t) * G + g) * kLanes);
        V r = combine.one(hn::Add(sx, other), hn::TableLookupBytes(hn::Add(sy, other), level1));
        r = combine.one(r, hn::TableLookupBytes(r, level2));
        r = combine.one(r, hn::TableLookupBytes(r, level3));
        const V difference = hn::Sub(hn::TableLookupBytes(r, partner), r);
        accumulated[g] = hn::CombineShiftRightBytes<14>(d, accumulated[g], difference);
      }
      m[g] = combine.one(sx, sy);
    });
  };
  // The values of the last `count` times (time `last` in lane 0 of each block): the
  // forward blocks hold steps last, last-1, ..., the backward blocks L-1-last, L-last, ....
  HWY_ALIGN std::int16_t values[G * kLanes];
  const auto blockOf = [&](bool forward, std::size_t s) {
    return values + s / kWindows * kLanes + ((forward ? 0 : kWindows) + s % kWindows) * 8;
  };
  const auto flush = [&](std::size_t last) CORVANE_INLINE_LAMBDA {
    for (std::size_t g = 0; g < G; ++g) hn::Store(accumulated[g], d, values + g * kLanes);
    for (int side = 0; side < 2; ++side) {
      const bool forward = side == 0;
      // Steps firstStep..firstStep+7, in order.
      const std::size_t firstStep = forward ? last - 7 : L - 1 - last;
      auto v0 = hn::Load(d8, blockOf(forward, 0));
      auto v1 = hn::Load(d8, blockOf(forward, S - 1));
      if (forward) {
        v0 = hn::Reverse(d8, v0);
        v1 = hn::Reverse(d8, v1);
      }
      std::int16_t* out = extrinsic + firstStep * S;
      const std::int16_t* lus = lu + firstStep * S;
      if (S == 1) {
        hn::StoreU(hn::Sub(v0, hn::LoadU(d8, lus)), d8, out);
      } else {
        hn::StoreU(hn::Sub(hn::InterleaveLower(d8, v0, v1), hn::LoadU(d8, lus)), d8, out);
        hn::StoreU(hn::Sub(hn::InterleaveUpper(d8, v0, v1), hn::LoadU(d8, lus + 8)), d8, out + 8);
      }
    }
  };
  const auto flushPartly = [&](std::size_t last, std::size_t count) {
    for (std::size_t g = 0; g < G; ++g) hn::Store(accumulated[g], d, values + g * kLanes);
    for (std::size_t s = 0; s < S; ++s) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t forward = (last - i) * S + s;
        const std::size_t backward = (L - 1 - (last - i)) * S + s;
        extrinsic[forward] = static_cast<std::int16_t>(blockOf(true, s)[i] - lu[forward]);
        extrinsic[backward] = static_cast<std::int16_t>(blockOf(false, s)[i] - lu[backward]);
      }
    }
  };
  const std::true_type yes;
  const std::false_type no;
  std::size_t t = 0;
  for (; t < L / 2; ++t) time(t, yes, no);
  std::size_t count = 0;
  for (; t < L; ++t) {
    time(t, no, yes);
    if (++count == 8) {
      flush(t);
      count = 0;
    }
  }
  if (count != 0) flushPartly(L - 1, count);
  for (std::size_t g = 0; g < G; ++g) hn::Store(m[g], d, metrics + g * kLanes);
}

// quads + 4*S*k = the quads [0, Lu, Lp, Lu+Lp] of step k of each segment, from rows of S
// lanes.
HWY_NOINLINE void buildQuads(const std::int16_t* HWY_RESTRICT lu,
                             const std::int16_t* HWY_RESTRICT lp, std::size_t L, std::size_t S,
                             std::int16_t* HWY_RESTRICT quads) {
  const hn::CappedTag<std::int16_t, 8> d8;
  const hn::Repartition<std::int32_t, decltype(d8)> d32;
  const std::size_t steps = 8 / S;  // per vector
  std::size_t k = 0;
  for (; k + steps <= L; k += steps) {
    const auto u = hn::Load(d8, lu + S * k);
    const auto p = hn::Load(d8, lp + S * k);
    const auto both = hn::Add(u, p);
    std::int16_t* out = quads + 4 * S * k;
    for (int half = 0; half < 2; ++half) {
      const auto zeroLu = hn::BitCast(d32, half == 0 ? hn::InterleaveLower(d8, hn::Zero(d8), u)
                                                     : hn::InterleaveUpper(d8, hn::Zero(d8), u));
      const auto lpBoth = hn::BitCast(
          d32, half == 0 ? hn::InterleaveLower(d8, p, both) : hn::InterleaveUpper(d8, p, both));
      hn::Store(hn::BitCast(d8, hn::InterleaveLower(d32, zeroLu, lpBoth)), d8, out + 16 * half);
      hn::Store(hn::BitCast(d8, hn::InterleaveUpper(d32, zeroLu, lpBoth)), d8, out + 16 * half + 8);
    }
  }
  for (; k < L; ++k) {
    for (std::size_t s = 0; s < S; ++s) {
      std::int16_t* q = quads + 4 * (S * k + s);
      q[0] = 0;
      q[1] = lu[S * k + s];
      q[2] = lp[S * k + s];
      q[3] = static_cast<std::int16_t>(q[1] + q[2]);
    }
  }
}

// Carries values of one decoder's order into the other's in rows of S = 1 or 2 lanes: row k
// is row source[k] of the other order, its two lanes swapped where the windows' QPP
// interleaving swaps them (P = 2); then out[j] = output(value, j), vector by vector.
template <class Output>
HWY_NOINLINE void permuteRows(Output output, const VectorWorkspace& work, int toDecoder,
                              std::size_t L, std::size_t S, const std::int16_t* HWY_RESTRICT from,
                              std::int16_t* HWY_RESTRICT out) {
  const std::uint16_t* source = work.sourceStep[toDecoder].get();
  const std::uint8_t* rotation = work.laneSwap[toDecoder].get();
  // Eight rows at a time by a gather of 32-bit words at the rows' byte offsets (a row of one
  // lane takes the low half of its word; the arrays hold 8 L values, so the word of the last
  // row lies inside them), a row of two lanes rotated as below.
  const hn::CappedTag<std::uint32_t, 8> d32;
  const hn::Rebind<std::uint16_t, decltype(d32)> d16;
  const hn::Rebind<std::uint8_t, decltype(d32)> d8;
  const auto* words = reinterpret_cast<const std::uint32_t*>(from);
  std::size_t k = 0;
  for (; k + 8 <= L; k += 8) {
    const auto offsets = hn::BitCast(
        hn::RebindToSigned<decltype(d32)>(),
        hn::ShiftLeftSame(hn::PromoteTo(d32, hn::LoadU(d16, source + k)), S == 1 ? 1 : 2));
    const auto rows = hn::GatherOffset(d32, words, offsets);
    if (S == 1) {
      hn::StoreU(hn::BitCast(hn::Rebind<std::int16_t, decltype(d32)>(), hn::TruncateTo(d16, rows)),
                 hn::Rebind<std::int16_t, decltype(d32)>(), out + k);
    } else {
      const auto bits = hn::PromoteTo(d32, hn::LoadU(d8, rotation + k));
      const auto rotated =
          hn::Or(rows >> bits, rows << hn::And(hn::Sub(hn::Set(d32, 32), bits), hn::Set(d32, 31)));
      hn::StoreU(rotated, d32, reinterpret_cast<std::uint32_t*>(out + 2 * k));
    }
  }
  if (S == 1) {
    for (; k < L; ++k) out[k] = from[source[k]];
  } else {
    for (; k < L; ++k) {
      std::uint32_t row;
      std::memcpy(&row, from + 2 * source[k], sizeof(row));
      row = std::rotr(row, rotation[k]);
      std::memcpy(out + 2 * k, &row, sizeof(row));
    }
  }
  const hn::CappedTag<std::int16_t, 32> d;
  for (std::size_t j = 0; j < L * S; j += hn::Lanes(d)) {
    hn::Store(output(hn::Load(d, out + j), j), d, out + j);
  }
}

// Into rows of S = 1 or 2 lanes (step k of segment s at k*S + s): d0, d1, d2 of every
// segment, saturated to -128..127, into arrays[0..2]. T is the width of the blocks' soft
// values.
template <typename T>
void softValuesIntoRows(const VectorWorkspace& work, const CodeBlock* const* blocks, std::size_t S,
                        std::size_t L, std::int16_t* const (&arrays)[3]) {
  const std::size_t P = work.processingUnits;
  const hn::CappedTag<std::int16_t, 8> d8;
  for (int stream = 0; stream < 3; ++stream) {
    const T* in[2];
    for (std::size_t s = 0; s < S; ++s) {
      const CodeBlock& block = *blocks[s / P];
      const SoftStream* streams[3] = {&block.d0, &block.d1, &block.d2};
      in[s] = streamValues<T>(*streams[stream]) + s % P * L;
    }
    std::int16_t* out = arrays[stream];
    std::size_t k = 0;
    for (; k + 8 <= L; k += 8) {
      const auto a = loadSoftValuesWide(d8, in[0] + k);
      if (S == 1) {
        hn::StoreU(a, d8, out + k);
      } else {
        const auto b = loadSoftValuesWide(d8, in[1] + k);
        hn::StoreU(hn::InterleaveLower(d8, a, b), d8, out + 2 * k);
        hn::StoreU(hn::InterleaveUpper(d8, a, b), d8, out + 2 * k + 8);
      }
    }
    for (; k < L; ++k) {
      for (std::size_t s = 0; s < S; ++s) out[k * S + s] = softValue(in[s][k]);
    }
  }
}

// Out of the rows: the decisions in natural order (lu) into the blocks' bits.
inline void decisionsOutOfRows(const VectorWorkspace& work, const CodeBlock* const* blocks,
                               std::size_t S, std::size_t L, const std::int16_t* lu) {
  const std::size_t P = work.processingUnits;
  const hn::CappedTag<std::int16_t, 8> d8;
  const hn::CappedTag<std::int16_t, 16> narrow;
  std::uint8_t* target[2];
  for (std::size_t s = 0; s < S; ++s) target[s] = blocks[s / P]->bits + s % P * L;
  const hn::Rebind<std::uint8_t, decltype(narrow)> bytes16;
  const hn::Repartition<std::uint8_t, decltype(d8)> bytes8;
  HWY_ALIGN static constexpr std::uint8_t kEvenOdd[16] = {0, 2, 4, 6, 8, 10, 12, 14,
                                                          1, 3, 5, 7, 9, 11, 13, 15};
  std::size_t k = 0;
  for (; k + 8 <= L; k += 8) {
    const auto bits = hn::DemoteTo(bytes16, hn::LoadU(narrow, lu + S * k));  // 8 * S
    if (S == 1) {
      hn::StoreU(hn::LowerHalf(bits), hn::Rebind<std::uint8_t, decltype(d8)>(), target[0] + k);
    } else {
      const auto split = hn::TableLookupBytes(bits, hn::Load(bytes8, kEvenOdd));
      hn::StoreU(hn::LowerHalf(split), hn::Rebind<std::uint8_t, decltype(d8)>(), target[0] + k);
      hn::StoreU(hn::UpperHalf(hn::Rebind<std::uint8_t, decltype(d8)>(), split),
                 hn::Rebind<std::uint8_t, decltype(d8)>(), target[1] + k);
    }
  }
  for (; k < L; ++k) {
    for (std::size_t s = 0; s < S; ++s) target[s][k] = static_cast<std::uint8_t>(lu[S * k + s]);
  }
}

// Decodes a group of S = 1 or 2 segments with the states across the lanes, in the widest
// registers their 2S recursions fill.
template <class Combine>
void decodeStateLaneGroup(const Combine& combine, VectorWorkspace& work,
                          const CodeBlock* const* blocks, std::size_t count) {
  const std::size_t K = blocks[0]->row->K;
  const std::size_t P = work.processingUnits;
  const std::size_t S = count * P;
  const std::size_t L = K / P;
  const std::size_t positions = L * S;
  if (work.tablesK != K) buildStepTables(work, *blocks[0]->row);
  std::int16_t* sys[2] = {work.systematic[0].get(), work.systematic[1].get()};
  std::int16_t* par[2] = {work.parity[0].get(), work.parity[1].get()};
  std::int16_t* lu = work.lu.get();
  std::int16_t* extrinsic = work.extrinsic.get();
  if (blocks[0]->d0.narrow != nullptr) {
    softValuesIntoRows<std::int8_t>(work, blocks, S, L, {sys[0], par[0], par[1]});
  } else {
    softValuesIntoRows<std::int32_t>(work, blocks, S, L, {sys[0], par[0], par[1]});
  }
  permuteRows(Unchanged(), work, 1, L, S, sys[0], sys[1]);
  const GroupBoundaries ends = startBoundaries(work, blocks, count);

  const hn::CappedTag<std::int16_t, 32> wide;
  const hn::CappedTag<std::int16_t, 16> narrow;
  const std::size_t lanes = S == 2 && hn::Lanes(wide) == 32 ? 32 : 16;
  const std::size_t windows = lanes / 16;  // per register
  HWY_ALIGN std::int16_t metrics[2 * 32];
  const auto metricsOf = [&](std::size_t s) {
    return metrics + s / windows * lanes + s % windows * 8;
  };
  const auto halfIteration = [&](int decoder) {
    buildQuads(lu, par[decoder], L, S, work.quads.get());
    for (std::size_t s = 0; s < S; ++s) {
      for (int i = 0; i < kStates; ++i) {
        metricsOf(s)[i] = ends.alphaStart(decoder, s).m[i];
        metricsOf(s)[lanes / 2 + i] = ends.betaEnd(decoder, s).m[i];
      }
    }
    const std::int16_t* quads = work.quads.get();
    std::int16_t* rows = work.alpha.get();
    if (lanes == 32) {
      decodeStateLanes<1>(wide, combine, quads, lu, L, S, rows, metrics, extrinsic);
    } else if (S == 2) {
      decodeStateLanes<2>(narrow, combine, quads, lu, L, S, rows, metrics, extrinsic);
    } else {
      decodeStateLanes<1>(narrow, combine, quads, lu, L, S, rows, metrics, extrinsic);
    }
    for (std::size_t s = 0; s < S; ++s) {
      const std::int16_t* alpha = metricsOf(s);
      const std::int16_t* beta = metricsOf(s) + lanes / 2;
      StateMetrics alphaEnd, betaStart;
      for (int i = 0; i < kStates; ++i) {
        alphaEnd.m[i] = static_cast<Metric>(alpha[i] - alpha[0]);
        betaStart.m[i] = static_cast<Metric>(beta[i] - beta[0]);
      }
      ends.reached(decoder, s, alphaEnd, betaStart);
    }
    ends.keep(decoder);
  };
  const APriori aPriori(work);
  const auto toDecoder = [&](int decoder) {
    permuteRows(LuOf{aPriori, sys[decoder]}, work, decoder, L, S, extrinsic, lu);
  };
  std::copy_n(sys[0], positions, lu);
  const std::uint32_t iterations = blocks[0]->iterations;
  for (std::uint32_t iteration = 0; iteration < iterations; ++iteration) {
    halfIteration(0);
    toDecoder(1);
    halfIteration(1);
    if (iteration + 1 < iterations) toDecoder(0);
  }
  // A posteriori value = systematic + a priori + unscaled extrinsic; the decisions go into
  // natural order in lu, then out of the rows.
  for (std::size_t j = 0; j < positions; j += hn::Lanes(wide)) {
    hn::Store(hn::Add(hn::Load(wide, lu + j), hn::Load(wide, extrinsic + j)), wide, extrinsic + j);
  }
  permuteRows(Decision(), work, 0, L, S, extrinsic, lu);
  decisionsOutOfRows(work, blocks, S, L, lu);
}

#endif  // HWY_TARGET <= HWY_AVX2

}  // namespace HWY_NAMESPACE
}  // namespace corvane
HWY_AFTER_NAMESPACE();

#endif  // CORVANE_VECTORSTATELANES_INL_H_
