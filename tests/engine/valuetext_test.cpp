// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter values as people read and type them: names, units, prefixes,
// plain numbers, out-of-range values and text that is no value.

#include "parameter/scales.h"
#include "parameter/valuetext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Steinberg::Synth;
using ID = ParameterID;
using Ondrel::Scales;

namespace {

// The true minus sign U+2212, which the shown texts use instead of the ASCII hyphen. Typed text
// may use either.
const std::string minus = "\u2212";

std::string text(ID id, double normalized) { return valueText(parameterRow(id), normalized); }

// Empty when the text is refused, which is distinct from a value of 0.
std::optional<double> typed(ID id, const std::string& t) { return typedValue(parameterRow(id), t); }

// The normalized position of a possibly fractional semitone: 7.5 gives (7.5 + 24) / 48 = 0.65625.
// A whole number sits on the edge between two steps, where rounding can tip it into the lower one,
// so the tests aim at the middle with a .5.
double semitoneStep(double semitones) { return Scales::semi.reverseMap(semitones); }

} // namespace

TEST(ValueText, ShowsNamesUnitsAndAReadablePrecision)
{
  // Semitones are rounded down, so -6.5 shows as 7 below zero. The prefix is chosen after rounding
  // to three digits: 999.7 Hz becomes 1.00 kHz and not 1000 Hz. Volume is a squared gain, so
  // 64/127 shows 40 * log10(0.504) = -11.9 dB. At exactly 0.5 the two-name sustain list already
  // shows its second name, while the bypass switch is still off.
  const struct {
    ID id;
    double normalized;
    // Compared character by character, so the number of decimals, the sign and the space before
    // the unit all count.
    std::string expected;
  } cases[] = {
      // Stepped parameters and switches.
      {ID::filterType, 0.5, "BP"},
      {ID::filterType, 1.0, "Bypass"},
      {ID::osc1PTROrder, 7.0 / 11, "Order 7"},
      {ID::osc2PTROrder, 1.0, "Sin"},
      {ID::osc1SyncType, 1.0 / 3, "Ratio"},
      {ID::osc1SyncType, 2.0 / 3, "Fixed-Master"},
      {ID::filterShaper, 1.0, "ShaperB"},
      {ID::sustain, 0.5, "Down"},
      {ID::sustain, 0.49, "Up"},
      {ID::bypass, 0.5, "Off"},
      {ID::bypass, 0.51, "On"},
      // Frequencies.
      {ID::cutoff, 0.5, "800 Hz"},
      {ID::cutoff, Scales::cutoff.reverseMap(1250.0), "1.25 kHz"},
      {ID::cutoff, 1.0, "20.0 kHz"},
      {ID::cutoff, 0.0, "20.0 Hz"},
      {ID::cutoff, Scales::cutoff.reverseMap(999.7), "1.00 kHz"},
      {ID::lfoFrequency, 0.0, "0.0100 Hz"},
      // Times.
      {ID::gainRelease, Scales::envelopeR.reverseMap(0.25), "250 ms"},
      {ID::gainDecay, Scales::envelopeD.reverseMap(1.5), "1.50 s"},
      {ID::gainAttack, 0.0, "0.100 ms"},
      {ID::gainDecay, 1.0, "16.0 s"},
      {ID::gainDecay, Scales::envelopeD.reverseMap(0.9996), "1.00 s"},
      {ID::modEnvAttack, 0.0, "0 ms"},
      // Pitch: whole semitones as the engine takes them, cents, the bend.
      {ID::osc1Semi, semitoneStep(-6.5), minus + "7 st"},
      {ID::osc1Semi, 0.5, "0 st"},
      {ID::osc1Semi, 1.0, "+24 st"},
      {ID::osc2Semi, Scales::semi.reverseMap(7.0), "+6 st"}, // the step's edge rounds below 7
      {ID::osc1Cent, Scales::cent.reverseMap(12.0), "+12 ct"},
      {ID::osc2Cent, 0.0, minus + "100 ct"},
      {ID::pitchBend, 1.0, "+2.00 st"},
      {ID::pitchBend, 0.0, minus + "2.00 st"},
      {ID::pitchBend, 8192.0 / 16383, "0.00 st"},
      {ID::pitchBend, 0.75, "+1.00 st"},
      // Gains in dB.
      {ID::gain, Scales::gain.reverseMap(1.0), "0.0 dB"},
      {ID::gain, 0.0, minus + "\u221e dB"},
      {ID::gain, 1.0, "+12.0 dB"},
      {ID::osc1Gain, Scales::oscGain.reverseMap(0.5), minus + "6.0 dB"},
      {ID::saturation, 0.3, minus + "6.0 dB"},
      {ID::gainSustain, 0.0, minus + "\u221e dB"},
      {ID::volume, 1.0, "0.0 dB"},
      {ID::volume, 64.0 / 127, minus + "11.9 dB"},
      {ID::expression, 0.0, minus + "\u221e dB"},
      // Plain numbers, signed where the range is.
      {ID::resonance, 0.5, "0.300"},
      {ID::keyToCutoff, 0.0, minus + "1.00"},
      {ID::keyToCutoff, 0.75, "+0.500"},
      {ID::keyToFeedback, 0.5, "0"},
      {ID::osc1Sync, 0.0625, "1.01"},
      {ID::modEnvCurve, 1.0, "96.0"},
      {ID::osc1Phase, 0.25, "0.250"},
      {ID::modNoise, 0.01, "0.0100"},
      // Outside [0, 1] and not a number: the nearest end.
      {ID::cutoff, 1.5, "20.0 kHz"},
      {ID::cutoff, -3.0, "20.0 Hz"},
      {ID::cutoff, NAN, "20.0 Hz"},
      {ID::filterType, 7.0, "Bypass"},
      {ID::filterType, NAN, "LP"},
  };
  for (const auto& c : cases) {
    // NaN and out-of-range inputs are among the cases, so the trace prints the input beside the
    // id.
    SCOPED_TRACE(::testing::Message() << "id " << idNumber(c.id) << " at " << c.normalized);
    EXPECT_EQ(text(c.id, c.normalized), c.expected);
  }
}

