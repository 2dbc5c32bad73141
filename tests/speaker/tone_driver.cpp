// Plays a sequence of tones through the speaker the way the program does: StartTone, then a
// pause; for a step of 0 Hz, StopTone and a pause. Each argument is a step, "HZ:MS". Without
// arguments it plays the sound test, StartTone(i * 220) and 50 ms for i from 1 to 5, then
// StopTone, and 200 ms of silence after it.
//
// It writes each call's moment on standard output, in microseconds after the first call:
// "start HZ US", "stop 0 US", and last "end 0 US", one line each, so that a checker can compare
// a recording with the pauses as they really were.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/crt/speaker/speaker.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Step {
  int hz;
  int ms;
};

const std::vector<Step> kSoundTest = {{220, 50}, {440, 50}, {660, 50}, {880, 50}, {1100, 50}, {0, 200}};

Clock::time_point first;

void Note(const char* event, int hz) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - first).count();
  std::printf("%s %d %lld\n", event, hz, static_cast<long long>(us));
  std::fflush(stdout);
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

  // The program gets the speaker ready while it waits for the key that starts the sound test.
  crt::speaker::Prepare();
  first = Clock::now();
  for (const Step& step : steps) {
    if (step.hz != 0) {
      Note("start", step.hz);
      crt::speaker::StartTone(static_cast<std::uint16_t>(step.hz));
    } else {
      Note("stop", 0);
      crt::speaker::StopTone();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
  }
  Note("end", 0);
  return 0;
}
