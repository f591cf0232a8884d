// ViterbiTraceWriter: the line formats of the Viterbi decoder's traces.
#include "ViterbiTraceWriter.h"

#include <fstream>

namespace brannoc {

namespace {

// A trace stream is written only when it can take output: a file stream must be open, any
// stream must be in a good state.
bool traceOpen(std::ostream& stream) {
  // A stream in a failed, bad or end-of-file state takes no output.
  if (!stream.good()) {
    return false;
  }
  // A file stream that is still good but was never opened is refused here. Any other stream only
  // needs a buffer.
  if (const auto* file = dynamic_cast<const std::filebuf*>(stream.rdbuf())) {
    return file->is_open();
  }
  return stream.rdbuf() != nullptr;
}

void writeBinary(std::ostream& out, std::int32_t value, std::uint32_t digits) {
  // Writes the low digits bits of value, most significant first, from its two's-complement
  // pattern. For example, 5 with 4 digits gives 0101, and -1 with 3 digits gives 111.
  for (std::uint32_t bit = digits; bit-- > 0;) {
    out << ((static_cast<std::uint32_t>(value) >> bit) & 1U);
  }
}

}  // namespace

ViterbiTraceWriter::ViterbiTraceWriter(std::ostream& rawInput, std::ostream& acs,
                                       std::ostream& bestState, std::ostream& traceback,
                                       bool traceEnable)
    : itsRawInput(rawInput),
      itsAcs(acs),
      itsBestState(bestState),
      itsTraceback(traceback),
      itsAcsOn(traceEnable && traceOpen(acs)),
      itsBestOn(traceEnable && traceOpen(bestState)),
      itsTracebackOn(traceEnable && traceOpen(traceback)) {}

void ViterbiTraceWriter::input(const ViterbiExtendedInput& x, std::uint32_t T, std::size_t N,
                               std::uint32_t softBits, std::uint32_t idleLines) {
  // Kept even when the raw input is not written, because step prints softBits + 3 in its ACS
  // header.
  itsSoftBits = softBits;
  if (!traceOpen(itsRawInput)) {
    return;
  }
  std::ostream& out = itsRawInput;
  const std::size_t L = x[0].size();
  out << "[Channel Type : CQI TB raw viterbi input data: (Offset-Binary) Soft Bits " << softBits
      << " : Format d2,d1,d0,erase2,erase1,erase0,dv]\n";
  // Arrays 0 to 5 count the idle lines as well. Array 6, the valid flags, counts only the L real
  // positions.
  out << "[Size of Array 0 : " << L + idleLines;
  for (int a = 1; a <= 5; ++a) {
    out << " Size of Array " << a << " : " << L + idleLines;
  }
  out << " Size of Array 6 : " << L << "]\n";
  out << "[length: " << L + idleLines << "]\n";
  for (std::size_t t = 0; t < L; ++t) {
    const int valid = (t >= T && t < T + N) ? 1 : 0;
    // Each line holds the soft values in the order x[2], x[1], x[0], then the low bits of x[5],
    // x[4], x[3], then the valid flag. The same seven values follow in decimal after the hash.
    writeBinary(out, x[2][t], softBits);
    writeBinary(out, x[1][t], softBits);
    writeBinary(out, x[0][t], softBits);
    out << (x[5][t] & 1) << (x[4][t] & 1) << (x[3][t] & 1) << valid << " # " << x[2][t] << ' '
        << x[1][t] << ' ' << x[0][t] << ' ' << x[5][t] << ' ' << x[4][t] << ' ' << x[3][t] << ' '
        << valid << '\n';
  }
  for (std::uint32_t line = 0; line < idleLines; ++line) {
    // An idle line holds zero soft values, all three erasure bits set and valid 0.
    out << "0000000000001110 # 0 0 0 1 1 1 0\n";
  }
}

void ViterbiTraceWriter::step(const ViterbiStep& step) {
  if (itsBestOn) {
    for (std::uint32_t e = 0; e < kViterbiStates; ++e) {
      // Ties are listed before the ACS block. States below 32 are labelled A and the others B,
      // each with 2 × (e mod 32); for example, state 37 prints "B: 37 : 10 :: ".
      if (step.candidateA[e] == step.candidateB[e]) {
        itsBestState << (e < 32 ? "A: " : "B: ") << e << " : " << 2 * (e % 32) << " :: ";
      }
    }
  }
  if (itsAcsOn) {
    itsAcs << "[Channel Type : CQI TB ACS output data: (Offset-Binary) Soft Bits "
           << itsSoftBits + 3 << " : Format acs]\n[Size of Array 0 : " << kViterbiStates
           << "]\n[length: " << kViterbiStates << "]\n";
    for (std::uint32_t h = 0; h < kViterbiStates; ++h) {
      // Line h holds the metric of state bitrev6(h); for example, h 1 gives state 32.
      itsAcs << step.metric[viterbiHardwareState(h)] << '\n';
    }
  }
  if (itsBestOn) {
    itsBestState << "[Channel Type : CQI TB Best State output data: Format best state]\n"
                 << "[Size of Array 0 : " << kViterbiStates << "]\n[length: " << kViterbiStates
                 << "]\n";
    for (std::uint32_t h = 0; h < kViterbiStates; ++h) {
      const std::uint32_t state = viterbiHardwareState(h);
      // Gives the low bit of the survivor, with " ****" marking a tie.
      itsBestState << h << " : " << (step.survivor[state] & 1U)
                   << (step.candidateA[state] == step.candidateB[state] ? " ****\n" : "\n");
    }
  }
}

void ViterbiTraceWriter::traceback(std::span<const std::uint32_t> states, std::uint32_t T) {
  if (!itsTracebackOn) {
    return;
  }
  itsTraceback << "[Channel Type : CQI TB Trace Back State output data: Format best state]\n"
               << "[Size of Array 0 : " << 2 * T << "]\n[length: " << 2 * T << "]\n";
  for (const std::uint32_t state : states) {
    itsTraceback << state << '\n';
  }
}

}  // namespace brannoc
