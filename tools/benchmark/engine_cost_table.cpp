// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's cost as musicians play it, as one table: every factory
// preset as stored, the benchmark's heavy patch, one to 32 voices of the
// default patch, and the worst 64-sample block of a 32-note steal against
// a plain block. Each row gives nanoseconds per voice-sample (one voice
// rendering one sample) of the engine in SIMD lanes and of the scalar
// reference, their ratio, and the lanes' ratio to the default patch's 32
// voices; the summary after the table gives the ratios the engine's speed
// is judged by.
//
// Each row's chords (in lanes, scalar, and the default patch's 32 voices in
// lanes beside them) are timed block for block in turns (inturns.h), so
// that the ratios hold on a machine whose speed drifts; the nanoseconds
// themselves follow the machine. The repetitions are passes over all rows:
// a row's nanoseconds are, for each of its blocks, the median of that
// block's time over the passes, summed; its ratios the median of the
// passes' ratios, and the spread column how far those lay apart. The
// steal's figures are medians over fresh engines and over the passes.
//
// The source needs only the engine's public headers, so that it builds
// against older engine trees as well (engine_cost_compare then times two
// trees against each other).

#include "costoptions.h"
#include "costrows.h"
#include "costsummary.h"
#include "heldchordtiming.h"
#include "inturns.h"
#include "repetitions.h"
#include "stealburst.h"

#include "dsp/lanes/lanetargets.h"
#include "dsp/synthengine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace Steinberg::Synth;

namespace {

const char* usage = "usage: engine_cost_table [--presets DIR] [--seconds S] [--passes N] [--steal-rounds N]\n"
                    "  --presets DIR     the preset texts, DIR/CATEGORY/NAME.txt (default: the source tree's)\n"
                    "  --seconds S       how long each chord is held and timed from its note-on (default 10)\n"
                    "  --passes N        passes over all rows, the medians reported (default 5)\n"
                    "  --steal-rounds N  fresh engines the steal is timed in per pass (default 20)\n";

using Passes = std::vector<std::vector<double>>; // block times, one list per pass

struct Row {
  Row(const CostRow& row, const ParameterBlock& parameters) : row(row), parameters(parameters) {}

  CostRow row;
  ParameterBlock parameters;
  Passes lanes, scalar, reference; // reference: the default patch's 32 voices in lanes
  double seconds = 0.0;            // timed per pass

  double nanoseconds(const Passes& passes, int voices) const
  {
    return blockwiseMedianSum(passes) / (double(passes.front().size()) * chordBlockSize * voices);
  }
  double lanesCost() const { return nanoseconds(lanes, row.voices); }
  double scalarCost() const { return nanoseconds(scalar, row.voices); }
  double lanesToScalar() const { return median(ratiosByPass(lanes, row.voices, scalar, row.voices)); }
  std::vector<double> toDefaultByPass() const { return ratiosByPass(lanes, row.voices, reference, 32); }
  double toDefault() const { return median(toDefaultByPass()); }
};

// One pass of a row: its chord in lanes and scalar and the reference chord,
// in turns, the reference for as long as the chord in lanes sounds.
void timeRow(Row& row, double seconds)
{
  HeldChord lanes(VoiceEngine::lanes, row.parameters, row.row.voices);
  HeldChord scalar(VoiceEngine::scalar, row.parameters, row.row.voices);
  HeldChord reference(VoiceEngine::lanes, ParameterBlock {}, 32);
  const auto times = timeInTurns({{[&] { return lanes.timeNextBlock(); }},
                                  {[&] { return scalar.timeNextBlock(); }},
                                  {[&] { return reference.timeNextBlock(); }, 0}},
                                 static_cast<size_t>(seconds * chordSampleRate / chordBlockSize + 0.5));
  row.lanes.push_back(times[0]);
  row.scalar.push_back(times[1]);
  row.reference.push_back(times[2]);
  row.seconds = times[0].size() * chordBlockSize / chordSampleRate;
}

struct StealTimings {
  std::vector<double> lanesPlain, lanesWorst, scalarPlain, scalarWorst;

  void time(int pass, int rounds)
  {
    for (int turn = 0; turn < 2; ++turn) {
      const bool lanes = (turn == 0) == (pass % 2 == 0);
      const StealBurstTiming timing = timeStealBurst(lanes ? VoiceEngine::lanes : VoiceEngine::scalar, rounds);
      (lanes ? lanesPlain : scalarPlain).push_back(timing.plainBlock);
      (lanes ? lanesWorst : scalarWorst).push_back(timing.worstBlock);
    }
  }
};

std::string cpuModel()
{
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

void printRow(const char* name, int voices, const char* seconds, double lanes, double scalar, double lanesToScalar,
              double toDefault, double spread)
{
  std::printf("%-38s %6d %7s %10.1f %10.1f %9.2f %9.2f %7.1f\n", name, voices, seconds, lanes, scalar, lanesToScalar,
              toDefault, spread * 100.0);
}

} // namespace

int main(int argc, char** argv)
{
  CostOptions options;
  options.presets = ZEMBREL_PRESET_SOURCES;
  std::vector<std::string> positional;
  if (!readCostOptions(argc, argv, usage, options, positional) || !positional.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }

  std::vector<Row> rows;
  try {
    for (const CostRow& row : costRows(options.presets)) rows.emplace_back(row, patchParameters(row.patch));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "engine_cost_table: %s\n", error.what());
    return 1;
  }

