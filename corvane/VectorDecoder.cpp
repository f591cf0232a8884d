// The vectorised turbo decoder (see VectorDecoder.h), written once over Highway and compiled
// for every target by foreach_target.h, which includes this file once per target. Its
// kernels, each included here once per target:
//   VectorTrellis-inl.h          combines (max, max* with the log-MAP correction), trellis
//                                steps, extrinsic and a priori values
//   VectorExchange-inl.h         the exchange between the half-iterations, step tables,
//                                transposes into the lanes, boundary metrics
//   VectorStateLanes-inl.h       one or two windows with the states across the lanes
//   VectorPairedLaneGroup-inl.h  forward and backward recursions in the halves of a register
//   VectorLaneGroupInMemory-inl.h  one window per lane, metrics in memory rows (32-bit code)
//   VectorLaneGroup-inl.h        one window per lane, lane group by lane group
// This file chooses among them per group and holds the dispatch and the workspace set-up.
#include "VectorDecoder.h"

#include <algorithm>

#if CORVANE_HAVE_HIGHWAY

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VectorDecoder.cpp"
#include <hwy/cache_control.h>
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

// The kernels, each after those it builds on.
// clang-format off
#include "VectorTrellis-inl.h"
#include "VectorExchange-inl.h"
#include "VectorStateLanes-inl.h"
#include "VectorPairedLaneGroup-inl.h"
#include "VectorLaneGroupInMemory-inl.h"
#include "VectorLaneGroup-inl.h"
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace corvane {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// The one-lane fallback target (a processor without SSSE3) decodes with the scalar decoder.
void decodeGroup(VectorWorkspace& work, const CodeBlock* const* blocks, std::size_t count) {
  for (std::size_t b = 0; b < count; ++b) work.oneLane.decode(*blocks[b]);
}
#else

// Decodes a group (blocks of equal K and iteration count) in the layout that suits its
// number of windows: states across the lanes for one or two, else lane groups of the
// narrowest width that holds them.
void decodeGroup(VectorWorkspace& work, const CodeBlock* const* blocks, std::size_t count) {
#if HWY_TARGET > HWY_AVX3
  if (work.algorithm == Algorithm::LogMap && count * work.processingUnits == 1) {
    // One log-MAP window fills too few lanes to pay for the byte-table look-ups.
    work.oneLane.decode(*blocks[0]);
    return;
  }
#endif
  const std::size_t maxLanes = hn::Lanes(hn::ScalableTag<std::int16_t>());
  const std::size_t segments = count * work.processingUnits;
  // Blocks beyond the last full lane group that fill at most half of one are a group of
  // their own (the blocks are independent), which the paired recursions decode for less.
  const std::size_t perGroup = std::max<std::size_t>(1, maxLanes / work.processingUnits);
  const std::size_t rest = count % perGroup;
  if (count > perGroup && rest != 0 && 2 * rest * work.processingUnits <= maxLanes) {
    decodeGroup(work, blocks, count - rest);
    decodeGroup(work, blocks + count - rest, rest);
    return;
  }
#if HWY_TARGET <= HWY_AVX2
  if (segments <= 2) {  // the states across the lanes
    if (work.algorithm == Algorithm::LogMap) {
      decodeStateLaneGroup(LogMapCombine{&work}, work, blocks, count);
    } else {
      decodeStateLaneGroup(MaxCombine{}, work, blocks, count);
    }
    return;
  }
#endif
  const std::size_t lanes = laneGroupWidth(segments, maxLanes);
  if (lanes <= 8) {
    decodeGroupWith(hn::CappedTag<std::int16_t, 8>(), hn::CappedTag<std::int16_t, 16>(), work,
                    blocks, count);
  } else if (lanes <= 16) {
    decodeGroupWith(hn::CappedTag<std::int16_t, 16>(), hn::CappedTag<std::int16_t, 32>(), work,
                    blocks, count);
  } else {
    const hn::CappedTag<std::int16_t, 32> d;
    decodeGroupWith(d, d, work, blocks, count);
  }
}
#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace corvane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace corvane {

HWY_EXPORT(decodeGroup);

bool vectorDecoderAvailable() { return true; }

bool VectorDecoder::init(const DecoderConfig& config, const CorrectionTable& correction) {
  VectorWorkspace& work = itsWork;
  work.processingUnits = config.processingUnits;
  work.algorithm = config.algorithm;
  work.extrinsicLimit = (1 << (config.extrinsicBits - 1)) - 1;
  work.thresholdCount = correction[0];
  const int size = correction.size();
  work.chunkCount = size <= 256 ? (size - 1 + 14) / 15 : 0;
  const auto f = [&](int d) { return correction[d < size ? d : size - 1]; };
  for (int c = 0; c < work.chunkCount; ++c) {
    for (int x = 0; x < 16; ++x) {
      work.chunkTable[16 * c + x] =
          static_cast<std::uint8_t>(f(15 * c + std::min(x, 15)) - f(15 * c + 15));
    }
  }
  work.wordChunks = work.chunkCount == 0 ? 0 : (size - 1 + 62) / 63;
  for (int c = 0; c < work.wordChunks; ++c) {
    for (int x = 0; x < 64; ++x) {
      work.wordTable[64 * c + x] =
          static_cast<std::int16_t>(f(63 * c + std::min(x, 63)) - f(63 * c + 63));
    }
  }
  for (int v = 1; v <= work.thresholdCount; ++v) {
    int d = 0;
    while (correction[d] >= v) ++d;
    work.threshold[v - 1] = static_cast<std::int16_t>(d);
  }
  const std::size_t K = config.maxBlockSize;
  const std::size_t P = config.processingUnits;
  const std::size_t B = config.maxCodeBlocks;
  work.maxSegments = B * P + 1;
  // A group of S segments takes at most max(8, 2S) lanes of L = K / P steps (see
  // laneGroupWidth); one lane group at most 32 lanes.
  const std::size_t L = K / P;
  work.positions = (B * P * 2 > 8 ? B * P * 2 : 8) * L;
  // One lane group (alpha, or alpha and beta in the paired recursions) at most 32 lanes.
  const std::size_t groupLanes = std::min<std::size_t>(32, std::max<std::size_t>(16, 4 * B * P));
  const std::size_t n = work.positions;
  bool ok = work.lu.allocate(n) && work.extrinsic.allocate(n) &&
            work.alpha.allocate(7 * groupLanes * L) && work.laneStates.allocate(16 * 32) &&
            work.pi.allocate(K) && work.piInverse.allocate(K) && work.quads.allocate(16 * K) &&
            work.zeros.allocate(K + 8) && work.narrowZeros.allocate(K + 8) &&
            work.zeroRow.allocate(32) && work.zeroSteps.allocate(K) && work.sink.allocate(K);
  for (int decoder = 0; decoder < 2; ++decoder) {
    ok = ok && work.systematic[decoder].allocate(n) && work.parity[decoder].allocate(n) &&
         work.sourceStep[decoder].allocate(L) && work.lanePattern[decoder].allocate(16 * L) &&
         work.laneSwap[decoder].allocate(L);
  }
  if (!ok || !work.oneLane.init(config)) return false;
  std::fill_n(work.zeros.get(), K + 8, 0);
  std::fill_n(work.narrowZeros.get(), K + 8, std::int8_t{0});
  std::fill_n(work.zeroRow.get(), 32, std::int16_t{0});
  std::fill_n(work.zeroSteps.get(), K, std::uint16_t{0});
  work.boundaries.reset(new (std::nothrow) StateMetrics[8 * work.maxSegments]);
  work.tails.reset(new (std::nothrow) StateMetrics[2 * B]);
  itsGroup.reset(new (std::nothrow) const CodeBlock*[B]);
  return work.boundaries != nullptr && work.tails != nullptr && itsGroup != nullptr;
}

void VectorDecoder::decode(const CodeBlock* blocks, std::uint32_t count) {
  // Groups of equal K and iteration count, each block in the first group that fits it.
  std::uint64_t done = 0;
  for (std::uint32_t first = 0; first < count; ++first) {
    if ((done >> first) & 1) continue;
    std::size_t size = 0;
    for (std::uint32_t b = first; b < count; ++b) {
      if (!((done >> b) & 1) && blocks[b].row == blocks[first].row &&
          blocks[b].iterations == blocks[first].iterations) {
        itsGroup[size++] = &blocks[b];
        done |= std::uint64_t{1} << b;
      }
    }
    HWY_DYNAMIC_DISPATCH(decodeGroup)(itsWork, itsGroup.get(), size);
  }
}

}  // namespace corvane
#endif  // HWY_ONCE

#else  // !CORVANE_HAVE_HIGHWAY

namespace corvane {

bool vectorDecoderAvailable() { return false; }

bool VectorDecoder::init(const DecoderConfig&, const CorrectionTable&) { return false; }

void VectorDecoder::decode(const CodeBlock*, std::uint32_t) {}

}  // namespace corvane

#endif  // CORVANE_HAVE_HIGHWAY
