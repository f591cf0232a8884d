// The checks of declared options and the texts of their refusals.
#include "Option.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace brannoc::tool {

// Accepts only a token that starts with a digit and that from_chars reads to its end, so "+5", "
// 5", "12x" and "" are refused, and a value past 2^64 - 1 fails as out of range rather than
// wrapping.
bool parseWhole(const std::string& text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && ec == std::errc() &&
         ptr == end;
}

// strtod would skip leading spaces, hence the first-character test; the end test refuses trailing
// text such as "1.5 ", and isfinite refuses infinities, NaN and overflowing values like "1e999".
bool parseReal(const std::string& text, double& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

std::string accepted(const Option& o) {
  switch (o.kind) {
    case Option::Kind::Whole:
      return fmt::format("a whole number in {}..{}", o.least, o.most);
    case Option::Kind::Real:
      return fmt::format("a number {} {:g} and <= {:g}", o.lowOpen ? ">" : ">=", o.low, o.high);
    case Option::Kind::Choice:
      return fmt::format("one of {}", fmt::join(o.choices, ", "));
    case Option::Kind::Flag:
      return "no value";
    case Option::Kind::Text:
      break;
  }
  // Text, and any kind the switch does not name, is described as a text.
  return "a text";
}

// value starts as the token, so Text and Flag return it unchanged; a Choice is lower-cased before
// the lookup, so "QPSK" becomes "qpsk", and only choices declared in lower case can match.
std::string checkValue(const Option& o, const std::string& token, std::string& value) {
  value = token;
  bool ok = true;
  switch (o.kind) {
    case Option::Kind::Whole: {
      std::uint64_t n = 0;
      ok = parseWhole(token, n) && n >= o.least && n <= o.most;
      break;
    }
    case Option::Kind::Real: {
      double x = 0;
      ok = parseReal(token, x) && (o.lowOpen ? x > o.low : x >= o.low) && x <= o.high;
      break;
    }
    case Option::Kind::Choice:
      std::transform(value.begin(), value.end(), value.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      ok = std::find(o.choices.begin(), o.choices.end(), value) != o.choices.end();
      break;
    case Option::Kind::Text:
    case Option::Kind::Flag:
      break;
  }
  // The refusal quotes the token as typed, not the lower-cased value; the further check runs only
  // on a value the kind already accepted.
  if (!ok) return fmt::format("--{}: '{}' is not {}", o.name, token, accepted(o));
  if (o.check) {
    if (const std::string wanted = o.check(value); !wanted.empty()) {
      return fmt::format("--{}: '{}' is not {}", o.name, token, wanted);
    }
  }
  return {};
}

}  // namespace brannoc::tool
