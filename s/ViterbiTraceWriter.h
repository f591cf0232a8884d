// ViterbiTraceWriter: the text traces of the Viterbi decoder: the raw input, the path metrics
// of every step (ACS), the ties and survivor bits of every step (best state) and the
// traceback states of every chunk, one stream each. A stream is written only while it can take
// output; the three per-step traces only when enabled.
#ifndef BRANNOC_VITERBITRACEWRITER_H
#define BRANNOC_VITERBITRACEWRITER_H

#include <ostream>

#include "ViterbiTraceSink.h"

namespace brannoc {

class ViterbiTraceWriter final : public ViterbiTraceSink {
 public:
  ViterbiTraceWriter(std::ostream& rawInput, std::ostream& acs, std::ostream& bestState,
                     std::ostream& traceback, bool traceEnable);

  void input(const ViterbiExtendedInput& extended, std::uint32_t T, std::size_t N,
             std::uint32_t softBits, std::uint32_t idleLines) override;
  void step(const ViterbiStep& step) override;
  void traceback(std::span<const std::uint32_t> states, std::uint32_t T) override;

 private:
  std::ostream& itsRawInput;
  std::ostream& itsAcs;
  std::ostream& itsBestState;
  std::ostream& itsTraceback;
  bool itsAcsOn;
  bool itsBestOn;
  bool itsTracebackOn;
  std::uint32_t itsSoftBits = 0;
};

}  // namespace brannoc

#endif  // BRANNOC_VITERBITRACEWRITER_H
