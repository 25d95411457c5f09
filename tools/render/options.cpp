// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include "echotext.h"
#include "numbertext.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Zembrel {
namespace Render {

namespace {

// Turns the argument list into a RenderOptions and builds the help text. parseCommandLine walks
// the arguments once, left to right, hands values that need parsing to a small helper for their
// kind, and checks how options combine only after the last argument. A problem is thrown as a
// UsageError where it is found, so the caller gets a complete set of options or none. Paths are
// only stored here, not opened. usageText repeats the limits below and the defaults of
// RenderOptions as plain text, so a change to either has to be made there too.
constexpr int minimumRate = 8000;
constexpr int maximumRate = 384000;
constexpr int maximumBlock = 16384;
constexpr double maximumTailSeconds = 3600.0;

// strtol skips leading white space and takes a sign, so " 12" and "+12" pass; "800Hz" fails
// because end stops at the H.
bool parseWholeNumber(const std::string& text, long& value)
{
  // For an empty text strtol reads nothing and leaves end on the terminator, which the last line
  // would take for a valid 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol sets errno when the number overflows a long but does not clear it on success, so a
  // value left by an earlier call would refuse a good number.
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// Both limits are allowed values. The comparison is made on the long, before the narrowing, so a
// number too large for an int is refused rather than wrapped into the range.
int integerInRange(const std::string& option, const std::string& text, long low, long high)
{
  long value = 0;
  if (!parseWholeNumber(text, value) || value < low || value > high)
    throw UsageError(option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high)
                     + ", not '" + text + "'");
  return int(value);
}

// The match is exact, upper and lower case included. formatName maps the other way, so the
// spellings in the two must stay the same.
SampleFormat parseFormat(const std::string& text)
{
  if (text == "pcm16") return SampleFormat::pcm16;
  if (text == "pcm24") return SampleFormat::pcm24;
  if (text == "float") return SampleFormat::float32;
  throw UsageError("--format wants pcm16, pcm24 or float, not '" + text + "'");
}

// Splits NAME=VALUE at the first '='; both parts must be present.
void splitAssignment(const std::string& option, const std::string& text, std::string& name, std::string& value)
{
  const size_t equals = text.find('=');
  // "Cutoff=" and "=500" are both refused, while "A=b=c" gives the name "A" and the value "b=c".
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
    throw UsageError(option + " wants " + (option == "--set" ? "TITLE=VALUE" : "ID=VALUE") + ", not '" + text + "'");
  name = text.substr(0, equals);
  value = text.substr(equals + 1);
}

// byTitle keeps its default of true, and the value stays text: it may be a number with a unit or a
// word, which is not judged here.
ParameterSetting parseSetByTitle(const std::string& text)
{
  ParameterSetting setting;
  splitAssignment("--set", text, setting.title, setting.text);
  return setting;
}

// "7=0.5" gives id 7 and normalized 0.5, with byTitle false so that the title and text are not
// used.
ParameterSetting parseSetNormalized(const std::string& text)
{
  ParameterSetting setting;
  setting.byTitle = false;
  std::string id;
  std::string value;
  splitAssignment("--set-normalized", text, id, value);
  long number = 0;
  // The upper limit is the largest 32-bit int, so the conversion to int below keeps the value.
  if (!parseWholeNumber(id, number) || number < 0 || number > 0x7fffffffL)
    throw UsageError("--set-normalized wants a parameter id (a whole number, see --list-params), not '" + id + "'");
  setting.id = int(number);
  // isDecimal comes first because it stores the number only on success; the range checks then see
  // what was typed. It also refuses nan and hexadecimal.
  if (!isDecimal(value, setting.normalized) || setting.normalized < 0.0 || setting.normalized > 1.0)
    throw UsageError("--set-normalized wants a value from 0 to 1, not '" + value + "'");
  return setting;
}

} // namespace

const char* formatName(SampleFormat format)
{
  switch (format) {
    case SampleFormat::pcm16: return "pcm16";
    case SampleFormat::pcm24: return "pcm24";
    case SampleFormat::float32: return "float";
  }
  // Reached only by a value that matches no case. With no default in the switch, a compiler can
  // warn when a format is added and not handled.
  return "pcm24";
}

// A repeated option overwrites its earlier value, except the three --set forms, which append to
// settings in the order given.
RenderOptions parseCommandLine(const std::vector<std::string>& arguments)
{
  RenderOptions options;
  bool midiFileGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::string attached;
    bool hasAttached = false;
    // Only long options are split at '=', so a MIDI file named "a=b.mid" stays whole.
    // "--set=Cutoff=500" is cut at the first '=' and leaves "Cutoff=500" for splitAssignment.
    if (argument.rfind("--", 0) == 0) {
      const size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        attached = argument.substr(equals + 1);
        argument = argument.substr(0, equals);
        hasAttached = true;
      }
    }
    // Moves i past the argument it takes, so each option must call it just once. The next argument
    // is taken even when it starts with a dash, which lets "-o -" name standard output.
    auto value = [&]() -> std::string {
      if (hasAttached) return attached;
      if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
      return arguments[++i];
    };
    auto noValue = [&]() {
      if (hasAttached) throw UsageError(argument + " takes no value");
    };

