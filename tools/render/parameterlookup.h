// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// What the plug-in publishes about one parameter, as text.
struct ParameterName {
  uint32_t id = 0;
  std::string title;
  std::string shortTitle;
};

// The index of the parameter with this title or short title: an exact match
// first, then a match that ignores letter case and spaces, provided only
// one parameter matches that way. -1 when there is none.
int findParameter(const std::vector<ParameterName>& parameters, const std::string& title);

// Up to count names that look most like the given one, best first, letter
// case and spaces aside: names that start with it, then those that contain
// it, then those fewest edits away, leaving out any that share too little
// with it.
std::vector<std::string> closestNames(const std::vector<std::string>& names, const std::string& wanted,
                                      size_t count = 3);

// closestNames over the parameters' titles.
std::vector<std::string> closestTitles(const std::vector<ParameterName>& parameters, const std::string& title,
                                       size_t count = 3);

} // namespace Render
} // namespace Zembrel
