// Between the transmitter's figures and the decoder's shared-channel record: the control
// fields of a transmission, and the HARQ length a transport-block size calls for. Header-only,
// so that the bindings (Python, MEX) use it without the simulation engine's library.
#ifndef BRANNOC_SIM_CONTROLFIELDS_H
#define BRANNOC_SIM_CONTROLFIELDS_H

#include <cstdint>

#include "tx/PuschParameters.h"
#include "tx/Segmentation.h"
#include "vexlon_ip_brannoc_bitacc_cmodel.h"

namespace brannoc::sim {

// The layout fields of PuschControlFields in the C record, with new data (SCH_ND 1), the
// transmission's redundancy version and the given turbo iterations; user, subframes, flags
// and tag 0.
inline vexlon_ip_brannoc_SCH_controlData newDataControl(const tx::PuschControlFields& f,
                                                        std::uint32_t iterations) {
  vexlon_ip_brannoc_SCH_controlData c{};
  c.SCH_CQI_IP_SIZE = f.Qcqi;
  c.SCH_CQI_OP_SIZE = f.cqiBits;
  c.SCH_IP_DATA_TYPE = f.contentMask;
  c.SCH_ACK_IP_SIZE = f.Qack;
  c.SCH_ACK_OP_SIZE = f.ackBits;
  c.SCH_RI_IP_SIZE = f.Qri;
  c.SCH_RI_OP_SIZE = f.riBits;
  c.SCH_RM_E_IDX = f.Eidx;
  c.SCH_CH_INT_ROWS = f.Rmux;
  c.SCH_CP = f.cpIndex;
  c.SCH_RM_E_MINUS = f.Eminus;
  c.SCH_RM_E_PLUS = f.Eplus;
  c.SCH_TBSIZE = f.tbSize;
  c.SCH_TD_ITER = iterations;
  c.SCH_QAM = f.qamIndex;
  c.SCH_RV = f.rv;
  c.SCH_ND = 1;
  return c;
}

// K_r + 4 summed over the code blocks of a transport block of tbSize bits: the capacity of the
// output HARQ buffers the call checks. 0 without a transport block or for a size beyond the
// call's range (262143), which the call refuses before writing anything.
inline std::uint32_t harqCapacity(std::uint32_t tbSize) {
  if (tbSize == 0 || tbSize > 262143) {
    return 0;
  }
  const tx::CodeBlockSegmentation seg = tx::segmentTransportBlock(tbSize);
  return (seg.Kplus + 4) * seg.Cplus + (seg.Kminus + 4) * seg.Cminus;
}

}  // namespace brannoc::sim

#endif
