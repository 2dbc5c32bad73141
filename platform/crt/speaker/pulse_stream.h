#pragma once
// One playback stream on a sound server, driven by the thread that opens it: PulseAudio's
// asynchronous API on a main loop of that thread's own, so that no call waits for the server,
// and samples already sent can be written anew where the server has not played them yet.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/crt/speaker/pulse_library.h"

namespace crt::speaker {

class PulseStream {
 public:
  explicit PulseStream(const PulseLibrary& pulse);
  ~PulseStream();
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  // Connects to the first of the servers that answers and opens a corked stream of 16-bit
  // samples at kSampleRate. False when none answers or the stream is refused.
  bool Open(const std::string& servers, const pa_buffer_attr& buffer);
  // Until something happens: the server asks for samples, answers, goes away, or Wake is
  // called. False once the server has gone.
  bool Wait();
  // Makes a Wait return; from any thread, once Open has succeeded.
  void Wake();

  // Whether the server takes back what it has read of the stream when samples are written anew
  // in their place, as PulseAudio does by rewinding its sink. pipewire-pulse hands what it reads
  // on to its graph, which cannot give it back. Known once Open has succeeded.
  bool TakesBackWhatItRead() const { return takesBack_; }

  // How many samples the server asks for.
  std::size_t WritableSamples() const;
  // Writes samples after those written so far.
  bool Append(std::span<const std::int16_t> samples);
  // Writes samples in place of the last `back` samples written, the server keeping its own
  // where it has played them already.
  bool Rewrite(std::span<const std::int16_t> samples, std::int64_t back);
  // Starts playing again with these samples, at once, in place of whatever it still holds.
  bool Resume(std::span<const std::int16_t> samples);
  // Plays these samples from the point where the server reads, in place of whatever it still
  // holds, as a stream just resumed does.
  bool Restart(std::span<const std::int16_t> samples);
  // Stops playing, keeping the connection, so that the server may let the device sleep.
  void Pause();

  // Where the server reads: how many of the samples written lie beyond the one that it takes next
  // (fewer than none after it ran dry and went on in time), and the moment that held.
  struct ReadPoint {
    std::int64_t ahead;
    std::chrono::steady_clock::time_point at;
  };
  // Asks the server where it reads, unless an answer is on its way; it comes with a later Wait.
  void AskReadPoint();
  // The answer, once; nullopt while none has come, when a pause or a restart made it stale, and
  // when it was long on its way: a server that was held up meanwhile may answer before it has
  // caught up, from where it stopped.
  std::optional<ReadPoint> TakeReadPoint();

 private:
  bool Write(std::span<const std::int16_t> samples, std::int64_t offsetBytes, pa_seek_mode_t seek);
  void Cork(bool corked);
  bool Alive() const;
  static void Answered(pa_stream* stream, int success, void* self);
  static void Described(pa_context* context, const pa_server_info* info, void* self);

  const PulseLibrary& pulse_;
  pa_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool asked_ = false;  // a question about the read point is on its way
  std::chrono::steady_clock::time_point askedAt_;
  bool answered_ = false;   // its answer has come and is not taken yet
  bool described_ = false;  // the server has said what it is
  bool takesBack_ = true;
};

}  // namespace crt::speaker
