// The speaker as the sound test drives it, heard through each of its outputs: a WAV recording,
// a sound server of the test's own, and nothing at all.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sound_server/sound_server.h"
#include "tests/speaker/bare_client.h"
#include "tests/speaker/child_process.h"
#include "tests/speaker/tone_analysis.h"
#include "tests/speaker/tone_log.h"
#include "tests/speaker/wav_reader.h"
#include "tests/support/temp_dir.h"

namespace speaker_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Environment = std::map<std::string, std::optional<std::string>>;

constexpr std::int16_t kThreshold = 1000;
constexpr auto kRunTimeout = 10s;
// What a speaker call may take at most: it hands its work to a thread of its own and never waits
// for a device, a server or a library.
constexpr double kMostCallTime = 0.005;
// What a tone or a silence through the sound server may differ from its pause by: a change
// takes the place of the samples sent ahead from its own moment on.
constexpr double kMostLengthError = 0.003;
// What the frequency of a tone through the sound server may differ from the timer's by, relative.
constexpr double kMostFrequencyError = 0.001;

using test_support::TempDir;

// How the directory begins in which a run of the driver leaves its output, errors and recording.
constexpr std::string_view kScratchPrefix = "kalvinor-speaker-";

// The driver's settings on top of the test's environment: no speaker setting of the caller's.
Environment DriverEnvironment(Environment changes) {
  changes.try_emplace("KALVINOR_SPEAKER", std::nullopt);
  return changes;
}

struct DriverRun {
  std::optional<int> exitCode;
  std::string errors;  // what it wrote on standard error
  ToneLog log;
};

DriverRun RunDriver(const TempDir& dir, Environment environment, std::vector<std::string> steps = {}) {
  ChildOptions options;
  options.argv = {TONE_DRIVER_PATH};
  options.argv.insert(options.argv.end(), steps.begin(), steps.end());
  options.environment = DriverEnvironment(std::move(environment));
  options.stdoutFile = dir.Path("driver.out");
  options.stderrFile = dir.Path("driver.err");
  Child driver(options);
  DriverRun run;
  run.exitCode = driver.Wait(kRunTimeout);
  run.errors = ReadText(dir.Path("driver.err"));
  if (auto log = ParseToneLog(SplitLines(ReadText(dir.Path("driver.out"))))) run.log = *log;
  return run;
}

