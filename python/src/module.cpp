// _brannoc: the compiled part of the Python package brannoc. It wraps the exported C
// functions of the decoder library (one instance per Decoder object) and the transmitter
// library, moving soft values between numpy arrays and the C records without copying where a
// view serves. The Python layer (brannoc/__init__.py) gives the public names, dataclasses and
// documentation.
//
// Error lines: the library writes each failure as one line on std::cerr. The module puts a
// stream buffer in front of std::cerr that passes every write on and, on a thread that is
// inside a decode call, also keeps a copy, so that a failed call's exception carries the
// lines it printed while other threads' lines stay apart.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#ifdef BRANNOC_PYTHON_FADING
#include "fading/FadingFrontEnd.h"
#endif
#ifdef BRANNOC_PYTHON_SWEEP
#include "SimOptions.h"
#include "sim/Report.h"
#include "vectors/VectorFile.h"
#endif
#include "PackageFunctions.h"
#include "sim/ControlFields.h"
#include "tx/PucchTransmitter.h"
#include "tx/PuschTransmitter.h"
#include "vexlon_ip_brannoc_bitacc_cmodel.h"

namespace py = pybind11;

namespace {

using Int32Array = py::array_t<std::int32_t, py::array::c_style>;
using ByteArray = py::array_t<std::uint8_t, py::array::c_style>;

// Tees std::cerr into the calling thread's capture string while one is set.
class CaptureBuffer : public std::streambuf {
 public:
  explicit CaptureBuffer(std::streambuf* through) : itsThrough(through) {}
  static thread_local std::string* capture;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (capture != nullptr) {
      capture->append(s, static_cast<std::size_t>(n));
    }
    return itsThrough->sputn(s, n);
  }
  int sync() override { return itsThrough->pubsync(); }

 private:
  std::streambuf* itsThrough;
};

thread_local std::string* CaptureBuffer::capture = nullptr;

// While alive, the lines this thread writes to std::cerr are also kept in lines.
class CaptureLines {
 public:
  explicit CaptureLines(std::string& lines) { CaptureBuffer::capture = &lines; }
  ~CaptureLines() { CaptureBuffer::capture = nullptr; }
  CaptureLines(const CaptureLines&) = delete;
  CaptureLines& operator=(const CaptureLines&) = delete;
};

vexlon_ip_brannoc_SCH_controlData schControl(const std::array<std::uint32_t, 23>& fields) {
  vexlon_ip_brannoc_SCH_controlData c{};
  std::copy(fields.begin(), fields.end(), &c.SCH_CQI_IP_SIZE);
  return c;
}

const std::int32_t* softPointer(const std::optional<Int32Array>& array) {
  return array ? array->data() : nullptr;
}

