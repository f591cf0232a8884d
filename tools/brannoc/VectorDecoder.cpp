// Vector files through the C interface.
#include "VectorDecoder.h"

#include <algorithm>

namespace brannoc::tool {

namespace {

template <typename T>
std::uint32_t capacity(const std::vector<T>& v) {
  return static_cast<std::uint32_t>(v.size());
}

// Null for an empty vector, so an empty input reaches the library as a null pointer with length 0.
template <typename T>
const T* dataOf(const std::vector<T>& v) {
  return v.empty() ? nullptr : v.data();
}

}  // namespace

VectorDecoder::~VectorDecoder() { vexlon_ip_brannoc_destroy_state(itsState); }

vexlon_ip_brannoc_state* VectorDecoder::instance(const vexlon_ip_brannoc_generics& g) {
  // The state is reused only when these four generics match the cached ones; other fields of g are
  // not compared.
  const bool same = itsState != nullptr && g.C_NUM_PU == itsGenerics.C_NUM_PU &&
                    g.C_ALGORITHM_TYPE == itsGenerics.C_ALGORITHM_TYPE &&
                    g.C_INTERLEAVER_BUFFER_SIZE == itsGenerics.C_INTERLEAVER_BUFFER_SIZE &&
                    g.C_NUM_CQI_PU == itsGenerics.C_NUM_CQI_PU;
  if (!same) {
    // itsGenerics is stored even when creation returns null; the next call then sees itsState null
    // and creates again.
    vexlon_ip_brannoc_destroy_state(itsState);
    itsState = vexlon_ip_brannoc_create_state(g);
    itsGenerics = g;
  }
  return itsState;
}

std::int32_t VectorDecoder::decode(const vectors::Vector& vector) {
  vexlon_ip_brannoc_state* state = instance(vector.generics);
  if (vector.channel == vectors::Channel::Shared) {
    const vectors::SharedCall& call = vector.shared;
    // The size of harq[0] is passed as the one length of all three HARQ buffers.
    const vexlon_ip_brannoc_SCH_inputs inputs{
        dataOf(call.llr),   dataOf(call.harq[0]),   dataOf(call.harq[1]), dataOf(call.harq[2]),
        capacity(call.llr), capacity(call.harq[0]), call.control};
    return vexlon_ip_brannoc_SCH_bitacc_simulate(
        state, inputs, &itsShared.prepare(call.control, call.maxHarqBufferSize));
  }
  const vectors::ControlCall& call = vector.control;
  // Clamped to 1..64 and zeroed before every call, so the output buffers are never empty.
  itsCqi.assign(std::clamp<std::uint32_t>(call.control.CCH_UCI_OP_SIZE, 1, 64), 0);
  itsAck.assign(std::clamp<std::uint32_t>(call.control.CCH_ACK_OP_SIZE, 1, 64), 0);
  const vexlon_ip_brannoc_CCH_inputs inputs{dataOf(call.llr), capacity(call.llr), call.control};
  // Rebuilt after assign, since assign may reallocate and move the buffers' data pointers.
  itsControl = {itsCqi.data(), itsAck.data(), capacity(itsCqi), capacity(itsAck), 0, 0, 0};
  return vexlon_ip_brannoc_CCH_bitacc_simulate(state, inputs, &itsControl);
}

}  // namespace brannoc::tool
