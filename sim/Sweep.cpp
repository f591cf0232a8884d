// The engine: a queue of block units shared by the worker threads. Every point of every
// curve runs at once, one batch at a time; the batch's outcomes are kept by block index and
// added in that order when its last block is done, then the stopping rule decides whether
// the point's next batch is queued. A run shared by several processes advances all points
// in rounds instead, exchanging each round's outcomes (see Distribution).
#include "sim/Sweep.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace brannoc::sim {

double PointResult::bler(std::size_t k) const {
  return blocks == 0 || k >= failedAfter.size()
             ? 0.0
             : static_cast<double>(failedAfter[k]) / static_cast<double>(blocks);
}

double PointResult::throughputMbps() const {
  // One transmission per 1 ms subframe: bits per ms / 1000 = Mbit/s.
  return transmissions == 0
             ? 0.0
             : static_cast<double>(deliveredBits) / static_cast<double>(transmissions) / 1000.0;
}

double PointResult::decodeMbps() const {
  return decodeSeconds <= 0 ? 0.0 : static_cast<double>(decodedBits) / decodeSeconds / 1e6;
}

std::uint64_t blockSeed(std::uint64_t seed, std::uint64_t point, std::uint64_t block) {
  return mixSeed(mixSeed(seed, point), block);
}

std::uint64_t pointSeed(std::uint64_t seed, const LinkConfig& l, double snrDb) {
  const std::uint64_t fields[] = {l.channel == Channel::Pusch ? 0u : 1u,
                                  l.numPrb,
                                  l.Qm,
                                  l.cp == tx::CyclicPrefix::Normal ? 0u : 1u,
                                  l.tbSize,
                                  l.maxTransmissions,
                                  l.iterations,
                                  l.generics.C_NUM_PU,
                                  l.generics.C_ALGORITHM_TYPE,
                                  l.generics.C_INTERLEAVER_BUFFER_SIZE,
                                  l.generics.C_NUM_CQI_PU,
                                  l.cqiBits,
                                  l.ackBits,
                                  l.riBits,
                                  l.betaCqi,
                                  l.betaAck,
                                  l.betaRi,
                                  static_cast<std::uint64_t>(std::llround(l.llrScale * 1e6)),
                                  l.retransmitDecoded ? 1u : 0u};
  std::uint64_t h = mixSeed(seed, 0x6c696e6b);
  for (const std::uint64_t f : fields) h = mixSeed(h, f);
  for (const std::uint32_t rv : l.rvSequence) h = mixSeed(h, rv);
  return mixSeed(h, static_cast<std::uint64_t>(std::llround(snrDb * 1e6)));
}

std::uint64_t fadingStream(std::uint64_t seed, const LinkConfig& link) {
  const fading::FadingSettings& f = link.fading;
  std::uint64_t h = mixSeed(pointSeed(seed, link, 0.0), 0x666164696e67);
  for (const std::uint64_t v : {static_cast<std::uint64_t>(f.model), std::uint64_t{f.rxAntennas},
                                std::uint64_t{f.bandwidthRb}}) {
    h = mixSeed(h, v);
  }
  return h;
}

Counted countedOf(const LinkConfig& link) {
  if (link.channel == Channel::Pusch && link.tbSize > 0) return Counted::Data;
  return link.cqiBits > 0 ? Counted::Cqi : Counted::Ack;
}

const char* countedName(Counted counted) {
  return counted == Counted::Data  ? "data blocks"
         : counted == Counted::Cqi ? "CQI reports"
                                   : "HARQ-ACK reports";
}

std::uint64_t countedErrors(const LinkConfig& link, const PointResult& point) {
  switch (countedOf(link)) {
    case Counted::Data:
      return point.failedAfter.empty() ? 0 : point.failedAfter[0];
    case Counted::Cqi:
      return point.cqiErrors;
    case Counted::Ack:
      return point.ackErrors;
  }
  return 0;
}

double countedRate(const LinkConfig& link, const PointResult& point) {
  // UCI errors are per transmission; the data's per block (its first transmission).
  const std::uint64_t n = countedOf(link) == Counted::Data ? point.blocks : point.uciTransmissions;
  return n == 0 ? 0.0 : static_cast<double>(countedErrors(link, point)) / static_cast<double>(n);
}

void accumulate(PointResult& point, const BlockOutcome& outcome, std::uint32_t maxTransmissions) {
  point.failedAfter.resize(maxTransmissions, 0);
  ++point.blocks;
  for (std::uint32_t k = 0; k < maxTransmissions; ++k) {
    point.failedAfter[k] += !(outcome.correct && outcome.transmissions <= k + 1);
  }
  point.transmissions += outcome.transmissions;
  point.deliveredBits += outcome.deliveredBits;
  point.uciTransmissions += outcome.transmissions;
  point.cqiErrors += outcome.cqiErrors;
  point.ackErrors += outcome.ackErrors;
  point.riErrors += outcome.riErrors;
  point.bitErrors += outcome.bitErrors;
  point.decodedBits += outcome.decodedBits;
  point.decodeSeconds += outcome.decodeSeconds;
}

