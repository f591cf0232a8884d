// The link: transmitter, channel and one decoder instance, with HARQ combining.
#include "sim/Link.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "tx/NoiseSource.h"
#include "tx/PucchTransmitter.h"
#ifdef BRANNOC_FADING
#include "fading/FadingFrontEnd.h"
#endif

namespace brannoc::sim {

namespace {

// Copies the link's figures into transmitter parameters for one redundancy version; open passes rv
// 0 only to derive and check the control fields, while transmit passes each transmission's own rv.
tx::PuschParameters puschParameters(const LinkConfig& c, std::uint32_t rv) {
  tx::PuschParameters p;
  p.numPrb = c.numPrb;
  p.Qm = c.Qm;
  p.cp = c.cp;
  p.tbSize = c.tbSize;
  p.rv = rv;
  p.cqiBits = c.cqiBits;
  p.ackBits = c.ackBits;
  p.riBits = c.riBits;
  p.cqi.betaIndex = c.betaCqi;
  p.ack.betaIndex = c.betaAck;
  p.ri.betaIndex = c.betaRi;
  return p;
}

// TS 36.212 allows transmissions whose coded sizes exceed the widths of the core's control
// fields (SCH_CQI_IP_SIZE 12 bits, SCH_ACK_IP_SIZE and SCH_RI_IP_SIZE 8, SCH_RM_E_MINUS/PLUS
// 16): such a configuration is refused here, naming the option, rather than by every call.
std::string coreFieldLimit(const LinkConfig& c, const tx::PuschControlFields& f) {
  // option names the command-line option in the message, value is what the user configured, coded
  // is what the transmitter derived from it, and most is the ceiling the core's field can hold.
  struct Limit {
    const char* option;
    std::uint32_t value;
    std::uint32_t coded;
    std::uint32_t most;
    const char* what;
  };
  // The transport-block entry checks the larger of the two per-code-block sizes Eminus and Eplus,
  // so one check covers both fields.
  const Limit limits[] = {
      {"--cqi", c.cqiBits, f.Qcqi, 4095, "coded CQI soft values"},
      {"--ack", c.ackBits, f.Qack, 255, "coded ACK soft values"},
      {"--ri", c.riBits, f.Qri, 255, "coded RI soft values"},
      {"--tbs", c.tbSize, std::max(f.Eminus, f.Eplus), 65535, "soft values in a code block"},
  };
  // The first limit exceeded produces the message, e.g. "--ack: '2' gives 300 coded ACK soft
  // values on 6 PRBs of Qm 2; the decoder core takes at most 255"; later limits are not checked.
  for (const Limit& l : limits) {
    if (l.coded > l.most) {
      return std::string(l.option) + ": '" + std::to_string(l.value) + "' gives " +
             std::to_string(l.coded) + " " + l.what + " on " + std::to_string(c.numPrb) +
             " PRBs of Qm " + std::to_string(c.Qm) + "; the decoder core takes at most " +
             std::to_string(l.most);
    }
  }
  // An empty string means every field fits; open tests for emptiness.
  return {};
}

// Each 64-bit draw supplies 64 bits, least significant first, with a new draw at i = 0, 64, 128
// and so on; n = 70 takes two draws and n = 0 takes none, so the bits drawn for a later payload
// field depend on the sizes of the earlier ones.
tx::Bits randomBits(tx::Xoshiro256& random, std::uint32_t n) {
  tx::Bits bits(n);
  std::uint64_t word = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i % 64 == 0) word = random.next();
    bits[i] = static_cast<std::uint8_t>((word >> (i % 64)) & 1U);
  }
  return bits;
}

// A size mismatch fails before any byte is compared; once the sizes agree, std::equal reads
// sent.size() bytes from decoded.
bool sameBits(const std::uint8_t* decoded, std::uint32_t size, const tx::Bits& sent) {
  return size == sent.size() && std::equal(sent.begin(), sent.end(), decoded);
}

