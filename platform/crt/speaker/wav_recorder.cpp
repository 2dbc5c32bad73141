#include "platform/crt/speaker/wav_recorder.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crt/speaker/audio_thread.h"
#include "platform/crt/speaker/wav_format.h"
#include "platform/host/unique_fd.h"
#include "platform/host/write_all.h"

namespace crt::speaker {

namespace {

static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");

// How often the file catches up with the clock while nothing changes.
constexpr auto kCatchUpPeriod = std::chrono::milliseconds(20);
constexpr std::size_t kChunkSamples = 4096;
constexpr std::uint32_t kDataLimit = kWavMaxDataBytes & ~std::uint32_t{1};  // whole samples

std::string_view BytesOf(const void* data, std::size_t size) { return {static_cast<const char*>(data), size}; }

// The file's samples and the header that counts them.
class WavFile {
 public:
  explicit WavFile(host::UniqueFd fd) : fd_(std::move(fd)) {}

  bool WriteHeader() {
    const auto header = WavHeader(dataBytes_);
    return host::WriteAllAt(fd_.get(), BytesOf(header.data(), header.size()), 0);
  }

  // Renders count samples of the schedule from sample `from` onto the end of the file. False once
  // the file cannot take more (a write error, or the format's 4 GiB limit).
  bool Append(ToneSchedule& schedule, std::int64_t from, std::int64_t count) {
    std::array<std::int16_t, kChunkSamples> chunk;
    while (count > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, kChunkSamples));
      const std::uint32_t bytes = static_cast<std::uint32_t>(n * sizeof(std::int16_t));
      if (bytes > kDataLimit - dataBytes_) return false;
      schedule.Render(from, std::span(chunk.data(), n));
      from += static_cast<std::int64_t>(n);
      if (!host::WriteAllAt(fd_.get(), BytesOf(chunk.data(), bytes), static_cast<off_t>(kWavHeaderSize + dataBytes_))) {
        return false;
      }
      dataBytes_ += bytes;
      count -= static_cast<std::int64_t>(n);
    }
    return true;
  }

 private:
  host::UniqueFd fd_;
  std::uint32_t dataBytes_ = 0;
};

}  // namespace

void WavRecorder::Prepare() {
  std::lock_guard lock(mutex_);
  StartLocked();
}

void WavRecorder::Play(std::uint16_t divisor) {
  std::lock_guard lock(mutex_);
  if (!toned_ && divisor == 0) return;  // nothing to record before the first tone
  toned_ = true;
  changes_.Push(divisor);
  StartLocked();
}

void WavRecorder::StartLocked() {
  if (!started_) started_ = StartAudioThread([this] { Record(); });
}

void WavRecorder::Record() {
  changes_.Wait();
  SampleClock::Clock::time_point now;
  std::vector<ChangeQueue::Change> first = changes_.Take(now);
  const SampleClock clock(first.front().when);  // the first tone is sample 0
  host::UniqueFd fd(open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return;
  WavFile file(std::move(fd));
  if (!file.WriteHeader()) return;

  ToneSchedule schedule(clock);
  schedule.Add(first);
  std::int64_t written = 0;
  for (bool appending = true; appending;) {
    changes_.WaitFor(kCatchUpPeriod);
    schedule.Add(changes_.Take(now));
    appending = file.Append(schedule, written, schedule.SampleAt(now) - written);
    written = schedule.SampleAt(now);
    // What the file holds is counted in its header, also when it takes no more.
    if (!file.WriteHeader()) return;
  }
}

}  // namespace crt::speaker
