// HarqOutput: the HARQ soft values of a decode in either width, copied out in 32 bits.
#include "HarqOutput.h"

#include <algorithm>

#include "softValueLoops.h"

namespace brannoc {

std::size_t HarqOutput::length() const {
  if (!narrow[0].empty()) {
    return narrow[0].size();
  }
  return wide.empty() ? 0 : wide[0].size();
}

void HarqOutput::copyTo(const std::array<std::int32_t*, 3>& targets, std::size_t n) const {
  const bool isNarrow = !narrow[0].empty();
  for (std::size_t s = 0; s < 3; ++s) {
    if (isNarrow) {
      widen(narrow[s].data(), std::min(n, narrow[s].size()), targets[s]);
    } else if (s < wide.size()) {
      std::copy_n(wide[s].begin(), std::min(n, wide[s].size()), targets[s]);
    }
  }
}

std::vector<std::vector<std::int32_t>> HarqOutput::widened() const {
  if (narrow[0].empty()) {
    return wide;
  }
  std::vector<std::vector<std::int32_t>> streams(3);
  for (std::size_t s = 0; s < 3; ++s) {
    streams[s].assign(narrow[s].begin(), narrow[s].end());
  }
  return streams;
}

}  // namespace brannoc
