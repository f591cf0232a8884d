// brannoc turbo-fer: frame error rate of the turbo-decoder model library over an AWGN
// channel: the transmitter's turbo codewords (TS 36.212 clause 5.1.3.2, rate 1/3 with the 12
// tail bits) sent as BPSK, noise and 8:5 quantisation from the transmitter's channel model,
// decoded through the library's C interface. One table row per Eb/N0 point.
//
// Eb/N0 counts the information bits: Es/N0 = Eb/N0 + 10 log10(K / (3K + 12)), slightly
// harsher than the nominal rate 1/3. The soft values are raw = round(scale * LLR), halves
// away from zero, saturated to -128..127, LLR = ln(P(1)/P(0)) computed with the true noise
// variance; the default scale is 32 raw steps per natural-log unit (1.0 in 8:5 is one unit),
// the library's default. The library's log-MAP correction is built for --steps steps per
// unit (generics word 5), by default the input scale rounded.
//
// --path scalar or vector chooses the library's decoder (generics word 6; both give the same
// bits, so the same table); --batch n decodes n frames per call of the batch entry point,
// which fills the vector lanes (each frame's bits are those it gets alone).
//
// Each frame draws its bits and its noise from seeds derived from the seed, the point's
// Eb/N0 and the frame number, so a frame is the same whichever thread decodes it and a point
// the same whatever other points are run. A point stops once it has the requested number of
// frame errors or the frame cap, and counts the frames in order up to that point, so that its
// row does not depend on the threads or the batch size.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "OptionChecks.h"
#include "SimOptions.h"
#include "tx/QppInterleaver.h"
#include "tx/SoftChannel.h"
#include "tx/TurboEncoder.h"
#include "vexlon_ip_corvane_bitacc_cmodel.h"

namespace brannoc::tool {

namespace {

struct TurboFerOptions {
  std::uint32_t K = 6144;
  std::uint32_t algorithm = 1;
  std::uint32_t units = 1;
  std::uint32_t iterations = 6;
  std::uint32_t extrinsicBits = 10;
  std::vector<std::string> snr{"0.4:1:0.1"};
  std::uint64_t minErrors = 50;
  std::uint64_t maxFrames = 20000;
  double scale = 32.0;
  std::uint32_t steps = 0;  // 0: the scale rounded
  std::string path = "automatic";
  std::uint32_t batch = 1;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t seed = 1;
};

// The block sizes of Table 5.1.3-3 as runs of one step: "40..512 in steps of 8, ...".
std::string blockSizes() {
  std::string text;
  const auto rows = tx::qppTable();
  for (std::size_t i = 0; i < rows.size();) {
    const std::uint32_t step = i + 1 < rows.size() ? rows[i + 1].K - rows[i].K : 0;
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1].K - rows[j].K == step) ++j;
    text += text.empty() ? "" : ", ";
    text += j > i ? fmt::format("{}..{} in steps of {}", rows[i].K, rows[j].K, step)
                  : std::to_string(rows[i].K);
    i = j + 1;
  }
  return text;
}

