// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanetargets.h"

#include "hwy/highway.h"
#include "hwy/targets.h"

namespace Steinberg {
namespace Synth {

std::vector<int64_t> laneTargets() { return hwy::SupportedAndGeneratedTargets(); }

const char* laneTargetName(int64_t target) { return hwy::TargetName(target); }

const char* laneTargetName()
{
  // The best target among those compiled in and supported (or forced).
  const int64_t targets = hwy::SupportedTargets() & HWY_TARGETS;
  const int64_t best = targets & -targets;
  return hwy::TargetName(best == 0 ? HWY_STATIC_TARGET : best);
}

void forceLaneTarget(int64_t target) { hwy::SetSupportedTargetsForTest(target); }

void releaseLaneTarget() { hwy::SetSupportedTargetsForTest(0); }

} // namespace Synth
} // namespace Steinberg
