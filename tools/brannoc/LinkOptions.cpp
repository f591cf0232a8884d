// The link options: their declarations, and their expansion into curves.
#include "LinkOptions.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <functional>

#include "ReferenceChannels.h"
#include "fading/FadingSettings.h"
#include "sim/Mcs.h"

namespace brannoc::tool {

namespace {

using Kind = Option::Kind;
// Bit masks for Option::channels. An option applies to a channel when its mask shares that
// channel's bit.
constexpr unsigned kPusch = Option::kPusch, kAny = Option::kAnyChannel;

// The settings a link is made of, before the MCS is turned into Qm and TBS.
struct Draft {
  // mcs stays -1 when no MCS applies (with --tbs, --frc or PUCCH). curves() reads that to decide
  // whether to derive Qm and TBS from it.
  sim::LinkConfig link;
  int mcs = -1;
};

// A link option and how one (checked) value of it changes a draft.
struct Dimension {
  Option option;
  // apply receives a value that checkValue has already passed, so it parses without handling
  // errors.
  std::function<void(const std::string&, Draft&)> apply;
};

// Narrows a parsed whole number to 32 bits.
std::uint32_t whole(const std::string& text) {
  std::uint64_t value = 0;
  parseWhole(text, value);
  return static_cast<std::uint32_t>(value);
}

// Builds a whole-number option that takes a comma-separated list. channels is a mask of kPusch and
// kPucch bits.
Option whole(std::string name, std::string defaults, std::uint64_t least, std::uint64_t most,
             std::string help, unsigned channels) {
  Option o;
  o.name = std::move(name);
  o.defaults = std::move(defaults);
  o.help = std::move(help);
  o.kind = Kind::Whole;
  o.list = true;
  o.least = least;
  o.most = most;
  o.channels = channels;
  return o;
}

Option choice(std::string name, std::string defaults, std::vector<std::string> choices,
              std::string help, unsigned channels) {
  // A choice reuses whole() for the shared fields. Its allowed values come from choices, and its
  // range stays 0..0.
  Option o = whole(std::move(name), std::move(defaults), 0, 0, std::move(help), channels);
  o.kind = Kind::Choice;
  o.choices = std::move(choices);
  return o;
}

// A PUSCH allocation is 2^a 3^b 5^c PRBs (TS 36.211 5.3.3, for the DFT of SC-FDMA).
std::string uplinkAllocation(const std::string& value) {
  // Divides out every factor 2, 3 and 5; an allowed count leaves 1. For example, 12 goes 6, 3, 1
  // and passes, while 7 stays 7 and is refused. An empty return means accepted.
  std::uint32_t n = whole(value);
  for (const std::uint32_t f : {2u, 3u, 5u}) {
    while (n % f == 0) n /= f;
  }
  return n == 1 ? ""
                : "a PUSCH allocation: 2^a*3^b*5^c PRBs in 1..110 (1, 2, 3, 4, 5, 6, 8, 9, 10, 12, "
                  "...)";
}

std::string redundancyVersions(const std::string& value) {
  // Accepts 1 to 16 characters, each 0..3. "0231" passes; "" and "04" are refused.
  const bool ok =
      !value.empty() && value.size() <= 16 && value.find_first_not_of("0123") == std::string::npos;
  return ok ? "" : "1 to 16 redundancy versions 0..3 as digits (0231: rv 0, 2, 3, 1)";
}

fading::ChannelModel channelModel(const std::string& v) {
  using M = fading::ChannelModel;
  // Any text other than the five fading names maps to Awgn, and "awgn" is one such text.
  return v == "epa5"     ? M::Epa5
         : v == "eva5"   ? M::Eva5
         : v == "eva70"  ? M::Eva70
         : v == "etu70"  ? M::Etu70
         : v == "etu300" ? M::Etu300
                         : M::Awgn;
}

std::size_t bandwidthIndex(const std::string& v) {
  static const std::vector<std::string> names{"1.4", "3", "5", "10", "15", "20"};
  // The position in names is used as an index into fading::kCarriers, so both lists must keep the
  // same order. For example, "5" gives 2.
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), v) - names.begin());
}

