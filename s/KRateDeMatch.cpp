// KRateDeMatch: rate dematching of turbo-coded code blocks (TS 36.212 clause 5.1.4.1), of
// the convolutionally coded CQI (clause 5.1.4.2) and soft combining of the HARQ-ACK, RI and
// short CQI repetitions (clause 5.2.2.6), with 8:5 saturation of every sum.
#include "KRateDeMatch.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <type_traits>

#include "errorLine.h"
#include "softValueLoops.h"

namespace brannoc {

namespace {

constexpr std::string_view kSource = "../s/KRateDeMatch";

// Inter-column permutations of the sub-block interleaver: TS 36.212 Table 5.1.4-1 (turbo
// coded, mode 0) and Table 5.1.4-2 (convolutionally coded, mode 1).
// clang-format off
constexpr std::array<std::int32_t, 32> kTurboColumns = {
    0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30,
    1, 17, 9, 25, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31};
constexpr std::array<std::int32_t, 32> kConvColumns = {
    1, 17, 9, 25, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31,
    0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30};
// clang-format on

const std::array<std::int32_t, 32>* columnPattern(std::uint32_t mode) {
  // Mode 0 selects the turbo table and mode 1 the convolutional table. Any other mode gives null,
  // which the table builders log and fail on.
  if (mode == 0) {
    return &kTurboColumns;
  }
  if (mode == 1) {
    return &kConvColumns;
  }
  return nullptr;
}

// Null-map marks of the circular buffer.
constexpr std::int32_t kReal = 0;
// Dummy positions carry no transmitted bit and are skipped by the circular walk. Fillers are
// skipped too, but they reach the streams as the strongest 0 value.
constexpr std::int32_t kDummy = 1;
constexpr std::int32_t kFiller = 2;

// Geometry of the convolutionally coded CQI: D = O + 8 (the CRC8), 32-column interleaver.
struct ConvGeometry {
  // Soft values per coded stream: the report plus its CRC8.
  std::uint32_t D;
  // Interleaver size: 32 columns times the rows needed to hold D.
  std::uint32_t Kpi;
  // Dummies that pad D up to Kpi.
  std::uint32_t ND;
};

// For example, cqiSize 20 gives D 28, one row, Kpi 32 and 4 dummies. cqiSize 30 gives D 38, two
// rows, Kpi 64 and 26 dummies.
ConvGeometry convGeometry(std::uint32_t cqiSize) {
  const std::uint32_t D = cqiSize + 8;
  const std::uint32_t R = (D - 1) / 32 + 1;
  return {D, 32 * R, 32 * R - D};
}

// Writes value at out[position - ND] when that lies inside the stream; false (after a line)
// when an inconsistent table points outside it.
bool placeSoftValue(std::vector<std::int32_t>& out, std::int32_t position, std::uint32_t ND,
                    std::int32_t value) {
  // The index is signed 64-bit, so a position among the dummies gives a negative index instead of
  // wrapping.
  const std::int64_t index = std::int64_t{position} - ND;
  if (index < 0 || index >= static_cast<std::int64_t>(out.size())) {
    errorLineFile(kSource, __LINE__, " interleaver position ", position,
                  " lies outside the stream of ", out.size(), " soft values after ", ND,
                  " dummies");
    return false;
  }
  out[static_cast<std::size_t>(index)] = value;
  return true;
}

// The walk of E soft values over a circular buffer of count real positions from position n:
// visit(m, n, run) for each stretch of run values from value m at position n, up to the end
// of the buffer and on from its start.
template <typename Visit>
void walkCircularBuffer(std::size_t E, std::size_t count, std::size_t n, const Visit& visit) {
  // count must be nonzero, or run stays 0 and the loop never ends. An n equal to count restarts at
  // 0. For example, E 10, count 6 and n 4 give the stretches (0, 4, 2), (2, 0, 6) and (8, 0, 2).
  for (std::size_t m = 0; m < E;) {
    if (n == count) {
      n = 0;
    }
    const std::size_t run = std::min(E - m, count - n);
    visit(m, n, run);
    m += run;
    n += run;
  }
}

}  // namespace

std::unique_ptr<KRateDeMatch> KRateDeMatch::create(const std::string& properties) {
  // Any properties text is refused with null; the object takes no configuration.
  if (!properties.empty()) {
    errorLineBare("ERROR:KRateDeMatch:Unexpected properties:", properties);
    return nullptr;
  }
  return std::make_unique<KRateDeMatch>();
}

KRateDeMatch::KRateDeMatch()
    : itsParamsSet(false),
      itsRMParams(),
      itsChaseFormat(0.0, kChaseIntBits, kChaseFracBits, false),
      itsHarqFormat(0.0, kHarqIntBits, kHarqFracBits, false) {}

KRateDeMatch::~KRateDeMatch() = default;

bool KRateDeMatch::setModulationParams(std::uint32_t totalBits, std::uint32_t Qm,
                                       std::uint32_t numLayers, std::uint32_t cpType) {
  itsParamsSet = true;
  return itsRMParams.setTransmission(totalBits, Qm, numLayers, cpType);
}

bool KRateDeMatch::setParams(std::uint32_t tbSize, std::uint32_t G, std::uint32_t Qm,
                             std::uint32_t rvIdx, std::uint32_t numLayers) {
  // The rate-matched length per code block is counted in modulation symbols per layer:
  // without bits per symbol or layers there is nothing to divide by.
  if (Qm == 0 || numLayers == 0 || !itsRMParams.setDataParams(tbSize, G, 0, Qm, rvIdx, numLayers)) {
    errorLineBare("Invalid combination of parameters: tbsize, g, qm, rvidx, nlayers");
    return false;
  }
  itsParamsSet = true;
  return true;
}

std::uint32_t KRateDeMatch::getCodeBlockBufferLength(std::uint32_t r) const {
  const segmentationParams& seg = itsRMParams.seg;
  // Blocks from index Cminus on take the larger size Kplus. With K 40, each stream holds 44 soft
  // values and the buffer 132.
  const std::uint32_t K = r >= seg.Cminus ? seg.Kplus : seg.Kminus;
  return 3 * (K + 4);
}

std::uint32_t KRateDeMatch::getCodeBlockE(std::uint32_t r) const {
  // Blocks up to index Eidx, inclusive, get E0 soft values and later blocks E1.
  return r <= itsRMParams.Eidx ? itsRMParams.E0 : itsRMParams.E1;
}

// The quantizer results are not needed: saturation is the intended behaviour, not a
// failure. Moving the sum back to the full format leaves its value as it is.
std::int32_t KRateDeMatch::saturatedSum(const KQuantized& format, std::int32_t a, std::int32_t b) {
  // Both operands are set as raw quantised values of the same format, so the sum is formed in that
  // format's integer units.
  KQuantized x(format);
  x.setValueQ(a);
  KQuantized y(format);
  y.setValueQ(b);
  KQuantized sum = x + y;
  sum.setNINTBITS(format.getNINTBITS());
  sum.changeFormat(format.getNINTBITS(), format.getNFRACBITS());
  return static_cast<std::int32_t>(sum.getValueQ());
}

bool KRateDeMatch::blockGeometry(std::uint32_t r, BlockGeometry& g) const {
  if (computeBlockGeometry(r, g)) {
    return true;
  }
  const segmentationParams& seg = itsRMParams.seg;
  const bool minus = r < seg.Cminus;
  // Logs the same quantities computeBlockGeometry checks, in 64 bits so large row counts print
  // unwrapped.
  errorLineFile(kSource, __LINE__, " interleaver of ",
                32 * std::uint64_t{minus ? itsRMParams.rowMinus : itsRMParams.rowPlus},
                " positions cannot hold ", std::uint64_t{minus ? seg.Kminus : seg.Kplus} + 4,
                " soft values with ", r == 0 ? seg.F : 0, " fillers");
  return false;
}

bool KRateDeMatch::computeBlockGeometry(std::uint32_t r, BlockGeometry& g) const {
  const segmentationParams& seg = itsRMParams.seg;
  const bool minus = r < seg.Cminus;
  const std::uint64_t D = std::uint64_t{minus ? seg.Kminus : seg.Kplus} + 4;
  const std::uint64_t R = minus ? itsRMParams.rowMinus : itsRMParams.rowPlus;
  const std::uint64_t Kpi = 32 * R;
  // Filler bits occur only in code block 0.
  const std::uint64_t F = r == 0 ? seg.F : 0;
  // The interleaver must hold the D_r soft values, and the fillers are part of them; the
  // buffer of three streams must stay addressable by signed 32-bit tables.
  if (Kpi < D || F > D || 3 * Kpi > INT32_MAX) {
    return false;
  }
  g.D = static_cast<std::uint32_t>(D);
  g.R = static_cast<std::uint32_t>(R);
  g.Kpi = static_cast<std::uint32_t>(Kpi);
  // ND, the dummies at the head of the interleaver, is what Kpi holds above D.
  g.ND = static_cast<std::uint32_t>(Kpi - D);
  g.F = static_cast<std::uint32_t>(F);
  return true;
}

const KRateDeMatch::DematchMap* KRateDeMatch::dematchMap(std::uint32_t r) {
  BlockGeometry g;
  // The index part of a packed target must hold D, or the stream and index fields would overlap.
  if (!computeBlockGeometry(r, g) || g.D > kIndexMask) {
    return nullptr;
  }
  const bool minus = r < itsRMParams.seg.Cminus;
  const std::uint32_t Ncb = minus ? itsRMParams.NcbMinus : itsRMParams.NcbPlus;
  // A cached map is reused when the block geometry and buffer length match, so blocks of one size
  // share one map.
  for (const DematchMap& map : itsMaps) {
    if (map.D == g.D && map.R == g.R && map.F == g.F && map.Ncb == Ncb) {
      return &map;
    }
  }
  // Only the whole circular buffer (no soft-buffer limit) is handled here.
  if (Ncb != 3 * g.Kpi) {
    return nullptr;
  }
  SoftValues nullMap;
  SoftValues P;
  SoftValues pi;
  // Mode 0, the turbo tables, gives the null marks in buffer order and the interleaver positions P
  // and pi.
  if (!createInterleavingTables(0, r, nullMap, P, pi)) {
    return nullptr;
  }
  DematchMap map;
  map.D = g.D;
  map.R = g.R;
  map.F = g.F;
  map.Ncb = Ncb;
  auto place = [&g](std::uint32_t stream, std::int32_t y) {
    // The stream number goes above kStreamShift and the position within the stream (interleaver
    // position less the dummies) below it.
    return stream << kStreamShift | (static_cast<std::uint32_t>(y) - g.ND);
  };
  for (std::uint32_t p = 0; p < Ncb; ++p) {
    // Positions below Kpi are systematic, at index p. Above Kpi, v1 and v2 interlace, so Kpi 64
    // and p 69 give k 2 in stream 2, read through pi.
    const std::uint32_t k = p < g.Kpi ? p : (p - g.Kpi) / 2;
    const std::uint32_t stream = p < g.Kpi ? 0 : 1 + (p - g.Kpi) % 2;
    const std::uint32_t target = place(stream, stream == 2 ? pi[k] : P[k]);
    // Real positions are pushed in buffer order, which keeps position sorted for walkStart. Filler
    // targets are kept apart and dummies dropped.
    if (nullMap[p] == kReal) {
      map.position.push_back(p);
      map.target.push_back(target);
    } else if (nullMap[p] == kFiller) {
      map.fillers.push_back(target);
    }
  }
  // A buffer with no real position gets no map, since the circular walk needs at least one.
  if (map.position.empty()) {
    return nullptr;
  }
  std::vector<std::uint32_t> t;  // the targets as indices into the streams end to end
  t.reserve(map.target.size());
  for (const std::uint32_t target : map.target) {
    t.push_back(flatIndex(target, g.D));
  }
  // Each run grows while the next target is the one its progressions give (modulo 2^32,
  // as the staging computes it).
  for (std::uint32_t p = 0; p < t.size();) {
    // Every run takes its first three targets, whatever they are. From the fourth on, a target
    // must fit the progressions.
    DematchMap::Run run{p, 1, t[p], 0, 0};
    if (p + 1 < t.size()) {
      run.b = t[p + 1];
      run.length = 2;
    }
    if (p + 2 < t.size()) {
      // The stride is unsigned, so a falling progression is kept as its wrapped difference, and
      // the additions wrap back onto the right targets.
      run.stride = t[p + 2] - t[p];
      run.length = 3;
    }
    for (std::uint32_t q = p + run.length; q < t.size(); ++q) {
      const std::uint32_t i = q - p;
      // Even offsets follow a + stride * (i / 2) and odd ones b + stride * (i / 2). For example,
      // targets 10, 50, 12, 52, 14 give a 10, b 50, stride 2 and one run of five.
      if (t[q] != (i % 2 == 0 ? run.a : run.b) + run.stride * (i / 2)) {
        break;
      }
      ++run.length;
    }
    // Runs cover the targets end to end without gaps, and scatterRuns relies on that.
    map.runs.push_back(run);
    p += run.length;
  }
  // At most four maps are held, the oldest dropped. The erase and push_back move elements, so a
  // pointer from an earlier call may no longer be valid once a new map is built.
  if (itsMaps.size() == 4) {
    itsMaps.erase(itsMaps.begin());
  }
  itsMaps.push_back(std::move(map));
  return &itsMaps.back();
}

bool KRateDeMatch::rateDematchData(std::span<const std::int32_t> in, Streams& out,
                                   std::uint32_t r) {
  // The reference path also takes any call the map cannot serve: parameters unset, an input length
  // other than E, an unsupported geometry or a soft-buffer limit.
  if (itsReferencePath || !canDematchInto(in, r)) {
    return rateDematchDataReference(in, out, r);
  }
  const std::uint32_t D = getCodeBlockBufferLength(r) / 3;
  out.resize(3);
  for (SoftValues& stream : out) {
    stream.resize(D);  // every position is written below
  }
  SoftRange range;
  SoftRange none;
  // With no HARQ input the ranges go unused. The map comes from the cache entry canDematchInto
  // just made or found.
  return dematchInto(in, {out[0].data(), out[1].data(), out[2].data()}, r, nullptr, range, none);
}

bool KRateDeMatch::canDematchInto(std::span<const std::int32_t> in, std::uint32_t r) {
  return !itsReferencePath && itsParamsSet && in.size() == getCodeBlockE(r) &&
         dematchMap(r) != nullptr;
}

bool KRateDeMatch::dematchInto(std::span<const std::int32_t> in, const StreamPointers& streams,
                               std::uint32_t r, const HarqInput* harq, SoftRange& range,
                               SoftRange& harqRange) {
  // A null map covers unset parameters, an input length other than E, an unsupported geometry and
  // a soft-buffer limit. The call then fails without touching the streams.
  const DematchMap* map = itsParamsSet && in.size() == getCodeBlockE(r) ? dematchMap(r) : nullptr;
  if (map == nullptr) {
    return false;
  }
  const bool combine = harq != nullptr;
  // Each position is met once at most when the soft values do not go round the buffer.
  const bool once = in.size() <= map->position.size();
  const std::size_t start = walkStart(*map, r);
  // A first transmission met once goes through 16-bit staging.
  if (!combine && once) {
    dematchStaged(in, *map, start, streams, range);
    return true;
  }
  if (combine) {  // the HARQ soft values in place, the combining below adding to them
    for (std::size_t s = 0; s < 3; ++s) {
      // Each HARQ stream is saturated to the HARQ bounds into the output, which then serves as the
      // accumulator.
      saturateInto({harq->streams[s], map->D}, streams[s], harq->low, harq->high, harqRange);
    }
  }
  if (combine && !once) {
    // Repetitions saturate among themselves before the HARQ soft values join them.
    for (SoftValues& stream : itsRepeated) {
      stream.resize(map->D);
    }
    SoftRange none;
    // The inner call has no HARQ input, so it fills itsRepeated through the zeroed scatter below
    // and recurses no further.
    if (!dematchInto(in, {itsRepeated[0].data(), itsRepeated[1].data(), itsRepeated[2].data()}, r,
                     nullptr, range, none)) {
      return false;
    }
    for (std::size_t s = 0; s < 3; ++s) {
      combineHarq(itsRepeated[s].data(), streams[s], map->D);
    }
    return true;
  }
  // Repetitions add up from 0; a retransmission combines with the HARQ soft values there.
  if (!combine) {
    for (std::int32_t* stream : streams) {
      std::fill_n(stream, map->D, 0);
    }
  }
  const auto chaseMin = static_cast<std::int32_t>(itsChaseFormat.getMinQ());
  // Fillers are not targets of the scatter. Without HARQ they take the chase minimum. With HARQ
  // that minimum is added to the HARQ value, saturated to the HARQ bounds.
  for (const std::uint32_t target : map->fillers) {
    std::int32_t& value = streams[target >> kStreamShift][target & kIndexMask];
    value = combine
                ? saturatingAdd(chaseMin, value, itsHarqFormat.getMinQ(), itsHarqFormat.getMaxQ())
                : chaseMin;
  }
  scatterSoftValues(in, *map, start, streams, range);
  return true;
}

bool KRateDeMatch::dematchInto(std::span<const std::int32_t> in, std::int8_t* streams,
                               std::uint32_t r, const HarqInput* harq, SoftRange& range,
                               SoftRange& harqRange) {
  static_assert(kChaseIntBits + kChaseFracBits <= 8 && kHarqIntBits + kHarqFracBits <= 8,
                "dematched soft values are narrowed to bytes");
  constexpr std::int64_t kByteLow = std::numeric_limits<std::int8_t>::min();
  constexpr std::int64_t kByteHigh = std::numeric_limits<std::int8_t>::max();
  const DematchMap* map = itsParamsSet && in.size() == getCodeBlockE(r) ? dematchMap(r) : nullptr;
  // HARQ bounds beyond a signed byte could not be narrowed into the output, so the call is
  // refused.
  if (map == nullptr || (harq != nullptr && (harq->low < kByteLow || harq->high > kByteHigh))) {
    return false;
  }
  const std::size_t D = map->D;
  const bool once = in.size() <= map->position.size();
  if (harq == nullptr && once) {  // staged straight into the streams
    // 0 marks the positions the walk does not reach.
    stageSoftValues(in, *map, walkStart(*map, r), std::int8_t{0}, streams, range);
    return true;
  }
  // HARQ combining is staged only when canCombineStaged holds for the two formats.
  if (harq != nullptr && once && canCombineStaged()) {
    combineStaged(in, *map, walkStart(*map, r), *harq, streams, range, harqRange);
    return true;
  }
  // Repetitions, and combinations the staging does not take, in 32 bits, then narrowed.
  for (SoftValues& stream : itsWide) {
    stream.resize(D);
  }
  if (!dematchInto(in, {itsWide[0].data(), itsWide[1].data(), itsWide[2].data()}, r, harq, range,
                   harqRange)) {
    return false;
  }
  for (std::size_t s = 0; s < 3; ++s) {
    // The streams lie one after another in the byte output, D values each.
    narrow(itsWide[s].data(), D, streams + s * D);
  }
  return true;
}

std::size_t KRateDeMatch::walkStart(const DematchMap& map, std::uint32_t r) const {
  // The walk starts at the first real position at or after k0 and wraps around the buffer.
  const bool minus = r < itsRMParams.seg.Cminus;
  // For example, with real positions {3, 5, 9}, k0 6 starts at index 2. k0 10 gives 3, one past
  // the end, which walkCircularBuffer turns into 0.
  const std::uint32_t k0 = (minus ? itsRMParams.k0_0 : itsRMParams.k0_1) % map.Ncb;
  return static_cast<std::size_t>(std::lower_bound(map.position.begin(), map.position.end(), k0) -
                                  map.position.begin());
}

template <typename T>
void KRateDeMatch::stageSoftValues(std::span<const std::int32_t> in, const DematchMap& map,
                                   std::size_t n, T unreached, T* staged, SoftRange& range) {
  const std::size_t D = map.D;
  const std::size_t E = in.size();
  const std::size_t count = map.position.size();
  static_assert(kChaseIntBits + kChaseFracBits <= 16,
                "saturated soft values are staged in 16 bits");
  const auto low = static_cast<std::int32_t>(itsChaseFormat.getMinQ());
  const auto high = static_cast<std::int32_t>(itsChaseFormat.getMaxQ());
  // The extremes and the saturated values first; the scatter then only moves values.
  itsSaturated.resize(E);
  const std::int16_t* saturated = itsSaturated.data();
  // Each soft value is clipped once into 16 bits. This path runs only when each position is met
  // once, so values are moved into place, never added.
  saturateInto(in, itsSaturated.data(), low, high, range);
  if constexpr (std::is_same_v<T, std::int16_t>) {
    // All three streams, D values each, take the unreached mark before the fillers and values are
    // written.
    fill(staged, 3 * D, unreached);
  } else {
    std::fill_n(staged, 3 * D, unreached);
  }
  for (const std::uint32_t target : map.fillers) {
    staged[flatIndex(target, map.D)] = static_cast<T>(low);
  }
  walkCircularBuffer(E, count, n, [&](std::size_t m, std::size_t first, std::size_t run) {
    scatterRuns(map, first, run, saturated + m, staged);
  });
}

template <typename T>
void KRateDeMatch::scatterRuns(const DematchMap& map, std::size_t first, std::size_t count,
                               const std::int16_t* values, T* staged) {
  const auto byFirst = [](std::size_t p, const DematchMap::Run& run) { return p < run.first; };
  // Runs are sorted by first, and the first run starts at 0, so this finds the run holding
  // position first.
  auto run = std::upper_bound(map.runs.begin(), map.runs.end(), first, byFirst) - 1;
  const std::size_t end = first + count;
  for (std::size_t p = first; p < end; ++run) {
    const std::uint32_t stride = run->stride;
    // stop is the offset within the run where this call's stretch or the run itself ends.
    const std::size_t stop = std::min<std::size_t>(end - run->first, run->length);
    std::size_t o = p - run->first;
    if (o % 2 == 1) {  // the run entered on its b progression
      // For example, take a run with first 10, a 100, b 200 and stride 1. A stretch of two values
      // from position 13 writes 201, then 102.
      staged[run->b + stride * static_cast<std::uint32_t>(o / 2)] = static_cast<T>(*values++);
      ++o;
    }
    std::uint32_t a = run->a + stride * static_cast<std::uint32_t>(o / 2);
    std::uint32_t b = run->b + stride * static_cast<std::uint32_t>(o / 2);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
    // Each pair of offsets writes one a target and one b target, then both progressions advance by
    // stride.
    for (; o + 1 < stop; o += 2, a += stride, b += stride) {
      staged[a] = static_cast<T>(values[0]);
      staged[b] = static_cast<T>(values[1]);
      values += 2;
    }
    if (o < stop) {
      staged[a] = static_cast<T>(*values++);
    }
    // The next run begins exactly where this one stops.
    p = run->first + stop;
  }
}

void KRateDeMatch::dematchStaged(std::span<const std::int32_t> in, const DematchMap& map,
                                 std::size_t n, const StreamPointers& streams, SoftRange& range) {
  itsStaged.resize(3 * map.D);
  stageSoftValues(in, map, n, std::int16_t{0}, itsStaged.data(), range);
  for (std::size_t s = 0; s < 3; ++s) {
    // Staging is stream-major, D values per stream, and each stream is widened into the caller's
    // pointer.
    widen(itsStaged.data() + s * map.D, map.D, streams[s]);
  }
}

bool KRateDeMatch::canCombineStaged() const {
  const std::int64_t chaseLow = itsChaseFormat.getMinQ();
  // kUnreached must lie below the chase minimum so it cannot be taken for a soft value, and the
  // chase range must sit inside the HARQ range.
  return chaseLow > kUnreached && itsHarqFormat.getMinQ() <= chaseLow &&
         itsChaseFormat.getMaxQ() <= itsHarqFormat.getMaxQ();
}

void KRateDeMatch::combineStaged(std::span<const std::int32_t> in, const DematchMap& map,
                                 std::size_t n, const HarqInput& harq, std::int8_t* streams,
                                 SoftRange& range, SoftRange& harqRange) {
  itsStaged.resize(3 * map.D);
  // Unreached positions carry kUnreached, a value below every saturated soft value, and that mark
  // is handed to combineInto.
  stageSoftValues(in, map, n, kUnreached, itsStaged.data(), range);
  const auto low = static_cast<std::int32_t>(itsHarqFormat.getMinQ());
  const auto high = static_cast<std::int32_t>(itsHarqFormat.getMaxQ());
  for (std::size_t s = 0; s < 3; ++s) {
    combineInto(itsStaged.data() + s * map.D, map.D, kUnreached, harq.streams[s],
                static_cast<std::int32_t>(harq.low), static_cast<std::int32_t>(harq.high), low,
                high, streams + s * map.D, harqRange);
  }
}

void KRateDeMatch::scatterSoftValues(std::span<const std::int32_t> in, const DematchMap& map,
                                     std::size_t n, const StreamPointers& streams,
                                     SoftRange& range) const {
  const std::size_t count = map.position.size();
  const bool once = in.size() <= count;
  // In runs up to the end of the buffer, noting the extremes of the soft values on the way.
  const auto scatter = [&](auto place) {
    // The extremes are kept in locals and written back after the walk. They are taken from the raw
    // input, before any saturation.
    std::int32_t low = range.low;
    std::int32_t high = range.high;
    walkCircularBuffer(in.size(), count, n, [&](std::size_t m, std::size_t first, std::size_t run) {
      const std::int32_t* values = in.data() + m;
      const std::uint32_t* targets = map.target.data() + first;
      for (std::size_t i = 0; i < run; ++i) {
        const std::int32_t value = values[i];
        low = std::min(low, value);
        high = std::max(high, value);
        const std::uint32_t target = targets[i];
        std::int32_t& acc = streams[target >> kStreamShift][target & kIndexMask];
        acc = place(value, acc);
      }
    });
    range = {low, high};
  };
  const std::int64_t minQ = itsChaseFormat.getMinQ();
  const std::int64_t maxQ = itsChaseFormat.getMaxQ();
  if (!once) {
    // With repetitions, each value adds to its accumulator, saturated to the chase bounds.
    scatter([&](std::int32_t value, std::int32_t acc) {
      return saturatingAdd(value, acc, minQ, maxQ);
    });
    return;
  }
  // Met once: chase combining with the HARQ soft values (a first transmission goes through
  // dematchStaged). In 32-bit arithmetic where the formats' bounds fit it (no 64-bit compares
  // in the loop of the 32-bit build); bounds within 2^30 also keep the sum of two saturated
  // values inside 32 bits.
  const auto narrow = [](std::int64_t bound) {
    // Bounds are clamped to plus or minus 2^30; a bound equal to its clamp fits the 32-bit loop.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(bound, -(1 << 30), 1 << 30));
  };
  const bool fits = narrow(minQ) == minQ && narrow(maxQ) == maxQ &&
                    narrow(itsHarqFormat.getMinQ()) == itsHarqFormat.getMinQ() &&
                    narrow(itsHarqFormat.getMaxQ()) == itsHarqFormat.getMaxQ();
  const std::int32_t low = narrow(minQ);
  const std::int32_t high = narrow(maxQ);
  if (fits) {
    const std::int32_t harqLow = narrow(itsHarqFormat.getMinQ());
    const std::int32_t harqHigh = narrow(itsHarqFormat.getMaxQ());
    scatter([&](std::int32_t value, std::int32_t acc) {
      // For example, with chase format [-16, 15] and HARQ [-32, 31], value 20 clips to 15,
      // accumulator 25 stays, and the sum 40 saturates to 31.
      const std::int32_t sum = std::clamp(std::clamp(value, low, high), harqLow, harqHigh) +
                               std::clamp(acc, harqLow, harqHigh);
      return std::clamp(sum, harqLow, harqHigh);
    });
  } else {
    scatter([&](std::int32_t value, std::int32_t acc) {
      // With a bound outside that window, the value is clipped in 64 bits and added by
      // saturatingAdd.
      return saturatingAdd(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, minQ, maxQ)),
                           acc, itsHarqFormat.getMinQ(), itsHarqFormat.getMaxQ());
    });
  }
}

