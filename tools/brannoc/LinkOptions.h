// The link options shared by `brannoc sim` and `brannoc gen`: channel, PRBs, modulation,
// cyclic prefix, MCS or transport-block size, redundancy versions, transmissions, turbo
// iterations, the generics and the UCI sizes. Each but --channel and --llr-scale takes a
// comma-separated list; sim runs one curve per combination of the listed values, gen takes
// exactly one. Every option is declared once (see Option) in LinkOptions.cpp.
#ifndef BRANNOC_TOOLS_LINKOPTIONS_H
#define BRANNOC_TOOLS_LINKOPTIONS_H

#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <vector>

#include "Option.h"
#include "sim/Sweep.h"

namespace brannoc::tool {

// Declared options' values as typed (or defaulted), by name; a flag given has "true".
using OptionValues = std::map<std::string, std::vector<std::string>>;

// Registers a declared option on command, its values kept in values.
CLI::Option* addOption(CLI::App& command, const Option& option, std::vector<std::string>& values);

class LinkOptions {
 public:
  LinkOptions();

  // Adds the options to command.
  void add(CLI::App& command);

  // Checks every value, then makes one curve per combination of the values, labelled by the
  // options given more than one value (a single curve by its channel, MCS or TBS and
  // modulation); false with the one-line refusal naming option, value and what is accepted.
  bool curves(std::vector<sim::Curve>& curves, std::string& error) const;

  // The options' values as checked (choices in lower case), in declaration order.
  std::vector<std::pair<std::string, std::vector<std::string>>> values() const;

  // The options of the channel that have one value ("channel=pusch prb=6 mcs=10 ..."): what
  // every curve of a run shares.
  std::string fixed() const;

  static const std::vector<Option>& declarations();

 private:
  OptionValues itsValues;
  std::map<std::string, const CLI::Option*> itsRegistered;
};

// A one-line warning when the link's code rate (transport block and CRC over the data bits of
// its allocation) exceeds 0.93, which it rarely decodes; "" otherwise.
std::string codeRateWarning(const sim::LinkConfig& link);

// Parses an unsigned 32-bit number of digits only, entirely; false otherwise.
bool parseUnsigned(const std::string& text, std::uint32_t& value);

}  // namespace brannoc::tool

#endif
