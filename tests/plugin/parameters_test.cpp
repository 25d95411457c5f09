// SPDX-License-Identifier: GPL-3.0-or-later
// The parameters as the host sees them: registration order, titles, flags,
// defaults, and the conversions between values and text.

#include "testhost.h"

#include "parameter/parametertable.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ZembrelTest {
namespace {

// Compares the controller's parameter interface with a handwritten table of its 58 parameters and
// with short lists of text cases. A fixture gives each test a fresh controller, so values set in
// one test do not reach the next. The kind in a table row selects the checks: it decides the
// flags, the short title and whether the plain value is an item index or the normalized value, and
// only scaled rows are also compared with the scale in the plug-in's own parameter table. Text
// crosses the interface as UTF-16, and the two small converters at the top hold for ASCII only.
std::string utf8(const TChar* text)
{
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text); // the titles are ASCII
  return out;
}

// Widens each char to one UTF-16 unit, which is right for ASCII only. Cases with a minus sign or
// an infinity sign are therefore written as u"" literals.
std::u16string utf16(const std::string& text) { return {text.begin(), text.end()}; }

// A toggle has one step but is not expected to be a list, and its plain value is the normalized
// one. Sustain also has one step but is stepped, so it must carry kIsList and have an item index
// as its plain value.
enum Kind { scaled, toggle, stepped, continuous };

// One row of the expected registration. Only scaled rows use defaultPlain; the others carry 0
// there.
struct ExpectedParameter {
  ParamID id;
  const char* title;
  Kind kind;
  int32 stepCount;
  // Compared for exact equality, which is why the table writes 7 * (1.0 / 11) and not a rounded
  // decimal.
  double defaultNormalized;
  double defaultPlain; // for scaled parameters, to 7 significant digits
};

// In registration order: ids 0 to 14, then 16, 17, 15, then 18 to 53, then
// the four played from MIDI controllers.
const ExpectedParameter expectedParameters[] = {
    {0, "Bypass", toggle, 1, 0.0, 0},
    {1, "Osc1Gain", scaled, 0, 1.0, 1},
    {2, "Osc1Semi", scaled, 0, 0.5, 0},
    {3, "Osc1Cent", scaled, 0, 0.5, 0},
    {4, "Osc1Sync", scaled, 0, 0.0625, 1.009375},
    {5, "Osc1SyncType", stepped, 3, 0.0, 0},
    {6, "Osc1PTROrder", stepped, 11, 7 * (1.0 / 11), 0},
    {7, "Osc1Phase", continuous, 0, 0.0, 0},
    {8, "Osc1PhaseLock", toggle, 1, 0.0, 0},
    {9, "Osc2Gain", scaled, 0, 1.0, 1},
    {10, "Osc2Semi", scaled, 0, 0.5, 0},
    {11, "Osc2Cent", scaled, 0, 0.5, 0},
    {12, "Osc2Sync", scaled, 0, 0.0625, 1.009375},
    {13, "Osc2SyncType", stepped, 3, 0.0, 0},
    {14, "Osc2PTROrder", stepped, 11, 7 * (1.0 / 11), 0},
    {16, "Osc2Phase", continuous, 0, 0.0, 0},
    {17, "Osc2PhaseLock", toggle, 1, 0.0, 0},
    {15, "Osc2Invert", toggle, 1, 0.0, 0},
    {18, "FM Osc1 to Sync1", scaled, 0, 0.0, 0},
    {19, "FM Osc1 to Freq2", scaled, 0, 0.0, 0},
    {20, "FM Osc2 to Sync1", scaled, 0, 0.0, 0},
    {21, "Gain", scaled, 0, 0.5, 0.1417242},
    {22, "GainAttack", scaled, 0, 0.05, 0.0001999589},
    {23, "GainDecay", scaled, 0, 0.5, 1},
    {24, "GainSustain", scaled, 0, 0.5, 0.3},
    {25, "GainRelease", scaled, 0, 0.1, 0.01697576},
    {26, "GainEnvCurve", continuous, 0, 0.0, 0},
    {27, "Cutoff", scaled, 0, 1.0, 20000},
    {28, "Resonance", scaled, 0, 0.5, 0.3},
    {29, "Feedback", scaled, 0, 0.0, 0},
    {30, "Saturation", scaled, 0, 0.3, 0.5},
    {31, "DirtyBuffer", toggle, 1, 0.0, 0},
    {32, "FilterType", stepped, 4, 0.0, 0},
    {33, "FilterShaper", stepped, 3, 0.0, 0},
    {34, "FilterEnvAttack", scaled, 0, 0.0, 0.0001},
    {35, "FilterEnvDecay", scaled, 0, 0.5, 1},
    {36, "FilterEnvSustain", scaled, 0, 0.0, 0},
    {37, "FilterEnvRelease", scaled, 0, 0.5, 2},
    {38, "CutoffAmount", scaled, 0, 0.5, 0},
    {39, "ResonanceAmount", continuous, 0, 0.0, 0},
    {40, "Key to Cutoff", scaled, 0, 0.5, 0},
    {41, "Key to Feedback", scaled, 0, 0.5, 0},
    {42, "ModEnvAttack", scaled, 0, 0.0, 0},
    {43, "ModEnvCurve", scaled, 0, 0.5, 8},
    {44, "ModEnv to Freq1", scaled, 0, 0.0, 0},
    {45, "ModEnv to Sync1", scaled, 0, 0.0, 0},
    {46, "ModEnv to Freq2", scaled, 0, 0.0, 0},
    {47, "ModEnv to Sync2", scaled, 0, 0.0, 0},
    {48, "LFO Frequency", scaled, 0, 0.5, 1},
    {49, "ModNoise", continuous, 0, 0.01, 0},
    {50, "LFO to Freq1", scaled, 0, 0.0, 0},
    {51, "LFO to Sync1", scaled, 0, 0.0, 0},
    {52, "LFO to Freq2", scaled, 0, 0.0, 0},
    {53, "LFO to Sync2", scaled, 0, 0.0, 0},
    {54, "Volume", continuous, 0, 1.0, 0},
    {55, "Expression", continuous, 0, 1.0, 0},
    {56, "Pitch Bend", continuous, 0, 0.5, 0},
    {57, "Sustain", stepped, 1, 0.0, 0},
};

