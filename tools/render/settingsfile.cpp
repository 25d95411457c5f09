// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsfile.h"

#include "echotext.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace Zembrel {
namespace Render {

namespace {

// Turns settings files into ParameterSetting entries and splices them into the list that named
// them. expandSettingsFiles hands each entry that names a file to readSettingsFile, which checks
// the file's type and size, loads it whole and passes the text to parseSettingsText. Order is kept
// throughout, so a setting given after a file still comes after that file's lines. Problems leave
// as exceptions, so a caller never gets part of a list.
std::string trimmed(const std::string& text)
{
  const char* spaces = " \t\r\f\v";
  const size_t first = text.find_first_not_of(spaces);
  // An all-blank text must return here, as substr throws for a start past the end.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

// As many editors begin a UTF-8 text file.
const std::string byteOrderMark = "\xef\xbb\xbf";

std::string tooLarge(const std::string& path, uintmax_t size)
{
  return "cannot read settings file " + path + ": it has " + std::to_string(size) + " bytes, more than the "
         + std::to_string(settingsFileLimitBytes >> 20) + " MiB a settings file may have";
}

} // namespace

std::vector<ParameterSetting> parseSettingsText(const std::string& text, const std::string& fileName)
{
  std::vector<ParameterSetting> settings;
  // rfind from position 0 can match only at the start, which makes it a prefix test.
  std::istringstream lines(text.rfind(byteOrderMark, 0) == 0 ? text.substr(byteOrderMark.size()) : text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    // The comment is cut before trimming, so "Gain = 3 # loud" leaves "Gain = 3"; trimming also
    // drops the '\r' of a CRLF line end.
    const std::string line = trimmed(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    const std::string where = fileName + ":" + std::to_string(number) + ": ";
    // The first '=' divides the line: "A = b=c" gives title "A" and value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string::npos) throw UsageError(where + "wants TITLE = VALUE, not '" + echoText(line) + "'");
    ParameterSetting setting;
    setting.title = trimmed(line.substr(0, equals));
    setting.text = trimmed(line.substr(equals + 1));
    if (setting.title.empty()) throw UsageError(where + "the parameter title is missing before '='");
    if (setting.text.empty()) throw UsageError(where + echoText(setting.title) + " has no value after '='");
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
  // The size first, so that a huge (or sparse) file is refused unread; the
  // read stops past the limit as well, for a file that grows meanwhile.
  if (uintmax_t(info.st_size) > settingsFileLimitBytes)
    throw SettingsFileError(tooLarge(path, uintmax_t(info.st_size)));
  std::ifstream stream(path, std::ios::binary);
  if (!stream.is_open()) throw SettingsFileError("cannot read settings file " + path + ": " + std::strerror(errno));
  // One byte of room beyond the limit tells a file of exactly the limit, which is accepted, from a
  // longer one.
  std::string contents(settingsFileLimitBytes + 1, '\0');
  stream.read(contents.data(), std::streamsize(contents.size()));
  if (stream.bad()) throw SettingsFileError("cannot read settings file " + path + ": " + std::strerror(errno));
  // A file shorter than the buffer ends the read early; without this cut the zero padding would be
  // parsed as text.
  contents.resize(size_t(stream.gcount()));
  if (contents.size() > settingsFileLimitBytes) throw SettingsFileError(tooLarge(path, contents.size()));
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
    // One level only: parseSettingsText leaves settingsFile unset in its results.
    const std::vector<ParameterSetting> fromFile = readSettingsFile(setting.settingsFile);
    expanded.insert(expanded.end(), fromFile.begin(), fromFile.end());
  }
  return expanded;
}

} // namespace Render
} // namespace Zembrel
