// SPDX-License-Identifier: GPL-3.0-or-later
#include "valuetext.h"

#include "limiting.h"
#include "parameterconversion.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace Steinberg {
namespace Synth {

namespace {

constexpr const char* minusSign = "\u2212";

// --- numbers ----------------------------------------------------------------

// x with a fixed number of decimals, independent of the C locale (a host's
// locale may use a decimal comma). "-" for negatives; no "-0".
std::string fixed(double x, int decimals)
{
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// The number a text of fixed() holds.
double numberIn(const std::string& text)
{
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Decimals that show x with three significant digits.
int decimalsForThreeDigits(double x)
{
  if (x == 0.0) return 0;
  const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(x))));
  const int decimals = 2 - magnitude;
  return decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals);
}

std::string threeDigits(double x)
{
  std::string text = fixed(x, decimalsForThreeDigits(x));
  // Rounding may carry into a new digit (9.996 becomes 10.00): one decimal less.
  const double rounded = numberIn(text);
  if (rounded != 0.0 && decimalsForThreeDigits(rounded) < decimalsForThreeDigits(x))
    text = fixed(x, decimalsForThreeDigits(rounded));
  return text;
}

// A number text with a true minus sign, and a plus sign where asked for.
std::string signedText(std::string number, bool plus)
{
  if (!number.empty() && number[0] == '-') return minusSign + number.substr(1);
  const bool zero = number.find_first_not_of("0.") == std::string::npos;
  return (plus && !zero ? "+" : "") + number;
}

// --- what the engine takes from a normalized value --------------------------

double plainValue(const ParameterRow& row, double normalized)
{
  return throughScale(
      row.scale, [&](const auto& scale) { return scale.map(normalized); }, [&] { return normalized; });
}

double scaleMinimum(const ParameterRow& row)
{
  return throughScale(
      row.scale, [](const auto& scale) { return scale.min; }, [] { return 0.0; });
}

double normalizedOf(const ParameterRow& row, double plain)
{
  return throughScale(
      row.scale, [&](const auto& scale) { return scale.reverseMap(plain); },
      [&] { return limitToUnitInterval(plain); });
}

// The engine's semitones: the floor of the mapped value in single precision.
float semitoneStep(const ParameterRow& row, double normalized)
{
  return std::floor(static_cast<float>(plainValue(row, static_cast<float>(normalized))));
}

// The engine's bend in semitones.
float bendSemitones(double normalized) { return Ondrel::Scales::pitchBend.map(static_cast<float>(normalized)); }

std::string decibelText(double gain)
{
  if (!(gain > 0.0)) return std::string(minusSign) + "\u221e dB";
  return signedText(fixed(20.0 * std::log10(gain), 1), true) + " dB";
}

std::string continuousText(const ParameterRow& row, double v)
{
  switch (row.unit) {
    case ValueUnit::hertz: {
      const double hz = plainValue(row, v);
      const std::string text = threeDigits(hz);
      if (numberIn(text) < 1000.0) return text + " Hz";
      return threeDigits(hz / 1000.0) + " kHz";
    }
    case ValueUnit::seconds: {
      const double s = plainValue(row, v);
      if (s == 0.0) return "0 ms";
      if (s < 1.0) {
        const std::string ms = threeDigits(s * 1000.0);
        if (numberIn(ms) < 1000.0) return ms + " ms";
      }
      return threeDigits(s) + " s";
    }
    case ValueUnit::semitoneSteps: return signedText(fixed(semitoneStep(row, v), 0), true) + " st";
    case ValueUnit::cents:
      return signedText(fixed(static_cast<float>(plainValue(row, static_cast<float>(v))), 0), true) + " ct";
    case ValueUnit::decibels: return decibelText(plainValue(row, v));
    case ValueUnit::squareDecibels: {
      const float f = static_cast<float>(v);
      return decibelText(f * f);
    }
    case ValueUnit::bendSemitones: return signedText(fixed(bendSemitones(v), 2), true) + " st";
    case ValueUnit::number: break;
  }
  return signedText(threeDigits(plainValue(row, v)), scaleMinimum(row) < 0.0);
}

// --- reading typed text -------------------------------------------------------