TEST(ValueText, TakesTypedNamesUnitsAndPrefixes)
{
  // -6 dB is a factor of 10^(-6/20) = 0.5012, not 0.5, so the expected position is worked out from
  // the decibels.
  const double db6 = Scales::gain.reverseMap(std::pow(10.0, -6.0 / 20.0));
  // A typed semitone is rounded down and then moved to the middle of its step: 7 and 7.9 both
  // become 7.5, and -7 becomes -6.5. Bend has no steps, so +1 st is simply (1 + 2) / 4 = 0.75. A
  // bare number is read in the base unit even where the display uses a prefix: a release of 0.25
  // means seconds, though it is shown as 250 ms.
  const struct {
    ID id;
    std::string text;
    // The expected position after clamping: +20 dB is a factor of 10, beyond the scale's 4, and
    // gives 1.0, while +12 dB is 3.98 and still inside.
    double normalized;
  } cases[] = {
      // Names in any case, spaces around them.
      {ID::filterType, "BP", 0.5},
      {ID::filterType, "bp", 0.5},
      {ID::filterType, " Notch ", 0.75},
      {ID::osc1PTROrder, "SIN", 1.0},
      {ID::osc1PTROrder, "order 7", 7 * (1.0 / 11)},
      {ID::osc2SyncType, "fixed-master", 2 * (1.0 / 3)},
      {ID::sustain, "down", 1.0},
      {ID::sustain, "UP", 0.0},
      // Switches: the words, or a number as before.
      {ID::bypass, "On", 1.0},
      {ID::bypass, "off", 0.0},
      {ID::osc2Invert, "1", 1.0},
      {ID::dirtyBuffer, "0.6", 0.6},
      // A number in the unit shown, with or without the unit and with a prefix.
      {ID::cutoff, "800", 0.5},
      {ID::cutoff, "800 Hz", 0.5},
      {ID::cutoff, "800hz", 0.5},
      {ID::cutoff, "0.8k", 0.5},
      {ID::cutoff, "0.8 kHz", 0.5},
      {ID::cutoff, "1.25kHz", Scales::cutoff.reverseMap(1250.0)},
      {ID::gainRelease, "250 ms", Scales::envelopeR.reverseMap(0.25)},
      {ID::gainRelease, "0.25", Scales::envelopeR.reverseMap(0.25)},
      {ID::gainRelease, "250m", Scales::envelopeR.reverseMap(0.25)},
      {ID::gainDecay, "1.5 s", Scales::envelopeD.reverseMap(1.5)},
      {ID::gain, minus + "6 dB", db6},
      {ID::gain, "-6", db6},
      {ID::gain, "-6.0dB", db6},
      {ID::gain, minus + "\u221e dB", 0.0},
      {ID::gain, "-inf", 0.0},
      {ID::gain, "+12 dB", Scales::gain.reverseMap(std::pow(10.0, 0.6))},
      {ID::volume, minus + "4.15 dB", std::pow(10.0, -4.15 / 40.0)},
      {ID::osc1Cent, "+12 ct", Scales::cent.reverseMap(12.0)},
      {ID::osc1Cent, "-12", Scales::cent.reverseMap(-12.0)},
      // Semitones land in the middle of their step, so the engine plays the step typed.
      {ID::osc1Semi, "+7 st", semitoneStep(7.5)},
      {ID::osc1Semi, "7", semitoneStep(7.5)},
      {ID::osc1Semi, "7.9", semitoneStep(7.5)},
      {ID::osc2Semi, minus + "7", semitoneStep(-6.5)},
      {ID::pitchBend, "+1 st", 0.75},
      {ID::pitchBend, "-2", 0.0},
      {ID::pitchBend, "0", 0.5},
      {ID::resonance, "0.3", Scales::resonance.reverseMap(0.3)},
      {ID::osc1Phase, "0.25", 0.25},
      {ID::keyToCutoff, minus + "0.5", Scales::keyAmount.reverseMap(-0.5)},
      // Beyond the range: its nearest end.
      {ID::cutoff, "30 kHz", 1.0},
      {ID::cutoff, "5", 0.0},
      {ID::osc1Semi, "30", 1.0},
      {ID::osc1Semi, "-30", 0.0},
      {ID::osc1Phase, "7", 1.0},
      {ID::gain, "+20 dB", 1.0},
      {ID::pitchBend, "+5 st", 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.text << "' for id " << idNumber(c.id));
    const std::optional<double> value = typed(c.id, c.text);
    // Must come before the dereference below, as reading an empty optional is undefined. It also
    // ends the test at the first refused text.
    ASSERT_TRUE(value.has_value());
    EXPECT_NEAR(*value, c.normalized, 1e-12);
  }
}

