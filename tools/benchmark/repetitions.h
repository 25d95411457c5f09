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

} // namespace Synth
} // namespace Steinberg