void KRateDeMatch::combineHarq(const std::int32_t* dematched, std::int32_t* harq,
                               std::size_t count) const {
  const std::int64_t minQ = itsHarqFormat.getMinQ();
  const std::int64_t maxQ = itsHarqFormat.getMaxQ();
  for (std::size_t i = 0; i < count; ++i) {
    // Each dematched value adds to the HARQ value in place, saturated to the HARQ bounds.
    harq[i] = saturatingAdd(dematched[i], harq[i], minQ, maxQ);
  }
}

bool KRateDeMatch::rateDematchDataReference(std::span<const std::int32_t> in, Streams& out,
                                            std::uint32_t r) {
  // Three empty streams come first, so a failure leaves no output from an earlier call.
  out.assign(3, SoftValues());
  if (!itsParamsSet) {
    errorLineBare("Need to set RM parameters before calling RM data");
    return false;
  }
  // E is the rate-matched length of block r, and the input must be exactly that.
  const std::uint32_t E = getCodeBlockE(r);
  if (in.size() != E) {
    errorLineBare("LLR Input Size must be: ", E);
    return false;
  }
  SoftValues nullMap;
  SoftValues P;
  SoftValues pi;
  if (!createInterleavingTables(0, r, nullMap, P, pi)) {
    errorLineBare("Unable to create Interleaving Tables");
    return false;
  }
  const bool minus = r < itsRMParams.seg.Cminus;
  // The start k0 and the soft-buffer length Ncb depend on which of the two block sizes r has.
  const std::uint32_t k0 = minus ? itsRMParams.k0_0 : itsRMParams.k0_1;
  const std::uint32_t Ncb = minus ? itsRMParams.NcbMinus : itsRMParams.NcbPlus;
  SoftValues w;
  // Collects into Ncb positions. deinterleaveData then accepts only an Ncb of 3 * Kpi.
  if (!llrCollect(in, nullMap, w, k0, Ncb, E)) {
    errorLineBare(" Error in llrCollect");
    return false;
  }
  if (!deinterleaveData(w, nullMap, P, pi, out[0], out[1], out[2], r)) {
    errorLineBare(" Error in deinterleaveData");
    return false;
  }
  return true;
}