std::string trimmed(const std::string& text)
{
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool sameLetters(const std::string& a, const char* b)
{
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// A number, then what follows it. Decimal point only; no words such as
// "nan" or "inf".
struct TypedNumber {
  double value;
  std::string rest;
};

std::optional<TypedNumber> leadingNumber(std::string text)
{
  // The minus sign the texts show reads as an ASCII minus.
  for (size_t at = text.find(minusSign); at != std::string::npos; at = text.find(minusSign))
    text.replace(at, std::strlen(minusSign), "-");
  // from_chars takes a minus but no plus; after the sign a digit or a point.
  const size_t start = !text.empty() && text[0] == '+' ? 1 : 0;
  const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (digits >= text.size()) return std::nullopt;
  const char first = text[digits];
  if (!((first >= '0' && first <= '9') || first == '.')) return std::nullopt;
  double value = 0.0;
  const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  const std::string rest = trimmed(text.substr(static_cast<size_t>(result.ptr - text.data())));
  // "0,5": a decimal comma would silently read as 0.
  if (!rest.empty() && rest[0] == ',') return std::nullopt;
  return TypedNumber {value, rest};
}

// The factor of a unit suffix: the unit itself, a prefix with or without
// it, or nothing; 0 for a suffix the parameter does not take.
double suffixFactor(const std::string& suffix, const char* unit, bool prefixes)
{
  if (suffix.empty()) return 1.0;
  if (unit && sameLetters(suffix, unit)) return 1.0;
  if (!prefixes) return 0.0;
  const char prefix = suffix[0];
  const double factor = prefix == 'k' || prefix == 'K' ? 1000.0 : (prefix == 'm' ? 0.001 : 0.0);
  if (factor == 0.0) return 0.0;
  const std::string after = suffix.substr(1);
  return after.empty() || (unit && sameLetters(after, unit)) ? factor : 0.0;
}

bool minusInfinity(const std::string& text, const char* unit)
{
  std::string t = text;
  for (size_t at = t.find(minusSign); at != std::string::npos; at = t.find(minusSign))
    t.replace(at, std::strlen(minusSign), "-");
  for (const char* infinity : {"-\u221e", "-inf"}) {
    if (t.compare(0, std::strlen(infinity), infinity) != 0) continue;
    const std::string rest = trimmed(t.substr(std::strlen(infinity)));
    if (rest.empty() || sameLetters(rest, unit)) return true;
  }
  return false;
}

std::optional<double> typedContinuous(const ParameterRow& row, const std::string& text)
{
  const bool gainInDecibels = row.unit == ValueUnit::decibels || row.unit == ValueUnit::squareDecibels;
  if (gainInDecibels && minusInfinity(text, "dB")) return normalizedOf(row, 0.0);

  const std::optional<TypedNumber> number = leadingNumber(text);
  if (!number) return std::nullopt;
  const double x = number->value;
  auto inUnit = [&](const char* unit, bool prefixes) -> std::optional<double> {
    const double factor = suffixFactor(number->rest, unit, prefixes);
    if (factor == 0.0) return std::nullopt;
    return x * factor;
  };

  switch (row.unit) {
    case ValueUnit::hertz:
      if (auto hz = inUnit("Hz", true)) return normalizedOf(row, *hz);
      return std::nullopt;
    case ValueUnit::seconds:
      if (auto s = inUnit("s", true)) return normalizedOf(row, *s);
      return std::nullopt;
    case ValueUnit::semitoneSteps:
      // The middle of the step: the engine takes the floor of the mapped
      // value, and the step's own edge may round to the step below.
      if (auto st = inUnit("st", false)) return normalizedOf(row, std::floor(*st) + 0.5);
      return std::nullopt;
    case ValueUnit::cents:
      if (auto ct = inUnit("ct", false)) return normalizedOf(row, *ct);
      return std::nullopt;
    case ValueUnit::decibels:
      if (auto db = inUnit("dB", false)) return normalizedOf(row, std::pow(10.0, *db / 20.0));
      return std::nullopt;
    case ValueUnit::squareDecibels:
      if (auto db = inUnit("dB", false)) return limitToUnitInterval(std::pow(10.0, *db / 40.0));
      return std::nullopt;
    case ValueUnit::bendSemitones:
      if (auto st = inUnit("st", false)) return Ondrel::Scales::pitchBend.reverseMap(*st);
      return std::nullopt;
    case ValueUnit::number:
      if (auto plain = inUnit(nullptr, true)) return normalizedOf(row, *plain);
      return std::nullopt;
  }
  return std::nullopt;
}

} // namespace

std::string valueText(const ParameterRow& row, double normalized)
{
  const double v = limitToUnitInterval(normalized);
  switch (row.kind) {
    case ParameterKind::toggle: return toggleFromNormalized(v) ? "On" : "Off";
    case ParameterKind::stepped: return row.items[indexFromNormalized(v, row.stepCount())];
    case ParameterKind::continuous: return continuousText(row, v);
  }
  return "";
}

std::optional<double> typedValue(const ParameterRow& row, const std::string& typed)
{
  const std::string text = trimmed(typed);
  switch (row.kind) {
    case ParameterKind::stepped:
      for (int32_t i = 0; i < row.items.count; ++i)
        if (sameLetters(text, row.items[i])) return normalizedFromIndex(i, row.stepCount());
      return std::nullopt;
    case ParameterKind::toggle: {
      if (sameLetters(text, "on")) return 1.0;
      if (sameLetters(text, "off")) return 0.0;
      const std::optional<TypedNumber> number = leadingNumber(text);
      if (!number || !number->rest.empty()) return std::nullopt;
      return limitToUnitInterval(number->value);
    }
    case ParameterKind::continuous: return typedContinuous(row, text);
  }
  return std::nullopt;
}

} // namespace Synth
} // namespace Steinberg
