// DumpRegistry: streams, file names and descriptors of one decoder object's dump keys.
#include "DumpRegistry.h"

#include "errorLine.h"

namespace brannoc {

// The stream and file-name slots are sized to the key table and are reached through the same index
// as the key entry. Each key gets one descriptor, under this registry's own channel only.
DumpRegistry::DumpRegistry(std::uint32_t channel, std::span<const DumpKeyEntry> keys,
                           std::string_view source)
    : itsChannel(channel),
      itsKeys(keys),
      itsSource(source),
      itsStreams(keys.size()),
      itsNames(keys.size()) {
  for (const DumpKeyEntry& entry : itsKeys) {
    // Every descriptor starts with a null file, so anyOn stays false until open or store supplies
    // a stream.
    DumpDescriptor descriptor(nullptr, DumpFormat::Decimal, 0, 4, 20, 16, 8);
    descriptor.setMode(entry.mode);
    if (entry.binWidth != 0) {
      descriptor.setBinWidth(entry.binWidth);
    }
    descriptor.setAddress(entry.address, 4);
    itsTable[{keyNumber(entry.key), itsChannel}] = descriptor;
  }
}

// This is a linear search that returns itsKeys.size() when no entry has the key. serves and open
// read that value as "not served".
std::size_t DumpRegistry::indexOf(std::uint32_t key) const {
  std::size_t index = 0;
  while (index < itsKeys.size() && keyNumber(itsKeys[index].key) != key) {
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
  const DumpKeyEntry& entry = itsKeys[index];
  // The found index selects the stream paired with this key's entry.
  if (openDumpFile(itsTable, key, channel, {index, itsStreams[index], entry.piece}, itsNames,
                   prefix, heldByOther)) {
    // The refresh lets anyOn report the newly opened file.
    refreshAnyOn();
    return true;
  }
  // An empty openFailure means the failure adds no line of its own.
  if (entry.openFailure.empty()) {
    return false;
  }
  if (entry.failureLine == 0) {
    errorLineBare(entry.openFailure);
  } else {
    errorLineFile(itsSource, entry.failureLine, entry.openFailure);
  }
  return false;
}

// anyOn is rebuilt over the whole table, and entries of other channels never count.
void DumpRegistry::refreshAnyOn() {
  itsAnyOn = false;
  for (const auto& [place, descriptor] : itsTable) {
    itsAnyOn = itsAnyOn || (place.second == itsChannel && descriptor.getFile() != nullptr);
  }
}

DumpDescriptor DumpRegistry::lookup(std::uint32_t key, std::uint32_t channel) {
  return lookupDumpDescriptor(itsTable, key, channel);
}

bool DumpRegistry::store(std::uint32_t key, std::uint32_t channel,
                         const DumpDescriptor& descriptor) {
  // anyOn is refreshed even when the store is refused.
  const bool stored = storeDumpDescriptor(itsTable, key, channel, itsChannel, descriptor);
  refreshAnyOn();
  return stored;
}

}  // namespace brannoc
