// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets through zembrel-render, as a musician hears them: a
// sound keeps its brightness at every sample rate, a song's first note is as
// loud as its repeats, held chords carry no DC, and a note that steals a
// voice starts as softly as one on a free voice.

#include "presettext.h"
#include "midibuilder.h"
#include "scratchdirectory.h"
#include "soundanalysis.h"
#include "tooltesting.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>

namespace Zembrel {
namespace Render {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

const std::string tool = ZEMBREL_RENDER_TOOL;
const fs::path presetSources = ZEMBREL_PRESET_SOURCES;
const fs::path builtPresets = ZEMBREL_FACTORY_PRESETS;

constexpr uint32_t ticksPerSecond = 960; // TimedNote's 480 a beat at 120 a minute

uint32_t ticks(double seconds) { return static_cast<uint32_t>(seconds * ticksPerSecond + 0.5); }

class PresetRender : public ::testing::Test {
protected:
  // Renders the notes (or the demo phrase when there are none) with the
  // preset (none: the default sound) at the rate; the left channel.
  std::vector<float> render(const std::string& preset, double rate, const std::vector<TimedNote>& notes = {})
  {
    std::vector<std::string> arguments = {
        "--quiet", "--format", "float", "--rate", std::to_string(int(rate)), "-o", scratch.file("out.wav")};
    if (!preset.empty()) {
      arguments.push_back("--preset");
      arguments.push_back((builtPresets / Steinberg::Synth::presettext::builtPresetFileName(preset)).string());
    }
    if (!notes.empty()) {
      const Bytes file = notesFile(notes);
      std::ofstream(scratch.file("notes.mid"), std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
      arguments.push_back(scratch.file("notes.mid"));
    }
    const ToolRun run = runTool(tool, arguments, logs.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Sound sound = readSound(scratch.file("out.wav"));
    EXPECT_TRUE(sound.read);
    return sound.left;
  }

  ScratchDirectory scratch;
  ScratchDirectory logs;
};

// --- brightness at every rate ------------------------------------------------

// Presets whose brightness still follows the rate, for reasons of the design
// that the same sound at every rate does not cover, each with its own bound:
// a sound that changed more would have gone wrong in another way.
const std::map<std::string, double> rateDependentBrightness = {
    // A low-resonance low-pass tuned near 20 kHz, which the filter's design
    // places nearer its rate's Nyquist frequency at 44.1 kHz than at 96 kHz:
    // brighter at the lower rates. With the filter bypassed they agree within
    // 0.3 %.
    {"Bells/Glass Bell", 0.25},
    {"Bells/Church Bell", 0.15},
    {"Plucks/Kalimba", 0.20},
    // A resonance made by feeding the filter's output back a sample later,
    // which is a shorter time at a higher rate: the peak stands higher at
    // 96 kHz (1.22 times the centroid; 1.04 at 48 kHz).
    {"Basses/Acid Bass", 0.25},
    // Saws whose transition regions last a number of samples, not a time, and
    // hard sync and driven shapers that alias: darker or brighter with the
    // rate.
    {"Leads/Sync Lead", 0.10},
    {"Strings/Pizzicato Strings", 0.10},
    {"Effects/Laser Zap", 0.25},
    // Pink noise made sample by sample: its band follows the rate.
    {"Leads/Breathy Flute", 0.10},
    // Chords struck again while their last notes still ring: a voice restarted
    // while it sounds does not fade in, and its start's spectrum widens with
    // the rate. With a release too short for that they agree within 1 %.
    {"Bells/Music Box", 0.12},
};

class PresetBrightness : public PresetRender, public ::testing::WithParamInterface<std::string> {};

TEST_P(PresetBrightness, IsTheSameAt48And96KilohertzAsAt44Point1)
{
  // FM depths used to be per sample, so FM sounds brightened with the rate
  // (Electric Piano +32 % at 96 kHz, Glass Pad +105 %).
  const double reference = ZembrelTesting::spectralCentroid(render(GetParam(), 44100.0), 44100.0);
  ASSERT_GT(reference, 100.0);
  const auto exception = rateDependentBrightness.find(GetParam());
  const double bound = exception == rateDependentBrightness.end() ? 0.05 : exception->second;
  for (double rate : {48000.0, 96000.0}) {
    const double centroid = ZembrelTesting::spectralCentroid(render(GetParam(), rate), rate);
    EXPECT_NEAR(centroid / reference, 1.0, bound) << rate << " Hz: " << centroid << " Hz against " << reference;
  }
}

INSTANTIATE_TEST_SUITE_P(Factory, PresetBrightness,
                         ::testing::ValuesIn(Steinberg::Synth::presettext::presetNames(presetSources)),
                         [](const auto& info) {
                           std::string name;
                           for (char c : info.param)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// --- the first note of a song --------------------------------------------------

double dB(double ratio) { return 20.0 * std::log10(ratio); }

TEST_F(PresetRender, TheFirstNoteOfASongIsAsLoudAsItsRepeat)
{
  // A fresh voice's sustain level used to glide down from full level over
  // its first note's first 40 ms: +2.4 dB on the default sound, +3 dB on
  // these presets. The repeat lands on the same voice after the first ended.
  constexpr double rate = 48000.0;
  const size_t window = 2400; // 50 ms
  // Presets of one oscillator or of locked ones: detuned saws beat, and
  // where in its beat a repeat starts changes its first 50 ms.
  for (const std::string preset : {"", "Keys/Funky Clav", "Effects/Laser Zap"}) {
    SCOPED_TRACE(preset.empty() ? "the default sound" : preset);
    const auto out = render(preset, rate, {{0, ticks(0.5), 60, 100}, {ticks(3.0), ticks(0.5), 60, 100}});
    const size_t repeat = size_t(3.0 * rate);
    ASSERT_GT(out.size(), repeat + window);
    const double first = rms(out, 0, window);
    const double again = rms(out, repeat, repeat + window);
    ASSERT_GT(again, 1e-3);
    EXPECT_NEAR(dB(first / again), 0.0, 0.1);
  }
}

// --- DC of held chords ---------------------------------------------------------

TEST_F(PresetRender, HeldChordsCarryNoDc)
{
  // Hard sync and fixed-frequency slaves put out DC: -23 dBFS on Sync
  // Lead's held chord, and almost nothing but DC above MIDI 100.
  constexpr double rate = 48000.0;
  for (const std::string preset : {"Leads/Sync Lead", "Effects/Robot Chatter", "Pads/Choir Pad"}) {
    for (int root : {48, 72, 96}) {
      SCOPED_TRACE(::testing::Message() << preset << ", root " << root);
      std::vector<TimedNote> chord;
      for (int step : {0, 4, 7, 11, 14}) chord.push_back({0, ticks(3.0), uint8_t(root + step), 100});
      const auto out = render(preset, rate, chord);
      // The held part after the first second, when the blocker has settled.
      ASSERT_GT(out.size(), size_t(3.0 * rate));
      const auto begin = out.begin() + size_t(1.0 * rate);
      const auto end = out.begin() + size_t(3.0 * rate);
      const double mean = std::accumulate(begin, end, 0.0) / double(end - begin);
      EXPECT_GT(rms(out, size_t(1.0 * rate), size_t(3.0 * rate)), 1e-4) << "audible";
      EXPECT_LT(std::abs(mean), 1e-3) << "DC below -60 dBFS";
    }
  }
}

// --- a note that steals a voice ---------------------------------------------------

TEST_F(PresetRender, ANoteThatStealsAVoiceStartsWithoutATick)
{
  // A stolen voice's new note used to start without the 1 ms fade-in of a
  // note on a free voice: energy above 8 kHz 15 to 20 dB higher. Here 31
  // or 32 low notes hold (32 take every voice), then a high note starts.
  constexpr double rate = 48000.0;
  const double start = 1.0;
  for (const std::string preset : {"Basses/Round Sub Bass", "Keys/Electric Piano"}) {
    SCOPED_TRACE(preset);
    auto highAtStart = [&](int held) {
      std::vector<TimedNote> notes;
      for (int i = 0; i < held; ++i) notes.push_back({0, ticks(2.0), uint8_t(28 + i), 70});
      notes.push_back({ticks(start), ticks(0.5), 88, 110});
      const auto out = render(preset, rate, notes);
      const auto high = ZembrelTesting::highPassed(out, rate, 8000.0);
      const size_t at = size_t(start * rate);
      return ZembrelTesting::energy(high, at, at + 480); // 10 ms
    };
    const double freeVoice = highAtStart(31);
    const double stolenVoice = highAtStart(32);
    ASSERT_GT(freeVoice, 0.0);
    EXPECT_LT(ZembrelTesting::decibels(stolenVoice / freeVoice), 3.0);
  }
}

} // namespace
} // namespace Render
} // namespace Zembrel
