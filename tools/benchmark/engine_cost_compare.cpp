// Two engine trees in one process, the engine in lanes of each timed block
// for block in turns: before and after a change, as the same machine runs
// them at the same moment. On a shared or virtual machine, whose speed can
// change by half for seconds or minutes, tables timed one after the other
// differ by more than a change worth measuring; blocks in turns see the same
// machine.
//
// Each tree is a shared library built from enginecostprobe.cpp against that
// tree's engine (the build makes build/tools/benchmark/libzembrel_cost_probe.so
// for this one). The rows are those of engine_cost_table, without the scalar
// reference: every factory preset as stored, the heavy patch, 1 to 32 voices
// of the default patch, and the 32-note steal; the passes and the blockwise
// medians are as there.

#include "costsummary.h"
#include "enginecostprobe.h"
#include "heldchordtiming.h"
#include "presettext.h"
#include "repetitions.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Steinberg::Synth;

namespace {

// One tree's probe library.
struct Probe {
  std::string path;
  const char* (*laneTarget)();
  void* (*chordStart)(int, const char*, int);
  double (*chordBlock)(void*);
  void (*chordEnd)(void*);
  const char* (*error)();
  void (*steal)(int, double*, double*);

  // Each library keeps its engine to itself: RTLD_LOCAL, and the probe
  // exports nothing but its C functions.
  explicit Probe(const std::string& library) : path(library)
  {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle) fail(dlerror());
    load(handle, laneTarget, "zembrelProbeLaneTarget");
    load(handle, chordStart, "zembrelProbeChordStart");
    load(handle, chordBlock, "zembrelProbeChordBlock");
    load(handle, chordEnd, "zembrelProbeChordEnd");
    load(handle, error, "zembrelProbeError");
    load(handle, steal, "zembrelProbeSteal");
  }

  template <typename Function> void load(void* handle, Function& function, const char* name)
  {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) fail(path + " has no " + name);
  }

  [[noreturn]] static void fail(const std::string& message)
  {
    std::fprintf(stderr, "engine_cost_compare: %s\n", message.c_str());
    std::exit(1);
  }
};

struct Options {
  std::string before, after;
  std::filesystem::path presets = ZEMBREL_PRESET_SOURCES;
  double seconds = 10.0;
  int passes = 5;
  int stealRounds = 20;
};

const char* usage =
  "usage: engine_cost_compare BEFORE.so AFTER.so [--presets DIR] [--seconds S] [--passes N] [--steal-rounds N]\n"
  "  BEFORE.so, AFTER.so  cost probe libraries of the two engine trees\n"
  "  --presets DIR        the preset texts, DIR/CATEGORY/NAME.txt (default: the source tree's)\n"
  "  --seconds S          how long each chord is held and timed from its note-on (default 10)\n"
  "  --passes N           passes over all rows, each block's median counted (default 5)\n"
  "  --steal-rounds N     fresh engines per tree the steal is timed in per pass (default 20)\n";

bool readOptions(int argc, char** argv, Options& options)
{
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(usage, stdout);
      std::exit(0);
    }
    if (name.rfind("--", 0) != 0) {
      libraries.push_back(name);
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* text = argv[++i];
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    const bool positive = end != text && *end == '\0' && number > 0.0 && number < 1e6;
    if (name == "--presets") options.presets = text;
    else if (!positive) return false;
    else if (name == "--seconds") options.seconds = number;
    else if (name == "--passes" && number == int(number)) options.passes = int(number);
    else if (name == "--steal-rounds" && number == int(number)) options.stealRounds = int(number);
    else return false;
  }
  if (libraries.size() != 2) return false;
  options.before = libraries[0];
  options.after = libraries[1];
  return true;
}

struct Row {
  std::string name;
  std::string patch; // what the probes take: "default", "heavy" or a preset text's path
  int voices = 32;
  bool preset = false;
  std::vector<std::vector<double>> before, after; // block times per pass

  static double perVoiceSample(const std::vector<std::vector<double>>& passes, int voices)
  {
    return blockwiseMedianSum(passes) / (double(passes.front().size()) * chordBlockSize * voices);
  }
  double beforeCost() const { return perVoiceSample(before, voices); }
  double afterCost() const { return perVoiceSample(after, voices); }
  double seconds(const std::vector<std::vector<double>>& passes) const
  {
    return passes.front().size() * chordBlockSize / chordSampleRate;
  }
};

// One pass of a row: the two trees' chords block for block, each first
// every other block, each until its voices fall silent.
void timeRow(Row& row, Probe& before, Probe& after, double seconds)
{
  void* chords[2] = {before.chordStart(0, row.patch.c_str(), row.voices),
                     after.chordStart(0, row.patch.c_str(), row.voices)};
  if (!chords[0]) Probe::fail(before.error());
  if (!chords[1]) Probe::fail(after.error());
  Probe* probes[2] = {&before, &after};
  std::vector<double> times[2];
  bool sounding[2] = {true, true};
  const size_t blocks = static_cast<size_t>(seconds * chordSampleRate / chordBlockSize + 0.5);
  for (size_t block = 0; block < blocks && (sounding[0] || sounding[1]); ++block)
    for (int turn = 0; turn < 2; ++turn) {
      const int tree = (turn + int(block)) % 2;
      if (!sounding[tree]) continue;
      const double took = probes[tree]->chordBlock(chords[tree]);
      if (took < 0.0) sounding[tree] = false;
      else times[tree].push_back(took);
    }
  before.chordEnd(chords[0]);
  after.chordEnd(chords[1]);
  row.before.push_back(std::move(times[0]));
  row.after.push_back(std::move(times[1]));
}

} // namespace

