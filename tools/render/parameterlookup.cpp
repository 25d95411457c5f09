// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterlookup.h"

#include <algorithm>
#include <cctype>

namespace Zembrel {
namespace Render {

namespace {

// Looks parameters up by name and ranks near matches. Both searches compare folded text, with
// white space dropped and letters lowered, so "Filter Cutoff" equals "filtercutoff", though
// findParameter tries the text as given first. closestTitles hands the titles to closestNames,
// which sorts them by group and then by editDistance.
std::string folded(const std::string& text)
{
  std::string result;
  for (unsigned char c : text)
    if (!std::isspace(c)) result.push_back(char(std::tolower(c)));
  return result;
}

// Counts the insertions, deletions and substitutions that turn a into b, keeping two rows of the
// table: "gain" to "pan" takes 2, one substitution and one deletion.
size_t editDistance(const std::string& a, const std::string& b)
{
  std::vector<size_t> previous(b.size() + 1);
  std::vector<size_t> current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    // The finished row becomes previous, so the result is read from there; an empty a leaves the
    // first row, giving b.size().
    previous.swap(current);
  }
  return previous[b.size()];
}

} // namespace

int findParameter(const std::vector<ParameterName>& parameters, const std::string& title)
{
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].title == title || (!parameters[i].shortTitle.empty() && parameters[i].shortTitle == title))
      return int(i);

  const std::string wanted = folded(title);
  int found = -1;
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (folded(parameters[i].title) != wanted && folded(parameters[i].shortTitle) != wanted) continue;
    // A second match makes the name ambiguous, so neither is chosen.
    if (found >= 0) return -1;
    found = int(i);
  }
  return found;
}

std::vector<std::string> closestNames(const std::vector<std::string>& names, const std::string& wanted, size_t count)
{
  // Names that start with the query come first, then those that contain
  // it, then the rest; within each group, fewer edits first.
  struct Candidate {
    int group;
    size_t distance;
    size_t order;
  };
  const std::string query = folded(wanted);
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string name = folded(names[i]);
    // find would report an empty query at position 0 of every name. Treated as not found, it lands
    // in group 2, where every name with text is dropped.
    const size_t found = query.empty() ? std::string::npos : name.find(query);
    const int group = found == 0 ? 0 : found != std::string::npos ? 1 : 2;
    const size_t distance = editDistance(query, name);
    // More edits than half the longer name means the two have little in
    // common; suggesting such a name would only confuse.
    if (group == 2 && distance * 2 > std::max(query.size(), name.size())) continue;
    candidates.push_back({group, distance, i});
  }
  // A stable sort keeps equally close names in the order they were given.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.group != b.group) return a.group < b.group;
    return a.distance < b.distance;
  });
  std::vector<std::string> closest;
  for (size_t i = 0; i < candidates.size() && closest.size() < count; ++i)
    closest.push_back(names[candidates[i].order]);
  return closest;
}

std::vector<std::string> closestTitles(const std::vector<ParameterName>& parameters, const std::string& title,
                                       size_t count)
{
  std::vector<std::string> titles;
  for (const ParameterName& parameter : parameters) titles.push_back(parameter.title);
  return closestNames(titles, title, count);
}

} // namespace Render
} // namespace Zembrel
