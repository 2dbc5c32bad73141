#include "tests/speaker/tone_log.h"

#include <sstream>

namespace speaker_test {

std::vector<double> ToneLog::ToneLengths() const {
  std::vector<double> lengths;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!calls[i].start) continue;
    const std::optional<double> next = i + 1 < calls.size() ? calls[i + 1].at_s : end_s;
    if (next) lengths.push_back(*next - calls[i].at_s);
  }
  return lengths;
}

std::optional<double> ToneLog::StopAt() const {
  for (const Event& call : calls) {
    if (!call.start) return call.at_s;
  }
  return std::nullopt;
}

std::optional<ToneLog> ParseToneLog(const std::vector<std::string>& lines) {
  ToneLog log;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string event;
    int hz = 0;
    long long called_us = 0;
    long long returned_us = 0;
    if (!(fields >> event >> hz >> called_us >> returned_us)) return std::nullopt;
    const double called = static_cast<double>(called_us) / 1e6;
    const double returned = static_cast<double>(returned_us) / 1e6;
    if (event == "end") {
      log.end_s = called;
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
