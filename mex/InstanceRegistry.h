// The decoder instances of a MEX session behind validated handles. A handle is a uint64
// number, the session's random tag in the high half and a counter in the low half: numbers
// are never reused, so a handle that was destroyed, or made before the registry was cleared
// (`clear mex`), is refused instead of reaching a freed instance.
#ifndef BRANNOC_MEX_INSTANCEREGISTRY_H
#define BRANNOC_MEX_INSTANCEREGISTRY_H

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "vexlon_ip_brannoc_bitacc_cmodel.h"

namespace brannoc::mex {

// A live instance, and the HARQ arrays its shared-channel calls write when the caller does not
// ask for the HARQ streams (kept, so that such calls allocate nothing for them).
struct Instance {
  vexlon_ip_brannoc_state* state = nullptr;
  std::array<std::vector<std::int32_t>, 3> harqScratch;
};

class InstanceRegistry {
 public:
  explicit InstanceRegistry(std::uint32_t session) : itsSession(session) {}
  ~InstanceRegistry() { clear(); }
  InstanceRegistry(const InstanceRegistry&) = delete;
  InstanceRegistry& operator=(const InstanceRegistry&) = delete;

  // Takes ownership of `state` and returns its handle; 0 (the state destroyed) once the
  // session's 2^32 - 1 handles are spent.
  std::uint64_t add(vexlon_ip_brannoc_state* state);
  // The live instance of a handle, or null.
  Instance* find(std::uint64_t handle);
  // Destroys the instance of a handle; false when it is not live.
  bool remove(std::uint64_t handle);
  // Destroys every instance.
  void clear();
  std::size_t size() const { return itsLive.size(); }

 private:
  std::uint32_t itsSession;
  std::uint32_t itsNext = 1;
  std::map<std::uint64_t, Instance> itsLive;
};

}  // namespace brannoc::mex

#endif
