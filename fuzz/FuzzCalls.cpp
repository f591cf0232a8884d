// Fuzzer calls of the two simulate functions: reading, writing, consistency and the checks
// every call must pass.
#include "FuzzCalls.h"

#include <algorithm>
#include <map>
#include <memory>

#include "KDeSegment3GPPLTE.h"

namespace brannoc::fuzz {

namespace {

// Trapping ends the process at once, so the fuzzer records the current input as a failing case;
// check reports a broken rule only through this trap.
[[noreturn]] void violated() { __builtin_trap(); }

void check(bool condition) {
  if (!condition) {
    violated();
  }
}

std::uint32_t capped(std::uint32_t n, std::uint32_t cap) { return n < cap ? n : cap; }

// Indexed by the two low bits of the generics byte; byteFromGenerics recovers the index by
// searching this table.
constexpr std::uint32_t kNumPU[] = {1, 2, 4, 8};

// Null-pointer bits of a shared-channel call.
enum NullBit : std::uint16_t {
  // Each set bit in SchCall::nulls makes runAndCheck pass null in place of the matching array, the
  // outputs record or the state.
  kNullLlr = 1 << 0,
  kNullSysIn = 1 << 1,
  kNullP0In = 1 << 2,
  kNullP1In = 1 << 3,
  kNullData = 1 << 4,
  kNullAck = 1 << 5,
  kNullRi = 1 << 6,
  kNullCqi = 1 << 7,
  kNullSysOut = 1 << 8,
  kNullP0Out = 1 << 9,
  kNullP1Out = 1 << 10,
  kNullCw = 1 << 11,
  kNullOutputs = 1 << 12,
  kNullState = 1 << 13,
};

// The statuses a call may return: success and every code the library names for its call.
constexpr std::int32_t kSchStatuses[] = {
    VEXLON_IP_BRANNOC_OK,
    VEXLON_IP_BRANNOC_SCH_NULL_STATE,
    VEXLON_IP_BRANNOC_SCH_NULL_OUTPUTS,
    VEXLON_IP_BRANNOC_SCH_BAD_CQI_IP_SIZE,
    VEXLON_IP_BRANNOC_SCH_BAD_CQI_OP_SIZE,
    VEXLON_IP_BRANNOC_SCH_CQI_IP_BELOW_OP,
    VEXLON_IP_BRANNOC_SCH_CQI_WITHOUT_BITS,
    VEXLON_IP_BRANNOC_SCH_BAD_IP_DATA_TYPE,
    VEXLON_IP_BRANNOC_SCH_BAD_ACK_IP_SIZE,
    VEXLON_IP_BRANNOC_SCH_BAD_ACK_OP_SIZE,
    VEXLON_IP_BRANNOC_SCH_ACK_IP_BELOW_OP,
    VEXLON_IP_BRANNOC_SCH_ACK_WITHOUT_BITS,
    VEXLON_IP_BRANNOC_SCH_BAD_RI_IP_SIZE,
    VEXLON_IP_BRANNOC_SCH_BAD_RI_OP_SIZE,
    VEXLON_IP_BRANNOC_SCH_RI_IP_BELOW_OP,
    VEXLON_IP_BRANNOC_SCH_RI_WITHOUT_BITS,
    VEXLON_IP_BRANNOC_SCH_BAD_RM_E_IDX,
    VEXLON_IP_BRANNOC_SCH_BAD_CH_INT_ROWS,
    VEXLON_IP_BRANNOC_SCH_NO_CH_INT_ROWS,
    VEXLON_IP_BRANNOC_SCH_BAD_CP,
    VEXLON_IP_BRANNOC_SCH_BAD_RM_E_MINUS,
    VEXLON_IP_BRANNOC_SCH_BAD_RM_E_PLUS,
    VEXLON_IP_BRANNOC_SCH_DATA_WITHOUT_E,
    VEXLON_IP_BRANNOC_SCH_BAD_TBSIZE,
    VEXLON_IP_BRANNOC_SCH_DATA_WITHOUT_TBSIZE,
    VEXLON_IP_BRANNOC_SCH_BAD_TD_ITER,
    VEXLON_IP_BRANNOC_SCH_DATA_WITHOUT_TD_ITER,
    VEXLON_IP_BRANNOC_SCH_BAD_QAM,
    VEXLON_IP_BRANNOC_SCH_BAD_USER_ID,
    VEXLON_IP_BRANNOC_SCH_BAD_SFRM,
    VEXLON_IP_BRANNOC_SCH_BAD_HARQ_SFRM,
    VEXLON_IP_BRANNOC_SCH_BAD_RV,
    VEXLON_IP_BRANNOC_SCH_BAD_ND,
    VEXLON_IP_BRANNOC_SCH_BAD_HFC,
    VEXLON_IP_BRANNOC_SCH_BAD_TD_FLUSH,
    VEXLON_IP_BRANNOC_SCH_NULL_DATA_OUT,
    VEXLON_IP_BRANNOC_SCH_NULL_ACK_OUT,
    VEXLON_IP_BRANNOC_SCH_NULL_RI_OUT,
    VEXLON_IP_BRANNOC_SCH_NULL_SYS_HARQ_OUT,
    VEXLON_IP_BRANNOC_SCH_NULL_P0_HARQ_OUT,
    VEXLON_IP_BRANNOC_SCH_NULL_P1_HARQ_OUT,
    VEXLON_IP_BRANNOC_SCH_NULL_CQI_OUT,
    VEXLON_IP_BRANNOC_SCH_NULL_CW_CRC_OUT,
    VEXLON_IP_BRANNOC_SCH_SMALL_DATA_OUT,
    VEXLON_IP_BRANNOC_SCH_SMALL_ACK_OUT,
    VEXLON_IP_BRANNOC_SCH_SMALL_RI_OUT,
    VEXLON_IP_BRANNOC_SCH_SMALL_CQI_OUT,
    VEXLON_IP_BRANNOC_SCH_SMALL_HARQ_OUT,
    VEXLON_IP_BRANNOC_SCH_NULL_TB_LLR,
    VEXLON_IP_BRANNOC_SCH_NULL_SYS_HARQ_IN,
    VEXLON_IP_BRANNOC_SCH_NULL_P0_HARQ_IN,
    VEXLON_IP_BRANNOC_SCH_NULL_P1_HARQ_IN,
    VEXLON_IP_BRANNOC_SCH_LLR_NOT_NORMAL_MATRIX,
    VEXLON_IP_BRANNOC_SCH_LLR_NOT_EXTENDED_MATRIX,
    VEXLON_IP_BRANNOC_SCH_LLR_ABOVE_BUFFER,
    VEXLON_IP_BRANNOC_SCH_HARQ_OUT_MISMATCH,
    VEXLON_IP_BRANNOC_SCH_HARQ_IN_MISMATCH,
    VEXLON_IP_BRANNOC_SCH_TURBO_UNITS_REFUSED,
    VEXLON_IP_BRANNOC_SCH_TURBO_ALGORITHM_REFUSED,
    VEXLON_IP_BRANNOC_SCH_TURBO_ITERATIONS_REFUSED,
    VEXLON_IP_BRANNOC_SCH_LLR_NOT_G,
    VEXLON_IP_BRANNOC_SCH_MODULATION_REFUSED,
    VEXLON_IP_BRANNOC_SCH_DATA_REFUSED,
    VEXLON_IP_BRANNOC_SCH_CQI_REFUSED,
    VEXLON_IP_BRANNOC_SCH_ACK_REFUSED,
    VEXLON_IP_BRANNOC_SCH_RI_REFUSED,
    VEXLON_IP_BRANNOC_SCH_LLR_NOT_CACHED,
    VEXLON_IP_BRANNOC_SCH_HARQ_NOT_CACHED,
    VEXLON_IP_BRANNOC_SCH_DECODE_FAILED,
    VEXLON_IP_BRANNOC_SCH_HARQ_DECODE_FAILED,
    VEXLON_IP_BRANNOC_SCH_HARQ_DOES_NOT_FIT,
    VEXLON_IP_BRANNOC_SCH_DATA_DOES_NOT_FIT,
    VEXLON_IP_BRANNOC_SCH_CQI_DOES_NOT_FIT,
    VEXLON_IP_BRANNOC_SCH_ACK_DOES_NOT_FIT,
    VEXLON_IP_BRANNOC_SCH_RI_DOES_NOT_FIT,
    VEXLON_IP_BRANNOC_SCH_CW_CRC_DOES_NOT_FIT,
};
constexpr std::int32_t kCchStatuses[] = {
    VEXLON_IP_BRANNOC_OK,
    VEXLON_IP_BRANNOC_CCH_NULL_STATE,
    VEXLON_IP_BRANNOC_CCH_NULL_OUTPUTS,
    VEXLON_IP_BRANNOC_CCH_BAD_UCI_OP_SIZE,
    VEXLON_IP_BRANNOC_CCH_BAD_CP,
    VEXLON_IP_BRANNOC_CCH_BAD_ACK_OP_SIZE,
    VEXLON_IP_BRANNOC_CCH_BAD_USER_ID,
    VEXLON_IP_BRANNOC_CCH_NULL_LLR,
    VEXLON_IP_BRANNOC_CCH_SIZES_REFUSED,
    VEXLON_IP_BRANNOC_CCH_LLR_NOT_CACHED,
    VEXLON_IP_BRANNOC_CCH_DECODE_FAILED,
    VEXLON_IP_BRANNOC_CCH_DATA_DOES_NOT_FIT,
    VEXLON_IP_BRANNOC_CCH_NULL_DATA_OUT,
    VEXLON_IP_BRANNOC_CCH_ACK_DOES_NOT_FIT,
    VEXLON_IP_BRANNOC_CCH_NULL_ACK_OUT,
};

// A status missing from the list makes the caller's check trap, and that includes the exception
// code 999, which neither list holds.
template <std::size_t N>
bool known(const std::int32_t (&statuses)[N], std::int32_t status) {
  return std::find(std::begin(statuses), std::end(statuses), status) != std::end(statuses);
}

}  // namespace

// Bits 0-1 pick C_NUM_PU, bits 2-3 the algorithm with 3 folded to 1, bit 4 the 18432 buffer, and
// bits 5-6 C_NUM_CQI_PU - 1; bit 7 is ignored. For 0x5E: PU index 2 gives 4, algorithm bits 3
// become 1, bit 4 gives 18432, and bits 5-6 = 2 give 3.
vexlon_ip_brannoc_generics genericsFromByte(std::uint8_t g) {
  vexlon_ip_brannoc_generics generics;
  generics.C_NUM_PU = kNumPU[g & 3];
  generics.C_ALGORITHM_TYPE = ((g >> 2) & 3) == 3 ? 1 : (g >> 2) & 3;
  generics.C_INTERLEAVER_BUFFER_SIZE = (g & 0x10) != 0 ? 18432 : 36864;
  generics.C_NUM_CQI_PU = 1 + ((g >> 5) & 3);
  return generics;
}

// Packs the fields back into the layout genericsFromByte reads, so encoding a decoded byte clears
// bit 7 and turns algorithm bits 3 into 1. Distinct generics from genericsFromByte get distinct
// bytes, and instanceFor uses the byte as its map key.
std::uint8_t byteFromGenerics(const vexlon_ip_brannoc_generics& g) {
  const auto pu = static_cast<std::uint8_t>(
      std::find(std::begin(kNumPU), std::end(kNumPU), g.C_NUM_PU) - std::begin(kNumPU));
  return static_cast<std::uint8_t>((pu & 3) | (g.C_ALGORITHM_TYPE & 3) << 2 |
                                   (g.C_INTERLEAVER_BUFFER_SIZE == 18432 ? 0x10 : 0) |
                                   ((g.C_NUM_CQI_PU - 1) & 3) << 5);
}

// Fields are consumed in exactly the order write emits them, so a written call can be read back.
SchCall SchCall::read(FuzzInput& in) {
  SchCall c;
  c.generics = genericsFromByte(in.byte());
  c.flags = in.byte();
  // Two bytes, low byte first, give the null bits.
  c.nulls = static_cast<std::uint16_t>(in.byte() | in.byte() << 8);
  // Treats the 23 consecutive uint32_t fields of the control record, from SCH_CQI_IP_SIZE to
  // SCH_TAG, as one array, so this depends on that record's field order and count.
  std::uint32_t* fields = &c.control.SCH_CQI_IP_SIZE;
  for (int k = 0; k < 23; ++k) fields[k] = in.word();
  c.llrSize = capped(in.word(), kMaxSoftValues);
  c.harqSize = capped(in.word(), kMaxSoftValues);
  for (std::uint32_t& capacity : c.capacities) capacity = capped(in.word(), kMaxCapacity);
  // keepShort runs before makeConsistent so that the segmentation, sizes and capacities derived
  // there use the shortened SCH_TBSIZE; flag bit 1 opts into the consistency step.
  c.keepShort();
  if ((c.flags & 2) != 0) {
    c.makeConsistent();
  }
  // Soft values are read only after makeConsistent may have replaced llrSize and harqSize, so
  // their counts match the final sizes; flag bit 0 selects the encoding passed to softValues.
  const bool wide = (c.flags & 1) != 0;
  c.llr = in.softValues(c.llrSize, wide);
  for (auto& stream : c.harqIn) stream = in.softValues(c.harqSize, wide);
  return c;
}

// The sizes written are those left after keepShort and makeConsistent, and the soft values use the
// same flag bit 0 as read.
void SchCall::write(FuzzOutput& out) const {
  out.byte(byteFromGenerics(generics));
  out.byte(flags);
  out.byte(static_cast<std::uint8_t>(nulls));
  out.byte(static_cast<std::uint8_t>(nulls >> 8));
  const std::uint32_t* fields = &control.SCH_CQI_IP_SIZE;
  for (int k = 0; k < 23; ++k) out.word(fields[k]);
  out.word(llrSize);
  out.word(harqSize);
  for (const std::uint32_t capacity : capacities) out.word(capacity);
  out.softValues(llr, (flags & 1) != 0);
  for (const auto& stream : harqIn) out.softValues(stream, (flags & 1) != 0);
}

void SchCall::keepShort() {
  std::uint32_t& iterations = control.SCH_TD_ITER;
  // An in-range iteration count becomes 1 or 2 (4 gives 2, 15 gives 1). A count of 0 or above 15
  // stays as drawn, so the range checks are still reached.
  if (iterations >= 1 && iterations <= 15) {
    iterations = 1 + (iterations - 1) % 2;
  }
  std::uint32_t& tb = control.SCH_TBSIZE;
  // Transport-block sizes 1..261999 fold into 1..12288 (12289 gives 1). A size of 0 or of 262000
  // and above stays as drawn, so the empty, largest and out-of-range sizes are still tried.
  if (tb >= 1 && tb < 262000) {
    tb = 1 + (tb - 1) % 12288;
  }
}

void SchCall::makeConsistent() {
  vexlon_ip_brannoc_SCH_controlData& c = control;
  // An out-of-range modulation, cyclic prefix, row count or transport-block size leaves the call
  // as drawn, because Qm, the column count and the segmentation below need those fields in range.
  if (c.SCH_QAM > 2 || c.SCH_CP > 1 || c.SCH_CH_INT_ROWS == 0 || c.SCH_CH_INT_ROWS > 2047 ||
      c.SCH_TBSIZE > 262143) {
    return;
  }
  // Qm is 2, 4 or 6. With SCH_QAM 1, SCH_CP 0 and 100 rows, the matrix holds 4 * 100 * 12 = 4800
  // soft values, the size the matrix checks expect.
  const std::uint32_t Qm = 2 + 2 * c.SCH_QAM;
  const std::uint32_t columns = c.SCH_CP == 0 ? 12 : 10;
  llrSize = capped(Qm * c.SCH_CH_INT_ROWS * columns, kMaxSoftValues);
  KDeSegment3GPPLTE segmentation;
  segmentation.setTBSize(c.SCH_TBSIZE);
  const segmentationParams seg = segmentation.getSegmentationParams();
  // The sum is taken in 64 bits so two large fields cannot wrap. ACK soft values are not
  // subtracted, matching the header's llr_size = G + SCH_CQI_IP_SIZE + SCH_RI_IP_SIZE rule.
  const std::uint64_t control = std::uint64_t{c.SCH_CQI_IP_SIZE} + c.SCH_RI_IP_SIZE;
  if (control <= llrSize && seg.C > 0) {
    // Blocks 0 .. SCH_RM_E_IDX = 0 take the remainder: G = E- + (C - 1) E+.
    const std::uint32_t G = llrSize - static_cast<std::uint32_t>(control);
    c.SCH_RM_E_IDX = 0;
    // With G = 4801 and C = 3, E+ = 1600 and E- = 4801 - 2 * 1600 = 1601, so the blocks add up to
    // G exactly.
    c.SCH_RM_E_PLUS = G / seg.C;
    c.SCH_RM_E_MINUS = G - (seg.C - 1) * c.SCH_RM_E_PLUS;
  }
  // Each code block keeps K + 4 HARQ values, the sum(K + 4) the header checks both HARQ sizes
  // against; a zero transport-block size gives no HARQ values.
  const std::uint32_t harqLength =
      c.SCH_TBSIZE == 0 ? 0 : (seg.Kplus + 4) * seg.Cplus + (seg.Kminus + 4) * seg.Cminus;
  // A retransmission (SCH_ND 0) must pass HARQ input of exactly that length. New data never reads
  // the input buffers, so the drawn size is kept.
  harqSize = c.SCH_ND == 0 ? harqLength : harqSize;
  // Capacities are only raised, never lowered, so a larger drawn capacity survives. Each is raised
  // to what a successful call writes: HARQ values (no fewer than harq_buffer_size), data bits,
  // ACK, RI and CQI bits, and one CRC flag per code block.
  capacities[0] = std::max(capacities[0], std::max(harqLength, harqSize));
  capacities[1] = std::max(capacities[1], c.SCH_TBSIZE);
  capacities[2] = std::max(capacities[2], c.SCH_ACK_OP_SIZE);
  capacities[3] = std::max(capacities[3], c.SCH_RI_OP_SIZE);
  capacities[4] = std::max(capacities[4], c.SCH_CQI_OP_SIZE);
  capacities[5] = std::max(capacities[5], seg.C);
}

// Keeps one library instance per generics byte for the whole process, created on first use and
// destroyed by the static destructor at exit. Calls with the same generics therefore share an
// instance, together with whatever configuration earlier calls left in it.
vexlon_ip_brannoc_state* instanceFor(const vexlon_ip_brannoc_generics& generics) {
  struct Instances {
    std::map<std::uint8_t, vexlon_ip_brannoc_state*> byGenerics;
    ~Instances() {
      for (const auto& entry : byGenerics) vexlon_ip_brannoc_destroy_state(entry.second);
    }
  };
  static Instances instances;
  vexlon_ip_brannoc_state*& state = instances.byGenerics[byteFromGenerics(generics)];
  if (state == nullptr) {
    state = vexlon_ip_brannoc_create_state(generics);
  }
  // genericsFromByte only yields values inside the header's generics ranges, so a failed creation
  // traps.
  check(state != nullptr);
  return state;
}

void runAndCheck(const SchCall& call, vexlon_ip_brannoc_state* state) {
  // Each array exactly as large as declared, in its own allocation, up to 2^20 values: no
  // call may write more (a transport block has at most 262143 bits and 43 code blocks of
  // 6148 HARQ values), and a declared capacity of up to 2^32 - 1 must not make the harness
  // itself run out of memory.
  static constexpr std::uint32_t kLargestWrite = 1U << 20;
  const auto allocated = [](std::uint32_t capacity) { return std::min(capacity, kLargestWrite); };
  std::vector<std::int32_t> llr = call.llr;
  std::array<std::vector<std::int32_t>, 3> harqIn = call.harqIn;
  const auto& cap = call.capacities;
  std::vector<std::uint8_t> data(allocated(cap[1])), ack(allocated(cap[2])), ri(allocated(cap[3])),
      cqi(allocated(cap[4])), cw(allocated(cap[5]));
  std::array<std::vector<std::int32_t>, 3> harqOut{std::vector<std::int32_t>(allocated(cap[0])),
                                                   std::vector<std::int32_t>(allocated(cap[0])),
                                                   std::vector<std::int32_t>(allocated(cap[0]))};
  // Returns a null pointer when the given null bit is set in call.nulls, otherwise the vector's
  // data.
  const auto ptr = [&call](auto& v, std::uint16_t bit) {
    return (call.nulls & bit) != 0 ? nullptr : v.data();
  };
  // Positional initialisation, so the order must follow the field order of
  // vexlon_ip_brannoc_SCH_inputs.
  const vexlon_ip_brannoc_SCH_inputs inputs{ptr(llr, kNullLlr),
                                            ptr(harqIn[0], kNullSysIn),
                                            ptr(harqIn[1], kNullP0In),
                                            ptr(harqIn[2], kNullP1In),
                                            call.llrSize,
                                            call.harqSize,
                                            call.control};
  // Value-initialised so that when the record is withheld (kNullOutputs) or untouched by a
  // failure, every size reads 0 and the checks below still hold.
  vexlon_ip_brannoc_SCH_outputs outputs{};
  outputs.SCH_data_out = ptr(data, kNullData);
  outputs.SCH_ACK_out = ptr(ack, kNullAck);
  outputs.SCH_RI_out = ptr(ri, kNullRi);
  outputs.SCH_CQI_out = ptr(cqi, kNullCqi);
  outputs.sys_harq_buffer = ptr(harqOut[0], kNullSysOut);
  outputs.p0_harq_buffer = ptr(harqOut[1], kNullP0Out);
  outputs.p1_harq_buffer = ptr(harqOut[2], kNullP1Out);
  outputs.CW_CRC_out = ptr(cw, kNullCw);
  outputs.max_harq_buffer_size = cap[0];
  outputs.max_SCH_data_out_size = cap[1];
  outputs.max_SCH_ACK_out_size = cap[2];
  outputs.max_SCH_RI_out_size = cap[3];
  outputs.max_SCH_CQI_out_size = cap[4];
  outputs.max_CW_CRC_out_size = cap[5];
  const std::int32_t status = vexlon_ip_brannoc_SCH_bitacc_simulate(
      (call.nulls & kNullState) != 0 ? nullptr : state, inputs,
      (call.nulls & kNullOutputs) != 0 ? nullptr : &outputs);
  // Checked on every call, whatever the status: an unlisted status traps, and no reported size may
  // exceed its declared capacity.
  check(known(kSchStatuses, status));
  check(outputs.harq_buffer_out_size <= cap[0] && outputs.SCH_data_out_size <= cap[1] &&
        outputs.SCH_ACK_out_size <= cap[2] && outputs.SCH_RI_out_size <= cap[3] &&
        outputs.SCH_CQI_out_size <= cap[4] && outputs.CW_CRC_out_size <= cap[5]);
  // On success the CQI, ACK and RI sizes must equal the requested output sizes and the tag must
  // come back. The data size is 0 when no data was carried, else SCH_TBSIZE.
  if (status == 0) {
    const vexlon_ip_brannoc_SCH_controlData& c = call.control;
    check(outputs.SCH_CQI_out_size == c.SCH_CQI_OP_SIZE &&
          outputs.SCH_ACK_out_size == c.SCH_ACK_OP_SIZE &&
          outputs.SCH_RI_out_size == c.SCH_RI_OP_SIZE && outputs.SCH_TAG_out == c.SCH_TAG);
    check(outputs.SCH_data_out_size == 0 || outputs.SCH_data_out_size == c.SCH_TBSIZE);
  }
}

// Follows the shared-channel layout but with one null byte, five control fields from
// CCH_UCI_OP_SIZE to CCH_TAG, and no consistency step. llrSize is capped at 4096 and each output
// capacity at 64.
CchCall CchCall::read(FuzzInput& in) {
  CchCall c;
  c.generics = genericsFromByte(in.byte());
  c.flags = in.byte();
  c.nulls = in.byte();
  std::uint32_t* fields = &c.control.CCH_UCI_OP_SIZE;
  for (int k = 0; k < 5; ++k) fields[k] = in.word();
  c.llrSize = capped(in.word(), 4096);
  c.maxData = capped(in.word(), 64);
  c.maxAck = capped(in.word(), 64);
  c.llr = in.softValues(c.llrSize, (c.flags & 1) != 0);
  return c;
}

// Mirrors read field for field, so a written call reads back the same.
void CchCall::write(FuzzOutput& out) const {
  out.byte(byteFromGenerics(generics));
  out.byte(flags);
  out.byte(nulls);
  const std::uint32_t* fields = &control.CCH_UCI_OP_SIZE;
  for (int k = 0; k < 5; ++k) out.word(fields[k]);
  out.word(llrSize);
  out.word(maxData);
  out.word(maxAck);
  out.softValues(llr, (flags & 1) != 0);
}

// Output arrays are allocated at exactly their declared capacities. The null bits are literal
// here: 1 for the LLRs, 2 the CQI output, 4 the ACK output, 8 the outputs record, 16 the state.
void runAndCheck(const CchCall& call, vexlon_ip_brannoc_state* state) {
  std::vector<std::int32_t> llr = call.llr;
  std::vector<std::uint8_t> data(call.maxData), ack(call.maxAck);
  // Positional: arrays, then capacities, then the two written sizes and the tag, all starting at 0
  // so that a withheld record passes the size check.
  vexlon_ip_brannoc_CCH_outputs outputs{(call.nulls & 2) != 0 ? nullptr : data.data(),
                                        (call.nulls & 4) != 0 ? nullptr : ack.data(),
                                        call.maxData,
                                        call.maxAck,
                                        0,
                                        0,
                                        0};
  const vexlon_ip_brannoc_CCH_inputs inputs{(call.nulls & 1) != 0 ? nullptr : llr.data(),
                                            call.llrSize, call.control};
  const std::int32_t status = vexlon_ip_brannoc_CCH_bitacc_simulate(
      (call.nulls & 16) != 0 ? nullptr : state, inputs, (call.nulls & 8) != 0 ? nullptr : &outputs);
  check(known(kCchStatuses, status));
  check(outputs.CCH_data_out_size <= call.maxData && outputs.CCH_ACK_out_size <= call.maxAck);
  // On success both sizes must equal the requested ones and the tag must be copied.
  if (status == 0) {
    check(outputs.CCH_data_out_size == call.control.CCH_UCI_OP_SIZE &&
          outputs.CCH_ACK_out_size == call.control.CCH_ACK_OP_SIZE &&
          outputs.CCH_TAG_out == call.control.CCH_TAG);
  }
}

}  // namespace brannoc::fuzz
