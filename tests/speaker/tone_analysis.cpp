/*
 * Cuts a recording into silences and tones, then compares the list with an expected sequence.
 * Segments finds the quiet runs and hands each sounding stretch to SplitStretch, which measures
 * the distances between sign changes and groups neighbours of like length into one tone. Peaks are
 * filled in last, once the tones' bounds are settled. CheckTones walks the finished list beside
 * the expected tones and returns an empty string for a match, or the problems followed by
 * Describe's listing.
 */
#include "tests/speaker/tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace speaker_test {

namespace {

constexpr int kTimerHz = 1193181;
// In samples: 48 at 48 kHz.
constexpr std::int64_t kMinSilence = kRate / 1000;
// A half-period belongs to the run before it when it is this close to the run's mean: a
// sampled square wave's half-periods differ by one sample, and neighbouring tones by 20 %.
constexpr double kSameToneSlack = 0.04;
// Fewer half-periods than this are the mixed ones where a tone changes, not a tone.
constexpr std::size_t kMinHalfPeriods = 4;

// Samples from -threshold to +threshold, both ends included, count as quiet and have no sign.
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
void SplitStretch(std::span<const std::int16_t> samples, std::int16_t threshold, std::int64_t begin, std::int64_t end,
                  std::vector<Segment>& out) {
  // Half-period h runs from edges[h] to edges[h + 1]. The stretch's own begin and end serve as the
  // outermost edges, so the first and last half-periods may be cut short.
  std::vector<std::int64_t> edges{begin};
  int sign = Sign(samples[static_cast<std::size_t>(begin)], threshold);
  for (std::int64_t i = begin + 1; i < end; ++i) {
    const int s = Sign(samples[static_cast<std::size_t>(i)], threshold);
    // Quiet samples are passed over, so a dip that returns to the same side makes no edge; only a
    // real change of side does.
    if (s != 0 && s != sign) {
      edges.push_back(i);
      sign = s;
    }
  }
  edges.push_back(end);

  std::vector<Run> runs;
  for (std::size_t h = 0; h + 1 < edges.size(); ++h) {
    const double length = static_cast<double>(edges[h + 1] - edges[h]);
    // The one extra sample covers rounding to whole samples, which matters most for short periods.
    // After 880 Hz, with a mean of about 27.25 samples, up to 1 + 1.09 = 2.09 is let through, so a
    // 22-sample half-period of 1100 Hz, 5.25 away, opens a new run.
    if (runs.empty() || std::abs(length - runs.back().Mean()) > 1 + kSameToneSlack * runs.back().Mean()) {
      // Pushed empty but filled by the two statements below before the next comparison, so Mean()
      // does not divide by zero.
      runs.push_back({h, 0, 0});
    }
    runs.back().count += 1;
    runs.back().sum += length;
  }
  // The indices of inner half-periods below depend on this: with at least four in a run, two or
  // more remain once the first and last are left out. Erasing a run leaves a gap between its
  // neighbours, which the midpoints below share out.
  std::erase_if(runs, [](const Run& r) { return r.count < kMinHalfPeriods; });
  if (runs.empty()) {
    // No steady tone was found, yet the stretch is still reported as sounding, with a frequency of
    // 0, so that it is not taken for silence.
    out.push_back({true, begin, end - begin, 0, 0, 0});
    return;
  }

  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    const std::int64_t runBegin = edges[run.first];
    const std::int64_t runEnd = edges[run.first + run.count];
    // Where two runs touch, the midpoint is their common edge; where mixed half-periods were
    // dropped, each side gets half. A run ending at 4790 and the next beginning at 4850 meet at
    // 4820. The stop below uses the same formula from the other side, so the tones of a stretch
    // abut with no hole or overlap.
    const std::int64_t start = r == 0 ? begin : (edges[runs[r - 1].first + runs[r - 1].count] + runBegin) / 2;
    const std::int64_t stop = r + 1 == runs.size() ? end : (runEnd + edges[runs[r + 1].first]) / 2;
    Segment tone{true, start, stop - start, 0, 0, 0};
    // The inner half-periods: whole ones of this tone alone.
    const std::size_t innerFirst = run.first + 1;
    const std::size_t innerLast = run.first + run.count - 2;  // inclusive
    const std::int64_t span = edges[innerLast + 1] - edges[innerFirst];
    // Two half-periods make a cycle, hence the 2: ten half-periods over 218 samples give 10 *
    // 48000 / 436 = 1100.9 Hz.
    tone.frequencyHz = static_cast<double>(innerLast - innerFirst + 1) * kRate / (2.0 * static_cast<double>(span));
    tone.shortestHalfPeriod = tone.longestHalfPeriod = static_cast<int>(edges[innerFirst + 1] - edges[innerFirst]);
    for (std::size_t h = innerFirst; h <= innerLast; ++h) {
      const int length = static_cast<int>(edges[h + 1] - edges[h]);
      tone.shortestHalfPeriod = std::min(tone.shortestHalfPeriod, length);
      tone.longestHalfPeriod = std::max(tone.longestHalfPeriod, length);
    }
    out.push_back(tone);
  }
}

double Seconds(std::int64_t samples) { return static_cast<double>(samples) / kRate; }