const ReferenceChannel& referenceChannel(const std::string& name) {
  const auto& all = referenceChannels();
  // The name is one of the frc choices, which are built from this same referenceChannels() list.
  return *std::find_if(all.begin(), all.end(),
                       [&](const ReferenceChannel& r) { return r.name == name; });
}

const std::vector<Dimension>& dimensions() {
  using L = sim::LinkConfig;
  // set and generic build apply functions that write the value, through a member pointer, into a
  // LinkConfig field or a generics field.
  const auto set = [](std::uint32_t L::*field) {
    return [field](const std::string& v, Draft& d) { d.link.*field = whole(v); };
  };
  const auto generic = [](std::uint32_t vexlon_ip_brannoc_generics::*field) {
    return [field](const std::string& v, Draft& d) { d.link.generics.*field = whole(v); };
  };
  // Built once, on the first call. This order is the order of declarations(), of the CLI options,
  // of fixed()'s text and of the curve dimensions, where the last varies fastest. The channel must
  // stay first, since fixed() and curves() read it at index 0.
  static const std::vector<Dimension> table = [&] {
    std::vector<Dimension> t;
    Option channel = choice("channel", "pusch", {"pusch", "pucch"},
                            "pusch, or pucch (format 2 CQI with ACK)", kAny);
    // The channel takes one value, so every curve of a run shares one channel.
    channel.list = false;
    t.push_back({channel, [](const std::string& v, Draft& d) {
                   d.link.channel = v == "pucch" ? sim::Channel::Pucch : sim::Channel::Pusch;
                 }});
    Option prb = whole("prb", "6", 1, 110,
                       "PRBs of the PUSCH allocation, 2^a*3^b*5^c (TS 36.211 5.3.3)", kPusch);
    prb.check = uplinkAllocation;
    t.push_back({prb, set(&L::numPrb)});
    t.push_back({whole("mcs", "10", 0, 28,
                       "MCS index: Qm and TBS from TS 36.213 Tables 8.6.1-1 and 7.1.7.2.1-1 "
                       "with the PRB count",
                       kPusch),
                 [](const std::string& v, Draft& d) { d.mcs = static_cast<int>(whole(v)); }});
    // tbs has no default, so its value list is empty unless --tbs is given. curves() uses that to
    // tell --tbs from --mcs.
    t.push_back({whole("tbs", "", 0, 262143,
                       "transport-block size in bits, instead of --mcs (with --modulation; 0: "
                       "UCI only)",
                       kPusch),
                 set(&L::tbSize)});
    // Only applied with --tbs: without it, curves() leaves modulation out of the dimensions and
    // the MCS sets Qm.
    t.push_back(
        {choice("modulation", "qpsk", {"qpsk", "16qam", "64qam"}, "modulation with --tbs", kPusch),
         [](const std::string& v, Draft& d) {
           d.link.Qm = v == "qpsk" ? 2 : v == "16qam" ? 4 : 6;
         }});
    t.push_back({choice("cp", "normal", {"normal", "extended"}, "cyclic prefix", kAny),
                 [](const std::string& v, Draft& d) {
                   d.link.cp =
                       v == "extended" ? tx::CyclicPrefix::Extended : tx::CyclicPrefix::Normal;
                 }});
    // A Text option with its own check, so its digits are validated by redundancyVersions rather
    // than as a number.
    Option rv = whole("rv", "0231", 0, 0,
                      "redundancy versions of the transmissions in turn, as 1 to 16 digits 0..3 "
                      "(0231: rv 0, 2, 3, 1)",
                      kPusch);
    rv.kind = Kind::Text;
    rv.check = redundancyVersions;
    // Each digit becomes one redundancy version, e.g. "0231" gives {0, 2, 3, 1}.
    t.push_back({rv, [](const std::string& v, Draft& d) {
                   d.link.rvSequence.clear();
                   for (const char c : v)
                     d.link.rvSequence.push_back(static_cast<std::uint32_t>(c - '0'));
                 }});
    t.push_back(
        {whole("max-tx", "4", 1, 16, "transmissions of a transport block at most (HARQ)", kPusch),
         set(&L::maxTransmissions)});
    t.push_back({whole("iterations", "6", 1, 15, "turbo-decoder iterations (SCH_TD_ITER)", kPusch),
                 set(&L::iterations)});
    Option pu = choice("pu", "2", {"1", "2", "4", "8"}, "C_NUM_PU: turbo processing units", kPusch);
    t.push_back({pu, generic(&vexlon_ip_brannoc_generics::C_NUM_PU)});
    t.push_back({choice("algorithm", "1", {"0", "1", "2"},
                        "C_ALGORITHM_TYPE: 0 max-log-MAP, 1 scaled max-log-MAP, 2 log-MAP", kPusch),
                 generic(&vexlon_ip_brannoc_generics::C_ALGORITHM_TYPE)});
    t.push_back({whole("cqi-pu", "1", 1, 4, "C_NUM_CQI_PU: CQI processing units", kAny),
                 generic(&vexlon_ip_brannoc_generics::C_NUM_CQI_PU)});
    // 0..127 is allowed for both channels; curves() narrows PUCCH to 0..13.
    t.push_back({whole("cqi", "0", 0, 127, "CQI bits per transmission (PUCCH: 0..13)", kAny),
                 set(&L::cqiBits)});
    t.push_back(
        {whole("ack", "0", 0, 2, "HARQ-ACK bits per transmission", kAny), set(&L::ackBits)});
    t.push_back({whole("ri", "0", 0, 2, "RI bits per transmission", kPusch), set(&L::riBits)});
    t.push_back(
        {choice("channel-model", "awgn", {"awgn", "epa5", "eva5", "eva70", "etu70", "etu300"},
                "awgn: modulation symbols in AWGN at Es/N0; or the SC-FDMA chain over a "
                "TS 36.104 Annex B.2 channel (EPA, EVA, ETU and maximum Doppler in Hz) at "
                "the SNR per receive antenna",
                kPusch),
         [](const std::string& v, Draft& d) { d.link.fading.model = channelModel(v); }});
    t.push_back({choice("rx-antennas", "1", {"1", "2", "4"},
                        "receive antennas of a fading model, fading independently", kPusch),
                 [](const std::string& v, Draft& d) { d.link.fading.rxAntennas = whole(v); }});
    t.push_back(
        {choice("csi", "estimated", {"estimated", "perfect"},
                "channel of a fading model's receiver: estimated on the DMRS, or the "
                "true one",
                kPusch),
         [](const std::string& v, Draft& d) { d.link.fading.perfectCsi = v == "perfect"; }});
    // With no value given, this apply never runs. fadingConflict skips its bandwidth check when
    // bandwidthRb is 0.
    t.push_back({choice("bandwidth", "", {"1.4", "3", "5", "10", "15", "20"},
                        "carrier bandwidth in MHz of a fading model (default: the smallest that "
                        "holds the PRBs)",
                        kPusch),
                 [](const std::string& v, Draft& d) {
                   d.link.fading.bandwidthRb = fading::kCarriers[bandwidthIndex(v)].numRb;
                 }});
    std::vector<std::string> frcs;
    for (const ReferenceChannel& r : referenceChannels()) frcs.push_back(r.name);
    t.push_back({choice("frc", "", frcs,
                        "fixed reference channel of TS 36.104 Annex A: sets the PRBs, modulation "
                        "and transport block",
                        kPusch),
                 [](const std::string& v, Draft& d) {
                   // prb and mcs keep their defaults and are applied earlier in the table, so this
                   // later apply overrides them. Resetting mcs to -1 stops curves() from deriving
                   // Qm and TBS from the default MCS 10.
                   const ReferenceChannel& r = referenceChannel(v);
                   d.mcs = -1;
                   d.link.numPrb = r.numPrb;
                   d.link.Qm = r.Qm;
                   d.link.tbSize = r.tbSize;
                 }});
    // A real-valued option. lowOpen excludes 0 itself, and 1000 is the upper bound.
    Option scale;
    scale.name = "llr-scale";
    scale.defaults = "1";
    scale.help = "soft value = round(32 * scale * LLR), saturated to -128..127";
    scale.kind = Kind::Real;
    scale.low = 0;
    scale.lowOpen = true;
    scale.high = 1000;
    // The value has passed checkValue, so the result of parseReal is not looked at.
    t.push_back({scale, [](const std::string& v, Draft& d) { parseReal(v, d.link.llrScale); }});
    return t;
  }();
  return table;
}

