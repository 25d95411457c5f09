#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace Steinberg {
namespace Vst {

// A continuous parameter whose plain value and text come from one of the
// shared value scales, so the host shows the same number the engine computes
// from the same normalized value. Scale is Ondrel::LinearScale<double> or
// Ondrel::LogScale<double>; the scale objects are global constants that
// outlive every parameter.
template <typename Scale> class ScaledParameter : public Parameter {
public:
  // defaultNormalized in [0, 1] is both the default and the initial value.
  ScaledParameter(const TChar* title, ParamID id, const Scale& scale, ParamValue defaultNormalized)
    : Parameter(title, id, nullptr, defaultNormalized, 0, ParameterInfo::kCanAutomate, kRootUnitId,
                nullptr)
    , scale(scale)
  {
    // Sixteen decimals: the text must show the plain value to the precision
    // of the double the engine uses.
    setPrecision(16);
  }

  // Fixed-point text of the plain value with `precision` decimals; the
  // scale clamps normalized values outside [0, 1] to its bounds.
  void toString(ParamValue normalized, String128 text) const override
  {
    String128 buffer {};
    UString wrapper(buffer, str16BufferSize(String128));
    if (!wrapper.printFloat(toPlain(normalized), precision)) buffer[0] = 0;
    UString(text, str16BufferSize(String128)).assign(buffer);
  }

  // Parses a plain value; anything out of range is absorbed by the clamp of
  // the scale's reverse map.
  bool fromString(const TChar* text, ParamValue& normalized) const override
  {
    if (!text) return false;
    const UString wrapper(const_cast<TChar*>(text), tstrlen(text));
    if (!wrapper.scanFloat(normalized)) return false;
    normalized = toNormalized(normalized);
    return true;
  }

  ParamValue toPlain(ParamValue normalized) const override { return scale.map(normalized); }
  ParamValue toNormalized(ParamValue plain) const override { return scale.reverseMap(plain); }

  OBJ_METHODS(ScaledParameter, Parameter)

private:
  const Scale& scale;
};

} // namespace Vst
} // namespace Steinberg
