// What a vector expects of its call, compared with what the call returned: each expectation
// the vector holds is checked, and each result that differs gives one line naming the
// output, how many bits or values differ and the first index that does. A vector can also be
// given every result of a call as its expectations (golden vectors of the model's own
// outputs, noisy ones included).
#ifndef BRANNOC_VECTORS_EXPECTED_H
#define BRANNOC_VECTORS_EXPECTED_H

#include <string>
#include <vector>

#include "vectors/VectorFile.h"

namespace brannoc::vectors {

// The results out holds (sizes as the call wrote them) as the call's expectations.
void expectOutputs(const vexlon_ip_brannoc_SCH_outputs& out, SharedCall& call);
void expectOutputs(const vexlon_ip_brannoc_CCH_outputs& out, ControlCall& call);

// One line per result that differs from the call's expectation, e.g. "SCH_CQI_out: 3 of 20
// bits differ, first at index 5"; empty when every expectation holds. A shared-channel vector
// that expects a non-empty transport block but no SCH_TB_crc_error expects that CRC to pass.
std::vector<std::string> differences(const SharedCall& call,
                                     const vexlon_ip_brannoc_SCH_outputs& out);
std::vector<std::string> differences(const ControlCall& call,
                                     const vexlon_ip_brannoc_CCH_outputs& out);

}  // namespace brannoc::vectors

#endif
