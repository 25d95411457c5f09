// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <gtest/gtest.h>

namespace Zembrel {
namespace Render {
namespace {

TEST(CommandLine, DefaultsNeedOnlyAnOutput)
{
  // The default values checked here are what a user gets without asking, so a changed default has
  // to be changed here as well.
  const RenderOptions options = parseCommandLine({"-o", "demo.wav"});
  EXPECT_EQ(options.output, "demo.wav");
  EXPECT_TRUE(options.midiFile.empty());
  EXPECT_TRUE(options.plugin.empty());
  EXPECT_EQ(options.format, SampleFormat::pcm24);
  EXPECT_EQ(options.sampleRate, 44100);
  EXPECT_EQ(options.blockSize, 512);
  EXPECT_DOUBLE_EQ(options.maxTailSeconds, 30.0);
  EXPECT_FALSE(options.quiet);
}

TEST(CommandLine, EveryOptionInBothSpellings)
{
  // The whole command line is built twice from the same calls, once as two arguments per option
  // and once joined by an equals sign, so both spellings have to give the same options.
  for (bool attached : {false, true}) {
    SCOPED_TRACE(attached ? "--option=value" : "--option value");
    std::vector<std::string> arguments;
    auto add = [&](const std::string& option, const std::string& value) {
      if (attached) {
        arguments.push_back(option + "=" + value);
      } else {
        arguments.push_back(option);
        arguments.push_back(value);
      }
    };
    add("--output", "out.wav");
    add("--plugin", "/opt/Z.vst3");
    add("--format", "float");
    add("--rate", "96000");
    add("--block", "64");
    add("--max-tail", "2.5");
    add("--preset", "in.vstpreset");
    add("--save-preset", "out.vstpreset");
    // The MIDI file has no option of its own. It stands before --quiet here, so a plain argument
    // need not be the last one.
    arguments.push_back("song.mid");
    arguments.push_back("--quiet");

    const RenderOptions options = parseCommandLine(arguments);
    EXPECT_EQ(options.output, "out.wav");
    EXPECT_EQ(options.plugin, "/opt/Z.vst3");
    EXPECT_EQ(options.format, SampleFormat::float32);
    EXPECT_EQ(options.sampleRate, 96000);
    EXPECT_EQ(options.blockSize, 64);
    EXPECT_DOUBLE_EQ(options.maxTailSeconds, 2.5);
    EXPECT_EQ(options.presetIn, "in.vstpreset");
    EXPECT_EQ(options.presetOut, "out.vstpreset");
    EXPECT_EQ(options.midiFile, "song.mid");
    EXPECT_TRUE(options.quiet);
  }
}

TEST(CommandLine, SettingsKeepTheirOrderAndSplitAtTheFirstEquals)
{
  // In "--set=FM Osc1 to Sync1=0.5" the first equals sign ends the option's name, and the next one
  // splits the title from the value. Spaces in a title are kept.
  const RenderOptions options = parseCommandLine(
      {"--set", "Cutoff=500", "--set-normalized", "32=0.25", "--set=FM Osc1 to Sync1=0.5", "-o", "x.wav"});
  ASSERT_EQ(options.settings.size(), 3u);
  EXPECT_TRUE(options.settings[0].byTitle);
  EXPECT_EQ(options.settings[0].title, "Cutoff");
  EXPECT_EQ(options.settings[0].text, "500");
  // byTitle tells which fields count: title and text for --set, id and normalized for
  // --set-normalized. The text stays as typed, while the normalized value is already a number.
  EXPECT_FALSE(options.settings[1].byTitle);
  EXPECT_EQ(options.settings[1].id, 32);
  EXPECT_DOUBLE_EQ(options.settings[1].normalized, 0.25);
  EXPECT_EQ(options.settings[2].title, "FM Osc1 to Sync1");
  EXPECT_EQ(options.settings[2].text, "0.5");
}

TEST(CommandLine, ASettingsFileTakesItsPlaceAmongTheSettings)
{
  // No -o is given, as saving a preset is work enough for a command line.
  const RenderOptions options = parseCommandLine({"--set", "Cutoff=500", "--set-file", "pad.txt", "--set-file=more.txt",
                                                  "--set", "Gain=-6 dB", "--save-preset", "p.vstpreset"});
  ASSERT_EQ(options.settings.size(), 4u);
  EXPECT_EQ(options.settings[0].title, "Cutoff");
  // A settings file is an entry in the same list, told apart by a settingsFile that is not empty.
  // The list keeps the order of the command line, so the file's place between Cutoff and Gain is
  // not lost.
  EXPECT_EQ(options.settings[1].settingsFile, "pad.txt");
  EXPECT_EQ(options.settings[2].settingsFile, "more.txt");
  EXPECT_EQ(options.settings[3].title, "Gain");
  EXPECT_TRUE(options.settings[0].settingsFile.empty());
}

TEST(CommandLine, FormatsByName)
{
  const std::pair<const char*, SampleFormat> formats[] = {
      {"pcm16", SampleFormat::pcm16}, {"pcm24", SampleFormat::pcm24}, {"float", SampleFormat::float32}};
  for (const auto& [name, format] : formats) {
    EXPECT_EQ(parseCommandLine({"--format", name, "-o", "x.wav"}).format, format) << name;
    // The name is checked in both directions, so formatName() gives back the very word that
    // --format takes.
    EXPECT_STREQ(formatName(format), name);
  }
}

TEST(CommandLine, SavingAPresetOrListingNeedsNoOutput)
{
  // Each of these gives the tool something to do without rendering, so the "nothing to do" error
  // must not appear.
  EXPECT_NO_THROW(parseCommandLine({"--save-preset", "p.vstpreset"}));
  EXPECT_NO_THROW(parseCommandLine({"--list-params"}));
  EXPECT_NO_THROW(parseCommandLine({"--help"}));
}

TEST(CommandLine, MistakesAreReportedInOneLine)
{
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The messages are substrings of the expected errors. Several cases sit just past a limit, such
  // as a block size of 0 where 1 is the least. "nan" has a case of its own because comparisons
  // with it are false, so a plain check for too small or too large would let it through.
  const Case cases[] = {
      {{}, "nothing to do: give -o FILE.wav"},
      {{"song.mid"}, "nothing to do"},
      {{"-o", "x.wav", "--loud"}, "unknown option --loud"},
      {{"-o"}, "-o needs a value"},
      {{"-o", "x.wav", "--format", "mp3"}, "--format wants pcm16, pcm24 or float, not 'mp3'"},
      {{"-o", "x.wav", "--rate", "44.1k"}, "--rate wants a whole number from 8000 to 384000, not '44.1k'"},
      {{"-o", "x.wav", "--rate", "1000"}, "--rate wants a whole number from 8000"},
      {{"-o", "x.wav", "--block", "0"}, "--block wants a whole number from 1 to 16384, not '0'"},
      {{"-o", "x.wav", "--max-tail", "-1"}, "--max-tail wants seconds from 0 to 3600"},
      {{"-o", "x.wav", "--max-tail", "nan"}, "--max-tail wants seconds"},
      {{"-o", "x.wav", "--set", "Cutoff"}, "--set wants TITLE=VALUE, not 'Cutoff'"},
      {{"-o", "x.wav", "--set", "=500"}, "--set wants TITLE=VALUE"},
      {{"-o", "x.wav", "--set", "Cutoff="}, "--set wants TITLE=VALUE"},
      {{"-o", "x.wav", "--set-normalized", "Cutoff=0.5"}, "--set-normalized wants a parameter id"},
      {{"-o", "x.wav", "--set-normalized", "27=1.5"}, "--set-normalized wants a value from 0 to 1, not '1.5'"},
      {{"-o", "x.wav", "a.mid", "b.mid"}, "only one MIDI file can be rendered at a time"},
      {{"-o", "x.wav", "--quiet=yes"}, "--quiet takes no value"},
      {{"-o", "x.wav", "--set-file", ""}, "--set-file needs a file name"},
      {{"-o", "x.wav", "--set-file"}, "--set-file needs a value"},
      {{"-o", "x.wav", "--preset="}, "--preset needs a preset file or a preset's name"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The cases have no names, so the joined arguments identify a failing one in the output.
    for (const std::string& argument : c.arguments) joined += argument + " ";
    SCOPED_TRACE(joined);
    try {
      parseCommandLine(c.arguments);
      // This does not leave the loop, so the remaining cases still run after one was accepted.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
  }
}

} // namespace
} // namespace Render
} // namespace Zembrel
