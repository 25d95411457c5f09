// SPDX-License-Identifier: GPL-3.0-or-later
// Two engine trees in one process, their engines in lanes timed block for
// block in turns: before and after a change, as the same machine runs them
// at the same moments. On a shared or virtual machine, whose speed can
// change by half for seconds or minutes, tables timed one after the other
// differ by more than the changes worth measuring; blocks in turns keep
// their ratios (inturns.h).
//
// Each tree is a shared library built from enginecostprobe.cpp against that
// tree's engine (the build makes build/tools/benchmark/libzembrel_cost_probe.so
// for this one). The rows are those of engine_cost_table, without the scalar
// reference, each chord timed in turns with the other tree's and with each
// tree's default patch (32 voices); the passes and medians are as there.

#include "costoptions.h"
#include "costrows.h"
#include "costsummary.h"
#include "heldchordtiming.h"
#include "inturns.h"
#include "repetitions.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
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

const char* usage =
    "usage: engine_cost_compare BEFORE.so AFTER.so [--presets DIR] [--seconds S] [--passes N] [--steal-rounds N]\n"
    "  BEFORE.so, AFTER.so  cost probe libraries of the two engine trees\n"
    "  --presets DIR        the preset texts, DIR/CATEGORY/NAME.txt (default: the source tree's)\n"
    "  --seconds S          how long each chord is held and timed from its note-on (default 10)\n"
    "  --passes N           passes over all rows, each block's median counted (default 5)\n"
    "  --steal-rounds N     fresh engines per tree the steal is timed in per pass (default 20)\n";

using Passes = std::vector<std::vector<double>>; // block times, one list per pass

struct Row {
  explicit Row(const CostRow& row) : row(row) {}

  CostRow row;
  // Each tree's chord and its default patch (32 voices) beside it.
  Passes before, after, beforeReference, afterReference;

  static double nanoseconds(const Passes& passes, int voices)
  {
    return blockwiseMedianSum(passes) / (double(passes.front().size()) * chordBlockSize * voices);
  }
  static double seconds(const Passes& passes) { return passes.front().size() * chordBlockSize / chordSampleRate; }
  double afterToBefore() const { return median(ratiosByPass(after, row.voices, before, row.voices)); }
  double beforeToDefault() const { return median(ratiosByPass(before, row.voices, beforeReference, 32)); }
  double afterToDefault() const { return median(ratiosByPass(after, row.voices, afterReference, 32)); }
};

// A chord of one tree's probe, ended with the object.
struct ProbeChord {
  ProbeChord(Probe& probe, const std::string& patch, int voices) : probe(probe)
  {
    chord = probe.chordStart(0, patch.c_str(), voices);
    if (!chord) Probe::fail(probe.error());
  }
  ~ProbeChord() { probe.chordEnd(chord); }
  ProbeChord(const ProbeChord&) = delete;
  ProbeChord& operator=(const ProbeChord&) = delete;
  double timeNextBlock() { return probe.chordBlock(chord); }

  Probe& probe;
  void* chord = nullptr;
};

// One pass of a row: both trees' chords and their references in turns.
void timeRow(Row& row, Probe& before, Probe& after, double seconds)
{
  ProbeChord beforeChord(before, row.row.patch, row.row.voices);
  ProbeChord afterChord(after, row.row.patch, row.row.voices);
  ProbeChord beforeReference(before, "default", 32);
  ProbeChord afterReference(after, "default", 32);
  auto times = timeInTurns({{[&] { return beforeChord.timeNextBlock(); }},
                            {[&] { return afterChord.timeNextBlock(); }},
                            {[&] { return beforeReference.timeNextBlock(); }, 0},
                            {[&] { return afterReference.timeNextBlock(); }, 1}},
                           static_cast<size_t>(seconds * chordSampleRate / chordBlockSize + 0.5));
  row.before.push_back(std::move(times[0]));
  row.after.push_back(std::move(times[1]));
  row.beforeReference.push_back(std::move(times[2]));
  row.afterReference.push_back(std::move(times[3]));
}

} // namespace