bool KRateDeMatch::createInterleavingTables(std::uint32_t mode, std::uint32_t r,
                                            SoftValues& nullMap, SoftValues& P,
                                            SoftValues& pi) const {
  const std::array<std::int32_t, 32>* pattern = columnPattern(mode);
  if (pattern == nullptr) {
    errorLineFile(kSource, __LINE__, " no column permutation for mode ", mode);
    return false;
  }
  BlockGeometry g;
  if (!blockGeometry(r, g)) {
    return false;
  }
  // Interleaver input y: ND dummies, then (block 0 only) F fillers, then the stream. The
  // fillers occupy the systematic and first-parity streams; the second parity stream of the
  // turbo coder has none.
  const auto markSystematic = [&g](std::int32_t y) {
    const auto i = static_cast<std::uint32_t>(y);
    return i < g.ND ? kDummy : (i < g.ND + g.F ? kFiller : kReal);
  };
  const auto markParity2 = [&g](std::int32_t y) {
    return static_cast<std::uint32_t>(y) < g.ND ? kDummy : kReal;
  };

  const auto Kpi = static_cast<std::int32_t>(g.Kpi);
  const auto R = static_cast<std::int32_t>(g.R);
  P.assign(g.Kpi, 0);
  pi.assign(g.Kpi, 0);
  std::size_t k = 0;
  // Columns are read in permuted order, rows within each. With two rows the sequence starts 0, 32,
  // 16, 48, 8, 40.
  for (std::int32_t column : *pattern) {
    for (std::int32_t row = 0; row < R; ++row, ++k) {
      P[k] = column + 32 * row;
      // The second parity stream reads one position on, wrapping: with Kpi 64, P 63 gives pi 0.
      pi[k] = (P[k] + 1) % Kpi;
    }
  }
  // Circular buffer w: the systematic stream v0 first, then v1 and v2 interlaced (v1 at the
  // even positions).
  nullMap.assign(3 * std::size_t{g.Kpi}, kReal);
  for (k = 0; k < g.Kpi; ++k) {
    // v0 and v1 share the positions of P, so both carry dummies and fillers. v2, read through pi,
    // carries only dummies.
    nullMap[k] = markSystematic(P[k]);
    nullMap[g.Kpi + 2 * k] = markSystematic(P[k]);
    nullMap[g.Kpi + 2 * k + 1] = markParity2(pi[k]);
  }
  return true;
}

