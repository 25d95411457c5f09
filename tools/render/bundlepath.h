// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// The places where an installed Zembrel.vst3 lies, in the order VST 3 hosts
// on Linux search them: the user's ~/.vst3 (when home is not empty), then
// /usr/lib/vst3 (the package's) and /usr/local/lib/vst3.
std::vector<std::string> installedBundles(const std::string& home);

// Where the plug-in is looked for when no --plugin is given, in order: the
// bundle of the build the tool was run from (builtIn: empty for a tool run
// from anywhere else), then the installed places.
std::vector<std::string> defaultBundleCandidates(const std::string& builtIn, const std::string& home);

// Whether the running program is the one a build made in buildDirectory:
// only then are the build's own bundle and presets its defaults.
bool runningFromBuild(const std::string& buildDirectory);

// The first candidate that exists as a directory; empty when none does.
std::string firstExistingBundle(const std::vector<std::string>& candidates);

} // namespace Render
} // namespace Zembrel
