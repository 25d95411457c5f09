// SPDX-License-Identifier: GPL-3.0-or-later
#include "bundlepath.h"
#include "presetlookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {
namespace {

using Places = std::vector<std::string>;

// The installed places in the order hosts search them; a build's own only
// first, and only once.
TEST(DefaultPlaces, TheBuildsOwnFirstThenTheInstalledPlacesInTheHostsOrder)
{
  // An empty first argument, the build's own bundle, adds no entry, so the list begins with the
  // user's folder.
  EXPECT_EQ(defaultBundleCandidates("", "/home/u"),
            (Places {"/home/u/.vst3/Zembrel.vst3", "/usr/lib/vst3/Zembrel.vst3", "/usr/local/lib/vst3/Zembrel.vst3"}));
  // An empty home leaves out the place under it, so that no path is made from an empty prefix.
  EXPECT_EQ(defaultBundleCandidates("/b/Zembrel.vst3", ""),
            (Places {"/b/Zembrel.vst3", "/usr/lib/vst3/Zembrel.vst3", "/usr/local/lib/vst3/Zembrel.vst3"}));
  // The build's own path is also an installed place here: it moves to the front and is not listed
  // again further down, so three entries remain.
  EXPECT_EQ(defaultBundleCandidates("/usr/lib/vst3/Zembrel.vst3", "/home/u"),
            (Places {"/usr/lib/vst3/Zembrel.vst3", "/home/u/.vst3/Zembrel.vst3", "/usr/local/lib/vst3/Zembrel.vst3"}));

  const std::string user = "/home/u/.vst3/presets/Tarvik/Zembrel";
  const std::string system = "/usr/share/vst3/presets/Tarvik/Zembrel";
  const std::string local = "/usr/local/share/vst3/presets/Tarvik/Zembrel";
  EXPECT_EQ(presetFolders("/b/presets", "/home/u"), (Places {"/b/presets", user, system, local}));
  EXPECT_EQ(presetFolders("", "/home/u"), (Places {user, system, local}));
  EXPECT_EQ(presetFolders("/b/presets", ""), (Places {"/b/presets", system, local}));
  // The same rule for presets: the user's folder given as the build's own appears once.
  EXPECT_EQ(presetFolders(user, "/home/u"), (Places {user, system, local}));
}

TEST(DefaultPlaces, OnlyTheProgramInItsBuildFolderCountsAsRunFromTheBuild)
{
  // On Linux /proc/self/exe links to the running program; canonical() resolves it to an absolute
  // path without links.
  const std::string here = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  EXPECT_TRUE(runningFromBuild(here));
  // Names the same folder with another string, so comparing the text alone would not do.
  EXPECT_TRUE(runningFromBuild(here + "/."));
  EXPECT_FALSE(runningFromBuild(std::filesystem::path(here).parent_path().string()));
  EXPECT_FALSE(runningFromBuild(""));
  // A folder that does not exist has to give false, not an exception, which would fail the test.
  EXPECT_FALSE(runningFromBuild("/no/such/folder"));
}

} // namespace
} // namespace Render
} // namespace Zembrel