bool pointFinished(const SweepConfig& config, const LinkConfig& link, const PointResult& point) {
  const bool enoughErrors =
      config.targetErrors > 0 && countedErrors(link, point) >= config.targetErrors;
  return enoughErrors || point.blocks >= config.maxBlocks;
}

namespace {

struct PointState {
  PointResult result;
  std::size_t curve = 0;
  std::uint32_t maxTransmissions = 1;
  std::uint64_t seed = 0;
  std::uint64_t stream = 0;  // the fading process of the curve's link
  std::uint64_t batchStart = 0;
  std::vector<BlockOutcome> outcomes;  // of the batch in flight, by block - batchStart
  std::uint64_t pending = 0;           // units of the batch not yet complete
  std::uint64_t started = 0;           // units of the batch handed to a worker
  bool done = false;
  bool dropped = false;  // after the point that ended its curve (stopBler)
};

// A unit: (index into the point states, block); ordered so that earlier points go first.
using Unit = std::pair<std::size_t, std::uint64_t>;

class Scheduler {
 public:
  Scheduler(const SweepConfig& config, const SweepEvents& events, const Distribution* distribution)
      : itsConfig(config), itsEvents(events), itsDistribution(distribution) {
    for (std::size_t c = 0; c < config.curves.size(); ++c) {
      const LinkConfig& link = config.curves[c].link;
      for (std::size_t p = 0; p < config.snrDb.size(); ++p) {
        PointState state;
        state.curve = c;
        state.result.curve = c;
        state.result.point = p;
        state.result.snrDb = config.snrDb[p];
        state.seed = pointSeed(config.seed, link, config.snrDb[p]);
        state.stream = fadingStream(config.seed, link);
        state.maxTransmissions = link.channel == Channel::Pusch ? link.maxTransmissions : 1;
        state.result.failedAfter.assign(state.maxTransmissions, 0);
        itsPoints.push_back(std::move(state));
      }
    }
    itsOpen = itsPoints.size();
    for (std::size_t i = 0; i < itsPoints.size(); ++i) {
      if (config.maxBlocks == 0) {
        finish(i);
      } else if (!distributed()) {
        queueBatch(i);
      }
    }
    if (distributed()) {
      queueRound();
    } else {
      report();
    }
  }

  const PointState& point(std::size_t i) const { return itsPoints[i]; }

  // The next unit; false when the sweep is over (or failed, or interrupted).
  bool next(Unit& unit) {
    std::unique_lock lock(itsMutex);
    itsReady.wait(lock, [&] {
      if (!distributed() && interrupted() && !itsStopped) stop();
      return !itsQueue.empty() || itsOpen == 0 || !itsError.empty() ||
             (itsStopped && itsRunning == 0);
    });
    if (itsQueue.empty() || !itsError.empty()) return false;
    unit = *itsQueue.begin();
    itsQueue.erase(itsQueue.begin());
    ++itsPoints[unit.first].started;
    ++itsRunning;
    return true;
  }

  void complete(const Unit& unit, const BlockOutcome& outcome) {
    std::lock_guard lock(itsMutex);
    --itsRunning;
    PointState& state = itsPoints[unit.first];
    state.outcomes[unit.second - state.batchStart] = outcome;
    if (distributed()) {
      if (--itsRoundPending == 0) {
        endRound();
        queueRound();
        itsReady.notify_all();
      }
      return;
    }
    if (itsStopped) itsReady.notify_all();
    if (--state.pending > 0) return;
    state.started = 0;
    if (!state.dropped) {
      for (const BlockOutcome& o : state.outcomes) {
        accumulate(state.result, o, state.maxTransmissions);
      }
      if (pointFinished(itsConfig, itsConfig.curves[state.curve].link, state.result)) {
        finish(unit.first);
        endCurveAfter(unit.first);
      } else if (itsStopped || interrupted()) {
        state.result.partial = true;
        finish(unit.first);
      } else {
        queueBatch(unit.first);
      }
      report();
      if (itsEvents.progress) itsEvents.progress(fractionDone());
    }
    itsReady.notify_all();
  }

  // A unit that could not be decoded. A distributed run completes the round (the other
  // processes wait for its exchange) and then stops everywhere with the error.
  void fail(const Unit& unit, const std::string& error) {
    if (distributed()) {
      {
        std::lock_guard lock(itsMutex);
        if (itsLocalError.empty()) itsLocalError = error;
      }
      complete(unit, BlockOutcome{});
      return;
    }
    std::lock_guard lock(itsMutex);
    --itsRunning;
    if (itsError.empty()) itsError = error;
    itsReady.notify_all();
  }

