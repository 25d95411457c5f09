// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rows of the cost table, in its order: 1, 2, 4, 8, 16 and 32 voices of
// the default patch, the heavy patch's 32 voices, then every factory preset
// with 32 voices.

#include "parameter/parameterblock.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Steinberg {
namespace Synth {

struct CostRow {
  std::string name;
  std::string patch; // "default", "heavy" or the path of a preset text
  int voices = 32;
  bool preset = false;
};

// Where the rows the summary reads stand.
constexpr size_t oneNoteRow = 0;
constexpr size_t defaultChordRow = 5;
constexpr size_t heavyRow = 6;

// Throws presettext::PresetTextError when the folder holds no preset text.
std::vector<CostRow> costRows(const std::filesystem::path& presetFolder);

// A row's patch as a parameter block; throws presettext::PresetTextError for
// a preset text it cannot read.
ParameterBlock patchParameters(const std::string& patch);

} // namespace Synth
} // namespace Steinberg