class Decoder {
 public:
  Decoder(std::uint32_t numPU, std::uint32_t algorithm, std::uint32_t interleaverBufferSize,
          std::uint32_t numCqiPU) {
    const vexlon_ip_brannoc_generics generics{numPU, algorithm, interleaverBufferSize, numCqiPU};
    std::string lines;
    {
      CaptureLines capture(lines);
      itsState = vexlon_ip_brannoc_create_state(generics);
    }
    if (itsState == nullptr) {
      itsFailure = lines;
    }
  }
  ~Decoder() { vexlon_ip_brannoc_destroy_state(itsState); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  bool valid() const { return itsState != nullptr; }
  const std::string& failure() const { return itsFailure; }

  // (status, lines, outputs...) of one shared-channel call. The soft-value arrays are the
  // caller's int32 C-contiguous arrays themselves (the Python layer converts others).
  py::tuple decodeSch(const Int32Array& llr, const std::array<std::uint32_t, 23>& fields,
                      const std::optional<Int32Array>& sys, const std::optional<Int32Array>& p0,
                      const std::optional<Int32Array>& p1, std::uint32_t harqSize) {
    const vexlon_ip_brannoc_SCH_controlData control = schControl(fields);
    const vexlon_ip_brannoc_SCH_inputs inputs{
        llr.size() == 0 ? nullptr : llr.data(), softPointer(sys), softPointer(p0), softPointer(p1),
        static_cast<std::uint32_t>(llr.size()), harqSize,         control};
    const std::uint32_t harq =
        std::max<std::uint32_t>(brannoc::sim::harqCapacity(control.SCH_TBSIZE), 1);
    ByteArray data(std::max<std::uint32_t>(control.SCH_TBSIZE, 1));
    ByteArray ack(std::max<std::uint32_t>(control.SCH_ACK_OP_SIZE, 1));
    ByteArray ri(std::max<std::uint32_t>(control.SCH_RI_OP_SIZE, 1));
    ByteArray cqi(std::max<std::uint32_t>(control.SCH_CQI_OP_SIZE, 1));
    ByteArray cw(64);
    Int32Array harqOut(std::vector<py::ssize_t>{3, static_cast<py::ssize_t>(harq)});
    vexlon_ip_brannoc_SCH_outputs outputs{};
    outputs.SCH_data_out = data.mutable_data();
    outputs.SCH_ACK_out = ack.mutable_data();
    outputs.SCH_RI_out = ri.mutable_data();
    outputs.SCH_CQI_out = cqi.mutable_data();
    outputs.CW_CRC_out = cw.mutable_data();
    outputs.sys_harq_buffer = harqOut.mutable_data(0, 0);
    outputs.p0_harq_buffer = harqOut.mutable_data(1, 0);
    outputs.p1_harq_buffer = harqOut.mutable_data(2, 0);
    outputs.max_harq_buffer_size = harq;
    outputs.max_SCH_data_out_size = static_cast<std::uint32_t>(data.size());
    outputs.max_SCH_ACK_out_size = static_cast<std::uint32_t>(ack.size());
    outputs.max_SCH_RI_out_size = static_cast<std::uint32_t>(ri.size());
    outputs.max_SCH_CQI_out_size = static_cast<std::uint32_t>(cqi.size());
    outputs.max_CW_CRC_out_size = static_cast<std::uint32_t>(cw.size());
    std::string lines;
    std::int32_t status = 0;
    {
      py::gil_scoped_release release;
      CaptureLines capture(lines);
      status = vexlon_ip_brannoc_SCH_bitacc_simulate(itsState, inputs, &outputs);
    }
    const py::slice harqUsed(0, outputs.harq_buffer_out_size, 1);
    return py::make_tuple(
        status, lines, data[py::slice(0, outputs.SCH_data_out_size, 1)],
        cqi[py::slice(0, outputs.SCH_CQI_out_size, 1)],
        ack[py::slice(0, outputs.SCH_ACK_out_size, 1)],
        ri[py::slice(0, outputs.SCH_RI_out_size, 1)], cw[py::slice(0, outputs.CW_CRC_out_size, 1)],
        harqOut[py::make_tuple(py::slice(0, 3, 1), harqUsed)], outputs.SCH_TB_crc_error,
        outputs.SCH_CQI_crc_error, outputs.SCH_ACK_parity_error, outputs.SCH_RI_parity_error,
        outputs.SCH_TAG_out);
  }

  // (status, lines, cqi, ack, tag) of one control-channel call.
  py::tuple decodeCch(const Int32Array& llr, const std::array<std::uint32_t, 5>& fields) {
    vexlon_ip_brannoc_CCH_controlData control{};
    std::copy(fields.begin(), fields.end(), &control.CCH_UCI_OP_SIZE);
    const vexlon_ip_brannoc_CCH_inputs inputs{llr.size() == 0 ? nullptr : llr.data(),
                                              static_cast<std::uint32_t>(llr.size()), control};
    ByteArray cqi(16);
    ByteArray ack(4);
    vexlon_ip_brannoc_CCH_outputs outputs{cqi.mutable_data(), ack.mutable_data(), 16, 4, 0, 0, 0};
    std::string lines;
    std::int32_t status = 0;
    {
      py::gil_scoped_release release;
      CaptureLines capture(lines);
      status = vexlon_ip_brannoc_CCH_bitacc_simulate(itsState, inputs, &outputs);
    }
    return py::make_tuple(status, lines, cqi[py::slice(0, outputs.CCH_data_out_size, 1)],
                          ack[py::slice(0, outputs.CCH_ACK_out_size, 1)], outputs.CCH_TAG_out);
  }

  // (result, lines) of the dump switch.
  py::tuple setDump(std::uint32_t key, std::uint32_t channel, const py::bytes& prefix) {
    const std::string name = prefix;
    std::string lines;
    std::uint32_t result = 0;
    {
      CaptureLines capture(lines);
      result = IUO_set_debugfn_state(itsState, key, channel, name.data(),
                                     static_cast<std::uint32_t>(name.size()));
    }
    return py::make_tuple(result, lines);
  }

 private:
  vexlon_ip_brannoc_state* itsState = nullptr;
  std::string itsFailure;
};

namespace tx = brannoc::tx;

tx::ChannelSettings channelSettings(bool awgn, double esN0Db, std::uint64_t seed, double llrScale,
                                    std::int32_t idealAmplitude) {
  tx::ChannelSettings channel;
  channel.mode = awgn ? tx::ChannelMode::Awgn : tx::ChannelMode::Ideal;
  channel.esN0Db = esN0Db;
  channel.seed = seed;
  channel.llrScale = llrScale;
  channel.idealAmplitude = idealAmplitude;
  return channel;
}

tx::Bits toBits(const ByteArray& bits) { return tx::Bits(bits.data(), bits.data() + bits.size()); }

// (soft values, the 23 control fields, HARQ length, code blocks) of one PUSCH transmission;
// raises ValueError with the transmitter's reason when it refuses.
py::tuple transmitPusch(std::uint32_t numPrb, std::uint32_t Qm, bool extended,
                        const ByteArray& transportBlock, std::uint32_t rv, const ByteArray& cqi,
                        const ByteArray& ack, const ByteArray& ri,
                        const std::array<std::uint32_t, 3>& betaIndices,
                        std::uint32_t initialNumPrb, bool awgn, double esN0Db, std::uint64_t seed,
                        double llrScale, std::int32_t idealAmplitude,
                        const std::tuple<int, std::uint32_t, bool, std::uint32_t, double>& fade) {
  const auto [model, rxAntennas, perfectCsi, bandwidthRb, timeMs] = fade;
  const bool fading = model != 0;
  tx::PuschParameters p;
  p.numPrb = numPrb;
  p.Qm = Qm;
  p.cp = extended ? tx::CyclicPrefix::Extended : tx::CyclicPrefix::Normal;
  p.tbSize = static_cast<std::uint32_t>(transportBlock.size());
  p.rv = rv;
  p.cqiBits = static_cast<std::uint32_t>(cqi.size());
  p.ackBits = static_cast<std::uint32_t>(ack.size());
  p.riBits = static_cast<std::uint32_t>(ri.size());
  p.cqi.betaIndex = betaIndices[0];
  p.ack.betaIndex = betaIndices[1];
  p.ri.betaIndex = betaIndices[2];
  p.initialNumPrb = initialNumPrb;
  const tx::PuschPayload payload{toBits(transportBlock), toBits(cqi), toBits(ack), toBits(ri)};
  tx::PuschTransmission sent;
  tx::TxOutcome outcome;
  {
    py::gil_scoped_release release;
    outcome = tx::transmitPusch(
        p, payload, channelSettings(awgn && !fading, esN0Db, seed, llrScale, idealAmplitude), sent);
  }
  if (!outcome.ok()) {
    throw py::value_error(outcome.text);
  }
  if (fading) {
#ifdef BRANNOC_PYTHON_FADING
    namespace fd = brannoc::fading;
    fd::FadingFrontEnd chain;
    std::string error;
    if (!chain.configure(
            {static_cast<fd::ChannelModel>(model), rxAntennas, perfectCsi, bandwidthRb}, numPrb,
            p.cp, error)) {
      throw py::value_error(error);
    }
    tx::Constellation constellation = tx::Constellation::Qpsk;
    tx::constellationForQm(Qm, constellation);
    py::gil_scoped_release release;
    chain.softValues(sent.codedBits, constellation, {esN0Db, seed, timeMs * 1e-3, seed + 1},
                     llrScale, sent.softValues);
#else
    (void)rxAntennas, (void)perfectCsi, (void)bandwidthRb, (void)timeMs;
    throw py::value_error(
        "channel_model: the fading channel models are not in this build (FFTW 3 was not "
        "found for it)");
#endif
  }
  Int32Array soft(static_cast<py::ssize_t>(sent.softValues.size()));
  std::copy(sent.softValues.begin(), sent.softValues.end(), soft.mutable_data());
  return py::make_tuple(soft, brannoc::python::schControlFields(sent.fields),
                        sent.fields.harqBufferLength, sent.fields.C);
}

// (soft values, the 5 control fields) of one PUCCH transmission.
py::tuple transmitPucch(const ByteArray& cqi, const ByteArray& ack, bool extended, bool awgn,
                        double esN0Db, std::uint64_t seed, double llrScale,
                        std::int32_t idealAmplitude) {
  tx::PucchTransmission sent;
  const tx::TxOutcome outcome = tx::transmitPucch(
      toBits(cqi), toBits(ack), extended ? tx::CyclicPrefix::Extended : tx::CyclicPrefix::Normal,
      channelSettings(awgn, esN0Db, seed, llrScale, idealAmplitude), sent);
  if (!outcome.ok()) {
    throw py::value_error(outcome.text);
  }
  Int32Array soft(static_cast<py::ssize_t>(sent.softValues.size()));
  std::copy(sent.softValues.begin(), sent.softValues.end(), soft.mutable_data());
  const std::array<std::uint32_t, 5> fields{static_cast<std::uint32_t>(cqi.size()),
                                            extended ? 1U : 0U,
                                            static_cast<std::uint32_t>(ack.size()), 0, 0};
  return py::make_tuple(soft, fields);
}

#ifdef BRANNOC_PYTHON_SWEEP
// The simulation of `brannoc sim` with these command-line options (sweep, links, seed,
// threads, --csv): the CSV text of its counts (also written to the --csv file when one is
// given), the label of every curve, and the values of each link option that varies, by curve.
// Raises ValueError for options the tool refuses and RuntimeError for a failed run.
py::tuple sweep(const std::vector<std::string>& args) {
  brannoc::tool::SimOptions options;
  CLI::App app{"sweep"};
  brannoc::tool::addSimOptions(app, options);
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    throw py::value_error(e.what());
  }
  brannoc::sim::SweepConfig config;
  std::string error;
  std::vector<std::string> notes;
  if (!brannoc::tool::sweepConfig(options, config, error, notes)) {
    throw py::value_error(error);
  }
  std::string command = "brannoc.sweep(";
  for (const std::string& a : args) command += (command.back() == '(' ? "'" : ", '") + a + "'";
  const brannoc::sim::RunInfo info{BRANNOC_VERSION, command + ")", options.all(),
                                   options.link.fixed()};
  // Ctrl-C ends the run after its batches, as SIGINT ends the tool's, and raises
  // KeyboardInterrupt: the calling thread looks for Python's signals after each of its batches.
  std::atomic<bool> interrupted{false};
  const std::thread::id caller = std::this_thread::get_id();
  brannoc::sim::SweepEvents events;
  events.interrupt = &interrupted;
  events.progress = [&](double) {
    if (std::this_thread::get_id() != caller || interrupted) return;
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) interrupted = true;
  };
  brannoc::sim::SweepResult result;
  {
    py::gil_scoped_release release;
    result = brannoc::sim::runSweep(config, events);
  }
  if (interrupted) {
    throw py::error_already_set();
  }
  if (!result.error.empty()) {
    throw std::runtime_error(result.error);
  }
  const std::string csv = brannoc::sim::formatCsv(config, result, info);
  if (const std::string path = options.text("csv"); !path.empty()) {
    if (const std::string problem = brannoc::vectors::writeTextFile(path, csv); !problem.empty()) {
      throw std::runtime_error(problem);
    }
  }
  py::list labels;
  for (const brannoc::sim::Curve& c : config.curves) labels.append(c.label);
  // The curves are the combinations of the values, the last option varying fastest.
  py::list varying;
  std::size_t repeat = config.curves.size();
  for (const auto& [name, values] : options.link.values()) {
    if (values.size() < 2 || config.curves.empty() || repeat % values.size() != 0 ||
        config.curves[0].label.find(name + "=") == std::string::npos) {
      continue;
    }
    repeat /= values.size();
    py::list column;
    for (std::size_t c = 0; c < config.curves.size(); ++c) {
      column.append(values[c / repeat % values.size()]);
    }
    varying.append(py::make_tuple(name, column));
  }
  return py::make_tuple(csv, labels, varying);
}

