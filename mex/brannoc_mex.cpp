// brannoc_mex: the MEX gateway of the MATLAB and GNU Octave functions (brannoc_create.m,
// brannoc_sch.m, ... call it with a command name first). It holds the session's decoder
// instances behind validated handles (InstanceRegistry), moves values between MATLAB arrays
// and the C records, and turns every failure into a MATLAB error: `brannoc:status<N>` with the
// library's line for a failed call, `brannoc:badArgument` naming the argument otherwise.
// Only the MEX API is used, so MATLAB's `mex` and Octave's `mkoctfile --mex` build the same
// source.
//
// The library writes each failure as one line on std::cerr; during a call that stream is sent
// into a string, which becomes the error message (or, after a call that succeeded, a
// `brannoc:warning` warning).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "InstanceRegistry.h"
#include "MexArguments.h"
#include "mex.h"
#include "sim/ControlFields.h"
#include "tx/PucchTransmitter.h"
#include "tx/PuschTransmitter.h"
#include "vexlon_ip_brannoc_bitacc_cmodel.h"

namespace {

using namespace brannoc::mex;
namespace tx = brannoc::tx;

using Generics = vexlon_ip_brannoc_generics;
using SchControl = vexlon_ip_brannoc_SCH_controlData;
using CchControl = vexlon_ip_brannoc_CCH_controlData;

// Name and member of each generic that create reads; create passes optional = true, so a field
// left out keeps the library's default.
const RecordField<Generics> kGenerics[] = {
    {"C_NUM_PU", &Generics::C_NUM_PU},
    {"C_ALGORITHM_TYPE", &Generics::C_ALGORITHM_TYPE},
    {"C_INTERLEAVER_BUFFER_SIZE", &Generics::C_INTERLEAVER_BUFFER_SIZE},
    {"C_NUM_CQI_PU", &Generics::C_NUM_CQI_PU}};

// sch reads every one of these fields as required. brannoc_tx_pusch builds its control struct from
// the same table, so that struct can be passed straight back as the control argument of
// brannoc_sch.
const RecordField<SchControl> kSchControl[] = {{"SCH_CQI_IP_SIZE", &SchControl::SCH_CQI_IP_SIZE},
                                               {"SCH_CQI_OP_SIZE", &SchControl::SCH_CQI_OP_SIZE},
                                               {"SCH_IP_DATA_TYPE", &SchControl::SCH_IP_DATA_TYPE},
                                               {"SCH_ACK_IP_SIZE", &SchControl::SCH_ACK_IP_SIZE},
                                               {"SCH_ACK_OP_SIZE", &SchControl::SCH_ACK_OP_SIZE},
                                               {"SCH_RI_IP_SIZE", &SchControl::SCH_RI_IP_SIZE},
                                               {"SCH_RI_OP_SIZE", &SchControl::SCH_RI_OP_SIZE},
                                               {"SCH_RM_E_IDX", &SchControl::SCH_RM_E_IDX},
                                               {"SCH_CH_INT_ROWS", &SchControl::SCH_CH_INT_ROWS},
                                               {"SCH_CP", &SchControl::SCH_CP},
                                               {"SCH_RM_E_MINUS", &SchControl::SCH_RM_E_MINUS},
                                               {"SCH_RM_E_PLUS", &SchControl::SCH_RM_E_PLUS},
                                               {"SCH_TBSIZE", &SchControl::SCH_TBSIZE},
                                               {"SCH_TD_ITER", &SchControl::SCH_TD_ITER},
                                               {"SCH_QAM", &SchControl::SCH_QAM},
                                               {"SCH_USER_ID", &SchControl::SCH_USER_ID},
                                               {"SCH_SFRM", &SchControl::SCH_SFRM},
                                               {"SCH_HARQ_SFRM", &SchControl::SCH_HARQ_SFRM},
                                               {"SCH_RV", &SchControl::SCH_RV},
                                               {"SCH_ND", &SchControl::SCH_ND},
                                               {"SCH_HFC", &SchControl::SCH_HFC},
                                               {"SCH_TD_FLUSH", &SchControl::SCH_TD_FLUSH},
                                               {"SCH_TAG", &SchControl::SCH_TAG}};

// Read as required by cch and written by brannoc_tx_pucch, so the transmitter's control struct
// matches what cch expects.
const RecordField<CchControl> kCchControl[] = {{"CCH_UCI_OP_SIZE", &CchControl::CCH_UCI_OP_SIZE},
                                               {"CCH_CP", &CchControl::CCH_CP},
                                               {"CCH_ACK_OP_SIZE", &CchControl::CCH_ACK_OP_SIZE},
                                               {"CCH_USER_ID", &CchControl::CCH_USER_ID},
                                               {"CCH_TAG", &CchControl::CCH_TAG}};

// Index 0, 1 and 2 match harqIn, harqOut and the sys, p0 and p1 pointers. The same names are the
// field names of the HARQ input and output structs.
const char* const kHarqStreams[] = {"sys_harq_buffer", "p0_harq_buffer", "p1_harq_buffer"};

// The fields of a shared-channel call's output struct, in their order.
const char* const kSchOutputs[] = {
    "SCH_data_out",        "SCH_CQI_out",      "SCH_ACK_out",       "SCH_RI_out",
    "CW_CRC_out",          "SCH_TB_crc_error", "SCH_CQI_crc_error", "SCH_ACK_parity_error",
    "SCH_RI_parity_error", "SCH_TAG_out",      "SCH_data_out_size", "SCH_CQI_out_size",
    "SCH_ACK_out_size",    "SCH_RI_out_size",  "CW_CRC_out_size",   "harq_buffer_out_size"};

// The largest values the control fields that size an output array accept; a call asking for
// more fails its range check before anything is written.
constexpr std::uint32_t kMaxTbSize = 262143;
// The size of the local CQI array in sch; the requested CQI length is clamped to it.
constexpr std::uint32_t kMaxCqiBits = 127;
// The size of the local ACK and RI arrays in sch.
constexpr std::uint32_t kMaxAckRiBits = 2;
constexpr std::uint32_t kCodeBlockFlags = 64;  // more than the largest transport block needs

// The registry of the loaded MEX file; clearing the MEX file (`clear mex` in MATLAB, `clear
// functions` in both, the end of the session) destroys every instance still in it.
InstanceRegistry& registry() {
  // OR-ing with 1 makes the session tag nonzero, so every handle is at least 2^32 and 0 can mean
  // failure. A function-local static is built on first use and destroyed when the MEX file is
  // unloaded.
  static InstanceRegistry instances(static_cast<std::uint32_t>(std::random_device{}()) | 1U);
  return instances;
}

// A plain function, so it can be registered with mexAtExit.
void clearRegistry() { registry().clear(); }

// Sends std::cerr into a string while alive.
class LibraryLines {
 public:
  // itsText is declared before itsSaved, so the string stream exists before cerr is pointed at its
  // buffer.
  LibraryLines() : itsSaved(std::cerr.rdbuf(itsText.rdbuf())) {}
  // Restores cerr even when an exception leaves the scope, so later output reaches the console
  // again.
  ~LibraryLines() { std::cerr.rdbuf(itsSaved); }
  LibraryLines(const LibraryLines&) = delete;
  LibraryLines& operator=(const LibraryLines&) = delete;