// --K: a code block size of the table, named with the sizes it holds when refused.
CLI::Validator blockSize() {
  return CLI::Validator(
      [](std::string& token) -> std::string {
        std::uint32_t K = 0;
        const char* end = token.data() + token.size();
        const auto [ptr, ec] = std::from_chars(token.data(), end, K);
        if (!token.empty() && ec == std::errc() && ptr == end && tx::findQpp(K) != nullptr)
          return {};
        return fmt::format("'{}' is not a code block size of TS 36.212 Table 5.1.3-3 ({})", token,
                           blockSizes());
      },
      "K");
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The frames of one point: the next frame number to draw, the frame errors so far (which
// stop the workers), and each frame's bit errors by frame number.
struct Counts {
  explicit Counts(std::uint64_t frames) : bitErrors(frames) {}
  std::atomic<std::uint64_t> nextFrame{0};
  std::atomic<std::uint64_t> frameErrors{0};
  std::vector<std::uint32_t> bitErrors;
};

// One frame: its information bits, its soft streams and its decisions.
struct Frame {
  std::vector<std::uint8_t> c, decided;
  std::vector<std::int32_t> soft[3];
};

vexlon_ip_corvane_generics genericsOf(const TurboFerOptions& o) {
  vexlon_ip_corvane_generics generics = vexlon_ip_corvane_get_default_generics();
  generics.max_block_size = o.K;
  generics.processing_units = o.units;
  generics.algorithm = o.algorithm;
  generics.extrinsic_bits = o.extrinsicBits;
  generics.steps_per_unit = o.steps;
  generics.decoder_path = o.path == "scalar" ? 1 : o.path == "vector" ? 2 : 0;
  generics.max_code_blocks = o.batch;
  return generics;
}

// Draws frame number `frame` of the point: bits from the seed, the transmitter's codeword,
// BPSK soft values with the point's noise. False when the transmitter refuses.
bool makeFrame(const TurboFerOptions& o, const tx::ChannelSettings& channel,
               std::uint64_t pointSeed, std::uint64_t frame, Frame& f) {
  f.c.resize(o.K);
  f.decided.resize(o.K);
  std::uint64_t bitSeed = mix(pointSeed ^ mix(frame));
  for (std::uint32_t k = 0; k < o.K; k += 64) {
    bitSeed = mix(bitSeed);
    for (std::uint32_t b = 0; b < 64 && k + b < o.K; ++b) f.c[k + b] = (bitSeed >> b) & 1;
  }
  tx::TurboCodeword d;
  if (!tx::turboEncode(f.c, d)) return false;
  tx::GaussianSource noise(mix(bitSeed + 1));
  const tx::Bits* streams[3] = {&d.d0, &d.d1, &d.d2};
  for (int s = 0; s < 3; ++s) {
    f.soft[s].clear();
    tx::appendSoftValues(*streams[s], tx::Constellation::PucchBpsk, channel, noise, f.soft[s]);
  }
  return true;
}

// Decodes frames of one Eb/N0 point, o.batch per call, until the point has enough errors or
// frames. False when the model or the transmitter refuses.
bool runWorker(const TurboFerOptions& o, double esN0Db, std::uint64_t pointSeed, Counts& counts) {
  vexlon_ip_corvane_state* model = vexlon_ip_corvane_create_state(genericsOf(o));
  if (model == nullptr) return false;
  tx::ChannelSettings channel;
  channel.mode = tx::ChannelMode::Awgn;
  channel.esN0Db = esN0Db;
  channel.llrScale = o.scale / tx::kSoftOne;
  std::vector<Frame> frames(o.batch);
  std::vector<vexlon_ip_corvane_inputs> in(o.batch);
  std::vector<vexlon_ip_corvane_outputs> out(o.batch);
  std::vector<std::uint64_t> frameNumbers(o.batch);
  const std::uint32_t N = o.K + 4;
  bool ok = true;
  while (ok && counts.frameErrors.load() < o.minErrors) {
    std::uint32_t count = 0;
    for (; count < o.batch; ++count) {
      const std::uint64_t frame = counts.nextFrame.fetch_add(1);
      if (frame >= o.maxFrames) break;
      frameNumbers[count] = frame;
      Frame& f = frames[count];
      ok = ok && makeFrame(o, channel, pointSeed, frame, f);
      in[count] = {
          o.K, o.iterations, 1, 0, f.soft[0].data(), N, f.soft[1].data(), N, f.soft[2].data(), N, 0,
          0};
      out[count] = {0, 0, f.decided.data(), o.K};
    }
    if (count == 0) break;
    ok = ok && vexlon_ip_corvane_bitacc_simulate_batch(model, in.data(), count, out.data()) == 0;
    for (std::uint32_t i = 0; ok && i < count; ++i) {
      std::uint32_t errors = 0;
      for (std::uint32_t k = 0; k < o.K; ++k) errors += frames[i].decided[k] != frames[i].c[k];
      counts.bitErrors[frameNumbers[i]] = errors;
      if (errors != 0) counts.frameErrors.fetch_add(1);
    }
  }
  vexlon_ip_corvane_destroy_state(model);
  return ok;
}

int runTurboFer(TurboFerOptions o) {
  // The SNR list in sim's syntax, read by sim's own parser.
  std::vector<double> ebN0Points;
  std::vector<std::string> notes;
  std::string error;
  for (const std::string& token : o.snr) {
    if (!snrPoints(token, ebN0Points, error, notes)) {
      fmt::print(stderr, "brannoc turbo-fer: {}\n", error);
      return 2;
    }
  }
  for (const std::string& note : notes) fmt::print(stderr, "brannoc turbo-fer: {}\n", note);
  if (o.steps == 0) o.steps = std::clamp<std::uint32_t>(std::lround(o.scale), 1, 64);
  if (vexlon_ip_corvane_state* probe = vexlon_ip_corvane_create_state(genericsOf(o))) {
    vexlon_ip_corvane_destroy_state(probe);
  } else {
    fmt::print(stderr,
               "brannoc turbo-fer: the turbo model refused its generics (--path {}: a build "
               "without the vectorised decoder has the scalar one only)\n",
               o.path);
    return 1;
  }
  const double rate = static_cast<double>(o.K) / (3.0 * o.K + 12.0);
  fmt::print(
      "# K {}, algorithm {}, units {}, iterations {}, extrinsic bits {}, scale {:.3g} raw/LLR, "
      "correction for {} steps/unit, {} decoder, batch {}, BPSK over AWGN, rate {}/{}\n",
      o.K, o.algorithm, o.units, o.iterations, o.extrinsicBits, o.scale, o.steps, o.path, o.batch,
      o.K, 3 * o.K + 12);
  fmt::print("# stop at {} frame errors or {} frames\n", o.minErrors, o.maxFrames);
  fmt::print("| Eb/N0 (dB) | frames | frame errors | FER | BER |\n|---|---|---|---|---|\n");
  std::fflush(stdout);
  for (const double ebN0Db : ebN0Points) {
    const double esN0Db = ebN0Db + 10.0 * std::log10(rate);
    Counts counts(o.maxFrames);
    std::vector<std::thread> workers;
    std::atomic<bool> failed{false};
    const std::uint64_t pointSeed =
        mix(mix(o.seed) ^ static_cast<std::uint64_t>(std::llround(ebN0Db * 1e6)));
    for (unsigned t = 0; t < o.threads; ++t) {
      workers.emplace_back([&] {
        if (!runWorker(o, esN0Db, pointSeed, counts)) failed = true;
      });
    }
    for (std::thread& worker : workers) worker.join();
    if (failed) {
      fmt::print(stderr, "brannoc turbo-fer: a frame at {} dB was refused by the model\n", ebN0Db);
      return 1;
    }
    // The point counts frames 0..F-1, F the first frame count with enough frame errors (or
    // every frame drawn): the same table for any number of threads and batch size.
    std::uint64_t frames = 0, frameErrors = 0, bitErrors = 0;
    const std::uint64_t drawn = std::min<std::uint64_t>(counts.nextFrame.load(), o.maxFrames);
    while (frames < drawn && frameErrors < o.minErrors) {
      bitErrors += counts.bitErrors[frames];
      frameErrors += counts.bitErrors[frames] != 0 ? 1 : 0;
      ++frames;
    }
    fmt::print("| {:.2f} | {} | {} | {:.3e} | {:.3e} |\n", ebN0Db, frames, frameErrors,
               static_cast<double>(frameErrors) / static_cast<double>(frames),
               static_cast<double>(bitErrors) / (static_cast<double>(frames) * o.K));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

void addTurboFerCommand(CLI::App& app, int& status, const Processes& processes) {
  auto o = std::make_shared<TurboFerOptions>();
  CLI::App* cmd = app.add_subcommand(
      "turbo-fer",
      "Frame and bit error rates of the turbo-decoder model library alone: rate-1/3 turbo "
      "codewords of K bits from the transmitter, BPSK over AWGN, one table row per Eb/N0 "
      "point (Eb/N0 of the information bits).");
  cmd->add_option("--K", o->K, "code block size, a K of TS 36.212 Table 5.1.3-3 (40..6144)")
      ->check(blockSize())
      ->capture_default_str();
  cmd->add_option("--snr", o->snr,
                  "Eb/N0 points in dB: values and FROM:TO:STEP ranges, as sim's --snr")
      ->delimiter(',')
      ->capture_default_str();
  cmd->add_option("--algorithm", o->algorithm, "0 max-log-MAP, 1 scaled max-log-MAP, 2 log-MAP")
      ->check(wholeNumber(0, 2))
      ->capture_default_str();
  cmd->add_option("--units", o->units, "processing units: 1, 2, 4 or 8")
      ->check(oneOf({"1", "2", "4", "8"}))
      ->capture_default_str();
  cmd->add_option("--iterations", o->iterations, "turbo iterations, 1..16")
      ->check(wholeNumber(1, 16))
      ->capture_default_str();
  cmd->add_option("--extrinsic-bits", o->extrinsicBits, "width of the extrinsic values, 8..11")
      ->check(wholeNumber(8, 11))
      ->capture_default_str();
  cmd->add_option("--errors", o->minErrors, "frame errors that end a point, 1..100000000")
      ->check(wholeNumber(1, 100000000))
      ->capture_default_str();
  cmd->add_option("--frames", o->maxFrames, "frames per point at most, 1..100000000")
      ->check(wholeNumber(1, 100000000))
      ->capture_default_str();
  cmd->add_option("--scale", o->scale,
                  "raw soft-value steps per natural-log unit of the input, 0.01..64")
      ->check(realNumber(0.01, 64))
      ->capture_default_str();
  cmd->add_option("--steps", o->steps,
                  "steps per unit of the log-MAP correction, 1..64 (default: --scale rounded)")
      ->check(wholeNumber(1, 64));
  cmd->add_option("--path", o->path, "decoder: automatic, scalar or vector")
      ->transform(oneOf({"automatic", "scalar", "vector"}))
      ->capture_default_str();
  cmd->add_option("--batch", o->batch, "frames per call of the batch entry point, 1..32")
      ->check(wholeNumber(1, 32))
      ->capture_default_str();
  cmd->add_option("--threads", o->threads, "worker threads, 1..256")
      ->check(wholeNumber(1, 256))
      ->capture_default_str();
  cmd->add_option("--seed", o->seed, "seed of the bits and the noise, 0..2^63-1")
      ->check(wholeNumber(0, kMaxSeed))
      ->capture_default_str();
  cmd->callback([o, &status, &processes] { status = processes.rank() == 0 ? runTurboFer(*o) : 0; });
}

}  // namespace brannoc::tool
