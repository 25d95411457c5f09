// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbertext.h"

#include "echotext.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Zembrel {
namespace Render {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t digitsFrom(const std::string& text, size_t at)
{
  size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

// Words that strtod, and with it the plug-in's own reading, takes for a
// number that is none: nan, inf, infinity and anything starting so.
bool startsWithNonFiniteWord(const std::string& text)
{
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && !std::isfinite(value);
}

} // namespace

size_t readDecimal(const std::string& text, double& value)
{
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t whole = digitsFrom(text, at);
  at += whole;
  size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digitsFrom(text, at + 1);
    if (whole + fraction > 0) at += 1 + fraction;
  }
  if (whole + fraction == 0) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const size_t digits = digitsFrom(text, exponent);
    if (digits > 0) at = exponent + digits;
  }
  // The grammar above is a subset of strtod's, so strtod reads exactly it.
  value = std::strtod(text.substr(0, at).c_str(), nullptr);
  return at;
}

bool isDecimal(const std::string& text, double& value)
{
  double read = 0.0;
  if (text.empty() || readDecimal(text, read) != text.size() || !std::isfinite(read)) return false;
  value = read;
  return true;
}

bool magnitudeOf(const std::string& text, double& value)
{
  std::string t = text;
  const std::string minus = "\u2212";
  if (t.compare(0, minus.size(), minus) == 0) t.replace(0, minus.size(), "-");
  double number = 0.0;
  size_t at = readDecimal(t, number);
  if (at == 0 || !std::isfinite(number)) return false;
  while (at < t.size() && std::isspace(static_cast<unsigned char>(t[at]))) ++at;
  // A prefix is a k or m followed by a unit's letters or by nothing.
  const char prefix = at < t.size() ? t[at] : '\0';
  const bool more = at + 1 < t.size() && std::isalpha(static_cast<unsigned char>(t[at + 1]));
  const bool lone = at + 1 == t.size();
  if ((prefix == 'k' || prefix == 'K') && (more || lone)) number *= 1000.0;
  if (prefix == 'm' && (more || lone) && !(more && t[at + 1] == 'i')) number *= 0.001;
  value = number;
  return true;
}

std::string numberProblem(const std::string& text)
{
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  const std::string value = text.substr(start);
  const std::string quoted = "'" + echoText(text) + "'";

  double number = 0.0;
  const size_t length = readDecimal(value, number);
  if (length == 0) return startsWithNonFiniteWord(value) ? quoted + " is not a number" : "";
  if (!std::isfinite(number)) return quoted + " is too large a number";
  // A unit or a prefix may follow at once: "1.5k", "800Hz", "-6dB"; not a
  // hexadecimal "0x".
  const bool hexadecimal = value[length] == 'x' || value[length] == 'X';
  if (length == value.size() || std::isspace(static_cast<unsigned char>(value[length]))
      || (std::isalpha(static_cast<unsigned char>(value[length])) && !hexadecimal))
    return "";

  if (value[length] == ',') {
    std::string withPoint = value;
    withPoint[length] = '.';
    double ignored = 0.0;
    if (isDecimal(withPoint, ignored))
      return quoted + " is not a number; decimals take a point: " + echoText(withPoint);
  }
  return quoted + " is not a number";
}

} // namespace Render
} // namespace Zembrel
