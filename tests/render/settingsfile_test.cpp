// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsfile.h"

#include "scratchdirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace Zembrel {
namespace Render {
namespace {

using Testing::ScratchDirectory;

// Checks how settings text becomes a list of ParameterSetting, how files are read under a size
// limit, and how a settings file named among other settings is expanded. The parser tests pass
// strings straight to parseSettingsText, where the file name is just a label that reappears in
// results and messages. The file tests work on real files in a ScratchDirectory that disappears
// when the test ends. Refused text is expected as UsageError and an unreadable file as
// SettingsFileError, and the wording of these messages is part of what is checked.
TEST(SettingsFile, ReadsOneTitleAndValueALineAroundCommentsAndSpaces)
{
  const std::string text = "# A warm pad\n"
                           "\n"
                           "Cutoff          = 1.25 kHz\n"
                           "   FM Osc1 to Sync1=0.05   # a touch of growl\n"
                           "Osc2Gain = \u2212\u221e dB\r\n"
                           "\t# the end\n"
                           "FilterType = BP";
  const std::vector<ParameterSetting> settings = parseSettingsText(text, "pad.txt");
  struct Expected {
    const char* title;
    const char* value;
    int line;
  };
  const Expected expected[] = {{"Cutoff", "1.25 kHz", 3},
                               {"FM Osc1 to Sync1", "0.05", 4},
                               {"Osc2Gain", "\u2212\u221e dB", 5},
                               {"FilterType", "BP", 7}};
  // Stops the test on a mismatch, since the loop runs over settings and would index past the end
  // of expected if there were more.
  ASSERT_EQ(settings.size(), std::size(expected));
  for (size_t i = 0; i < settings.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_TRUE(settings[i].byTitle);
    EXPECT_EQ(settings[i].title, expected[i].title);
    EXPECT_EQ(settings[i].text, expected[i].value);
    EXPECT_EQ(settings[i].file, "pad.txt");
    EXPECT_EQ(settings[i].line, expected[i].line);
  }
}

TEST(SettingsFile, AValueKeepsAnEqualsSignAfterTheFirst)
{
  // Only the first '=' separates title from value, so the second one stays in "a=b".
  const std::vector<ParameterSetting> settings = parseSettingsText("Name = a=b\n", "f.txt");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0].title, "Name");
  EXPECT_EQ(settings[0].text, "a=b");
}