  SweepResult result() {
    SweepResult r;
    r.error = itsError;
    r.interrupted = itsStopped;
    if (itsError.empty()) {
      // Points whose batch never started after an interrupt: those with blocks are partial.
      for (PointState& state : itsPoints) {
        if (!state.done && state.result.blocks > 0) state.result.partial = true;
        if (!state.done) state.done = true;
      }
      report();
      r.points = std::move(itsReported);
    }
    return r;
  }

 private:
  bool interrupted() const { return itsEvents.interrupt != nullptr && itsEvents.interrupt->load(); }

  // After an interrupt: the units of batches that have not started are taken back.
  void stop() {
    itsStopped = true;
    for (auto u = itsQueue.begin(); u != itsQueue.end();) {
      PointState& state = itsPoints[u->first];
      if (state.started == 0) {
        state.pending = 0;
        u = itsQueue.erase(u);
      } else {
        ++u;
      }
    }
  }

  void queueBatch(std::size_t i) {
    PointState& state = itsPoints[i];
    state.batchStart = state.result.blocks;
    const std::uint64_t end = std::min(
        state.batchStart + std::max<std::uint64_t>(itsConfig.batchBlocks, 1), itsConfig.maxBlocks);
    state.pending = end - state.batchStart;
    state.outcomes.assign(state.pending, BlockOutcome{});
    for (std::uint64_t b = state.batchStart; b < end; ++b) itsQueue.insert({i, b});
  }

  void finish(std::size_t i) {
    if (itsPoints[i].done) return;
    itsPoints[i].done = true;
    --itsOpen;
  }

  // When point i (just finished) ends its curve, the curve's later points are dropped.
  void endCurveAfter(std::size_t i) {
    const PointState& state = itsPoints[i];
    const LinkConfig& link = itsConfig.curves[state.curve].link;
    if (itsConfig.stopBler <= 0 || state.result.partial ||
        !(countedRate(link, state.result) < itsConfig.stopBler)) {
      return;
    }
    for (std::size_t j = i + 1; j < itsPoints.size() && itsPoints[j].curve == state.curve; ++j) {
      itsPoints[j].dropped = true;
      finish(j);
      std::erase_if(itsQueue, [j](const Unit& u) { return u.first == j; });
    }
  }

  // Reports the points that are over, in order, up to the first one still running.
  void report() {
    for (; itsNextReport < itsPoints.size() && itsPoints[itsNextReport].done; ++itsNextReport) {
      const PointState& state = itsPoints[itsNextReport];
      if (state.dropped || (state.result.partial && state.result.blocks == 0)) continue;
      itsReported.push_back(state.result);
      if (itsEvents.point) itsEvents.point(state.result);
    }
  }

  bool distributed() const { return itsDistribution != nullptr && itsDistribution->ranks > 1; }

  // The next batch of every open point, with this process's share of its blocks queued; a
  // round in which this process has no block is exchanged at once.
  void queueRound() {
    const Distribution& d = *itsDistribution;
    while (itsOpen > 0 && itsError.empty() && !itsStopped) {
      itsRoundPending = 0;
      for (std::size_t i = 0; i < itsPoints.size(); ++i) {
        PointState& state = itsPoints[i];
        if (state.done) continue;
        state.batchStart = state.result.blocks;
        const std::uint64_t end =
            std::min(state.batchStart + std::max<std::uint64_t>(itsConfig.batchBlocks, 1),
                     itsConfig.maxBlocks);
        state.outcomes.assign(end - state.batchStart, BlockOutcome{});
        for (std::uint64_t b = state.batchStart; b < end; ++b) {
          if ((b - state.batchStart) % d.ranks == d.rank) {
            itsQueue.insert({i, b});
            ++itsRoundPending;
          }
        }
      }
      if (itsRoundPending > 0) return;
      endRound();
    }
  }