// A fading model's option given with the awgn model, or an allocation no carrier holds: the
// refusal, else "".
std::string fadingConflict(const sim::LinkConfig& link,
                           const std::function<bool(const char*)>& given,
                           const OptionValues& values) {
  const fading::FadingSettings& f = link.fading;
  const auto& models = values.at("channel-model");
  // onlyAwgn looks at every model given. In a list such as awgn,epa5 the fading options are
  // therefore allowed, and they apply to the epa5 curves.
  const bool onlyAwgn = std::all_of(models.begin(), models.end(), [](const std::string& m) {
    return channelModel(m) == fading::ChannelModel::Awgn;
  });
  if (f.model == fading::ChannelModel::Awgn) {
    // Beside a fading model (--channel-model awgn,epa5) they apply to that one.
    if (!onlyAwgn) return {};
    // Reports the first of these options that appeared on the command line. Their defaults alone
    // do not count, since given() looks at what was parsed.
    for (const char* name : {"rx-antennas", "csi", "bandwidth"}) {
      if (given(name)) {
        return fmt::format(
            "--{}: '{}' applies to a fading --channel-model only (epa5, eva5, "
            "eva70, etu70, etu300)",
            name, fmt::join(values.at(name), ","));
      }
    }
    return {};
  }
  // Checked only for a fading model with an explicit bandwidth. For example, 8 PRBs on a carrier
  // of 6 resource blocks are refused.
  if (f.bandwidthRb != 0 && link.numPrb > f.bandwidthRb) {
    return fmt::format(
        "--bandwidth: '{}' is too small for {} PRBs (its carrier has {} resource "
        "blocks)",
        fmt::join(values.at("bandwidth"), ","), link.numPrb, f.bandwidthRb);
  }
  // smallestCarrier returns 0 when no carrier holds the PRBs. The message then quotes the last
  // entry of kCarriers as the most a carrier holds.
  if (fading::smallestCarrier(link.numPrb) == 0) {
    return fmt::format(
        "--prb: '{}' is more than a carrier holds for --channel-model {} (at most "
        "{} PRBs)",
        link.numPrb, fmt::join(values.at("channel-model"), ","),
        std::end(fading::kCarriers)[-1].numRb);
  }
  return {};
}