bool KRateDeMatch::createConvInterleavingTables(std::uint32_t mode, SoftValues& nullMap,
                                                SoftValues& P) const {
  const std::array<std::int32_t, 32>* pattern = columnPattern(mode);
  if (pattern == nullptr) {
    errorLineFile(kSource, __LINE__, " no column permutation for mode ", mode);
    return false;
  }
  const ConvGeometry g = convGeometry(itsRMParams.cqiSize);
  // The row count follows from Kpi, which convGeometry always makes a multiple of 32.
  const auto R = static_cast<std::int32_t>(g.Kpi / 32);
  P.assign(g.Kpi, 0);
  std::size_t k = 0;
  for (std::int32_t column : *pattern) {
    for (std::int32_t row = 0; row < R; ++row, ++k) {
      P[k] = column + 32 * row;
    }
  }
  // The three coded streams follow one another in the buffer, each with the same dummies.
  nullMap.assign(3 * std::size_t{g.Kpi}, kReal);
  for (k = 0; k < g.Kpi; ++k) {
    // One mark per interleaver position, repeated for each stream's block of Kpi; the
    // convolutional code has no fillers.
    const std::int32_t mark = static_cast<std::uint32_t>(P[k]) < g.ND ? kDummy : kReal;
    nullMap[k] = mark;
    nullMap[g.Kpi + k] = mark;
    nullMap[2 * g.Kpi + k] = mark;
  }
  return true;
}

