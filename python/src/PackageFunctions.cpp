// The package-level functions of the compiled module.
#include "PackageFunctions.h"

#include <dlfcn.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef BRANNOC_PYTHON_MCS
#include "sim/Mcs.h"
#endif
#include "sim/ControlFields.h"
#include "tx/SoftChannel.h"
#include "vexlon_ip_brannoc_bitacc_cmodel.h"

#ifndef BRANNOC_VERSION
#error "BRANNOC_VERSION must be defined (the project's version)"
#endif

namespace py = pybind11;

namespace brannoc::python {

std::array<std::uint32_t, 23> schControlFields(const tx::PuschControlFields& f) {
  const vexlon_ip_brannoc_SCH_controlData c = sim::newDataControl(f, 8);
  std::array<std::uint32_t, 23> fields{};
  const std::uint32_t* first = &c.SCH_CQI_IP_SIZE;
  std::copy(first, first + fields.size(), fields.begin());
  return fields;
}

namespace {

// The file the decoder library was loaded from: the one this module calls.
std::string libraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&vexlon_ip_brannoc_create_state), &info) == 0 ||
      info.dli_fname == nullptr) {
    throw std::runtime_error("the decoder library's file could not be found");
  }
  return info.dli_fname;
}

// The transmitter's quantisation of every value, in the array's shape.
py::array_t<std::int32_t> quantize(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& llr, double scale) {
  py::array_t<std::int32_t> raw(std::vector<py::ssize_t>(llr.shape(), llr.shape() + llr.ndim()));
  const double* in = llr.data();
  std::int32_t* out = raw.mutable_data();
  const py::ssize_t n = llr.size();
  {
    py::gil_scoped_release release;
    for (py::ssize_t i = 0; i < n; ++i) {
      out[i] = tx::quantizeLlr(in[i], scale);
    }
  }
  return raw;
}

// (the 23 control fields, HARQ length, code blocks) of one PUSCH transmission as the
// transmitter derives them; ValueError with the transmitter's reason when it refuses.
py::tuple puschControl(std::uint32_t numPrb, std::uint32_t Qm, bool extended, std::uint32_t tbSize,
                       std::uint32_t rv, std::uint32_t cqiBits, std::uint32_t ackBits,
                       std::uint32_t riBits, const std::array<std::uint32_t, 3>& betaIndices) {
  tx::PuschParameters p;
  p.numPrb = numPrb;
  p.Qm = Qm;
  p.cp = extended ? tx::CyclicPrefix::Extended : tx::CyclicPrefix::Normal;
  p.tbSize = tbSize;
  p.rv = rv;
  p.cqiBits = cqiBits;
  p.ackBits = ackBits;
  p.riBits = riBits;
  p.cqi.betaIndex = betaIndices[0];
  p.ack.betaIndex = betaIndices[1];
  p.ri.betaIndex = betaIndices[2];
  tx::PuschControlFields fields;
  const tx::TxOutcome outcome = tx::derivePuschControlFields(p, fields);
  if (!outcome.ok()) {
    throw py::value_error(outcome.text);
  }
  return py::make_tuple(schControlFields(fields), fields.harqBufferLength, fields.C);
}

#ifdef BRANNOC_PYTHON_MCS
// (Qm, transport-block size) of an uplink MCS index on numPrb resource blocks.
py::tuple uplinkMcs(std::uint32_t mcs, std::uint32_t numPrb) {
  const auto entry = sim::uplinkMcs(mcs);
  const auto tbs = entry ? sim::transportBlockSize(entry->iTbs, numPrb) : std::nullopt;
  if (!tbs) {
    throw py::value_error("mcs " + std::to_string(mcs) + " has no transport block for " +
                          std::to_string(numPrb) + " PRBs");
  }
  return py::make_tuple(entry->Qm, *tbs);
}
#endif

}  // namespace

void bindPackageFunctions(py::module_& m) {
  m.attr("__version__") = BRANNOC_VERSION;
  m.def("library_path", &libraryPath);
  m.def("quantize", &quantize, py::arg("llr"), py::arg("scale"));
  m.def("pusch_control", &puschControl);
#ifdef BRANNOC_PYTHON_MCS
  m.def("uplink_mcs", &uplinkMcs);
#endif
}

}  // namespace brannoc::python
