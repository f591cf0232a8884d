// The exported C interface of the decoder library: default generics, the generics check
// that every instance must pass, instance lifecycle and the two simulate calls.
// Every failure prints one line "File: ../s/brannoc_bitacc_cmodel.cpp(<line>)<message>",
// the line being the first line of the reporting statement in this file: each reporting
// statement carries __LINE__ on its first line (a test reads this file to keep it so). The
// argument checks of each call are one table, reported by one statement.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "KLTE_PUCCH_Decoding.h"
#include "KLTE_PUSCH_Decoding.h"
#include "SchGeometry.h"
#include "errorLine.h"
#include "vexlon_ip_brannoc_bitacc_cmodel.h"

// The instance: a copy of the generics and the two decoder objects it owns. The record comes
// from the C heap (a plain record: no constructor or destructor runs on it).
struct vexlon_ip_brannoc_state {
  vexlon_ip_brannoc_generics generics;
  brannoc::KLTE_PUSCH_Decoding* pusch_decoder;
  brannoc::KLTE_PUCCH_Decoding* pucch_decoder;
};

namespace {

constexpr std::string_view kSource = "../s/brannoc_bitacc_cmodel.cpp";

// The four generics are checked in this order; the first failure is reported.
bool checkGenerics(const vexlon_ip_brannoc_generics& generics) {
  if (generics.C_NUM_CQI_PU < 1 || generics.C_NUM_CQI_PU > 4) {
    brannoc::errorLineFile(kSource, __LINE__, "ERROR:encoder:C_NUM_CQI_PU must be 1, 2, 3 or 4.");
    return false;
  }
  const std::uint32_t numPU = generics.C_NUM_PU;
  if (numPU != 1 && numPU != 2 && numPU != 4 && numPU != 8) {
    brannoc::errorLineFile(kSource, __LINE__, "ERROR:encoder:C_NUM_PU must be 1, 2, 4 or 8.");
    return false;
  }
  if (generics.C_ALGORITHM_TYPE > 2) {
    brannoc::errorLineFile(kSource, __LINE__,
                           "ERROR:encoder:C_ALGORITHM_TYPE must be 0 or 1 or 2.");
    return false;
  }
  if (generics.C_INTERLEAVER_BUFFER_SIZE != 18432 && generics.C_INTERLEAVER_BUFFER_SIZE != 36864) {
    brannoc::errorLineFile(kSource, __LINE__,
                           "ERROR:encoder:C_INTERLEAVER_BUFFER_SIZE must be 18432 or 36864.");
    return false;
  }
  return true;
}

// Copies count values of a caller's array into a new vector; false when the vector cannot be
// had (allocation failure, or a length beyond what the container can hold).
template <typename T>
bool cacheInput(const T* values, std::uint32_t count, std::vector<T>& cached) {
  try {
    cached.assign(values, values + count);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

void reportUnhandledException() {
  brannoc::errorLineFile(kSource, __LINE__, "ERROR:decoder:Unhandled exception has occurred");
}

// Makes one of the instance's decoder objects through its factory; false, after one line,
// when the factory gives no object or throws.
template <typename Decoder>
bool createDecoder(Decoder*& decoder) {
  try {
    decoder = Decoder::create(std::string()).release();
  } catch (...) {
    reportUnhandledException();
    return false;
  }
  if (decoder == nullptr) {
    brannoc::errorLineFile(kSource, __LINE__, "ERROR:decoder:Could not create decoder");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shared-channel call
// ---------------------------------------------------------------------------------------------

using brannoc::kMaxTransportBlock;
using brannoc::SchGeometry;

constexpr std::uint64_t kNoValue = ~std::uint64_t{0};

// A value reported by a check's line, and the text that follows it.
struct ReportedValue {
  std::uint64_t number = kNoValue;
  const char* after = "";
};

// One argument check of a simulate call: its outcome, status code and line: the lead, the
// message, then up to three values each followed by its text.
struct ArgumentCheck {
  bool failed;
  std::int32_t code;
  const char* lead;
  const char* message;
  std::array<ReportedValue, 3> values{};
};

constexpr const char* kSchCalled = "ERROR:decoder:Simulate called with ";
constexpr const char* kSchError = "ERROR:decoder:";
constexpr const char* kCchCalled = "ERROR:PUCCH decoder:Simulate called with ";
constexpr const char* kNotCached =
    "ERROR:decoder:Out of memory caching input vector. Size expected:";

// Prints the line of a failed check; returns its status code.
std::int32_t reportCheck(const ArgumentCheck& check) {
  std::string values;
  for (const ReportedValue& value : check.values) {
    if (value.number != kNoValue) {
      values.append(std::to_string(value.number)).append(value.after);
    }
  }
  brannoc::errorLineFile(kSource, __LINE__, check.lead, check.message, values);
  return check.code;
}

// The first check of a table that fails, reported; 0 when all pass.
template <std::size_t N>
std::int32_t firstFailure(const ArgumentCheck (&checks)[N]) {
  for (const ArgumentCheck& check : checks) {
    if (check.failed) {
      return reportCheck(check);
    }
  }
  return VEXLON_IP_BRANNOC_OK;
}

// Evaluated in place of a null record, whose checks come first and fail first.
constexpr vexlon_ip_brannoc_SCH_outputs kNoSchOutputs{};
constexpr vexlon_ip_brannoc_generics kNoGenerics{};

// Every argument check of the shared-channel call, in its order: the records, the control
// fields, the arrays and capacities, then the sizes against the interleaver matrix, the
// generics and the segmentation. The status of the first failure (reported), or 0.
std::int32_t checkSchArguments(const vexlon_ip_brannoc_state* state,
                               const vexlon_ip_brannoc_SCH_inputs& in,
                               const vexlon_ip_brannoc_SCH_outputs* outputs,
                               const SchGeometry& geometry) {
  const vexlon_ip_brannoc_SCH_outputs& out = outputs != nullptr ? *outputs : kNoSchOutputs;
  const vexlon_ip_brannoc_generics& generics = state != nullptr ? state->generics : kNoGenerics;
  const vexlon_ip_brannoc_SCH_controlData& c = in.controlData;
  const bool data = (c.SCH_IP_DATA_TYPE & 1) != 0;
  const bool cqi = (c.SCH_IP_DATA_TYPE & 2) != 0;
  const bool ack = (c.SCH_IP_DATA_TYPE & 4) != 0;
  const bool ri = (c.SCH_IP_DATA_TYPE & 8) != 0;
  const bool newData = c.SCH_ND == 1;
  const std::uint64_t matrix = std::uint64_t{geometry.Qm} * c.SCH_CH_INT_ROWS * geometry.columns;
  const ArgumentCheck checks[] = {
      {state == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_STATE, kSchCalled, "null state structure"},
      {outputs == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_OUTPUTS, kSchCalled, "null output structure"},
      {c.SCH_CQI_IP_SIZE > 4095, VEXLON_IP_BRANNOC_SCH_BAD_CQI_IP_SIZE, kSchCalled,
       "inputs.controlData.SCH_CQI_IP_SIZE>4095"},
      {c.SCH_CQI_OP_SIZE > 127, VEXLON_IP_BRANNOC_SCH_BAD_CQI_OP_SIZE, kSchCalled,
       "inputs.controlData.SCH_CQI_OP_SIZE>127"},
      {c.SCH_CQI_IP_SIZE < c.SCH_CQI_OP_SIZE, VEXLON_IP_BRANNOC_SCH_CQI_IP_BELOW_OP, kSchCalled,
       "inputs.controlData.SCH_CQI_IP_SIZE<SCH_CQI_OP_SIZE"},
      {cqi && c.SCH_CQI_OP_SIZE == 0, VEXLON_IP_BRANNOC_SCH_CQI_WITHOUT_BITS, kSchCalled,
       "SCH_IP_DATA_TYPE=CQI and inputs.controlData.SCH_CQI_OP_SIZE=0"},
      {c.SCH_IP_DATA_TYPE > 15, VEXLON_IP_BRANNOC_SCH_BAD_IP_DATA_TYPE, kSchCalled,
       "inputs.controlData.SCH_IP_DATA_TYPE>15"},
      {c.SCH_ACK_IP_SIZE > 255, VEXLON_IP_BRANNOC_SCH_BAD_ACK_IP_SIZE, kSchCalled,
       "inputs.controlData.SCH_ACK_IP_SIZE>255"},
      {c.SCH_ACK_OP_SIZE > 2, VEXLON_IP_BRANNOC_SCH_BAD_ACK_OP_SIZE, kSchCalled,
       "inputs.controlData.SCH_ACK_OP_SIZE>2"},
      {c.SCH_ACK_IP_SIZE < c.SCH_ACK_OP_SIZE, VEXLON_IP_BRANNOC_SCH_ACK_IP_BELOW_OP, kSchCalled,
       "inputs.controlData.SCH_ACK_IP_SIZE<SCH_ACK_OP_SIZE"},
      {ack && c.SCH_ACK_OP_SIZE == 0, VEXLON_IP_BRANNOC_SCH_ACK_WITHOUT_BITS, kSchCalled,
       "SCH_IP_DATA_TYPE=ACK and inputs.controlData.SCH_ACK_OP_SIZE=0"},
      {c.SCH_RI_IP_SIZE > 255, VEXLON_IP_BRANNOC_SCH_BAD_RI_IP_SIZE, kSchCalled,
       "inputs.controlData.SCH_RI_IP_SIZE>255"},
      {c.SCH_RI_OP_SIZE > 2, VEXLON_IP_BRANNOC_SCH_BAD_RI_OP_SIZE, kSchCalled,
       "inputs.controlData.SCH_RI_OP_SIZE>2"},
      {c.SCH_RI_IP_SIZE < c.SCH_RI_OP_SIZE, VEXLON_IP_BRANNOC_SCH_RI_IP_BELOW_OP, kSchCalled,
       "inputs.controlData.SCH_RI_IP_SIZE<SCH_RI_OP_SIZE"},
      {ri && c.SCH_RI_OP_SIZE == 0, VEXLON_IP_BRANNOC_SCH_RI_WITHOUT_BITS, kSchCalled,
       "SCH_IP_DATA_TYPE=RI and inputs.controlData.SCH_RI_OP_SIZE=0"},
      {c.SCH_RM_E_IDX > 127, VEXLON_IP_BRANNOC_SCH_BAD_RM_E_IDX, kSchCalled,
       "inputs.controlData.SCH_RM_E_IDX>127"},
      {c.SCH_CH_INT_ROWS > 2047, VEXLON_IP_BRANNOC_SCH_BAD_CH_INT_ROWS, kSchCalled,
       "inputs.controlData.SCH_CH_INT_ROWS>2047"},
      {c.SCH_CH_INT_ROWS == 0, VEXLON_IP_BRANNOC_SCH_NO_CH_INT_ROWS, kSchCalled,
       "inputs.controlData.SCH_CH_INT_ROWS=0"},
      {c.SCH_CP > 1, VEXLON_IP_BRANNOC_SCH_BAD_CP, kSchCalled, "inputs.controlData.SCH_CP>1"},
      {c.SCH_RM_E_MINUS > 65535, VEXLON_IP_BRANNOC_SCH_BAD_RM_E_MINUS, kSchCalled,
       "inputs.controlData.SCH_RM_E_MINUS>65535"},
      {c.SCH_RM_E_PLUS > 65535, VEXLON_IP_BRANNOC_SCH_BAD_RM_E_PLUS, kSchCalled,
       "inputs.controlData.SCH_RM_E_PLUS>65535"},
      {data && c.SCH_RM_E_MINUS == 0, VEXLON_IP_BRANNOC_SCH_DATA_WITHOUT_E, kSchCalled,
       "SCH_IP_DATA_TYPE=DATA and inputs.controlData.SCH_RM_E_MINUS=0"},
      {c.SCH_TBSIZE > kMaxTransportBlock, VEXLON_IP_BRANNOC_SCH_BAD_TBSIZE, kSchCalled,
       "inputs.controlData.SCH_TBSIZE>262143"},
      {data && c.SCH_TBSIZE == 0, VEXLON_IP_BRANNOC_SCH_DATA_WITHOUT_TBSIZE, kSchCalled,
       "SCH_IP_DATA_TYPE=DATA and inputs.controlData.SCH_TBSIZE=0"},
      {c.SCH_TD_ITER > 15, VEXLON_IP_BRANNOC_SCH_BAD_TD_ITER, kSchCalled,
       "inputs.controlData.SCH_TD_ITER>15"},
      {data && c.SCH_TD_ITER == 0, VEXLON_IP_BRANNOC_SCH_DATA_WITHOUT_TD_ITER, kSchCalled,
       "SCH_IP_DATA_TYPE=DATA and inputs.controlData.SCH_TD_ITER=0"},
      {c.SCH_QAM > 2,
       VEXLON_IP_BRANNOC_SCH_BAD_QAM,
       kSchCalled,
       "inputs.controlData.SCH_QAM>2 = ",
       {{{c.SCH_QAM}}}},
      {c.SCH_USER_ID > 65535, VEXLON_IP_BRANNOC_SCH_BAD_USER_ID, kSchCalled,
       "inputs.controlData.SCH_USER_ID>65535"},
      {c.SCH_SFRM > 15, VEXLON_IP_BRANNOC_SCH_BAD_SFRM, kSchCalled,
       "inputs.controlData.SCH_SFRM>15"},
      {c.SCH_HARQ_SFRM > 15, VEXLON_IP_BRANNOC_SCH_BAD_HARQ_SFRM, kSchCalled,
       "inputs.controlData.SCH_HARQ_SFRM>15"},
      {c.SCH_RV > 3, VEXLON_IP_BRANNOC_SCH_BAD_RV, kSchCalled, "inputs.controlData.SCH_RV>3"},
      {c.SCH_ND > 1, VEXLON_IP_BRANNOC_SCH_BAD_ND, kSchCalled, "inputs.controlData.SCH_ND>1"},
      {c.SCH_HFC > 1, VEXLON_IP_BRANNOC_SCH_BAD_HFC, kSchCalled, "inputs.controlData.SCH_HFC>1"},
      {c.SCH_TD_FLUSH > 1, VEXLON_IP_BRANNOC_SCH_BAD_TD_FLUSH, kSchCalled,
       "inputs.controlData.SCH_TD_FLUSH>1"},
      {out.SCH_data_out == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_DATA_OUT, kSchCalled,
       "null pointer for outputs->SCH_data_out"},
      {out.SCH_ACK_out == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_ACK_OUT, kSchCalled,
       "null pointer for outputs->SCH_ACK_out"},
      {out.SCH_RI_out == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_RI_OUT, kSchCalled,
       "null pointer for outputs->SCH_RI_out"},
      {out.sys_harq_buffer == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_SYS_HARQ_OUT, kSchCalled,
       "null pointer for outputs->sys_harq_buffer"},
      {out.p0_harq_buffer == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_P0_HARQ_OUT, kSchCalled,
       "null pointer for outputs->p0_harq_buffer"},
      {out.p1_harq_buffer == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_P1_HARQ_OUT, kSchCalled,
       "null pointer for outputs->p1_harq_buffer"},
      // Arrays that would be written but cannot be: CQI bits, and the code-block flags of a
      // transmission with data soft values.
      {out.SCH_CQI_out == nullptr && c.SCH_CQI_OP_SIZE != 0, VEXLON_IP_BRANNOC_SCH_NULL_CQI_OUT,
       kSchCalled, "null pointer for outputs->SCH_CQI_out"},
      {out.CW_CRC_out == nullptr && geometry.G != 0, VEXLON_IP_BRANNOC_SCH_NULL_CW_CRC_OUT,
       kSchCalled, "null pointer for outputs->CW_CRC_out"},
      {out.max_SCH_data_out_size < c.SCH_TBSIZE, VEXLON_IP_BRANNOC_SCH_SMALL_DATA_OUT, kSchCalled,
       "outputs->max_SCH_data_out_size < inputs.controlData.SCH_TBSIZE"},
      {out.max_SCH_ACK_out_size < c.SCH_ACK_OP_SIZE, VEXLON_IP_BRANNOC_SCH_SMALL_ACK_OUT,
       kSchCalled, "outputs->max_SCH_ACK_out_size < inputs.controlData.SCH_ACK_OP_SIZE"},
      {out.max_SCH_RI_out_size < c.SCH_RI_OP_SIZE, VEXLON_IP_BRANNOC_SCH_SMALL_RI_OUT, kSchCalled,
       "outputs->max_SCH_RI_out_size < inputs.controlData.SCH_RI_OP_SIZE"},
      {out.max_SCH_CQI_out_size < c.SCH_CQI_OP_SIZE, VEXLON_IP_BRANNOC_SCH_SMALL_CQI_OUT,
       kSchCalled, "outputs->max_SCH_CQI_out_size < inputs.controlData.SCH_CQI_OP_SIZE"},
      {out.max_harq_buffer_size < in.harq_buffer_size,
       VEXLON_IP_BRANNOC_SCH_SMALL_HARQ_OUT,
       kSchCalled,
       "outputs->max_harq_buffer_size < inputs.harq_buffer_size ",
       {{{out.max_harq_buffer_size, " < "}, {in.harq_buffer_size}}}},
      {in.tb_llr == nullptr, VEXLON_IP_BRANNOC_SCH_NULL_TB_LLR, kSchCalled,
       "null pointer for inputs.tb_llr"},
      {in.sys_harq_buffer == nullptr && !newData, VEXLON_IP_BRANNOC_SCH_NULL_SYS_HARQ_IN,
       kSchCalled, "null pointer for inputs.sys_harq_buffer and not new data"},
      {in.p0_harq_buffer == nullptr && !newData, VEXLON_IP_BRANNOC_SCH_NULL_P0_HARQ_IN, kSchCalled,
       "null pointer for inputs.p0_harq_buffer and not new data"},
      {in.p1_harq_buffer == nullptr && !newData, VEXLON_IP_BRANNOC_SCH_NULL_P1_HARQ_IN, kSchCalled,
       "null pointer for inputs.p1_harq_buffer and not new data"},
      {c.SCH_CP == 0 && in.llr_size != matrix,
       VEXLON_IP_BRANNOC_SCH_LLR_NOT_NORMAL_MATRIX,
       kSchError,
       "llr_size (",
       {{{in.llr_size, ") must be same size as inputs.controlData.SCH_CH_INT_ROWS*Columns*Qm ("},
         {c.SCH_CH_INT_ROWS, " * 12)"}}}},
      {c.SCH_CP == 1 && in.llr_size != matrix,
       VEXLON_IP_BRANNOC_SCH_LLR_NOT_EXTENDED_MATRIX,
       kSchError,
       "llr_size (",
       {{{in.llr_size, ") must be same size as inputs.controlData.SCH_CH_INT_ROWS*Columns*Qm ("},
         {c.SCH_CH_INT_ROWS, " * 10 * "},
         {geometry.Qm, ")"}}}},
      {in.llr_size / geometry.Qm > generics.C_INTERLEAVER_BUFFER_SIZE,
       VEXLON_IP_BRANNOC_SCH_LLR_ABOVE_BUFFER, kSchCalled,
       "Input SCH block larger than input buffer size"},
      {out.max_harq_buffer_size < geometry.harqLength,
       VEXLON_IP_BRANNOC_SCH_HARQ_OUT_MISMATCH,
       kSchError,
       "outputs.max_harq_out_size is not correct based on ControlData fields ",
       {{{out.max_harq_buffer_size, " /= "}, {geometry.harqLength}}}},
      {c.SCH_ND == 0 && in.harq_buffer_size != geometry.harqLength,
       VEXLON_IP_BRANNOC_SCH_HARQ_IN_MISMATCH,
       kSchError,
       "harq_buffer_size is not correct based on ControlData fields ",
       {{{in.harq_buffer_size, " /= "}, {geometry.harqLength}}}},
  };
  return firstFailure(checks);
}

// Prints the interface's line of the reporting statement at line; returns code.
template <typename... Parts>
std::int32_t fail(unsigned line, std::int32_t code, const Parts&... parts) {
  brannoc::errorLineFile(kSource, line, parts...);
  return code;
}

// Decoded bits bound for one of the caller's arrays: the array is checked against its
// capacity, then (when a code is given) for null where bits are due, then written.
struct BitsCopy {
  const std::vector<std::uint8_t>& bits;
  std::uint8_t* target;
  std::uint32_t capacity;
  std::uint32_t* size;
  std::int32_t code;
  const char* message;
  std::int32_t nullCode = VEXLON_IP_BRANNOC_OK;
  const char* nullMessage = "";
};

// Copies each in turn; 0, or the code of the first that fails (reported).
template <std::size_t N>
std::int32_t copyBits(const BitsCopy (&copies)[N]) {
  for (const BitsCopy& copy : copies) {
    if (copy.bits.size() > copy.capacity) {
      return fail(__LINE__, copy.code, copy.message);
    }
    if (copy.nullCode != VEXLON_IP_BRANNOC_OK && !copy.bits.empty() && copy.target == nullptr) {
      return fail(__LINE__, copy.nullCode, kCchCalled, copy.nullMessage);
    }
    std::copy(copy.bits.begin(), copy.bits.end(), copy.target);
    *copy.size = static_cast<std::uint32_t>(copy.bits.size());
  }
  return VEXLON_IP_BRANNOC_OK;
}

// Copies the decoded results into the caller's arrays, each checked against its capacity
// first; 0, or the code of the first result that does not fit.
std::int32_t copySchResults(const brannoc::KLTE_PUSCH_Decoding::SCHResults& results,
                            const vexlon_ip_brannoc_SCH_controlData& c,
                            vexlon_ip_brannoc_SCH_outputs& out) {
  if (!results.tbOut.empty()) {
    const std::size_t n = results.harqOut.length();
    if (n > out.max_harq_buffer_size) {
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_HARQ_DOES_NOT_FIT,
                  "ERROR:decoder:Insufficient allocated space (", out.max_harq_buffer_size,
                  ") for SCH HARQ Data output array (", n, ")");
    }
    results.harqOut.copyTo({out.sys_harq_buffer, out.p0_harq_buffer, out.p1_harq_buffer}, n);
    out.harq_buffer_out_size = static_cast<std::uint32_t>(n);
  }
  const BitsCopy copies[] = {
      {results.tbOut, out.SCH_data_out, out.max_SCH_data_out_size, &out.SCH_data_out_size,
       VEXLON_IP_BRANNOC_SCH_DATA_DOES_NOT_FIT,
       "ERROR:decoder:Insufficient allocated space for SCH Data output array"},
      {results.cqiOut, out.SCH_CQI_out, out.max_SCH_CQI_out_size, &out.SCH_CQI_out_size,
       VEXLON_IP_BRANNOC_SCH_CQI_DOES_NOT_FIT,
       "ERROR:decoder:Insufficient allocated space for SCH CQI Data output array"},
      {results.ackOut, out.SCH_ACK_out, out.max_SCH_ACK_out_size, &out.SCH_ACK_out_size,
       VEXLON_IP_BRANNOC_SCH_ACK_DOES_NOT_FIT,
       "ERROR:decoder:Insufficient allocated space for SCH ACK Data output array"},
      {results.riOut, out.SCH_RI_out, out.max_SCH_RI_out_size, &out.SCH_RI_out_size,
       VEXLON_IP_BRANNOC_SCH_RI_DOES_NOT_FIT,
       "ERROR:decoder:Insufficient allocated space for SCH RI Data output array"},
  };
  if (const std::int32_t code = copyBits(copies); code != VEXLON_IP_BRANNOC_OK) {
    return code;
  }
  if (results.crc_CWs.size() > out.max_CW_CRC_out_size) {
    return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_CW_CRC_DOES_NOT_FIT,
                "ERROR:decoder:Insufficient allocated space for CW CRC output array");
  }
  out.SCH_TB_crc_error = results.tbCrcPass == 0 ? 1 : 0;
  for (std::size_t i = 0; i < results.crc_CWs.size(); ++i) {
    out.CW_CRC_out[i] = results.crc_CWs[i] == 0 ? 1 : 0;
  }
  out.SCH_CQI_crc_error = results.cqiCrcPass == 0 ? 1 : 0;
  out.SCH_ACK_parity_error = results.ackFlag;
  out.SCH_RI_parity_error = results.riFlag;
  out.CW_CRC_out_size = static_cast<std::uint32_t>(results.crc_CWs.size());
  out.SCH_TAG_out = c.SCH_TAG;
  return VEXLON_IP_BRANNOC_OK;
}

// Configures the shared-channel decoder for the call from its geometry; 0, or the status of the
// step that failed (reported). The call identifiers stay written even when a later step fails.
std::int32_t configureSchDecoder(const vexlon_ip_brannoc_state& state,
                                 const vexlon_ip_brannoc_SCH_inputs& inputs,
                                 const SchGeometry& geometry) {
  using Step = brannoc::KLTE_PUSCH_Decoding::SetupStep;
  const vexlon_ip_brannoc_SCH_controlData& c = inputs.controlData;
  switch (state.pusch_decoder->configure(geometry, inputs.llr_size)) {
    case Step::none:
      return VEXLON_IP_BRANNOC_OK;
    case Step::turboUnits:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_TURBO_UNITS_REFUSED,
                  "ERROR:decoder:Failed to setup Turbo Decoder Number Processing Units ");
    case Step::turboAlgorithm:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_TURBO_ALGORITHM_REFUSED,
                  "ERROR:decoder:Failed to setup Turbo Decoder Algorithm Type ");
    case Step::turboIterations:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_TURBO_ITERATIONS_REFUSED,
                  "ERROR:decoder:Failed to setup Turbo Decoder Iterations ");
    case Step::softValues:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_LLR_NOT_G,
                  "ERROR:decoder:llr_size must be same size as g+CQI_Q+RI_Q : ", geometry.G, " + ",
                  c.SCH_CQI_IP_SIZE, " + ", c.SCH_RI_IP_SIZE, " != ", inputs.llr_size);
    case Step::modulation:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_MODULATION_REFUSED,
                  "Error: UNABLE TO SET TX SCH PARAMETERS");
    case Step::transportBlock:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_DATA_REFUSED,
                  "Error: UNABLE TO SET TX SCH DATA PARAMETERS");
    case Step::cqi:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_CQI_REFUSED,
                  "Error: UNABLE TO SET TX SCH CQI PARAMETERS");
    case Step::ack:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_ACK_REFUSED,
                  "Error: UNABLE TO SET TX SCH ACK PARAMETERS");
    case Step::ri:
      return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_RI_REFUSED,
                  "Error: UNABLE TO SET TX SCH RI PARAMETERS");
  }
  return VEXLON_IP_BRANNOC_OK;
}

