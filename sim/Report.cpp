// CSV by hand (fixed columns), JSON through nlohmann::json.
#include "sim/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace brannoc::sim {

namespace {

// Six significant digits in %g form: 0.000123456789 prints as 0.000123457 and 1e-7 as 1e-07.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Quoted only when the text holds a comma, a double quote or a newline; inner quotes are doubled,
// so a"b,c becomes "a""b,c".
std::string csvText(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A PUCCH link always sends one transmission, whatever maxTransmissions holds.
std::uint32_t transmissionsOf(const LinkConfig& link) {
  return link.channel == Channel::Pusch ? link.maxTransmissions : 1;
}

// Judged by the first curve alone; with no curves the run counts as PUSCH.
bool pucchRun(const SweepConfig& config) {
  return !config.curves.empty() && config.curves[0].link.channel == Channel::Pucch;
}

// The bler columns: 4, or more when a curve sends more.
std::uint32_t blerColumns(const SweepConfig& config) {
  // A longest curve of 6 transmissions gives 6 columns, and one of 2 still gives 4.
  return std::max<std::uint32_t>(4, maxTransmissionsOf(config));
}

// The trials of the counted error rate: blocks for the data, transmissions for UCI.
std::uint64_t countedTrials(const LinkConfig& link, const PointResult& p) {
  // Pairs with countedErrors, so the Wilson interval is taken over the same trials as the counted
  // error rate.
  return countedOf(link) == Counted::Data ? p.blocks : p.uciTransmissions;
}

// Joins each curve's counted-error name with " or ", each name once, in the order first met.
std::string countedText(const SweepConfig& config) {
  std::string text;
  for (const Curve& c : config.curves) {
    const std::string name = countedName(countedOf(c.link));
    if (text.find(name) == std::string::npos) text += (text.empty() ? "" : " or ") + name;
  }
  return text;
}

}  // namespace

std::uint32_t maxTransmissionsOf(const SweepConfig& config) {
  // Starts at 1, so a configuration without curves reports one transmission.
  std::uint32_t n = 1;
  for (const Curve& c : config.curves) n = std::max(n, transmissionsOf(c.link));
  return n;
}

// -1 marks no rate, either because the field has no bits or because no UCI transmission was made;
// the CSV turns it into empty cells and the JSON into null. The rate is per UCI transmission, not
// per block.
double uciErrorRate(const PointResult& point, std::uint64_t errors, std::uint32_t bits) {
  if (bits == 0 || point.uciTransmissions == 0) return -1.0;
  return static_cast<double>(errors) / static_cast<double>(point.uciTransmissions);
}

// Wilson score interval clamped to [0, 1]; no trials gives the whole range. Worked example: 0
// errors in 100 trials gives centre 0.0185 and half-width 0.0185, so about [0, 0.037].
std::pair<double, double> wilson95(std::uint64_t errors, std::uint64_t trials) {
  if (trials == 0) return {0.0, 1.0};
  constexpr double z = 1.959963984540054;
  const double n = static_cast<double>(trials);
  const double p = static_cast<double>(errors) / n;
  const double scale = 1.0 / (1.0 + z * z / n);
  const double centre = (p + z * z / (2 * n)) * scale;
  const double half = z * scale * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

double ebN0Db(const LinkConfig& l, double snrDb) {
  // 12 subcarriers times 12 (normal) or 10 (extended) data symbols per PRB.
  const double symbolsPerPrb = 12.0 * (l.cp == tx::CyclicPrefix::Normal ? 12 : 10);
  // PUCCH format 2: 20 coded bits in 10 QPSK symbols.
  const double symbols = l.channel == Channel::Pusch ? l.numPrb * symbolsPerPrb : 10.0;
  const double bits =
      (l.channel == Channel::Pusch ? l.tbSize + l.riBits : 0) + l.cqiBits + l.ackBits;
  // Eb/N0 = Es/N0 + 10 log10(symbols / bits); 6 normal-prefix PRBs carry 864 symbols, so 1032 bits
  // give Es/N0 - 0.77 dB. With no bits the SNR is returned unchanged.
  return bits == 0 ? snrDb : snrDb + 10.0 * std::log10(symbols / bits);
}

// Comment lines start with '#' and describe the run, the SNR's meaning, and the counted errors
// before the column names.
std::string csvHeader(const SweepConfig& config, const RunInfo& info) {
  std::string csv = "# brannoc " + info.version + ": " + info.commandLine + "\n";
  if (!info.fixed.empty()) csv += "# fixed: " + info.fixed + "\n";
  const bool fadingCurves =
      std::any_of(config.curves.begin(), config.curves.end(),
                  [](const Curve& c) { return c.link.fading.model != fading::ChannelModel::Awgn; });
  csv += fadingCurves ? "# snr_db: Es/N0 of the modulation symbols (awgn), or per receive antenna "
                        "in the occupied bandwidth (fading models, TS 36.104 8.2)"
                      : "# snr_db: Es/N0 of the modulation symbols";
  csv += "; ebn0_db: Eb/N0 per information bit\n";
  csv += "# errors that end a point: " + countedText(config) +
         "; ci95_low, ci95_high: Wilson 95% interval of that error rate\n";
  csv += "# partial: 1 for a point cut short by an interrupt\n";
  // A PUCCH run gets its own shorter column set, chosen by the first curve.
  if (pucchRun(config)) {
    return csv +
           "curve,snr_db,ebn0_db,reports,cqi_errors,cqi_error_rate,ack_errors,ack_error_rate,"
           "ci95_low,ci95_high,partial\n";
  }
  // One errors_k and one bler_k column for each k = 1..n, n from blerColumns, so every row has the
  // same width.
  const std::uint32_t n = blerColumns(config);
  csv += "curve,snr_db,ebn0_db,blocks,transmissions";
  for (std::uint32_t k = 1; k <= n; ++k) csv += ",errors_" + std::to_string(k);
  for (std::uint32_t k = 1; k <= n; ++k) csv += ",bler_" + std::to_string(k);
  return csv +
         ",ci95_low,ci95_high,bit_errors,ber,throughput_mbps,uci_transmissions,cqi_errors,"
         "cqi_error_rate,ack_errors,ack_error_rate,ri_errors,ri_error_rate,partial\n";
}

std::string csvRow(const SweepConfig& config, const PointResult& p) {
  const LinkConfig& link = config.curves[p.curve].link;
  const auto [low, high] = wilson95(countedErrors(link, p), countedTrials(link, p));
  // Produces two cells, the error count and the rate, or two empty cells when uciErrorRate returns
  // -1.
  const auto uci = [&](std::uint64_t errors, std::uint32_t bits) {
    const double rate = uciErrorRate(p, errors, bits);
    return rate < 0 ? std::string(",,") : "," + std::to_string(errors) + "," + number(rate);
  };
  std::string csv = csvText(config.curves[p.curve].label) + "," + number(p.snrDb) + "," +
                    number(ebN0Db(link, p.snrDb)) + "," + std::to_string(p.blocks);
  // The PUCCH row follows the PUCCH header: reports come from blocks, then CQI and ACK pairs, the
  // interval and the partial flag.
  if (link.channel == Channel::Pucch) {
    return csv + uci(p.cqiErrors, link.cqiBits) + uci(p.ackErrors, link.ackBits) + "," +
           number(low) + "," + number(high) + "," + (p.partial ? "1" : "0") + "\n";
  }
  // Without a transport block the errors and bler cells stay empty, and so do bit_errors, ber and
  // throughput.
  const bool data = link.tbSize > 0;
  csv += "," + std::to_string(p.transmissions);
  const std::uint32_t n = blerColumns(config);
  for (std::uint32_t k = 0; k < n; ++k) {
    // Columns beyond the point's failedAfter entries are left empty when the curve sends fewer
    // transmissions than the widest curve.
    csv += "," + (data && k < p.failedAfter.size() ? std::to_string(p.failedAfter[k]) : "");
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    csv += "," + (data && k < p.failedAfter.size() ? number(p.bler(k)) : "");
  }
  csv += "," + number(low) + "," + number(high);
  if (data) {
    // The bit error rate is taken over every block's transport-block bits; no blocks gives 0
    // rather than a division by zero.
    const double bits = static_cast<double>(p.blocks) * link.tbSize;
    csv += "," + std::to_string(p.bitErrors) + "," +
           number(bits > 0 ? static_cast<double>(p.bitErrors) / bits : 0.0) + "," +
           number(p.throughputMbps());
  } else {
    csv += ",,,";
  }
  csv += "," + std::to_string(p.uciTransmissions) + uci(p.cqiErrors, link.cqiBits) +
         uci(p.ackErrors, link.ackBits) + uci(p.riErrors, link.riBits);
  return csv + "," + (p.partial ? "1" : "0") + "\n";
}

std::string formatCsv(const SweepConfig& config, const SweepResult& result, const RunInfo& info) {
  std::string csv = csvHeader(config, info);
  for (const PointResult& p : result.points) csv += csvRow(config, p);
  return csv;
}

std::string formatJson(const SweepConfig& config, const SweepResult& result, const RunInfo& info) {
  using nlohmann::json;
  // Each curve starts with an empty points array; points are then appended to the curve at index
  // p.curve.
  json curves = json::array();
  for (const Curve& c : config.curves) {
    const LinkConfig& l = c.link;
    curves.push_back({{"label", c.label},
                      {"channel", l.channel == Channel::Pusch ? "pusch" : "pucch"},
                      {"prb", l.numPrb},
                      {"qm", l.Qm},
                      {"cp", l.cp == tx::CyclicPrefix::Normal ? "normal" : "extended"},
                      {"tbs", l.tbSize},
                      {"rv_sequence", l.rvSequence},
                      {"max_transmissions", transmissionsOf(l)},
                      {"iterations", l.iterations},
                      {"C_NUM_PU", l.generics.C_NUM_PU},
                      {"C_ALGORITHM_TYPE", l.generics.C_ALGORITHM_TYPE},
                      {"C_NUM_CQI_PU", l.generics.C_NUM_CQI_PU},
                      {"cqi_bits", l.cqiBits},
                      {"ack_bits", l.ackBits},
                      {"ri_bits", l.riBits},
                      {"llr_scale", l.llrScale},
                      {"errors_counted", countedName(countedOf(l))},
                      {"points", json::array()}});
  }
  for (const PointResult& p : result.points) {
    const LinkConfig& l = config.curves[p.curve].link;
    json bler = json::array();
    // One BLER value per entry of failedAfter, so its length follows that curve's transmissions.
    for (std::size_t k = 0; k < p.failedAfter.size(); ++k) bler.push_back(p.bler(k));
    // A missing rate becomes JSON null rather than -1.
    const auto rate = [&](std::uint64_t errors, std::uint32_t bits) -> json {
      const double r = uciErrorRate(p, errors, bits);
      return r < 0 ? json(nullptr) : json(r);
    };
    const auto [low, high] = wilson95(countedErrors(l, p), countedTrials(l, p));
    curves[p.curve]["points"].push_back({{"snr_db", p.snrDb},
                                         {"ebn0_db", ebN0Db(l, p.snrDb)},
                                         {"blocks", p.blocks},
                                         {"transmissions", p.transmissions},
                                         {"failed_after", p.failedAfter},
                                         {"bler", bler},
                                         {"counted_errors", countedErrors(l, p)},
                                         {"ci95", {low, high}},
                                         {"bit_errors", p.bitErrors},
                                         {"delivered_bits", p.deliveredBits},
                                         {"throughput_mbps", p.throughputMbps()},
                                         {"uci_transmissions", p.uciTransmissions},
                                         {"cqi_errors", p.cqiErrors},
                                         {"ack_errors", p.ackErrors},
                                         {"ri_errors", p.riErrors},
                                         {"cqi_error_rate", rate(p.cqiErrors, l.cqiBits)},
                                         {"ack_error_rate", rate(p.ackErrors, l.ackBits)},
                                         {"ri_error_rate", rate(p.riErrors, l.riBits)},
                                         {"partial", p.partial},
                                         {"decode_mbps_per_thread", p.decodeMbps()}});
  }
  json options = json::object();
  // Each command-line option name maps to its list of values.
  for (const auto& [name, values] : info.options) options[name] = values;
  const json document = {{"version", info.version},
                         {"command_line", info.commandLine},
                         {"options", options},
                         {"fixed", info.fixed},
                         {"snr", "Es/N0 of the modulation symbols, dB"},
                         {"seed", config.seed},
                         {"max_blocks", config.maxBlocks},
                         {"target_errors", config.targetErrors},
                         {"batch_blocks", config.batchBlocks},
                         {"stop_bler", config.stopBler},
                         {"threads", config.threads},
                         {"interrupted", result.interrupted},
                         {"wall_seconds", result.wallSeconds},
                         {"curves", curves}};
  // Indented by two spaces, with a trailing newline.
  return document.dump(2) + "\n";
}

}  // namespace brannoc::sim
