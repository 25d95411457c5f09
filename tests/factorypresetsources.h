#pragma once

// The factory presets' source texts, as both the plug-in and the renderer
// tests walk them.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ZembrelFactoryPresets {

// Category/Name of every preset text below the folder, sorted.
inline std::vector<std::string> presetNames(const std::filesystem::path& sources)
{
  std::vector<std::string> names;
  for (const auto& category : std::filesystem::directory_iterator(sources)) {
    if (!category.is_directory()) continue;
    for (const auto& text : std::filesystem::directory_iterator(category.path()))
      if (text.path().extension() == ".txt")
        names.push_back(category.path().filename().string() + "/" + text.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace ZembrelFactoryPresets