TEST(SettingsFile, ALineThatIsNoSettingIsRefusedWithItsFileAndLine)
{
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"# pad\nCutoff 800 Hz\n", "pad.txt:2: wants TITLE = VALUE, not 'Cutoff 800 Hz'"},
      {"Cutoff = 800\n = 0.5\n", "pad.txt:2: the parameter title is missing before '='"},
      {"\n\nResonance =   # later\n", "pad.txt:3: Resonance has no value after '='"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseSettingsText(c.text, "pad.txt");
      // Without this, a parse that throws nothing would let the case pass.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(SettingsFile, ALongLineOrTitleIsEchoedCutTo80Characters)
{
  const std::string long200(200, 'x');
  const std::string first80(80, 'x');
  struct Case {
    std::string text;
    std::string message;
  };
  // Both inputs have 200 characters before any '=', and the message keeps 80 of them plus an
  // ellipsis. The first lacks '=' and has the whole line echoed; the second gets as far as the
  // value check and has its title echoed.
  const Case cases[] = {
      {long200 + "\n", "pad.txt:1: wants TITLE = VALUE, not '" + first80 + "\u2026'"},
      {long200 + " =\n", "pad.txt:1: " + first80 + "\u2026 has no value after '='"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      parseSettingsText(c.text, "pad.txt");
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      // One side is a std::string, so this compares the characters; two plain char pointers would
      // need EXPECT_STREQ.
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

TEST(SettingsFile, AByteOrderMarkAtTheStartIsNoPartOfTheFirstLine)
{
  const std::string mark = "\xef\xbb\xbf";
  const std::vector<ParameterSetting> settings =
      parseSettingsText(mark + "Cutoff = 800\r\nResonance = 0.5\r\n", "f.txt");
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].title, "Cutoff");
  EXPECT_EQ(settings[0].line, 1);
  EXPECT_EQ(settings[1].title, "Resonance");
  // A text made of the mark alone is as good as empty.
  EXPECT_TRUE(parseSettingsText(mark, "f.txt").empty());
  EXPECT_EQ(parseSettingsText(mark + "# a pad\nCutoff = 800\n", "f.txt").at(0).line, 2);
  // Only at the start: elsewhere it is a character of the line.
  EXPECT_EQ(parseSettingsText("Cutoff = 800\n" + mark + "Resonance = 0.5\n", "f.txt").at(1).title, mark + "Resonance");
}

TEST(SettingsFile, AFileOfOneMebibyteIsReadAndALargerOneRefusedUnread)
{
  ScratchDirectory scratch;
  const std::string path = scratch.file("sound.txt");
  const std::string setting = "Cutoff = 800\n# ";
  // The setting and the start of the comment take 15 bytes, and dashes inside the comment fill the
  // file to exactly the limit. The temporary stream closes at the end of the statement, so
  // everything is on disk before the file is read.
  std::ofstream(path) << setting << std::string(settingsFileLimitBytes - setting.size(), '-');
  EXPECT_EQ(readSettingsFile(path).size(), 1u);

  // Sparse files: only their size counts.
  for (off_t size : {off_t(settingsFileLimitBytes) + 1, off_t(1) << 30}) {
    SCOPED_TRACE(size);
    // truncate extends the file without writing data, which keeps even the 1 GiB case cheap. The
    // expected message quotes this size, so a failed resize ends the test.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    try {
      readSettingsFile(path);
      ADD_FAILURE() << "read";
    } catch (const SettingsFileError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot read settings file " + path + ": it has " + std::to_string(size)
                                               + " bytes, more than the 1 MiB a settings file may have");
    }
  }
}

TEST(SettingsFile, AFileOfCommentsAloneSetsNothing)
{
  EXPECT_TRUE(parseSettingsText("# only a description\n\n", "f.txt").empty());
  EXPECT_TRUE(parseSettingsText("", "f.txt").empty());
}

TEST(SettingsFile, FilesAreReadInPlaceOfTheirOption)
{
  ScratchDirectory scratch;
  std::ofstream(scratch.file("a.txt")) << "# a\nCutoff = 500\nResonance = 0.8\n";
  ParameterSetting before;
  before.title = "Gain";
  before.text = "-6 dB";
  ParameterSetting file;
  file.settingsFile = scratch.file("a.txt");
  ParameterSetting after;
  // This setting goes by id instead of title, so the list mixes a titled setting, a settings file
  // and a numbered parameter.
  after.byTitle = false;
  after.id = 32;
  after.normalized = 0.25;

  const std::vector<ParameterSetting> expanded = expandSettingsFiles({before, file, after});
  // The file entry gives way to its two settings: 1 + 2 + 1 = 4, with Gain still first and id 32
  // still last.
  ASSERT_EQ(expanded.size(), 4u);
  EXPECT_EQ(expanded[0].title, "Gain");
  EXPECT_EQ(expanded[1].title, "Cutoff");
  EXPECT_EQ(expanded[1].file, scratch.file("a.txt"));
  EXPECT_EQ(expanded[1].line, 2);
  EXPECT_EQ(expanded[2].title, "Resonance");
  EXPECT_EQ(expanded[3].id, 32);
}

TEST(SettingsFile, AFileThatCannotBeReadIsNamed)
{
  ScratchDirectory scratch;
  try {
    readSettingsFile(scratch.file("none.txt"));
    ADD_FAILURE() << "read a missing file";
  } catch (const SettingsFileError& error) {
    // The ending is the system's own text for a missing file, so the cause must be carried through
    // into the message.
    EXPECT_EQ(std::string(error.what()),
              "cannot read settings file " + scratch.file("none.txt") + ": No such file or directory");
  }
  // A directory exists but cannot be read as a file. Only the exception type is checked here.
  EXPECT_THROW(readSettingsFile(scratch.path()), SettingsFileError);
}

} // namespace
} // namespace Render
} // namespace Zembrel
