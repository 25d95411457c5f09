#pragma once

#include "temporaryfile.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

enum class SampleFormat { pcm16, pcm24, float32 };

// Writes a stereo WAV file through a TemporaryFile: the file appears under
// its name only when commit succeeds. Integer formats clip at full scale
// instead of wrapping around.
class WavWriter {
public:
  // Creates the temporary file; throws OutputError when that is impossible.
  WavWriter(const std::string& path, int sampleRate, SampleFormat format);
  ~WavWriter();

  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // frames samples from each channel. Throws OutputError.
  void write(const float* left, const float* right, size_t frames);

  // Finishes the file and gives it its name. Throws OutputError.
  void commit();

  const std::string& temporaryPath() const { return file.path(); }

private:
  TemporaryFile file;
  void* sound = nullptr; // SNDFILE*
  std::vector<float> interleaved;
};

} // namespace Render
} // namespace Zembrel