  // Every process's outcomes of the round added in block order, the stopping rules applied;
  // an interrupt on any process ends the run on all of them after the round.
  void endRound() {
    constexpr std::size_t kCounts = 8;
    std::vector<std::uint64_t> counts;
    std::vector<double> seconds;
    std::vector<std::size_t> live;  // the points in the exchange
    for (std::size_t i = 0; i < itsPoints.size(); ++i) {
      if (itsPoints[i].done) continue;
      live.push_back(i);
      for (const BlockOutcome& o : itsPoints[i].outcomes) {
        counts.insert(counts.end(), {o.transmissions, o.correct ? 1U : 0U, o.cqiErrors, o.ackErrors,
                                     o.riErrors, o.deliveredBits, o.decodedBits, o.bitErrors});
        seconds.push_back(o.decodeSeconds);
      }
    }
    counts.push_back(interrupted() ? 1 : 0);
    itsDistribution->sum(counts, seconds);
    itsError = itsDistribution->firstError(itsLocalError);
    if (!itsError.empty()) return;
    const bool stopNow = counts.back() > 0;
    std::size_t n = 0;
    for (const std::size_t i : live) {
      PointState& state = itsPoints[i];
      const bool open = !state.done;
      for (BlockOutcome& o : state.outcomes) {
        const std::uint64_t* c = &counts[kCounts * n];
        o.transmissions = static_cast<std::uint32_t>(c[0]);
        o.correct = c[1] != 0;
        o.cqiErrors = static_cast<std::uint32_t>(c[2]);
        o.ackErrors = static_cast<std::uint32_t>(c[3]);
        o.riErrors = static_cast<std::uint32_t>(c[4]);
        o.deliveredBits = c[5];
        o.decodedBits = c[6];
        o.bitErrors = static_cast<std::uint32_t>(c[7]);
        o.decodeSeconds = seconds[n++];
        if (open) accumulate(state.result, o, state.maxTransmissions);
      }
      // A point dropped in this round by an earlier one still had its share in the exchange.
      if (!open) continue;
      if (pointFinished(itsConfig, itsConfig.curves[state.curve].link, state.result)) {
        finish(i);
        endCurveAfter(i);
      } else if (stopNow) {
        state.result.partial = true;
        finish(i);
      }
    }
    if (stopNow) itsStopped = true;
    report();
    if (itsEvents.progress) itsEvents.progress(fractionDone());
  }

  // Each point counts as the larger of its shares of the block cap and of the error target.
  double fractionDone() const {
    double sum = 0;
    for (const PointState& state : itsPoints) {
      double share = static_cast<double>(state.result.blocks) /
                     static_cast<double>(std::max<std::uint64_t>(itsConfig.maxBlocks, 1));
      if (itsConfig.targetErrors > 0) {
        share = std::max(share, static_cast<double>(countedErrors(
                                    itsConfig.curves[state.curve].link, state.result)) /
                                    static_cast<double>(itsConfig.targetErrors));
      }
      sum += state.done ? 1.0 : std::min(share, 1.0);
    }
    return itsPoints.empty() ? 1.0 : sum / static_cast<double>(itsPoints.size());
  }

  const SweepConfig& itsConfig;
  const SweepEvents& itsEvents;
  const Distribution* itsDistribution;
  std::uint64_t itsRoundPending = 0;  // this process's units of the round still running
  std::string itsLocalError;          // this process's first failure, for the exchange
  std::mutex itsMutex;
  std::condition_variable itsReady;
  std::vector<PointState> itsPoints;
  std::set<Unit> itsQueue;
  std::size_t itsOpen = 0;
  std::size_t itsRunning = 0;  // units handed out and not yet complete
  std::size_t itsNextReport = 0;
  std::vector<PointResult> itsReported;
  bool itsStopped = false;
  std::string itsError;
};

// One worker: a link per curve, opened on first use, and units until the queue is done.
void work(const SweepConfig& config, Scheduler& scheduler) {
  std::vector<std::unique_ptr<Link>> links(config.curves.size());
  Unit unit{};
  BlockOutcome outcome;
  std::string error;
  while (scheduler.next(unit)) {
    const PointState& state = scheduler.point(unit.first);
    const std::size_t curve = state.curve;
    if (!links[curve]) {
      links[curve] = std::make_unique<Link>(config.curves[curve].link);
      if (!links[curve]->open(error)) {
        scheduler.fail(unit, config.curves[curve].label + ": " + error);
        links[curve].reset();
        continue;
      }
    }
    if (!links[curve]->runBlock(state.result.snrDb, mixSeed(state.seed, unit.second), outcome,
                                error, {}, {state.stream, unit.second})) {
      scheduler.fail(unit, config.curves[curve].label + ": " + error);
      continue;
    }
    scheduler.complete(unit, outcome);
  }
}

}  // namespace

SweepResult runSweep(const SweepConfig& config, const SweepEvents& events,
                     const Distribution* distribution) {
  const auto start = std::chrono::steady_clock::now();
  // Refuse a configuration before any thread starts.
  for (const Curve& curve : config.curves) {
    Link probe(curve.link);
    std::string error;
    if (!probe.open(error)) {
      SweepResult failed;
      failed.error = curve.label + ": " + error;
      return failed;
    }
  }
  Scheduler scheduler(config, events, distribution);
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 1; t < std::max(config.threads, 1u); ++t) {
      workers.emplace_back([&] { work(config, scheduler); });
    }
    work(config, scheduler);
  }
  SweepResult result = scheduler.result();
  result.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace brannoc::sim
