// brannoc: link-level simulation through the decoder library, vector files for test benches
// (generate them from the transmitter, decode them through the C interface), and frame error
// rates of the turbo-decoder model library.
// Exit status: 0 done, 1 a run that failed, 2 a usage error, 130 a simulation interrupted.
#include <cstdio>
#include <exception>

#include "Commands.h"

#ifndef BRANNOC_VERSION
#define BRANNOC_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  const brannoc::tool::Processes processes(argc, argv);
  if (!processes.differingCommand().empty()) {
    std::fprintf(stderr, "brannoc: %s\n", processes.differingCommand().c_str());
    return 2;
  }
  try {
    CLI::App app{
        "brannoc: link-level simulation and test vectors for the LTE uplink channel "
        "decoder model"};
    app.set_version_flag("--version", "brannoc " BRANNOC_VERSION);
    app.require_subcommand(1);
    int status = 0;
    brannoc::tool::addSimCommand(app, status, processes);
    brannoc::tool::addGenCommand(app, status, processes);
    brannoc::tool::addDecodeCommand(app, status, processes);
    brannoc::tool::addTurboFerCommand(app, status, processes);
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      // --help and --version exit 0; every refused command line exits 2 with one line.
      if (e.get_exit_code() == 0) return app.exit(e);
      const auto parsed = app.get_subcommands();
      std::fprintf(stderr, "brannoc%s%s: %s\n", parsed.empty() ? "" : " ",
                   parsed.empty() ? "" : parsed.back()->get_name().c_str(), e.what());
      return 2;
    }
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brannoc: %s\n", e.what());
    return 2;
  }
}
