// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Playing the build's factory presets through zembrel-render for the tests
// that listen to them: the demo phrase or notes of a test's own, in float,
// so that nothing is clipped before it is measured.

#include "presettext.h"
#include "midibuilder.h"
#include "scratchdirectory.h"
#include "tooltesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {
namespace Testing {

// TimedNote's 480 ticks a beat at 120 beats a minute.
constexpr double ticksPerSecond = 960.0;

inline uint32_t ticksAt(double seconds) { return static_cast<uint32_t>(seconds * ticksPerSecond + 0.5); }

// Category/Name of every factory preset text, sorted.
inline std::vector<std::string> factoryPresetNames()
{
  return Steinberg::Synth::presettext::presetNames(ZEMBREL_PRESET_SOURCES);
}

// The first line of the preset's text, without its "# ".
inline std::string presetDescription(const std::string& preset)
{
  std::ifstream text(std::filesystem::path(ZEMBREL_PRESET_SOURCES) / (preset + ".txt"));
  std::string line;
  std::getline(text, line);
  return line.rfind("# ", 0) == 0 ? line.substr(2) : line;
}

// A gtest name for Category/Name.
inline std::string presetTestName(const std::string& preset)
{
  return Steinberg::Synth::presettext::presetIdentifier(preset);
}

class PresetPlayer {
public:
  // The preset (Category/Name) playing the notes, or the demo phrase when
  // there are none, at 44.1 kHz, the tool's default rate; more options
  // after these.
  Sound play(const std::string& preset, const std::vector<TimedNote>& notes = {},
             const std::vector<std::string>& more = {})
  {
    const std::string built =
        (std::filesystem::path(ZEMBREL_FACTORY_PRESETS) / Steinberg::Synth::presettext::builtPresetFileName(preset))
            .string();
    std::vector<std::string> arguments = {"--preset", built};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return render(arguments, notes, preset);
  }

  // A sound of `--set` settings, "Title=Value", playing the demo phrase.
  Sound playSettings(const std::vector<std::string>& settings)
  {
    std::vector<std::string> arguments;
    for (const std::string& setting : settings) {
      arguments.push_back("--set");
      arguments.push_back(setting);
    }
    return render(arguments, {}, "settings");
  }

private:
  Sound render(std::vector<std::string> arguments, const std::vector<TimedNote>& notes, const std::string& what)
  {
    const std::vector<std::string> output = {"--quiet", "--format", "float", "-o", scratch.file("out.wav")};
    arguments.insert(arguments.begin(), output.begin(), output.end());
    if (!notes.empty()) {
      const Bytes file = notesFile(notes);
      std::ofstream(scratch.file("notes.mid"), std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
      arguments.push_back(scratch.file("notes.mid"));
    }
    ::unlink(scratch.file("out.wav").c_str());
    const ToolRun run = runTool(ZEMBREL_RENDER_TOOL, arguments, logs.path());
    EXPECT_EQ(run.exitCode, 0) << what << ": " << run.err;
    Sound sound = readSound(scratch.file("out.wav"));
    EXPECT_TRUE(sound.read) << what;
    return sound;
  }

  ScratchDirectory scratch;
  ScratchDirectory logs;
};

inline double amplitudeDb(double amplitude) { return 20.0 * std::log10(amplitude); }

inline float peakOf(const Sound& sound)
{
  float peak = 0.0f;
  for (const std::vector<float>* channel : {&sound.left, &sound.right})
    for (float sample : *channel) peak = std::max(peak, std::fabs(sample));
  return peak;
}

// The mean of [begin, end) of the left channel (both are the same).
inline double meanOf(const Sound& sound, size_t begin, size_t end)
{
  end = std::min(end, sound.left.size());
  if (end <= begin) return 0.0;
  return std::accumulate(sound.left.begin() + long(begin), sound.left.begin() + long(end), 0.0) / double(end - begin);
}

// RMS levels in dB of frames of `seconds` from the start.
inline std::vector<double> envelopeDb(const std::vector<float>& samples, double rate, double seconds)
{
  const size_t frame = size_t(seconds * rate + 0.5);
  std::vector<double> levels;
  for (size_t begin = 0; begin + frame <= samples.size(); begin += frame)
    levels.push_back(amplitudeDb(std::max(rms(samples, begin, begin + frame), 1e-12)));
  return levels;
}

} // namespace Testing
} // namespace Render
} // namespace Zembrel
