// The results of a sweep as CSV (the counts only, identical for every thread count) and as
// JSON (the configuration, the counts and the decoder's speed), whole or a row at a time.
//
// The CSV starts with '#' lines (version, command line, what the columns mean), then the
// columns, the same for every run of a channel:
//   PUSCH: curve, snr_db, ebn0_db, blocks, transmissions, errors_1..errors_N, bler_1..bler_N
//     (blocks not decoded after transmission n, and their share; N = 4, or the largest
//     --max-tx above 4; empty beyond a curve's own), ci95_low, ci95_high, bit_errors, ber (data
//     bits wrong after the last transmission), throughput_mbps, uci_transmissions, cqi_errors,
//     cqi_error_rate, ack_errors, ack_error_rate, ri_errors, ri_error_rate, partial.
//   PUCCH: curve, snr_db, ebn0_db, reports, cqi_errors, cqi_error_rate, ack_errors,
//     ack_error_rate, ci95_low, ci95_high, partial.
// ci95 is the Wilson 95% interval of the counted error rate (see Counted): BLER after the first
// transmission when a transport block is sent. Fields a curve does not send are empty.
#ifndef BRANNOC_SIM_REPORT_H
#define BRANNOC_SIM_REPORT_H

#include <string>
#include <utility>
#include <vector>

#include "sim/Sweep.h"

namespace brannoc::sim {

// What the files record about the run besides its configuration.
struct RunInfo {
  std::string version;
  std::string commandLine;
  std::vector<std::pair<std::string, std::vector<std::string>>> options;  // every option
  std::string fixed;  // what every curve shares ("channel=pusch prb=6 ..."), the plot's title
};

// The '#' lines and the column names, each line ending in a newline.
std::string csvHeader(const SweepConfig& config, const RunInfo& info);
// The row of one point, ending in a newline.
std::string csvRow(const SweepConfig& config, const PointResult& point);
std::string formatCsv(const SweepConfig& config, const SweepResult& result, const RunInfo& info);

std::string formatJson(const SweepConfig& config, const SweepResult& result, const RunInfo& info);

// The largest number of transmissions of the curves (1 for PUCCH).
std::uint32_t maxTransmissionsOf(const SweepConfig& config);

// The error rate of a UCI field over the point's transmissions, or a negative value when
// the curve sends no such field.
double uciErrorRate(const PointResult& point, std::uint64_t errors, std::uint32_t bits);

// The Wilson score interval (95%) of errors out of trials: {low, high}; {0, 1} for no trials.
std::pair<double, double> wilson95(std::uint64_t errors, std::uint64_t trials);

// Eb/N0 in dB of a point at Es/N0 snrDb: energy per information bit (transport block and UCI)
// over the modulation symbols of one transmission.
double ebN0Db(const LinkConfig& link, double snrDb);

}  // namespace brannoc::sim

#endif