// The bits of sent that decoded wrongly (all of them when the sizes differ).
std::uint32_t wrongBits(const std::uint8_t* decoded, std::uint32_t size, const tx::Bits& sent) {
  if (size != sent.size()) return static_cast<std::uint32_t>(sent.size());
  std::uint32_t wrong = 0;
  // Bytes are compared as zero or non-zero, so a decoded byte of 2 counts the same as 1.
  for (std::size_t i = 0; i < sent.size(); ++i) wrong += (decoded[i] != 0) != (sent[i] != 0);
  return wrong;
}

// A non-finite snrDb (transmit passes INFINITY) selects the ideal, noise-free channel; any finite
// value gives AWGN at that Es/N0 with the given seed.
tx::ChannelSettings awgn(const LinkConfig& c, double snrDb, std::uint64_t seed) {
  tx::ChannelSettings channel;
  channel.mode = std::isfinite(snrDb) ? tx::ChannelMode::Awgn : tx::ChannelMode::Ideal;
  channel.esN0Db = snrDb;
  channel.seed = seed;
  channel.llrScale = c.llrScale;
  return channel;
}

// Times one call of the decoder.
template <typename CallFn>
std::int32_t timed(BlockOutcome& outcome, CallFn&& call) {
  // The elapsed time is added rather than stored, so decodeSeconds sums every call of a block's
  // transmissions.
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t status = call();
  outcome.decodeSeconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status;
}

}  // namespace

