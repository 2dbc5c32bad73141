#include "tests/speaker/tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace speaker_test {

namespace {

constexpr int kTimerHz = 1193181;
constexpr std::int64_t kMinSilence = kRate / 1000;
// A half-period belongs to the run before it when it is this close to the run's mean: a
// sampled square wave's half-periods differ by one sample, and neighbouring tones by 20 %.
constexpr double kSameToneSlack = 0.04;
// Fewer half-periods than this are the mixed ones where a tone changes, not a tone.
constexpr std::size_t kMinHalfPeriods = 4;

int Sign(std::int16_t sample, std::int16_t threshold) {
  if (sample > threshold) return 1;
  if (sample < -threshold) return -1;
  return 0;
}

struct Run {
  std::size_t first = 0;  // index of its first half-period
  std::size_t count = 0;
  double sum = 0;
  double Mean() const { return sum / static_cast<double>(count); }
};

// Splits one sounding stretch [begin, end) into tones.
void SplitStretch(std::span<const std::int16_t> samples, std::int16_t threshold, std::int64_t begin,
                  std::int64_t end, std::vector<Segment>& out) {
  std::vector<std::int64_t> edges{begin};
  int sign = Sign(samples[static_cast<std::size_t>(begin)], threshold);
  for (std::int64_t i = begin + 1; i < end; ++i) {
    const int s = Sign(samples[static_cast<std::size_t>(i)], threshold);
    if (s != 0 && s != sign) {
      edges.push_back(i);
      sign = s;
    }
  }
  edges.push_back(end);

  std::vector<Run> runs;
  for (std::size_t h = 0; h + 1 < edges.size(); ++h) {
    const double length = static_cast<double>(edges[h + 1] - edges[h]);
    if (runs.empty() || std::abs(length - runs.back().Mean()) > 1 + kSameToneSlack * runs.back().Mean()) {
      runs.push_back({h, 0, 0});
    }
    runs.back().count += 1;
    runs.back().sum += length;
  }
  std::erase_if(runs, [](const Run& r) { return r.count < kMinHalfPeriods; });
  if (runs.empty()) {
    out.push_back({true, begin, end - begin, 0, 0, 0});
    return;
  }

  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    const std::int64_t run_begin = edges[run.first];
    const std::int64_t run_end = edges[run.first + run.count];
    const std::int64_t start = r == 0 ? begin : (edges[runs[r - 1].first + runs[r - 1].count] + run_begin) / 2;
    const std::int64_t stop = r + 1 == runs.size() ? end : (run_end + edges[runs[r + 1].first]) / 2;
    Segment tone{true, start, stop - start, 0, 0, 0};
    // The inner half-periods: whole ones of this tone alone.
    const std::size_t inner_first = run.first + 1;
    const std::size_t inner_last = run.first + run.count - 2;  // inclusive
    const std::int64_t span = edges[inner_last + 1] - edges[inner_first];
    tone.frequency_hz = static_cast<double>(inner_last - inner_first + 1) * kRate / (2.0 * static_cast<double>(span));
    tone.shortest_half_period = tone.longest_half_period = static_cast<int>(edges[inner_first + 1] - edges[inner_first]);
    for (std::size_t h = inner_first; h <= inner_last; ++h) {
      const int length = static_cast<int>(edges[h + 1] - edges[h]);
      tone.shortest_half_period = std::min(tone.shortest_half_period, length);
      tone.longest_half_period = std::max(tone.longest_half_period, length);
    }
    out.push_back(tone);
  }
}

double Seconds(std::int64_t samples) { return static_cast<double>(samples) / kRate; }

}  // namespace

double TimerFrequency(int hz) { return static_cast<double>(kTimerHz) / (kTimerHz / hz); }

std::vector<Segment> Segments(std::span<const std::int16_t> samples, std::int16_t threshold) {
  std::vector<Segment> out;
  const auto size = static_cast<std::int64_t>(samples.size());
  std::int64_t stretch_begin = -1;  // start of the sounding stretch being read, if any
  std::int64_t i = 0;
  while (i < size) {
    if (Sign(samples[static_cast<std::size_t>(i)], threshold) != 0) {
      if (stretch_begin < 0) stretch_begin = i;
      ++i;
      continue;
    }
    std::int64_t quiet_end = i;
    while (quiet_end < size && Sign(samples[static_cast<std::size_t>(quiet_end)], threshold) == 0) ++quiet_end;
    // A short dip inside a stretch is part of it; a silence at the very start or end is whole.
    const bool silence = quiet_end - i >= kMinSilence || stretch_begin < 0 || quiet_end == size;
    if (silence) {
      if (stretch_begin >= 0) SplitStretch(samples, threshold, stretch_begin, i, out);
      stretch_begin = -1;
      out.push_back({false, i, quiet_end - i, 0, 0, 0});
    }
    i = quiet_end;
  }
  if (stretch_begin >= 0) SplitStretch(samples, threshold, stretch_begin, size, out);
  return out;
}

ToneSequence FiveTones(const std::vector<double>& lengths_s) {
  ToneSequence sequence;
  for (int i = 1; i <= 5; ++i) sequence.frequencies_hz.push_back(TimerFrequency(i * 220));
  sequence.lengths_s = lengths_s;
  return sequence;
}

std::string Describe(const std::vector<Segment>& segments) {
  std::ostringstream text;
  for (const Segment& s : segments) {
    text << (s.sounding ? "  tone    " : "  silence ") << "at " << Seconds(s.start) * 1000 << " ms, "
         << Seconds(s.length) * 1000 << " ms";
    if (s.sounding) {
      text << ", " << s.frequency_hz << " Hz, half-periods " << s.shortest_half_period << ".."
           << s.longest_half_period;
    }
    text << "\n";
  }
  return text.str();
}

std::string CheckTones(const std::vector<Segment>& segments, const ToneSequence& expected) {
  std::ostringstream problems;
  std::size_t at = 0;
  if (at < segments.size() && !segments[at].sounding) ++at;
  for (std::size_t t = 0; t < expected.frequencies_hz.size(); ++t, ++at) {
    if (at >= segments.size() || !segments[at].sounding) {
      problems << "tone " << t + 1 << " missing (a silence or the end instead)\n";
      break;
    }
    const Segment& tone = segments[at];
    const double want_hz = expected.frequencies_hz[t];
    if (std::abs(tone.frequency_hz - want_hz) > expected.frequency_tolerance * want_hz) {
      problems << "tone " << t + 1 << ": " << tone.frequency_hz << " Hz, want " << want_hz << "\n";
    }
    const double want_s = expected.lengths_s[t];
    if (std::abs(Seconds(tone.length) - want_s) > expected.length_tolerance_s) {
      problems << "tone " << t + 1 << ": " << Seconds(tone.length) * 1000 << " ms, want " << want_s * 1000
               << " ms\n";
    }
  }
  if (problems.str().empty()) {
    if (at + 1 != segments.size() || segments.back().sounding) {
      problems << "after the last tone: something other than one silence to the end\n";
    } else if (Seconds(segments[at].length) < expected.trailing_silence_s) {
      problems << "silence after the tones only " << Seconds(segments[at].length) * 1000 << " ms\n";
    }
  }
  if (problems.str().empty()) return {};
  return problems.str() + "segments found:\n" + Describe(segments);
}

}  // namespace speaker_test
