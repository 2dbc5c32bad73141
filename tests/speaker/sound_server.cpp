#include "sound_server/sound_server.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/speaker/pipewire_config.h"

namespace speaker_test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 10s;
constexpr auto kPollStep = 20ms;
constexpr const char* kSink = "rec";

// The programs that each kind runs, and that must be installed for it.
std::vector<std::string> Programs(ServerKind kind) {
  if (kind == ServerKind::kPulseAudio) return {"pulseaudio", "pactl", "parec"};
  return {"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pw-metadata", "pactl", "parec"};
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    if (access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

bool Until(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kStartTimeout;
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

}  // namespace

const char* ServerName(ServerKind kind) {
  switch (kind) {
    case ServerKind::kPulseAudio:
      return "PulseAudio";
    case ServerKind::kPipeWire:
      return "PipeWire";
    case ServerKind::kPipeWireDefaultCycle:
      return "PipeWireDefaultCycle";
  }
  return "?";
}

bool PrivateSoundServer::Installed(ServerKind kind) {
  const std::vector<std::string> programs = Programs(kind);
  return std::all_of(programs.begin(), programs.end(), OnPath);
}

PrivateSoundServer::PrivateSoundServer(ServerKind kind) : kind_(kind), directory_("kalvinor-sound-") {
  const std::string home = directory_.path();
  address_ = "unix:" + Path("native");
  // Its home, runtime and configuration directories are the temporary one, so nothing of the
  // user's is read or written; no X display for a bell module to reach.
  environment_ = {{"HOME", home},
                  {"XDG_RUNTIME_DIR", home},
                  {"XDG_CONFIG_HOME", Path("config")},
                  {"XDG_STATE_HOME", Path("state")},
                  {"PULSE_SERVER", std::nullopt},
                  {"DISPLAY", std::nullopt},
                  {"WAYLAND_DISPLAY", std::nullopt}};
  try {
    if (kind == ServerKind::kPulseAudio) {
      StartPulseAudio();
    } else {
      StartPipeWire();
    }
    AwaitSink();
  } catch (...) {
    for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) (*process)->Stop(SIGKILL);
    throw;
  }
}

PrivateSoundServer::~PrivateSoundServer() {
  Continue();  // a stalled one would not end
  for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) (*process)->Stop(SIGTERM);
}

Child& PrivateSoundServer::Spawn(std::vector<std::string> argv, const std::string& log,
                                 const std::map<std::string, std::optional<std::string>>& extra) {
  ChildOptions options;
  options.argv = std::move(argv);
  options.environment = environment_;
  for (const auto& [name, value] : extra) options.environment[name] = value;
  options.stderrFile = Path(log);
  options.stdoutFile = Path(log + ".out");
  logs_.push_back(log);
  processes_.push_back(std::make_unique<Child>(options));
  return *processes_.back();
}

void PrivateSoundServer::StartPulseAudio() {
  {
    std::ofstream script(Path("server.pa"));
    script << "load-module module-null-sink sink_name=" << kSink << " rate=48000 channels=1\n"
           << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << Path("native") << "\n"
           << "set-default-sink " << kSink << "\n";
  }
  // As root the server only warns (it is meant for --system, which would be the machine's server).
  // Like a desktop's server, it asks for real-time priority for its sink's thread where this user
  // may have it: otherwise a busy machine wakes that thread late, it takes more samples at once
  // than a client with a buffer of a few milliseconds has written, and the recording shows holes
  // that a desktop would not have.
  protocolServer_ = &Spawn(
      {"pulseaudio", "-n", "-F", Path("server.pa"), "--daemonize=no", "--system=no", "--exit-idle-time=-1",
       "--disallow-exit=yes", "--use-pid-file=no", "--realtime=yes", "--high-priority=yes", "--log-target=stderr"},
      "server.log");
}

void PrivateSoundServer::StartPipeWire() {
  WritePipeWireConfig(Path("config"), Path("native"), kind_ == ServerKind::kPipeWireDefaultCycle);
  // A session bus of its own: the session manager and the real-time module ask for one, and the
  // machine may have none (a CI runner as root has no session at all).
  const std::string bus = "unix:path=" + Path("bus");
  environment_["DBUS_SESSION_BUS_ADDRESS"] = bus;
  environment_["PIPEWIRE_RUNTIME_DIR"] = directory_.path().string();
  Spawn({"dbus-daemon", "--session", "--address=" + bus, "--nofork", "--nopidfile"}, "dbus.log");
  if (!Until([&] { return std::filesystem::exists(Path("bus")); })) {
    throw std::runtime_error("the private session bus did not come up:\n" + ReadText(Path("dbus.log")));
  }
  // Its log says, beside what it warns of, when a client was too slow for a cycle.
  Spawn({"pipewire"}, "pipewire.log", {{"PIPEWIRE_DEBUG", "2,pw.node:3"}});
  if (!Until([&] { return std::filesystem::exists(Path("pipewire-0")); })) {
    throw std::runtime_error("the private PipeWire did not come up:\n" + ReadText(Path("pipewire.log")));
  }
  Spawn({"wireplumber"}, "wireplumber.log");
  protocolServer_ = &Spawn({"pipewire-pulse"}, "pipewire-pulse.log");
}

