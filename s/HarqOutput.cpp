// HarqOutput: the HARQ soft values of a decode in either width, copied out in 32 bits.
#include "HarqOutput.h"

#include <algorithm>

#include "softValueLoops.h"

namespace brannoc {

// In the narrow form the block sizes add up: blocks {40, 64} give 104 values per stream.
std::size_t HarqOutput::length() const {
  if (!narrowBlocks.empty()) {
    std::size_t n = 0;
    for (const std::uint32_t D : narrowBlocks) {
      n += D;
    }
    return n;
  }
  return wide.empty() ? 0 : wide[0].size();
}

void HarqOutput::copyTo(const std::array<std::int32_t*, 3>& targets, std::size_t n) const {
  if (narrowBlocks.empty()) {
    // In the wide form each of at most three streams is cut to n and to its own size.
    for (std::size_t s = 0; s < 3 && s < wide.size(); ++s) {
      std::copy_n(wide[s].begin(), std::min(n, wide[s].size()), targets[s]);
    }
    return;
  }
  std::size_t q = 0;
  const std::int8_t* block = narrow.data();
  for (const std::uint32_t D : narrowBlocks) {
    // q is the block's offset within every output stream, and count clamps to what remains of n.
    // With n = 50 and blocks {40, 64} the counts are 40, then 10, then 0 for any later block.
    const std::size_t count = std::min<std::size_t>(D, n - std::min(n, q));
    for (std::size_t s = 0; s < 3; ++s) {
      widen(block + s * D, count, targets[s] + q);
    }
    q += D;
    // Each block holds its d0, d1 and d2 end to end, so the next block starts 3 * D values on.
    block += 3 * std::size_t{D};
  }
}

std::vector<std::vector<std::int32_t>> HarqOutput::widened() const {
  if (narrowBlocks.empty()) {
    return wide;
  }
  std::vector<std::vector<std::int32_t>> streams(3, std::vector<std::int32_t>(length()));
  copyTo({streams[0].data(), streams[1].data(), streams[2].data()}, length());
  return streams;
}

}  // namespace brannoc
