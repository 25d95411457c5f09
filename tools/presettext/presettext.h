// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The factory presets as the benchmarks play them: each text file
// (CATEGORY/NAME.txt, lines "Title = value text", '#' starts a comment) read
// into a parameter block through the parameter table and the value texts,
// as the plug-in takes the same text.

#include "parameter/parameterblock.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace Steinberg {
namespace Synth {
namespace presettext {

// A line of a preset text that names no parameter or gives a value its
// parameter does not take; the message names the file and the line.
struct PresetTextError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "Category/Name" of every preset text in the folder's category folders,
// sorted; empty when the folder holds none.
std::vector<std::string> presetNames(const std::filesystem::path& folder);

// "Category/Name" as letters and digits with '_' for the '/', a name for a
// test case or a file.
std::string presetIdentifier(const std::string& name);

// The file name that "Category/Name" is built into, straight in the folder
// of built presets: "Name.vstpreset".
std::string builtPresetFileName(const std::string& name);

// The musical instrument that the presets of a category folder are filed
// under in their meta information, from the folder's categories.list;
// empty for a category it does not list.
std::string presetInstrument(const std::filesystem::path& folder, const std::string& category);

// The default sound with the text's settings stored over it, in the order
// the lines give them.
ParameterBlock presetParameters(const std::filesystem::path& text);

} // namespace presettext
} // namespace Synth
} // namespace Steinberg
