#pragma once
// A sound server of the test's own, with a null sink at 48 kHz mono named "rec", reached through a
// socket of PulseAudio's protocol in a temporary directory; nothing of the user's is read or
// written and no device is opened. Two kinds, the two that desktops run:
// - PulseAudio in user space, no network and no other modules. Its sink runs in real time while
//   its monitor is recorded, so a recording is continuous. No stream is kept playing into it for
//   that: such a stream underruns on a busy machine, and at the end of each underrun the server
//   rewinds the sink, which puts glitches into the monitor's recording.
// - PipeWire: the graph (pipewire), its session manager (wireplumber) and the protocol's server
//   (pipewire-pulse), under a runtime directory and a D-Bus session bus of their own, with no
//   device monitors. Its graph runs the shortest cycle that a client asks for (the recorder holds
//   it at 256 samples, 5.3 ms), or, as kPipeWireDefaultCycle, never less than its default of 1024
//   samples (21.3 ms), as on a desktop where nothing asks for less than the speaker does.
#include <signal.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/speaker/child_process.h"
#include "tests/support/temp_dir.h"

namespace speaker_test {

enum class ServerKind { kPulseAudio, kPipeWire, kPipeWireDefaultCycle };

// "PulseAudio", "PipeWire" or "PipeWireDefaultCycle", for test names and messages.
const char* ServerName(ServerKind kind);

class PrivateSoundServer {
 public:
  // Whether the server's programs are installed; without them the tests that need one skip.
  static bool Installed(ServerKind kind = ServerKind::kPulseAudio);

  // Starts the server and waits until it answers with its sink; throws std::runtime_error with
  // the server's logs when it does not come up.
  explicit PrivateSoundServer(ServerKind kind = ServerKind::kPulseAudio);
  // Stops everything it started, by process id, and removes its directory.
  ~PrivateSoundServer();
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // The value of PULSE_SERVER for a client.
  const std::string& address() const { return address_; }
  // A file in the server's temporary directory.
  std::string Path(const std::string& name) const { return directory_.Path(name); }

  // Records the sink's monitor (raw 16-bit mono samples at 48 kHz) to a file, and returns once
  // the recording has begun. It is a client of the protocol's server: while that is stalled it
  // records nothing (PipeWire) or catches up after it (PulseAudio). A native client of PipeWire's
  // graph would record on, but it drops samples on a busy machine.
  std::unique_ptr<Child> Record(const std::string& rawPath) const;

  // Stops the process that serves the clients (SIGSTOP), as a busy or resuming machine may hold
  // it up, and lets it go on (SIGCONT).
  void Stall() const;
  void Continue() const;
  // Ends that process at once, as a crash would.
  void Kill() { protocolServer_->Stop(SIGKILL); }
  // Starts that process again after Kill, as a user restarts a server, and waits until it
  // answers with its sink; throws as the constructor does.
  void Restart();
  // Suspends the sink, as the server does when it lets its device sleep or hands it on, and
  // resumes it (PulseAudio; a recording of its monitor pauses meanwhile).
  void Suspend(bool suspended) const;

  // Whether PipeWire's graph found a client of the protocol's server (a stream or the recorder)
  // too slow to finish one of its cycles between the two moments (seconds on the steady clock).
  // The graph then goes on without that client's part of the cycle: a quantum of silence in a
  // tone, or of the monitor unrecorded. It is the protocol's server that was held up, and no
  // client can prevent it: a virtual machine whose host runs something else holds up even real-
  // time threads. PulseAudio reports none.
  bool DroppedACycleWithin(double fromS, double toS) const;

 private:
  void StartPulseAudio();
  void StartPipeWire();
  // Starts a program of the server's with its environment and `extra` on top, its standard error
  // to a log.
  Child& Spawn(std::vector<std::string> argv, const std::string& log,
               const std::map<std::string, std::optional<std::string>>& extra = {});
  // Until `pactl info` names the sink as the default one, or throws with the logs.
  void AwaitSink();
  // Whether the program, run as a client of the server, exits with success and writes the text.
  bool Says(std::vector<std::string> argv, const std::string& text) const;

  ServerKind kind_;
  test_support::TempDir directory_;
  std::string address_;
  std::map<std::string, std::optional<std::string>> environment_;  // of the server's programs
  std::vector<std::string> logs_;
  std::vector<std::unique_ptr<Child>> processes_;  // in the order started
  Child* protocolServer_ = nullptr;
};

}  // namespace speaker_test
