// SPDX-License-Identifier: GPL-3.0-or-later
#include "costrows.h"

#include "benchmarkpatches.h"
#include "presettext.h"

namespace Steinberg {
namespace Synth {

// Builds the list of rows to time and turns a row's patch text into parameters. The first seven
// rows are fixed, and their order must match the row constants in the header: 32 default voices at
// index 5, the heavy patch at 6.
std::vector<CostRow> costRows(const std::filesystem::path& presetFolder)
{
  std::vector<CostRow> rows;
  for (int voices : {1, 2, 4, 8, 16, 32})
    rows.push_back(
        {"default patch, " + std::to_string(voices) + (voices == 1 ? " voice" : " voices"), "default", voices, false});
  rows.push_back({"heavy patch, 32 voices", "heavy", 32, false});
  for (const std::string& name : presettext::presetNames(presetFolder))
    rows.push_back({name, (presetFolder / (name + ".txt")).string(), 32, true});
  // Only the seven fixed rows are there, so the folder gave no names.
  if (rows.size() == heavyRow + 1) throw presettext::PresetTextError("no preset texts in " + presetFolder.string());
  return rows;
}

ParameterBlock patchParameters(const std::string& patch)
{
  ParameterBlock parameters;
  // Any text but the two reserved words is taken as a path.
  if (patch == "heavy")
    benchmarkpatches::heavyPatch(parameters);
  else if (patch != "default")
    parameters = presettext::presetParameters(patch);
  return parameters;
}

} // namespace Synth
} // namespace Steinberg