// Splits at every comma and keeps empty pieces: "a,,b" gives a, "" and b, and "" gives one empty
// item.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    items.push_back(text.substr(start, comma - start));
  }
  items.push_back(text.substr(start));
  return items;
}

}  // namespace

// Refuses values above UINT32_MAX instead of truncating them.
bool parseUnsigned(const std::string& text, std::uint32_t& value) {
  std::uint64_t wide = 0;
  if (!parseWhole(text, wide) || wide > UINT32_MAX) return false;
  value = static_cast<std::uint32_t>(wide);
  return true;
}

// Binds the option to values, which CLI11 fills as it parses, so values must outlive the parse. A
// flag stores "true" when given. The defaults are stored first, so an option that is not given
// keeps them.
CLI::Option* addOption(CLI::App& command, const Option& o, std::vector<std::string>& values) {
  const std::string names = (o.shortName.empty() ? "" : "-" + o.shortName + ",") + "--" + o.name;
  std::string help = o.help;
  if (o.kind == Kind::Whole || o.kind == Kind::Choice || o.kind == Kind::Real) {
    help += " [" + accepted(o) + "]";
  }
  if (o.kind == Kind::Flag) {
    return command.add_flag_callback(
        names, [&values] { values = {"true"}; }, help);
  }
  // List defaults are split at commas, e.g. "awgn" gives {"awgn"}. A single-value option keeps its
  // default whole.
  if (!o.defaults.empty()) values = o.list ? split(o.defaults) : std::vector{o.defaults};
  CLI::Option* added = command.add_option(names, values, help);
  // A list option splits each value at commas. A single-value option takes one value per use and
  // keeps the last one given.
  if (o.list) {
    added->delimiter(',')->type_name("LIST");
  } else {
    added->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->type_name(o.kind == Kind::Text ? "TEXT" : "VALUE");
  }
  if (!o.defaults.empty()) added->default_str(o.defaults);
  return added;
}