  // The lines written, without the last line end.
  std::string text() const {
    std::string t = itsText.str();
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
  }

 private:
  std::ostringstream itsText;
  std::streambuf* itsSaved;
};

// A failed C call: `brannoc:status<N>` with the library's lines.
[[noreturn]] void statusError(long long status, const std::string& lines,
                              const std::string& fallback) {
  // status 0 is used for calls that return a pointer or a flag. The fallback is used only when the
  // library wrote nothing; for example, status 5 gives the id brannoc:status5.
  throw MexError{"brannoc:status" + std::to_string(status), lines.empty() ? fallback : lines};
}

// What the call reports on its way out, once every local object is destroyed: an error (and
// a warning, when warnings are made errors) leaves the MEX function without unwinding it, so
// the texts live in static strings.
struct Report {
  // Empty when the call succeeded; mexFunction raises an error only when this is set.
  std::string id;
  std::string message;
  std::string warning;
  // Wall-clock and processor time (all threads) the decodes spent in the library since the
  // last brannoc_mex('library_seconds').
  double librarySeconds = 0;
  double libraryCpuSeconds = 0;
};

Report& report() {
  // Static, so the texts are still alive when an error leaves mexFunction without returning.
  static Report r;
  return r;
}

// Raises the error, or gives the warning, through the interpreter's own functions, so that
// the message is the text itself (Octave's mexErrMsgIdAndTxt puts the gateway's name first).
void raise(const char* function, const std::string& id, const std::string& text) {
  // The "%s" format makes the interpreter print the text as it is, so any % signs in it are not
  // read as format codes.
  mxArray* args[3] = {mxCreateString(id.c_str()), mxCreateString("%s"),
                      mxCreateString(text.c_str())};
  mexCallMATLAB(0, nullptr, 3, args, function);
  // Reached after a warning returns; the three temporary strings are freed here.
  for (mxArray* a : args) mxDestroyArray(a);
}

// The library's lines after a call that succeeded, given as a brannoc:warning.
void warnLines(const std::string& lines) { report().warning = lines; }

// Times a library call: started at construction, kept in the report at destruction.
class LibraryTime {
 public:
  // Built right around the library call, so reading the arguments and building the results are not
  // counted. steady_clock measures wall time and std::clock measures processor time.
  LibraryTime() : itsStart(std::chrono::steady_clock::now()), itsCpuStart(std::clock()) {}
  ~LibraryTime() {
    report().librarySeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - itsStart).count();
    // Converts clock ticks to seconds.
    report().libraryCpuSeconds += static_cast<double>(std::clock() - itsCpuStart) / CLOCKS_PER_SEC;
  }
  LibraryTime(const LibraryTime&) = delete;
  LibraryTime& operator=(const LibraryTime&) = delete;

