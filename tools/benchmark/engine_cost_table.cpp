// The engine's cost as musicians play it, as one table: every factory
// preset as stored, the benchmark's heavy patch, one to 32 voices of the
// default patch, and the worst 64-sample block of a 32-note steal against
// a plain block. Each row is timed for the engine in SIMD lanes and for the
// scalar reference in the same run, in turns, and given in nanoseconds per
// voice-sample (one voice rendering one sample) and as a ratio to the
// default patch's 32 voices in lanes; the summary after the table gives the
// ratios the engine's speed is judged by.
//
// The repetitions are passes over all rows. A chord's figure is, for each
// of its blocks, the median of that block's time over the passes, summed:
// other work on the machine lands on a few blocks of one pass, or on one
// pass, and drops out. The spread column shows how far the lanes' passes
// lay apart each as a whole, which is the machine's noise more than the
// figure's. The steal's figures are medians over fresh engines and over
// the passes.
//
// The source needs only the engine's public headers, so that it builds
// against older engine trees as well and one machine can time before and
// after in one sitting.

#include "benchmarkpatches.h"
#include "costsummary.h"
#include "heldchordtiming.h"
#include "presettext.h"
#include "repetitions.h"
#include "stealburst.h"

#include "dsp/lanes/lanetargets.h"
#include "dsp/synthengine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Steinberg::Synth;

namespace {

struct Options {
  std::filesystem::path presets = ZEMBREL_PRESET_SOURCES;
  double seconds = 10.0;
  int repetitions = 5;
  int stealRounds = 20;
};

const char* usage =
  "usage: engine_cost_table [--presets DIR] [--seconds S] [--repetitions N] [--steal-rounds N]\n"
  "  --presets DIR     the preset texts, DIR/CATEGORY/NAME.txt (default: the source tree's)\n"
  "  --seconds S       how long each chord is held and timed from its note-on (default 10)\n"
  "  --repetitions N   timings of each row per engine, each block's median counted (default 5)\n"
  "  --steal-rounds N  fresh engines the steal is timed in, the median reported (default 20)\n";

bool positiveNumber(const char* text, double& value)
{
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && value > 0.0 && value < 1e6;
}

bool readOptions(int argc, char** argv, Options& options)
{
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(usage, stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) return false;
    const char* text = argv[++i];
    double number = 0.0;
    if (name == "--presets") options.presets = text;
    else if (!positiveNumber(text, number)) return false;
    else if (name == "--seconds") options.seconds = number;
    else if (name == "--repetitions" && number == int(number)) options.repetitions = int(number);
    else if (name == "--steal-rounds" && number == int(number)) options.stealRounds = int(number);
    else return false;
  }
  return true;
}

// ns per voice-sample of a row's repetitions, each the block times of one
// render of the same chord.
struct Timings {
  std::vector<std::vector<double>> repetitions;
  int voices = 0;

  double voiceSamples(size_t blocks) const { return double(blocks) * chordBlockSize * voices; }
  // Each block's median over the repetitions, summed.
  double nanosecondsPerVoiceSample() const
  {
    return blockwiseMedianSum(repetitions) / voiceSamples(repetitions.front().size());
  }
  // How far the repetitions' own figures lay apart: the machine's noise.
  double spread() const
  {
    std::vector<double> figures;
    for (const auto& blocks : repetitions) {
      double sum = 0.0;
      for (double t : blocks) sum += t;
      figures.push_back(sum / voiceSamples(blocks.size()));
    }
    return relativeSpread(figures);
  }
};

struct Row {
  std::string name;
  ParameterBlock parameters;
  int voices = 32;
  bool preset = false;
  Timings lanes;
  Timings scalar;
  double seconds = 0.0; // timed per repetition
  double lanesMedian() const { return lanes.nanosecondsPerVoiceSample(); }
  double scalarMedian() const { return scalar.nanosecondsPerVoiceSample(); }
};

// One repetition of a row: the engine in lanes and the scalar reference in
// turns, each first every other repetition.
void timeRow(Row& row, int repetition, double seconds)
{
  row.lanes.voices = row.scalar.voices = row.voices;
  for (int turn = 0; turn < 2; ++turn) {
    const bool lanes = (turn == 0) == (repetition % 2 == 0);
    HeldChordTiming timing =
      timeHeldChord(lanes ? VoiceEngine::lanes : VoiceEngine::scalar, row.parameters, row.voices, seconds);
    row.seconds = timing.seconds();
    (lanes ? row.lanes : row.scalar).repetitions.push_back(std::move(timing.blockNanoseconds));
  }
}

struct StealTimings {
  std::vector<double> lanesPlain, lanesWorst, scalarPlain, scalarWorst;