int Peak(std::span<const std::int16_t> samples, const Segment& segment) {
  int peak = 0;
  for (const std::int16_t sample :
       samples.subspan(static_cast<std::size_t>(segment.start), static_cast<std::size_t>(segment.length))) {
    // Kept as int because the magnitude of -32768 does not fit in 16 bits.
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

}  // namespace

// The inner division is between integers and drops the remainder, as the timer's divisor does: for
// 220 it gives 5423, and 1193181 / 5423 = 220.022 Hz. hz must not be 0.
double TimerFrequency(int hz) { return static_cast<double>(kTimerHz) / (kTimerHz / hz); }

std::vector<Segment> Segments(std::span<const std::int16_t> samples, std::int16_t threshold) {
  std::vector<Segment> out;
  const auto size = static_cast<std::int64_t>(samples.size());
  std::int64_t stretchBegin = -1;  // start of the sounding stretch being read, if any
  std::int64_t i = 0;
  while (i < size) {
    if (Sign(samples[static_cast<std::size_t>(i)], threshold) != 0) {
      if (stretchBegin < 0) stretchBegin = i;
      ++i;
      continue;
    }
    std::int64_t quietEnd = i;
    while (quietEnd < size && Sign(samples[static_cast<std::size_t>(quietEnd)], threshold) == 0) ++quietEnd;
    // A short dip inside a stretch is part of it; a silence at the very start or end is whole.
    const bool silence = quietEnd - i >= kMinSilence || stretchBegin < 0 || quietEnd == size;
    if (silence) {
      if (stretchBegin >= 0) SplitStretch(samples, threshold, stretchBegin, i, out);
      stretchBegin = -1;
      out.push_back({false, i, quietEnd - i, 0, 0, 0});
    }
    // After a short dip stretchBegin is still set, so the same stretch goes on past it.
    i = quietEnd;
  }
  // Reached with an open stretch only when the very last sample sounds; quiet that runs to the end
  // has already closed it above.
  if (stretchBegin >= 0) SplitStretch(samples, threshold, stretchBegin, size, out);
  for (Segment& segment : out) {
    if (segment.sounding) segment.peak = Peak(samples, segment);
  }
  return out;
}

ToneSequence FiveTones(const std::vector<double>& lengthsS) {
  ToneSequence sequence;
  for (int i = 1; i <= 5; ++i) sequence.frequenciesHz.push_back(TimerFrequency(i * 220));
  sequence.lengthsS = lengthsS;
  return sequence;
}

std::string Describe(const std::vector<Segment>& segments) {
  std::ostringstream text;
  for (const Segment& s : segments) {
    text << (s.sounding ? "  tone    " : "  silence ") << "at " << Seconds(s.start) * 1000 << " ms, "
         << Seconds(s.length) * 1000 << " ms";
    if (s.sounding) {
      text << ", " << s.frequencyHz << " Hz, half-periods " << s.shortestHalfPeriod << ".." << s.longestHalfPeriod
           << ", peak " << s.peak;
    }
    text << "\n";
  }
  return text.str();
}

// Wrong frequency, length and loudness are gathered, so one call can report several faults.
// lengthsS is indexed by tone and must have at least as many entries as frequenciesHz.
std::string CheckTones(const std::vector<Segment>& segments, const ToneSequence& expected) {
  std::ostringstream problems;
  std::size_t at = 0;
  if (at < segments.size() && !segments[at].sounding) ++at;
  for (std::size_t t = 0; t < expected.frequenciesHz.size(); ++t, ++at) {
    if (at >= segments.size() || !segments[at].sounding) {
      problems << "tone " << t + 1 << " missing (a silence or the end instead)\n";
      // From here on the segments and the expected tones no longer line up, so further comparisons
      // would only add misleading messages.
      break;
    }
    const Segment& tone = segments[at];
    const double wantHz = expected.frequenciesHz[t];
    if (std::abs(tone.frequencyHz - wantHz) > expected.frequencyTolerance * wantHz) {
      problems << "tone " << t + 1 << ": " << tone.frequencyHz << " Hz, want " << wantHz << "\n";
    }
    const double wantS = expected.lengthsS[t];
    if (std::abs(Seconds(tone.length) - wantS) > expected.lengthToleranceS) {
      problems << "tone " << t + 1 << ": " << Seconds(tone.length) * 1000 << " ms, want " << wantS * 1000 << " ms\n";
    }
    if (tone.peak > expected.loudest) {
      problems << "tone " << t + 1 << ": samples up to " << tone.peak << ", louder than the " << expected.loudest
               << " written (a stretch summed with itself)\n";
    }
  }
  // Only if all tones were found does `at` stand just past the last of them, where the closing
  // silence belongs. The size comparison comes first, which also keeps back() from being called on
  // an empty list.
  if (problems.str().empty()) {
    if (at + 1 != segments.size() || segments.back().sounding) {
      problems << "after the last tone: something other than one silence to the end\n";
    } else if (Seconds(segments[at].length) < expected.trailingSilenceS) {
      problems << "silence after the tones only " << Seconds(segments[at].length) * 1000 << " ms\n";
    }
  }
  if (problems.str().empty()) return {};
  return problems.str() + "segments found:\n" + Describe(segments);
}

}  // namespace speaker_test
