// Expectations of a call, from its results and against them.
#include "vectors/Expected.h"

#include <span>

namespace brannoc::vectors {

namespace {

// Copies size elements from data into a vector. A null pointer gives an empty vector whatever size
// says, so an output the call left unset becomes an expectation that nothing is written.
template <typename T>
std::vector<T> written(const T* data, std::uint32_t size) {
  return data == nullptr ? std::vector<T>() : std::vector<T>(data, data + size);
}

// Compares an expected array with the size values at got; unit names what they are.
template <typename T>
void compare(const char* name, const char* unit, const std::optional<std::vector<T>>& expected,
             const T* got, std::uint32_t size, std::vector<std::string>& lines) {
  // An expectation the vector does not hold is not checked at all. This differs from an empty
  // expectation, which still requires that nothing be written.
  if (!expected) return;
  // A null result is read as zero elements, so it matches an empty expectation.
  const std::span<const T> result = got == nullptr ? std::span<const T>() : std::span(got, size);
  // When the lengths differ, the contents are not compared and only the two sizes are reported,
  // which also keeps the loop below inside both arrays.
  if (result.size() != expected->size()) {
    lines.push_back(std::string(name) + ": " + std::to_string(result.size()) + " " + unit +
                    " written, " + std::to_string(expected->size()) + " expected");
    return;
  }
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < result.size(); ++i) {
    // differing counts every mismatch, while first is set only on the first one. For example,
    // expected 0110 against 0011 gives 2 differing, first at index 1.
    if (result[i] != (*expected)[i] && differing++ == 0) first = i;
  }
  if (differing != 0) {
    lines.push_back(std::string(name) + ": " + std::to_string(differing) + " of " +
                    std::to_string(result.size()) + " " + unit + " differ, first at index " +
                    std::to_string(first));
  }
}

// A flag is checked only when the vector holds an expected value for it; a missing expectation
// never produces a line.
void compareFlag(const char* name, std::optional<std::uint32_t> expected, std::uint32_t got,
                 std::vector<std::string>& lines) {
  if (expected && *expected != got) {
    lines.push_back(std::string(name) + ": " + std::to_string(got) + ", expected " +
                    std::to_string(*expected));
  }
}

}  // namespace

// Every output becomes a held expectation, empty ones included, so a later call on this vector is
// checked against all of them.
void expectOutputs(const vexlon_ip_brannoc_SCH_outputs& out, SharedCall& call) {
  call.data = written(out.SCH_data_out, out.SCH_data_out_size);
  call.cqi = written(out.SCH_CQI_out, out.SCH_CQI_out_size);
  call.ack = written(out.SCH_ACK_out, out.SCH_ACK_out_size);
  call.ri = written(out.SCH_RI_out, out.SCH_RI_out_size);
  call.flags = {out.SCH_TB_crc_error, out.SCH_CQI_crc_error, out.SCH_ACK_parity_error,
                out.SCH_RI_parity_error};
  call.codeBlocks = written(out.CW_CRC_out, out.CW_CRC_out_size);
  const std::int32_t* harq[] = {out.sys_harq_buffer, out.p0_harq_buffer, out.p1_harq_buffer};
  // The three HARQ buffers share one written size, harq_buffer_out_size.
  for (std::size_t s = 0; s < 3; ++s) call.harqOut[s] = written(harq[s], out.harq_buffer_out_size);
}

void expectOutputs(const vexlon_ip_brannoc_CCH_outputs& out, ControlCall& call) {
  call.cqi = written(out.CCH_data_out, out.CCH_data_out_size);
  call.ack = written(out.CCH_ACK_out, out.CCH_ACK_out_size);
}

// The lines come in the order of the checks below: the four data arrays, the four flags, then the
// code-block CRCs and the three HARQ buffers.
std::vector<std::string> differences(const SharedCall& call,
                                     const vexlon_ip_brannoc_SCH_outputs& out) {
  std::vector<std::string> lines;
  compare("SCH_data_out", "bits", call.data, out.SCH_data_out, out.SCH_data_out_size, lines);
  compare("SCH_CQI_out", "bits", call.cqi, out.SCH_CQI_out, out.SCH_CQI_out_size, lines);
  compare("SCH_ACK_out", "bits", call.ack, out.SCH_ACK_out, out.SCH_ACK_out_size, lines);
  compare("SCH_RI_out", "bits", call.ri, out.SCH_RI_out, out.SCH_RI_out_size, lines);
  std::optional<std::uint32_t> blockCrc = call.flags[0];
  // With no explicit SCH_TB_crc_error, an expected transport block of at least one bit makes the
  // check require 0. An absent or empty block leaves the flag unchecked.
  if (!blockCrc && call.data && !call.data->empty()) blockCrc = 0;
  compareFlag("SCH_TB_crc_error", blockCrc, out.SCH_TB_crc_error, lines);
  compareFlag("SCH_CQI_crc_error", call.flags[1], out.SCH_CQI_crc_error, lines);
  compareFlag("SCH_ACK_parity_error", call.flags[2], out.SCH_ACK_parity_error, lines);
  compareFlag("SCH_RI_parity_error", call.flags[3], out.SCH_RI_parity_error, lines);
  compare("CW_CRC_out", "bits", call.codeBlocks, out.CW_CRC_out, out.CW_CRC_out_size, lines);
  const char* harqNames[] = {"sys_harq_buffer", "p0_harq_buffer", "p1_harq_buffer"};
  const std::int32_t* harq[] = {out.sys_harq_buffer, out.p0_harq_buffer, out.p1_harq_buffer};
  for (std::size_t s = 0; s < 3; ++s) {
    compare(harqNames[s], "values", call.harqOut[s], harq[s], out.harq_buffer_out_size, lines);
  }
  return lines;
}

std::vector<std::string> differences(const ControlCall& call,
                                     const vexlon_ip_brannoc_CCH_outputs& out) {
  std::vector<std::string> lines;
  // The control call's cqi expectation is the one compared with CCH_data_out.
  compare("CCH_data_out", "bits", call.cqi, out.CCH_data_out, out.CCH_data_out_size, lines);
  compare("CCH_ACK_out", "bits", call.ack, out.CCH_ACK_out, out.CCH_ACK_out_size, lines);
  return lines;
}

}  // namespace brannoc::vectors