bool PrivateSoundServer::Says(std::vector<std::string> argv, const std::string& text) const {
  ChildOptions query;
  query.argv = std::move(argv);
  query.environment = environment_;
  query.environment["PULSE_SERVER"] = address_;
  query.stdoutFile = Path("query.txt");
  Child client(query);
  return client.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kStartTimeout)) == 0 &&
         ReadText(Path("query.txt")).find(text) != std::string::npos;
}

void PrivateSoundServer::AwaitSink() {
  const bool answering = Until([&] {
    if (!protocolServer_->Running()) return false;
    if (!Says({"pactl", "info"}, std::string("Default Sink: ") + kSink + "\n")) return false;
    // pipewire-pulse names a default sink of its own choice before the session manager has set
    // one, and that one links streams to it.
    return kind_ == ServerKind::kPulseAudio ||
           Says({"pw-metadata", "-n", "default", "0", "default.audio.sink"}, std::string("\"") + kSink + "\"");
  });
  if (answering) return;
  std::string logs;
  for (const std::string& log : logs_) logs += log + ":\n" + ReadText(Path(log));
  throw std::runtime_error(std::string("the private ") + ServerName(kind_) + " did not come up:\n" + logs);
}

std::unique_ptr<Child> PrivateSoundServer::Record(const std::string& rawPath) const {
  ChildOptions options;
  // Shorter than a cycle of the graph, the recorder loses samples.
  const char* const latency = kind_ == ServerKind::kPipeWireDefaultCycle ? "--latency-msec=43" : "--latency-msec=10";
  const std::string device = std::string("--device=") + kSink + ".monitor";
  options.argv = {"parec", device, latency, "--raw", "--format=s16le", "--rate=48000", "--channels=1"};
  options.environment = environment_;
  options.environment["PULSE_SERVER"] = address_;
  options.stdoutFile = rawPath;
  options.stderrFile = Path("recorder.log");
  auto recorder = std::make_unique<Child>(options);
  Until([rawPath] { return std::filesystem::exists(rawPath) && std::filesystem::file_size(rawPath) > 0; });
  return recorder;
}

void PrivateSoundServer::Stall() const { kill(protocolServer_->pid(), SIGSTOP); }

void PrivateSoundServer::Continue() const { kill(protocolServer_->pid(), SIGCONT); }

void PrivateSoundServer::Restart() {
  protocolServer_->Stop(SIGKILL);
  if (kind_ == ServerKind::kPulseAudio) {
    StartPulseAudio();
  } else {
    protocolServer_ = &Spawn({"pipewire-pulse"}, "pipewire-pulse.log");
  }
  AwaitSink();
}

void PrivateSoundServer::Suspend(bool suspended) const {
  if (!Says({"pactl", "suspend-sink", kSink, suspended ? "1" : "0"}, "")) {
    throw std::runtime_error(std::string("the sink of the private ") + ServerName(kind_) +
                             " was not suspended or resumed");
  }
}

bool PrivateSoundServer::DroppedACycleWithin(double fromS, double toS) const {
  if (kind_ == ServerKind::kPulseAudio) return false;
  // The graph stamps its log by the raw monotonic clock, which the steady clock's slewing leaves
  // apart from it.
  timespec raw{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
  const double rawS = static_cast<double>(raw.tv_sec) + static_cast<double>(raw.tv_nsec) * 1e-9;
  const double rawLessSteady = rawS - std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  // Each line begins with its level and its moment in seconds: "[I][11413.392513] pw.node ...".
  std::istringstream log(ReadText(Path("pipewire.log")));
  for (std::string line; std::getline(log, line);) {
    if (line.size() < 4 || line.find("client too slow!") == std::string::npos) continue;
    const double atS = std::strtod(line.c_str() + 4, nullptr) - rawLessSteady;
    if (atS >= fromS && atS <= toS) return true;
  }
  return false;
}

}  // namespace speaker_test
