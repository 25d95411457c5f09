// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

enum class SampleFormat { pcm16, pcm24, float32 };

// Writes a stereo WAV file through an OutputFile: the file appears under
// its name only when commit succeeds. Integer formats clip at full scale
// instead of wrapping around. Float files get the fmt chunk with its
// extension size field (WAVEFORMATEX) and a fact chunk, as readers of
// non-PCM WAV files expect.
class WavWriter {
public:
  // Opens the output; throws OutputError when that is impossible. path "-"
  // is standard output.
  WavWriter(const std::string& path, int sampleRate, SampleFormat format);
  ~WavWriter();

  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // frames samples from each channel. Throws OutputError.
  void write(const float* left, const float* right, size_t frames);

  // Finishes the file and gives it its name. Throws OutputError.
  void commit();

  const OutputFile& output() const { return file; }
  const std::string& temporaryPath() const { return file.temporaryPath(); }

private:
  void writeFloatHeader();

  OutputFile file;
  SampleFormat format;
  int sampleRate;
  void* sound = nullptr; // SNDFILE*, integer formats
  uint64_t floatFrames = 0;
  std::vector<float> interleaved;
};

} // namespace Render
} // namespace Zembrel
