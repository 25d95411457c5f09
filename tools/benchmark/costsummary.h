#pragma once

// The figures the engine's speed is judged by, from one engine's rows: the
// heavy patch, the median and the costliest factory preset against the
// default patch's 32 voices, one held note against a voice's share of that
// chord, and the worst block of a 32-note steal against a plain block.

#include "repetitions.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Steinberg {
namespace Synth {

// ns per voice-sample, the steal's blocks included.
struct CostFigures {
  double defaultChord = 0.0; // the default patch, 32 voices
  double oneNote = 0.0;      // the default patch, 1 voice
  double heavy = 0.0;        // the heavy patch, 32 voices
  double stealPlain = 0.0;
  double stealWorst = 0.0;
  std::vector<std::pair<std::string, double>> presets; // name, cost
};

struct CostSummary {
  double heavyToDefault = 0.0;
  double medianPreset = 0.0;
  std::string medianPresetName; // of an even count, the two middle ones
  double costliestPreset = 0.0;
  std::string costliestPresetName;
  double medianPresetToDefault = 0.0;
  double costliestPresetToDefault = 0.0;
  // One voice alone against a voice's share of the 32-voice chord: both are
  // per voice-sample already.
  double oneNoteToShare = 0.0;
  double stealWorstToPlain = 0.0;
};

inline CostSummary summarize(const CostFigures& figures)
{
  CostSummary summary;
  summary.heavyToDefault = figures.heavy / figures.defaultChord;
  summary.oneNoteToShare = figures.oneNote / figures.defaultChord;
  summary.stealWorstToPlain = figures.stealWorst / figures.stealPlain;
  auto presets = figures.presets;
  if (presets.empty()) return summary;
  std::sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<double> costs;
  for (const auto& preset : presets) costs.push_back(preset.second);
  const size_t half = presets.size() / 2;
  summary.medianPreset = median(costs);
  summary.medianPresetName =
    presets.size() % 2 ? presets[half].first : presets[half - 1].first + " and " + presets[half].first;
  summary.costliestPreset = presets.back().second;
  summary.costliestPresetName = presets.back().first;
  summary.medianPresetToDefault = summary.medianPreset / figures.defaultChord;
  summary.costliestPresetToDefault = summary.costliestPreset / figures.defaultChord;
  return summary;
}

} // namespace Synth
} // namespace Steinberg