// The argument checks of the control-channel call, in their order: the status of the first
// failure (reported), or 0.
std::int32_t checkCchArguments(const vexlon_ip_brannoc_state* state,
                               const vexlon_ip_brannoc_CCH_inputs& inputs,
                               const vexlon_ip_brannoc_CCH_outputs* outputs) {
  const vexlon_ip_brannoc_CCH_controlData& control = inputs.controlData;
  const ArgumentCheck checks[] = {
      {state == nullptr, VEXLON_IP_BRANNOC_CCH_NULL_STATE, kCchCalled, "null state structure"},
      {outputs == nullptr, VEXLON_IP_BRANNOC_CCH_NULL_OUTPUTS, kCchCalled, "null output structure"},
      {control.CCH_UCI_OP_SIZE > 13, VEXLON_IP_BRANNOC_CCH_BAD_UCI_OP_SIZE, kCchCalled,
       "inputs.controlData.CCH_UCI_OP_SIZE>13"},
      {control.CCH_CP > 1, VEXLON_IP_BRANNOC_CCH_BAD_CP, kCchCalled, "inputs.controlData.CCH_CP>1"},
      {control.CCH_ACK_OP_SIZE > 2, VEXLON_IP_BRANNOC_CCH_BAD_ACK_OP_SIZE, kCchCalled,
       "inputs.controlData.CCH_ACK_OP_SIZE>2"},
      {control.CCH_USER_ID > 65535, VEXLON_IP_BRANNOC_CCH_BAD_USER_ID, kCchCalled,
       "inputs.controlData.CCH_USER_ID>65535"},
      // Soft values the call would read but cannot: refused before the decoder is touched.
      {inputs.llr == nullptr && inputs.llr_size != 0, VEXLON_IP_BRANNOC_CCH_NULL_LLR, kCchCalled,
       "null pointer for inputs.llr"},
  };
  return firstFailure(checks);
}

}  // namespace

