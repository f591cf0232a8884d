// brannoc decode: vector files through the C interface, compared with their expected results.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "Commands.h"
#include "JunitReport.h"
#include "LinkOptions.h"
#include "OutputPaths.h"
#include "VectorDecoder.h"
#include "vectors/Expected.h"

namespace brannoc::tool {

namespace {

namespace fs = std::filesystem;

// The parsed options of `brannoc decode`. The callback reaches them through a shared_ptr, so they
// outlive addDecodeCommand. keys holds "all" until --keys replaces it, so --dump alone dumps every
// key.
struct DecodeOptions {
  std::vector<std::string> paths;
  std::string out;
  std::string dump;
  std::vector<std::string> keys{"all"};
  std::string junit;
};

// The outcome of one file.
struct Verdict {
  std::int32_t status = 0;
  std::vector<std::string> wrong;  // results that differ from the expected ones
  std::string summary;             // what was decoded
  std::string output;              // the output file's text
};

// Runs one vector through the decoder and builds its verdict. Results are compared with the
// expected ones only when the call returned status 0, so a failing call keeps an empty wrong list
// and is judged on its status alone.
Verdict decodeVector(VectorDecoder& decoder, const vectors::Vector& vector) {
  Verdict v;
  v.status = decoder.decode(vector);
  // The channel decides which part of the Vector holds the call and which of the decoder's result
  // sets is read back and formatted.
  if (vector.channel == vectors::Channel::Shared) {
    const vexlon_ip_brannoc_SCH_controlData& c = vector.shared.control;
    v.summary =
        fmt::format("pusch tbs {} rv {}{}", c.SCH_TBSIZE, c.SCH_RV, c.SCH_ND ? "" : " (combined)");
    v.output = vectors::formatSharedOutput(v.status, decoder.shared());
    if (v.status == 0) v.wrong = vectors::differences(vector.shared, decoder.shared());
  } else {
    const vexlon_ip_brannoc_CCH_controlData& c = vector.control.control;
    v.summary = fmt::format("pucch cqi {} ack {}", c.CCH_UCI_OP_SIZE, c.CCH_ACK_OP_SIZE);
    v.output = vectors::formatControlOutput(v.status, decoder.control());
    if (v.status == 0) v.wrong = vectors::differences(vector.control, decoder.control());
  }
  return v;
}

// The files named: a folder stands for the .vec files in it and in its sub-folders (one per
// combination of `brannoc gen`'s lists), in name order.
std::vector<fs::path> vectorFiles(const std::vector<std::string>& paths) {
  std::vector<fs::path> files;
  for (const std::string& p : paths) {
    std::error_code ec;
    // A path that does not exist also lands here: is_directory then fails into ec and returns
    // false. The path is kept as a file, so readVectorFile later reports it as unreadable rather
    // than the listing dropping it.
    if (!fs::is_directory(p, ec)) {
      files.emplace_back(p);
    } else {
      const std::vector<fs::path> inFolder = vectors::vectorFilesIn(p);
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
  }
  return files;
}

// The name of a file's outputs (output file, dump prefix): its stem, or, when another file
// of the run has the same stem, its path as given with the folder separators as '_', so
// that files of different folders never write over each other's outputs.
std::vector<std::string> outputNames(const std::vector<fs::path>& files) {
  // Every stem is counted over the whole run before any name is chosen. For example, a/x.vec and
  // b/x.vec both count 2 and become a_x and b_x, while a lone y.vec stays y.
  std::map<std::string, int> stems;
  for (const fs::path& file : files) ++stems[file.stem().string()];
  std::vector<std::string> names;
  for (const fs::path& file : files) {
    std::string name = file.stem().string();
    if (stems[name] > 1) {
      // replace_extension() with no argument drops ".vec", and relative_path drops a leading root.
      // So /data/a/x.vec gives data_a_x.
      name = fs::path(file).replace_extension().relative_path().string();
      std::replace(name.begin(), name.end(), '/', '_');
    }
    names.push_back(name);
  }
  return names;
}

// The dump keys of --keys; false, with the message, for a token that is none.
bool dumpKeys(const std::vector<std::string>& items, std::vector<std::uint32_t>& keys,
              std::string& error) {
  // Tokens are appended in order. "all" appends the 33 keys 0 through 32.
  for (const std::string& item : items) {
    std::uint32_t key = 0;
    if (item == "all") {
      for (std::uint32_t k = 0; k <= 32; ++k) keys.push_back(k);
    } else if (parseUnsigned(item, key) && key <= 32) {
      keys.push_back(key);
    } else {
      error = fmt::format("--keys: '{}' is not a dump key: give 0..32 or all", item);
      return false;
    }
  }
  return true;
}

// Returns 2 for bad options or no files. Returns 1 when any file did not pass or the JUnit report
// could not be written, and 0 only when every file passed.
int runDecode(const DecodeOptions& o) {
  std::vector<std::uint32_t> keys;
  std::string error;
  // The checks short-circuit left to right, so error holds the first problem. Dump keys are parsed
  // only when --dump is given; otherwise keys stays empty and no dump is switched on. The folder
  // part of the --dump prefix is made, e.g. "logs" for "logs/run1-".
  if ((!o.dump.empty() && !dumpKeys(o.keys, keys, error)) || !makeFolder("--out", o.out, error) ||
      !makeFolder("--dump", fs::path(o.dump).parent_path(), error) ||
      !makeFile("--junit", o.junit, error)) {
    fmt::print(stderr, "brannoc decode: {}\n", error);
    return 2;
  }
  const std::vector<fs::path> files = vectorFiles(o.paths);
  if (files.empty()) {
    fmt::print(stderr, "brannoc decode: no .vec files in {}\n", fmt::join(o.paths, ", "));
    return 2;
  }
  VectorDecoder decoder;
  JunitReport junit("brannoc decode");
  // Every file passes through exactly one call of report, so the four counters always add up to
  // files.size().
  std::size_t passed = 0, mismatched = 0, failed = 0, unreadable = 0;
  const std::vector<std::string> names = outputNames(files);
  for (std::size_t n = 0; n < files.size(); ++n) {
    const fs::path& file = files[n];
    // Taken per file, so the JUnit time of a case covers reading, decoding and writing that file's
    // output.
    const auto start = std::chrono::steady_clock::now();
    // One line on the terminal and one case of the JUnit report.
    const auto report = [&](const char* verdict, const std::string& what,
                            JunitReport::Outcome outcome, std::size_t& counter) {
      fmt::print("{} {}\n", verdict, what);
      const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
      junit.add(file.string(), file.parent_path().string(), seconds.count(), outcome, verdict,
                what);
      ++counter;
    };
    using Outcome = JunitReport::Outcome;
    vectors::Vector vector;
    if (const std::string problem = vectors::readVectorFile(file, vector); !problem.empty()) {
      report("UNREADABLE", problem, Outcome::Error, unreadable);
      continue;
    }
    const bool shared = vector.channel == vectors::Channel::Shared;
    const auto& harq = vector.shared.harq;
    // A shared-channel file must hold three HARQ buffers of equal length, zero included. Any other
    // shape is reported unreadable before the library is called.
    if (shared && (harq[1].size() != harq[0].size() || harq[2].size() != harq[0].size())) {
      report("UNREADABLE",
             fmt::format("{}: expected three HARQ buffers of one length, found {}, {} and {}",
                         file.string(), harq[0].size(), harq[1].size(), harq[2].size()),
             Outcome::Error, unreadable);
      continue;
    }
    // A null state means the library refused the file's generics. That counts as a failed file,
    // not an unreadable one.
    vexlon_ip_brannoc_state* state = decoder.instance(vector.generics);
    if (state == nullptr) {
      report("FAILED", file.string() + ": the library refused the generics", Outcome::Failed,
             failed);
      continue;
    }
    // The dump prefix is --dump followed by the file's output name. For example, --dump logs/r-
    // with file x.vec gives logs/r-x-.
    const std::string dumpName = o.dump + names[n] + "-";
    // Set on the state before the decode, once per key. The third argument is 0 for the shared
    // channel and 1 for the control channel.
    for (std::uint32_t key : keys) {
      IUO_set_debugfn_state(state, key, shared ? 0 : 1, dumpName.data(),
                            static_cast<std::uint32_t>(dumpName.size()));
    }
    const Verdict v = decodeVector(decoder, vector);
    // The output file is written whether or not the call passed. A write failure is printed but
    // changes neither the verdict nor the exit status.
    if (!o.out.empty()) {
      const fs::path out = fs::path(o.out) / (names[n] + ".out");
      if (const std::string problem = vectors::writeTextFile(out, v.output); !problem.empty()) {
        fmt::print(stderr, "brannoc decode: {}\n", problem);
      }
    }
    // A nonzero status comes first; in that case wrong is empty anyway, since no comparison was
    // made.
    if (v.status != 0) {
      report("FAILED", fmt::format("{}: {}, status {}", file.string(), v.summary, v.status),
             Outcome::Failed, failed);
    } else if (!v.wrong.empty()) {
      report("MISMATCH",
             fmt::format("{}: {}, differs: {}", file.string(), v.summary, fmt::join(v.wrong, "; ")),
             Outcome::Failed, mismatched);
    } else {
      report("PASS", fmt::format("{}: {}", file.string(), v.summary), Outcome::Passed, passed);
    }
  }
  fmt::print("{} vectors: {} passed, {} mismatched, {} failed, {} unreadable\n", files.size(),
             passed, mismatched, failed, unreadable);
  if (!o.junit.empty()) {
    if (const std::string problem = vectors::writeTextFile(o.junit, junit.text());
        !problem.empty()) {
      fmt::print(stderr, "brannoc decode: {}\n", problem);
      return 1;
    }
  }
  // Unreadable, failed and mismatched files all give status 1.
  return passed == files.size() ? 0 : 1;
}

}  // namespace

// The callback captures the shared options, which CLI11 fills while parsing after this function
// has returned.
void addDecodeCommand(CLI::App& app, int& status, const Processes& processes) {
  auto options = std::make_shared<DecodeOptions>();
  CLI::App* decode = app.add_subcommand(
      "decode",
      "Decode vector files through the C interface and compare the results with the expected "
      "ones: one line per file (a mismatch names each output that differs, how many bits or "
      "values differ and the first index) and a summary; the exit status is 0 only when every "
      "file passed.");
  decode
      ->add_option("paths", options->paths,
                   "vector files, or folders of .vec files (sub-folders included)")
      ->required();
  decode->add_option(
      "-o,--out", options->out,
      "folder for the output files (<name>.out; files of one name in different folders: "
      "<folder>_<name>.out)");
  auto* dump = decode->add_option("--dump", options->dump,
                                  "switch debug dumps on, into files <PREFIX><name>-<piece>.log");
  decode->add_option("--keys", options->keys, "dump keys 0..32, or all")
      ->delimiter(',')
      ->needs(dump)
      ->capture_default_str();
  decode->add_option("--junit", options->junit,
                     "write a JUnit XML report (one test case per file) to this file");
  // Only rank 0 decodes. Every other rank returns 0, so an mpirun launch ends with rank 0's status
  // alone.
  decode->callback(
      [options, &status, &processes] { status = processes.rank() == 0 ? runDecode(*options) : 0; });
}

}  // namespace brannoc::tool
