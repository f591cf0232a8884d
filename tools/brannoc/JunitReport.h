// A JUnit XML report of one run of test cases, for CI systems, in the Ant JUnit schema they
// read: a <testsuites> element with one <testsuite> (name, counts, time, timestamp, host,
// properties, system-out and system-err) of <testcase> elements, each case that did not pass
// holding a <failure> (a wrong result) or an <error> (a case that could not run).
#ifndef BRANNOC_TOOLS_JUNITREPORT_H
#define BRANNOC_TOOLS_JUNITREPORT_H

#include <string>
#include <vector>

namespace brannoc::tool {

class JunitReport {
 public:
  enum class Outcome { Passed, Failed, Error };

  explicit JunitReport(std::string suite);

  // Adds a case: its name, its class (the group a CI system shows it in), its time, and for
  // a case that did not pass, the kind (type attribute) and the message.
  void add(std::string name, std::string className, double seconds, Outcome outcome,
           std::string kind = {}, std::string message = {});

  // The XML text of the report.
  std::string text() const;

 private:
  struct Case {
    std::string name, className;
    double seconds;
    Outcome outcome;
    std::string kind, message;
  };
  std::string itsSuite;
  std::string itsTimestamp;  // when the report was made, local time, ISO 8601
  std::vector<Case> itsCases;
};

}  // namespace brannoc::tool

#endif
