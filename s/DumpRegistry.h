// DumpRegistry: the dump plumbing of one decoder object, the same for both channels: one
// stream per key the decoder serves, the file each stream holds, and the descriptor map
// (key, channel) -> descriptor, filled from the decoder's key table.
#ifndef BRANNOC_DUMPREGISTRY_H
#define BRANNOC_DUMPREGISTRY_H

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DumpKey.h"
#include "KFileIO.h"

namespace brannoc {

// One dump key of a decoder: the key, its file name piece, line format, register layout, and
// the line printed after the opener's when its file cannot be opened (none when empty; bare
// when failureLine is 0, else "File: " source "(" failureLine ")" text).
struct DumpKeyEntry {
  DumpKey key;
  std::string_view piece;
  DumpFormat mode;
  std::uint32_t binWidth;  // 0: the descriptor's default
  std::uint32_t address;
  unsigned failureLine;
  std::string_view openFailure;
};

class DumpRegistry {
 public:
  // keys must outlive the registry (the decoders pass their constant tables).
  DumpRegistry(std::uint32_t channel, std::span<const DumpKeyEntry> keys, std::string_view source);

  DumpRegistry(const DumpRegistry&) = delete;
  DumpRegistry& operator=(const DumpRegistry&) = delete;

  // Whether the decoder has a dump of this key.
  bool serves(std::uint32_t key) const { return indexOf(key) < itsKeys.size(); }
  // Opens the file of a served key under prefix (see openDumpFile of KFileIO); on failure
  // prints the key's line after the opener's and returns false. A key not served: false.
  bool open(std::uint32_t key, std::uint32_t channel, std::string_view prefix,
            const DumpFileHeld& heldByOther);
  // The descriptor of (key, channel); a pair not in the map gets a default one.
  DumpDescriptor lookup(std::uint32_t key, std::uint32_t channel);
  // Stores a descriptor; accepted for the registry's own channel only.
  bool store(std::uint32_t key, std::uint32_t channel, const DumpDescriptor& descriptor);
  // Whether a descriptor of the registry's own channel has a stream (a file opened by open or
  // a stream stored by store): without one no dump is on and a decode hands its values to no
  // sink. With one, each record still goes out only while its own key's stream is open.
  bool anyOn() const { return itsAnyOn; }
  // Whether a stream of this registry holds the file (see dumpFileIdentity).
  bool holds(const std::string& identity) const { return itsNames.holds(identity); }

 private:
  std::size_t indexOf(std::uint32_t key) const;
  void refreshAnyOn();

  std::uint32_t itsChannel;
  std::span<const DumpKeyEntry> itsKeys;
  std::string_view itsSource;
  std::vector<std::ofstream> itsStreams;  // one per key, in the order of itsKeys
  DumpFileNames itsNames;
  DumpTable itsTable;
  bool itsAnyOn = false;
};

}  // namespace brannoc

#endif  // BRANNOC_DUMPREGISTRY_H