std::vector<std::int16_t> ReadRaw(const std::string& path) {
  const std::string bytes = ReadText(path);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Each half-period inside each tone is the exact one rounded down or up: the file holds the
// timer's frequency to the sample.
void ExpectSampleExact(const std::vector<Segment>& segments, const std::vector<int>& hz) {
  std::size_t tone = 0;
  for (const Segment& s : segments) {
    if (!s.sounding || tone >= hz.size()) continue;
    const double half = kRate / TimerFrequency(hz[tone]) / 2;
    EXPECT_EQ(s.shortestHalfPeriod, static_cast<int>(std::floor(half))) << hz[tone] << " Hz";
    EXPECT_EQ(s.longestHalfPeriod, static_cast<int>(std::ceil(half))) << hz[tone] << " Hz";
    ++tone;
  }
  EXPECT_EQ(tone, hz.size()) << Describe(segments);
}

TEST(WavRecording, HoldsTheFiveTonesExactlyAndStaysValidWhenTheProgramIsKilled) {
  TempDir dir(kScratchPrefix);
  const std::string wav = dir.Path("tones.wav");
  ChildOptions options;
  options.argv = {TONE_DRIVER_PATH};
  options.environment = DriverEnvironment({{"KALVINOR_SPEAKER", "wav:" + wav}});
  options.pipeStdout = true;
  options.stderrFile = dir.Path("driver.err");
  Child driver(options);
  const auto lines = ReadLinesUntil(driver.stdout_fd(), "stop", kRunTimeout);
  ASSERT_TRUE(lines) << "the driver did not get to StopTone";
  const auto stopped = Clock::now();
  // Killed 150 ms after StopTone, in the middle of the silence: no end hook runs.
  std::this_thread::sleep_for(150ms);
  driver.Stop(SIGKILL);
  const double afterStopS = std::chrono::duration<double>(Clock::now() - stopped).count();

  const std::optional<ToneLog> log = ParseToneLog(*lines);
  ASSERT_TRUE(log);
  std::string error;
  const auto samples = ReadWav(wav, error);
  ASSERT_TRUE(samples) << error;
  const std::vector<Segment> segments = Segments(*samples, kThreshold);
  ToneSequence expected = FiveTones(log->ToneLengths());
  expected.frequencyTolerance = 0.001;
  expected.lengthToleranceS = 0.003;  // where a tone changes, the wave itself is ambiguous
  expected.trailingSilenceS = 0.100;
  EXPECT_EQ(CheckTones(segments, expected), "");
  ExpectSampleExact(segments, {220, 440, 660, 880, 1100});
  // It grew with the clock up to its last catch-up before the kill.
  const double recordedS = static_cast<double>(samples->size()) / kRate;
  EXPECT_NEAR(recordedS, *log->StopAt() + afterStopS, 0.030);
  EXPECT_EQ(ReadText(dir.Path("driver.err")), "");
}

TEST(WavRecording, IgnoresTonesOf18HzAndBelow) {
  TempDir dir(kScratchPrefix);
  const std::string wav = dir.Path("tones.wav");
  const DriverRun run =
      RunDriver(dir, {{"KALVINOR_SPEAKER", "wav:" + wav}}, {"18:30", "440:50", "18:50", "0:50", "5:60"});
  ASSERT_EQ(run.exitCode, 0);
  std::string error;
  const auto samples = ReadWav(wav, error);
  ASSERT_TRUE(samples) << error;
  // The recording begins with the first tone that sounds, which the 18 Hz after it leaves on.
  ToneSequence expected;
  expected.frequenciesHz = {TimerFrequency(440)};
  expected.lengthsS = {0.100};
  expected.trailingSilenceS = 0.080;
  EXPECT_EQ(CheckTones(Segments(*samples, kThreshold), expected), "");
}

// Where nothing can sound, no call waits, and nothing is left on
// standard error, which is the user's terminal.
TEST(SilentSpeaker, NeverDelaysTheProgramNorWritesAnything) {
  TempDir dir(kScratchPrefix);
  struct Case {
    const char* name;
    Environment environment;
  };
  const Case cases[] = {
      {"off", {{"KALVINOR_SPEAKER", "off"}}},
      {"a setting not understood", {{"KALVINOR_SPEAKER", "loud"}}},
      {"no server at the named socket", {{"PULSE_SERVER", "unix:" + dir.Path("none/native")}}},
      {"a server list of 10,000 characters", {{"PULSE_SERVER", "unix:/" + std::string(10'000, 'a')}}},
      {"blanks for a server list", {{"PULSE_SERVER", " \t "}}},
      {"no server anywhere",
       {{"PULSE_SERVER", std::nullopt}, {"PULSE_RUNTIME_PATH", std::nullopt}, {"XDG_RUNTIME_DIR", dir.Path("")}}},
      {"a WAV file that cannot be made", {{"KALVINOR_SPEAKER", "wav:" + dir.Path("none/tones.wav")}}},
      {"the console's speaker without a console", {{"KALVINOR_SPEAKER", "console"}}},
  };
  for (const Case& c : cases) {
    const DriverRun run = RunDriver(dir, c.environment);
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(run.errors, "") << c.name;
    ASSERT_EQ(run.log.ToneLengths().size(), 5u) << c.name;
    // Measured on each call itself, so that a busy machine's late wake-ups from the pauses
    // between them do not count.
    for (const ToneLog::Event& call : run.log.calls) {
      EXPECT_LT(call.returnedS - call.atS, kMostCallTime) << c.name << ": a call waited";
    }
  }
}

// The servers that desktops run, each a private one, and how the driver gets its priority: as
// the user running the tests has it (root: real time for the asking), or with the request refused
// (no real-time limit, no capability to raise it) on a machine busy on every core.
struct ServerCase {
  ServerKind kind;
  bool realtimeRefused = false;
};

std::string CaseName(const testing::TestParamInfo<ServerCase>& info) {
  return std::string(ServerName(info.param.kind)) + (info.param.realtimeRefused ? "WithoutRealtimeUnderLoad" : "");
}

// The case by its name in the test's own name too, not by its bytes, which hold padding.
void PrintTo(const ServerCase& server, std::ostream* out) {
  *out << ServerName(server.kind) << (server.realtimeRefused ? " without real-time priority, under load" : "");
}

// Every core spinning at ordinary priority, as long as it lives: one spinner for each core that
// the test may run on (under taskset, two of the machine's many), as a desktop busy on every core.
class BusyMachine {
 public:
  BusyMachine() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    for (int i = 0; i < std::max(1, cores); ++i) {
      spinners_.emplace_back([this] {
        while (!done_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~BusyMachine() {
    done_.store(true);
    for (std::thread& spinner : spinners_) spinner.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::vector<std::thread> spinners_;
};

// The driver's command line: its steps, and in front what refuses it real-time priority.
std::vector<std::string> DriverCommand(const ServerCase& server, const std::vector<std::string>& steps) {
  std::vector<std::string> argv;
  if (server.realtimeRefused) {
    argv = {"prlimit", "--rtprio=0:0"};
    // Root may raise its priority whatever its limit, by a capability that a process may drop
    // from its bounding set for the programs that it starts.
    if (geteuid() == 0) argv.insert(argv.end(), {"setpriv", "--inh-caps=-sys_nice", "--bounding-set=-sys_nice"});
  }
  argv.push_back(TONE_DRIVER_PATH);
  argv.insert(argv.end(), steps.begin(), steps.end());
  return argv;
}

// A measurement that the server spoiled by dropping a cycle while it sounded is made again, up to
// this many times in all: what the recording shows then is the server's hole, not the speaker's.
constexpr int kMostMeasurements = 3;
// How long after its call a tone may still sound through the server: the lead of a stream begun
// anew, and the buffer that the server holds.
constexpr double kHeardWithinS = 0.150;

// Makes the measurement until the server has not spoiled it, or kMostMeasurements times.
template <typename Result, typename Measurement>
void MeasureUnspoiled(Result& result, const Measurement& measure) {
  for (int made = 1; made <= kMostMeasurements; ++made) {
    result = Result{};
    measure(result);
    if (testing::Test::HasFatalFailure() || !result.spoiled) return;
    std::cerr << "The sound server dropped a cycle of its own while the speaker sounded (measurement " << made << ")\n";
  }
}

// Whether the server dropped a cycle while the calls from `first` to `last` of the log sounded.
bool DroppedWhileSounding(const PrivateSoundServer& server, const ToneLog& log, std::size_t first, std::size_t last) {
  if (!log.clockS || last >= log.calls.size()) return false;
  return server.DroppedACycleWithin(*log.clockS + log.calls[first].atS,
                                    *log.clockS + log.calls[last].atS + kHeardWithinS);
}

// A run of the driver through a sound server of the test's own, and what the server played.
struct ServerRun {
  DriverRun driver;
  std::vector<Segment> segments;
  bool spoiled = false;  // the server dropped a cycle while the driver's tones sounded
};

ServerRun RunThroughServerOnce(const ServerCase& serverCase, const std::vector<std::string>& steps) {
  TempDir dir(kScratchPrefix);
  PrivateSoundServer server(serverCase.kind);
  const std::string raw = dir.Path("monitor.raw");
  std::unique_ptr<Child> recorder = server.Record(raw);
  ServerRun run;
  {
    const std::optional<BusyMachine> busy =
        serverCase.realtimeRefused ? std::make_optional<BusyMachine>() : std::nullopt;
    ChildOptions options;
    options.argv = DriverCommand(serverCase, steps);
    options.environment = DriverEnvironment({{"PULSE_SERVER", server.address()}});
    options.stdoutFile = dir.Path("driver.out");
    options.stderrFile = dir.Path("driver.err");
    Child driver(options);
    run.driver.exitCode = driver.Wait(kRunTimeout);
  }
  run.driver.errors = ReadText(dir.Path("driver.err"));
  if (auto log = ParseToneLog(SplitLines(ReadText(dir.Path("driver.out"))))) run.driver.log = *log;
  // The last of the silence reaches the monitor, also from a stream that began as late as the
  // speaker lets a tone be (the connection made on a busy machine) and plays on from there.
  std::this_thread::sleep_for(500ms);
  recorder->Stop(SIGINT);
  run.segments = Segments(ReadRaw(raw), kThreshold);
  const ToneLog& log = run.driver.log;
  run.spoiled = !log.calls.empty() && DroppedWhileSounding(server, log, 0, log.calls.size() - 1);
  return run;
}

ServerRun RunThroughServer(const ServerCase& serverCase, const std::vector<std::string>& steps = {}) {
  ServerRun run;
  MeasureUnspoiled(run, [&](ServerRun& made) { made = RunThroughServerOnce(serverCase, steps); });
  return run;
}

class SoundServer : public testing::TestWithParam<ServerCase> {
 protected:
  void SetUp() override {
    if (!PrivateSoundServer::Installed(GetParam().kind)) {
      GTEST_SKIP() << "the programs of a private " << ServerName(GetParam().kind) << " are not installed";
    }
  }
};

// The driver ran with the priority that the case gives it: its audio thread in real time, or
// none of its threads.
void ExpectPriority(const ServerCase& server, const ToneLog& log) {
  ASSERT_TRUE(log.realtimeThreads) << "the driver did not get to its end";
  if (server.realtimeRefused) {
    EXPECT_EQ(*log.realtimeThreads, 0);
  } else if (geteuid() == 0) {
    EXPECT_EQ(*log.realtimeThreads, 1) << "the audio thread alone";
  }
}

TEST_P(SoundServer, PlaysTheFiveTonesDistinctWithNoHoleAndSilenceAfter) {
  const ServerRun run = RunThroughServer(GetParam());
  ASSERT_EQ(run.driver.exitCode, 0);
  EXPECT_EQ(run.driver.errors, "");
  ExpectPriority(GetParam(), run.driver.log);
  ToneSequence expected = FiveTones(run.driver.log.ToneLengths());
  expected.frequencyTolerance = kMostFrequencyError;
  expected.lengthToleranceS = kMostLengthError;
  expected.trailingSilenceS = 0.150;
  EXPECT_EQ(CheckTones(run.segments, expected), "");
}

// The stream runs on through a short silence and pauses in a long one; either way the next tone
// comes at its frequency and lasts its pause, and so does the short silence.
TEST_P(SoundServer, KeepsTheLengthsOfTonesAndSilencesAsTheStreamRunsAndPauses) {
  const ServerRun run =
      RunThroughServer(GetParam(), {"440:100", "660:100", "0:300", "880:100", "0:1500", "440:100", "0:200"});
  ASSERT_EQ(run.driver.exitCode, 0);
  const ToneLog& log = run.driver.log;
  ASSERT_EQ(log.calls.size(), 7u);
  std::vector<const Segment*> tones;
  for (const Segment& s : run.segments) {
    if (s.sounding) tones.push_back(&s);
  }
  const std::vector<int> hz = {440, 660, 880, 440};
  ASSERT_EQ(tones.size(), hz.size()) << Describe(run.segments);
  const std::vector<double> lengths = log.ToneLengths();
  for (std::size_t i = 0; i < hz.size(); ++i) {
    EXPECT_NEAR(tones[i]->frequencyHz, TimerFrequency(hz[i]), kMostFrequencyError * hz[i]) << "tone " << i;
    EXPECT_NEAR(static_cast<double>(tones[i]->length) / kRate, lengths[i], kMostLengthError) << "tone " << i;
    EXPECT_LE(tones[i]->peak, crt::speaker::kAmplitude) << "tone " << i << ": a stretch summed with itself";
  }
  const double silenceS = static_cast<double>(tones[2]->start - tones[1]->start - tones[1]->length) / kRate;
  EXPECT_NEAR(silenceS, log.calls[3].atS - log.calls[2].atS, kMostLengthError) << Describe(run.segments);
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServer,
                         testing::Values(ServerCase{ServerKind::kPulseAudio}, ServerCase{ServerKind::kPipeWire},
                                         ServerCase{ServerKind::kPulseAudio, true},
                                         ServerCase{ServerKind::kPipeWire, true},
                                         ServerCase{ServerKind::kPipeWireDefaultCycle},
                                         ServerCase{ServerKind::kPipeWireDefaultCycle, true}),
                         CaseName);

class ServerTrouble : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    if (!PrivateSoundServer::Installed(GetParam())) {
      GTEST_SKIP() << "the programs of a private " << ServerName(GetParam()) << " are not installed";
    }
  }
};

// A server that goes away in the middle of a tone leaves the program as fast as before, and
// silent on its terminal.
TEST_P(ServerTrouble, GoingAwayMidToneDelaysNoCallAndWritesNothing) {
  TempDir dir(kScratchPrefix);
  PrivateSoundServer server(GetParam());
  ChildOptions options;
  options.argv = {TONE_DRIVER_PATH, "440:300", "660:300", "880:300", "0:100"};
  options.environment = DriverEnvironment({{"PULSE_SERVER", server.address()}});
  options.pipeStdout = true;
  options.stderrFile = dir.Path("driver.err");
  Child driver(options);
  const auto firstLines = ReadLinesUntil(driver.stdout_fd(), "start 440", kRunTimeout);
  ASSERT_TRUE(firstLines) << "the driver did not start its first tone";
  std::this_thread::sleep_for(150ms);
  server.Kill();
  const auto lines = ReadLinesUntil(driver.stdout_fd(), "end", kRunTimeout);
  ASSERT_TRUE(lines) << "the driver did not get to its end";
  EXPECT_EQ(driver.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kRunTimeout)), 0);
  EXPECT_EQ(ReadText(dir.Path("driver.err")), "");
  std::vector<std::string> all = *firstLines;
  all.insert(all.end(), lines->begin(), lines->end());
  const std::optional<ToneLog> log = ParseToneLog(all);
  ASSERT_TRUE(log);
  ASSERT_EQ(log->calls.size(), 4u);
  for (const ToneLog::Event& call : log->calls) EXPECT_LT(call.returnedS - call.atS, kMostCallTime);
}

// How much later than a fresh client's the speaker's next tone may come after a stall.
constexpr double kMostLateAfterStall = 0.020;
// A stream opened anew begins after a silence of its own lead (the speaker's kFirstLead), so the
// first tone after the server came back may come that much later still.
constexpr double kConnectionLead = 0.020;
// What of the interrupted test may still sound after the stall: what the server held when it
// stopped (the speaker's buffer) and one step of its reading.
constexpr double kMostHeldAtStall = 0.030;
// Right after the stream resumed, the server holds the whole buffer that the fresh start wrote
// (60 ms), and a PulseAudio that goes on after a stall plays what it holds at once.
constexpr double kMostHeldAfterResume = 0.070;
// Between the interrupted test, the next one and the fresh client's tone there is at least this much
// silence, and within a test none.
constexpr double kGroupSilence = 0.100;

const std::vector<std::string> kSoundTestSteps = {"220:50", "440:50", "660:50", "880:50", "1100:50"};

double SecondsOf(std::int64_t samples) { return static_cast<double>(samples) / kRate; }
double SteadySeconds(Clock::time_point when) { return std::chrono::duration<double>(when.time_since_epoch()).count(); }

// The sounds of a recording apart by silences of kGroupSilence or more, in order.
std::vector<std::vector<const Segment*>> SoundGroups(const std::vector<Segment>& segments) {
  std::vector<std::vector<const Segment*>> groups;
  bool quiet = true;
  for (const Segment& s : segments) {
    if (!s.sounding) {
      quiet = quiet || SecondsOf(s.length) >= kGroupSilence;
      continue;
    }
    if (quiet) groups.emplace_back();
    groups.back().push_back(&s);
    quiet = false;
  }
  return groups;
}

// How the yardstick of a tone's onset, a bare client's tone, is timed: from its write, the client
// connected a while before; or from the moment it begins to connect, as a speaker that finds its
// server again connects when it is asked for a tone.
enum class FreshTiming { kFromWrite, kFromConnect };

// Plays the bare client's tone; returns the moment from which it is timed.
Clock::time_point PlayFreshTone(const PrivateSoundServer& server, FreshTiming timing = FreshTiming::kFromWrite) {
  std::this_thread::sleep_for(200ms);
  Clock::time_point from = Clock::now();
  BareClient fresh(server.address());
  EXPECT_TRUE(fresh.ok());
  if (timing == FreshTiming::kFromWrite) {
    std::this_thread::sleep_for(200ms);
    from = Clock::now();
  }
  fresh.Tone(440, 100ms);
  std::this_thread::sleep_for(200ms);
  return from;
}

// The sound test whose first call is calls[first] sounded whole in `test`, and began at most
// mostLate later after that call than the fresh client's tone after the moment it is timed from.
void ExpectSoundTestOnTime(const std::vector<const Segment*>& test, const ToneLog& log, std::size_t first,
                           const Segment& freshTone, Clock::time_point freshFrom, double mostLate) {
  ASSERT_EQ(test.size(), 5u);
  const std::vector<double> lengths = log.ToneLengths();
  const auto firstTone =
      static_cast<std::size_t>(std::count_if(log.calls.begin(), log.calls.begin() + static_cast<std::ptrdiff_t>(first),
                                             [](const ToneLog::Event& call) { return call.start; }));
  for (std::size_t i = 0; i < test.size(); ++i) {
    const int hz = 220 * static_cast<int>(i + 1);
    EXPECT_NEAR(test[i]->frequencyHz, TimerFrequency(hz), kMostFrequencyError * hz) << hz << " Hz";
    EXPECT_NEAR(SecondsOf(test[i]->length), lengths[firstTone + i], kMostLengthError) << hz << " Hz";
    EXPECT_LE(test[i]->peak, crt::speaker::kAmplitude) << hz << " Hz: a stretch summed with itself";
    if (i > 0) {
      EXPECT_EQ(test[i]->start, test[i - 1]->start + test[i - 1]->length) << "a hole";
    }
  }
  const double call = *log.clockS + log.calls[first].atS;
  const double late = SecondsOf(test.front()->start - freshTone.start) - (call - SteadySeconds(freshFrom));
  EXPECT_LT(late, mostLate);
}

// The driver with these steps through the server, its output read as it comes.
std::unique_ptr<Child> StartDriver(const TempDir& dir, const PrivateSoundServer& server,
                                   const std::vector<std::vector<std::string>>& parts) {
  ChildOptions options;
  options.argv = {TONE_DRIVER_PATH};
  for (const auto& part : parts) options.argv.insert(options.argv.end(), part.begin(), part.end());
  options.environment = DriverEnvironment({{"PULSE_SERVER", server.address()}});
  options.pipeStdout = true;
  options.stderrFile = dir.Path("driver.err");
  return std::make_unique<Child>(options);
}

// The rest of the driver's output up to its end, after `lines`, and its log; the driver has
// ended well and written nothing on standard error.
std::optional<ToneLog> FinishDriver(const TempDir& dir, Child& driver, std::vector<std::string> lines,
                                    std::chrono::milliseconds timeout) {
  const auto rest = ReadLinesUntil(driver.stdout_fd(), "end", timeout);
  if (!rest) return std::nullopt;
  lines.insert(lines.end(), rest->begin(), rest->end());
  EXPECT_EQ(driver.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kRunTimeout)), 0);
  EXPECT_EQ(ReadText(dir.Path("driver.err")), "");
  return ParseToneLog(lines);
}

// What holds the server up in the middle of the sound test, and when.
struct Interruption {
  const char* name;
  std::vector<std::string> before;  // steps before the sound test
  const char* tone;                 // the driver's line after which it begins
  std::chrono::milliseconds into;   // and how long after that
  std::chrono::milliseconds length;
  double mostHeld = kMostHeldAtStall;  // what of the interrupted test may sound after it began
  bool suspend = false;                // the sink suspended, not the server's process stopped (PulseAudio)
};

const Interruption kInterruptions[] = {
    {"a 0.3 s stall in the second tone", {}, "start 440", 25ms, 300ms},
    {"a 2 s stall in the second tone", {}, "start 440", 25ms, 2000ms},
    // Before the first read point after the stream resumed has come back.
    {"a 0.3 s stall 20 ms into the tone that resumes the stream",
     {"440:50", "0:1300"},
     "start 220",
     20ms,
     300ms,
     kMostHeldAfterResume},
    {"the sink suspended for 1 s in the second tone", {}, "start 440", 25ms, 1000ms, kMostHeldAtStall, true},
};

// What a run of the driver with an interruption in the middle of its sound test leaves to check.
struct InterruptedRun {
  std::optional<ToneLog> log;
  Clock::time_point stalled;     // when the interruption began
  Clock::time_point freshWrite;  // the moment from which the fresh client's tone is timed
  std::vector<Segment> segments;
  bool spoiled = false;  // the server dropped a cycle while the next sound test sounded
};

// The driver through a server of its own, held up in the middle of the sound test and going on
// after it; the stream runs on, and the sound test comes again after it.
void RunInterrupted(ServerKind kind, const Interruption& interruption, InterruptedRun& run) {
  TempDir dir(kScratchPrefix);
  PrivateSoundServer server(kind);
  const std::string raw = dir.Path("monitor.raw");
  std::unique_ptr<Child> recorder = server.Record(raw);
  // Back after the interruption and a little more, with the stream still running.
  const std::vector<std::string> pause = {"0:" + std::to_string(interruption.length.count() + 400)};
  const std::unique_ptr<Child> driver =
      StartDriver(dir, server, {interruption.before, kSoundTestSteps, pause, kSoundTestSteps, {"0:300"}});
  std::optional<std::vector<std::string>> lines = ReadLinesUntil(driver->stdout_fd(), interruption.tone, kRunTimeout);
  ASSERT_TRUE(lines) << "the driver did not start the tone";
  std::this_thread::sleep_for(interruption.into);
  run.stalled = Clock::now();
  interruption.suspend ? server.Suspend(true) : server.Stall();
  std::this_thread::sleep_for(interruption.length);
  interruption.suspend ? server.Suspend(false) : server.Continue();
  run.log = FinishDriver(dir, *driver, *lines, kRunTimeout + interruption.length);
  ASSERT_TRUE(run.log && run.log->clockS) << "the driver did not get to its end";
  const std::size_t first = interruption.before.size();
  ASSERT_EQ(run.log->calls.size(), first + 12);
  run.freshWrite = PlayFreshTone(server);
  recorder->Stop(SIGINT);
  run.segments = Segments(ReadRaw(raw), kThreshold);
  run.spoiled = DroppedWhileSounding(server, *run.log, first + 6, first + 11);
}

// The server is held up in the middle of the sound test and goes on after it. The rest of the
// interrupted test is left out, not played late; the next test sounds whole, as soon after its
// first call as a fresh client's tone after its write.
TEST_P(ServerTrouble, AStallOrSuspendMidToneLeavesTheNextSoundTestOnTimeAndWhole) {
  for (const Interruption& interruption : kInterruptions) {
    if (interruption.suspend && GetParam() != ServerKind::kPulseAudio) continue;
    SCOPED_TRACE(interruption.name);
    InterruptedRun run;
    MeasureUnspoiled(run, [&](InterruptedRun& made) { RunInterrupted(GetParam(), interruption, made); });
    if (HasFatalFailure()) return;
    const ToneLog& log = *run.log;
    const std::size_t first = interruption.before.size();
    SCOPED_TRACE(Describe(run.segments));
    // Last to first: the fresh client's tone (only its onset counts: the yardstick's own), the
    // next test, then what sounded of the interrupted one, after what came before it.
    const std::vector<std::vector<const Segment*>> groups = SoundGroups(run.segments);
    const std::size_t beforeGroups = interruption.before.empty() ? 0 : 1;
    ASSERT_GE(groups.size(), beforeGroups + 3);
    ExpectSoundTestOnTime(groups[groups.size() - 2], log, first + 6, *groups.back().front(), run.freshWrite,
                          kMostLateAfterStall);
    double interrupted = 0;
    for (auto group = groups.begin() + static_cast<std::ptrdiff_t>(beforeGroups); group != groups.end() - 2; ++group) {
      for (const Segment* tone : *group) interrupted += SecondsOf(tone->length);
    }
    const double upToStall = SteadySeconds(run.stalled) - (*log.clockS + log.calls[first].atS);
    EXPECT_LT(interrupted, upToStall + interruption.mostHeld);
  }
}

// What a run of the driver through a server killed and started again leaves to check.
struct RestartedRun {
  std::optional<ToneLog> log;
  Clock::time_point freshWrite;  // the moment from which the fresh client's tone is timed
  std::vector<Segment> segments;
  bool spoiled = false;  // the server dropped a cycle while the sound test sounded
};

// The driver through a server of its own that is killed in the middle of a tone and started
// again, as a user restarts it, before the sound test.
void RunRestarted(ServerKind kind, RestartedRun& run) {
  TempDir dir(kScratchPrefix);
  PrivateSoundServer server(kind);
  const std::unique_ptr<Child> driver = StartDriver(dir, server, {{"440:300", "0:2500"}, kSoundTestSteps, {"0:300"}});
  std::optional<std::vector<std::string>> lines = ReadLinesUntil(driver->stdout_fd(), "start 440", kRunTimeout);
  ASSERT_TRUE(lines) << "the driver did not start its first tone";
  std::this_thread::sleep_for(150ms);
  server.Kill();
  // The speaker tries the server that is not there at the stop, 150 ms later.
  std::this_thread::sleep_for(400ms);
  server.Restart();
  // A recording of the server as it is now: the one before went with it.
  const std::string raw = dir.Path("monitor.raw");
  std::unique_ptr<Child> recorder = server.Record(raw);
  run.log = FinishDriver(dir, *driver, *lines, kRunTimeout);
  ASSERT_TRUE(run.log && run.log->clockS) << "the driver did not get to its end";
  ASSERT_EQ(run.log->calls.size(), 8u);
  run.freshWrite = PlayFreshTone(server, FreshTiming::kFromConnect);
  recorder->Stop(SIGINT);
  run.segments = Segments(ReadRaw(raw), kThreshold);
  run.spoiled = DroppedWhileSounding(server, *run.log, 2, 7);
}

// The speaker comes back by itself after its server was killed and started again, and the next
// sound test after it sounds whole and on time.
TEST_P(ServerTrouble, KilledAndStartedAgainItPlaysTheNextSoundTestOnTime) {
  RestartedRun run;
  MeasureUnspoiled(run, [&](RestartedRun& made) { RunRestarted(GetParam(), made); });
  if (HasFatalFailure()) return;
  for (const ToneLog::Event& call : run.log->calls) EXPECT_LT(call.returnedS - call.atS, kMostCallTime);
  SCOPED_TRACE(Describe(run.segments));
  const std::vector<std::vector<const Segment*>> groups = SoundGroups(run.segments);
  ASSERT_EQ(groups.size(), 2u) << "the sound test and the fresh client's tone";
  ExpectSoundTestOnTime(groups.front(), *run.log, 2, *groups.back().front(), run.freshWrite,
                        kMostLateAfterStall + kConnectionLead);
}

std::string KindName(const testing::TestParamInfo<ServerKind>& info) { return ServerName(info.param); }

// At its default cycle PipeWire hears a change at its moment only when it came a cycle before,
// and the speaker leads it by that much more; the yardstick of these tests, a fresh client's
// tone, needs no such lead, so they run at the graph's shortest cycle alone.
INSTANTIATE_TEST_SUITE_P(Servers, ServerTrouble, testing::Values(ServerKind::kPulseAudio, ServerKind::kPipeWire),
                         KindName);

}  // namespace
}  // namespace speaker_test
