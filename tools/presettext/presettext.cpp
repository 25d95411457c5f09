// SPDX-License-Identifier: GPL-3.0-or-later
#include "presettext.h"

#include "parameter/parameterconversion.h"
#include "parameter/parametertable.h"
#include "parameter/valuetext.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>

namespace Steinberg {
namespace Synth {
namespace presettext {

namespace {

std::string trimmed(const std::string& text)
{
  // The carriage return is in the set so that lines ending in CR LF read the same; getline has
  // already taken the line feed.
  const char* spaces = " \t\r\f\v";
  const size_t first = text.find_first_not_of(spaces);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

// The titles are ASCII.
std::string narrow(const char16_t* title)
{
  std::string text;
  if (title)
    for (; *title; ++title) text.push_back(static_cast<char>(*title));
  return text;
}

// Without spaces and in lower case, as the renderer also matches titles.
std::string folded(const std::string& text)
{
  std::string result;
  for (unsigned char c : text)
    if (!std::isspace(c)) result.push_back(static_cast<char>(std::tolower(c)));
  return result;
}

// The row whose title or short title is the given one; failing that, the
// only row that matches it regardless of case and spaces.
const ParameterRow* rowTitled(const std::string& title)
{
  // Exact titles are tried over the whole table first, so a loose match in an earlier row cannot
  // win over an exact one further down.
  for (const ParameterRow& row : parameterTable)
    if (narrow(row.title) == title || (row.shortTitle && narrow(row.shortTitle) == title)) return &row;
  const ParameterRow* found = nullptr;
  for (const ParameterRow& row : parameterTable) {
    if (folded(narrow(row.title)) != folded(title)
        && !(row.shortTitle && folded(narrow(row.shortTitle)) == folded(title)))
      continue;
    // A second loosely matching row makes the title ambiguous, and the caller reports it as
    // unknown.
    if (found) return nullptr;
    found = &row;
  }
  return found;
}

} // namespace

std::vector<std::string> presetNames(const std::filesystem::path& folder)
{
  std::vector<std::string> names;
  for (const auto& category : std::filesystem::directory_iterator(folder)) {
    if (!category.is_directory()) continue;
    for (const auto& text : std::filesystem::directory_iterator(category.path()))
      if (text.path().extension() == ".txt")
        names.push_back(category.path().filename().string() + "/" + text.path().stem().string());
  }
  // directory_iterator gives entries in no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string presetIdentifier(const std::string& name)
{
  // "Bass/Sub 2" becomes "Bass_Sub2"; names that differ only in spaces or punctuation give the
  // same identifier.
  std::string identifier;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      identifier += c;
    else if (c == '/')
      identifier += '_';
  return identifier;
}

std::string builtPresetFileName(const std::string& name) { return name.substr(name.find('/') + 1) + ".vstpreset"; }

std::string presetInstrument(const std::filesystem::path& folder, const std::string& category)
{
  std::ifstream stream(folder / "categories.list");
  const std::string prefix = category + " = ";
  for (std::string line; std::getline(stream, line);)
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return {};
}

ParameterBlock presetParameters(const std::filesystem::path& text)
{
  std::ifstream stream(text);
  if (!stream) throw PresetTextError("cannot read " + text.string());
  ParameterBlock parameters;
  std::string raw;
  // The count goes up for blank and comment lines too, so the number in a message is the line's
  // place in the file.
  for (int number = 1; std::getline(stream, raw); ++number) {
    const std::string line = trimmed(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    const std::string where = text.string() + ":" + std::to_string(number) + ": ";
    // Only the first equals sign splits the line; further ones stay in the value.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) throw PresetTextError(where + "wants Title = value, not '" + line + "'");
    const std::string title = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    const ParameterRow* row = rowTitled(title);
    if (!row) throw PresetTextError(where + "no parameter is titled '" + title + "'");
    const std::optional<double> normalized = typedValue(*row, value);
    if (!normalized) throw PresetTextError(where + title + " does not take '" + value + "'");
    storeNormalized(parameters, row->id, *normalized);
  }
  return parameters;
}

} // namespace presettext
} // namespace Synth
} // namespace Steinberg
