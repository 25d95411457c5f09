// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// Where --preset looks for a preset given by its name, in this order: the
// factory presets of the build the tool was run from (builtIn: empty for a
// tool run from anywhere else), the user's VST 3 preset folder for Zembrel,
// ~/.vst3/presets/Tarvik/Zembrel (when home is not empty), then the
// system's, /usr/share/vst3/presets/Tarvik/Zembrel (the package's) and
// /usr/local/share/vst3/presets/Tarvik/Zembrel. Each folder is searched
// with its subfolders, where users keep presets of their own.
std::vector<std::string> presetFolders(const std::string& builtIn, const std::string& home);

// The preset file that the argument of --preset names. An argument with a
// '/' in it, or one that names an existing file, is a path and is returned
// as it is. Any other argument is a preset's name, matched against the
// file names of the .vstpreset files in the folders without their
// extension and ignoring letter case (a ".vstpreset" at its end may be
// given or not); the first folder that has it wins. Throws UsageError when
// no preset has the name, naming the closest names, and when two presets
// of one folder have it.
std::string findPreset(const std::string& argument, const std::vector<std::string>& folders);

// Every .vstpreset file in the folder and its subfolders, sorted by path;
// none when the folder does not exist.
std::vector<std::string> presetFilesIn(const std::string& folder);

} // namespace Render
} // namespace Zembrel
