// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loudness after ITU-R BS.1770, as the presets are balanced by it: the
// K-weighting (a high shelf for the head and a high-pass that discounts the
// lowest bass), summed over the channels, and the integrated loudness of a
// whole sound, gated so that its silences and fading tails do not count.
// The filters are designed from their analog prototypes, so that every
// rate gets the response the standard tabulates for 48 kHz.

#include "soundanalysis.h"

#include <cmath>
#include <vector>

namespace Zembrel {
namespace Render {
namespace Testing {

using ZembrelTesting::SecondOrderSection;

// The K-weighting's two sections at the rate.
inline std::vector<SecondOrderSection> kWeightingSections(double rate)
{
  std::vector<SecondOrderSection> sections;
  {
    const double f0 = 1681.974450955533;
    const double gainDb = 3.999843853973347;
    const double q = 0.7071752369554196;
    const double k = std::tan(M_PI * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    sections.push_back({(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                        2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0});
  }
  {
    const double f0 = 38.13547087602444;
    const double q = 0.5003270373238773;
    const double k = std::tan(M_PI * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    sections.push_back({1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0});
  }
  return sections;
}

inline std::vector<double> kWeighted(const std::vector<float>& samples, double rate)
{
  std::vector<double> y(samples.begin(), samples.end());
  for (const SecondOrderSection& s : kWeightingSections(rate)) ZembrelTesting::filterThrough(y, s);
  return y;
}

// LUFS of a mean square summed over the channels.
inline double loudnessOfMeanSquare(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

// The K-weighted channels of a sound.
class WeightedSound {
public:
  WeightedSound(const std::vector<const std::vector<float>*>& channels, double rate) : rate(rate)
  {
    for (const std::vector<float>* channel : channels) weighted.push_back(kWeighted(*channel, rate));
  }

  size_t frames() const { return weighted.empty() ? 0 : weighted.front().size(); }

  // The mean square of [begin, end), summed over the channels.
  double meanSquare(size_t begin, size_t end) const
  {
    double sum = 0.0;
    for (const std::vector<double>& channel : weighted)
      for (size_t i = begin; i < end && i < channel.size(); ++i) sum += channel[i] * channel[i];
    return end > begin ? sum / double(end - begin) : 0.0;
  }

  // Ungated, over [begin, end) seconds.
  double loudness(double beginSeconds, double endSeconds) const
  {
    return loudnessOfMeanSquare(meanSquare(size_t(beginSeconds * rate), size_t(endSeconds * rate)));
  }

  // Over 400 ms blocks at 100 ms steps: the blocks above -70 LUFS, then of
  // those the ones less than 10 LU below their mean.
  double integratedLoudness() const
  {
    const size_t block = size_t(0.4 * rate + 0.5);
    const size_t step = size_t(0.1 * rate + 0.5);
    std::vector<double> blocks;
    for (size_t begin = 0; begin + block <= frames(); begin += step) blocks.push_back(meanSquare(begin, begin + block));
    auto meanAbove = [&](double gate) {
      double sum = 0.0;
      size_t count = 0;
      for (double z : blocks)
        if (z > 0.0 && loudnessOfMeanSquare(z) > gate) {
          sum += z;
          ++count;
        }
      return count ? sum / double(count) : 0.0;
    };
    const double absolutelyGated = meanAbove(-70.0);
    if (absolutelyGated <= 0.0) return -INFINITY;
    return loudnessOfMeanSquare(meanAbove(loudnessOfMeanSquare(absolutelyGated) - 10.0));
  }

private:
  double rate;
  std::vector<std::vector<double>> weighted;
};

} // namespace Testing
} // namespace Render
} // namespace Zembrel
