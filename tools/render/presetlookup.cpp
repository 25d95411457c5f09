// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetlookup.h"

#include "options.h"
#include "parameterlookup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace Zembrel {
namespace Render {

namespace {

// Turns the argument of --preset into a file path by searching preset folders on disk.
// presetFolders sets the search order, presetFilesIn walks one folder, and findPreset compares
// names without case or extension, folder by folder. Nothing is cached, so a lookup by name reads
// the folders afresh. The names met on the way are kept to suggest close ones when the search
// fails.
const std::string extension = ".vstpreset";

std::string lowered(const std::string& text)
{
  std::string result = text;
  // std::tolower is undefined for negative values other than EOF, which a plain char holds for
  // bytes above 127, hence the cast.
  for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool endsWithExtension(const std::string& name)
{
  // Strictly longer, so a file called just ".vstpreset" doesn't count as a preset with an empty
  // name; the size test also keeps the subtraction from wrapping.
  return name.size() > extension.size() && lowered(name.substr(name.size() - extension.size())) == extension;
}

// The name a host shows for a preset file: its file name without the
// extension.
std::string presetName(const std::string& path)
{
  const std::string file = fs::path(path).filename().string();
  // Relies on the caller having checked endsWithExtension, since a shorter name would wrap the
  // subtraction.
  return file.substr(0, file.size() - extension.size());
}

std::string joined(const std::vector<std::string>& items, const std::string& last)
{
  std::string result;
  // With last " and ", three items give "a, b and c" and two give "a and b".
  for (size_t i = 0; i < items.size(); ++i) result += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
  return result;
}

} // namespace

std::vector<std::string> presetFolders(const std::string& builtIn, const std::string& home)
{
  std::vector<std::string> folders;
  if (!builtIn.empty()) folders.push_back(builtIn);
  std::vector<std::string> installed;
  if (!home.empty()) installed.push_back(home + "/.vst3/presets/Tarvik/Zembrel");
  installed.push_back("/usr/share/vst3/presets/Tarvik/Zembrel");
  installed.push_back("/usr/local/share/vst3/presets/Tarvik/Zembrel");
  // A built-in folder that is also an installed one keeps its first place and isn't searched
  // twice.
  for (const std::string& folder : installed)
    if (folder != builtIn) folders.push_back(folder);
  return folders;
}

std::vector<std::string> presetFilesIn(const std::string& folder)
{
  std::vector<std::string> files;
  std::error_code error;
  // A missing folder sets error here, so the loop never runs; a failed increment ends the walk
  // with the files found so far.
  fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    // Kept apart from error, so one entry whose type can't be read is skipped without ending the
    // walk.
    std::error_code typeError;
    if (entry->is_regular_file(typeError) && endsWithExtension(entry->path().filename().string()))
      files.push_back(entry->path().string());
  }
  // Directory order is unspecified; sorting makes the results repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

std::string findPreset(const std::string& argument, const std::vector<std::string>& folders)
{
  std::error_code error;
  if (argument.find('/') != std::string::npos || fs::exists(argument, error)) return argument;

  const std::string wanted = lowered(endsWithExtension(argument) ? presetName(argument) : argument);
  std::vector<std::string> names;
  for (const std::string& folder : folders) {
    std::vector<std::string> matches;
    for (const std::string& file : presetFilesIn(folder)) {
      names.push_back(presetName(file));
      if (lowered(presetName(file)) == wanted) matches.push_back(file);
    }
    if (matches.size() == 1) return matches.front();
    // Two matches in one folder stop the search, even if a later folder holds a single one.
    if (matches.size() > 1)
      throw UsageError("--preset: " + std::to_string(matches.size()) + " presets in " + folder + " are named '"
                       + argument + "': " + joined(matches, " and ") + "; give the path of the one you mean");
  }

  std::string message = "--preset: no file '" + argument + "' and no preset of that name in "
                        + (folders.empty() ? std::string("any preset folder") : joined(folders, " or "));
  // The same name may occur in several folders; the set offers it once.
  const std::set<std::string> distinct(names.begin(), names.end());
  const std::vector<std::string> closest =
      closestNames(std::vector<std::string>(distinct.begin(), distinct.end()), wanted);
  if (!closest.empty())
    message += "; closest: " + joined(closest, ", ");
  else if (names.empty())
    message += " (there are no presets there)";
  throw UsageError(message);
}

} // namespace Render
} // namespace Zembrel
