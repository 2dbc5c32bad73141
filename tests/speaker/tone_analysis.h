#pragma once
// Reads a recording of the speaker back: where it sounds, at what frequency and for how long.
// Made for square waves sampled at 48 kHz, as the speaker writes them and the sound server
// passes them on.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/crt/speaker/tone_generator.h"

namespace speaker_test {

inline constexpr int kRate = 48000;

// The frequency that the PC plays for StartTone(hz): the timer divisor's own.
double TimerFrequency(int hz);

struct Segment {
  bool sounding = false;
  std::int64_t start = 0;   // in samples
  std::int64_t length = 0;  // in samples
  // Sounding segments only, from the sign changes inside the segment (its first and last
  // half-periods left out, since a change of tone may cut them):
  double frequencyHz = 0;
  int shortestHalfPeriod = 0;  // in samples
  int longestHalfPeriod = 0;
  int peak = 0;  // the largest magnitude of a sample in it
};

// Splits a recording into silences (runs of at least 1 ms within +-threshold) and tones; a
// sounding stretch is split where its half-period changes, each change given half to either
// side.
std::vector<Segment> Segments(std::span<const std::int16_t> samples, std::int16_t threshold);

struct ToneSequence {
  std::vector<double> frequenciesHz;
  std::vector<double> lengthsS;      // one per tone
  double frequencyTolerance = 0.01;  // relative
  double lengthToleranceS = 0.010;
  double trailingSilenceS = 0.050;  // at least this much after the last tone
  // No sample louder than the speaker writes them: a stretch that the server summed with itself
  // is twice as loud.
  int loudest = crt::speaker::kAmplitude;
};

// The sound test's five tones: StartTone(i * 220) for i from 1 to 5, each for the given length.
ToneSequence FiveTones(const std::vector<double>& lengthsS);

// Empty when the recording is the tones one after another with no hole between them, then
// silence to its end, silence before them allowed; else what differs, with the segments found.
std::string CheckTones(const std::vector<Segment>& segments, const ToneSequence& expected);

std::string Describe(const std::vector<Segment>& segments);

}  // namespace speaker_test
