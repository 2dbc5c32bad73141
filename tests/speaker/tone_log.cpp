/*
 * Turns the driver's printed lines back into numbers: SplitLines cuts the text, ParseToneLog sorts
 * the lines into a ToneLog by their first word, and ToneLengths and StopAt then work from the
 * order of its calls.
 */
#include "tests/speaker/tone_log.h"

#include <sstream>

namespace speaker_test {

std::vector<double> ToneLog::ToneLengths() const {
  std::vector<double> lengths;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!calls[i].start) continue;
    // A tone lasts until the next call of either kind. If it is the last call and no end was
    // logged, it is left out, so the result can be shorter than the number of tones.
    const std::optional<double> next = i + 1 < calls.size() ? calls[i + 1].atS : endS;
    if (next) lengths.push_back(*next - calls[i].atS);
  }
  return lengths;
}

std::optional<double> ToneLog::StopAt() const {
  for (const Event& call : calls) {
    if (!call.start) return call.atS;
  }
  return std::nullopt;
}

std::optional<ToneLog> ParseToneLog(const std::vector<std::string>& lines) {
  ToneLog log;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string event;
    int hz = 0;
    long long calledUs = 0;
    long long returnedUs = 0;
    // A blank line fails here too, and one bad line rejects the whole log.
    if (!(fields >> event >> hz >> calledUs >> returnedUs)) return std::nullopt;
    const double called = static_cast<double>(calledUs) / 1e6;
    const double returned = static_cast<double>(returnedUs) / 1e6;
    if (event == "end") {
      log.endS = called;
    } else if (event == "clock") {
      log.clockS = called;
    } else if (event == "realtime") {
      // This line carries its thread count in the field where the others have a frequency.
      log.realtimeThreads = hz;
    } else if (event == "start" || event == "stop") {
      log.calls.push_back({event == "start", hz, called, returned});
    } else {
      return std::nullopt;
    }
  }
  return log;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace speaker_test
