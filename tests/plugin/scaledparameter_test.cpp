// The scaled parameter's class identity, which hosts never see but the SDK's
// object model relies on (FCast, isA).

#include "dsp/scales.h"
#include "parameter/scaledparameter.h"

#include <gtest/gtest.h>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

template <typename Scale> void expectIdentity(const Scale& scale)
{
  IPtr<Parameter> parameter = owned(new ScaledParameter<Scale>(STR16("Test"), 7, scale, 0.25));
  EXPECT_STREQ(parameter->isA(), "ScaledParameter");
  EXPECT_TRUE(parameter->isA("ScaledParameter"));
  EXPECT_FALSE(parameter->isA("Parameter"));
  EXPECT_TRUE(parameter->isTypeOf("ScaledParameter", false));
  EXPECT_TRUE(parameter->isTypeOf("Parameter", true));
  EXPECT_FALSE(parameter->isTypeOf("Parameter", false));
  EXPECT_TRUE(parameter->isTypeOf("FObject", true));
  EXPECT_FALSE(parameter->isTypeOf("RangeParameter", true));

  const ParameterInfo& info = parameter->getInfo();
  EXPECT_EQ(info.stepCount, 0);
  EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
  EXPECT_EQ(info.defaultNormalizedValue, 0.25);
  EXPECT_EQ(info.shortTitle[0], 0);
  EXPECT_EQ(parameter->getNormalized(), 0.25);
  EXPECT_EQ(parameter->getPrecision(), 16);
}

TEST(ScaledParameter, IdentifiesItselfTheSameOverEitherScale)
{
  expectIdentity(Ondrel::Scales::semi);   // linear
  expectIdentity(Ondrel::Scales::cutoff); // power law
}

TEST(ScaledParameter, ConvertsThroughItsScale)
{
  ScaledParameter<Ondrel::LinearScale<double>> semi(STR16("Semi"), 2, Ondrel::Scales::semi, 0.5);
  EXPECT_EQ(semi.toPlain(0.75), 12.0);
  EXPECT_EQ(semi.toNormalized(-24.0), 0.0);
  EXPECT_EQ(semi.toNormalized(100.0), 1.0);
  ParamValue v = 0.3;
  EXPECT_FALSE(semi.fromString(nullptr, v));
  EXPECT_EQ(v, 0.3);
}

} // namespace