bool KRateDeMatch::llrCollect(std::span<const std::int32_t> in, const SoftValues& nullMap,
                              SoftValues& w, std::uint32_t k0, std::uint32_t Ncb,
                              std::uint32_t E) const {
  // w always has Ncb positions. With E 0 they all stay 0 and the call succeeds.
  w.assign(Ncb, 0);
  if (E == 0) {
    return true;
  }
  // These checks come after the E 0 case, so an empty input needs no tables.
  if (Ncb == 0 || nullMap.size() < Ncb || in.size() < E) {
    errorLineFile(kSource, __LINE__, " cannot collect ", E, " soft values from ", in.size(),
                  " into a buffer of ", Ncb, " with ", nullMap.size(), " marks");
    return false;
  }
  // Walk the circular buffer from k0, giving the next soft value to every real position and
  // skipping dummies and fillers. A position met again (E above the real positions) adds
  // the repetition; positions never met stay 0.
  std::uint32_t p = k0 % Ncb;
  // Counts the positions skipped since the last real one. Ncb in a row means a full lap with none
  // real, which would otherwise loop forever.
  std::uint32_t skippedInARow = 0;
  std::uint32_t m = 0;
  while (m < E) {
    if (nullMap[p] == kReal) {
      // A position met again sums its values, saturated to the chase bounds.
      w[p] = saturatingAdd(in[m], w[p], itsChaseFormat.getMinQ(), itsChaseFormat.getMaxQ());
      ++m;
      skippedInARow = 0;
    } else if (++skippedInARow == Ncb) {
      errorLineFile(kSource, __LINE__, " buffer of ", Ncb, " positions holds no real bit");
      return false;
    }
    if (++p == Ncb) {
      p = 0;
    }
  }
  return true;
}

