#include "settingsfile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace Zembrel {
namespace Render {

namespace {

std::string trimmed(const std::string& text)
{
  const char* spaces = " \t\r\f\v";
  const size_t first = text.find_first_not_of(spaces);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

} // namespace

std::vector<ParameterSetting> parseSettingsText(const std::string& text, const std::string& fileName)
{
  std::vector<ParameterSetting> settings;
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string line = trimmed(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    const std::string where = fileName + ":" + std::to_string(number) + ": ";
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      throw UsageError(where + "wants TITLE = VALUE, not '" + line + "'");
    ParameterSetting setting;
    setting.title = trimmed(line.substr(0, equals));
    setting.text = trimmed(line.substr(equals + 1));
    if (setting.title.empty()) throw UsageError(where + "the parameter title is missing before '='");
    if (setting.text.empty()) throw UsageError(where + setting.title + " has no value after '='");
    setting.file = fileName;
    setting.line = number;
    settings.push_back(setting);
  }
  return settings;
}

std::vector<ParameterSetting> readSettingsFile(const std::string& path)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw SettingsFileError("cannot read settings file " + path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw SettingsFileError("cannot read settings file " + path + ": not a regular file");
  std::ifstream stream(path, std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (!stream.is_open() || stream.bad())
    throw SettingsFileError("cannot read settings file " + path + ": " + std::strerror(errno));
  return parseSettingsText(contents, path);
}

std::vector<ParameterSetting> expandSettingsFiles(const std::vector<ParameterSetting>& settings)
{
  std::vector<ParameterSetting> expanded;
  for (const ParameterSetting& setting : settings) {
    if (setting.settingsFile.empty()) {
      expanded.push_back(setting);
      continue;
    }
    const std::vector<ParameterSetting> fromFile = readSettingsFile(setting.settingsFile);
    expanded.insert(expanded.end(), fromFile.begin(), fromFile.end());
  }
  return expanded;
}

} // namespace Render
} // namespace Zembrel
