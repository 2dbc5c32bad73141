#pragma once
// A sound server of the test's own: PulseAudio in user space with a null sink at 48 kHz mono,
// reached through a socket in a temporary directory, no network and no other modules. The sink
// runs in real time while its monitor is recorded, so a recording is continuous. No stream is
// kept playing into it for that: such a stream underruns on a busy machine, and at the end of
// each underrun the server rewinds the sink, which puts glitches into the monitor's recording.
#include <signal.h>

#include <memory>
#include <string>

#include "tests/speaker/child_process.h"
#include "tests/support/temp_dir.h"

namespace speaker_test {

class PrivateSoundServer {
 public:
  // Whether the server program is installed; without it the tests that need one skip.
  static bool Installed();

  // Starts the server and waits until it answers; throws std::runtime_error with
  // the server's log when it does not come up.
  PrivateSoundServer();
  // Stops everything it started, by process id, and removes its directory.
  ~PrivateSoundServer();
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // The value of PULSE_SERVER for a client.
  const std::string& address() const { return address_; }
  // A file in the server's temporary directory.
  std::string Path(const std::string& name) const { return directory_.Path(name); }

  // Records the sink's monitor (raw 16-bit mono samples at 48 kHz) to a file, and returns once
  // the recording has begun.
  std::unique_ptr<Child> Record(const std::string& rawPath) const;

  // Ends the server at once, as a crash would.
  void Kill() { server_->Stop(SIGKILL); }

 private:
  test_support::TempDir directory_;
  std::string address_;
  std::unique_ptr<Child> server_;
};

}  // namespace speaker_test