extern "C" {

vexlon_ip_brannoc_generics vexlon_ip_brannoc_get_default_generics(void) {
  vexlon_ip_brannoc_generics generics;
  generics.C_NUM_PU = 2;
  generics.C_ALGORITHM_TYPE = 1;
  generics.C_INTERLEAVER_BUFFER_SIZE = 36864;
  generics.C_NUM_CQI_PU = 1;
  return generics;
}

vexlon_ip_brannoc_state* vexlon_ip_brannoc_create_state(vexlon_ip_brannoc_generics generics) {
  if (!checkGenerics(generics)) {
    return nullptr;
  }
  auto* state = static_cast<vexlon_ip_brannoc_state*>(std::malloc(sizeof(vexlon_ip_brannoc_state)));
  if (state == nullptr) {
    brannoc::errorLineFile(kSource, __LINE__,
                           "ERROR:encoder:Could not allocate memory for dec state");
    return nullptr;
  }
  state->generics = generics;
  state->pusch_decoder = nullptr;
  state->pucch_decoder = nullptr;
  if (!createDecoder(state->pusch_decoder) || !createDecoder(state->pucch_decoder)) {
    vexlon_ip_brannoc_destroy_state(state);
    return nullptr;
  }
  return state;
}

void vexlon_ip_brannoc_destroy_state(vexlon_ip_brannoc_state* state) {
  if (state == nullptr) {
    return;
  }
  delete state->pusch_decoder;
  state->pusch_decoder = nullptr;
  delete state->pucch_decoder;
  state->pucch_decoder = nullptr;
  std::free(state);
}

int32_t vexlon_ip_brannoc_SCH_bitacc_simulate(vexlon_ip_brannoc_state* state,
                                              vexlon_ip_brannoc_SCH_inputs inputs,
                                              vexlon_ip_brannoc_SCH_outputs* outputs) {
  const vexlon_ip_brannoc_SCH_controlData& c = inputs.controlData;
  const SchGeometry geometry =
      brannoc::schGeometry(c, state != nullptr ? state->generics : kNoGenerics);
  if (const std::int32_t code = checkSchArguments(state, inputs, outputs, geometry); code != 0) {
    return code;
  }

  brannoc::KLTE_PUSCH_Decoding& decoder = *state->pusch_decoder;
  if (const std::int32_t code = configureSchDecoder(*state, inputs, geometry); code != 0) {
    return code;
  }

  brannoc::KLTE_PUSCH_Decoding::CallBuffers& buffers = decoder.callBuffers();
  // The LLRs are read where they lie: the outputs are written only after the decode.
  const std::span<const std::int32_t> llr(inputs.tb_llr, inputs.llr_size);
  // A first transmission never reads the caller's HARQ input: its three streams stay empty.
  const bool retransmission = c.SCH_ND == 0;
  brannoc::KLTE_PUSCH_Decoding::Streams& harqIn = buffers.harqIn;
  harqIn.resize(3);
  if (!retransmission) {
    for (std::vector<std::int32_t>& stream : harqIn) {
      stream.clear();
    }
  } else if ((!cacheInput(inputs.sys_harq_buffer, inputs.harq_buffer_size, harqIn[0]) ||
              !cacheInput(inputs.p0_harq_buffer, inputs.harq_buffer_size, harqIn[1]) ||
              !cacheInput(inputs.p1_harq_buffer, inputs.harq_buffer_size, harqIn[2]))) {
    return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_HARQ_NOT_CACHED, kNotCached,
                inputs.harq_buffer_size);
  }

  brannoc::KLTE_PUSCH_Decoding::SCHResults& results = buffers.results;
  results.tbCrcPass = 1;  // no transport block decoded: no transport-block CRC failed
  results.crc_CWs.clear();
  results.ackFlag = results.riFlag = results.cqiCrcPass = 0;
  bool decoded = false;
  try {
    decoded = decoder.decodeSCH(retransmission, llr, harqIn, results);
  } catch (...) {
    reportUnhandledException();
    return VEXLON_IP_BRANNOC_EXCEPTION;
  }
  if (!decoded && retransmission) {
    return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_HARQ_DECODE_FAILED,
                "Error: Could not decode SCH with HARQ");
  }
  if (!decoded) {
    return fail(__LINE__, VEXLON_IP_BRANNOC_SCH_DECODE_FAILED, "Error: Could not decode SCH");
  }
  return copySchResults(results, c, *outputs);
}

