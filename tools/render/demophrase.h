// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "score.h"

namespace Zembrel {
namespace Render {

// The phrase played when no MIDI file is given: five bars of 4/4 at 120
// beats per minute (ten seconds) in A minor, with a bass note held through
// all of them, a chord on every half bar, a melody on top and a final chord
// that is held to the end.
Score demoPhrase();

} // namespace Render
} // namespace Zembrel