LinkOptions::LinkOptions() = default;

// Built once from dimensions(), so declarations()[i] and dimensions()[i] are the same option.
// fixed() and curves() rely on that index match.
const std::vector<Option>& LinkOptions::declarations() {
  static const std::vector<Option> options = [] {
    std::vector<Option> o;
    for (const Dimension& d : dimensions()) o.push_back(d.option);
    return o;
  }();
  return options;
}

void LinkOptions::add(CLI::App& command) {
  for (const Option& o : declarations()) {
    // itsValues[o.name] creates the entry that CLI11 is bound to by reference. The map's elements
    // keep their addresses as later entries are inserted.
    itsRegistered[o.name] = addOption(command, o, itsValues[o.name]);
  }
}

// Returns each option's values in declaration order, as checkValue writes them. checkValue's error
// result is not looked at here.
std::vector<std::pair<std::string, std::vector<std::string>>> LinkOptions::values() const {
  std::vector<std::pair<std::string, std::vector<std::string>>> all;
  for (const Option& o : declarations()) {
    std::vector<std::string> checked;
    for (const std::string& token : itsValues.at(o.name)) {
      checked.emplace_back();
      checkValue(o, token, checked.back());
    }
    all.emplace_back(o.name, checked);
  }
  return all;
}

// Names the options that hold one value and apply to this run, such as "channel=pusch prb=6".
// Options with several values are left out, since each curve's label names them.
std::string LinkOptions::fixed() const {
  const auto all = values();
  // Index 0 is the channel, the first dimension.
  const bool pucch = all.at(0).second.at(0) == "pucch";
  // tbs has no default, so a non-empty list means --tbs was given.
  const bool tbs = !itsValues.at("tbs").empty();
  // The fading options say nothing of a run of the symbol-level channel alone.
  const auto& models = itsValues.at("channel-model");
  const bool awgn = std::all_of(models.begin(), models.end(), [](const std::string& m) {
    return channelModel(m) == fading::ChannelModel::Awgn;
  });
  const bool frc = !itsValues.at("frc").empty();
  const auto fadingOnly = [](const std::string& name) {
    return name == "channel-model" || name == "rx-antennas" || name == "csi";
  };
  std::string text;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& [name, v] = all[i];
    const unsigned channel = pucch ? Option::kPucch : Option::kPusch;
    // Skips options of the other channel, the unused one of mcs and modulation, the fading-only
    // options under awgn, and the allocation options an --frc replaces.
    if (v.size() != 1 || (declarations()[i].channels & channel) == 0 ||
        (!pucch && name == (tbs ? "mcs" : "modulation")) || (awgn && fadingOnly(name)) ||
        (frc && (name == "prb" || name == "mcs" || name == "tbs" || name == "modulation"))) {
      continue;
    }
    text += (text.empty() ? "" : " ") + name + "=" + v[0];
  }
  return text;
}