TEST(ValueText, RefusesWhatIsNoValueOfTheParameter)
{
  // A unit has to fit the parameter, and a prefix the unit: 1k st is refused although 7 st is
  // fine. -inf is refused for cutoff but accepted for a gain, where it means silence. Hex, a
  // decimal comma and a doubled sign are no numbers here. Stepped parameters take names and no
  // bare numbers, while a switch takes both.
  const std::pair<ID, std::string> cases[] = {
      {ID::cutoff, ""},
      {ID::cutoff, "abc"},
      {ID::cutoff, "nan"},
      {ID::cutoff, "inf"},
      {ID::cutoff, "-inf"},
      {ID::resonance, "0,5"},
      {ID::cutoff, "800 dB"},
      {ID::cutoff, "5 st"},
      {ID::cutoff, "1.5 M"},
      {ID::gainRelease, "12 kHz"},
      {ID::cutoff, "--5"},
      {ID::cutoff, "+"},
      {ID::cutoff, "0x10"},
      {ID::gain, "6 Hz"},
      {ID::gain, "k6"},
      {ID::osc1Semi, "1k st"},
      {ID::filterType, "2"},
      {ID::filterType, "Band"},
      {ID::osc1PTROrder, "Order 12"},
      {ID::bypass, "yes"},
      {ID::bypass, "1 dB"},
      {ID::osc1Phase, "nan"},
      {ID::pitchBend, "1 ct"},
  };
  for (const auto& [id, t] : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << t << "' for id " << idNumber(id));
    // Refusal differs from clamping: a readable number outside the range still gives the nearest
    // end, but unreadable text must give no value at all.
    EXPECT_FALSE(typed(id, t).has_value());
  }
}