// Folds b into a by a multiply-add, then applies three xor-shift and multiply rounds; runPusch
// uses b = t + 1 per transmission and runPucch uses b = 1.
std::uint64_t mixSeed(std::uint64_t a, std::uint64_t b) {
  std::uint64_t x = a ^ (b * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

#ifdef BRANNOC_FADING
// soft receives the chain's output and is swapped with itsSent.softValues, so both buffers are
// reused across transmissions.
struct Link::FadingPath {
  fading::FadingFrontEnd frontEnd;
  std::vector<std::int32_t> soft;
};
#else
// Without the fading build the path is empty, and open fails before it would create one, so
// itsFading stays null.
struct Link::FadingPath {};
#endif

// No decoder instance exists until open succeeds; runBlock refuses until then.
Link::Link(LinkConfig config) : itsConfig(std::move(config)) {}

Link::~Link() { vexlon_ip_brannoc_destroy_state(itsState); }

bool Link::open(std::string& error) {
  // Validates rvSequence before anything else: each entry must be 0..3, the sequence must not be
  // empty, and maxTransmissions must be at least 1.
  const LinkConfig& c = itsConfig;
  if (c.maxTransmissions == 0 || c.rvSequence.empty() ||
      std::any_of(c.rvSequence.begin(), c.rvSequence.end(),
                  [](std::uint32_t rv) { return rv > 3; })) {
    error = "the redundancy versions must be 0..3 and at least one transmission is sent";
    return false;
  }
  if (c.channel == Channel::Pusch) {
    tx::PuschControlFields fields;
    if (const tx::TxOutcome outcome = derivePuschControlFields(puschParameters(c, 0), fields);
        !outcome.ok()) {
      error = "the transmitter refused the PUSCH parameters: " + outcome.text;
      return false;
    }
    // The if-initializer assigns the check's result to error, so a passing check leaves error
    // empty rather than keeping older text.
    if (error = coreFieldLimit(c, fields); !error.empty()) return false;
  } else {
    // A probe transmission with zero-valued bits of the configured sizes and default channel
    // settings, made only to learn whether the transmitter accepts those sizes.
    tx::PucchTransmission probe;
    const tx::Bits cqi(c.cqiBits), ack(c.ackBits);
    if (const tx::TxOutcome outcome = tx::transmitPucch(cqi, ack, c.cp, {}, probe); !outcome.ok()) {
      error = "the transmitter refused the PUCCH payload: " + outcome.text;
      return false;
    }
  }
  // Reset before checking the model, so reopening with the AWGN model drops any previous fading
  // path.
  itsFading.reset();
  if (c.fading.model != fading::ChannelModel::Awgn) {
    if (c.channel != Channel::Pusch) {
      error = "the fading channel models carry the PUSCH only (PUCCH takes the awgn model)";
      return false;
    }
#ifdef BRANNOC_FADING
    itsFading = std::make_unique<FadingPath>();
    if (!itsFading->frontEnd.configure(c.fading, c.numPrb, c.cp, error)) {
      // A failed configure drops the path, so transmit never uses a half-configured front end.
      itsFading.reset();
      return false;
    }
#else
    error = "the fading channel models are not in this build (FFTW 3 was not found for it)";
    return false;
#endif
  }
  // Any earlier instance is destroyed before a new one is created, so reopening does not keep two;
  // on failure itsState is null and runBlock refuses.
  vexlon_ip_brannoc_destroy_state(itsState);
  itsState = vexlon_ip_brannoc_create_state(c.generics);
  if (itsState == nullptr) {
    error = "the decoder library refused the generics (its line above says why)";
    return false;
  }
  return true;
}

bool Link::runBlock(double snrDb, std::uint64_t seed, BlockOutcome& outcome, std::string& error,
                    const CallHook& hook, const BlockClock& clock) {
  // The outcome is cleared first, so even a failing block reports only what this call counted.
  outcome = BlockOutcome{};
  if (itsState == nullptr) {
    error = "the link was not opened";
    return false;
  }
  // The PUCCH path takes no clock, since fading applies to the PUSCH only.
  return itsConfig.channel == Channel::Pusch ? runPusch(snrDb, seed, outcome, error, hook, clock)
                                             : runPucch(snrDb, seed, outcome, error, hook);
}

// Transmission t of a block into itsSent: over the symbol-level channel, or (a fading model
// at a finite SNR) coded noise-free and then sent through the SC-FDMA chain.
bool Link::transmit(std::uint32_t rv, const tx::PuschPayload& payload, double snrDb,
                    std::uint64_t seed, std::uint32_t t, const BlockClock& clock,
                    std::string& error) {
  const LinkConfig& c = itsConfig;
  // The SC-FDMA chain is used only with a fading path and a finite SNR; an infinite SNR goes
  // through the symbol-level ideal channel even when a fading model is configured.
  const bool chain = itsFading != nullptr && std::isfinite(snrDb);
  // On the chain the transmitter codes noise-free (INFINITY), and the front end then adds the
  // fading and noise; both take the same per-transmission seed mixSeed(seed, t + 1).
  const tx::TxOutcome sent =
      tx::transmitPusch(puschParameters(c, rv), payload,
                        awgn(c, chain ? INFINITY : snrDb, mixSeed(seed, t + 1)), itsSent);
  if (!sent.ok()) {
    error = "the transmitter refused a PUSCH transmission: " + sent.text;
    return false;
  }
#ifdef BRANNOC_FADING
  if (chain) {
    // Starts from QPSK; constellationForQm sets the constellation that matches Qm.
    tx::Constellation constellation = tx::Constellation::Qpsk;
    tx::constellationForQm(c.Qm, constellation);
    // Transmission t lies 8 ms after the previous one: block index 5 at t = 2 gives 1e-3 * (5 +
    // 16) = 0.021 s on the stream.
    const fading::SubframeDraw draw{snrDb, clock.streamSeed,
                                    1e-3 * static_cast<double>(clock.index + 8ull * t),
                                    mixSeed(seed, t + 1)};
    if (!itsFading->frontEnd.softValues(itsSent.codedBits, constellation, draw, c.llrScale,
                                        itsFading->soft)) {
      error = "the SC-FDMA chain refused a PUSCH transmission";
      return false;
    }
    // The swap puts the chain's soft values where the decoder call reads them and keeps the
    // transmitter's buffer in itsFading->soft for reuse.
    std::swap(itsSent.softValues, itsFading->soft);
  }
#else
  (void)clock;
#endif
  return true;
}

bool Link::runPusch(double snrDb, std::uint64_t seed, BlockOutcome& outcome, std::string& error,
                    const CallHook& hook, const BlockClock& clock) {
  const LinkConfig& c = itsConfig;
  // The payload is drawn once per block, in the order transport block, CQI, ACK, RI, and every
  // transmission of the block sends that same payload.
  tx::Xoshiro256 random(seed);
  tx::PuschPayload payload;
  payload.transportBlock = randomBits(random, c.tbSize);
  payload.cqi = randomBits(random, c.cqiBits);
  payload.ack = randomBits(random, c.ackBits);
  payload.ri = randomBits(random, c.riBits);
  // The first call has no HARQ input; later calls take the size the previous call reported.
  std::uint32_t harqSize = 0;
  for (std::uint32_t t = 0; t < c.maxTransmissions; ++t) {
    // The rv sequence repeats: with the default {0, 2, 3, 1}, t = 5 takes entry 1, rv 2.
    const std::uint32_t rv = c.rvSequence[t % c.rvSequence.size()];
    if (!transmit(rv, payload, snrDb, seed, t, clock, error)) return false;
    const tx::PuschControlFields& f = itsSent.fields;
    const std::array<std::vector<std::int32_t>, 3>& harqIn = itsHarqIn;
    // The first transmission passes null HARQ buffers with the new-data flag 1; later ones pass
    // the previous call's HARQ output with flag 0. The value (8 t) mod 10 steps 0, 8, 6, 4 over
    // the first four transmissions, and the last field is t.
    const vexlon_ip_brannoc_SCH_inputs in{itsSent.softValues.data(),
                                          t == 0 ? nullptr : harqIn[0].data(),
                                          t == 0 ? nullptr : harqIn[1].data(),
                                          t == 0 ? nullptr : harqIn[2].data(),
                                          static_cast<std::uint32_t>(itsSent.softValues.size()),
                                          harqSize,
                                          {f.Qcqi,
                                           f.cqiBits,
                                           f.contentMask,
                                           f.Qack,
                                           f.ackBits,
                                           f.Qri,
                                           f.riBits,
                                           f.Eidx,
                                           f.Rmux,
                                           f.cpIndex,
                                           f.Eminus,
                                           f.Eplus,
                                           f.tbSize,
                                           c.iterations,
                                           f.qamIndex,
                                           0,
                                           (8 * t) % 10,
                                           0,
                                           f.rv,
                                           t == 0 ? 1u : 0u,
                                           0,
                                           0,
                                           t}};
    // prepare sizes itsOut's buffers for this call's control data and HARQ length and returns the
    // output record pointing into them.
    vexlon_ip_brannoc_SCH_outputs& out = itsOut.prepare(in.controlData, f.harqBufferLength);
    // The hook sees the inputs and the sent payload before the call is made.
    if (hook) {
      hook({&in, f.harqBufferLength, nullptr, &payload.transportBlock, &payload.cqi, &payload.ack,
            &payload.ri});
    }
    const std::int32_t status =
        timed(outcome, [&] { return vexlon_ip_brannoc_SCH_bitacc_simulate(itsState, in, &out); });
    // A non-zero status ends the block with false; outcome keeps the counts of the transmissions
    // already decoded.
    if (status != 0) {
      error = "the shared-channel call returned status " + std::to_string(status);
      return false;
    }
    // transmissions counts the calls made so far, and decodedBits grows by tbSize on every call,
    // including retransmissions.
    outcome.transmissions = t + 1;
    outcome.decodedBits += c.tbSize;
    // CQI counts as wrong on a flagged CRC error or on differing bits; ACK and RI have no CRC flag
    // here and are judged by their bits. Each counts only when its field is configured.
    const bool cqiWrong =
        c.cqiBits > 0 && (out.SCH_CQI_crc_error != 0 ||
                          !sameBits(itsOut.cqi.data(), out.SCH_CQI_out_size, payload.cqi));
    const bool ackWrong =
        c.ackBits > 0 && !sameBits(itsOut.ack.data(), out.SCH_ACK_out_size, payload.ack);
    const bool riWrong =
        c.riBits > 0 && !sameBits(itsOut.ri.data(), out.SCH_RI_out_size, payload.ri);
    outcome.cqiErrors += cqiWrong;
    outcome.ackErrors += ackWrong;
    outcome.riErrors += riWrong;
    // bitErrors is overwritten on each call, so it reflects the last transmission decoded.
    if (c.tbSize > 0) {
      outcome.bitErrors =
          wrongBits(itsOut.data.data(), out.SCH_data_out_size, payload.transportBlock);
    }
    // Once correct is set, later passes (with retransmitDecoded) do not change correct or
    // deliveredBits; a CRC pass with wrong bits leaves correct false, so a later pass may still
    // set it.
    if (out.SCH_TB_crc_error == 0 && !outcome.correct) {
      // The receiver takes the block: right unless the CRC missed an error. Without a
      // transport block (control only), the control fields are the block.
      outcome.correct =
          c.tbSize > 0 ? sameBits(itsOut.data.data(), out.SCH_data_out_size, payload.transportBlock)
                       : !(cqiWrong || ackWrong || riWrong);
      outcome.deliveredBits = outcome.correct ? c.tbSize : 0;
      // Breaking here skips the HARQ swap, since no further transmission will use it.
      if (!c.retransmitDecoded) break;
    }
    // The decoder's HARQ output becomes the next call's input; the old input buffers move into
    // itsOut.harq for prepare to reuse.
    std::swap(itsHarqIn, itsOut.harq);
    harqSize = out.harq_buffer_out_size;
  }
  return true;
}

bool Link::runPucch(double snrDb, std::uint64_t seed, BlockOutcome& outcome, std::string& error,
                    const CallHook& hook) {
  const LinkConfig& c = itsConfig;
  // A PUCCH block is a single transmission whose noise seed, mixSeed(seed, 1), matches that of a
  // first PUSCH transmission.
  tx::Xoshiro256 random(seed);
  const tx::Bits cqi = randomBits(random, c.cqiBits);
  const tx::Bits ack = randomBits(random, c.ackBits);
  tx::PucchTransmission sent;
  if (const tx::TxOutcome outcome =
          tx::transmitPucch(cqi, ack, c.cp, awgn(c, snrDb, mixSeed(seed, 1)), sent);
      !outcome.ok()) {
    error = "the transmitter refused a PUCCH transmission: " + outcome.text;
    return false;
  }
  std::vector<std::uint8_t>& decodedCqi = itsOut.cqi;
  std::vector<std::uint8_t>& decodedAck = itsOut.ack;
  // The CQI buffer holds at least one byte even with no CQI bits; the ACK buffer holds 2, the most
  // ackBits allows.
  decodedCqi.resize(std::max<std::uint32_t>(c.cqiBits, 1));
  decodedAck.resize(2);
  // The control record gives the CQI bits, the cyclic prefix as 0 for normal and 1 for extended,
  // and the ACK bits.
  const vexlon_ip_brannoc_CCH_inputs in{
      sent.softValues.data(),
      static_cast<std::uint32_t>(sent.softValues.size()),
      {c.cqiBits, c.cp == tx::CyclicPrefix::Normal ? 0u : 1u, c.ackBits, 0, 0}};
  // The output record carries the two buffers and their capacities; the three counts start at 0
  // for the call to set.
  vexlon_ip_brannoc_CCH_outputs out{decodedCqi.data(),
                                    decodedAck.data(),
                                    static_cast<std::uint32_t>(decodedCqi.size()),
                                    2,
                                    0,
                                    0,
                                    0};
  if (hook) hook({nullptr, 0, &in, nullptr, &cqi, &ack, nullptr});
  const std::int32_t status =
      timed(outcome, [&] { return vexlon_ip_brannoc_CCH_bitacc_simulate(itsState, in, &out); });
  if (status != 0) {
    error = "the control-channel call returned status " + std::to_string(status);
    return false;
  }
  const bool cqiRight = sameBits(decodedCqi.data(), out.CCH_data_out_size, cqi);
  const bool ackRight = sameBits(decodedAck.data(), out.CCH_ACK_out_size, ack);
  outcome.transmissions = 1;
  outcome.decodedBits = c.cqiBits + c.ackBits;
  // Each error count is 0 or 1 per block, since only one transmission is sent.
  outcome.cqiErrors = c.cqiBits > 0 && !cqiRight;
  outcome.ackErrors = c.ackBits > 0 && !ackRight;
  // The block is correct by its CQI when a CQI report is configured, and otherwise by its ACK bits
  // alone.
  outcome.correct = c.cqiBits > 0 ? cqiRight : ackRight;
  // A correct report delivers all its CQI and ACK bits.
  outcome.deliveredBits = outcome.correct ? outcome.decodedBits : 0;
  return true;
}

}  // namespace brannoc::sim