 private:
  std::chrono::steady_clock::time_point itsStart;
  std::clock_t itsCpuStart;
};

void needArguments(int nrhs, int lo, int hi, const char* usage) {
  if (nrhs < lo || nrhs > hi) badArgument(std::string("usage: ") + usage);
}

Instance& instance(const mxArray* value) {
  // Only a real uint64 scalar is accepted; a double could not hold most handles exactly, since the
  // session tag fills the high 32 bits.
  if (!mxIsUint64(value) || mxGetNumberOfElements(value) != 1 || mxIsComplex(value)) {
    badArgument("st must be an instance handle from brannoc_create (a uint64 scalar); got " +
                describe(value));
  }
  // The registry refuses a handle that was destroyed or that comes from an earlier registry.
  Instance* live = registry().find(*static_cast<const std::uint64_t*>(mxGetData(value)));
  if (live == nullptr) {
    badArgument(
        "st is not a live instance: it was destroyed, or the MEX functions were cleared since");
  }
  return *live;
}

// st = brannoc_create(generics)
void create(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  needArguments(nrhs, 0, 1, "st = brannoc_create(generics)");
  Generics generics = vexlon_ip_brannoc_get_default_generics();
  // An empty double ([]) means use the defaults. Any other value, including other empty values,
  // goes to readRecord, which requires a 1x1 struct.
  if (nrhs == 1 && !(mxIsEmpty(prhs[0]) && mxIsDouble(prhs[0]))) {
    readRecord(prhs[0], "generics", kGenerics, true, generics);
  }
  vexlon_ip_brannoc_state* state = nullptr;
  std::string lines;
  {
    LibraryLines capture;
    // Captured so that the library's explanation of a refusal becomes the error message.
    state = vexlon_ip_brannoc_create_state(generics);
    lines = capture.text();
  }
  if (state == nullptr) statusError(0, lines, "the generics were refused");
  const std::uint64_t handle = registry().add(state);
  // add has already destroyed the state when it returns 0.
  if (handle == 0) statusError(0, "", "no more instance handles in this session (clear mex)");
  // Registered on every create; because the registration is a single function, repeating it keeps
  // just clearRegistry.
  mexAtExit(clearRegistry);
  plhs[0] = mxCreateNumericMatrix(1, 1, mxUINT64_CLASS, mxREAL);
  *static_cast<std::uint64_t*>(mxGetData(plhs[0])) = handle;
}

// brannoc_destroy(st)
void destroy(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  needArguments(nrhs, 1, 1, "brannoc_destroy(st)");
  // Validates the handle first, so a bad one gets the explained error; after that check the
  // removal cannot report false.
  instance(prhs[0]);
  registry().remove(*static_cast<const std::uint64_t*>(mxGetData(prhs[0])));
}

