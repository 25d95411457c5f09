// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetlookup.h"

#include "options.h"
#include "scratchdirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Zembrel {
namespace Render {
namespace {

using Testing::ScratchDirectory;
namespace fs = std::filesystem;

// A factory folder and a user folder with presets in category folders.
class PresetLookup : public ::testing::Test {
protected:
  // Runs anew for each test, so a test may add files without disturbing the others. Warm Pad lies
  // in both folders, at different depths, and Old Organ two folders down with its extension in
  // capitals.
  PresetLookup()
  {
    for (const char* file : {"Basses/Round Sub Bass.vstpreset", "Pads/Warm Pad.vstpreset", "Pads/notes.txt"})
      touch(factory() + "/" + file);
    for (const char* file : {"Warm Pad.vstpreset", "Mine/Dark Keys.vstpreset", "Mine/Deeper/Old Organ.VSTPRESET"})
      touch(user() + "/" + file);
  }

  std::string factory() const { return scratch.file("factory"); }
  std::string user() const { return scratch.file("user"); }
  // The order is the search order: the factory folder comes before the user's.
  std::vector<std::string> folders() const { return {factory(), user()}; }

  // Makes missing parent folders first, since an ofstream creates only the file. The lookup tests
  // need just names, so the content is no real preset.
  static void touch(const std::string& path)
  {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "preset";
  }

  // Returns the UsageError's text, or "found" when nothing was thrown. An exception of another
  // type passes through and fails the test.
  std::string errorFor(const std::string& argument) const
  {
    try {
      findPreset(argument, folders());
    } catch (const UsageError& error) {
      return error.what();
    }
    return "found";
  }

  ScratchDirectory scratch;
};

TEST_F(PresetLookup, FindsByNameInAnyLetterCaseWithOrWithoutTheExtension)
{
  struct Case {
    const char* asked;
    std::string found;
  };
  // The answer keeps the file's own spelling, whatever the case asked for: "dark keys" gives Dark
  // Keys.vstpreset.
  const Case cases[] = {
      {"Round Sub Bass", factory() + "/Basses/Round Sub Bass.vstpreset"},
      {"round sub bass", factory() + "/Basses/Round Sub Bass.vstpreset"},
      {"ROUND SUB BASS.vstpreset", factory() + "/Basses/Round Sub Bass.vstpreset"},
      {"Round Sub Bass.VSTPRESET", factory() + "/Basses/Round Sub Bass.vstpreset"},
      {"dark keys", user() + "/Mine/Dark Keys.vstpreset"},
      {"Old Organ", user() + "/Mine/Deeper/Old Organ.VSTPRESET"},
  };
  for (const Case& c : cases) EXPECT_EQ(findPreset(c.asked, folders()), c.found) << c.asked;
}

TEST_F(PresetLookup, TheFirstFolderThatHasTheNameWins)
{
  // The factory's copy wins from inside Pads although the user's lies at the top of its folder:
  // the order of the folders decides, not the depth.
  EXPECT_EQ(findPreset("warm pad", folders()), factory() + "/Pads/Warm Pad.vstpreset");
  EXPECT_EQ(findPreset("warm pad", {user(), factory()}), user() + "/Warm Pad.vstpreset");
}

TEST_F(PresetLookup, APathIsTakenAsItIsWhetherOrNotItExists)
{
  // Without the "./" this name would be found in the factory folder; with it the argument comes
  // back unchanged, with no extension added.
  EXPECT_EQ(findPreset("./Warm Pad", folders()), "./Warm Pad");
  EXPECT_EQ(findPreset("/no/such/Warm Pad.vstpreset", folders()), "/no/such/Warm Pad.vstpreset");
  const std::string existing = user() + "/Warm Pad.vstpreset";
  EXPECT_EQ(findPreset(existing, folders()), existing);
}

TEST_F(PresetLookup, OnlyPresetFilesHaveNames)
{
  // Both exist in the factory folder, one as a text file and the other as a category folder.
  EXPECT_NE(errorFor("notes"), "found");
  EXPECT_NE(errorFor("Pads"), "found");
}

TEST_F(PresetLookup, AnUnknownNameNamesTheFoldersAndTheClosestNames)
{
  // Both folders hold a Warm Pad, yet the suggestion names it once.
  EXPECT_EQ(errorFor("Warm Padd"), "--preset: no file 'Warm Padd' and no preset of that name in " + factory() + " or "
                                       + user() + "; closest: Warm Pad");
  EXPECT_EQ(errorFor("Trumpet"),
            "--preset: no file 'Trumpet' and no preset of that name in " + factory() + " or " + user());
  // Written out because errorFor always searches the fixture's two folders.
  try {
    findPreset("Warm Pad", {scratch.file("none")});
    ADD_FAILURE() << "found a preset in a folder that does not exist";
  } catch (const UsageError& error) {
    EXPECT_EQ(std::string(error.what()), "--preset: no file 'Warm Pad' and no preset of that name in "
                                             + scratch.file("none") + " (there are no presets there)");
  }
}

TEST_F(PresetLookup, TwoPresetsOfOneNameInAFolderAreNamedBoth)
{
  // Differs from Mine/Dark Keys only in letter case, which the lookup ignores, so neither file can
  // be preferred.
  touch(user() + "/Other/dark keys.vstpreset");
  EXPECT_EQ(errorFor("Dark Keys"), "--preset: 2 presets in " + user() + " are named 'Dark Keys': " + user()
                                       + "/Mine/Dark Keys.vstpreset and " + user()
                                       + "/Other/dark keys.vstpreset; give the path of the one you mean");
}

TEST_F(PresetLookup, ListsEveryPresetFileOfAFolderSorted)
{
  // Whole paths are compared: "Mine/Da" sorts before "Mine/De", and both before "Warm".
  EXPECT_EQ(presetFilesIn(user()),
            (std::vector<std::string> {user() + "/Mine/Dark Keys.vstpreset",
                                       user() + "/Mine/Deeper/Old Organ.VSTPRESET", user() + "/Warm Pad.vstpreset"}));
  EXPECT_TRUE(presetFilesIn(scratch.file("none")).empty());
}

} // namespace
} // namespace Render
} // namespace Zembrel
