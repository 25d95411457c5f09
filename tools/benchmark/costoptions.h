// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The options the cost table and the cost compare both take.

#include <filesystem>
#include <string>
#include <vector>

namespace Steinberg {
namespace Synth {

struct CostOptions {
  std::filesystem::path presets; // the preset texts, DIR/CATEGORY/NAME.txt
  double seconds = 10.0;         // how long each chord is held and timed
  int passes = 5;
  int stealRounds = 20;
};

// Reads --presets DIR, --seconds S, --passes N and --steal-rounds N (each a
// positive number below a million, the counts whole) into options and the
// arguments that are no option into positional. False for an unknown option,
// a missing or bad value. --help and -h print the usage and exit.
bool readCostOptions(int argc, char** argv, const char* usage, CostOptions& options,
                     std::vector<std::string>& positional);

} // namespace Synth
} // namespace Steinberg
