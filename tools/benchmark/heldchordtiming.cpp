#include "heldchordtiming.h"

#include "denormalmodeheader.h"

#include <chrono>
#include <vector>

namespace Steinberg {
namespace Synth {

namespace {

// Held, and not a sustain of −∞ dB reached after the decay.
bool everyVoiceSounding(const SynthEngine& engine, int voices)
{
  int sounding = 0;
  for (size_t slot = 0; slot < SynthEngine::voiceCount; ++slot) {
    const VoiceView voice = engine.voiceView(slot);
    if (voice.state != Voice::State::held) continue;
    if (voice.gainStage == GainEnvelope::Stage::sustain && !(voice.sustainLevel > Voice::silence)) continue;
    ++sounding;
  }
  return sounding == voices;
}

} // namespace

HeldChordTiming timeHeldChord(VoiceEngine kind, const ParameterBlock& parameters, int voices, double seconds)
{
  SynthEngine engine(kind);
  std::vector<float> left(chordBlockSize), right(chordBlockSize);
  const FlushDenormals denormals;
  engine.setup(chordSampleRate);
  engine.parameters = parameters;

  HeldChordTiming timing;
  timing.voices = voices;
  const size_t blocks = static_cast<size_t>(seconds * chordSampleRate / chordBlockSize + 0.5);
  timing.blockNanoseconds.reserve(blocks);
  for (size_t block = 0; block < blocks; ++block) {
    const auto start = std::chrono::steady_clock::now();
    engine.prepareBlock(120.0);
    if (block == 0)
      for (int i = 0; i < voices; ++i)
        engine.noteOn(i, static_cast<int16_t>(chordLowestNote + i), 0.0f, chordVelocity);
    engine.process(chordBlockSize, left.data(), right.data());
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    if (block > 0 && !everyVoiceSounding(engine, voices)) break;
    timing.blockNanoseconds.push_back(took.count());
  }
  return timing;
}

} // namespace Synth
} // namespace Steinberg
