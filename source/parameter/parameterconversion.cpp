#include "parameterconversion.h"

#include <type_traits>

namespace Steinberg {
namespace Synth {

void storeNormalized(ParameterBlock& block, int32_t id, double normalized)
{
  forEachField(block, [&](int32_t fieldId, auto& field) {
    if (fieldId != id) return;
    using Field = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, bool>)
      field = toggleFromNormalized(normalized);
    else if constexpr (std::is_same_v<Field, int32_t>)
      field = indexFromNormalized(normalized, stepCount(id));
    else
      field = continuousFromNormalized(normalized);
  });
}

double normalizedValue(const ParameterBlock& block, int32_t id)
{
  double result = 0.0;
  forEachField(block, [&](int32_t fieldId, const auto& field) {
    if (fieldId != id) return;
    using Field = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, bool>)
      result = normalizedFromToggle(field);
    else if constexpr (std::is_same_v<Field, int32_t>)
      result = normalizedFromIndex(field, stepCount(id));
    else
      result = field;
  });
  return result;
}

} // namespace Synth
} // namespace Steinberg
