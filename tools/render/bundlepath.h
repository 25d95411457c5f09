// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// Where the plug-in is looked for when no --plugin is given, in order: the
// bundle this build produced (builtIn, may be empty), then the user's
// installed copy in ~/.vst3 (when home is not empty).
std::vector<std::string> defaultBundleCandidates(const std::string& builtIn, const std::string& home);

// The first candidate that exists as a directory; empty when none does.
std::string firstExistingBundle(const std::vector<std::string>& candidates);

} // namespace Render
} // namespace Zembrel
