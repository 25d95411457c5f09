// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// Warnings as the user reads them: each kind shows its first few one by
// one and the rest in one line, so that a file that repeats a slip a
// million times gets a screenful, not a million lines.
class WarningList {
public:
  static constexpr size_t shownPerKind = 10;

  // kind names the rest in the summary, in the plural: "parameters set
  // again" gives "25 more parameters set again (...)".
  void add(const std::string& kind, const std::string& message);

  // The warnings shown one by one, in the order added, then a summary line
  // for each kind with more than shownPerKind, in the order of the kinds'
  // first warnings.
  std::vector<std::string> lines() const;

private:
  std::vector<std::string> shown;
  std::vector<std::string> kinds; // in order of their first warning
  std::map<std::string, size_t> counts;
};

} // namespace Render
} // namespace Zembrel
