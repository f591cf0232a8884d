// The options of a simulation (brannoc sim and the Python package's sweep): the link options
// of every curve, the SNR sweep, the stopping rules, threads, seed and output files, each
// declared once in SimOptions.cpp, and the engine's configuration they describe.
#ifndef BRANNOC_TOOLS_SIMOPTIONS_H
#define BRANNOC_TOOLS_SIMOPTIONS_H

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "LinkOptions.h"
#include "sim/Sweep.h"

namespace brannoc::tool {

struct SimOptions {
  LinkOptions link;
  OptionValues values;  // the simulation's own options (simDeclarations), as typed

  // The single value of a simulation option, "" when not given and without default.
  std::string text(const std::string& name) const;
  bool flag(const std::string& name) const { return !text(name).empty(); }
  // Every option and its checked values, link options first (the JSON's record).
  std::vector<std::pair<std::string, std::vector<std::string>>> all() const;
};

// The declarations of the simulation's own options (not the link options).
const std::vector<Option>& simDeclarations();

// Registers every option of a simulation on app.
void addSimOptions(CLI::App& app, SimOptions& o);

// Adds the points of one --snr token (a value or a FROM:TO:STEP range) to points, in order;
// a value already there is not added again but noted. False with the one-line refusal.
bool snrPoints(const std::string& token, std::vector<double>& points, std::string& error,
               std::vector<std::string>& notes);

// Checks every option and gives the sweep they describe; false with the one-line refusal.
// SNR values listed more than once run once, each repeat noted in notes.
bool sweepConfig(const SimOptions& o, sim::SweepConfig& config, std::string& error,
                 std::vector<std::string>& notes);

}  // namespace brannoc::tool

#endif
