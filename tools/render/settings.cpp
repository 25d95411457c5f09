// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "echotext.h"
#include "numbertext.h"
#include "parameterlookup.h"
#include "plugininstance.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace Zembrel {
namespace Render {

namespace {

// Stepped parameters with more steps than this are not searched by their
// item texts.
constexpr Steinberg::int32 maximumStepsToMatch = 128;

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Hosts also let a user pick a switch or stepped parameter by the text it
// shows ("On", "Off"), which a plain number parser does not accept.
bool matchDisplayedStep(const PluginInstance& instance, const ParameterDetails& details, const std::string& text,
                        double& normalized)
{
  if (details.stepCount < 1 || details.stepCount > maximumStepsToMatch) return false;
  for (Steinberg::int32 step = 0; step <= details.stepCount; ++step) {
    const double value = double(step) / details.stepCount;
    if (sameIgnoringCase(instance.valueText(details.id, value), text)) {
      normalized = value;
      return true;
    }
  }
  return false;
}

std::string joined(const std::vector<std::string>& items)
{
  std::string result;
  for (const std::string& item : items) result += (result.empty() ? "" : ", ") + item;
  return result;
}

// "FILE:LINE: " before the messages about a line of a settings file.
std::string placeOf(const ParameterSetting& setting)
{
  return setting.file.empty() ? std::string() : setting.file + ":" + std::to_string(setting.line) + ": ";
}

ResolvedSetting resolveByTitle(const PluginInstance& instance, const ParameterSetting& setting, WarningList& warnings)
{
  const std::string place = placeOf(setting);
  const std::string title = echoText(setting.title);
  const std::string text = echoText(setting.text);
  const std::vector<ParameterName> names = instance.parameterNames();
  const int index = findParameter(names, setting.title);
  if (index < 0) {
    const std::vector<std::string> closest = closestTitles(names, setting.title);
    if (closest.empty())
      throw UsageError(place + "unknown parameter title '" + title + "' (see --list-params for the titles)");
    throw UsageError(place + "unknown parameter title '" + title + "'; closest: " + joined(closest));
  }
  const ParameterDetails& details = instance.parameters()[size_t(index)];

  const std::string problem = numberProblem(setting.text);
  if (!problem.empty()) throw UsageError(place + details.title + ": " + problem);

  double normalized = 0.0;
  const bool parsed = instance.parseValue(details.id, setting.text, normalized)
                      || matchDisplayedStep(instance, details, setting.text, normalized);
  if (!parsed || !std::isfinite(normalized))
    throw UsageError(place + details.title + ": the plug-in cannot read '" + text
                     + "' as a value (it shows values like '"
                     + instance.valueText(details.id, details.defaultNormalized) + "')");
  if (normalized < 0.0 || normalized > 1.0)
    throw UsageError(place + details.title + ": '" + text + "' is outside the range from '"
                     + instance.valueText(details.id, 0.0) + "' to '" + instance.valueText(details.id, 1.0) + "'");

  // A value the plug-in limited to its range comes back as an end of the
  // range, whose text shows another number than the one asked for (both
  // read in their unit's base; the text has three significant digits).
  double asked = 0.0;
  double shown = 0.0;
  const std::string end = instance.valueText(details.id, normalized);
  if ((normalized == 0.0 || normalized == 1.0) && magnitudeOf(setting.text, asked) && magnitudeOf(end, shown)
      && std::fabs(shown - asked) > 5e-3 * std::max(std::fabs(shown), std::fabs(asked)) + 1e-12)
    warnings.add("values outside their parameter's range",
                 place + details.title + "=" + text + " is outside the parameter's range; using " + end);
  return {details.id, normalized};
}

std::string escapedCell(const std::string& text)
{
  std::string result;
  for (char c : text) {
    if (c == '|') result += '\\';
    result += c;
  }
  return result;
}

} // namespace

std::vector<ResolvedSetting> resolveSettings(const PluginInstance& instance,
                                             const std::vector<ParameterSetting>& settings, WarningList& warnings)
{
  std::vector<ResolvedSetting> resolved;
  // Where each parameter was last set in a settings file: a second line for
  // it in the same file is most likely a slip.
  std::map<Steinberg::Vst::ParamID, const ParameterSetting*> setInFile;
  for (const ParameterSetting& setting : settings) {
    if (setting.byTitle) {
      resolved.push_back(resolveByTitle(instance, setting, warnings));
      if (setting.file.empty()) continue;
      const ParameterSetting*& earlier = setInFile[resolved.back().id];
      if (earlier && earlier->file == setting.file)
        warnings.add("parameters set again in one settings file",
                     placeOf(setting) + instance.parameterById(resolved.back().id)->title
                         + " is set again (also on line " + std::to_string(earlier->line) + "); the last value counts");
      earlier = &setting;
      continue;
    }
    if (setting.id < 0 || !instance.parameterById(Steinberg::Vst::ParamID(setting.id)))
      throw UsageError("--set-normalized: the plug-in has no parameter with id " + std::to_string(setting.id)
                       + " (see --list-params)");
    resolved.push_back({Steinberg::Vst::ParamID(setting.id), setting.normalized});
  }
  return resolved;
}

std::string parameterTable(const PluginInstance& instance)
{
  // The texts the plug-in shows, and its normalized default in full
  // precision, what --set-normalized and hosts' automation take.
  std::string table = "| ID | Title | Default | At 0 | At 1 | Normalized default |\n|---:|---|---|---|---|---:|\n";
  for (const ParameterDetails& details : instance.parameters()) {
    char exact[32];
    std::snprintf(exact, sizeof exact, "%.17g", details.defaultNormalized);
    table += "| " + std::to_string(details.id) + " | " + escapedCell(details.title) + " | "
             + escapedCell(instance.valueText(details.id, details.defaultNormalized)) + " | "
             + escapedCell(instance.valueText(details.id, 0.0)) + " | "
             + escapedCell(instance.valueText(details.id, 1.0)) + " | " + exact + " |\n";
  }
  return table;
}

} // namespace Render
} // namespace Zembrel