// [out, harq] = brannoc_sch(st, llr, control, harq); the HARQ streams are made only when
// asked for (else the call writes them into the instance's own arrays).
void sch(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  needArguments(nrhs, 3, 4, "[out, harq] = brannoc_sch(st, llr, control, harq)");
  Instance& live = instance(prhs[0]);
  // Arguments are read in order, so the first bad one is the one reported.
  const SoftValues llr(prhs[1], "llr");
  vexlon_ip_brannoc_SCH_inputs inputs{};
  readRecord(prhs[2], "control", kSchControl, false, inputs.controlData);
  SoftValues harqIn[3];
  // When harq is absent or [], all three streams stay empty: size 0 and null data.
  if (nrhs == 4 && !(mxIsEmpty(prhs[3]) && mxIsDouble(prhs[3]))) {
    const mxArray* streams[3];
    matchFields(prhs[3], "harq", kHarqStreams, streams);
    for (int s = 0; s < 3; ++s) {
      // matchFields allows fields to be absent, but a given harq struct must hold all three
      // streams.
      if (streams[s] == nullptr)
        badArgument(std::string("harq lacks the field ") + kHarqStreams[s]);
      harqIn[s] = SoftValues(streams[s], std::string("harq.") + kHarqStreams[s]);
    }
    if (harqIn[1].size() != harqIn[0].size() || harqIn[2].size() != harqIn[0].size()) {
      badArgument(
          "harq.sys_harq_buffer, harq.p0_harq_buffer and harq.p1_harq_buffer must be "
          "of one length; got " +
          std::to_string(harqIn[0].size()) + ", " + std::to_string(harqIn[1].size()) + " and " +
          std::to_string(harqIn[2].size()));
    }
  }
  inputs.tb_llr = llr.data();
  inputs.llr_size = llr.size();
  inputs.sys_harq_buffer = harqIn[0].data();
  inputs.p0_harq_buffer = harqIn[1].data();
  inputs.p1_harq_buffer = harqIn[2].data();
  // The other two streams were checked to be the same length as the sys stream.
  inputs.harq_buffer_size = harqIn[0].size();

  const SchControl& c = inputs.controlData;
  // The capacity follows from the transport block size and is raised to at least 1, so each HARQ
  // array has room even when the capacity comes out 0.
  const std::uint32_t harq = std::max(brannoc::sim::harqCapacity(c.SCH_TBSIZE), 1U);
  vexlon_ip_brannoc_SCH_outputs o{};
  void* p = nullptr;
  // The data column holds SCH_TBSIZE clamped to 1..kMaxTbSize values; for example, 0 gives 1 and
  // 300000 gives 262143.
  mxArray* data = newColumn(mxUINT8_CLASS, std::clamp(c.SCH_TBSIZE, 1U, kMaxTbSize), p);
  o.SCH_data_out = static_cast<std::uint8_t*>(p);
  // The short outputs land here and are copied out at their lengths.
  std::uint8_t cqi[kMaxCqiBits], ack[kMaxAckRiBits], ri[kMaxAckRiBits], cw[kCodeBlockFlags];
  o.SCH_CQI_out = cqi;
  o.SCH_ACK_out = ack;
  o.SCH_RI_out = ri;
  o.CW_CRC_out = cw;
  mxArray* harqOut[3] = {nullptr, nullptr, nullptr};
  std::int32_t** harqPointers[3] = {&o.sys_harq_buffer, &o.p0_harq_buffer, &o.p1_harq_buffer};
  for (int s = 0; s < 3; ++s) {
    // When the HARQ streams are asked for, new arrays are made and returned. Otherwise the
    // instance's arrays are reused; resize keeps their allocation, so repeated calls of the same
    // size allocate nothing.
    if (nlhs >= 2) {
      harqOut[s] = newColumn(mxINT32_CLASS, harq, p);
      *harqPointers[s] = static_cast<std::int32_t*>(p);
    } else {
      live.harqScratch[s].resize(harq);
      *harqPointers[s] = live.harqScratch[s].data();
    }
  }
  o.max_harq_buffer_size = harq;
  // The limit is taken from the array actually made, after the clamp.
  o.max_SCH_data_out_size = static_cast<std::uint32_t>(mxGetNumberOfElements(data));
  // Clamped to 1..kMaxCqiBits, so the maximum passed never exceeds the local array; for example, 0
  // becomes 1 and 200 becomes 127.
  o.max_SCH_CQI_out_size = std::clamp(c.SCH_CQI_OP_SIZE, 1U, kMaxCqiBits);
  o.max_SCH_ACK_out_size = std::clamp(c.SCH_ACK_OP_SIZE, 1U, kMaxAckRiBits);
  o.max_SCH_RI_out_size = std::clamp(c.SCH_RI_OP_SIZE, 1U, kMaxAckRiBits);
  o.max_CW_CRC_out_size = kCodeBlockFlags;

  std::int32_t status = 0;
  std::string lines;
  {
    LibraryLines capture;
    {
      // Nested inside the capture, so only the library call is timed.
      LibraryTime time;
      status = vexlon_ip_brannoc_SCH_bitacc_simulate(live.state, inputs, &o);
    }
    lines = capture.text();
  }
  if (status != 0) statusError(status, lines, "the shared-channel call failed");
  // A call that succeeded can still have written lines; they become a brannoc:warning.
  warnLines(lines);

  // Made with kSchOutputs, so each set below fills an existing field in that order.
  StructBuilder out(kSchOutputs);
  // The data column is cut to the length the library reports, and the short outputs are copied out
  // at their lengths.
  out.set("SCH_data_out", cutColumn(data, o.SCH_data_out_size))
      .set("SCH_CQI_out", bitColumn(cqi, o.SCH_CQI_out_size))
      .set("SCH_ACK_out", bitColumn(ack, o.SCH_ACK_out_size))
      .set("SCH_RI_out", bitColumn(ri, o.SCH_RI_out_size))
      .set("CW_CRC_out", bitColumn(cw, o.CW_CRC_out_size))
      .set("SCH_TB_crc_error", o.SCH_TB_crc_error)
      .set("SCH_CQI_crc_error", o.SCH_CQI_crc_error)
      .set("SCH_ACK_parity_error", o.SCH_ACK_parity_error)
      .set("SCH_RI_parity_error", o.SCH_RI_parity_error)
      .set("SCH_TAG_out", o.SCH_TAG_out)
      .set("SCH_data_out_size", o.SCH_data_out_size)
      .set("SCH_CQI_out_size", o.SCH_CQI_out_size)
      .set("SCH_ACK_out_size", o.SCH_ACK_out_size)
      .set("SCH_RI_out_size", o.SCH_RI_out_size)
      .set("CW_CRC_out_size", o.CW_CRC_out_size)
      .set("harq_buffer_out_size", o.harq_buffer_out_size);
  plhs[0] = out.release();
  if (nlhs >= 2) {
    StructBuilder streams(kHarqStreams);
    for (int s = 0; s < 3; ++s) {
      // Each stream is cut to the HARQ length the library reports.
      streams.set(kHarqStreams[s], cutColumn(harqOut[s], o.harq_buffer_out_size));
    }
    plhs[1] = streams.release();
  }
}

