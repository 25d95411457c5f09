// SPDX-License-Identifier: GPL-3.0-or-later
#include "bundlepath.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace Zembrel {
namespace Render {

// Builds ordered lists of bundle paths and picks the first that is a directory, so a path's
// position is its priority.
std::vector<std::string> installedBundles(const std::string& home)
{
  std::vector<std::string> places;
  if (!home.empty()) places.push_back(home + "/.vst3/Zembrel.vst3");
  places.push_back("/usr/lib/vst3/Zembrel.vst3");
  places.push_back("/usr/local/lib/vst3/Zembrel.vst3");
  return places;
}

std::vector<std::string> defaultBundleCandidates(const std::string& builtIn, const std::string& home)
{
  std::vector<std::string> candidates;
  if (!builtIn.empty()) candidates.push_back(builtIn);
  // The comparison is textual: a builtIn spelled exactly like an installed place stays once, at
  // the front.
  for (const std::string& place : installedBundles(home))
    if (place != builtIn) candidates.push_back(place);
  return candidates;
}

bool runningFromBuild(const std::string& buildDirectory)
{
  if (buildDirectory.empty()) return false;
  std::error_code error;
  // Resolving symlinks on both sides lets a link to the tool still count as the build's; a path
  // that cannot be resolved gives false.
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return false;
  const std::filesystem::path build = std::filesystem::canonical(buildDirectory, error);
  return !error && self.parent_path() == build;
}

std::string firstExistingBundle(const std::vector<std::string>& candidates)
{
  for (const std::string& candidate : candidates) {
    struct stat info {};
    // stat follows links, so a symlink to a bundle directory qualifies, while a plain file is
    // passed over.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return candidate;
  }
  return {};
}

} // namespace Render
} // namespace Zembrel
