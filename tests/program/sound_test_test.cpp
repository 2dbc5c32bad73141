// The sound test played through the menus: what a private sound server records of it, what the
// WAV recorder writes, and that without any sound server it neither waits nor says anything.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "sound_server/sound_server.h"
#include "tests/program/program_test.h"
#include "tests/speaker/tone_analysis.h"
#include "tests/speaker/wav_reader.h"

namespace program_tests {
namespace {

using namespace std::chrono_literals;
using speaker_test::CheckTones;
using speaker_test::FiveTones;
using speaker_test::Segments;

// One level for both the server's recording and the WAV file, so that their segments are cut
// alike.
constexpr std::int16_t kThreshold = 1000;
// In seconds: five tones of 50 ms make 0.25 s, the sum behind the 0.22 s floor in the test without
// a server.
const std::vector<double> kNominalLengths(5, 0.050);

using SoundTestTest = ProgramTest;

// Plays the sound test from the CRT test menu and returns how long it took, from the echo of
// "9" until the menu's prompt took the cursor back.
double PlaySoundTest(SoundTestTest& test, const harness::Options& options) {
  test.Start(options);
  test.WaitForMainMenu();
  test.EnterMenu('1');
  // Type rather than Press, which waits for the drawing that follows and could let the echo's
  // cursor position go by unseen.
  test.session->Type("9");
  // Positions are column, then row. " select... " fills columns 1 to 11 and the echo "9  <57>  "
  // the next nine, so the cursor stands at 21 while the tones play. This wait has to come first:
  // the cursor is at 12 before the key too, and the wait for the prompt alone could succeed at
  // once.
  EXPECT_TRUE(test.session->WaitFor([](const harness::Screen& screen) {
    return screen.Cursor() == harness::Position{21, 22};
  })) << test.Dump();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(test.session->WaitFor([](const harness::Screen& screen) {
    return screen.Cursor() == harness::Position{12, 22};
  })) << test.Dump();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Expects the CRT test menu. The first "0" must have brought the main menu before the second is
// typed; that one ends the program, so the exit is awaited instead of a drawing.
void Quit(SoundTestTest& test) {
  test.Press("0");
  test.session->Type("0");
  EXPECT_EQ(test.session->WaitExit(), harness::Exited(0));
}

// Takes the bytes as 16-bit samples in the host's byte order. An odd last byte is dropped: 5 bytes
// give 2 samples. An empty file gives an empty vector, without a memcpy.
std::vector<std::int16_t> ReadRaw(const std::filesystem::path& path) {
  const std::string bytes = ProgramTest::ReadFile(path);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The five tones through a private server of the kind given, recorded from its sink.
void ExpectFiveTonesThroughServer(SoundTestTest& test, speaker_test::ServerKind kind) {
  speaker_test::PrivateSoundServer server(kind);
  const std::string raw = server.Path("monitor.raw");
  // Recording starts before the program does, so the first tone cannot be missed.
  auto recorder = server.Record(raw);
  harness::Options options = test.Options();
  // Unset, not "off": the program has to choose its sound output itself and find the server
  // through PULSE_SERVER.
  options.environment["KALVINOR_SPEAKER"] = std::nullopt;
  options.environment["PULSE_SERVER"] = server.address();
  PlaySoundTest(test, options);
  std::this_thread::sleep_for(300ms);  // the silence after the tones reaches the monitor
  recorder->Stop(SIGINT);
  Quit(test);
  speaker_test::ToneSequence expected = FiveTones(kNominalLengths);
  // Half of the 300 ms slept above, which leaves room for delay on the way to the monitor.
  expected.trailingSilenceS = 0.150;
  EXPECT_EQ(CheckTones(Segments(ReadRaw(raw), kThreshold), expected), "");
  EXPECT_EQ(test.Row(2), "") << "nothing of the sound library on the screen\n" << test.Dump();
}

TEST_F(SoundTestTest, SoundServerRecordsFiveDistinctTonesAndSilenceAfter) {
  // GTEST_SKIP returns only from the function it stands in, so the check is made here and not in
  // the shared helper.
  if (!speaker_test::PrivateSoundServer::Installed()) GTEST_SKIP() << "the pulseaudio program is not installed";
  ExpectFiveTonesThroughServer(*this, speaker_test::ServerKind::kPulseAudio);
}

TEST_F(SoundTestTest, PipeWireRecordsFiveDistinctTonesAndSilenceAfter) {
  if (!speaker_test::PrivateSoundServer::Installed(speaker_test::ServerKind::kPipeWire)) {
    GTEST_SKIP() << "the programs of a private PipeWire are not installed";
  }
  ExpectFiveTonesThroughServer(*this, speaker_test::ServerKind::kPipeWire);
}

TEST_F(SoundTestTest, WavRecorderHoldsTheTimersFrequenciesToTheSample) {
  harness::Options options = Options();
  const std::filesystem::path wav = work / "tones.wav";
  options.environment["KALVINOR_SPEAKER"] = "wav:" + wav.string();
  PlaySoundTest(*this, options);
  // The file is read only once the program has exited and writes no more to it.
  Quit(*this);
  std::string error;
  const auto samples = speaker_test::ReadWav(wav.string(), error);
  ASSERT_TRUE(samples) << error;
  const std::vector<speaker_test::Segment> segments = Segments(*samples, kThreshold);
  speaker_test::ToneSequence expected = FiveTones(kNominalLengths);
  expected.frequencyTolerance = 0.001;
  expected.lengthToleranceS = 0.005;
  EXPECT_EQ(CheckTones(segments, expected), "");
  int tone = 0;
  for (const speaker_test::Segment& s : segments) {
    if (!s.sounding) continue;
    ++tone;
    // Half a period is seldom a whole number of samples: at 100.2, runs of 100 and 101 have to mix
    // to keep the pitch. So the shortest run must be the floor and the longest the ceiling, which
    // catches a single stray sample that an average would hide.
    const double half = speaker_test::kRate / speaker_test::TimerFrequency(220 * tone) / 2;
    EXPECT_EQ(s.shortestHalfPeriod, static_cast<int>(std::floor(half))) << 220 * tone << " Hz";
    EXPECT_EQ(s.longestHalfPeriod, static_cast<int>(std::ceil(half))) << 220 * tone << " Hz";
  }
  // Without this count, a recording with too few tones would pass the loop unchecked.
  EXPECT_EQ(tone, 5) << speaker_test::Describe(segments);
}

TEST_F(SoundTestTest, WithoutAnySoundServerItTakesAQuarterSecondSilently) {
  harness::Options options = Options();
  options.environment["KALVINOR_SPEAKER"] = std::nullopt;
  options.environment["PULSE_SERVER"] = "unix:" + (work / "no-such-socket").string();
  options.stderrFile = work / "stderr.txt";
  const double seconds = PlaySoundTest(*this, options);
  std::printf("sound test without a server took %.2f s\n", seconds);
  // Slightly under 0.25 s, as the clock starts only once the echo has been seen.
  EXPECT_GE(seconds, 0.22);
  EXPECT_LT(seconds, 2.0 * harness::kSlowdown) << "a failed connection costs no waiting";
  EXPECT_EQ(Row(2), "") << Dump();
  Quit(*this);
  // Read after the exit, so that messages written while the program ends count too.
  EXPECT_EQ(ReadFile(work / "stderr.txt"), "");
}

}  // namespace
}  // namespace program_tests