// out = brannoc_cch(st, llr, control)
void cch(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  needArguments(nrhs, 3, 3, "out = brannoc_cch(st, llr, control)");
  vexlon_ip_brannoc_state* state = instance(prhs[0]).state;
  const SoftValues llr(prhs[1], "llr");
  // The llr values use the int32 data in place or SoftValues' own copy, and llr outlives the call.
  vexlon_ip_brannoc_CCH_inputs inputs{llr.data(), llr.size(), {}};
  readRecord(prhs[2], "control", kCchControl, false, inputs.controlData);
  // Local arrays of 16 and 4 bytes. Their sizeof values are passed as the maxima below, so the
  // library is given their real capacity.
  std::uint8_t cqi[16], ack[4];
  vexlon_ip_brannoc_CCH_outputs o{};
  o.CCH_data_out = cqi;
  o.CCH_ACK_out = ack;
  o.max_CCH_data_out_size = sizeof cqi;
  o.max_CCH_ACK_out_size = sizeof ack;
  std::int32_t status = 0;
  std::string lines;
  {
    LibraryLines capture;
    {
      LibraryTime time;
      status = vexlon_ip_brannoc_CCH_bitacc_simulate(state, inputs, &o);
    }
    lines = capture.text();
  }
  if (status != 0) statusError(status, lines, "the control-channel call failed");
  warnLines(lines);
  plhs[0] = StructBuilder()
                .set("CCH_data_out", bitColumn(cqi, o.CCH_data_out_size))
                .set("CCH_ACK_out", bitColumn(ack, o.CCH_ACK_out_size))
                .set("CCH_TAG_out", o.CCH_TAG_out)
                .set("CCH_data_out_size", o.CCH_data_out_size)
                .set("CCH_ACK_out_size", o.CCH_ACK_out_size)
                .release();
}

