#include "lanetargets.h"

#include "hwy/highway.h"
#include "hwy/targets.h"

namespace Steinberg {
namespace Synth {

const char* laneTargetName()
{
  // The best target among those compiled in and supported (or forced).
  const int64_t targets = hwy::SupportedTargets() & HWY_TARGETS;
  const int64_t best = targets & -targets;
  return hwy::TargetName(best == 0 ? HWY_STATIC_TARGET : best);
}

void forceBaselineLaneTarget()
{
  hwy::SetSupportedTargetsForTest(HWY_STATIC_TARGET);
}

void releaseLaneTarget()
{
  hwy::SetSupportedTargetsForTest(0);
}

} // namespace Synth
} // namespace Steinberg
