// brannoc sim: the sweep, its table on the terminal, CSV, JSON and the plot.
#include <fmt/format.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <thread>

#include "Commands.h"
#include "LinkOptions.h"
#include "Progress.h"
#include "SimOptions.h"
#include "sim/Link.h"
#include "sim/Report.h"
#include "vectors/VectorFile.h"

namespace brannoc::tool {

namespace {

namespace fs = std::filesystem;

// A negative rate is shown as "-", and any other rate with four decimals: 0.012345 prints as
// 0.0123.
std::string rate(double r) { return r < 0 ? "-" : fmt::format("{:.4f}", r); }

// The table on the terminal, a point at a time: a curve's heading before its first point.
class Table {
 public:
  // Keeps a reference, not a copy, so the configuration must outlive the table. runSim declares it
  // well before the table.
  explicit Table(const sim::SweepConfig& config) : itsConfig(config) {}

  // The columns depend on the curve's link. PUCCH has no data and no RI column. A data column set
  // appears only when tbSize is above 0. UCI columns appear when any CQI, ACK or RI bits are
  // configured.
  void print(const sim::PointResult& p, double elapsed) {
    const sim::LinkConfig& l = itsConfig.curves[p.curve].link;
    const bool pucch = l.channel == sim::Channel::Pucch;
    const bool data = !pucch && l.tbSize > 0;
    const bool uci = l.cqiBits + l.ackBits + l.riBits > 0;
    // Sets the number of BLER columns: the sweep's most transmissions when data is sent, else
    // none.
    const std::uint32_t n = data ? sim::maxTransmissionsOf(itsConfig) : 0;
    // Because itsCurve starts at SIZE_MAX, the first point always prints a heading. A curve whose
    // points arrive between another curve's points gets its heading again.
    if (p.curve != itsCurve) {
      itsCurve = p.curve;
      fmt::print("\n{}: errors counted: {}", itsConfig.curves[p.curve].label,
                 sim::countedName(sim::countedOf(l)));
      if (!pucch) {
        fmt::print(", {} iterations, C_NUM_PU {}, C_ALGORITHM_TYPE {}", l.iterations,
                   l.generics.C_NUM_PU, l.generics.C_ALGORITHM_TYPE);
      }
      // The heading widths (7, 8, 9, 10) match the row formats below, so columns line up.
      std::string head =
          fmt::format("\n{:>7} {:>7} {:>7}", "SNR dB", pucch ? "reports" : "blocks", "errors");
      // One column per transmission, named BLER1 to BLERn.
      for (std::uint32_t k = 1; k <= n; ++k)
        head += fmt::format(" {:>8}", fmt::format("BLER{}", k));
      if (data) head += fmt::format(" {:>9} {:>8}", "BER", "Mbit/s");
      if (uci) head += fmt::format(" {:>7} {:>7}", "CQI err", "ACK err");
      if (uci && !pucch) head += fmt::format(" {:>7}", "RI err");
      fmt::print("{} {:>10} {:>8}\n", head, "dec Mbit/s", "time s");
    }
    std::string row =
        fmt::format("{:>7.2f} {:>7} {:>7}", p.snrDb, p.blocks, sim::countedErrors(l, p));
    // A point with fewer failedAfter entries than n gets blank cells, which keeps later columns
    // aligned.
    for (std::uint32_t k = 0; k < n; ++k) {
      row += k < p.failedAfter.size() ? fmt::format(" {:>8.4f}", p.bler(k))
                                      : fmt::format(" {:>8}", "");
    }
    if (data) {
      // BER is bit errors over all payload bits. For example, 100 blocks of 600 bits with 30 bit
      // errors gives 30 / 60000 = 5.00e-04. With no blocks it shows 0.
      const double bits = static_cast<double>(p.blocks) * l.tbSize;
      row +=
          fmt::format(" {:>9.2e} {:>8.3f}",
                      bits > 0 ? static_cast<double>(p.bitErrors) / bits : 0.0, p.throughputMbps());
    }
    if (uci) {
      row += fmt::format(" {:>7} {:>7}", rate(sim::uciErrorRate(p, p.cqiErrors, l.cqiBits)),
                         rate(sim::uciErrorRate(p, p.ackErrors, l.ackBits)));
    }
    if (uci && !pucch)
      row += fmt::format(" {:>7}", rate(sim::uciErrorRate(p, p.riErrors, l.riBits)));
    fmt::print("{} {:>10.2f} {:>8.1f}{}\n", row, p.decodeMbps(), elapsed,
               p.partial ? "  partial (interrupted)" : "");
    // Each row is flushed at once so it shows even when stdout is a pipe or file.
    std::fflush(stdout);
  }