  void time(int repetition, int rounds)
  {
    for (int turn = 0; turn < 2; ++turn) {
      const bool lanes = (turn == 0) == (repetition % 2 == 0);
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

void printRow(const char* name, int voices, const char* seconds, double lanes, double scalar, double reference,
              double spread)
{
  std::printf("%-38s %6d %7s %10.1f %10.1f %9.2f %9.2f %7.1f\n", name, voices, seconds, lanes, scalar, lanes / scalar,
              lanes / reference, spread * 100.0);
}

} // namespace

int main(int argc, char** argv)
{
  Options options;
  if (!readOptions(argc, argv, options)) {
    std::fputs(usage, stderr);
    return 2;
  }

  std::vector<Row> rows;
  for (int voices : {1, 2, 4, 8, 16, 32}) {
    Row row;
    row.name = "default patch, " + std::to_string(voices) + (voices == 1 ? " voice" : " voices");
    row.voices = voices;
    rows.push_back(row);
  }
  const size_t defaultOne = 0;
  const size_t defaultChord = 5;
  Row heavy;
  heavy.name = "heavy patch, 32 voices";
  benchmarkpatches::heavyPatch(heavy.parameters);
  rows.push_back(heavy);
  const size_t heavyRow = rows.size() - 1;
  try {
    for (const std::string& name : presettext::presetNames(options.presets)) {
      Row row;
      row.name = name;
      row.preset = true;
      row.parameters = presettext::presetParameters(options.presets / (name + ".txt"));
      rows.push_back(row);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "engine_cost_table: %s\n", error.what());
    return 1;
  }
  if (rows.size() == heavyRow + 1) {
    std::fprintf(stderr, "engine_cost_table: no preset texts in %s\n", options.presets.string().c_str());
    return 1;
  }

  // Warm-up: the clock up to speed, the code and the tables in the caches.
  for (VoiceEngine kind : {VoiceEngine::lanes, VoiceEngine::scalar}) timeHeldChord(kind, ParameterBlock {}, 32, 2.0);

  // The repetitions as passes over every row, so that a slow spell of the
  // machine, which can last minutes on a shared one, falls on all rows of
  // a pass alike rather than on a few rows' every repetition.
  StealTimings steal;
  for (int r = 0; r < options.repetitions; ++r) {
    std::fprintf(stderr, "pass %d of %d\n", r + 1, options.repetitions);
    for (Row& row : rows) timeRow(row, r, options.seconds);
    steal.time(r, options.stealRounds);
  }

  const double reference = rows[defaultChord].lanesMedian();
  std::printf("Engine cost, ns per voice-sample: 48 kHz, blocks of 512, flush-to-zero\n");
  std::printf("CPU: %s, %u threads; voice lanes: %s\n", cpuModel().c_str(), std::thread::hardware_concurrency(),
              laneTargetName());
  std::printf("Blockwise median of %d repetitions per engine, chords held up to %.1f s from note-on; steal: "
              "medians of %d rounds\n\n",
              options.repetitions, options.seconds, options.stealRounds);
  std::printf("%-38s %6s %7s %10s %10s %9s %9s %7s\n", "row", "voices", "timed s", "lanes", "scalar", "lanes/sc",
              "/default", "spread%");
  for (const Row& row : rows) {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.1f", row.seconds);
    printRow(row.name.c_str(), row.voices, seconds, row.lanesMedian(), row.scalarMedian(), reference,
             row.lanes.spread());
  }
  const double blockVoiceSamples = 64.0 * 32.0;
  printRow("steal: plain 64-sample block", 32, "-", median(steal.lanesPlain) / blockVoiceSamples,
           median(steal.scalarPlain) / blockVoiceSamples, reference, relativeSpread(steal.lanesPlain));
  printRow("steal: worst 64-sample block", 32, "-", median(steal.lanesWorst) / blockVoiceSamples,
           median(steal.scalarWorst) / blockVoiceSamples, reference, relativeSpread(steal.lanesWorst));

  CostFigures lanes, scalar;
  lanes.defaultChord = rows[defaultChord].lanesMedian();
  scalar.defaultChord = rows[defaultChord].scalarMedian();
  lanes.oneNote = rows[defaultOne].lanesMedian();
  scalar.oneNote = rows[defaultOne].scalarMedian();
  lanes.heavy = rows[heavyRow].lanesMedian();
  scalar.heavy = rows[heavyRow].scalarMedian();
  lanes.stealPlain = median(steal.lanesPlain) / blockVoiceSamples;
  lanes.stealWorst = median(steal.lanesWorst) / blockVoiceSamples;
  scalar.stealPlain = median(steal.scalarPlain) / blockVoiceSamples;
  scalar.stealWorst = median(steal.scalarWorst) / blockVoiceSamples;
  for (const Row& row : rows)
    if (row.preset) {
      lanes.presets.emplace_back(row.name, row.lanesMedian());
      scalar.presets.emplace_back(row.name, row.scalarMedian());
    }
  const CostSummary inLanes = summarize(lanes);
  const CostSummary inScalar = summarize(scalar);

  std::printf("\nIn lanes (the scalar reference in brackets):\n");
  std::printf("default patch, 32 voices: %.1f ns per voice-sample (%.1f)\n", lanes.defaultChord, scalar.defaultChord);
  std::printf("heavy patch, 32 voices: %.1f ns per voice-sample, %.2fx the default (%.1f, %.2fx)\n", lanes.heavy,
              inLanes.heavyToDefault, scalar.heavy, inScalar.heavyToDefault);
  std::printf("median preset: %.2fx the default, %.1f ns, %s (%.2fx)\n", inLanes.medianPresetToDefault,
              inLanes.medianPreset, inLanes.medianPresetName.c_str(), inScalar.medianPresetToDefault);
  std::printf("costliest preset: %.2fx the default, %.1f ns, %s (%.2fx, %s)\n", inLanes.costliestPresetToDefault,
              inLanes.costliestPreset, inLanes.costliestPresetName.c_str(), inScalar.costliestPresetToDefault,
              inScalar.costliestPresetName.c_str());
  std::printf("one held note: %.1f ns per sample, %.2fx a voice's share of the default 32-voice chord (%.2fx)\n",
              lanes.oneNote, inLanes.oneNoteToShare, inScalar.oneNoteToShare);
  std::printf("worst 64-sample block of a 32-note steal: %.2fx a plain block (%.2fx)\n", inLanes.stealWorstToPlain,
              inScalar.stealWorstToPlain);
  return 0;
}