TEST(ValueText, EveryTextTypesBackToItself)
{
  // Walks the whole table, so a newly added parameter is covered without touching this test.
  for (const ParameterRow& row : parameterTable) {
    // Includes both ends, where gains show minus infinity, and 0.5 with 0.51, which lie on either
    // side of a switch's threshold.
    for (double v : {0.0, 0.01, 0.1, 0.25, 1.0 / 3, 0.5, 0.51, 0.77, 0.9, 0.999, 1.0}) {
      const std::string shown = valueText(row, v);
      SCOPED_TRACE(::testing::Message() << "id " << idNumber(row.id) << " at " << v << ": " << shown);
      const std::optional<double> back = typedValue(row, shown);
      ASSERT_TRUE(back.has_value());
      // Texts are compared and not positions, because showing a value drops digits. Semitones at
      // 0.77 are 12.96, shown as +12 st, which types back as 12.5, or 0.7604, and shows +12 st
      // again.
      EXPECT_EQ(valueText(row, *back), shown);
    }
  }
}

TEST(ValueText, PlainNumbersLandWhereTheyAlwaysDid)
{
  // Where the text's unit is the scale's own, a typed plain number is the
  // plain value it always was: the scale's reverse map of it.
  for (const ParameterRow& row : parameterTable) {
    // Rows read in dB or semitones do not qualify: a typed 1 for gain means 1 dB, while 1 on its
    // scale is a plain factor.
    const bool sameUnit = row.unit == ValueUnit::hertz || row.unit == ValueUnit::seconds || row.unit == ValueUnit::cents
                          || row.unit == ValueUnit::number;
    if (row.kind != ParameterKind::continuous || !sameUnit) continue;
    // Many of these lie outside a given row's range, such as 800 for a time or -0.4 for a
    // frequency, so clamping is checked along with the mapping.
    for (double plain : {0.0, 0.05, 0.3, 1.0, 2.5, 12.0, 800.0, -0.4}) {
      SCOPED_TRACE(::testing::Message() << "id " << idNumber(row.id) << " typed " << plain);
      // Stands for rows with neither kind of scale below, whose plain value is the normalized one:
      // 0.3 stays 0.3 and 12 becomes 1.
      double expected = std::clamp(plain, 0.0, 1.0);
      // get_if returns null unless the variant holds this very pointer type, so at most one of the
      // two branches replaces the default.
      if (auto* linear = std::get_if<const Ondrel::LinearScale<double>*>(&row.scale))
        expected = (*linear)->reverseMap(plain);
      if (auto* log = std::get_if<const Ondrel::LogScale<double>*>(&row.scale)) expected = (*log)->reverseMap(plain);
      char buffer[32];
      // 17 significant digits are enough to bring a double back bit for bit, which the exact
      // comparison below needs. The longest text here, for -0.4, is 20 characters and fits the
      // buffer.
      std::snprintf(buffer, sizeof buffer, "%.17g", plain);
      const std::optional<double> value = typedValue(row, buffer);
      ASSERT_TRUE(value.has_value());
      // Exact on purpose: typing a number must take the same path as the scale's reverse map, with
      // no detour through a unit conversion that could change the last bit.
      EXPECT_EQ(*value, expected);
    }
  }
}