// Ids 54 to 57, the ones that the MIDI mapping hands out.
bool fromMidi(const ExpectedParameter& p) { return p.id >= 54; }

std::string expectedShortTitle(const ExpectedParameter& p)
{
  // The one parameter whose short title differs from its title without being empty: its title is
  // "ModNoise".
  if (p.id == 49) return "LFO/Noise Mix";
  return p.kind == scaled ? "" : p.title;
}

class Parameters : public ::testing::Test {
protected:
  Controller controller;
  // Bound to the member above, so the controller must stay declared first: members are initialized
  // in the order of their declaration.
  IEditController& edit = controller.edit();

  std::string text(ParamID id, ParamValue normalized)
  {
    String128 buffer {};
    EXPECT_EQ(edit.getParamStringByValue(id, normalized, buffer), kResultOk);
    return utf8(buffer);
  }
};

TEST_F(Parameters, AreRegisteredInBlockOrderWithTheirInfo)
{
  ASSERT_EQ(edit.getParameterCount(), 58);
  int32 index = 0;
  for (const auto& expected : expectedParameters) {
    SCOPED_TRACE(expected.title);
    ParameterInfo info {};
    // The index is the place in the registration order, not the id: indices 15, 16 and 17 hold ids
    // 16, 17 and 15.
    ASSERT_EQ(edit.getParameterInfo(index++, info), kResultOk);
    EXPECT_EQ(info.id, expected.id);
    EXPECT_EQ(utf8(info.title), expected.title);
    EXPECT_EQ(utf8(info.shortTitle), expectedShortTitle(expected));
    EXPECT_EQ(utf8(info.units), "");
    EXPECT_EQ(info.stepCount, expected.stepCount);
    EXPECT_EQ(info.defaultNormalizedValue, expected.defaultNormalized);
    EXPECT_EQ(info.unitId, kRootUnitId);
    // The MIDI controllers' parameters are not offered for automation.
    // Stepped parameters are lists of their item names.
    const int32 flags =
        (fromMidi(expected) ? ParameterInfo::kNoFlags
                            : ParameterInfo::kCanAutomate | (expected.id == 0 ? ParameterInfo::kIsBypass : 0))
        | (expected.kind == stepped ? ParameterInfo::kIsList : 0);
    EXPECT_EQ(info.flags, flags);
    // Before any state arrives, every parameter holds its default.
    EXPECT_EQ(edit.getParamNormalized(expected.id), expected.defaultNormalized);
  }
}

