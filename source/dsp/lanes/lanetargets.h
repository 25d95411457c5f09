// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace Steinberg {
namespace Synth {

// The SIMD code the voice lanes run. The best target the CPU supports is
// chosen on first use; tests force each compiled target in turn to check
// that every one gives the same samples.

// The targets the build compiled that this CPU runs, best first (Highway's
// target bits).
std::vector<int64_t> laneTargets();
const char* laneTargetName(int64_t target);
// The target the lanes run now.
const char* laneTargetName();

// Runs the lanes on one of laneTargets() until releaseLaneTarget.
void forceLaneTarget(int64_t target);
// Back to the CPU's best target.
void releaseLaneTarget();

} // namespace Synth
} // namespace Steinberg
