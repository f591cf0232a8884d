// KPuschDumps: the record writers of the shared-channel decoder's dump points, over the
// decoder's dump registry (channel 0). The decoder and its stage components write through it;
// a record is built only when its key's file is open.
#ifndef BRANNOC_KPUSCHDUMPS_H
#define BRANNOC_KPUSCHDUMPS_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "DumpKey.h"
#include "DumpRegistry.h"
#include "KFileIO.h"
#include "ViterbiTraceSink.h"

namespace brannoc {

class KPuschDumps {
 public:
  using SoftValues = std::vector<std::int32_t>;
  using Bits = std::vector<std::uint8_t>;
  using Streams = std::vector<SoftValues>;
  using RegisterImage = std::vector<std::uint64_t>;

  static constexpr std::uint32_t kChannel = 0;

  explicit KPuschDumps(DumpRegistry& registry) : itsRegistry(registry) {}

  DumpDescriptor descriptor(DumpKey key) { return itsRegistry.lookup(keyNumber(key), kChannel); }
  bool isOpen(DumpKey key) { return descriptor(key).isOpen(); }
  void dump(DumpKey key, const Bits& bits, std::string_view comment);
  void dump(DumpKey key, const SoftValues& values, std::string_view comment);
  void dump(DumpKey key, std::span<const std::int32_t> values, std::string_view comment);
  void dump(DumpKey key, const RegisterImage& words, std::string_view comment);
  // Three streams side by side (a missing stream as empty).
  void dump(DumpKey key, const Streams& streams, std::string_view comment);
  // The Viterbi decoder's six extended inputs side by side, each element twice in a row as the
  // core's two-sample input bus carries it.
  void dump(DumpKey key, const ViterbiExtendedInput& extended, std::string_view comment);

 private:
  DumpRegistry& itsRegistry;
};

}  // namespace brannoc

#endif  // BRANNOC_KPUSCHDUMPS_H