    if (argument == "-o" || argument == "--output") {
      options.output = value();
      // An empty output means no render in RenderOptions, so "--output=" must not get through as
      // if the option were absent.
      if (options.output.empty()) throw UsageError(argument + " needs a file name");
    } else if (argument == "--plugin") {
      options.plugin = value();
    } else if (argument == "--format") {
      options.format = parseFormat(value());
    } else if (argument == "--rate") {
      options.sampleRate = integerInRange("--rate", value(), minimumRate, maximumRate);
    } else if (argument == "--block") {
      options.blockSize = integerInRange("--block", value(), 1, maximumBlock);
    } else if (argument == "--max-tail") {
      // Kept in a variable because the error message needs the text again, and a second call of
      // value() would consume another argument.
      const std::string text = value();
      if (!isDecimal(text, options.maxTailSeconds) || options.maxTailSeconds < 0.0
          || options.maxTailSeconds > maximumTailSeconds)
        throw UsageError("--max-tail wants seconds from 0 to 3600, not '" + text + "'");
    } else if (argument == "--set") {
      options.settings.push_back(parseSetByTitle(value()));
    } else if (argument == "--set-file") {
      // The entry holds only the file's name, but its position among the settings fixes when its
      // lines apply relative to the other --set options.
      ParameterSetting setting;
      setting.settingsFile = value();
      if (setting.settingsFile.empty()) throw UsageError("--set-file needs a file name");
      options.settings.push_back(setting);
    } else if (argument == "--set-normalized") {
      options.settings.push_back(parseSetNormalized(value()));
    } else if (argument == "--preset") {
      options.presetIn = value();
      if (options.presetIn.empty()) throw UsageError("--preset needs a preset file or a preset's name");
    } else if (argument == "--save-preset") {
      options.presetOut = value();
    } else if (argument == "--category") {
      options.presetCategory = value();
      if (options.presetCategory.empty()) throw UsageError("--category needs a category name");
    } else if (argument == "--list-params") {
      noValue();
      options.listParameters = true;
    } else if (argument == "-q" || argument == "--quiet") {
      noValue();
      options.quiet = true;
    } else if (argument == "-h" || argument == "--help") {
      noValue();
      options.help = true;
    } else if (argument == "--version") {
      noValue();
      // Like --help, this does not end the loop: a bad argument after it still throws.
      options.version = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      // A lone "-" is too short for this test and falls through to be taken as the MIDI file name.
      throw UsageError("unknown option " + argument + " (see --help)");
    } else {
      // The flag is needed beside the name, since an empty argument is also a file given.
      if (midiFileGiven)
        throw UsageError("only one MIDI file can be rendered at a time, got '" + options.midiFile + "' and '" + argument
                         + "'");
      options.midiFile = argument;
      midiFileGiven = true;
    }
  }
  // An empty midiFile stands for the demo phrase, so an empty argument, such as a quoted shell
  // variable that is unset, would otherwise play the demo without a word.
  if (midiFileGiven && options.midiFile.empty()) throw UsageError("the MIDI file name is empty");
  // Tested after the loop so that --category and --save-preset may come in either order.
  if (!options.presetCategory.empty() && options.presetOut.empty())
    throw UsageError("--category names the category of a saved preset; give --save-preset FILE too");
  // A MIDI file alone is not enough: something must be written, unless one of the three printing
  // options is given.
  if (!options.help && !options.version && !options.listParameters && options.output.empty()
      && options.presetOut.empty())
    throw UsageError("nothing to do: give -o FILE.wav to render (see --help)");
  return options;
}