// A host's plain value is the normalized one (a list's item index), so a
// host that lays the plain range out linearly follows the plug-in's curves;
// the scales stay where the texts and the engine read them.
TEST_F(Parameters, PlainValuesAreNormalizedWhileTheScalesStay)
{
  for (const auto& expected : expectedParameters) {
    SCOPED_TRACE(expected.title);
    if (expected.kind == stepped) {
      const double plain = edit.normalizedParamToPlain(expected.id, expected.defaultNormalized);
      // Rounding takes off the floating-point residue: for Osc1PTROrder, 7 * (1.0 / 11) times 11
      // steps gives item 7.
      EXPECT_EQ(plain, std::round(expected.defaultNormalized * expected.stepCount)); // the item index
      continue;
    }
    for (double normalized : {0.0, 0.25, expected.defaultNormalized, 0.6, 1.0}) {
      const double plain = edit.normalizedParamToPlain(expected.id, normalized);
      EXPECT_EQ(plain, normalized);
      // The way back is compared exactly too, so a host that converts a value to plain and back
      // does not shift it.
      EXPECT_EQ(edit.plainParamToNormalized(expected.id, plain), normalized);
    }
    // Toggles and continuous parameters have no expected scale value in the table, so they are
    // done here.
    if (expected.kind != scaled) continue;
    const Steinberg::Synth::ParameterRow& row = *Steinberg::Synth::findParameter(static_cast<int32_t>(expected.id));
    // The fallback of -1 matches no defaultPlain in the table, so a row that ends up there fails
    // the comparison below.
    const double plainOfScale = Steinberg::Synth::throughScale(
        row.scale, [&](const auto& scale) { return scale.map(expected.defaultNormalized); }, [] { return -1.0; });
    // A relative tolerance would shrink to nothing at zero, so zero gets an absolute one.
    // Elsewhere 5e-7 of the value fits the table's seven digits: 20000 may be off by 0.01.
    if (expected.defaultPlain == 0.0)
      EXPECT_NEAR(plainOfScale, 0.0, 1e-12);
    else
      EXPECT_NEAR(plainOfScale, expected.defaultPlain, std::abs(expected.defaultPlain) * 5e-7);
  }
}

// Some cases sit on an edge. Cutoff at 1.5 is above the range and reads like its top, 20.0 kHz.
// Bypass turns on only above the middle, so 0.5 is Off and 0.51 is On. FilterType has 4 steps, so
// 0.25 is item 1, HP.
TEST_F(Parameters, ShowTheirValuesInWordsAndUnits)
{
  // The controller's texts are the value texts (their rules have tests of
  // their own); a few of each kind through the host interface.
  const struct {
    ParamID id;
    ParamValue normalized;
    std::u16string text;
  } cases[] = {
      {27, 0.5, u"800 Hz"},  {27, 1.5, u"20.0 kHz"}, {2, 0.0, u"\u221224 st"}, {21, 0.0, u"\u2212\u221e dB"},
      {25, 0.1, u"17.0 ms"}, {0, 0.5, u"Off"},       {0, 0.51, u"On"},         {32, 0.25, u"HP"},
      {6, 1.0, u"Sin"},      {7, 0.25, u"0.250"},    {54, 1.0, u"0.0 dB"},     {56, 0.5, u"0.00 st"},
      {57, 1.0, u"Down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.normalized));
    String128 buffer {};
    ASSERT_EQ(edit.getParamStringByValue(c.id, c.normalized, buffer), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), c.text);
  }
}

// Item names are taken in any case: "bp" is item 2 of FilterType's 4 steps and gives 0.5, and
// "down" sets Sustain to 1. Numbers outside the range are accepted and limited to its nearer end,
// not refused.
TEST_F(Parameters, TakeTypedValuesInWordsAndUnits)
{
  const struct {
    ParamID id;
    std::u16string text;
    double normalized;
    // Zero demands the exact value; 1e-12 leaves room for rounding where a frequency is taken back
    // through the cutoff's scale.
    double tolerance;
  } cases[] = {
      {27, u"800", 0.5, 1e-12}, // cutoff: a plain number lands where it always did
      {27, u"0.8 kHz", 0.5, 1e-12},
      {27, u"30000", 1.0, 0}, // above the range
      {27, u"5", 0.0, 0},     // below it
      {32, u"bp", 0.5, 0},    // filter type by its name
      {6, u"Order 0", 0.0, 0},
      {21, u"\u2212\u221e dB", 0.0, 0},
      {7, u"0.25", 0.25, 0}, // unscaled: the number is the normalized value
      {7, u"7", 1.0, 0},     // ...limited to [0, 1]
      {7, u"-2", 0.0, 0},
      {57, u"down", 1.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id));
    // The interface takes a pointer to writable text, so the constant case is copied first.
    std::u16string typed = c.text;
    // Outside the unit range, so a call that reports success without writing a value fails for
    // each case.
    ParamValue normalized = -1.0;
    ASSERT_EQ(edit.getParamValueByString(c.id, reinterpret_cast<TChar*>(typed.data()), normalized), kResultOk);
    EXPECT_NEAR(normalized, c.normalized, c.tolerance);
  }
}

