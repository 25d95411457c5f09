// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A chord held from its note-on and timed block by block, as a musician
// plays it: 48 kHz, blocks of 512, under flush-to-zero.

#include "dsp/synthengine.h"
#include "parameter/parameterblock.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Steinberg {
namespace Synth {

constexpr double chordSampleRate = 48000.0;
constexpr size_t chordBlockSize = 512;

// The chord is 32 neighbouring keys from C2 (MIDI 36) up to G4, at velocity
// 0.8, the chord the engine benchmark has always held: one note per voice,
// each on a pitch of its own so that no two voices run in step, spread over
// the keys a player's two hands cover so that the key-tracked settings
// (cutoff, feedback) take a range of values. Fewer voices hold the lowest
// notes of the same chord.
constexpr int chordLowestNote = 36;
constexpr float chordVelocity = 0.8f;

// A fresh engine of the kind with the parameters as they are and `voices`
// notes held from the first sample, rendered and timed block by block.
class HeldChord {
public:
  HeldChord(VoiceEngine kind, const ParameterBlock& parameters, int voices);

  // The next block's time in nanoseconds, the notes' start included in the
  // first; or a negative number, with nothing timed, once a voice of the
  // chord is silent at the end of a block after the first. A held note
  // sounds until its gain envelope has fallen to the engine's silence, which
  // only a sound whose sustain is −∞ dB does while held: so every voice
  // counted in a timed block was sounding.
  double timeNextBlock();

private:
  bool everyVoiceSounding() const;

  std::unique_ptr<SynthEngine> engine;
  int voices;
  bool started = false;
  std::vector<float> left = std::vector<float>(chordBlockSize);
  std::vector<float> right = std::vector<float>(chordBlockSize);
};

struct HeldChordTiming {
  std::vector<double> blockNanoseconds; // each timed block's, in order
  int voices = 0;
  size_t samples() const { return blockNanoseconds.size() * chordBlockSize; }
  double seconds() const { return samples() / chordSampleRate; }
};

// A held chord's blocks, timed from its note-on for at most `seconds` or
// until a voice is silent.
HeldChordTiming timeHeldChord(VoiceEngine kind, const ParameterBlock& parameters, int voices, double seconds);

} // namespace Synth
} // namespace Steinberg
