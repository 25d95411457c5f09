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

// Why a value typed for a parameter must not reach the plug-in as a
// number, or "" when it may: a plain number, a number followed by a space
// and a unit, or a word such as "On". The plug-in would read "0,5" as 0
// and nan as the bottom of the range; those and inf are refused here.
std::string numberProblem(const std::string& text);

} // namespace Render
} // namespace Zembrel
