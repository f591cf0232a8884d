// The options of a simulation and the sweep they describe.
#include "SimOptions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace brannoc::tool {

namespace {

using Kind = Option::Kind;

// This cap bounds --blocks and --errors; kMostPoints bounds one SNR range.
constexpr std::uint64_t kMostBlocks = 1'000'000'000'000;
constexpr int kMostPoints = 1000;

Option option(std::string name, Kind kind, std::string defaults, std::string help) {
  Option o;
  o.name = std::move(name);
  o.kind = kind;
  o.defaults = std::move(defaults);
  o.help = std::move(help);
  return o;
}

Option whole(std::string name, std::string defaults, std::uint64_t least, std::uint64_t most,
             std::string help) {
  // The bounds are least..most, inclusive, as checkValue later applies them.
  Option o = option(std::move(name), Kind::Whole, std::move(defaults), std::move(help));
  o.least = least;
  o.most = most;
  return o;
}

constexpr const char* kSnrAccepted =
    "a value in dB or a range FROM:TO:STEP (STEP not 0, towards TO; at most 1000 points), "
    "in -100..100 dB";

// One --snr item: a value or a range that runs in the direction of its step; false when it
// is neither.
bool snrItem(const std::string& item, std::vector<double>& points) {
  std::vector<double> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = item.find(':', start);
    double x = 0;
    // With no colon left, colon is npos and substr takes the rest of the item.
    if (!parseReal(item.substr(start, colon - start), x)) return false;
    parts.push_back(x);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  const auto inRange = [](double x) { return x >= -100 && x <= 100; };
  if (parts.size() == 1) {
    // The value is added before the range check. On false, snrPoints drops the whole item.
    points.push_back(parts[0]);
    return inRange(parts[0]);
  }
  if (parts.size() != 3) return false;
  const double from = parts[0], to = parts[1], step = parts[2];
  // A negative span means the step points away from TO, which is refused; the 1e-9 tolerance
  // allows for rounding. A span above 999 would give more than 1000 points.
  if (step == 0 || !inRange(from) || !inRange(to) || (to - from) / step < -1e-9 ||
      (to - from) / step > kMostPoints - 1) {
    return false;
  }
  const double span = (to - from) / step;
  // The 1e-6 absorbs division error. For 0.4:1:0.1 the span is 5.999999..., floor gives 6, so
  // there are 7 points. For the default 1:3.75:0.25 the span is 11, giving 12 points.
  for (int i = 0; i <= static_cast<int>(std::floor(span + 1e-6)); ++i) {
    // Rounding to 1e-6 turns 0.4 + 3 × 0.1 = 0.7000000000000001 into 0.7, so duplicate checks by
    // exact equality work.
    points.push_back(std::round((from + i * step) * 1e6) / 1e6);
  }
  return true;
}

}  // namespace

const std::vector<Option>& simDeclarations() {
  // The list is built once, on the first call. Its order is the order sweepConfig checks options
  // in and the order all() records them in.
  static const std::vector<Option> options = [] {
    Option snr = option("snr", Kind::Text, "1:3.75:0.25",
                        "SNR points: Es/N0 in dB, values and FROM:TO:STEP ranges (a range runs "
                        "in the direction of its step; a value listed twice runs once)");
    snr.list = true;
    Option stop = option("stop-bler", Kind::Real, "",
                         "end a curve after its first point whose first-transmission BLER (UCI "
                         "error rate when no data is sent) is below this, once its point has "
                         "reached --errors or --blocks");
    // The value must lie between 0 and 1, with 0 itself excluded by lowOpen.
    stop.low = 0;
    stop.lowOpen = true;
    stop.high = 1;
    Option out = option("out", Kind::Text, "",
                        "folder for bler.csv, bler.json and bler.png (unless given one by one)");
    out.shortName = "o";
    Option quiet = option("quiet", Kind::Flag, "", "no progress bar");
    quiet.shortName = "q";
    return std::vector<Option>{
        snr,
        whole("blocks", "10000", 1, kMostBlocks,
              "transport blocks (PUCCH: reports) per point at most"),
        whole("errors", "100", 0, kMostBlocks,
              "errors that end a point, checked after each batch: of the data's first "
              "transmission, else of the CQI, else of the ACK (0: always --blocks)"),
        whole("batch", "100", 1, 1'000'000, "blocks between two checks of --errors"),
        whole("threads", std::to_string(std::max(1u, std::thread::hardware_concurrency())), 1, 256,
              "worker threads"),
        whole("seed", "1", 0, 9223372036854775807ULL,
              "seed of every payload and noise draw (with the link and the SNR of a point)"),
        stop,
        out,
        option("csv", Kind::Text, "", "write the counts as CSV to this file"),
        option("json", Kind::Text, "", "write configuration, counts and speed as JSON"),
        option("plot", Kind::Text, "", "draw BLER, throughput and UCI error rates into this PNG"),
        quiet,
    };
  }();
  return options;
}

