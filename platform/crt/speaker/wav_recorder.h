#pragma once
// A WAV recording of the speaker in real time: from the first tone on, the file grows with the
// clock, tones and silences alike, each change placed at the sample of the moment it was asked
// for. The header is brought up to date after every piece written, so the file is a complete
// recording at every moment, also when the process ends without warning.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crt/speaker/tone_output.h"

namespace crt::speaker {

class WavRecorder final : public ToneOutput {
 public:
  // The file is created (or emptied) at the first tone; one that cannot be written means silence.
  explicit WavRecorder(std::string path) : path_(std::move(path)) {}

  void Play(std::uint16_t divisor) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Change {
    Clock::time_point when;
    std::uint16_t divisor;
  };

  void Record();
  std::int64_t SampleAt(Clock::time_point when) const;

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Change> pending_;  // asked for, not yet written
  bool started_ = false;
  bool write_now_ = false;  // a stop: bring the file up to date at once
  Clock::time_point start_;  // the first tone: sample 0
};

}  // namespace crt::speaker