int main(int argc, char** argv)
{
  Options options;
  if (!readOptions(argc, argv, options)) {
    std::fputs(usage, stderr);
    return 2;
  }
  Probe before(options.before);
  Probe after(options.after);

  std::vector<Row> rows;
  for (int voices : {1, 2, 4, 8, 16, 32}) {
    Row row;
    row.name = "default patch, " + std::to_string(voices) + (voices == 1 ? " voice" : " voices");
    row.patch = "default";
    row.voices = voices;
    rows.push_back(row);
  }
  const size_t defaultOne = 0;
  const size_t defaultChord = 5;
  Row heavy;
  heavy.name = "heavy patch, 32 voices";
  heavy.patch = "heavy";
  rows.push_back(heavy);
  const size_t heavyRow = rows.size() - 1;
  for (const std::string& name : presettext::presetNames(options.presets)) {
    Row row;
    row.name = name;
    row.patch = (options.presets / (name + ".txt")).string();
    row.preset = true;
    rows.push_back(row);
  }

  // Warm-up, as in engine_cost_table.
  {
    Row warmUp;
    warmUp.patch = "default";
    timeRow(warmUp, before, after, 2.0);
  }
  std::vector<double> plain[2], worst[2];
  for (int pass = 0; pass < options.passes; ++pass) {
    std::fprintf(stderr, "pass %d of %d\n", pass + 1, options.passes);
    for (Row& row : rows) timeRow(row, before, after, options.seconds);
    for (int round = 0; round < options.stealRounds; ++round)
      for (int turn = 0; turn < 2; ++turn) {
        const int tree = (turn + round) % 2;
        double p = 0.0, w = 0.0;
        (tree ? after : before).steal(0, &p, &w);
        plain[tree].push_back(p);
        worst[tree].push_back(w);
      }
  }

  std::printf("Engine in lanes, before and after, block for block in turns: ns per voice-sample, 48 kHz, blocks "
              "of 512, flush-to-zero\n");
  std::printf("before: %s (lanes: %s)\nafter:  %s (lanes: %s)\n", before.path.c_str(), before.laneTarget(),
              after.path.c_str(), after.laneTarget());
  std::printf("Blockwise median of %d passes, chords held up to %.1f s from note-on; steal: medians of %d "
              "rounds\n\n",
              options.passes, options.seconds, options.stealRounds * options.passes);
  std::printf("%-38s %6s %8s %8s %10s %10s %8s %9s %9s\n", "row", "voices", "before s", "after s", "before",
              "after", "after/b", "b/default", "a/default");
  const double beforeReference = rows[defaultChord].beforeCost();
  const double afterReference = rows[defaultChord].afterCost();
  auto print = [&](const std::string& name, int voices, const std::string& beforeSeconds,
                   const std::string& afterSeconds, double b, double a) {
    std::printf("%-38s %6d %8s %8s %10.1f %10.1f %8.2f %9.2f %9.2f\n", name.c_str(), voices, beforeSeconds.c_str(),
                afterSeconds.c_str(), b, a, a / b, b / beforeReference, a / afterReference);
  };
  auto secondsText = [](double seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return std::string(text);
  };
  for (const Row& row : rows)
    print(row.name, row.voices, secondsText(row.seconds(row.before)), secondsText(row.seconds(row.after)),
          row.beforeCost(), row.afterCost());
  const double blockVoiceSamples = 64.0 * 32.0;
  print("steal: plain 64-sample block", 32, "-", "-", median(plain[0]) / blockVoiceSamples,
        median(plain[1]) / blockVoiceSamples);
  print("steal: worst 64-sample block", 32, "-", "-", median(worst[0]) / blockVoiceSamples,
        median(worst[1]) / blockVoiceSamples);

  CostFigures figures[2];
  for (int tree = 0; tree < 2; ++tree) {
    auto cost = [&](const Row& row) { return tree ? row.afterCost() : row.beforeCost(); };
    figures[tree].defaultChord = cost(rows[defaultChord]);
    figures[tree].oneNote = cost(rows[defaultOne]);
    figures[tree].heavy = cost(rows[heavyRow]);
    figures[tree].stealPlain = median(plain[tree]) / blockVoiceSamples;
    figures[tree].stealWorst = median(worst[tree]) / blockVoiceSamples;
    for (const Row& row : rows)
      if (row.preset) figures[tree].presets.emplace_back(row.name, cost(row));
  }
  const CostSummary b = summarize(figures[0]);
  const CostSummary a = summarize(figures[1]);
  std::printf("\nBefore -> after:\n");
  std::printf("default patch, 32 voices: %.1f -> %.1f ns per voice-sample, after/before %.2f\n",
              figures[0].defaultChord, figures[1].defaultChord, figures[1].defaultChord / figures[0].defaultChord);
  std::printf("heavy patch, 32 voices: %.1f -> %.1f ns per voice-sample, after/before %.2f\n", figures[0].heavy,
              figures[1].heavy, figures[1].heavy / figures[0].heavy);
  std::printf("median preset: %.2fx -> %.2fx the default (%s -> %s)\n", b.medianPresetToDefault,
              a.medianPresetToDefault, b.medianPresetName.c_str(), a.medianPresetName.c_str());
  std::printf("costliest preset: %.2fx -> %.2fx the default (%s -> %s)\n", b.costliestPresetToDefault,
              a.costliestPresetToDefault, b.costliestPresetName.c_str(), a.costliestPresetName.c_str());
  std::printf("one held note: %.2fx -> %.2fx a voice's share of the default 32-voice chord\n", b.oneNoteToShare,
              a.oneNoteToShare);
  std::printf("worst 64-sample block of a 32-note steal: %.2fx -> %.2fx a plain block\n", b.stealWorstToPlain,
              a.stealWorstToPlain);
  return 0;
}
