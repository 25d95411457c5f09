// SPDX-License-Identifier: GPL-3.0-or-later
// zembrel-render: plays a MIDI file (or the demo phrase) through the
// Zembrel plug-in, loaded from its bundle as a DAW loads it, into a WAV file.

#include "bundlepath.h"
#include "demophrase.h"
#include "echotext.h"
#include "hosterror.h"
#include "levelmeter.h"
#include "midifile.h"
#include "options.h"
#include "performance.h"
#include "plugininstance.h"
#include "presetio.h"
#include "projectversion.h"
#include "presetlookup.h"
#include "progressbar.h"
#include "renderer.h"
#include "settings.h"
#include "settingsfile.h"
#include "tailgate.h"
#include "timeline.h"
#include "wavwriter.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef ZEMBREL_DEFAULT_BUNDLE
#define ZEMBREL_DEFAULT_BUNDLE ""
#endif
#ifndef ZEMBREL_FACTORY_PRESETS
#define ZEMBREL_FACTORY_PRESETS ""
#endif

using namespace Zembrel::Render;

namespace {

constexpr const char* programName = "zembrel-render";

// How long the tail must stay below the silence threshold before the
// render ends; long enough that a slow waveform crossing zero is not taken
// for the end of the sound.
constexpr double quietSeconds = 0.1;

// WAV keeps its sizes in 32 bits.
constexpr double wavSizeLimit = 4294967295.0 - 1024.0;

// Set by the signal handler and passed to the renderer's play call; volatile sig_atomic_t is a
// type that a handler may store to while ordinary code reads it.
volatile std::sig_atomic_t interruption = 0;

extern "C" void onInterrupt(int) { interruption = 1; }

// Ctrl-C, a kill and a closed terminal all end the render cleanly, without
// a temporary file left behind. A reader that goes away shows as a write
// error rather than ending the process.
void installSignalHandlers()
{
  // The zeroed sa_flags leave out SA_RESTART, so a blocking system call that a signal cuts short
  // can return with EINTR instead of resuming.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

// Every message goes out through printableText: the names, paths and values
// in it may come from any file or option.
void warn(const std::string& message)
{
  std::fprintf(stderr, "%s: warning: %s\n", programName, printableText(message).c_str());
}

void reportError(const char* message) { std::fprintf(stderr, "%s: %s\n", programName, printableText(message).c_str()); }

// Device and inode numbers together identify a file, so hard links, symbolic links and different
// spellings of one path compare equal.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool sameFile(const std::string& a, const std::string& b)
{
  struct stat first {};
  struct stat second {};
  // A path that is empty or cannot be examined matches nothing. An output that does not exist yet
  // therefore passes, as there is no file it could replace.
  if (a.empty() || b.empty() || ::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return sameFile(first, second);
}

// "-", or a path such as /dev/stdout that leads to the same file.
bool namesStandardOutput(const std::string& path)
{
  if (path == "-") return true;
  struct stat named {};
  struct stat out {};
  // Comparing with descriptor 1 also recognizes the file that the shell redirected standard output
  // to when it is given by its ordinary path.
  return !path.empty() && ::stat(path.c_str(), &named) == 0 && ::fstat(1, &out) == 0 && sameFile(named, out);
}

// No output may replace a file the tool reads: the MIDI file, the preset
// or a settings file, by any of its names.
void refuseOverwritingInputs(const RenderOptions& options)
{
  struct Input {
    std::string path;
    std::string what;
  };
  std::vector<Input> inputs = {{options.midiFile, "the MIDI file"}, {options.presetIn, "the preset being loaded"}};
  for (const ParameterSetting& setting : options.settings)
    if (!setting.settingsFile.empty()) inputs.push_back({setting.settingsFile, "a settings file"});
  for (const Input& input : inputs) {
    if (sameFile(options.output, input.path))
      throw UsageError("-o " + options.output + " would overwrite " + input.what);
    if (sameFile(options.presetOut, input.path))
      throw UsageError("--save-preset " + options.presetOut + " would overwrite " + input.what);
  }
  // The text comparison catches two equal names whose file does not exist yet, when stat has
  // nothing to compare. The last test catches "-" paired with /dev/stdout.
  if (!options.output.empty() && !options.presetOut.empty()
      && (options.output == options.presetOut || sameFile(options.output, options.presetOut)
          || (namesStandardOutput(options.output) && namesStandardOutput(options.presetOut))))
    throw UsageError("-o and --save-preset name the same file");
}

// The build's own bundle and presets, when the tool runs from that build.
std::string builtBundle() { return runningFromBuild(ZEMBREL_BUILD_TOOL_DIRECTORY) ? ZEMBREL_DEFAULT_BUNDLE : ""; }
std::string builtPresets() { return runningFromBuild(ZEMBREL_BUILD_TOOL_DIRECTORY) ? ZEMBREL_FACTORY_PRESETS : ""; }

std::string homeFolder()
{
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

std::string resolveBundle(const RenderOptions& options)
{
  if (!options.plugin.empty()) return options.plugin;
  const std::vector<std::string> candidates = defaultBundleCandidates(builtBundle(), homeFolder());
  const std::string found = firstExistingBundle(candidates);
  if (!found.empty()) return found;
  std::string looked;
  for (const std::string& candidate : candidates) looked += (looked.empty() ? "" : " and ") + candidate;
  throw HostError("no Zembrel.vst3 found (looked for " + looked + "); give --plugin PATH");
}

std::vector<std::string> presetFoldersHere() { return presetFolders(builtPresets(), homeFolder()); }

int bytesPerSample(SampleFormat format)
{
  switch (format) {
    case SampleFormat::pcm16: return 2;
    case SampleFormat::pcm24: return 3;
    case SampleFormat::float32: return 4;
  }
  // Reached only by a value outside the enumeration; the widest size keeps the length checks on
  // the strict side.
  return 4;
}

std::string decibelsText(double level)
{
  const double db = decibelsFullScale(level);
  if (!std::isfinite(db)) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", db);
  return text;
}

void printSummary(std::FILE* to, const RenderOptions& options, const std::string& name, const LevelMeter& meter,
                  double wallSeconds)
{
  const double seconds = double(meter.frames()) / options.sampleRate;
  const double speed = wallSeconds > 0.0 ? seconds / wallSeconds : 0.0;
  std::fprintf(to, "%s: %.2f s, %d Hz %s, peak %s, RMS %s, rendered %.*fx faster than real time\n",
               printableText(name).c_str(), seconds, options.sampleRate, formatName(options.format),
               decibelsText(meter.peak()).c_str(), decibelsText(meter.rms()).c_str(), speed < 10.0 ? 1 : 0, speed);
}

// Where the tool's own report goes: not into a file it writes.
std::FILE* messageStream(const RenderOptions& options)
{
  return namesStandardOutput(options.output) || namesStandardOutput(options.presetOut) ? stderr : stdout;
}

// The score's events are given up as the performance is made from them.
void render(const RenderOptions& options, Score& score, Renderer& renderer)
{
  const Performance performance = takePerformance(score, options.sampleRate);
  if (performance.noteCount == 0) warn("the MIDI file has no notes; the render is silent");

  const double longest = double(performance.endSample) + options.maxTailSeconds * options.sampleRate;
  if (longest * 2 * bytesPerSample(options.format) > wavSizeLimit)
    throw OutputError("the render could last " + std::to_string(int(longest / options.sampleRate))
                      + " s, more than a WAV file can hold in this format");

  const Timeline timeline(score);
  WavWriter writer(options.output, options.sampleRate, options.format);
  if (writer.output().heldInMemory() && longest * 2 * bytesPerSample(options.format) > OutputFile::memoryLimitBytes)
    throw OutputError(writer.output().name()
                      + " cannot be rewound, so the WAV file is held in memory until it is "
                        "complete; this render could last "
                      + std::to_string(int(longest / options.sampleRate)) + " s, more than the "
                      + std::to_string(OutputFile::memoryLimitBytes >> 20)
                      + " MiB allowed for that; write it to a file instead");
  LevelMeter meter;
  TailGate gate(performance.endSample, int64_t(std::llround(options.maxTailSeconds * options.sampleRate)),
                int64_t(std::llround(quietSeconds * options.sampleRate)), silenceThreshold,
                [&](const float* left, const float* right, size_t frames) {
                  meter.add(left, right, frames);
                  writer.write(left, right, frames);
                });
  ProgressBar bar(stderr, double(performance.endSample) / options.sampleRate, !options.quiet && ::isatty(2));

  const auto started = std::chrono::steady_clock::now();
  try {
    renderer.play(
        performance, timeline, gate, [&](double seconds) { bar.update(seconds); }, interruption);
  } catch (...) {
    bar.finish();
    throw;
  }
  bar.finish();
  gate.close();
  writer.commit();
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (renderer.nonFiniteSamples() > 0)
    warn("the plug-in produced " + std::to_string(renderer.nonFiniteSamples())
         + " samples that were not numbers; they were written as silence");
  if (meter.overloads() > 0 && options.format != SampleFormat::float32)
    warn(std::to_string(meter.overloads())
         + " samples were above full scale and were clipped; lower the Gain or use --format float");
  if (meter.overloads() > 0 && options.format == SampleFormat::float32)
    warn("the render peaks at " + decibelsText(meter.peak()) + ", above full scale; players will clip it");
  if (!options.quiet) printSummary(messageStream(options), options, writer.output().name(), meter, wallSeconds);
}

int run(const std::vector<std::string>& arguments)
{
  RenderOptions options = parseCommandLine(arguments);
  if (options.help) {
    // The places as a user's own, whoever asks.
    std::fputs(usageText(installedBundles("~"), presetFolders("", "~"), !builtBundle().empty()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", programName, ZEMBREL_VERSION_STRING);
    return 0;
  }
  if (!options.presetIn.empty()) options.presetIn = findPreset(options.presetIn, presetFoldersHere());
  refuseOverwritingInputs(options);
  options.settings = expandSettingsFiles(options.settings);

  // The cheap checks of the inputs come before the plug-in is loaded.
  std::vector<std::string> midiWarnings;
  Score score = options.midiFile.empty() ? demoPhrase() : readMidiFile(options.midiFile, midiWarnings);
  for (const std::string& warning : midiWarnings) warn(warning);

  PluginInstance instance(resolveBundle(options));
  if (options.listParameters) {
    std::fputs(parameterTable(instance).c_str(), stdout);
    return 0;
  }
  // A preset saved from a loaded one keeps its category unless told another.
  std::string category = options.presetCategory;
  if (!options.presetIn.empty()) {
    const std::string loadedCategory = loadPreset(instance, options.presetIn);
    if (category.empty()) category = loadedCategory;
  }
  WarningList warnings;
  const std::vector<ResolvedSetting> settings = resolveSettings(instance, options.settings, warnings);
  for (const std::string& warning : warnings.lines()) warn(warning);

  Renderer renderer(instance, options.sampleRate, options.blockSize);
  for (const ResolvedSetting& setting : settings) renderer.changeParameter(setting.id, setting.normalized);
  renderer.flush();
  if (!options.presetOut.empty()) {
    savePreset(instance, options.presetOut, category);
    if (!options.quiet)
      std::fprintf(messageStream(options), "%s: preset saved\n",
                   options.presetOut == "-" ? "standard output" : printableText(options.presetOut).c_str());
  }
  if (options.output.empty()) return 0;

  render(options, score, renderer);
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  installSignalHandlers();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    return run(arguments);
  } catch (const UsageError& error) {
    reportError(error.what());
    return 2;
  } catch (const Interrupted&) {
    std::fprintf(stderr, "\n%s: interrupted; no file was written\n", programName);
    return 130;
  } catch (const std::exception& error) {
    reportError(error.what());
    return 1;
  }
}