int32_t vexlon_ip_brannoc_CCH_bitacc_simulate(vexlon_ip_brannoc_state* state,
                                              vexlon_ip_brannoc_CCH_inputs inputs,
                                              vexlon_ip_brannoc_CCH_outputs* outputs) {
  if (const std::int32_t code = checkCchArguments(state, inputs, outputs); code != 0) {
    return code;
  }
  const vexlon_ip_brannoc_CCH_controlData& control = inputs.controlData;
  brannoc::KLTE_PUCCH_Decoding& decoder = *state->pucch_decoder;
  decoder.setUserId(control.CCH_USER_ID);
  if (!decoder.setCCHParams(control.CCH_UCI_OP_SIZE, control.CCH_ACK_OP_SIZE, control.CCH_CP,
                            state->generics.C_NUM_CQI_PU)) {
    return fail(__LINE__, VEXLON_IP_BRANNOC_CCH_SIZES_REFUSED,
                "Error: UNABLE TO SET CCH PARAMETERS");
  }
  std::vector<std::int32_t> llr;
  if (!cacheInput(inputs.llr, inputs.llr_size, llr)) {
    return fail(__LINE__, VEXLON_IP_BRANNOC_CCH_LLR_NOT_CACHED, kNotCached, inputs.llr_size);
  }
  std::vector<std::uint8_t> ackBits;
  std::vector<std::uint8_t> cqiBits;
  bool decoded = false;
  try {
    decoded = decoder.decodeCCH(llr, ackBits, cqiBits);
  } catch (...) {
    reportUnhandledException();
    return VEXLON_IP_BRANNOC_EXCEPTION;
  }
  if (!decoded) {
    return fail(__LINE__, VEXLON_IP_BRANNOC_CCH_DECODE_FAILED, "Error: Could not decode CCH");
  }
  // A null output array is refused only where bits are due in it, after its capacity check,
  // so that every other failure keeps its own code.
  const BitsCopy copies[] = {
      {cqiBits, outputs->CCH_data_out, outputs->max_CCH_data_out_size, &outputs->CCH_data_out_size,
       VEXLON_IP_BRANNOC_CCH_DATA_DOES_NOT_FIT,
       "ERROR:decoder:Insufficient allocated space for CCH Data output array",
       VEXLON_IP_BRANNOC_CCH_NULL_DATA_OUT, "null pointer for outputs->CCH_data_out"},
      {ackBits, outputs->CCH_ACK_out, outputs->max_CCH_ACK_out_size, &outputs->CCH_ACK_out_size,
       VEXLON_IP_BRANNOC_CCH_ACK_DOES_NOT_FIT,
       "ERROR:decoder:Insufficient allocated space for CCH ACK Data output array",
       VEXLON_IP_BRANNOC_CCH_NULL_ACK_OUT, "null pointer for outputs->CCH_ACK_out"},
  };
  if (const std::int32_t code = copyBits(copies); code != VEXLON_IP_BRANNOC_OK) {
    return code;
  }
  outputs->CCH_TAG_out = control.CCH_TAG;
  return VEXLON_IP_BRANNOC_OK;
}

uint32_t IUO_set_debugfn_state(vexlon_ip_brannoc_state* state, uint32_t key, uint32_t channel,
                               const char* name, uint32_t nameLength) {
  if (key > 32 || channel > 1) {
    return 0;
  }
  // Nothing to switch on, or no name to read: refused like a key out of range.
  if (state == nullptr || (name == nullptr && nameLength != 0)) {
    return 0;
  }
  try {
    const std::string prefix(name == nullptr ? "" : name, nameLength);
    // No two streams of one instance on one file: the second open would truncate the file
    // under the first stream, which goes on writing at its old position.
    const brannoc::KLTE_PUSCH_Decoding& pusch = *state->pusch_decoder;
    const brannoc::KLTE_PUCCH_Decoding& pucch = *state->pucch_decoder;
    if (channel == 0) {
      state->pusch_decoder->openDumpFile(
          key, channel, prefix, [&](const std::string& file) { return pucch.holdsDumpFile(file); });
    } else {
      state->pucch_decoder->openDumpFile(
          key, channel, prefix, [&](const std::string& file) { return pusch.holdsDumpFile(file); });
    }
  } catch (...) {
    reportUnhandledException();
  }
  return 1;
}

}  // extern "C"
