// One option of the tool, declared once: its name, default, what it accepts, its help and the
// channels it applies to. The declaration drives the command line (registration and help),
// the check of every value (with a refusal naming the option, the value and what is
// accepted), the JSON record of a run and the Python package's sweep.
#ifndef BRANNOC_TOOLS_OPTION_H
#define BRANNOC_TOOLS_OPTION_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brannoc::tool {

struct Option {
  enum class Kind {
    Whole,   // a whole number in least..most
    Real,    // a number in low..high (low excluded when lowOpen)
    Choice,  // one of choices, case-insensitive
    Text,    // anything (a path); a further check may refuse it
    Flag,    // present or not
  };
  // The channels a link option applies to.
  static constexpr unsigned kPusch = 1, kPucch = 2, kAnyChannel = kPusch | kPucch;

  std::string name;      // the long name, without dashes
  std::string defaults;  // as typed on the command line; "" for none
  std::string help;
  Kind kind = Kind::Text;
  bool list = false;  // takes a comma-separated list of values
  std::uint64_t least = 0, most = 0;
  double low = 0, high = 0;
  bool lowOpen = false;
  std::vector<std::string> choices;
  unsigned channels = kAnyChannel;
  // A further check of a value the kind accepts: "" when it passes, else what is accepted.
  std::function<std::string(const std::string&)> check;
  std::string shortName;  // "o" for -o, or ""
};

// What the option accepts, as a refusal states it ("one of qpsk, 16qam, 64qam").
std::string accepted(const Option& option);

// Checks one value of option: "" and the value as used (choices in lower case) when it is
// accepted, else the one-line refusal "--name: 'token' is not <accepted>".
std::string checkValue(const Option& option, const std::string& token, std::string& value);

// A whole number of decimal digits only (no sign, no spaces), entirely; false otherwise.
bool parseWhole(const std::string& text, std::uint64_t& value);

// A finite decimal number, entirely; false otherwise.
bool parseReal(const std::string& text, double& value);

}  // namespace brannoc::tool

#endif