// "nan" and "inf" are texts that the C library's number parsing would accept, yet they must be
// refused here. "0,5" must be refused as a whole and not read as 0 up to the comma.
TEST_F(Parameters, RejectTextsThatAreNotNumbersAndLeaveTheValue)
{
  const std::pair<ParamID, const char*> cases[] = {
      {27, ""},    {27, "abc"}, {7, ""},     {7, "abc"}, {7, "nan"},
      {27, "nan"}, {28, "inf"}, {28, "0,5"}, {32, "2"}, // a stepped parameter takes its item names, not a number
  };
  for (const auto& [id, t] : cases) {
    SCOPED_TRACE(std::string("'") + t + "' for " + std::to_string(id));
    auto typed = utf16(t);
    // Stands for the value the caller had before; a refused text must not overwrite it, not even
    // with a partial result.
    ParamValue normalized = 0.123;
    EXPECT_NE(edit.getParamValueByString(id, typed.data(), normalized), kResultOk);
    EXPECT_EQ(normalized, 0.123);
  }
}

TEST_F(Parameters, UnknownIdsAreRefused)
{
  String128 buffer {};
  // 58 is the first id after the last parameter, where a bounds check that is off by one would let
  // it through.
  EXPECT_NE(edit.getParamStringByValue(58, 0.5, buffer), kResultOk);
  auto typed = utf16("1");
  ParamValue normalized = 0.0;
  EXPECT_NE(edit.getParamValueByString(999, typed.data(), normalized), kResultOk);
  EXPECT_NE(edit.setParamNormalized(58, 0.5), kResultOk);
}

// Values a careless host may pass: none may break the text or the value.
const double hostileValues[] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e300,
    -1e300,
    1.5,
    -0.5,
    std::numeric_limits<double>::denorm_min(),
};

TEST_F(Parameters, TextOfHostileValuesStaysWithinTheBuffer)
{
  for (const auto& p : expectedParameters) {
    for (double v : hostileValues) {
      SCOPED_TRACE(std::string(p.title) + " at " + std::to_string(v));
      // Mark the whole buffer; the text must end inside it.
      String128 buffer;
      std::fill(std::begin(buffer), std::end(buffer), u'#');
      ASSERT_EQ(edit.getParamStringByValue(p.id, v, buffer), kResultOk);
      // The buffer held no terminator before the call, so one found here was written by it. A text
      // that filled all 128 units would leave none and fail the next check.
      const auto end = std::find(std::begin(buffer), std::end(buffer), u'\0');
      ASSERT_NE(end, std::end(buffer));
      // An empty text does not pass either: even NaN has to be shown as something.
      EXPECT_GT(end - std::begin(buffer), 0);
    }
  }
}

TEST_F(Parameters, HostileValuesLeaveEveryParameterWithinTheUnitRange)
{
  for (const auto& p : expectedParameters) {
    for (double v : hostileValues) {
      SCOPED_TRACE(std::string(p.title) + " at " + std::to_string(v));
      // The result is not checked, since a host may ignore it; what counts is the value the
      // controller holds afterwards.
      edit.setParamNormalized(p.id, v);
      const ParamValue now = edit.getParamNormalized(p.id);
      // Comparisons with NaN are false, so these two bounds also fail if a NaN was stored.
      EXPECT_GE(now, 0.0);
      EXPECT_LE(now, 1.0);
      if (std::isnan(v)) {
        // NaN comes first in the list, while the parameter still holds its default. Cutoff
        // therefore has to go from 1.0 to 0.0, and merely keeping the old value would fail.
        EXPECT_EQ(now, 0.0);
      }
      // Converts the value the controller kept, not the hostile one, as a host does when it
      // displays the parameter.
      const double plain = edit.normalizedParamToPlain(p.id, now);
      EXPECT_TRUE(std::isfinite(plain));
    }
  }
}

} // namespace
} // namespace ZembrelTest
