// SPDX-License-Identifier: GPL-3.0-or-later
#include "warninglist.h"

namespace Zembrel {
namespace Render {

// Counts every warning by kind but stores only the first shownPerKind texts of each, so that
// repeats take no more memory; lines adds the summaries from the counts.
void WarningList::add(const std::string& kind, const std::string& message)
{
  size_t& count = counts[kind];
  if (count == 0) kinds.push_back(kind);
  if (++count <= shownPerKind) shown.push_back(message);
}

std::vector<std::string> WarningList::lines() const
{
  std::vector<std::string> result = shown;
  for (const std::string& kind : kinds) {
    const size_t count = counts.at(kind);
    // 35 warnings of a kind give 10 texts and "25 more".
    if (count > shownPerKind)
      result.push_back(std::to_string(count - shownPerKind) + " more " + kind + " (only the first "
                       + std::to_string(shownPerKind) + " are shown)");
  }
  return result;
}

} // namespace Render
} // namespace Zembrel