// Estimates the code rate as the TBS plus 24 CRC bits, divided by PRBs × 12 subcarriers × data
// symbols × Qm, with 12 data symbols for a normal cyclic prefix and 10 for an extended one.
// Example: 1000 bits on 6 PRBs of QPSK give 1024 / 1728 ≈ 0.59, so no warning. PUCCH and UCI-only
// blocks never warn.
std::string codeRateWarning(const sim::LinkConfig& l) {
  if (l.channel != sim::Channel::Pusch || l.tbSize == 0) return {};
  const std::uint32_t symbols = l.cp == tx::CyclicPrefix::Normal ? 12 : 10;
  const double rate =
      static_cast<double>(l.tbSize + 24) / static_cast<double>(l.numPrb * 12 * symbols * l.Qm);
  if (rate <= 0.93) return {};
  return fmt::format(
      "warning: {} bits on {} PRB of Qm {} is a code rate of about {:.2f}, above 0.93: such "
      "blocks rarely decode",
      l.tbSize, l.numPrb, l.Qm, rate);
}

bool LinkOptions::curves(std::vector<sim::Curve>& curves, std::string& error) const {
  // given() is true only for options that appeared on the command line, unlike a non-empty value
  // list, which defaults also fill.
  const auto given = [&](const std::string& name) {
    const auto o = itsRegistered.find(name);
    return o != itsRegistered.end() && o->second->count() > 0;
  };
  // Every value checked, the channel first (the others' checks depend on it).
  std::vector<std::vector<std::string>> checked;
  // Every token of every option is checked before any rule about combinations, so a bad token is
  // reported first.
  for (const Dimension& d : dimensions()) {
    checked.emplace_back();
    for (const std::string& token : itsValues.at(d.option.name)) {
      std::string value;
      if (error = checkValue(d.option, token, value); !error.empty()) return false;
      checked.back().push_back(value);
    }
  }
  // The channel takes one value and has a default, so checked[0] always holds exactly one.
  const bool pucch = checked[0].at(0) == "pucch";
  const unsigned channel = pucch ? Option::kPucch : Option::kPusch;
  std::vector<std::string> applying;
  for (const Option& o : declarations()) {
    if ((o.channels & channel) != 0) applying.push_back("--" + o.name);
  }
  // Refuses any option of the other channel that was given explicitly, listing the ones this
  // channel takes.
  for (const Option& o : declarations()) {
    if ((o.channels & channel) == 0 && given(o.name)) {
      error = fmt::format("--{}: '{}' does not apply to --channel {} (it takes {})", o.name,
                          fmt::join(itsValues.at(o.name), ","), checked[0][0],
                          fmt::join(applying, ", "));
      return false;
    }
  }
  if (given("frc")) {
    for (const char* name : {"prb", "mcs", "tbs", "modulation"}) {
      if (given(name)) {
        error = fmt::format(
            "--{}: '{}' is not taken with --frc (the reference channel sets the "
            "PRBs, modulation and transport block)",
            name, fmt::join(itsValues.at(name), ","));
        return false;
      }
    }
  }
  const bool tbs = !itsValues.at("tbs").empty();
  if (tbs && given("mcs")) {
    error = fmt::format("--mcs: '{}' is not taken with --tbs (give one of them)",
                        fmt::join(itsValues.at("mcs"), ","));
    return false;
  }
  // For PUCCH, an explicit --modulation has already been refused above as an option of the other
  // channel.
  if (!pucch && !tbs && given("modulation")) {
    error = fmt::format("--modulation: '{}' is taken with --tbs only (--mcs sets it)",
                        fmt::join(itsValues.at("modulation"), ","));
    return false;
  }
  // The dimensions that make curves: those of the channel, --mcs or --tbs with --modulation.
  std::vector<std::size_t> dims;
  for (std::size_t i = 0; i < dimensions().size(); ++i) {
    const std::string& name = dimensions()[i].option.name;
    // Options with no values (tbs, bandwidth, frc when not given) are left out, so their apply
    // never runs and the draft keeps its defaults.
    if ((dimensions()[i].option.channels & channel) == 0 || checked[i].empty()) continue;
    if (name == (tbs ? "mcs" : "modulation")) continue;
    dims.push_back(i);
  }
  curves.clear();
  // index works like an odometer over dims: index[k] picks the value of dims[k]. With prb 6,12 and
  // cqi 0,4, the curves come out as 6/0, 6/4, 12/0, 12/4.
  std::vector<std::size_t> index(dims.size(), 0);
  for (;;) {
    Draft draft;
    std::string label;
    for (std::size_t k = 0; k < dims.size(); ++k) {
      const std::vector<std::string>& values = checked[dims[k]];
      dimensions()[dims[k]].apply(values[index[k]], draft);
      // Only options with several values enter the label, so the label names what differs between
      // curves.
      if (values.size() > 1) {
        label +=
            (label.empty() ? "" : " ") + dimensions()[dims[k]].option.name + "=" + values[index[k]];
      }
    }
    sim::LinkConfig& link = draft.link;
    if (pucch) {
      // prb, max-tx and the other PUSCH options are not applied for PUCCH, so one transmission is
      // set here.
      link.maxTransmissions = 1;
      // For example, --cqi 20, or --cqi 0 with --ack 0, is refused for PUCCH.
      if (link.cqiBits > 13 || link.cqiBits + link.ackBits == 0) {
        error = fmt::format(
            "--cqi: '{}' is not 0..13 CQI bits of a PUCCH format 2 report, with --ack, "
            "--cqi or both above 0",
            link.cqiBits);
        return false;
      }
    } else if (draft.mcs >= 0) {
      // uplinkMcs gives Qm and I_TBS, and transportBlockSize the TBS for that I_TBS on numPrb
      // PRBs. Either may be empty, and then the combination is refused.
      const auto mcs = sim::uplinkMcs(static_cast<std::uint32_t>(draft.mcs));
      const auto size = mcs ? sim::transportBlockSize(mcs->iTbs, link.numPrb) : std::nullopt;
      if (!size) {
        error = fmt::format("--mcs: '{}' has no transport block on {} PRBs (an MCS in 0..28)",
                            draft.mcs, link.numPrb);
        return false;
      }
      link.Qm = mcs->Qm;
      link.tbSize = *size;
    }
    // Checked per combination, since each curve can have its own model, bandwidth and PRB count.
    if (error = fadingConflict(link, given, itsValues); !error.empty()) return false;
    // A PUSCH needs a transport block or some UCI: --tbs 0 with --cqi, --ack and --ri all 0 is
    // refused.
    if (!pucch && link.tbSize + link.cqiBits + link.ackBits + link.riBits == 0) {
      error =
          "--tbs: '0' is not taken without UCI (a transport block above 0, or --cqi, --ack "
          "or --ri above 0)";
      return false;
    }
    // When nothing varies, the label describes the single link instead, e.g. "pusch prb=6 mcs=10
    // qpsk tbs=…".
    if (label.empty()) {
      const char* modulation = link.Qm == 2 ? "qpsk" : link.Qm == 4 ? "16qam" : "64qam";
      label = pucch ? fmt::format("pucch cqi={} ack={}", link.cqiBits, link.ackBits)
              : draft.mcs >= 0
                  ? fmt::format("pusch prb={} mcs={} {} tbs={}", link.numPrb, draft.mcs, modulation,
                                link.tbSize)
                  : fmt::format("pusch prb={} {} tbs={}", link.numPrb, modulation, link.tbSize);
    }
    curves.push_back({label, link});
    // The next combination, the last option varying fastest.
    std::size_t k = dims.size();
    while (k > 0 && ++index[k - 1] == checked[dims[k - 1]].size()) index[--k] = 0;
    if (k == 0) return true;
  }
}

}  // namespace brannoc::tool
