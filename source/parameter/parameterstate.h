// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameterblock.h"

namespace Steinberg {
class IBStream;

namespace Synth {

// The state stream: the block's fields in member order, little-endian,
// without header or padding (378 bytes). true when every field went through
// in full.
bool writeState(const ParameterBlock& block, IBStream* stream);

// A short stream zeroes the field it ran out in and leaves the later ones
// alone; reading starts at the stream's position and stops after the last
// field.
bool readState(ParameterBlock& block, IBStream* stream);

} // namespace Synth
} // namespace Steinberg
