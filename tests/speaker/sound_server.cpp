#include "sound_server/sound_server.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace speaker_test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 10s;
constexpr auto kPollStep = 20ms;
constexpr const char* kSink = "rec";

// The sample format of the sink and the recording alike.
const std::vector<std::string> kFormat = {"--raw", "--format=s16le", "--rate=48000", "--channels=1"};

std::vector<std::string> With(std::vector<std::string> argv, const std::vector<std::string>& more) {
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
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

bool PrivateSoundServer::Installed() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    if (access((dirs.substr(at, end - at) + "/pulseaudio").c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

PrivateSoundServer::PrivateSoundServer() : directory_("kalvinor-sound-") {
  const std::string home = directory_.path();
  address_ = "unix:" + Path("native");
  {
    std::ofstream script(Path("server.pa"));
    script << "load-module module-null-sink sink_name=" << kSink << " rate=48000 channels=1\n"
           << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << Path("native") << "\n"
           << "set-default-sink " << kSink << "\n";
  }
  // As root the server only warns (it is meant for --system, which would be the machine's
  // server); its home and runtime directory are the temporary one, so nothing of the user's is
  // read or written.
  // Like a desktop's server, it asks for real-time priority for its sink's thread where this user
  // may have it: otherwise a busy machine wakes that thread late, it takes more samples at once
  // than a client with a buffer of a few milliseconds has written, and the recording shows holes
  // that a desktop would not have.
  ChildOptions server;
  server.argv = {"pulseaudio",        "-n",
                 "-F",                Path("server.pa"),
                 "--daemonize=no",    "--system=no",
                 "--exit-idle-time=-1", "--disallow-exit=yes",
                 "--use-pid-file=no", "--realtime=yes",
                 "--high-priority=yes", "--log-target=stderr"};
  server.environment = {{"HOME", home}, {"XDG_RUNTIME_DIR", home},
                        {"XDG_CONFIG_HOME", home}, {"PULSE_SERVER", std::nullopt}};
  server.stderrFile = Path("server.log");
  server_ = std::make_unique<Child>(server);

  const auto client = [this, &home](std::vector<std::string> argv) {
    ChildOptions options;
    options.argv = std::move(argv);
    options.environment = {{"PULSE_SERVER", address_}, {"HOME", home}};
    return options;
  };
  const bool answering = Until([&] {
    if (!server_->Running()) return false;
    Child info(client({"pactl", "info"}));
    return info.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kStartTimeout)) == 0;
  });
  if (!answering) {
    const std::string log = ReadText(Path("server.log"));
    server_->Stop(SIGKILL);
    throw std::runtime_error("the private sound server did not come up:\n" + log);
  }
}

PrivateSoundServer::~PrivateSoundServer() {
  server_->Stop(SIGTERM);
}

std::unique_ptr<Child> PrivateSoundServer::Record(const std::string& rawPath) const {
  ChildOptions options;
  options.argv = With({"parec", std::string("--device=") + kSink + ".monitor", "--latency-msec=10"}, kFormat);
  options.environment = {{"PULSE_SERVER", address_}, {"HOME", directory_.path().string()}};
  options.stdoutFile = rawPath;
  auto recorder = std::make_unique<Child>(options);
  Until([rawPath] { return std::filesystem::exists(rawPath) && std::filesystem::file_size(rawPath) > 0; });
  return recorder;
}

}  // namespace speaker_test
