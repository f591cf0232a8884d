// See InstanceRegistry.h.
#include "InstanceRegistry.h"

namespace brannoc::mex {

std::uint64_t InstanceRegistry::add(vexlon_ip_brannoc_state* state) {
  // With itsNext at 0 no handle is issued: the state is destroyed and 0 returned, so a handle from
  // this method is never 0.
  if (itsNext == 0) {
    vexlon_ip_brannoc_destroy_state(state);
    return 0;
  }
  // Session in the high 32 bits, counter in the low ones: session 3, counter 5 gives
  // 0x0000000300000005.
  const std::uint64_t handle = (std::uint64_t{itsSession} << 32) | itsNext++;
  try {
    itsLive[handle].state = state;
  } catch (...) {  // no room for the entry: the instance is not kept either
    vexlon_ip_brannoc_destroy_state(state);
    throw;
  }
  return handle;
}

Instance* InstanceRegistry::find(std::uint64_t handle) {
  const auto it = itsLive.find(handle);
  return it == itsLive.end() ? nullptr : &it->second;
}

bool InstanceRegistry::remove(std::uint64_t handle) {
  const auto it = itsLive.find(handle);
  if (it == itsLive.end()) return false;
  // The state is destroyed before its entry is erased.
  vexlon_ip_brannoc_destroy_state(it->second.state);
  itsLive.erase(it);
  return true;
}

void InstanceRegistry::clear() {
  for (const auto& [handle, instance] : itsLive) vexlon_ip_brannoc_destroy_state(instance.state);
  itsLive.clear();
}

}  // namespace brannoc::mex
