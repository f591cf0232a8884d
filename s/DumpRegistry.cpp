// DumpRegistry: streams, file names and descriptors of one decoder object's dump keys.
#include "DumpRegistry.h"

#include "errorLine.h"

namespace brannoc {

DumpRegistry::DumpRegistry(std::uint32_t channel, std::span<const DumpKeySpec> keys,
                           std::string_view source)
    : itsChannel(channel),
      itsKeys(keys),
      itsSource(source),
      itsStreams(keys.size()),
      itsNames(keys.size()) {
  for (const DumpKeySpec& spec : itsKeys) {
    DumpDescriptor descriptor(nullptr, kDumpDecimal, 0, 4, 20, 16, 8);
    descriptor.setMode(spec.mode);
    if (spec.binWidth != 0) {
      descriptor.setBinWidth(spec.binWidth);
    }
    descriptor.setAddress(spec.address, 4);
    itsTable[{spec.key, itsChannel}] = descriptor;
  }
}

std::size_t DumpRegistry::indexOf(std::uint32_t key) const {
  std::size_t index = 0;
  while (index < itsKeys.size() && itsKeys[index].key != key) {
    ++index;
  }
  return index;
}

bool DumpRegistry::open(std::uint32_t key, std::uint32_t channel, std::string_view prefix,
                        const DumpFileHeld& heldByOther) {
  const std::size_t index = indexOf(key);
  if (index >= itsKeys.size()) {
    return false;
  }
  const DumpKeySpec& spec = itsKeys[index];
  if (openDumpFile(itsTable, key, channel, {index, itsStreams[index], spec.piece}, itsNames, prefix,
                   heldByOther)) {
    return true;
  }
  if (spec.openFailure.empty()) {
    return false;
  }
  if (spec.failureLine == 0) {
    errorLineBare(spec.openFailure);
  } else {
    errorLineFile(itsSource, spec.failureLine, spec.openFailure);
  }
  return false;
}

DumpDescriptor DumpRegistry::lookup(std::uint32_t key, std::uint32_t channel) {
  return lookupDumpDescriptor(itsTable, key, channel);
}

bool DumpRegistry::store(std::uint32_t key, std::uint32_t channel,
                         const DumpDescriptor& descriptor) {
  return storeDumpDescriptor(itsTable, key, channel, itsChannel, descriptor);
}

}  // namespace brannoc