  // Warm-up: the clock up to speed, the code and the tables in the caches.
  {
    Row warmUp(rows[defaultChordRow].row, {});
    timeRow(warmUp, 2.0);
  }

  // Passes over every row, so that a slow spell of the machine falls on
  // all rows of a pass rather than on a few rows' every repetition.
  StealTimings steal;
  for (int pass = 0; pass < options.passes; ++pass) {
    std::fprintf(stderr, "pass %d of %d\n", pass + 1, options.passes);
    for (Row& row : rows) timeRow(row, options.seconds);
    steal.time(pass, options.stealRounds);
  }

  std::printf("Engine cost, ns per voice-sample: 48 kHz, blocks of 512, flush-to-zero\n");
  std::printf("CPU: %s, %u threads; voice lanes: %s\n", cpuModel().c_str(), std::thread::hardware_concurrency(),
              laneTargetName());
  std::printf("Chords held up to %.1f s from note-on, timed in turns with the default patch's 32 voices; medians of "
              "%d passes; steal: medians of %d rounds\n\n",
              options.seconds, options.passes, options.stealRounds * options.passes);
  std::printf("%-38s %6s %7s %10s %10s %9s %9s %7s\n", "row", "voices", "timed s", "lanes", "scalar", "lanes/sc",
              "/default", "spread%");
  for (const Row& row : rows) {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.1f", row.seconds);
    printRow(row.row.name.c_str(), row.row.voices, seconds, row.lanesCost(), row.scalarCost(), row.lanesToScalar(),
             row.toDefault(), relativeSpread(row.toDefaultByPass()));
  }
  // The steal's blocks against the default chord timed at other moments:
  // their own ratio (in the summary) holds, these do not.
  const double blockVoiceSamples = 64.0 * 32.0;
  const double defaultCost = rows[defaultChordRow].lanesCost();
  for (const auto& [name, lanes, scalar] :
       {std::tuple {"steal: plain 64-sample block", &steal.lanesPlain, &steal.scalarPlain},
        std::tuple {"steal: worst 64-sample block", &steal.lanesWorst, &steal.scalarWorst}})
    printRow(name, 32, "-", median(*lanes) / blockVoiceSamples, median(*scalar) / blockVoiceSamples,
             median(*lanes) / median(*scalar), median(*lanes) / blockVoiceSamples / defaultCost,
             relativeSpread(*lanes));

  std::vector<std::pair<std::string, double>> presetRatios;
  for (const Row& row : rows)
    if (row.row.preset) presetRatios.emplace_back(row.row.name, row.toDefault());
  const PresetSummary presets = summarizePresets(presetRatios);
  // Each pass's steal blocks come from the same fresh engines.
  auto worstToPlain = [](const std::vector<double>& worst, const std::vector<double>& plain) {
    std::vector<double> ratios;
    for (size_t pass = 0; pass < worst.size(); ++pass) ratios.push_back(worst[pass] / plain[pass]);
    return median(ratios);
  };

  const Row& chord = rows[defaultChordRow];
  std::printf("\nIn lanes:\n");
  std::printf("default patch, 32 voices: %.1f ns per voice-sample (scalar %.1f, lanes/scalar %.2f)\n",
              chord.lanesCost(), chord.scalarCost(), chord.lanesToScalar());
  std::printf("heavy patch, 32 voices: %.1f ns per voice-sample, %.2fx the default\n", rows[heavyRow].lanesCost(),
              rows[heavyRow].toDefault());
  std::printf("median preset: %.2fx the default (%s)\n", presets.median, presets.medianName.c_str());
  std::printf("costliest preset: %.2fx the default (%s)\n", presets.costliest, presets.costliestName.c_str());
  std::printf("one held note: %.1f ns per sample, %.2fx a voice's share of the default 32-voice chord\n",
              rows[oneNoteRow].lanesCost(), rows[oneNoteRow].toDefault());
  std::printf("worst 64-sample block of a 32-note steal: %.2fx a plain block (scalar %.2fx)\n",
              worstToPlain(steal.lanesWorst, steal.lanesPlain), worstToPlain(steal.scalarWorst, steal.scalarPlain));
  return 0;
}
