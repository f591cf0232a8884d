// brannoc gen: vector files from the transmitter, one per transmission. Each block is sent
// --max-tx times; the HARQ inputs of a retransmission are what the decoder library returned
// for the transmission before it. Lists of link options give one sub-folder per combination.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "Commands.h"
#include "LinkOptions.h"
#include "OptionChecks.h"
#include "OutputPaths.h"
#include "VectorDecoder.h"
#include "vectors/Expected.h"
#include "vectors/VectorFile.h"

namespace brannoc::tool {

namespace {

namespace fs = std::filesystem;

// snr defaults to +infinity, the noise-free case of the --snr help. expect is "sent" or "model",
// and force is read by prepareOut.
struct GenOptions {
  LinkOptions link;
  double snr = std::numeric_limits<double>::infinity();
  std::uint64_t blocks = 1;
  std::uint64_t seed = 1;
  std::string out;
  std::string expect = "sent";
  bool force = false;
};

// Copies one call's inputs and the payload sent into a Vector. On the shared path, data, cqi, ack
// and ri are dereferenced; on the control path, cqi and ack. Those pointers must be non-null on
// the path taken.
vectors::Vector vectorOf(const sim::Call& call, const vexlon_ip_brannoc_generics& generics) {
  vectors::Vector v;
  v.generics = generics;
  if (call.shared != nullptr) {
    const vexlon_ip_brannoc_SCH_inputs& in = *call.shared;
    vectors::SharedCall& s = v.shared;
    v.channel = vectors::Channel::Shared;
    s.control = in.controlData;
    s.maxHarqBufferSize = call.maxHarqBufferSize;
    s.llr.assign(in.tb_llr, in.tb_llr + in.llr_size);
    // A null HARQ buffer leaves its vector empty; a non-null one contributes harq_buffer_size
    // values.
    const std::int32_t* harq[] = {in.sys_harq_buffer, in.p0_harq_buffer, in.p1_harq_buffer};
    for (std::size_t i = 0; i < 3; ++i) {
      if (harq[i] != nullptr) s.harq[i].assign(harq[i], harq[i] + in.harq_buffer_size);
    }
    s.data = *call.data;
    s.cqi = *call.cqi;
    s.ack = *call.ack;
    s.ri = *call.ri;
  } else {
    const vexlon_ip_brannoc_CCH_inputs& in = *call.control;
    v.channel = vectors::Channel::Control;
    v.control.control = in.controlData;
    v.control.llr.assign(in.llr, in.llr + in.llr_size);
    v.control.cqi = *call.cqi;
    v.control.ack = *call.ack;
  }
  return v;
}

// The sub-folder of a combination: its label ("mcs=10 cqi=20") as a file name (mcs-10_cqi-20).
std::string folderName(const std::string& label) {
  // Letters, digits, '.' and '-' stay. '=' becomes '-', and anything else, including the spaces
  // between options, becomes '_'. So "bandwidth=1.4 cqi=3" gives bandwidth-1.4_cqi-3.
  std::string name = label;
  for (char& c : name) {
    if (c == '=') {
      c = '-';
    } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
      c = '_';
    }
  }
  return name;
}

// Checks --out before anything is written: a folder that holds vector files, or a .vec file
// that exists, is refused unless --force, which removes those files (and the sub-folders
// they leave empty) first. Then makes the folders.
bool prepareOut(const GenOptions& o, bool oneFile, const std::vector<fs::path>& folders,
                std::string& error) {
  // ec absorbs filesystem errors, so an --out that cannot be inspected counts as holding no files.
  std::error_code ec;
  const fs::path out(o.out);
  // For a single .vec, only --out itself can clash. For a folder, every vector file anywhere under
  // it counts, including files no combination of this run would write.
  const std::vector<fs::path> existing =
      oneFile ? (fs::exists(out, ec) ? std::vector<fs::path>{out} : std::vector<fs::path>{})
              : vectors::vectorFilesIn(out);
  if (!existing.empty() && !o.force) {
    error = oneFile ? fmt::format("--out: '{}' exists: give --force to replace it", o.out)
                    : fmt::format(
                          "--out: '{}' already holds {} vector file{}: give --force to replace "
                          "them, or another folder",
                          o.out, existing.size(), existing.size() == 1 ? "" : "s");
    return false;
  }
  // Reached with files only when --force was given, because of the check above.
  for (const fs::path& file : existing) {
    if (!fs::remove(file, ec)) {
      error = fmt::format("--out: '{}' cannot be removed: {}", file.string(), ec.message());
      return false;
    }
  }
  if (!oneFile && !existing.empty()) {
    // The sub-folders of --out that held the files, deepest first.
    std::vector<fs::path> held;
    // Collects every directory under --out that contains a removed file. The trailing '/' keeps
    // folder "b1" from matching a file under "b10".
    for (auto it = fs::recursive_directory_iterator(out, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::string inside = it->path().string() + "/";
      if (it->is_directory(ec) && std::any_of(existing.begin(), existing.end(), [&](auto& f) {
            return f.string().starts_with(inside);
          })) {
        held.push_back(it->path());
      }
    }
    // In descending order a sub-folder such as out/a/b sorts before its parent out/a, so children
    // are removed first and the parent can then be empty. --out itself is never listed, so it
    // stays.
    std::sort(held.rbegin(), held.rend());
    for (const fs::path& folder : held) {
      if (fs::is_empty(folder, ec)) fs::remove(folder, ec);
    }
  }
  // all_of stops at the first folder makeFolder cannot make, with error already set.
  if (oneFile) return makeFolder("--out", out.parent_path(), error);
  return std::all_of(folders.begin(), folders.end(),
                     [&](const fs::path& folder) { return makeFolder("--out", folder, error); });
}

int runGen(const GenOptions& o) {
  std::vector<sim::Curve> curves;
  std::string error;
  if (!o.link.curves(curves, error)) {
    fmt::print(stderr, "brannoc gen: {}\n", error);
    return 2;
  }
  if (o.out.empty()) {
    fmt::print(stderr, "brannoc gen: --out: '' is not a path: give a folder or a .vec file\n");
    return 2;
  }
  // The extension alone decides between one file and a folder of files.
  const bool oneFile = fs::path(o.out).extension() == ".vec";
  const bool model = o.expect == "model";
  std::vector<std::unique_ptr<sim::Link>> links;
  std::vector<fs::path> folders;
  for (sim::Curve& curve : curves) {
    curve.link.retransmitDecoded = true;
    // A single file holds exactly one call. That needs one curve, one block and one transmission.
    if (oneFile && (curves.size() != 1 || o.blocks != 1 || curve.link.maxTransmissions != 1)) {
      fmt::print(stderr,
                 "brannoc gen: --out: a single .vec file holds one call: give a folder, or one "
                 "value of each link option with --blocks 1 --max-tx 1\n");
      return 2;
    }
    // Every link is opened before prepareOut. A link that refuses its options therefore stops the
    // run before --force removes anything.
    links.push_back(std::make_unique<sim::Link>(curve.link));
    if (!links.back()->open(error)) {
      fmt::print(stderr, "brannoc gen: {}{}\n", curves.size() > 1 ? curve.label + ": " : "", error);
      return 2;
    }
    // A single curve writes straight into --out; with several, each gets a sub-folder named after
    // its label.
    folders.push_back(curves.size() > 1 ? fs::path(o.out) / folderName(curve.label)
                                        : fs::path(o.out));
  }
  if (!prepareOut(o, oneFile, folders, error)) {
    fmt::print(stderr, "brannoc gen: {}\n", error);
    return 2;
  }
  VectorDecoder decoder;
  // error also serves as the stop signal. The first failed write or block ends every loop, and the
  // files already written stay.
  for (std::size_t c = 0; c < curves.size() && error.empty(); ++c) {
    const sim::LinkConfig& config = curves[c].link;
    std::uint64_t written = 0;
    for (std::uint64_t b = 0; b < o.blocks && error.empty(); ++b) {
      // t counts the PUSCH transmissions of block b and restarts per block, giving b0000-t1.vec,
      // b0000-t2.vec, and so on. A PUCCH block writes the single file b0000.vec.
      std::uint32_t t = 0;
      // runBlock calls this for each call it makes. Once error is set, any later call of the block
      // writes nothing.
      const auto write = [&](const sim::Call& call) {
        if (!error.empty()) return;
        const fs::path path = oneFile ? fs::path(o.out)
                              : config.channel == sim::Channel::Pusch
                                  ? folders[c] / fmt::format("b{:04}-t{}.vec", b, ++t)
                                  : folders[c] / fmt::format("b{:04}.vec", b);
        vectors::Vector vector = vectorOf(call, config.generics);
        // With --expect model, the expected results are replaced by what decoding the same inputs
        // returns. With sent, the payload copied by vectorOf stays.
        if (model) {
          // The model's own results of this call are the expectations: the same call through
          // another instance returns them again.
          if (const std::int32_t status = decoder.decode(vector); status != 0) {
            error = fmt::format("{}: the call returned status {}", path.string(), status);
            return;
          }
          if (vector.channel == vectors::Channel::Shared) {
            vectors::expectOutputs(decoder.shared(), vector.shared);
          } else {
            vectors::expectOutputs(decoder.control(), vector.control);
          }
        }
        error = vectors::writeTextFile(path, vectors::formatVector(vector));
        // Counts only writes that succeeded.
        written += error.empty();
      };
      sim::BlockOutcome outcome;
      std::string failure;
      // Over a fading model, block b lies at b ms of the curve's fading process.
      const sim::BlockClock clock{sim::fadingStream(o.seed, links[c]->config()), b};
      // A block's own failure is kept only if no write failed first, so the reported error is
      // always the earliest one.
      if (!links[c]->runBlock(o.snr, sim::blockSeed(o.seed, 0, b), outcome, failure, write,
                              clock) &&
          error.empty()) {
        error = failure;
      }
    }
    // The count is printed only for a combination that finished without error.
    if (error.empty()) {
      fmt::print("wrote {} vector file{} to {}\n", written, written == 1 ? "" : "s",
                 oneFile ? o.out : folders[c].string());
    }
  }
  // Problems found before anything is written return 2; a failure while writing returns 1.
  if (!error.empty()) {
    fmt::print(stderr, "brannoc gen: {}\n", error);
    return 1;
  }
  return 0;
}

}  // namespace

void addGenCommand(CLI::App& app, int& status, const Processes& processes) {
  auto options = std::make_shared<GenOptions>();
  CLI::App* gen = app.add_subcommand(
      "gen",
      "Write vector files (docs/vector-files.md): the inputs of each PUSCH or PUCCH call "
      "from the transmitter, with the payload sent (or, with --expect model, every result "
      "the model returns) as the expected results. Each block is sent --max-tx times (rv "
      "from --rv), the HARQ inputs of a retransmission being what the model returned for the "
      "transmission before it. Link options given several values write one sub-folder of "
      "--out per combination, named after the values (mcs-10_cqi-20).");
  options->link.add(*gen);
  // The link options declare --max-tx with default 4. For gen alone, this lowers the default to
  // one transmission per block.
  gen->get_option("--max-tx")->default_val("1");
  // realNumber and wholeNumber refuse out-of-range values while the command line is parsed.
  gen->add_option("--snr", options->snr,
                  "Es/N0 in dB, -50..100 (default: noise-free, soft values +-64)")
      ->check(realNumber(-50, 100));
  gen->add_option("--blocks", options->blocks, "transport blocks (or PUCCH reports), 1..10000")
      ->check(wholeNumber(1, 10000))
      ->capture_default_str();
  gen->add_option("--seed", options->seed, "seed of payloads and noise, 0..2^63-1")
      ->check(wholeNumber(0, kMaxSeed))
      ->capture_default_str();
  gen->add_option("--expect", options->expect,
                  "expected results: sent (the payload sent) or model (everything the model "
                  "returns: decoded bits, CRC and parity flags, code-block CRCs, output HARQ "
                  "buffers; noisy vectors then decode exactly)")
      ->transform(oneOf({"sent", "model"}))
      ->capture_default_str();
  gen->add_option("-o,--out", options->out,
                  "folder for the files (b0000-t1.vec ...), or one .vec file for one call")
      ->required();
  gen->add_flag("--force", options->force,
                "replace the vector files --out already holds (removed first)");
  // As with decode, only rank 0 writes files; other ranks return 0.
  gen->callback(
      [options, &status, &processes] { status = processes.rank() == 0 ? runGen(*options) : 0; });
}

}  // namespace brannoc::tool
