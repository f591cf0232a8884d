// Functions of the compiled module beside the decoder: the package's version, where the
// decoder library was loaded from, 8:5 quantisation of LLRs, and the PUSCH control fields as
// the transmitter derives them. Defined in PackageFunctions.cpp; module.cpp binds them.
#ifndef BRANNOC_PYTHON_PACKAGEFUNCTIONS_H
#define BRANNOC_PYTHON_PACKAGEFUNCTIONS_H

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>

#include "tx/PuschParameters.h"

namespace brannoc::python {

// The 23 fields of vexlon_ip_brannoc_SCH_controlData, in the record's order, that decode a
// transmission with these transmitter fields (SCH_TD_ITER 8, SCH_ND 1, the rest 0).
std::array<std::uint32_t, 23> schControlFields(const tx::PuschControlFields& f);

// Adds __version__, library_path, quantize, pusch_control and (where the simulation engine
// is built) uplink_mcs to the module.
void bindPackageFunctions(pybind11::module_& m);

}  // namespace brannoc::python

#endif
