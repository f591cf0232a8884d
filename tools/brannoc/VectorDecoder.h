// The call of a vector file through the C interface, with an instance of the file's generics
// (made again when a vector asks for other generics), and the results of the last call.
#ifndef BRANNOC_TOOLS_VECTORDECODER_H
#define BRANNOC_TOOLS_VECTORDECODER_H

#include <cstdint>
#include <vector>

#include "sim/CallBuffers.h"
#include "vectors/VectorFile.h"

namespace brannoc::tool {

class VectorDecoder {
 public:
  VectorDecoder() = default;
  ~VectorDecoder();
  VectorDecoder(const VectorDecoder&) = delete;
  VectorDecoder& operator=(const VectorDecoder&) = delete;

  // The instance for generics; null when the library refuses them.
  vexlon_ip_brannoc_state* instance(const vexlon_ip_brannoc_generics& generics);

  // Makes the vector's call with instance(vector.generics) and returns its status (the
  // library's status for refused generics too).
  std::int32_t decode(const vectors::Vector& vector);

  // The results of the last call of each channel (valid until the next call).
  const vexlon_ip_brannoc_SCH_outputs& shared() const { return itsShared.record; }
  const vexlon_ip_brannoc_CCH_outputs& control() const { return itsControl; }

 private:
  vexlon_ip_brannoc_state* itsState = nullptr;
  vexlon_ip_brannoc_generics itsGenerics{};
  sim::SharedOutputs itsShared;
  std::vector<std::uint8_t> itsCqi, itsAck;
  vexlon_ip_brannoc_CCH_outputs itsControl{};
};

}  // namespace brannoc::tool

#endif
