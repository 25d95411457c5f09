// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets through zembrel-render, as a user plays them: each
// renders a chord, a melody, a low note and the demo phrase with every
// sample a number, audible, and below full scale at its own Gain; each
// is found by its name in any letter case and saves back to the same bytes.

#include "presettext.h"
#include "midibuilder.h"
#include "scratchdirectory.h"
#include "tooltesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Zembrel {
namespace Render {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

const std::string tool = ZEMBREL_RENDER_TOOL;
const fs::path presetSources = ZEMBREL_PRESET_SOURCES;
const fs::path builtPresets = ZEMBREL_FACTORY_PRESETS;

// Category/Name of every preset text, sorted.
std::vector<std::string> presetNames() { return Steinberg::Synth::presettext::presetNames(presetSources); }

struct Phrase {
  const char* name;
  std::vector<TimedNote> notes; // empty: the tool's demo phrase
  double seconds;               // where the notes end
};

// A chord, a melody and a low note on their own, so that none of them may
// be silent, and the demo phrase, where they sound together.
const std::vector<Phrase> phrases = {
    {"chord", {{0, 960, 57, 90}, {0, 960, 60, 90}, {0, 960, 64, 90}}, 1.0},
    {"melody",
     {{0, 216, 76, 100},
      {240, 216, 81, 100},
      {480, 216, 79, 100},
      {720, 216, 76, 100},
      {960, 216, 72, 100},
      {1200, 216, 74, 100},
      {1440, 216, 76, 100},
      {1680, 216, 72, 100}},
     2.0},
    {"low note", {{0, 960, 33, 100}}, 1.0},
    {"demo phrase", {}, 10.0},
};

void writeBytes(const std::string& path, const Bytes& bytes)
{
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string withCase(std::string text, int (*change)(int))
{
  for (char& c : text) c = char(change(static_cast<unsigned char>(c)));
  return text;
}

class FactoryPreset : public ::testing::TestWithParam<std::string> {
protected:
  ToolRun run(const std::vector<std::string>& arguments) { return runTool(tool, arguments, logs.path()); }
  std::string built() const
  {
    return (builtPresets / Steinberg::Synth::presettext::builtPresetFileName(GetParam())).string();
  }
  std::string name() const { return fs::path(GetParam()).filename().string(); }

  ScratchDirectory scratch;
  ScratchDirectory logs;
};

TEST_P(FactoryPreset, PlaysAChordAMelodyALowNoteAndTheDemoAsNumbersAudiblyBelowFullScale)
{
  for (const Phrase& phrase : phrases) {
    SCOPED_TRACE(phrase.name);
    std::vector<std::string> arguments = {"--preset", built(), "-o", scratch.file("out.wav"), "--format", "float"};
    if (!phrase.notes.empty()) {
      writeBytes(scratch.file("phrase.mid"), notesFile(phrase.notes));
      arguments.push_back(scratch.file("phrase.mid"));
    }
    const ToolRun result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The tool warns about samples that were not numbers (and writes them
    // as silence) and about a peak above full scale.
    EXPECT_EQ(result.err, "");
    const Sound sound = readSound(scratch.file("out.wav"));
    ASSERT_TRUE(sound.read);
    ASSERT_GE(sound.seconds(), phrase.seconds);

    float peak = 0.0f;
    for (const std::vector<float>* channel : {&sound.left, &sound.right})
      for (float sample : *channel) {
        ASSERT_TRUE(std::isfinite(sample));
        peak = std::max(peak, std::fabs(sample));
      }
    EXPECT_LT(peak, 1.0f) << "at its own Gain every preset stays below 0 dBFS";
    // -50 dBFS over the time the notes are held.
    EXPECT_GT(rms(sound.left, 0, sound.at(phrase.seconds)), 0.00316) << "the notes are not heard";
  }
}

TEST_P(FactoryPreset, IsFoundByItsNameInAnyLetterCaseAndSavesBackToTheSameBytes)
{
  const std::string original = fileContents(built());
  ASSERT_FALSE(original.empty());
  for (const std::string& asked :
       {name(), withCase(name(), std::tolower), withCase(name(), std::toupper), name() + ".vstpreset", built()}) {
    SCOPED_TRACE(asked);
    const std::string saved = scratch.file("saved.vstpreset");
    const ToolRun result = run({"--preset", asked, "--save-preset", saved, "--quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fileContents(saved), original);
  }
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
  std::string name;
  for (char c : info.param)
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (c == '/')
      name += '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryPreset, ::testing::ValuesIn(presetNames()), testName);

// --preset NAME with HOME pointing at a scratch folder, whose
// .vst3/presets/Tarvik/Zembrel is the user's preset folder.
class PresetByName : public ::testing::Test {
protected:
  PresetByName() : userFolder(home.file(".vst3/presets/Tarvik/Zembrel"))
  {
    const char* old = std::getenv("HOME");
    if (old) oldHome = old;
    ::setenv("HOME", home.path().c_str(), 1);
  }
  ~PresetByName() override
  {
    if (oldHome.empty())
      ::unsetenv("HOME");
    else
      ::setenv("HOME", oldHome.c_str(), 1);
  }

  ToolRun run(const std::vector<std::string>& arguments) { return runTool(tool, arguments, logs.path()); }

  // A preset of the user's own in the user's folder.
  std::string userPreset(const std::string& relative, const std::string& cutoff)
  {
    const std::string path = userFolder + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    const ToolRun saved = run({"--set", "Cutoff=" + cutoff, "--save-preset", path, "--quiet"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    return path;
  }

  // The preset that --preset asked loads, saved again.
  std::string loaded(const std::string& asked)
  {
    const std::string saved = scratch.file("loaded.vstpreset");
    const ToolRun result = run({"--preset", asked, "--save-preset", saved, "--quiet"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return fileContents(saved);
  }

  ScratchDirectory home;
  ScratchDirectory scratch;
  ScratchDirectory logs;
  std::string userFolder;
  std::string oldHome;
};

TEST_F(PresetByName, FindsTheUsersOwnPresetsInTheirCategoryFolders)
{
  const std::string mine = userPreset("My Sounds/Dark Keys.vstpreset", "400");
  EXPECT_EQ(loaded("dark keys"), fileContents(mine));
  EXPECT_EQ(loaded("DARK KEYS.vstpreset"), fileContents(mine));
}

TEST_F(PresetByName, TheBuildsFactoryPresetComesBeforeAUserPresetOfTheSameName)
{
  const std::string factory = presetNames().front();
  const std::string name = fs::path(factory).filename().string();
  userPreset(name + ".vstpreset", "400");
  EXPECT_EQ(loaded(name),
            fileContents((builtPresets / Steinberg::Synth::presettext::builtPresetFileName(factory)).string()));
}

TEST_F(PresetByName, APathOrAFileInTheCurrentFolderIsTakenAsItIs)
{
  // Files named like a factory preset, given by a path or found in the
  // current folder, are those files.
  const std::string name = fs::path(presetNames().front()).filename().string();
  const std::string elsewhere = scratch.file(name);
  ASSERT_EQ(run({"--set", "Cutoff=400", "--save-preset", elsewhere, "--quiet"}).exitCode, 0);
  EXPECT_EQ(loaded(elsewhere), fileContents(elsewhere));

  const fs::path before = fs::current_path();
  fs::current_path(scratch.path());
  const std::string here = loaded(name);
  fs::current_path(before);
  EXPECT_EQ(here, fileContents(elsewhere));
}

TEST_F(PresetByName, TwoUserPresetsOfOneNameAskForAPath)
{
  userPreset("A/Twin.vstpreset", "400");
  userPreset("B/twin.vstpreset", "500");
  const ToolRun result = run({"--preset", "Twin", "-o", scratch.file("out.wav")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("2 presets in " + userFolder + " are named 'Twin'"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("give the path of the one you mean"), std::string::npos) << result.err;
  EXPECT_FALSE(fileExists(scratch.file("out.wav")));
}

TEST_F(PresetByName, AnUnknownNameGetsOneLineWithTheClosestNames)
{
  userPreset("Mine/Zorblax Pad.vstpreset", "400");
  userPreset("Mine/Zorblax Pads.vstpreset", "500");
  const ToolRun result = run({"--preset", "zorblax padd", "-o", scratch.file("out.wav")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(result.err, "zembrel-render: --preset: no file 'zorblax padd' and no preset of that name in "
                            + builtPresets.string() + ", " + userFolder
                            + ", /usr/share/vst3/presets/Tarvik/Zembrel or /usr/local/share/vst3/presets/Tarvik/Zembrel"
                              "; closest: Zorblax Pad, Zorblax Pads\n");
  EXPECT_FALSE(fileExists(scratch.file("out.wav")));
}

} // namespace
} // namespace Render
} // namespace Zembrel
