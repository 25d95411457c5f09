// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's way into a long MIDI file, as one row: a Standard MIDI File
// of the largest size the tool reads (64 MiB, 22.4 million note-ons at one
// tick with running status, the heaviest kind) read and scheduled into its
// performance, the wall time and the process's peak resident memory.
//   midireading_benchmark [FOLDER]   (the file is written there; default /tmp)
#include "midifile.h"
#include "performance.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace Zembrel::Render;

namespace {

constexpr size_t fileSize = 64u << 20;

// Note-ons at delta 0, three bytes each after the first, up to the size.
void writeFile(const std::string& path)
{
  std::vector<char> track = {0x00, char(0x90), 0x3c, 0x64};
  const size_t header = 14 + 8;
  const size_t end = 4;
  while (header + track.size() + 3 + end <= fileSize) {
    const size_t k = track.size() / 3;
    track.insert(track.end(), {0x00, char(36 + k % 60), 100});
  }
  track.insert(track.end(), {0x00, char(0xff), 0x2f, 0x00});
  std::ofstream out(path, std::ios::binary);
  const char head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xe0)};
  out.write(head, sizeof head);
  const uint32_t length = uint32_t(track.size());
  const char chunk[] = {'M', 'T', 'r', 'k', char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
  out.write(chunk, sizeof chunk);
  out.write(track.data(), std::streamsize(track.size()));
}

} // namespace

int main(int argc, char** argv)
{
  const std::string path = std::string(argc > 1 ? argv[1] : "/tmp") + "/midireading-benchmark.mid";
  writeFile(path);
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);

  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> warnings;
  Score score = readMidiFile(path, warnings);
  const Performance performance = takePerformance(score, 44100.0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  std::remove(path.c_str());
  std::printf("| file | note-ons | host events | seconds | peak resident MiB |\n|---|---:|---:|---:|---:|\n");
  std::printf("| 64 MiB, one track | %zu | %zu | %.2f | %.0f |\n", performance.noteCount, performance.events.size(),
              seconds, double(after.ru_maxrss) / 1024.0);
  return 0;
}