bool KRateDeMatch::deinterleaveData(const SoftValues& w, const SoftValues& nullMap,
                                    const SoftValues& P, const SoftValues& pi, SoftValues& d0,
                                    SoftValues& d1, SoftValues& d2, std::uint32_t r) const {
  const segmentationParams& seg = itsRMParams.seg;
  const bool minus = r < seg.Cminus;
  // D and Kpi are derived as in computeBlockGeometry, and the size checks below guard the table
  // indexing.
  const std::uint32_t D = (minus ? seg.Kminus : seg.Kplus) + 4;
  const std::uint64_t Kpi = 32 * std::uint64_t{minus ? itsRMParams.rowMinus : itsRMParams.rowPlus};
  d0.assign(D, 0);
  d1.assign(D, 0);
  d2.assign(D, 0);
  // w must hold the whole buffer of three streams of Kpi each.
  if (w.size() != 3 * Kpi) {
    errorLineFile(kSource, 276, " llr's size should be:", 3 * Kpi, "  size is:", w.size());
    return false;
  }
  if (Kpi < D || nullMap.size() != 3 * Kpi || P.size() != Kpi || pi.size() != Kpi) {
    errorLineFile(kSource, __LINE__, " tables do not fit an interleaver of ", Kpi,
                  " positions for ", D, " soft values: null map ", nullMap.size(), ", P ", P.size(),
                  ", pi ", pi.size());
    return false;
  }
  const auto ND = static_cast<std::uint32_t>(Kpi - D);
  const auto filler = static_cast<std::int32_t>(itsChaseFormat.getMinQ());
  for (std::size_t k = 0; k < Kpi; ++k) {
    // A filler is a known 0 bit: the strongest "0" soft value.
    const std::int32_t mark0 = nullMap[k];
    // Fillers enter d0 and d1 at the chase minimum; real positions take their collected values.
    if (mark0 != kDummy && !placeSoftValue(d0, P[k], ND, mark0 == kFiller ? filler : w[k])) {
      return false;
    }
    const std::size_t p1 = Kpi + 2 * k;
    const std::int32_t mark1 = nullMap[p1];
    if (mark1 != kDummy && !placeSoftValue(d1, P[k], ND, mark1 == kFiller ? filler : w[p1])) {
      return false;
    }
    const std::int32_t mark2 = nullMap[p1 + 1];
    // createInterleavingTables never marks v2 as a filler, so this fails only for tables built
    // otherwise.
    if (mark2 == kFiller) {
      errorLineFile(kSource, 331, " No segmentation fillers for p1. ????");
      return false;
    }
    // v2 is placed through pi, the positions shifted by one.
    if (mark2 != kDummy && !placeSoftValue(d2, pi[k], ND, w[p1 + 1])) {
      return false;
    }
  }
  return true;
}