// brannoc_dump(st, key, channel, prefix)
void dump(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  needArguments(nrhs, 4, 4, "brannoc_dump(st, key, channel, prefix)");
  vexlon_ip_brannoc_state* state = instance(prhs[0]).state;
  const std::uint32_t key = readUint32(prhs[1], "key");
  const std::uint32_t channel = readUint32(prhs[2], "channel");
  const std::string prefix = readText(prhs[3], "prefix");
  std::uint32_t result = 0;
  std::string lines;
  {
    LibraryLines capture;
    // The prefix length is passed explicitly, so a zero byte inside the prefix is kept.
    result = IUO_set_debugfn_state(state, key, channel, prefix.data(),
                                   static_cast<std::uint32_t>(prefix.size()));
    lines = capture.text();
  }
  // A result of 0 means the key or channel was refused.
  if (result == 0) {
    statusError(0, lines,
                "no dump key " + std::to_string(key) + " on channel " + std::to_string(channel) +
                    " (keys 0..32, channels 0 and 1)");
  }
  warnLines(lines);
}

// [wall, cpu] = brannoc_mex('library_seconds'): the wall-clock and processor time the
// brannoc_sch and brannoc_cch calls spent in the library since the last such query, so that
// a benchmark compares whole MEX calls with the C calls they made (bench/octave).
void librarySecondsCommand(int nlhs, mxArray* plhs[], int nrhs, const mxArray*[]) {
  needArguments(nrhs, 0, 0, "[wall, cpu] = brannoc_mex('library_seconds')");
  plhs[0] = mxCreateDoubleScalar(std::exchange(report().librarySeconds, 0.0));
  // Reset even when only one output is asked for, so the next query starts again from zero.
  const double cpu = std::exchange(report().libraryCpuSeconds, 0.0);
  if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(cpu);
}

bool isName(const std::string& name) {
  const auto alnum = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '_';
  };
  // A MATLAB field name: a letter first, then letters, digits or underscores. "num_prb" passes;
  // "2x" and "_a" fail.
  return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '_' &&
         std::all_of(name.begin(), name.end(), alnum);
}

// The options of a transmitter function, one struct or name-value pairs, as a new struct
// (freed with the call's other temporary arrays).
mxArray* options(int nrhs, const mxArray* prhs[], const char* usage) {
  // A single struct is duplicated, so the caller's array is never changed and the result is owned
  // like a built one.
  if (nrhs == 1 && mxIsStruct(prhs[0])) return mxDuplicateArray(prhs[0]);
  // An odd count is refused. No arguments at all give an empty struct, in which every option takes
  // its default.
  if (nrhs % 2 != 0) badArgument(std::string("usage: ") + usage + " (name-value pairs)");
  mxArray* s = mxCreateStructMatrix(1, 1, 0, nullptr);
  for (int k = 0; k < nrhs; k += 2) {
    // Option names are counted by pair; the second pair is "option name 2".
    const std::string what = "option name " + std::to_string(k / 2 + 1);
    const std::string name = readText(prhs[k], what);
    if (!isName(name)) badArgument(what + " '" + name + "' is not a name");
    if (mxGetFieldNumber(s, name.c_str()) >= 0) badArgument("option " + name + " given twice");
    // The value is duplicated, so the struct owns its copy.
    mxSetFieldByNumber(s, 0, mxAddField(s, name.c_str()), mxDuplicateArray(prhs[k + 1]));
  }
  return s;
}

std::vector<std::uint8_t> bitsOption(const mxArray* o, const char* name) {
  const mxArray* v = optionalField(o, name);
  return v == nullptr ? std::vector<std::uint8_t>{} : readBits(v, name);
}

double numberOption(const mxArray* o, const char* name, double fallback) {
  const mxArray* v = optionalField(o, name);
  return v == nullptr ? fallback : readReal(v, name);
}

std::uint32_t integerOption(const mxArray* o, const char* name, std::uint32_t fallback,
                            double hi = 4294967295.0) {
  const mxArray* v = optionalField(o, name);
  return v == nullptr ? fallback : static_cast<std::uint32_t>(readInteger(v, name, 0, hi));
}

// Only 0 or 1 is accepted; 2 is refused by the range check.
bool flagOption(const mxArray* o, const char* name) { return integerOption(o, name, 0, 1) == 1; }

