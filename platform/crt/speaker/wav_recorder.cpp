#include "platform/crt/speaker/wav_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>

#include "platform/crt/speaker/audio_thread.h"
#include "platform/crt/speaker/tone_generator.h"
#include "platform/crt/speaker/wav_format.h"

namespace crt::speaker {

namespace {

static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");

// How often the file catches up with the clock while nothing changes.
constexpr auto kCatchUpPeriod = std::chrono::milliseconds(20);
constexpr std::size_t kChunkSamples = 4096;
constexpr std::uint32_t kDataLimit = kWavMaxDataBytes & ~std::uint32_t{1};  // whole samples

bool WriteAll(int fd, const void* data, std::size_t size, off_t at) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, bytes, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

// The file's samples and the header that counts them.
class WavFile {
 public:
  explicit WavFile(int fd) : fd_(fd) {}
  ~WavFile() { close(fd_); }
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  bool WriteHeader() {
    const auto header = WavHeader(data_bytes_);
    return WriteAll(fd_, header.data(), header.size(), 0);
  }

  // Renders count samples from the generator onto the end of the file. False once the file
  // cannot take more (a write error, or the format's 4 GiB limit).
  bool Append(ToneGenerator& generator, std::int64_t count) {
    std::array<std::int16_t, kChunkSamples> chunk;
    while (count > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, kChunkSamples));
      const std::uint32_t bytes = static_cast<std::uint32_t>(n * sizeof(std::int16_t));
      if (bytes > kDataLimit - data_bytes_) return false;
      generator.Render(std::span(chunk.data(), n));
      if (!WriteAll(fd_, chunk.data(), bytes, static_cast<off_t>(kWavHeaderSize + data_bytes_))) {
        return false;
      }
      data_bytes_ += bytes;
      count -= static_cast<std::int64_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  std::uint32_t data_bytes_ = 0;
};

}  // namespace

void WavRecorder::Play(std::uint16_t divisor) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  if (!started_) {
    if (divisor == 0) return;  // nothing to record before the first tone
    start_ = now;
    if (!StartAudioThread([this] { Record(); })) return;
    started_ = true;
  }
  pending_.push_back({now, divisor});
  if (divisor == 0) {
    write_now_ = true;
    wake_.notify_one();
  }
}

std::int64_t WavRecorder::SampleAt(Clock::time_point when) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(when - start_);
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  // Seconds and the rest apart, so that the product cannot overflow in a long run.
  const std::int64_t seconds = elapsed.count() / kNanosPerSecond;
  const std::int64_t rest = elapsed.count() % kNanosPerSecond;
  return seconds * kSampleRate + rest * kSampleRate / kNanosPerSecond;
}

void WavRecorder::Record() {
  const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  WavFile file(fd);
  if (!file.WriteHeader()) return;

  ToneGenerator generator;
  std::int64_t written = 0;
  // Renders the wave as it stands up to the sample; false once the file takes no more.
  const auto catch_up = [&](std::int64_t to) {
    const bool appended = file.Append(generator, to - written);
    written = to;
    return appended;
  };
  std::vector<Change> changes;
  for (bool appending = true; appending;) {
    Clock::time_point now;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, kCatchUpPeriod, [this] { return write_now_; });
      write_now_ = false;
      changes.swap(pending_);
      now = Clock::now();  // after every change taken: none lies beyond it
    }
    const std::int64_t target = SampleAt(now);
    for (const Change& change : changes) {
      appending = appending && catch_up(std::clamp(SampleAt(change.when), written, target));
      if (change.divisor != 0) {
        generator.Start(change.divisor);
      } else {
        generator.Stop();
      }
    }
    changes.clear();
    appending = appending && catch_up(target);
    // What the file holds is counted in its header, also when it takes no more.
    if (!file.WriteHeader()) return;
  }
}

}  // namespace crt::speaker
