#pragma once

// A chord held from its note-on and timed block by block, as a musician
// plays it: 48 kHz, blocks of 512, under flush-to-zero.

#include "dsp/synthengine.h"
#include "parameter/parameterblock.h"

#include <cstddef>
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

struct HeldChordTiming {
  std::vector<double> blockNanoseconds; // each timed block's, in order
  int voices = 0;
  size_t samples() const { return blockNanoseconds.size() * chordBlockSize; }
  double seconds() const { return samples() / chordSampleRate; }
};

// A fresh engine of the kind with the parameters as they are, `voices`
// notes on at the first sample and held, and the blocks rendered and timed
// from there for at most `seconds`. A held note sounds until its gain
// envelope has fallen to the engine's silence, which only a sound whose
// sustain is −∞ dB does while held: the timing stops before the first
// block at whose end any voice of the chord is silent (the first block is
// timed in any case), so that every voice counted was sounding.
HeldChordTiming timeHeldChord(VoiceEngine kind, const ParameterBlock& parameters, int voices, double seconds);

} // namespace Synth
} // namespace Steinberg