int main(int argc, char** argv)
{
  CostOptions options;
  options.presets = ZEMBREL_PRESET_SOURCES;
  std::vector<std::string> libraries;
  if (!readCostOptions(argc, argv, usage, options, libraries) || libraries.size() != 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  Probe before(libraries[0]);
  Probe after(libraries[1]);

  std::vector<Row> rows;
  try {
    for (const CostRow& row : costRows(options.presets)) rows.emplace_back(row);
  } catch (const std::exception& error) {
    Probe::fail(error.what());
  }

  // Warm-up, as in engine_cost_table.
  {
    Row warmUp(rows[defaultChordRow].row);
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

  std::printf("Engine in lanes, before and after, timed in turns: ns per voice-sample, 48 kHz, blocks of 512, "
              "flush-to-zero\n");
  std::printf("before: %s (lanes: %s)\nafter:  %s (lanes: %s)\n", before.path.c_str(), before.laneTarget(),
              after.path.c_str(), after.laneTarget());
  std::printf("Chords held up to %.1f s from note-on; medians of %d passes; steal: medians of %d rounds\n\n",
              options.seconds, options.passes, options.stealRounds * options.passes);
  std::printf("%-38s %6s %8s %8s %10s %10s %8s %9s %9s\n", "row", "voices", "before s", "after s", "before", "after",
              "after/b", "b/default", "a/default");
  for (const Row& row : rows)
    std::printf("%-38s %6d %8.1f %8.1f %10.1f %10.1f %8.2f %9.2f %9.2f\n", row.row.name.c_str(), row.row.voices,
                Row::seconds(row.before), Row::seconds(row.after), Row::nanoseconds(row.before, row.row.voices),
                Row::nanoseconds(row.after, row.row.voices), row.afterToBefore(), row.beforeToDefault(),
                row.afterToDefault());
  // Each round's steal blocks come from one fresh engine.
  auto worstToPlain = [&](int tree) {
    std::vector<double> ratios;
    for (size_t round = 0; round < worst[tree].size(); ++round)
      ratios.push_back(worst[tree][round] / plain[tree][round]);
    return median(ratios);
  };
  const double blockVoiceSamples = 64.0 * 32.0;
  std::printf("%-38s %6d %8s %8s %10.1f %10.1f\n", "steal: plain 64-sample block", 32, "-", "-",
              median(plain[0]) / blockVoiceSamples, median(plain[1]) / blockVoiceSamples);
  std::printf("%-38s %6d %8s %8s %10.1f %10.1f\n", "steal: worst 64-sample block", 32, "-", "-",
              median(worst[0]) / blockVoiceSamples, median(worst[1]) / blockVoiceSamples);

  std::vector<std::pair<std::string, double>> beforePresets, afterPresets;
  for (const Row& row : rows)
    if (row.row.preset) {
      beforePresets.emplace_back(row.row.name, row.beforeToDefault());
      afterPresets.emplace_back(row.row.name, row.afterToDefault());
    }
  const PresetSummary b = summarizePresets(beforePresets);
  const PresetSummary a = summarizePresets(afterPresets);
  const Row& chord = rows[defaultChordRow];
  const Row& heavy = rows[heavyRow];
  const Row& note = rows[oneNoteRow];
  std::printf("\nBefore -> after:\n");
  std::printf("default patch, 32 voices: after/before %.2f (%.1f -> %.1f ns per voice-sample)\n", chord.afterToBefore(),
              Row::nanoseconds(chord.before, 32), Row::nanoseconds(chord.after, 32));
  std::printf("heavy patch, 32 voices: after/before %.2f (%.1f -> %.1f ns per voice-sample)\n", heavy.afterToBefore(),
              Row::nanoseconds(heavy.before, 32), Row::nanoseconds(heavy.after, 32));
  std::printf("median preset: %.2fx -> %.2fx the default (%s -> %s)\n", b.median, a.median, b.medianName.c_str(),
              a.medianName.c_str());
  std::printf("costliest preset: %.2fx -> %.2fx the default (%s -> %s)\n", b.costliest, a.costliest,
              b.costliestName.c_str(), a.costliestName.c_str());
  std::printf("one held note: %.2fx -> %.2fx a voice's share of the default 32-voice chord\n", note.beforeToDefault(),
              note.afterToDefault());
  std::printf("worst 64-sample block of a 32-note steal: %.2fx -> %.2fx a plain block\n", worstToPlain(0),
              worstToPlain(1));
  return 0;
}
