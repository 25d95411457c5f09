// SPDX-License-Identifier: GPL-3.0-or-later
#include "costoptions.h"

#include <cstdio>
#include <cstdlib>

namespace Steinberg {
namespace Synth {

// Goes through the arguments once from left to right, pairing each option with the argument after
// it. Values are stored as they are met, so after a false return options and positional may be
// partly filled.
bool readCostOptions(int argc, char** argv, const char* usage, CostOptions& options,
                     std::vector<std::string>& positional)
{
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(usage, stdout);
      std::exit(0);
    }
    if (name.rfind("--", 0) != 0) {
      positional.push_back(name);
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* text = argv[++i];
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    // Text after the number fails the check, as does NaN. The upper limit also keeps the
    // conversions to int below in range.
    const bool positive = end != text && *end == '\0' && number > 0.0 && number < 1e6;
    // Tested before the number check, because a folder is not a number.
    if (name == "--presets")
      options.presets = text;
    else if (!positive)
      return false;
    else if (name == "--seconds")
      options.seconds = number;
    else if (name == "--passes" && number == int(number))
      options.passes = int(number);
    else if (name == "--steal-rounds" && number == int(number))
      options.stealRounds = int(number);
    else
      return false;
  }
  return true;
}

} // namespace Synth
} // namespace Steinberg
