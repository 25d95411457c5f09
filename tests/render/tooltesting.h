// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running zembrel-render from a test and looking at what it wrote.

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sndfile.h>

#include "soundanalysis.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs a program as a child process and collects its exit code and output, then loads the audio it
// wrote and measures it. A test passes the path of a written file to readSound, and the channel
// vectors of the resulting Sound to rms, energyShareAbove or onsets. Failures come back as values,
// not exceptions: an exit code of -1, an empty string or a Sound whose read flag is false, so
// callers have to check them.
extern char** environ;

namespace Zembrel {
namespace Render {
namespace Testing {

// The exit code stays -1 when the pipe or the child could not be created, which no real exit
// status can equal.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string fileContents(const std::string& path)
{
  std::ifstream stream(path, std::ios::binary);
  std::stringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

// Returns at end of file or on a read error, keeping what came before it. A pipe reaches its end
// only once every copy of its write end is closed, the caller's own included.
inline std::string readAll(int descriptor)
{
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    // A signal may interrupt the read before data arrives; that is no end of file, so it tries
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return contents;
    contents.append(buffer, size_t(got));
  }
}

// Runs the tool with arguments, its standard error going to a file in
// logDirectory and its standard output too, or into a pipe that is read
// while the tool runs.
inline ToolRun runTool(const std::string& tool, const std::vector<std::string>& arguments,
                       const std::string& logDirectory, bool outputIntoPipe = false)
{
  const std::string outPath = logDirectory + "/stdout.log";
  const std::string errPath = logDirectory + "/stderr.log";
  // The pointers borrow the strings' memory, so tool and arguments must stay unchanged until the
  // spawn. The list starts with the program's own name and ends with a null pointer, as
  // posix_spawn expects.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2] = {-1, -1};
  if (outputIntoPipe && ::pipe(pipeEnds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outputIntoPipe) {
    // The child performs these actions in the order added: the write end has to be copied onto
    // descriptor 1 before the original is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ToolRun run;
  pid_t pid = 0;
  // No search through PATH takes place, so tool has to be a path to the executable.
  const bool spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end is closed first, or readAll would wait forever for the end of the pipe.
  // Reading comes before waitpid because a child that fills the pipe blocks until someone empties
  // it.
  if (outputIntoPipe) {
    ::close(pipeEnds[1]);
    if (spawned) run.out = readAll(pipeEnds[0]);
    ::close(pipeEnds[0]);
  }
  if (spawned) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports 128 plus its number, as shells do: signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The logs are read after the child has ended, so they are complete. Their names are fixed, so
  // runs that share a logDirectory must follow one another.
  if (!outputIntoPipe) run.out = fileContents(outPath);
  run.err = fileContents(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return run;
}

struct Sound {
  SF_INFO info {};
  std::vector<float> left;
  std::vector<float> right;
  bool read = false;

  double seconds() const { return double(info.frames) / info.samplerate; }
  // Rounds down to a frame index: 0.5 s at 48000 Hz is index 24000. The index may lie past the end
  // of the sound.
  size_t at(double time) const { return size_t(time * info.samplerate); }
};

inline Sound readSound(const std::string& path)
{
  Sound sound;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
  if (!file) return sound;
  std::vector<float> interleaved(size_t(sound.info.frames * sound.info.channels));
  sf_readf_float(file, interleaved.data(), sound.info.frames);
  sf_close(file);
  const size_t channels = size_t(sound.info.channels);
  for (size_t i = 0; i + channels <= interleaved.size(); i += channels) {
    sound.left.push_back(interleaved[i]);
    // Takes the last channel of the frame, so a mono file gives the same samples left and right.
    sound.right.push_back(interleaved[i + channels - 1]);
  }
  sound.read = true;
  return sound;
}

inline double rms(const std::vector<float>& samples, size_t begin, size_t end)
{
  double sum = 0.0;
  // An end past the last sample is cut back, and a range left empty gives 0 instead of dividing by
  // zero.
  end = std::min(end, samples.size());
  for (size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
  return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

// The share of the energy above a frequency, measured through a
// second-order Butterworth high-pass.
inline double energyShareAbove(const std::vector<float>& samples, double rate, double frequency)
{
  const std::vector<double> high = ZembrelTesting::highPassed(samples, rate, frequency, 1);
  double total = 0.0;
  for (float sample : samples) total += double(sample) * sample;
  return total > 0.0 ? ZembrelTesting::energy(high, 0, high.size()) / total : 0.0;
}

// Sample indices where sound starts after at least minimumGap samples whose
// magnitude stayed below threshold.
inline std::vector<size_t> onsets(const std::vector<float>& samples, float threshold, size_t minimumGap)
{
  std::vector<size_t> found;
  // Starting with a full gap lets sound at index 0 count as an onset.
  size_t quietRun = minimumGap;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) < threshold) {
      ++quietRun;
      continue;
    }
    // With a minimumGap of 3, sound at indices 0, 3 and 7 and quiet between gives onsets 0 and 7:
    // only two quiet samples precede index 3.
    if (quietRun >= minimumGap) found.push_back(i);
    quietRun = 0;
  }
  return found;
}

} // namespace Testing
} // namespace Render
} // namespace Zembrel
