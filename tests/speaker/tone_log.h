#pragma once
// What the tone driver (tone_driver.cpp) writes: the moment of each call and of its return.
#include <optional>
#include <string>
#include <vector>

namespace speaker_test {

struct ToneLog {
  struct Event {
    bool start = false;  // StartTone; else StopTone
    int hz = 0;
    double atS = 0;        // after the driver began
    double returnedS = 0;  // when the call had returned
  };
  std::vector<Event> calls;
  std::optional<double> endS;          // the driver's end, when it got that far
  std::optional<double> clockS;        // the steady clock when the driver began, in seconds
  std::optional<int> realtimeThreads;  // how many of its threads ran in real time at its end

  // For each StartTone, how long it really lasted: up to the next call (or the end).
  std::vector<double> ToneLengths() const;
  std::optional<double> StopAt() const;  // the first StopTone
};

// nullopt when a line is not the driver's.
std::optional<ToneLog> ParseToneLog(const std::vector<std::string>& lines);
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace speaker_test
