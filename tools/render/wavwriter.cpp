#include "wavwriter.h"

#include <sndfile.h>

namespace Zembrel {
namespace Render {

namespace {

int sndfileFormat(SampleFormat format)
{
  switch (format) {
    case SampleFormat::pcm16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SampleFormat::pcm24: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case SampleFormat::float32: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  }
  return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
}

SNDFILE* handle(void* sound) { return static_cast<SNDFILE*>(sound); }

} // namespace

WavWriter::WavWriter(const std::string& path, int sampleRate, SampleFormat format) : file(path)
{
  SF_INFO info {};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = sndfileFormat(format);
  // libsndfile closes the descriptor with the file from here on.
  sound = sf_open_fd(file.descriptor(), SFM_WRITE, &info, SF_TRUE);
  if (!sound) throw OutputError("cannot write " + path + ": " + sf_strerror(nullptr));
  file.descriptorClosed();
  sf_command(handle(sound), SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter()
{
  if (sound) sf_close(handle(sound));
}

void WavWriter::write(const float* left, const float* right, size_t frames)
{
  if (frames == 0) return;
  interleaved.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    interleaved[2 * i] = left[i];
    interleaved[2 * i + 1] = right[i];
  }
  if (sf_writef_float(handle(sound), interleaved.data(), sf_count_t(frames)) != sf_count_t(frames))
    throw OutputError("cannot write " + file.finalPath() + ": " + sf_strerror(handle(sound)));
}

void WavWriter::commit()
{
  const int error = sf_close(handle(sound));
  sound = nullptr;
  if (error != 0) throw OutputError("cannot write " + file.finalPath() + ": " + sf_error_number(error));
  file.commit();
}

} // namespace Render
} // namespace Zembrel
