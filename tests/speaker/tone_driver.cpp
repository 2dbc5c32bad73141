// Plays a sequence of tones through the speaker the way the program does: StartTone, then a
// pause; for a step of 0 Hz, StopTone and a pause. Each argument is a step, "HZ:MS". Without
// arguments it plays the sound test, StartTone(i * 220) and 50 ms for i from 1 to 5, then
// StopTone, and 200 ms of silence after it.
//
// It writes each call's moment and the moment it returned on standard output, in microseconds
// after it began: "start HZ US US", "stop 0 US US", and last "end 0 US US", one line each, so
// that a checker can compare a recording with the pauses as they really were, and see that no
// call waits.
//
// Its first line, "clock 0 US US", is the moment it began by the steady clock, in microseconds,
// so that a test can place the calls among its own moments; before the end it writes
// "realtime N 0 0", how many of its threads run under a real-time policy.
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/crt/speaker/speaker.h"
#include "platform/host/host_environment.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Step {
  int hz;
  int ms;
};

const std::vector<Step> kSoundTest = {{220, 50}, {440, 50}, {660, 50}, {880, 50}, {1100, 50}, {0, 200}};

Clock::time_point first;

long long MicrosecondsAfterFirst(Clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::microseconds>(when - first).count();
}

// Called when the call made at `called` has returned.
void Note(const char* event, int hz, Clock::time_point called) {
  std::printf("%s %d %lld %lld\n", event, hz, MicrosecondsAfterFirst(called), MicrosecondsAfterFirst(Clock::now()));
  std::fflush(stdout);
}

// How many of this process's threads the system schedules ahead of ordinary work.
int RealtimeThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const int policy = sched_getscheduler(std::stoi(task.path().filename().string()));
    if (policy == SCHED_FIFO || policy == SCHED_RR) ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Step> steps;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t colon = arg.find(':');
    if (colon == std::string::npos) {
      std::fprintf(stderr, "usage: %s [HZ:MS]...\n", argv[0]);
      return 2;
    }
    steps.push_back({std::stoi(arg.substr(0, colon)), std::stoi(arg.substr(colon + 1))});
  }
  if (steps.empty()) steps = kSoundTest;

  first = Clock::now();
  const long long clockUs = std::chrono::duration_cast<std::chrono::microseconds>(first.time_since_epoch()).count();
  std::printf("clock 0 %lld %lld\n", clockUs, clockUs);
  // As the program's start-up does, the speaker takes its setting and servers from the environment.
  crt::speaker::Configure(host::ReadHostEnvironment());
  // The program gets the speaker ready while it waits for the key that starts the sound test.
  crt::speaker::Prepare();
  for (const Step& step : steps) {
    const Clock::time_point called = Clock::now();
    if (step.hz != 0) {
      crt::speaker::StartTone(static_cast<std::uint16_t>(step.hz));
      Note("start", step.hz, called);
    } else {
      crt::speaker::StopTone();
      Note("stop", 0, called);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
  }
  std::printf("realtime %d 0 0\n", RealtimeThreads());
  Note("end", 0, Clock::now());
  return 0;
}