std::string usageText(const std::vector<std::string>& bundles, const std::vector<std::string>& presetFolders,
                      bool fromBuild)
{
  const std::string indent = "                             ";
  // Each entry ends its own line, so the finished lists fit between the literals below, and an
  // empty list adds no blank line.
  std::string folders;
  if (fromBuild) folders += indent + "the factory presets of this build, then\n";
  for (const std::string& folder : presetFolders) folders += indent + printableText(folder) + "\n";
  std::string places;
  if (fromBuild) places += indent + "this build's bundle, then\n";
  for (const std::string& bundle : bundles) places += indent + printableText(bundle) + "\n";
  // Neighbouring literals join at compile time; folders and places are strings, which is what
  // makes the + between the pieces possible.
  return "Usage: zembrel-render [options] [MIDIFILE]\n"
         "\n"
         "Plays a Standard MIDI File (format 0 or 1, also inside an RMID file)\n"
         "through the Zembrel plug-in and writes the sound to a WAV file. Without a\n"
         "MIDI file it plays a ten-second demo phrase.\n"
         "\n"
         "Output:\n"
         "  -o, --output FILE        the WAV file to write; - for standard output\n"
         "  --format FORMAT          pcm16, pcm24 or float (default pcm24)\n"
         "  --rate HZ                sample rate, 8000 to 384000 (default 44100)\n"
         "  --block SAMPLES          processing block size, 1 to 16384 (default 512)\n"
         "  --max-tail SECONDS       longest release tail after the music (default 30);\n"
         "                           the render ends once the sound is below -90 dBFS\n"
         "\n"
         "Sound:\n"
         "  --set TITLE=VALUE        set a parameter by its title, in the units the\n"
         "                           plug-in displays, e.g. --set Cutoff=500\n"
         "  --set-normalized ID=V    set parameter ID to the normalized value V (0 to 1)\n"
         "  --set-file FILE          the settings of a text file, one TITLE = VALUE a\n"
         "                           line; '#' starts a comment\n"
         "  --preset FILE|NAME       load a .vstpreset before the settings above: a\n"
         "                           FILE with a '/' in its path or in the current\n"
         "                           folder, or else a preset's NAME (any letter\n"
         "                           case, no extension needed), looked for in these\n"
         "                           folders and their subfolders, the\n"
         "                           first that has it:\n"
         + folders
         + "  --save-preset FILE       save the resulting sound as a .vstpreset\n"
           "                           (- for standard output)\n"
           "  --category NAME          with --save-preset: the instrument the preset is\n"
           "                           filed under, as VST 3 presets name them\n"
           "                           (\"Synth Pad|Analog\"), for hosts that sort by it\n"
           "  --list-params            print the parameter table and exit\n"
           "\n"
           "Other:\n"
           "  --plugin PATH            the .vst3 bundle to load; without it, the first\n"
           "                           that exists of\n"
         + places
         + "  -q, --quiet              no progress bar and no summary line\n"
           "  -h, --help               this text\n"
           "  --version                the program's version\n"
           "\n"
           "With --save-preset and no -o, only the preset is written.\n";
}

} // namespace Render
} // namespace Zembrel
