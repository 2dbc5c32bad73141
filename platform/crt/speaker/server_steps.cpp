/*
 * Works out how far a fresh start must lead the server's reading, from the sizes of its requests;
 * the lead stays 0 for a server that takes back.
 */
#include "platform/crt/speaker/server_steps.h"

#include <algorithm>
#include <utility>

namespace crt::speaker {

namespace {
// PipeWire's default cycle and its default longest one, at 48 kHz.
constexpr std::int64_t kDefaultStep = 1024;
constexpr std::int64_t kMostStep = 2048;
}  // namespace

ServerSteps::ServerSteps(bool takesBack) : takesBack_(takesBack), lead_(takesBack ? 0 : kDefaultStep) {}

void ServerSteps::Restart() { askedSinceRestart_ = false; }

void ServerSteps::Requested(std::int64_t samples) {
  const bool counts = std::exchange(askedSinceRestart_, true);
  if (takesBack_ || !counts) return;
  // Requests of 4800 and then 960 give 960.
  lead_ = std::min({samples, lastRequest_ > 0 ? lastRequest_ : samples, kMostStep});
  lastRequest_ = samples;
}

}  // namespace crt::speaker
