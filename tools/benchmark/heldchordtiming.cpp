// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldchordtiming.h"

#include "denormalmodeheader.h"

#include <chrono>

namespace Steinberg {
namespace Synth {

HeldChord::HeldChord(VoiceEngine kind, const ParameterBlock& parameters, int voices)
  : engine(std::make_unique<SynthEngine>(kind))
  , voices(voices)
{
  engine->setup(chordSampleRate);
  engine->parameters = parameters;
}

// Held, and not a sustain of −∞ dB reached after the decay.
bool HeldChord::everyVoiceSounding() const
{
  // Counts the voices still held. One in its sustain stage counts only if its level is above
  // silence; in an earlier stage it counts whatever that level is.
  int sounding = 0;
  for (size_t slot = 0; slot < SynthEngine::voiceCount; ++slot) {
    const VoiceView voice = engine->voiceView(slot);
    if (voice.state != Voice::State::held) continue;
    if (voice.gainStage == GainEnvelope::Stage::sustain && !(voice.sustainLevel > Voice::silence)) continue;
    ++sounding;
  }
  return sounding == voices;
}

double HeldChord::timeNextBlock()
{
  // Set before the clock starts, so that switching the mode is not timed while the whole block
  // runs under it.
  const FlushDenormals denormals;
  const auto start = std::chrono::steady_clock::now();
  engine->prepareBlock(120.0);
  // The notes start inside the first timed block: 32 voices take keys 36 to 67.
  if (!started)
    for (int i = 0; i < voices; ++i) engine->noteOn(i, static_cast<int16_t>(chordLowestNote + i), 0.0f, chordVelocity);
  engine->process(chordBlockSize, left.data(), right.data());
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const bool first = !started;
  started = true;
  // The voices are checked after the clock has stopped. A later block that ends with one silent
  // has been rendered, but its time is dropped.
  return first || everyVoiceSounding() ? took.count() : -1.0;
}

HeldChordTiming timeHeldChord(VoiceEngine kind, const ParameterBlock& parameters, int voices, double seconds)
{
  HeldChord chord(kind, parameters, voices);
  HeldChordTiming timing;
  timing.voices = voices;
  // Rounds to the nearest whole block: 10 s is 937.5 blocks and gives 938.
  const size_t blocks = static_cast<size_t>(seconds * chordSampleRate / chordBlockSize + 0.5);
  timing.blockNanoseconds.reserve(blocks);
  for (size_t block = 0; block < blocks; ++block) {
    const double took = chord.timeNextBlock();
    if (took < 0.0) break;
    timing.blockNanoseconds.push_back(took);
  }
  return timing;
}

} // namespace Synth
} // namespace Steinberg
