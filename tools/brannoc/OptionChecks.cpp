// Option tokens checked whole before conversion.
#include "OptionChecks.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace brannoc::tool {

// from_chars into a uint64_t takes no sign or leading space and reports out_of_range past 2^64 -
// 1, so "-5", "+5" and "99999999999999999999" are refused; ptr == end refuses trailing text such
// as "10k". The accepted text is built once and copied into the check.
CLI::Validator wholeNumber(std::uint64_t least, std::uint64_t most) {
  const std::string accepted = fmt::format("a whole number in {}..{}", least, most);
  return CLI::Validator(
      [=](std::string& token) -> std::string {
        std::uint64_t value = 0;
        const char* end = token.data() + token.size();
        const auto [ptr, ec] = std::from_chars(token.data(), end, value);
        const bool whole = !token.empty() && ec == std::errc() && ptr == end;
        return whole && value >= least && value <= most
                   ? std::string()
                   : fmt::format("'{}' is not {}", token, accepted);
      },
      fmt::format("{}..{}", least, most));
}

CLI::Validator realNumber(double least, double most) {
  const std::string accepted = fmt::format("a number in {}..{}", least, most);
  return CLI::Validator(
      [=](std::string& token) -> std::string {
        double value = 0;
        const char* end = token.data() + token.size();
        // from_chars in its default general format reads "inf" and "nan", which isfinite then
        // refuses; a value too large for a double gives out_of_range and is refused.
        const auto [ptr, ec] = std::from_chars(token.data(), end, value);
        const bool number = !token.empty() && ec == std::errc() && ptr == end;
        return number && std::isfinite(value) && value >= least && value <= most
                   ? std::string()
                   : fmt::format("'{}' is not {}", token, accepted);
      },
      fmt::format("{}..{}", least, most));
}

CLI::Validator oneOf(std::vector<std::string> names) {
  const std::string accepted = fmt::format("{}", fmt::join(names, ", "));
  return CLI::Validator(
      [names, accepted](std::string& token) -> std::string {
        for (const std::string& name : names) {
          // Both sides are lower-cased, and a match rewrites the token to the name as listed, so
          // "QPSK" reaches the option in its listed spelling; when two names differ only in case,
          // the first listed wins.
          if (CLI::detail::to_lower(token) == CLI::detail::to_lower(name)) {
            token = name;
            return {};
          }
        }
        return fmt::format("'{}' is not one of {}", token, accepted);
      },
      accepted);
}

}  // namespace brannoc::tool