std::string SimOptions::text(const std::string& name) const {
  const auto v = values.find(name);
  // Returns the first value, or "" when the option has no entry or an empty list.
  return v == values.end() || v->second.empty() ? std::string() : v->second.front();
}

std::vector<std::pair<std::string, std::vector<std::string>>> SimOptions::all() const {
  auto result = link.values();
  for (const Option& o : simDeclarations()) {
    const auto v = values.find(o.name);
    // Options given no value are still recorded, with an empty list.
    result.emplace_back(o.name, v == values.end() ? std::vector<std::string>() : v->second);
  }
  return result;
}

void addSimOptions(CLI::App& app, SimOptions& o) {
  o.link.add(app);
  // Indexing values makes an entry for every declared option, which sweepConfig's values.at relies
  // on.
  for (const Option& option : simDeclarations()) addOption(app, option, o.values[option.name]);
}

bool snrPoints(const std::string& token, std::vector<double>& points, std::string& error,
               std::vector<std::string>& notes) {
  // The token is parsed into its own list first, so a refused token adds no points.
  std::vector<double> items;
  if (!snrItem(token, items)) {
    error = fmt::format("--snr: '{}' is not {}", token, kSnrAccepted);
    return false;
  }
  for (const double p : items) {
    // Exact comparison works because snrItem rounds every point to 1e-6. A range repeating an
    // earlier value adds only the new points.
    if (std::find(points.begin(), points.end(), p) != points.end()) {
      notes.push_back(fmt::format("--snr: {:g} dB is listed more than once; it runs once", p));
    } else {
      points.push_back(p);
    }
  }
  return true;
}

bool sweepConfig(const SimOptions& o, sim::SweepConfig& config, std::string& error,
                 std::vector<std::string>& notes) {
  // The simulation's own values first: a refused --blocks is named even with a bad link.
  std::uint64_t counts[5] = {};
  // counts[k] holds the value of countNames[k]; the copies at the end follow the same order.
  const char* countNames[5] = {"blocks", "errors", "batch", "threads", "seed"};
  for (const Option& option : simDeclarations()) {
    // values.at throws for an option without an entry, so addSimOptions must have run on o.
    for (const std::string& token : o.values.at(option.name)) {
      if (option.name == "snr") {
        if (!snrPoints(token, config.snrDb, error, notes)) return false;
        continue;
      }
      std::string value;
      if (error = checkValue(option, token, value); !error.empty()) return false;
      for (std::size_t k = 0; k < 5; ++k) {
        if (option.name == countNames[k]) parseWhole(value, counts[k]);
      }
      if (option.name == "stop-bler") parseReal(value, config.stopBler);
    }
  }
  // If every --snr token was removed, the list is empty and is refused as an empty token.
  if (config.snrDb.empty()) {
    error = fmt::format("--snr: '' is not {}", kSnrAccepted);
    return false;
  }
  // The link options are checked only after the simulation's own values.
  if (!o.link.curves(config.curves, error)) return false;
  config.maxBlocks = counts[0];
  config.targetErrors = counts[1];
  config.batchBlocks = counts[2];
  config.threads = static_cast<unsigned>(counts[3]);
  config.seed = counts[4];
  return true;
}

}  // namespace brannoc::tool
