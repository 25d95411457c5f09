// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <optional>
#include <string>

namespace Steinberg {
namespace Synth {

// A parameter's value as people read and type it (UTF-8): item names for
// stepped parameters, "Off"/"On" for switches, and for continuous ones a
// number with its unit at a precision a person reads: "800 Hz",
// "1.25 kHz", "−7 st", "+12 ct", "250 ms", "1.50 s", "−6.0 dB", "−∞ dB".
// Negative values carry a true minus sign (U+2212).

// The text of a normalized value; values outside [0, 1] count as the
// nearest end.
std::string valueText(const ParameterRow& row, double normalized);

// The normalized value of a typed text, or nothing when the text is not one
// the parameter takes: item names (in any case) for stepped parameters;
// "on"/"off" or a number for switches; for continuous ones a plain number
// in the parameter's unit (Hz, s, st, ct, dB; for the rest the plain value
// itself), with or without the unit, with k or m before it where the unit
// is Hz, s or none. Numbers outside the range are taken as its nearest end;
// "nan", "inf", "0,5" and anything else are refused.
std::optional<double> typedValue(const ParameterRow& row, const std::string& text);

} // namespace Synth
} // namespace Steinberg
