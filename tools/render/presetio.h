#pragma once

#include <string>

namespace Zembrel {
namespace Render {

class PluginInstance;

// Loads a .vstpreset into the processor and brings the controller in line
// with it. The preset must name the instance's processor class. Throws
// HostError.
void loadPreset(PluginInstance& instance, const std::string& path);

// Saves the processor's state, and the controller's where it keeps one, as
// a .vstpreset. Throws HostError or OutputError.
void savePreset(PluginInstance& instance, const std::string& path);

} // namespace Render
} // namespace Zembrel
