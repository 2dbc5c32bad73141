#pragma once
// The steps in which a sound server takes samples in: a period of its device, a cycle of its
// graph. A server that takes back what it has read when samples are written anew in their place
// (PulseAudio rewinds its sink) plays each change at its moment whatever its steps. One that
// cannot (pipewire-pulse hands what it reads on to PipeWire's graph) plays a change at its
// moment only when the change came before the step that holds that moment was taken, so a fresh
// start must lead its reading by a step more.
//
// The step is the smaller of the server's last two requests for samples, since one after a wait
// asks for more; the first request after a fresh start, which may be for part of a step, does not
// count.
#include <cstdint>

namespace crt::speaker {

class ServerSteps {
 public:
  // takesBack: whether the server takes back what it has read (see above).
  explicit ServerSteps(bool takesBack);

  // A fresh start has been written: the server's next request is the first after it.
  void Restart();
  // The server asked for this many samples.
  void Requested(std::int64_t samples);

  // What the server's steps add to the lead of a fresh start: none for a server that takes back
  // what it read; else the step, PipeWire's default cycle until one is known, and at most
  // PipeWire's default longest cycle.
  std::int64_t Lead() const { return lead_; }
  // Whether the server has asked for samples since the last fresh start.
  bool AskedSinceRestart() const { return askedSinceRestart_; }

 private:
  bool takesBack_;
  std::int64_t lead_;
  bool askedSinceRestart_ = false;
  std::int64_t lastRequest_ = 0;  // the last one that counted, 0 for none yet
};

}  // namespace crt::speaker
