#include "platform/crt/speaker/pulse_stream.h"

#include <string_view>
#include <utility>

#include "platform/crt/speaker/tone_generator.h"

namespace crt::speaker {

namespace {

constexpr std::int64_t kSampleBytes = sizeof(std::int16_t);
// A server answers a question about its read point at once; one that took longer was held up
// meanwhile.
constexpr std::chrono::milliseconds kLongestAnswer{10};

bool Failed(pa_context_state_t state) { return !PA_CONTEXT_IS_GOOD(state); }
bool Failed(pa_stream_state_t state) { return !PA_STREAM_IS_GOOD(state); }

}  // namespace

PulseStream::PulseStream(const PulseLibrary& pulse) : pulse_(pulse) {}

PulseStream::~PulseStream() {
  if (stream_ != nullptr) {
    pulse_.streamDisconnect(stream_);
    pulse_.streamUnref(stream_);
  }
  if (context_ != nullptr) {
    pulse_.contextDisconnect(context_);
    pulse_.contextUnref(context_);
  }
  if (mainloop_ != nullptr) pulse_.mainloopFree(mainloop_);
}

bool PulseStream::Open(const std::string& servers, const pa_buffer_attr& buffer) {
  mainloop_ = pulse_.mainloopNew();
  if (mainloop_ == nullptr) return false;
  context_ = pulse_.contextNew(pulse_.mainloopGetApi(mainloop_), "kalvinor");
  // The servers are named, and never started: a server of the library's own could write on the
  // terminal.
  if (context_ == nullptr || pulse_.contextConnect(context_, servers.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return false;
  }
  while (pulse_.contextGetState(context_) != PA_CONTEXT_READY) {
    if (Failed(pulse_.contextGetState(context_)) || pulse_.mainloopIterate(mainloop_, 1, nullptr) < 0) return false;
  }
  // What the server is: a request of its own, answered before the stream is opened.
  pa_operation* const described = pulse_.contextGetServerInfo(context_, &PulseStream::Described, this);
  if (described == nullptr) return false;
  pulse_.operationUnref(described);
  while (!described_) {
    if (Failed(pulse_.contextGetState(context_)) || pulse_.mainloopIterate(mainloop_, 1, nullptr) < 0) return false;
  }
  const pa_sample_spec format{PA_SAMPLE_S16LE, kSampleRate, 1};
  stream_ = pulse_.streamNew(context_, "speaker", &format, nullptr);
  // The server sets its device's latency from the buffer asked for, as the simple API has it.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
  if (stream_ == nullptr || pulse_.streamConnectPlayback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
    return false;
  }
  while (pulse_.streamGetState(stream_) != PA_STREAM_READY) {
    if (!Alive() || pulse_.mainloopIterate(mainloop_, 1, nullptr) < 0) return false;
  }
  return true;
}

bool PulseStream::Alive() const {
  return !Failed(pulse_.contextGetState(context_)) && !Failed(pulse_.streamGetState(stream_));
}

void PulseStream::Described(pa_context* /*context*/, const pa_server_info* info, void* self) {
  auto* const stream = static_cast<PulseStream*>(self);
  stream->described_ = true;
  // pipewire-pulse names itself "PulseAudio (on PipeWire 0.3.65)".
  stream->takesBack_ = info == nullptr || info->server_name == nullptr ||
                       std::string_view(info->server_name).find("PipeWire") == std::string_view::npos;
}

bool PulseStream::Wait() { return pulse_.mainloopIterate(mainloop_, 1, nullptr) >= 0 && Alive(); }

void PulseStream::Wake() { pulse_.mainloopWakeup(mainloop_); }

std::size_t PulseStream::WritableSamples() const {
  const std::size_t bytes = pulse_.streamWritableSize(stream_);
  return bytes == static_cast<std::size_t>(-1) ? 0 : bytes / kSampleBytes;
}

bool PulseStream::Write(std::span<const std::int16_t> samples, std::int64_t offsetBytes, pa_seek_mode_t seek) {
  // The library copies the samples before it returns.
  return pulse_.streamWrite(stream_, samples.data(), samples.size_bytes(), nullptr, offsetBytes, seek) == 0;
}

bool PulseStream::Append(std::span<const std::int16_t> samples) { return Write(samples, 0, PA_SEEK_RELATIVE); }

bool PulseStream::Rewrite(std::span<const std::int16_t> samples, std::int64_t back) {
  return Write(samples, -back * kSampleBytes, PA_SEEK_RELATIVE);
}

bool PulseStream::Resume(std::span<const std::int16_t> samples) {
  Cork(false);
  return Restart(samples);
}

bool PulseStream::Restart(std::span<const std::int16_t> samples) {
  answered_ = false;
  return Write(samples, 0, PA_SEEK_RELATIVE_ON_READ);
}

void PulseStream::Pause() {
  answered_ = false;
  Cork(true);
}

void PulseStream::AskReadPoint() {
  if (asked_) return;
  if (pa_operation* const operation = pulse_.streamUpdateTimingInfo(stream_, &PulseStream::Answered, this)) {
    pulse_.operationUnref(operation);
    asked_ = true;
    askedAt_ = std::chrono::steady_clock::now();
  }
}

void PulseStream::Answered(pa_stream* /*stream*/, int success, void* self) {
  auto* const stream = static_cast<PulseStream*>(self);
  stream->asked_ = false;
  stream->answered_ = success != 0;
}

std::optional<PulseStream::ReadPoint> PulseStream::TakeReadPoint() {
  if (!std::exchange(answered_, false)) return std::nullopt;
  const pa_timing_info* const timing = pulse_.streamGetTimingInfo(stream_);
  if (timing == nullptr || timing->write_index_corrupt != 0 || timing->read_index_corrupt != 0) return std::nullopt;
  // The write index counts every write made since, the read index is the server's at the moment
  // that it stamped on its answer, by the system clock; that moment is taken over to the steady
  // clock, so that an answer that this thread reads late still says where the server was.
  using std::chrono::microseconds;
  using std::chrono::seconds;
  const std::chrono::system_clock::time_point stamped(seconds(timing->timestamp.tv_sec) +
                                                      microseconds(timing->timestamp.tv_usec));
  const auto age =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::system_clock::now() - stamped);
  const std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now() - age;
  if (at - askedAt_ > kLongestAnswer) return std::nullopt;
  return ReadPoint{(timing->write_index - timing->read_index) / kSampleBytes, at};
}

void PulseStream::Cork(bool corked) {
  // Nothing waits for the answer; an operation not taken is one the server refused.
  if (pa_operation* const operation = pulse_.streamCork(stream_, corked ? 1 : 0, nullptr, nullptr)) {
    pulse_.operationUnref(operation);
  }
}

}  // namespace crt::speaker