// The declared options of a simulation: (name, takes a list, kind, default, help).
py::list sweepOptions() {
  py::list all;
  const auto add = [&](const std::vector<brannoc::tool::Option>& options) {
    for (const brannoc::tool::Option& o : options) {
      static const char* kinds[] = {"whole", "real", "choice", "text", "flag"};
      all.append(py::make_tuple(o.name, o.list, kinds[static_cast<int>(o.kind)], o.defaults,
                                o.help + (o.kind == brannoc::tool::Option::Kind::Text ||
                                                  o.kind == brannoc::tool::Option::Kind::Flag
                                              ? ""
                                              : " [" + brannoc::tool::accepted(o) + "]")));
    }
  };
  add(brannoc::tool::LinkOptions::declarations());
  add(brannoc::tool::simDeclarations());
  return all;
}
#endif

}  // namespace

PYBIND11_MODULE(_brannoc, m) {
  m.doc() = "Compiled core of the brannoc package; use the names of brannoc instead.";
  static CaptureBuffer buffer(std::cerr.rdbuf());
  std::cerr.rdbuf(&buffer);

  py::class_<Decoder>(m, "Decoder")
      .def(py::init<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>())
      .def_property_readonly("valid", &Decoder::valid)
      .def_property_readonly("failure", &Decoder::failure)
      .def("decode_sch", &Decoder::decodeSch, py::arg("llr").noconvert(), py::arg("fields"),
           py::arg("sys"), py::arg("p0"), py::arg("p1"), py::arg("harq_size"))
      .def("decode_cch", &Decoder::decodeCch, py::arg("llr").noconvert(), py::arg("fields"))
      .def("set_dump", &Decoder::setDump);
  brannoc::python::bindPackageFunctions(m);
  m.def("transmit_pusch", &transmitPusch);
  m.def("transmit_pucch", &transmitPucch);
#ifdef BRANNOC_PYTHON_SWEEP
  m.def("sweep", &sweep);
  m.def("sweep_options", &sweepOptions);
#endif
}
