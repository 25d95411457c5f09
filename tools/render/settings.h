// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "options.h"
#include "warninglist.h"

#include "pluginterfaces/vst/vsttypes.h"

#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

class PluginInstance;

struct ResolvedSetting {
  Steinberg::Vst::ParamID id = 0;
  double normalized = 0.0;
};

// Turns --set and --set-normalized into parameter values, reading titles
// and displayed values the way the plug-in presents them. Problems that
// still allow a render (a value limited to the parameter's range, a
// parameter set twice in one settings file) are added to warnings. Throws
// UsageError for a setting that names no parameter or a value the plug-in
// cannot read. Titles and values are echoed cut to echoedCharacters.
std::vector<ResolvedSetting> resolveSettings(const PluginInstance& instance,
                                             const std::vector<ParameterSetting>& settings, WarningList& warnings);

// The parameter table of --list-params, as Markdown: id, title, the
// default as text, and the text at 0 and at 1.
std::string parameterTable(const PluginInstance& instance);

} // namespace Render
} // namespace Zembrel
