// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The dearest moment of playing: 32 held voices, then 32 new notes in one
// 64-sample block, so that each steals a voice whose 5 ms tail plays on.

#include "dsp/synthengine.h"

namespace Steinberg {
namespace Synth {

struct StealBurstTiming {
  double plainBlock = 0.0; // ns, a 64-sample block of the 32 held voices
  double worstBlock = 0.0; // ns, the worst block from the steal until the tails end
  double worstToPlain() const { return worstBlock / plainBlock; }
};

// The medians over `rounds` fresh engines at 48 kHz, under flush-to-zero.
// The voices start at full level (no attack, full sustain) so that the
// quietest voice, the one stolen, is still sounding.
StealBurstTiming timeStealBurst(VoiceEngine kind, int rounds = 20);

} // namespace Synth
} // namespace Steinberg
