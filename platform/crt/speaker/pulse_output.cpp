#include "platform/crt/speaker/pulse_output.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/crt/speaker/audio_thread.h"
#include "platform/crt/speaker/server_drift.h"
#include "platform/crt/speaker/server_steps.h"

namespace crt::speaker {

namespace {

using std::chrono::milliseconds;

// What the server holds ahead of the speaker. The servers take a client's samples in on their
// main threads (PulseAudio's, pipewire-pulse's), which are not real-time ones: on a machine busy
// on every core 20 ms ran dry between two of their turns, and the tone had a hole, whatever the
// priority of this thread. A change of tone does not wait behind it, since it takes the place of
// what the server holds.
constexpr milliseconds kTargetBuffer{60};
// How much the server asks for at a time.
constexpr milliseconds kRequest{5};
// After this much silence the stream pauses, so that the server may let the sound device sleep.
constexpr milliseconds kIdleAfter{1000};
// A tone asked for while the thread was held up (connecting, or on a busy machine) sounds whole
// when it is at most this late; the part of an older one that is past hearing is left out.
constexpr milliseconds kMostLate{500};
// A stream just opened plays on a device that may still run, for a while, on the longer blocks
// that it had before (the server shortens them for the stream at its next turn), and whatever
// falls into the block under way is lost. So a tone asked for while the connection was made, or
// within kSettling after it, begins after a silence of kFirstLead, and sounds whole.
constexpr milliseconds kFirstLead{20};
constexpr milliseconds kSettling{100};
// After a pause the first change is placed this far after where the server plays, and a step of
// its reading further where it cannot take back what it read (see ServerSteps). Each later
// change is heard at its own moment as long as it reaches the server within this much of being
// asked for; one that comes later takes effect where the server has got to. The margin is what
// a busy machine may hold the thread and the server up by.
constexpr milliseconds kSlack{3};
// Between two tries to reach a server that did not answer or went away.
constexpr milliseconds kRetryAfter{500};

constexpr std::int64_t SamplesIn(milliseconds span) { return span.count() * kSampleRate / 1000; }
// How long the server takes to read so many samples.
constexpr std::chrono::microseconds TimeOf(std::int64_t samples) {
  return std::chrono::microseconds(samples * 1000000 / kSampleRate);
}
constexpr std::uint32_t BytesIn(milliseconds span) {
  return static_cast<std::uint32_t>(SamplesIn(span) * static_cast<std::int64_t>(sizeof(std::int16_t)));
}
constexpr std::uint32_t kServerDefault = static_cast<std::uint32_t>(-1);

pa_buffer_attr Buffer() {
  pa_buffer_attr buffer{};
  buffer.maxlength = kServerDefault;
  buffer.tlength = BytesIn(kTargetBuffer);
  // No waiting for a full buffer: the server plays what it has at once, and when it runs dry it
  // goes on in time, so that every sample written later still lands at its moment.
  buffer.prebuf = 0;
  buffer.minreq = BytesIn(kRequest);
  buffer.fragsize = kServerDefault;
  return buffer;
}

}  // namespace

PulseOutput::PulseOutput(std::string servers, std::unique_ptr<ToneOutput> fallback)
    : servers_(std::move(servers)), fallback_(std::move(fallback)) {}

void PulseOutput::StartLocked() {
  if (state_ != State::kIdle) return;
  const SampleClock clock(SampleClock::Clock::now());
  state_ = StartAudioThread([this, clock] { Stream(clock); }) ? State::kStarted : State::kUnavailable;
}

void PulseOutput::Prepare() {
  std::lock_guard lock(mutex_);
  StartLocked();
}

void PulseOutput::Play(std::uint16_t divisor) {
  std::lock_guard lock(mutex_);
  divisor_ = divisor;
  if (state_ == State::kIdle && divisor == 0) return;
  // Stamped first: starting the thread takes a while on a busy machine, and the tone began now.
  if (state_ != State::kUnavailable) changes_.Push(divisor);
  StartLocked();
  if (stream_ != nullptr) stream_->Wake();
  if (state_ != State::kStarted && fallback_) fallback_->Play(divisor);
}

void PulseOutput::Restore() noexcept {
  if (fallback_) fallback_->Restore();
}

void PulseOutput::Leave(State state) {
  std::lock_guard lock(mutex_);
  stream_ = nullptr;
  state_ = state;
  if (fallback_) fallback_->Play(divisor_);
}

void PulseOutput::Stream(SampleClock clock) {
  // Loading is ordinary work, done at the ordinary priority. The calls are this thread's, for as
  // long as it runs.
  const std::optional<PulseLibrary> pulse = LoadPulseLibrary();
  if (!pulse || servers_.empty()) {
    Leave(State::kUnavailable);
    return;
  }
  // Streaming must keep up with the sound card: from here on ahead of ordinary work where that is
  // allowed.
  RequestRealtime();
  for (;;) {
    const SampleClock::Clock::time_point tried = SampleClock::Clock::now();
    PlayThroughServer(*pulse, clock);
    Leave(State::kServerGone);
    // What was asked for meanwhile is past; the next change tries again, no sooner than
    // kRetryAfter after this try, so that a server that is not there costs nothing while the
    // program is quiet, and little while it plays. A server that stopped answering for long is
    // waited for the same way.
    changes_.Drop();
    changes_.Wait();
    std::this_thread::sleep_until(tried + kRetryAfter);
  }
}

void PulseOutput::PlayThroughServer(const PulseLibrary& pulse, SampleClock clock) {
  PulseStream stream(pulse);
  if (!stream.Open(servers_, Buffer())) return;
  {
    std::lock_guard lock(mutex_);
    stream_ = &stream;
    // Back from the fallback, which fell silent when the server came back.
    if (state_ == State::kServerGone && fallback_) fallback_->Play(0);
    state_ = State::kStarted;
  }
  ToneSchedule schedule(clock);
  Feed(stream, schedule);
}

void PulseOutput::Feed(PulseStream& stream, ToneSchedule& schedule) {
  const SampleClock::Clock::time_point settled = SampleClock::Clock::now() + kSettling;
  std::vector<std::int16_t> samples;
  const auto render = [&](std::int64_t from, std::size_t count) {
    samples.resize(count);
    schedule.Render(from, samples);
    return std::span<const std::int16_t>(samples);
  };
  std::int64_t position = 0;  // the sample after the last one written
  ServerDrift drift;
  SampleClock::Clock::time_point lastAsked;  // when the server last asked for samples, or a fresh start
  ServerSteps steps(stream.TakesBackWhatItRead());
  // How far after where the server reads a fresh start places the moment it is written at.
  const auto usualLead = [&] { return SamplesIn(kSlack) + steps.Lead(); };
  // What the server held ahead of its reading when it last said: at least the buffer asked for,
  // and more when it took more (PulseAudio does, once it has caught up after a stall of its own).
  std::int64_t heldAhead = 0;
  // The samples of a buffer from `lead` before the sample `first` on, for the point where the
  // server reads: from there on each change is heard at its moment.
  const auto freshStart = [&](std::int64_t first, std::int64_t lead) {
    const std::int64_t from = first - lead;
    position = from + SamplesIn(kTargetBuffer);
    lastAsked = SampleClock::Clock::now();
    steps.Restart();
    heldAhead = SamplesIn(kTargetBuffer);
    // Written now at the read point: the lag to measure, unless the server takes it in late.
    drift.Restart(schedule.SampleAt(SampleClock::Clock::now()) - from, SamplesIn(kTargetBuffer));
    return render(from, static_cast<std::size_t>(SamplesIn(kTargetBuffer)));
  };
  std::int64_t silentSamples = 0;
  bool paused = true;
  do {
    SampleClock::Clock::time_point now;
    const std::vector<ChangeQueue::Change> changes = changes_.Take(now);
    if (!changes.empty()) {
      schedule.Add(changes);
      const std::int64_t first = std::max(*schedule.NextChange(), schedule.SampleAt(now - kMostLate));
      if (paused) {
        // The stream plays again from the first change on, at once.
        const std::int64_t lead = now < settled ? std::max(SamplesIn(kFirstLead), usualLead()) : usualLead();
        if (!stream.Resume(freshStart(first, lead))) return;
        paused = false;
      } else if (first < position) {
        // The samples from the first change on went out before it was known: they go again,
        // each change at its own sample.
        if (!stream.Rewrite(render(first, static_cast<std::size_t>(position - first)), position - first)) return;
      }
      silentSamples = 0;
    }
    if (paused) continue;
    const std::optional<PulseStream::ReadPoint> read = stream.TakeReadPoint();
    // The server stopped for a while and reads where it left off: the samples written are not
    // heard at their moments.
    const bool drifted = read && drift.OutOfStep(schedule.SampleAt(read->at) - (position - read->ahead));
    if (read) heldAhead = std::max(SamplesIn(kTargetBuffer), read->ahead);
    // The server asks for samples every few milliseconds while it plays. When it asks again only
    // after longer than what it held ahead, it (or this thread) was held up so long that it ran dry
    // and read on past what it was given, as it goes on in time: a stall, which has cut what was
    // playing. The jitter of a busy machine keeps within the buffer, and what is written after
    // it still lands at its moment. The first request after a fresh start is not measured from
    // the start: the server begins to read on a cycle of its own, and on a graph of long cycles
    // (PipeWire's default, 21 ms) that request may come later than the buffer lasts. A stall
    // there shows as a drift.
    const std::size_t asked = stream.WritableSamples();
    const bool held =
        asked > 0 && steps.AskedSinceRestart() && SampleClock::Clock::now() - lastAsked > TimeOf(heldAhead);
    if (drifted || held) {
      // It plays on from where the server reads now, as a stream just resumed does, with no lag
      // that it may have had, and what the server was kept from is left out. A change that took
      // effect within the lead stays at its sample.
      const std::int64_t first =
          std::max(schedule.SampleAt(SampleClock::Clock::now()), schedule.LastChange() + SamplesIn(kSlack));
      if (!stream.Restart(freshStart(first, usualLead()))) return;
    } else if (asked > 0) {
      if (!stream.Append(render(position, asked))) return;
      position += static_cast<std::int64_t>(asked);
      lastAsked = SampleClock::Clock::now();
      steps.Requested(static_cast<std::int64_t>(asked));
      silentSamples = schedule.Silent() ? silentSamples + static_cast<std::int64_t>(asked) : 0;
      stream.AskReadPoint();
    }
    if (silentSamples >= SamplesIn(kIdleAfter)) {
      stream.Pause();
      paused = true;
    }
  } while (stream.Wait());
}

}  // namespace crt::speaker
