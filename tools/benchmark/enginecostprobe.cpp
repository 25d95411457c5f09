#include "enginecostprobe.h"

#include "benchmarkpatches.h"
#include "heldchordtiming.h"
#include "presettext.h"
#include "stealburst.h"

#include "dsp/lanes/lanetargets.h"

#include <cstring>
#include <exception>
#include <string>

using namespace Steinberg::Synth;

#define ZEMBREL_PROBE_API extern "C" __attribute__((visibility("default")))

namespace {

std::string lastError;

VoiceEngine engineKind(int scalar) { return scalar ? VoiceEngine::scalar : VoiceEngine::lanes; }

} // namespace

ZEMBREL_PROBE_API const char* zembrelProbeLaneTarget(void) { return laneTargetName(); }

ZEMBREL_PROBE_API void* zembrelProbeChordStart(int scalar, const char* patch, int voices)
{
  try {
    ParameterBlock parameters;
    if (std::strcmp(patch, "heavy") == 0) benchmarkpatches::heavyPatch(parameters);
    else if (std::strcmp(patch, "default") != 0) parameters = presettext::presetParameters(patch);
    return new HeldChord(engineKind(scalar), parameters, voices);
  } catch (const std::exception& error) {
    lastError = error.what();
    return nullptr;
  }
}

ZEMBREL_PROBE_API double zembrelProbeChordBlock(void* chord) { return static_cast<HeldChord*>(chord)->timeNextBlock(); }

ZEMBREL_PROBE_API void zembrelProbeChordEnd(void* chord) { delete static_cast<HeldChord*>(chord); }

ZEMBREL_PROBE_API const char* zembrelProbeError(void) { return lastError.c_str(); }

ZEMBREL_PROBE_API void zembrelProbeSteal(int scalar, double* plainBlock, double* worstBlock)
{
  const StealBurstTiming timing = timeStealBurst(engineKind(scalar), 1);
  *plainBlock = timing.plainBlock;
  *worstBlock = timing.worstBlock;
}
