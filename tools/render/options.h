// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "wavwriter.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// A command line that cannot be followed; the message is one line.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One --set or --set-normalized, or a line of a --set-file, kept in
// command-line order.
struct ParameterSetting {
  bool byTitle = true;
  std::string title; // byTitle: as the user wrote it
  std::string text;  // byTitle: the value in the plug-in's display units
  int id = -1;       // otherwise: the parameter id
  double normalized = 0.0;
  // A --set-file that is still to be read: its lines take this place.
  std::string settingsFile;
  // Where a setting read from a file stands in it; line 0 for the command
  // line.
  std::string file;
  int line = 0;
};

struct RenderOptions {
  std::string midiFile; // empty: the demo phrase
  std::string output;   // empty: no render
  std::string plugin;   // empty: the default bundle
  SampleFormat format = SampleFormat::pcm24;
  int sampleRate = 44100;
  int blockSize = 512;
  double maxTailSeconds = 30.0;
  std::vector<ParameterSetting> settings;
  std::string presetIn;
  std::string presetOut;
  std::string presetCategory; // with presetOut: the musical category in its meta information
  bool listParameters = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name. Throws UsageError.
RenderOptions parseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints: the installed places it looks in for the
// bundle and for presets by name, in order (~ for the home folder), and,
// for a tool run from its build folder (fromBuild), that the build's own
// come first, without naming the build's paths.
std::string usageText(const std::vector<std::string>& bundles, const std::vector<std::string>& presetFolders,
                      bool fromBuild);

const char* formatName(SampleFormat format);

} // namespace Render
} // namespace Zembrel
