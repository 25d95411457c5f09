// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterconversion.h"

namespace Steinberg {
namespace Synth {

// Moves single values between the host's normalized form and the block's typed fields. Both
// directions look up the id's row and let its kind pick which member pointer is followed, since
// the other two are null.
void storeNormalized(ParameterBlock& block, int32_t id, double normalized)
{
  const ParameterRow* row = findParameter(id);
  if (!row) return;
  switch (row->kind) {
    case ParameterKind::toggle: block.*(row->toggleField) = toggleFromNormalized(normalized); break;
    // With four items the step count is 3, so 0.5 becomes 0.5 * 4 = 2, index 2.
    case ParameterKind::stepped: block.*(row->indexField) = indexFromNormalized(normalized, row->stepCount()); break;
    case ParameterKind::continuous: block.*(row->normalizedField) = continuousFromNormalized(normalized); break;
  }
}

double normalizedValue(const ParameterBlock& block, int32_t id)
{
  const ParameterRow* row = findParameter(id);
  if (!row) return 0.0;
  switch (row->kind) {
    case ParameterKind::toggle: return normalizedFromToggle(block.*(row->toggleField));
    // Index 2 of 3 returns as 2/3, not as the 0.5 that may have been stored.
    case ParameterKind::stepped: return normalizedFromIndex(block.*(row->indexField), row->stepCount());
    case ParameterKind::continuous: return block.*(row->normalizedField);
  }
  return 0.0;
}

} // namespace Synth
} // namespace Steinberg
