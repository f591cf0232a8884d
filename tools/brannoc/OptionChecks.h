// Checks of option tokens on the command line, run on the token before CLI11 converts it:
// a whole number in least..most (a sign, a fraction, or a value too large for the option's
// type is refused, never wrapped or truncated), a finite decimal number in least..most, or
// one of a list of names (in any case). The message names the token and what is accepted;
// CLI11 puts the option before it ("--blocks: '-5' is not a whole number in 1..10000").
#ifndef BRANNOC_TOOLS_OPTIONCHECKS_H
#define BRANNOC_TOOLS_OPTIONCHECKS_H

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace brannoc::tool {

// The largest seed: seeds are 0..2^63 - 1.
constexpr std::uint64_t kMaxSeed = (std::uint64_t{1} << 63) - 1;

CLI::Validator wholeNumber(std::uint64_t least, std::uint64_t most);
CLI::Validator realNumber(double least, double most);
CLI::Validator oneOf(std::vector<std::string> names);  // the token becomes the name listed

}  // namespace brannoc::tool

#endif
