#pragma once

// What the benchmarks report of repeated timings: the median, which a
// busy moment of the machine moves far less than the mean, and the spread.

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

} // namespace Synth
} // namespace Steinberg
