#pragma once
// Whether the sound server's reading has drifted from the speaker's clock. A server that stops
// for a while (a busy or resuming machine, a server that reconfigures its devices) may take up
// reading where it left off, and from then on it plays every sample that much later than the
// moment it stands for. The lag right after the stream starts playing is the one that it is to
// keep; one that strays from it by more than the steps in which the server reads is out of step.
#include <cstdint>
#include <optional>

namespace crt::speaker {

class ServerDrift {
 public:
  // The stream plays again from a fresh start, written at the point where the server reads: the
  // next lag measured is its usual one.
  void Restart() { usual_.reset(); }
  // lag: the speaker's sample at the moment of a read point less the sample that the server read
  // then. True when it has strayed from the usual one.
  bool OutOfStep(std::int64_t lag);

 private:
  std::optional<std::int64_t> usual_;
};

}  // namespace crt::speaker
