// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks report of repeated timings: medians, which a busy
// moment of the machine moves far less than means, and the spread.

#include <algorithm>
#include <vector>

namespace Steinberg {
namespace Synth {

// The middle value; of an even count, the mean of the two middle ones.
inline double median(std::vector<double> values)
{
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

// (largest − smallest) / median.
inline double relativeSpread(const std::vector<double>& values)
{
  if (values.empty()) return 0.0;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return (*high - *low) / median(values);
}

// Repetitions that timed the same blocks (of one sound, from the same
// note-on): the sum over the blocks of each block's median over the
// repetitions. A burst of other work on the machine falls on a few blocks of
// one repetition and drops out, while every stage of the sound (attack,
// decay, sustain) still counts with its blocks. Blocks that not every
// repetition timed are left out.
inline double blockwiseMedianSum(const std::vector<std::vector<double>>& repetitions)
{
  if (repetitions.empty()) return 0.0;
  size_t blocks = repetitions.front().size();
  for (const auto& blockTimes : repetitions) blocks = std::min(blocks, blockTimes.size());
  double sum = 0.0;
  std::vector<double> times(repetitions.size());
  for (size_t b = 0; b < blocks; ++b) {
    for (size_t r = 0; r < repetitions.size(); ++r) times[r] = repetitions[r][b];
    sum += median(times);
  }
  return sum;
}

// Two chords timed in turns: pass by pass, the cost per voice-sample of a's
// blocks against b's of the same pass.
inline std::vector<double> ratiosByPass(const std::vector<std::vector<double>>& a, int aVoices,
                                        const std::vector<std::vector<double>>& b, int bVoices)
{
  std::vector<double> ratios;
  for (size_t pass = 0; pass < std::min(a.size(), b.size()); ++pass) {
    double aSum = 0.0, bSum = 0.0;
    for (double t : a[pass]) aSum += t;
    for (double t : b[pass]) bSum += t;
    ratios.push_back((aSum / (double(a[pass].size()) * aVoices)) / (bSum / (double(b[pass].size()) * bVoices)));
  }
  return ratios;
}

} // namespace Synth
} // namespace Steinberg