// esn0_db (absent or [] for the noise-free channel), seed, llr_scale, ideal_amplitude.
tx::ChannelSettings channelOptions(const mxArray* o) {
  tx::ChannelSettings channel;
  // Only esn0_db treats [] as absent, so esn0_db = [] selects the noise-free channel.
  const mxArray* esN0 = optionalField(o, "esn0_db", true);
  channel.mode = esN0 == nullptr ? tx::ChannelMode::Ideal : tx::ChannelMode::Awgn;
  if (esN0 != nullptr) channel.esN0Db = readReal(esN0, "esn0_db");
  const mxArray* seed = optionalField(o, "seed");
  // The seed defaults to 1. Its range is 0..2^53, in which every integer is exact as a double.
  channel.seed = seed == nullptr
                     ? 1
                     : static_cast<std::uint64_t>(readInteger(seed, "seed", 0, 9007199254740992.0));
  channel.llrScale = numberOption(o, "llr_scale", 1.0);
  // ideal_amplitude defaults to 64 and is limited to 0..127.
  channel.idealAmplitude = static_cast<std::int32_t>(integerOption(o, "ideal_amplitude", 64, 127));
  return channel;
}

// Appended to the known option names of both transmitter commands.
const char* const kChannelOptions[] = {"esn0_db", "seed", "llr_scale", "ideal_amplitude"};

// tx = brannoc_tx_pusch(name, value, ...)
void txPusch(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const mxArray* o = options(nrhs, prhs, "tx = brannoc_tx_pusch('num_prb', n, 'qm', q, ...)");
  std::vector<const char*> known = {
      "num_prb", "qm", "transport_block", "extended_cp",    "rv", "cqi",
      "ack",     "ri", "beta_indices",    "initial_num_prb"};
  known.insert(known.end(), std::begin(kChannelOptions), std::end(kChannelOptions));
  // Refuses any option name that is not in known before any value is read.
  checkStruct(o, "the options", known);
  tx::PuschParameters params;
  params.numPrb = readUint32(requiredField(o, "the options", "num_prb"), "num_prb");
  params.Qm = readUint32(requiredField(o, "the options", "qm"), "qm");
  params.cp = flagOption(o, "extended_cp") ? tx::CyclicPrefix::Extended : tx::CyclicPrefix::Normal;
  params.rv = integerOption(o, "rv", 0);
  params.initialNumPrb = integerOption(o, "initial_num_prb", 0);
  tx::PuschPayload payload{bitsOption(o, "transport_block"), bitsOption(o, "cqi"),
                           bitsOption(o, "ack"), bitsOption(o, "ri")};
  // The sizes come from the lengths of the bit vectors given; an absent payload has size 0.
  params.tbSize = static_cast<std::uint32_t>(payload.transportBlock.size());
  params.cqiBits = static_cast<std::uint32_t>(payload.cqi.size());
  params.ackBits = static_cast<std::uint32_t>(payload.ack.size());
  params.riBits = static_cast<std::uint32_t>(payload.ri.size());
  // Beta indices in the order CQI, ACK, RI, with defaults 8, 6 and 6.
  std::vector<std::uint32_t> beta = {8, 6, 6};
  if (const mxArray* b = optionalField(o, "beta_indices")) {
    beta = readUint32Vector(b, "beta_indices (CQI, ACK, RI)", 3);
  }
  params.cqi.betaIndex = beta[0];
  params.ack.betaIndex = beta[1];
  params.ri.betaIndex = beta[2];
  tx::PuschTransmission sent;
  const tx::TxOutcome outcome = tx::transmitPusch(params, payload, channelOptions(o), sent);
  if (!outcome.ok()) badArgument("the transmitter refused the parameters: " + outcome.text);
  const tx::PuschControlFields& f = sent.fields;
  // Built from the fields the transmitter reports, so the returned control struct describes the
  // transmission just made.
  const SchControl c = brannoc::sim::newDataControl(f, 8);
  // The llr values are returned as an int32 column, which SoftValues then reads in place.
  plhs[0] = StructBuilder()
                .set("llr", softColumn(sent.softValues.data(), sent.softValues.size()))
                .set("control", recordStruct(kSchControl, c))
                .set("harq_length", f.harqBufferLength)
                .set("code_blocks", f.C)
                .set("transport_block", bitColumn(payload.transportBlock.data(), params.tbSize))
                .set("cqi", bitColumn(payload.cqi.data(), params.cqiBits))
                .set("ack", bitColumn(payload.ack.data(), params.ackBits))
                .set("ri", bitColumn(payload.ri.data(), params.riBits))
                .release();
}

