// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "options.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// A settings file that cannot be read at all. The message is one line.
class SettingsFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A settings file sets at most a few dozen parameters; one larger than
// this is no settings file and is refused before it is read.
constexpr uintmax_t settingsFileLimitBytes = uintmax_t(1) << 20;

// The settings of a --set-file, in file order: one "TITLE = VALUE" a line,
// with the titles and value texts the plug-in shows. Spaces around the
// title and the value do not count; blank lines and everything from a '#'
// on are comments (no title or value text contains one); a UTF-8
// byte-order mark at the start is no part of the first line. fileName
// names the file in the settings and in messages. Throws UsageError,
// naming the file and line, for a line that is not of this form.
std::vector<ParameterSetting> parseSettingsText(const std::string& text, const std::string& fileName);

// Reads the file and parses it. Throws SettingsFileError when it cannot be
// read or is larger than settingsFileLimitBytes, UsageError for a line that
// is not a setting.
std::vector<ParameterSetting> readSettingsFile(const std::string& path);

// The settings with each --set-file replaced by the lines of its file.
std::vector<ParameterSetting> expandSettingsFiles(const std::vector<ParameterSetting>& settings);

} // namespace Render
} // namespace Zembrel
