// SPDX-License-Identifier: GPL-3.0-or-later
#include "enginecostprobe.h"

#include "costrows.h"
#include "heldchordtiming.h"
#include "stealburst.h"

#include "dsp/lanes/lanetargets.h"

#include <exception>
#include <string>

using namespace Steinberg::Synth;

// Gives each function an unmangled C name to look up and keeps it exported even where the library
// hides its symbols by default.
#define ZEMBREL_PROBE_API extern "C" __attribute__((visibility("default")))

namespace {

// Owns the text zembrelProbeError points into. The next failed start overwrites it and a
// successful one leaves it standing, so read it only after a null.
std::string lastError;

VoiceEngine engineKind(int scalar) { return scalar ? VoiceEngine::scalar : VoiceEngine::lanes; }

} // namespace

ZEMBREL_PROBE_API const char* zembrelProbeLaneTarget(void) { return laneTargetName(); }

ZEMBREL_PROBE_API void* zembrelProbeChordStart(int scalar, const char* patch, int voices)
{
  // No C++ exception may cross the C interface: an error here becomes a null chord and a message.
  try {
    return new HeldChord(engineKind(scalar), patchParameters(patch), voices);
  } catch (const std::exception& error) {
    lastError = error.what();
    return nullptr;
  }
}

ZEMBREL_PROBE_API double zembrelProbeChordBlock(void* chord) { return static_cast<HeldChord*>(chord)->timeNextBlock(); }

// Deleting null does nothing, so a failed start's result may be passed here.
ZEMBREL_PROBE_API void zembrelProbeChordEnd(void* chord) { delete static_cast<HeldChord*>(chord); }

ZEMBREL_PROBE_API const char* zembrelProbeError(void) { return lastError.c_str(); }

ZEMBREL_PROBE_API void zembrelProbeSteal(int scalar, double* plainBlock, double* worstBlock)
{
  const StealBurstTiming timing = timeStealBurst(engineKind(scalar), 1);
  *plainBlock = timing.plainBlock;
  *worstBlock = timing.worstBlock;
}
