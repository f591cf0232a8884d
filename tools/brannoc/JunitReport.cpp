// JUnit XML reports.
#include "JunitReport.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace brannoc::tool {

namespace {

// Text as XML attribute or element content.
std::string escaped(const std::string& text) {
  // The five characters XML reserves become entities, and control characters XML 1.0 forbids
  // become '?'. For example, a<b & "c" becomes a&lt;b &amp; &quot;c&quot;. Bytes of 0x80 and above
  // pass unchanged, so UTF-8 text keeps its bytes.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // XML 1.0 allows no control characters but tab, line feed and carriage return.
        out +=
            static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
    }
  }
  return out;
}

std::string hostName() {
  // The buffer is zeroed and one byte is held back, so a name that fills the buffer still ends in
  // a null. A failed call or an empty name gives "localhost".
  char name[256] = {};
  return gethostname(name, sizeof name - 1) == 0 && name[0] != 0 ? name : "localhost";
}

}  // namespace

JunitReport::JunitReport(std::string suite) : itsSuite(std::move(suite)) {
  // The timestamp is fixed when the report is made, not when text() is called.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  itsTimestamp = stamp;
}

void JunitReport::add(std::string name, std::string className, double seconds, Outcome outcome,
                      std::string kind, std::string message) {
  itsCases.push_back({std::move(name), std::move(className), seconds, outcome, std::move(kind),
                      std::move(message)});
}

std::string JunitReport::text() const {
  // The failure and error counts come from the cases' outcomes. The time is the sum of the case
  // times, not the wall time of the run.
  const auto count = [&](Outcome o) {
    return std::count_if(itsCases.begin(), itsCases.end(),
                         [o](const Case& c) { return c.outcome == o; });
  };
  double seconds = 0;
  for (const Case& c : itsCases) seconds += c.seconds;
  const std::string totals =
      fmt::format(R"(tests="{}" failures="{}" errors="{}" time="{:.6f}")", itsCases.size(),
                  count(Outcome::Failed), count(Outcome::Error), seconds);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites>\n";
  xml += fmt::format(
      "  <testsuite name=\"{}\" {} timestamp=\"{}\" hostname=\"{}\" id=\"0\" package=\"{}\">\n",
      escaped(itsSuite), totals, itsTimestamp, escaped(hostName()), escaped(itsSuite));
  xml += "    <properties/>\n";
  for (const Case& c : itsCases) {
    xml += fmt::format(R"(    <testcase name="{}" classname="{}" time="{:.6f}")", escaped(c.name),
                       escaped(c.className), c.seconds);
    if (c.outcome == Outcome::Passed) {
      xml += "/>\n";
      continue;
    }
    // A case that did not pass holds its message both as an attribute and as content, with its
    // kind as the type attribute.
    const char* element = c.outcome == Outcome::Failed ? "failure" : "error";
    xml += fmt::format(">\n      <{} message=\"{}\" type=\"{}\">{}</{}>\n    </testcase>\n",
                       element, escaped(c.message), escaped(c.kind), escaped(c.message), element);
  }
  xml += "    <system-out/>\n    <system-err/>\n  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace brannoc::tool
