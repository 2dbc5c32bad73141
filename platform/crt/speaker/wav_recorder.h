#pragma once
// A WAV recording of the speaker in real time: from the first tone on, the file grows with the
// clock, tones and silences alike, each change placed at the sample of the moment it was asked
// for. The header is brought up to date after every piece written, so the file is a complete
// recording at every moment, also when the process ends without warning.
#include <mutex>
#include <string>

#include "platform/crt/speaker/tone_output.h"
#include "platform/crt/speaker/tone_schedule.h"

namespace crt::speaker {

class WavRecorder final : public ToneOutput {
 public:
  // The file is created (or emptied) at the first tone; one that cannot be written means silence.
  explicit WavRecorder(std::string path) : path_(std::move(path)) {}

  // Starts the recording thread, which waits for the first tone.
  void Prepare() override;
  void Play(std::uint16_t divisor) override;

 private:
  // Under the lock: starts the thread once.
  void StartLocked();
  void Record();

  const std::string path_;
  std::mutex mutex_;
  bool started_ = false;
  bool toned_ = false;  // a tone was asked for: from then on silences are recorded too
  ChangeQueue changes_;
};

}  // namespace crt::speaker
