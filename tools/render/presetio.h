// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace Zembrel {
namespace Render {

class PluginInstance;

// Loads a .vstpreset into the processor and brings the controller in line
// with it. The preset must name the instance's processor class. Returns
// the musical instrument its meta information files it under (empty when
// it has none), which a preset saved from it keeps. Throws HostError.
std::string loadPreset(PluginInstance& instance, const std::string& path);

// Saves the processor's state, and the controller's where it keeps one, as
// a .vstpreset, with the musical instrument it is filed under (category,
// as the VST 3 preset format names them: "Synth Pad|Analog") in its meta
// information where that is not empty. Throws HostError or OutputError.
void savePreset(PluginInstance& instance, const std::string& path, const std::string& category = {});

} // namespace Render
} // namespace Zembrel
