// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include "base/source/fobject.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace Steinberg {
namespace Vst {

// A switch or continuous parameter whose text is the row's value text
// ("800 Hz", "−6.0 dB", "On"), so the host shows what the engine computes
// from the same normalized value, and takes typed values back in the same
// words and units. Its plain value is the normalized value: hosts that lay
// a plain range out linearly on a slider or an automation lane then follow
// the row's own curve (a log scale's even steps in pitch or level) instead
// of spreading Hz, seconds or gain factors evenly.
class ScaledParameter : public Parameter {
public:
  // defaultNormalized in [0, 1] is both the default and the initial value.
  ScaledParameter(const Synth::ParameterRow& row, ParamValue defaultNormalized, int32 flags);

  void toString(ParamValue normalized, String128 text) const override;
  // Refuses what the row's rules refuse; a value out of range is taken as
  // the nearest end.
  bool fromString(const TChar* text, ParamValue& normalized) const override;

  OBJ_METHODS(ScaledParameter, Parameter)

private:
  const Synth::ParameterRow& row;
};

// A stepped parameter: the SDK's list of item names, which hosts show as
// a menu, taking typed names back in any case.
class ItemListParameter : public StringListParameter {
public:
  ItemListParameter(const Synth::ParameterRow& row, ParamValue defaultNormalized, int32 flags);

  bool fromString(const TChar* text, ParamValue& normalized) const override;

  OBJ_METHODS(ItemListParameter, StringListParameter)

private:
  const Synth::ParameterRow& row;
};

} // namespace Vst
} // namespace Steinberg
