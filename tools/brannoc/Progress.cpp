// The bar: "[=====>     ]  45%  0:12 elapsed, about 0:15 left".
#include "Progress.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace brannoc::tool {

namespace {

constexpr int kWidth = 30;

std::string clock(double seconds) {
  // Rounds to the nearest second: 59.6 gives "1:00" and 3725 gives "1:02:05".
  const auto s = static_cast<long>(seconds + 0.5);
  return s >= 3600 ? fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60)
                   : fmt::format("{}:{:02}", s / 60, s % 60);
}

}  // namespace

ProgressBar::ProgressBar(bool wanted)
    : itsShown(wanted && isatty(STDERR_FILENO) == 1),
      itsStart(std::chrono::steady_clock::now()),
      itsLast(itsStart) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::clear() {
  // Blanks the line with kWidth + 48 spaces and returns to its start, so later output begins on an
  // empty line.
  if (itsDrawn) fmt::print(stderr, "\r{:{}}\r", "", kWidth + 48);
  itsDrawn = false;
}

void ProgressBar::update(double fraction) {
  const auto now = std::chrono::steady_clock::now();
  if (!itsShown || now - itsLast < std::chrono::milliseconds(200)) return;
  itsLast = now;
  fraction = std::clamp(fraction, 0.0, 1.0);
  const double elapsed = std::chrono::duration<double>(now - itsStart).count();
  // At 0.45, filled is 13: thirteen '=', one '>' and sixteen spaces make 30; at 1.0 the '>' is
  // dropped.
  const int filled = static_cast<int>(fraction * kWidth);
  const std::string bar =
      std::string(static_cast<std::size_t>(filled), '=') + (filled < kWidth ? ">" : "") +
      std::string(static_cast<std::size_t>(std::max(kWidth - filled - 1, 0)), ' ');
  const std::string left =
      fraction > 0.01 ? "about " + clock(elapsed * (1 - fraction) / fraction) + " left" : "";
  fmt::print(stderr, "\r[{}] {:3.0f}%  {} elapsed, {:<20}", bar, 100 * fraction, clock(elapsed),
             left);
  std::fflush(stderr);
  itsDrawn = true;
}

}  // namespace brannoc::tool
