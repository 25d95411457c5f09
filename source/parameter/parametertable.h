#pragma once

#include "../dsp/scales.h"
#include "parameterid.h"

#include <array>
#include <variant>

namespace Steinberg {
namespace Synth {

// The scale a continuous parameter converts through, or none: switches,
// stepped parameters and the few continuous ones without a scale show and
// take the normalized value itself.
using ParameterScale = std::variant<std::monostate, const Ondrel::LinearScale<double>*,
                                    const Ondrel::LogScale<double>*>;

// What the controller publishes for one parameter. The form (switch, stepped
// with its step count, continuous) follows from the id (parameterconversion.h)
// and the default from a default-constructed ParameterBlock, so neither is
// repeated here.
struct ParameterRow {
  ParameterID id;
  const char16_t* title;
  // Parameters with a scale have no short title; for the others a null
  // short title means the title itself.
  const char16_t* shortTitle;
  ParameterScale scale;

  bool isScaled() const { return !std::holds_alternative<std::monostate>(scale); }
};

// All 54 parameters in registration order, which is the member order of
// ParameterBlock (osc2Phase and osc2PhaseLock before osc2Invert), so the
// parameter index a host sees matches the state stream's field order.
const std::array<ParameterRow, parameterCount>& parameterTable();

} // namespace Synth
} // namespace Steinberg
