// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The factory presets' part of the figures the engine's speed is judged by:
// the median and the costliest preset, each a ratio to the default patch.

#include "repetitions.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Steinberg {
namespace Synth {

struct PresetSummary {
  double median = 0.0;
  std::string medianName; // of an even count, the two middle ones
  double costliest = 0.0;
  std::string costliestName;
};

// From each preset's name and ratio.
inline PresetSummary summarizePresets(std::vector<std::pair<std::string, double>> presets)
{
  PresetSummary summary;
  if (presets.empty()) return summary;
  std::sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<double> ratios;
  for (const auto& preset : presets) ratios.push_back(preset.second);
  const size_t half = presets.size() / 2;
  summary.median = median(ratios);
  summary.medianName =
      presets.size() % 2 ? presets[half].first : presets[half - 1].first + " and " + presets[half].first;
  summary.costliest = presets.back().second;
  summary.costliestName = presets.back().first;
  return summary;
}

} // namespace Synth
} // namespace Steinberg