// tx = brannoc_tx_pucch(name, value, ...)
void txPucch(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const mxArray* o = options(nrhs, prhs, "tx = brannoc_tx_pucch('cqi', bits, 'ack', bits, ...)");
  std::vector<const char*> known = {"cqi", "ack", "extended_cp"};
  known.insert(known.end(), std::begin(kChannelOptions), std::end(kChannelOptions));
  checkStruct(o, "the options", known);
  const std::vector<std::uint8_t> cqi = bitsOption(o, "cqi");
  const std::vector<std::uint8_t> ack = bitsOption(o, "ack");
  const bool extended = flagOption(o, "extended_cp");
  tx::PucchTransmission sent;
  const tx::TxOutcome outcome =
      tx::transmitPucch(cqi, ack, extended ? tx::CyclicPrefix::Extended : tx::CyclicPrefix::Normal,
                        channelOptions(o), sent);
  if (!outcome.ok()) badArgument("the transmitter refused the parameters: " + outcome.text);
  // Extended CP is stored as 1 and normal CP as 0.
  const CchControl c{static_cast<std::uint32_t>(cqi.size()), extended ? 1U : 0U,
                     static_cast<std::uint32_t>(ack.size()), 0, 0};
  plhs[0] = StructBuilder()
                .set("llr", softColumn(sent.softValues.data(), sent.softValues.size()))
                .set("control", recordStruct(kCchControl, c))
                .set("cqi", bitColumn(cqi.data(), cqi.size()))
                .set("ack", bitColumn(ack.data(), ack.size()))
                .release();
}

using Command = void (*)(int, mxArray*[], int, const mxArray*[]);

struct CommandEntry {
  const char* name;
  Command run;
  int outputs;  // most output arguments
};

// Searched in order by exact name.
const CommandEntry kCommands[] = {
    {"create", create, 1},    {"destroy", destroy, 0},
    {"sch", sch, 2},          {"cch", cch, 1},
    {"dump", dump, 0},        {"tx_pusch", txPusch, 1},
    {"tx_pucch", txPucch, 1}, {"library_seconds", librarySecondsCommand, 2}};

void dispatch(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // Checked before readText, so a call with no command name gets a hint on how to use the
  // function.
  if (nrhs < 1 || !mxIsChar(prhs[0])) {
    badArgument(
        "brannoc_mex is called through brannoc_create, brannoc_sch, ... (a command name "
        "first)");
  }
  const std::string name = readText(prhs[0], "command");
  for (const CommandEntry& c : kCommands) {
    if (name != c.name) continue;
    // Too many outputs are refused before the command runs, so nothing is created.
    if (nlhs > c.outputs) {
      badArgument(name + " gives at most " + std::to_string(c.outputs) + " outputs");
    }
    // Outputs a command does not set stay null: MATLAB refuses to assign them.
    mxArray* results[2] = {nullptr, nullptr};
    // The command name is dropped, so each command sees only its own arguments.
    c.run(nlhs, results, nrhs - 1, prhs + 1);
    // Hands out at least one output, because MATLAB assigns a value to ans even when nlhs is 0.
    for (int k = 0; k < std::max(nlhs, 1) && k < 2; ++k) plhs[k] = results[k];
    for (int k = std::max(nlhs, 1); k < 2; ++k) {
      // Frees any result that is not handed out.
      if (results[k] != nullptr) mxDestroyArray(results[k]);
    }
    return;
  }
  badArgument("no brannoc_mex command " + name);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Report& r = report();
  // Cleared at the start, so a warning from an earlier call is not given again.
  r.warning.clear();
  try {
    dispatch(nlhs, plhs, nrhs, prhs);
    r.id.clear();
  } catch (const MexError& e) {
    r.id = e.id;
    r.message = e.message;
  } catch (const std::bad_alloc&) {
    r.id = "brannoc:outOfMemory";
    r.message = "out of memory";
  } catch (const std::exception& e) {
    r.id = "brannoc:internal";
    r.message = e.what();
  }
  // Raised after the try block, once every local of dispatch is destroyed and cerr is restored.
  if (!r.id.empty()) {
    raise("error", r.id, r.message);
    mexErrMsgIdAndTxt(r.id.c_str(), "%s", r.message.c_str());  // not reached
  }
  // Given only after a call that succeeded, since an error does not return.
  if (!r.warning.empty()) raise("warning", "brannoc:warning", r.warning);
}