bool KRateDeMatch::applyHARQ(const Streams& harqIn, const Streams& dematched, Streams& out,
                             std::uint32_t r) {
  const std::uint32_t D = getCodeBlockBufferLength(r) / 3;
  // The output is zeroed to D per stream before the checks, so it has that shape even on failure.
  out.resize(3);
  for (SoftValues& stream : out) {
    stream.assign(D, 0);
  }
  // Both inputs must hold D_r soft values in each of the three streams.
  for (std::size_t s = 0; s < 3; ++s) {
    const std::size_t harqSize = s < harqIn.size() ? harqIn[s].size() : 0;
    const std::size_t dematchedSize = s < dematched.size() ? dematched[s].size() : 0;
    // Longer streams pass the check, and only their first D values are combined.
    if (harqSize < D || dematchedSize < D) {
      errorLineFile(kSource, __LINE__, " HARQ stream ", s, " size should be at least:", D,
                    "  harq size is:", harqSize, "  dematched size is:", dematchedSize);
      return false;
    }
  }
  const std::int64_t minQ = itsHarqFormat.getMinQ();
  const std::int64_t maxQ = itsHarqFormat.getMaxQ();
  for (std::size_t s = 0; s < 3; ++s) {
    for (std::size_t i = 0; i < D; ++i) {
      out[s][i] = saturatingAdd(dematched[s][i], harqIn[s][i], minQ, maxQ);
    }
  }
  return true;
}

bool KRateDeMatch::rateDematchAndHARQ(const SoftValues& in, const Streams& harqIn, Streams& out,
                                      std::uint32_t r) {
  out.assign(3, SoftValues());
  Streams dematched;
  if (!rateDematchData(in, dematched, r)) {
    errorLineBare("ERROR PERFORMING RATE DEMATCH");
    return false;
  }
  // On success rateDematchData leaves the dematched streams at D each; applyHARQ checks both
  // inputs anyway.
  if (!applyHARQ(harqIn, dematched, out, r)) {
    errorLineBare("ERROR PERFORMING HARQ");
    return false;
  }
  return true;
}

