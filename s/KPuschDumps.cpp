// KPuschDumps: the record writers of the shared-channel decoder's dump points.
#include "KPuschDumps.h"

#include <array>

namespace brannoc {

void KPuschDumps::dump(DumpKey key, const Bits& bits, std::string_view comment) {
  writeVector(descriptor(key), bits, comment);
}

void KPuschDumps::dump(DumpKey key, const SoftValues& values, std::string_view comment) {
  writeVector(descriptor(key), values, comment);
}

// Checks the key first, so the span is copied into a vector only when a record will be written.
void KPuschDumps::dump(DumpKey key, std::span<const std::int32_t> values,
                       std::string_view comment) {
  if (isOpen(key)) {
    dump(key, SoftValues(values.begin(), values.end()), comment);
  }
}

void KPuschDumps::dump(DumpKey key, const RegisterImage& words, std::string_view comment) {
  writeVector(descriptor(key), words, comment);
}

void KPuschDumps::dump(DumpKey key, const Streams& streams, std::string_view comment) {
  // Returns before any copying when the key's file is closed.
  const DumpDescriptor target = descriptor(key);
  if (!target.isOpen()) {
    return;
  }
  const SoftValues none;
  // A stream index past the end reads as the local empty vector, so one or two streams still give
  // three columns, the missing ones empty.
  const auto stream = [&](std::size_t s) -> const SoftValues& {
    return s < streams.size() ? streams[s] : none;
  };
  writeArrays(target, stream(0), stream(1), stream(2), comment);
}

void KPuschDumps::dump(DumpKey key, const ViterbiExtendedInput& extended,
                       std::string_view comment) {
  const DumpDescriptor target = descriptor(key);
  if (!target.isOpen()) {
    return;
  }
  // Each column takes every element twice. An input {3, -1} becomes {3, 3, 4294967295,
  // 4294967295}, the negative value taken as its 32-bit two's-complement pattern.
  std::array<std::vector<std::uint32_t>, 6> doubled;
  for (std::size_t v = 0; v < extended.size(); ++v) {
    for (const std::int32_t x : extended[v]) {
      doubled[v].insert(doubled[v].end(), 2, static_cast<std::uint32_t>(x));
    }
  }
  writeArrays(target, doubled[0], doubled[1], doubled[2], doubled[3], doubled[4], doubled[5],
              comment);
}

}  // namespace brannoc
