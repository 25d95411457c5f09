#pragma once

namespace Steinberg {
namespace Synth {

// The SIMD code the voice lanes run. The best target the CPU supports is
// chosen on first use; tests force the portable baseline to check that it
// gives the same samples.
const char* laneTargetName();
void forceBaselineLaneTarget();
// Back to the CPU's best target.
void releaseLaneTarget();

} // namespace Synth
} // namespace Steinberg
