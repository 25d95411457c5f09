// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter classes' identity, which hosts never see but the SDK's
// object model relies on (FCast, isA), and their conversions.

#include "parameter/parametertable.h"
#include "parameter/scaledparameter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Synth::ParameterID;
using Synth::parameterRow;

TEST(ScaledParameter, IdentifiesItselfOverEitherScaleAndWithout)
{
  for (ParameterID id : {ParameterID::osc1Semi, ParameterID::cutoff, ParameterID::modNoise, ParameterID::bypass}) {
    // `owned` takes over the reference that `new` created without adding another, so the parameter
    // is freed at the end of each pass.
    IPtr<Parameter> parameter = owned(new ScaledParameter(parameterRow(id), 0.25, ParameterInfo::kCanAutomate));
    SCOPED_TRACE(static_cast<int>(id));
    EXPECT_STREQ(parameter->isA(), "ScaledParameter");
    // isA compares with the object's own class alone, so the base class name fails here. isTypeOf
    // with true also searches the base classes, which is what FCast depends on.
    EXPECT_TRUE(parameter->isA("ScaledParameter"));
    EXPECT_FALSE(parameter->isA("Parameter"));
    EXPECT_TRUE(parameter->isTypeOf("ScaledParameter", false));
    EXPECT_TRUE(parameter->isTypeOf("Parameter", true));
    EXPECT_FALSE(parameter->isTypeOf("RangeParameter", true));
    const ParameterInfo& info = parameter->getInfo();
    // One step makes a two-state switch; 0 steps means a continuous parameter.
    EXPECT_EQ(info.stepCount, id == ParameterID::bypass ? 1 : 0);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    EXPECT_EQ(info.defaultNormalizedValue, 0.25);
    EXPECT_EQ(parameter->getNormalized(), 0.25);
  }
}

// The plain value is the normalized one, with or without a scale; the
// scale shows in the text.
TEST(ScaledParameter, ItsPlainValueIsTheNormalizedOne)
{
  ScaledParameter semi(parameterRow(ParameterID::osc1Semi), 0.5, ParameterInfo::kCanAutomate);
  // Both directions return their argument unchanged, so code that asks for a plain value gets 0.75
  // here and not 12.
  EXPECT_EQ(semi.toPlain(0.75), 0.75);
  EXPECT_EQ(semi.toNormalized(0.75), 0.75);
  // Zero-filled, so the string built from it below ends at once even if toString writes nothing.
  String128 text {};
  semi.toString(0.75, text);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"+12 st");
  ScaledParameter phase(parameterRow(ParameterID::osc1Phase), 0.0, ParameterInfo::kCanAutomate);
  EXPECT_EQ(phase.toPlain(0.3), 0.3);
  ParamValue v = 0.3;
  // Null text has to be refused, and the caller's value has to stay as it was.
  EXPECT_FALSE(semi.fromString(nullptr, v));
  EXPECT_EQ(v, 0.3);
}

TEST(ItemListParameter, IsTheSdksListOfTheItemNames)
{
  IPtr<Parameter> type = owned(new ItemListParameter(parameterRow(ParameterID::filterType), 0.5,
                                                     ParameterInfo::kCanAutomate | ParameterInfo::kIsList));
  EXPECT_TRUE(type->isTypeOf("StringListParameter", true));
  // Five items make four steps, so item i sits at i / 4: 0.5 is item 2, shown as BP, and 0.75 is
  // item 3, which "notch" selects below.
  EXPECT_EQ(type->getInfo().stepCount, 4);
  EXPECT_EQ(type->getInfo().defaultNormalizedValue, 0.5);
  EXPECT_EQ(type->getNormalized(), 0.5);
  String128 text {};
  type->toString(0.5, text);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"BP");
  ParamValue v = 0.0;
  EXPECT_TRUE(type->fromString(reinterpret_cast<const TChar*>(u"notch"), v));
  EXPECT_EQ(v, 0.75);
  // An item's number is not accepted in place of its name, and the refusal leaves v at the 0.75
  // from the call before.
  EXPECT_FALSE(type->fromString(reinterpret_cast<const TChar*>(u"2"), v));
  EXPECT_EQ(v, 0.75);
}

} // namespace
