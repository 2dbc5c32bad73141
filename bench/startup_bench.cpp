// Start-up time: from starting the program in a pseudo-terminal to its main menu, on a terminal
// that answers the start-up queries at once and on one that never answers. The second may cost
// the bounded wait for the answers and nothing more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;

// What xterm answers, all at once, when it sees the batch's closing query.
std::string AnswerAtOnce(std::string_view output) {
  if (output.find("\x1b[c") == std::string_view::npos) return {};
  return "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?1036;2$y\x1b[?69;2$y\x1b[?64;1;2c";
}

std::string NeverAnswer(std::string_view) { return {}; }

double MillisecondsToMainMenu(std::string (*answer)(std::string_view)) {
  harness::Options options = harness::ProgramOptions();
  options.environment["KALVINOR_SPEAKER"] = "off";
  options.answer = answer;
  const Clock::time_point start = Clock::now();
  harness::Session session(options);
  if (!session.WaitForTextOnRow(" select... ", 10)) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::string (*answer)(std::string_view)) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) times.push_back(MillisecondsToMainMenu(answer));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const double at_once = Median(AnswerAtOnce);
  const double never = Median(NeverAnswer);
  std::printf("start-up to the main menu, median of %d runs\n", kRuns);
  std::printf("  terminal answers at once: %8.1f ms\n", at_once);
  std::printf("  terminal never answers:   %8.1f ms  (%+.1f ms, %.2f times)\n", never, never - at_once,
              never / at_once);
  return 0;
}
