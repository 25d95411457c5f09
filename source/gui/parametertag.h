// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameter/parameterid.h"

#include <cstdint>

namespace Steinberg {
namespace Vst {

// The tag of every view that stands for no parameter: captions, knob labels,
// the splash label and the credit view. It is the tag VSTGUI gives a control
// that is created without one.
constexpr int32_t noParameterTag = -1;

// A parameter control's tag is its parameter's id. The editor's controls
// are the sound's parameters; the MIDI controllers' have none.
constexpr bool isParameterTag(int32_t tag) { return tag >= 0 && tag < Synth::storedParameterCount; }

static_assert(!isParameterTag(noParameterTag));

} // namespace Vst
} // namespace Steinberg
