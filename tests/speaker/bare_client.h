#pragma once
// The yardstick of the speaker's timing: a bare client of the simple API with a 5 ms buffer,
// which writes a tone's samples the moment it is asked for and does nothing else. Each tone
// after a silence starts its stream afresh, as a new client's first tone does.
#include <pulse/simple.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace speaker_test {

class BareClient {
 public:
  // Connects to the server at the address (a PULSE_SERVER value; empty for the library's own
  // choice).
  explicit BareClient(const std::string& server);
  ~BareClient();
  BareClient(const BareClient&) = delete;
  BareClient& operator=(const BareClient&) = delete;
  bool ok() const { return stream_ != nullptr; }

  // Plays a tone of the speaker's amplitude for `length`, returning when it is nearly played.
  void Tone(int hz, std::chrono::milliseconds length);

 private:
  pa_simple* stream_ = nullptr;
  std::vector<std::int16_t> wave_;
};

}  // namespace speaker_test
