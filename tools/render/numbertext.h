// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace Zembrel {
namespace Render {

// Reads a plain decimal number at the start of text: an optional sign,
// digits with an optional point, an optional exponent ("-1.5e3"). Not
// hexadecimal, not nan or inf, and a comma is no decimal point. Returns
// how many characters it read, 0 when text does not start with a number;
// value is then untouched. A number too large for a double reads as inf.
size_t readDecimal(const std::string& text, double& value);

// Whether text is a whole plain decimal number with a finite value.
bool isDecimal(const std::string& text, double& value);

// The number at the start of a value text in its unit's base, with a k or m
// prefix before the unit applied: "1.5 kHz" and "1.5k" read 1500, "250 ms"
// reads 0.25, "-6.0 dB" reads -6 (a true minus sign counts as one). False
// when the text does not start with a number.
bool magnitudeOf(const std::string& text, double& value);

// Why a value typed for a parameter must not reach the plug-in as a
// number, or "" when it may: a plain number, a number followed by a unit
// or a prefix (with or without a space), or a word such as "On". The plug-in would read "0,5" as 0
// and nan as the bottom of the range; those and inf are refused here.
std::string numberProblem(const std::string& text);

} // namespace Render
} // namespace Zembrel