bool KRateDeMatch::rateDematchConv(const SoftValues& in, SoftValues& w, SoftValues& d0,
                                   SoftValues& d1, SoftValues& d2) {
  d0.clear();
  d1.clear();
  d2.clear();
  if (!itsParamsSet) {
    errorLineBare("Need to set RM parameters before calling RM data");
    return false;
  }
  const std::uint32_t Q = itsRMParams.cqiQ;
  if (in.size() != Q) {
    errorLineBare("LLR Input Size must be: ", Q);
    return false;
  }
  SoftValues nullMap;
  SoftValues P;
  // Mode 1 selects the convolutional table. The walk starts at 0 and covers the whole buffer of
  // three Kpi, with no soft-buffer limit.
  if (!createConvInterleavingTables(1, nullMap, P)) {
    errorLineBare("Unable to create Interleaving Tables");
    return false;
  }
  const auto Ncb = static_cast<std::uint32_t>(3 * P.size());
  // Starting at 0 with E = cqiQ, soft values beyond the real positions wrap and add.
  if (!llrCollect(in, nullMap, w, 0, Ncb, Q)) {
    errorLineBare(" Error in llrCollect");
    return false;
  }
  if (!deinterleaveConvData(w, nullMap, P, d0, d1, d2)) {
    errorLineBare(" Error in deinterleaveData");
    return false;
  }
  return true;
}

bool KRateDeMatch::deinterleaveConvData(const SoftValues& w, const SoftValues& nullMap,
                                        const SoftValues& P, SoftValues& d0, SoftValues& d1,
                                        SoftValues& d2) const {
  const ConvGeometry g = convGeometry(itsRMParams.cqiSize);
  d0.assign(g.D, 0);
  d1.assign(g.D, 0);
  d2.assign(g.D, 0);
  const std::size_t Kpi = g.Kpi;
  if (w.size() != 3 * Kpi) {
    errorLineFile(kSource, 361, " llr's size should be:", 3 * Kpi, "  size is:", w.size());
    return false;
  }
  if (nullMap.size() != 3 * Kpi || P.size() != Kpi) {
    errorLineFile(kSource, __LINE__, " tables do not fit an interleaver of ", Kpi,
                  " positions: null map ", nullMap.size(), ", P ", P.size());
    return false;
  }
  SoftValues* const streams[3] = {&d0, &d1, &d2};
  for (std::size_t s = 0; s < 3; ++s) {
    for (std::size_t k = 0; k < Kpi; ++k) {
      const std::size_t p = s * Kpi + k;
      // The streams are consecutive blocks of Kpi, each placed through the same P.
      if (nullMap[p] == kReal && !placeSoftValue(*streams[s], P[k], g.ND, w[p])) {
        return false;
      }
    }
  }
  return true;
}

bool KRateDeMatch::combineAckRi(const SoftValues& softIn, SoftValues& combined, std::uint32_t Q,
                                std::uint32_t fieldSize, bool isRI) const {
  if (!itsParamsSet) {
    errorLineFile(kSource, __LINE__, "Need to set RM parameters before calling RM data");
    return false;
  }
  // A zero Q is refused before the size check, so an empty input never reaches the combiner.
  if (Q == 0) {
    errorLineFile(kSource, __LINE__,
                  isRI ? "Need to set RI_Q parameter before calling RM data"
                       : "Need to set ACK_Q parameter before calling RM data");
    return false;
  }
  if (softIn.size() != Q) {
    errorLineFile(kSource, __LINE__,
                  isRI ? "RI DataIn size must match RI_Q" : "ACK DataIn size must match ACK_Q");
    return false;
  }
  // Sizes other than 1 and 2 are refused, so decodeACKRIBits sees only fields it can decide.
  if (fieldSize != 1 && fieldSize != 2) {
    if (isRI) {
      errorLineFile(kSource, __LINE__, "RI size must be either 1 or 2 = ", fieldSize);
    } else {
      errorLineFile(kSource, __LINE__, "ACK size must be either 1 or 2");
    }
    return false;
  }
  // One coded block of the field: one modulation symbol for 1 bit, three for 2 bits.
  const std::uint32_t P = fieldSize == 1 ? itsRMParams.Qm : 3 * itsRMParams.Qm;
  if (P == 0) {
    errorLineFile(kSource, __LINE__, " modulation order is 0: no positions to combine on");
    return false;
  }
  combined.assign(P, 0);
  // Soft value i folds onto position i mod P, summed with saturation to the chase bounds. When Q
  // is not a multiple of P, the first positions get one value more.
  for (std::size_t i = 0; i < softIn.size(); ++i) {
    std::int32_t& acc = combined[i % P];
    acc = saturatingAdd(softIn[i], acc, itsChaseFormat.getMinQ(), itsChaseFormat.getMaxQ());
  }
  return true;
}

bool KRateDeMatch::rateDematchRI(const SoftValues& softIn, SoftValues& combined) const {
  return combineAckRi(softIn, combined, itsRMParams.riQ, itsRMParams.riSize, true);
}

bool KRateDeMatch::rateDematchACK(const SoftValues& softIn, SoftValues& combined) const {
  return combineAckRi(softIn, combined, itsRMParams.ackQ, itsRMParams.ackSize, false);
}

bool KRateDeMatch::rateDematchCQI(const SoftValues& softIn, SoftValues& combined) const {
  if (!itsParamsSet) {
    errorLineFile(kSource, __LINE__, "Need to set RM parameters before calling RM data");
    return false;
  }
  const std::uint32_t Q = itsRMParams.cqiQ;
  if (Q == 0) {
    errorLineFile(kSource, __LINE__, "Need to set CQI_Q parameter before calling RM data");
    return false;
  }
  if (softIn.size() != Q) {
    errorLineFile(kSource, __LINE__, "CQI DataIn size must match CQI_Q");
    return false;
  }
  // The (32, O) block code repeated: every soft value lands on its code position i mod 32.
  constexpr std::size_t kCodeLength = 32;
  // For example, Q 70 gives positions 0 to 5 three values each and positions 6 to 31 two.
  combined.assign(kCodeLength, 0);
  for (std::size_t i = 0; i < softIn.size(); ++i) {
    std::int32_t& acc = combined[i % kCodeLength];
    acc = saturatingAdd(softIn[i], acc, itsChaseFormat.getMinQ(), itsChaseFormat.getMaxQ());
  }
  return true;
}

}  // namespace brannoc
