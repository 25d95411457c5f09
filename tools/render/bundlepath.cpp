// SPDX-License-Identifier: GPL-3.0-or-later
#include "bundlepath.h"

#include <sys/stat.h>

namespace Zembrel {
namespace Render {

std::vector<std::string> defaultBundleCandidates(const std::string& builtIn, const std::string& home)
{
  std::vector<std::string> candidates;
  if (!builtIn.empty()) candidates.push_back(builtIn);
  if (!home.empty()) {
    const std::string installed = home + "/.vst3/Zembrel.vst3";
    if (installed != builtIn) candidates.push_back(installed);
  }
  return candidates;
}

std::string firstExistingBundle(const std::vector<std::string>& candidates)
{
  for (const std::string& candidate : candidates) {
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return candidate;
  }
  return {};
}

} // namespace Render
} // namespace Zembrel