 private:
  const sim::SweepConfig& itsConfig;
  std::size_t itsCurve = SIZE_MAX;
};

// Prints the aggregate speed: decoded bits of every point over the run's wall time. For example,
// 2e9 bits in 100 s is 20.00 Mbit/s. When wall time is 0 it prints 0.
void printSummary(const sim::SweepConfig& config, const sim::SweepResult& result, unsigned ranks) {
  std::uint64_t blocks = 0, bits = 0;
  for (const sim::PointResult& p : result.points) {
    blocks += p.blocks;
    bits += p.decodedBits;
  }
  const std::string workers = ranks > 1
                                  ? fmt::format("{} processes of {} threads", ranks, config.threads)
                                  : fmt::format("{} threads", config.threads);
  fmt::print("\n{} blocks in {:.1f} s on {} ({:.2f} Mbit/s decoded in all)\n", blocks,
             result.wallSeconds, workers,
             result.wallSeconds > 0 ? static_cast<double>(bits) / result.wallSeconds / 1e6 : 0.0);
}

// Runs the plot script that sits beside this program on a CSV file, with $BRANNOC_PYTHON, else
// the system's python3 (the one Debian's python3-matplotlib is for), else python3 from PATH;
// false with a message.
bool plot(const std::string& csv, const std::string& png) {
  std::error_code ec;
  // The script's folder comes from the /proc/self/exe link, which resolves to this executable's
  // own path. If reading the link fails, ec is set and the call is refused below.
  const fs::path script = fs::read_symlink("/proc/self/exe", ec).parent_path() / "brannoc-plot";
  if (ec || !fs::exists(script)) {
    fmt::print(stderr, "brannoc: the plot script {} is missing\n", script.string());
    return false;
  }
  const char* chosen = std::getenv("BRANNOC_PYTHON");
  // A bare "python3" is looked up through PATH by posix_spawnp.
  std::string python = chosen != nullptr                ? chosen
                       : fs::exists("/usr/bin/python3") ? "/usr/bin/python3"
                                                        : "python3";
  // These are writable copies, because argv takes char*, not const char*.
  std::string path = script.string(), in = csv, out = png;
  char* argv[] = {python.data(), path.data(), in.data(), out.data(), nullptr};
  pid_t pid = 0;
  int status = 0;
  // Stdout is flushed so earlier rows come before anything the child prints.
  std::fflush(stdout);
  // Success needs three things: the spawn succeeds, the child exits normally, and its status is 0.
  // A child ended by a signal also counts as a failure.
  if (posix_spawnp(&pid, python.c_str(), nullptr, nullptr, argv, environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fmt::print(stderr, "brannoc: the plot of {} could not be drawn ({} {})\n", csv, python, path);
    return false;
  }
  return true;
}

// SIGINT and SIGTERM during a run: blocked in every thread (the workers inherit the mask) and
// taken by a watcher thread, so that no system call of the workers is cut short by a handler.
// The first sets the flag (the run ends after its batches), a second ends the process at once.
class InterruptWatch {
 public:
  // The mask is set on the constructing thread, and threads started later inherit it. So the watch
  // must exist before the sweep starts its workers, as runSim arranges.
  InterruptWatch() {
    sigemptyset(&itsSignals);
    sigaddset(&itsSignals, SIGINT);
    sigaddset(&itsSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &itsSignals, &itsOld);
    itsThread = std::jthread([this](const std::stop_token& stop) {
      // A 100 ms wait lets the thread notice a stop request within a tenth of a second.
      const timespec tick{0, 100'000'000};
      while (!stop.stop_requested()) {
        // A timeout or error returns -1, which simply loops again.
        if (sigtimedwait(&itsSignals, nullptr, &tick) <= 0) continue;
        // exchange returns the old value, so only a second signal takes this branch. _Exit ends
        // the process with status 130 without running destructors or flushing stdio.
        if (itsInterrupted.exchange(true)) std::_Exit(130);
      }
    });
  }
  // Signals that arrive after the watcher stops are drained while still blocked, and they mark the
  // run interrupted. This must happen before the old mask is restored; otherwise they would be
  // delivered to the default action.
  ~InterruptWatch() {
    itsThread.request_stop();
    itsThread.join();
    const timespec now{0, 0};
    while (sigtimedwait(&itsSignals, nullptr, &now) > 0) itsInterrupted = true;
    pthread_sigmask(SIG_SETMASK, &itsOld, nullptr);
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The reference is valid only while the watch lives. runSim hands it to the sweep inside the
  // same scope.
  const std::atomic<bool>& flag() const { return itsInterrupted; }

 private:
  sigset_t itsSignals{}, itsOld{};
  std::atomic<bool> itsInterrupted{false};
  std::jthread itsThread;
};

// The output files of a run, made and checked before the first block: the CSV (open, its
// header written), the JSON (rewritten after every point) and the plot's folder.
class Outputs {
 public:
  // "" when every path can be written, else the refusal naming the option and path.
  std::string open(const SimOptions& o, const sim::SweepConfig& config, const sim::RunInfo& info) {
    const fs::path out = o.text("out");
    // An explicit option wins, then the --out folder with the default name, then nothing. With
    // --out res and no --csv, the CSV is {"--out", "res/bler.csv"}. With --csv a.csv it is
    // {"--csv", "a.csv"}. With neither, both parts are empty.
    const auto path = [&](const char* option,
                          const char* name) -> std::pair<std::string, std::string> {
      const std::string given = o.text(option);
      if (!given.empty() || out.empty())
        return {given.empty() ? "" : std::string("--") + option, given};
      return {"--out", (out / name).string()};
    };
    itsCsv = path("csv", "bler.csv");
    itsJson = path("json", "bler.json");
    itsPlot = path("plot", "bler.png");
    // All three paths are checked before any file is opened, and missing parent folders are
    // created. A path that is a folder, a failed creation, or an unwritable parent refuses the
    // run.
    for (const auto* file : {&itsCsv, &itsJson, &itsPlot}) {
      if (file->second.empty()) continue;
      const fs::path parent = fs::path(file->second).parent_path();
      std::error_code ec;
      if (!parent.empty()) fs::create_directories(parent, ec);
      if (fs::is_directory(file->second) || ec ||
          access(parent.empty() ? "." : parent.c_str(), W_OK) != 0) {
        return fmt::format("{}: '{}' cannot be written ({})", file->first, file->second,
                           ec ? ec.message() : "not a writable file path");
      }
    }
    if (!itsCsv.second.empty()) {
      // "w" truncates an existing CSV. The header goes in now so the file is complete before the
      // first point.
      itsFile.reset(std::fopen(itsCsv.second.c_str(), "w"));
      if (!itsFile) {
        return fmt::format("{}: '{}' cannot be written ({})", itsCsv.first, itsCsv.second,
                           std::strerror(errno));
      }
      if (!write(sim::csvHeader(config, info)))
        return fmt::format("{}: '{}' cannot be written", itsCsv.first, itsCsv.second);
    }
    if (!itsJson.second.empty()) {
      // The JSON is written once with no points, which proves the path before any block is
      // simulated.
      if (const std::string e =
              vectors::writeTextFile(itsJson.second, sim::formatJson(config, {}, info));
          !e.empty()) {
        return fmt::format("{}: {}", itsJson.first, e);
      }
    }
    return {};
  }

  // The point appended to the CSV and the JSON rewritten with every point so far.
  bool add(const sim::SweepConfig& config, const sim::SweepResult& sofar,
           const sim::RunInfo& info) {
    // The CSV gets only the newest point. writeJson is evaluated before "&& ok", so the JSON is
    // rewritten even when the CSV write failed.
    bool ok = !itsFile || write(sim::csvRow(config, sofar.points.back()));
    if (!itsJson.second.empty()) ok = writeJson(config, sofar, info) && ok;
    return ok;
  }

  bool writeJson(const sim::SweepConfig& config, const sim::SweepResult& result,
                 const sim::RunInfo& info) {
    if (itsJson.second.empty()) return true;
    const std::string error =
        vectors::writeTextFile(itsJson.second, sim::formatJson(config, result, info));
    if (!error.empty()) fmt::print(stderr, "brannoc sim: {}\n", error);
    return error.empty();
  }

  const std::string& csv() const { return itsCsv.second; }
  const std::string& json() const { return itsJson.second; }
  const std::string& plot() const { return itsPlot.second; }

 private:
  bool write(const std::string& text) {
    // A flush after every write keeps the rows already written even when a second signal ends the
    // process through _Exit.
    const bool ok = std::fputs(text.c_str(), itsFile.get()) >= 0 && std::fflush(itsFile.get()) == 0;
    if (!ok)
      fmt::print(stderr, "brannoc sim: writing {} failed: {}\n", itsCsv.second,
                 std::strerror(errno));
    return ok;
  }

  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::pair<std::string, std::string> itsCsv, itsJson, itsPlot;  // option, path
  std::unique_ptr<std::FILE, Close> itsFile;
};

// The CPUs this process may run on (its affinity mask), or 0 when unknown.
unsigned allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A pid of 0 asks for the calling thread's mask.
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 0;
}

int runSim(const SimOptions& o, const Processes& processes) {
  // Only rank 0 opens files, prints the table and draws the plot. The other ranks only simulate.
  const bool main = processes.rank() == 0;
  sim::SweepConfig config;
  std::vector<std::string> notes;
  if (std::string error; !sweepConfig(o, config, error, notes)) {
    fmt::print(stderr, "brannoc sim: {}\n", error);
    return 2;
  }
  // The transmitter's and decoder's own refusals of a configuration, before any file.
  for (const sim::Curve& curve : config.curves) {
    // Each link is opened once and discarded, so a refused configuration stops the run before any
    // file is made.
    sim::Link probe(curve.link);
    if (std::string error; !probe.open(error)) {
      fmt::print(stderr, "brannoc sim: {}: {}\n", curve.label, error);
      return 2;
    }
  }
  for (const sim::Curve& curve : config.curves) {
    if (const std::string w = codeRateWarning(curve.link); !w.empty())
      notes.push_back(curve.label + ": " + w);
  }
  for (const std::string& note : notes) fmt::print(stderr, "brannoc sim: {}\n", note);
  const unsigned cpus = allowedCpus();
  // The warning is skipped when the mask cannot be read (cpus is 0).
  if (cpus > 0 && config.threads > cpus) {
    // mpirun binds each rank to one core by default: its threads would share that core.
    fmt::print(stderr,
               "brannoc sim: warning: --threads {} but this process may run on {} CPU{} only "
               "(under mpirun: start it with --bind-to none, or --map-by slot:PE={})\n",
               config.threads, cpus, cpus == 1 ? "" : "s", config.threads);
  }
  const sim::RunInfo info{BRANNOC_VERSION, processes.commandLine(), o.all(), o.link.fixed()};
  Outputs outputs;
  std::string refusal = main ? outputs.open(o, config, info) : "";
  // The refusal passes through the distribution's firstError before any rank decides to stop;
  // ranks other than 0 start with "".
  if (const sim::Distribution* d = processes.distribution()) refusal = d->firstError(refusal);
  if (!refusal.empty()) {
    fmt::print(stderr, "brannoc sim: {}\n", refusal);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  sim::SweepResult sofar;
  bool written = true;
  sim::SweepResult result;
  {
    const InterruptWatch interrupt;
    ProgressBar bar(!o.flag("quiet") && main);
    Table table(config);
    sim::SweepEvents events;
    events.progress = [&](double fraction) { bar.update(fraction); };
    events.interrupt = &interrupt.flag();
    // The bar is cleared before the row so the row is not drawn over it. add is called before "&&
    // written" so one failed write does not stop later points being written.
    events.point = [&](const sim::PointResult& p) {
      if (!main) return;
      bar.clear();
      table.print(p,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      sofar.points.push_back(p);
      written = outputs.add(config, sofar, info) && written;
    };
    result = sim::runSweep(config, events, processes.distribution());
  }
  if (!result.error.empty()) {
    fmt::print(stderr, "brannoc sim: {}\n", result.error);
    return 1;
  }
  // Only rank 0 goes on to print the summary and write the outputs.
  if (!main) return result.interrupted ? 130 : 0;  // rank 0 prints and writes
  printSummary(config, result, processes.ranks());
  // The JSON is rewritten with the whole result, but only if every write so far succeeded.
  bool ok = written && outputs.writeJson(config, result, info);
  if (ok && !outputs.plot().empty() && !result.points.empty()) {
    std::string csvPath = outputs.csv();
    // Without --csv, the plot reads a temporary CSV named by the process id. It is removed
    // afterwards, whether or not the plot was drawn.
    if (csvPath.empty()) {
      csvPath = (fs::temp_directory_path() / fmt::format("brannoc-{}.csv", getpid())).string();
      ok = vectors::writeTextFile(csvPath, sim::formatCsv(config, result, info)).empty();
    }
    ok = ok && plot(csvPath, outputs.plot());
    if (outputs.csv().empty()) fs::remove(csvPath);
  }
  // The written files are listed only when every output and the plot succeeded.
  for (const std::string& path : {outputs.csv(), outputs.json(), outputs.plot()}) {
    if (ok && !path.empty()) fmt::print("wrote {}\n", path);
  }
  // An interrupted run returns 130 even when all outputs were written.
  if (result.interrupted) {
    fmt::print(
        stderr,
        "brannoc sim: interrupted: {} point{} kept, the last ones cut short marked partial\n",
        result.points.size(), result.points.size() == 1 ? "" : "s");
    return 130;
  }
  return ok ? 0 : 1;
}

}  // namespace

void addSimCommand(CLI::App& app, int& status, const Processes& processes) {
  // The callback holds the shared options, so they live as long as the command. status and
  // processes are captured by reference and must outlive parsing.
  auto options = std::make_shared<SimOptions>();
  CLI::App* sim = app.add_subcommand(
      "sim",
      "Link-level simulation over AWGN: BLER after each transmission, throughput and UCI "
      "error rates against SNR (Es/N0 of the modulation symbols). Every option that takes "
      "a list runs one curve per combination of its values.");
  addSimOptions(*sim, *options);
  sim->callback([options, &status, &processes] { status = runSim(*options, processes); });
}

}  // namespace brannoc::tool
