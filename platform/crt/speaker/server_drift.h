#pragma once
// Whether the sound server's reading has drifted from the speaker's clock. A server that stops
// for a while (a busy or resuming machine, a server that reconfigures or suspends its devices)
// may take up reading where it left off, and from then on it plays every sample that much later
// than the moment it stands for.
//
// A fresh start is written for a lag that the speaker knows: the sample it placed at the read
// point against the moment it wrote it. The server takes it in a little later on a busy machine,
// so the first lag measured within a buffer of that one becomes the usual lag; one further off
// means that the server stopped before it answered. From then on a lag that strays from the
// usual one by more than the steps in which the server reads is out of step, once the next
// measurement holds it too: a single late answer or late wake-up of a busy machine is jitter.
#include <cstdint>

namespace crt::speaker {

class ServerDrift {
 public:
  // expected: the lag that the fresh start was written for. most: the buffer that the server
  // holds ahead, all that the server's late take-up of the start may add to it.
  void Restart(std::int64_t expected, std::int64_t most);
  // lag: the speaker's sample at the moment of a read point less the sample that the server read
  // then. True when it has strayed from the usual one.
  bool OutOfStep(std::int64_t lag);

 private:
  std::int64_t usual_ = 0;
  std::int64_t most_ = 0;  // how far the lag may stray from usual_
  bool settled_ = false;   // usual_ has been measured, not only expected
  int strays_ = 0;         // the measurements in a row that strayed
};

}  // namespace crt::speaker
