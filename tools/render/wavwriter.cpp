// SPDX-License-Identifier: GPL-3.0-or-later
#include "wavwriter.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Zembrel {
namespace Render {

namespace {

// Writes stereo audio as a WAV file, by one of two paths chosen by the sample format. 16 and 24
// bit samples go through libsndfile, while 32 bit float files get a header and samples laid out
// here by position. write may be called repeatedly with successive blocks; commit then completes
// the header and commits the output file, after which no more may be written.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "WAV samples are written as the processor keeps them");

int sndfileFormat(SampleFormat format)
{
  return SF_FORMAT_WAV | (format == SampleFormat::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
}

SNDFILE* handle(void* sound) { return static_cast<SNDFILE*>(sound); }

constexpr uint16_t ieeeFloatTag = 3;
constexpr uint16_t channels = 2;
constexpr uint16_t bytesPerFloatFrame = channels * 4;
// "RIFF" size "WAVE", fmt chunk of 18 bytes, fact chunk of 4, data header.
constexpr uint32_t floatHeaderSize = 12 + (8 + 18) + (8 + 4) + 8;

// Stores the low byte first, as WAV requires, and moves at past it; the other put functions
// advance it the same way, so calls simply follow one another.
void put16(uint8_t*& at, uint16_t value)
{
  *at++ = uint8_t(value);
  *at++ = uint8_t(value >> 8);
}

void put32(uint8_t*& at, uint32_t value)
{
  put16(at, uint16_t(value));
  put16(at, uint16_t(value >> 16));
}

void putTag(uint8_t*& at, const char* tag)
{
  std::memcpy(at, tag, 4);
  at += 4;
}

// pwrite may take only part of the data or be interrupted by a signal, so this goes on until all
// is written. It takes an explicit offset and leaves the descriptor's own position alone.
bool writeAllAt(int descriptor, const void* data, size_t size, off_t offset)
{
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(descriptor, bytes, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= size_t(written);
    offset += written;
  }
  return true;
}

} // namespace

WavWriter::WavWriter(const std::string& path, int rate, SampleFormat sampleFormat)
  : file(path)
  , format(sampleFormat)
  , sampleRate(rate)
{
  if (format == SampleFormat::float32) {
    writeFloatHeader();
    return;
  }
  SF_INFO info {};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = sndfileFormat(format);
  // The descriptor stays the OutputFile's.
  sound = sf_open_fd(file.descriptor(), SFM_WRITE, &info, SF_FALSE);
  // There is no handle to ask after a failed open, so the error is read with a null one.
  if (!sound) throw OutputError("cannot write " + file.name() + ": " + sf_strerror(nullptr));
  // Without clipping, samples beyond full scale would wrap round when converted to integers.
  sf_command(handle(sound), SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter()
{
  if (sound) sf_close(handle(sound));
}

// Written first with the sizes of an empty file and again at commit.
void WavWriter::writeFloatHeader()
{
  const uint64_t dataBytes = floatFrames * bytesPerFloatFrame;
  uint8_t header[floatHeaderSize];
  uint8_t* at = header;
  putTag(at, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes: 100 frames give 58 - 8 + 800 =
  // 850.
  put32(at, uint32_t(floatHeaderSize - 8 + dataBytes));
  putTag(at, "WAVE");
  putTag(at, "fmt ");
  put32(at, 18);
  put16(at, ieeeFloatTag);
  put16(at, channels);
  put32(at, uint32_t(sampleRate));
  put32(at, uint32_t(sampleRate) * bytesPerFloatFrame);
  put16(at, bytesPerFloatFrame);
  put16(at, 32);
  put16(at, 0); // no further format bytes
  putTag(at, "fact");
  put32(at, 4);
  put32(at, uint32_t(floatFrames));
  putTag(at, "data");
  put32(at, uint32_t(dataBytes));
  if (!writeAllAt(file.descriptor(), header, sizeof header, 0))
    throw OutputError("cannot write " + file.name() + ": " + std::strerror(errno));
}

void WavWriter::write(const float* left, const float* right, size_t frames)
{
  if (frames == 0) return;
  interleaved.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    interleaved[2 * i] = left[i];
    interleaved[2 * i + 1] = right[i];
  }
  if (format == SampleFormat::float32) {
    // Follows from the frames written so far, so the header can be rewritten without disturbing
    // where samples go.
    const off_t offset = off_t(floatHeaderSize + floatFrames * bytesPerFloatFrame);
    if (!writeAllAt(file.descriptor(), interleaved.data(), frames * bytesPerFloatFrame, offset))
      throw OutputError("cannot write " + file.name() + ": " + std::strerror(errno));
    // Counted only after a complete write, as the header's sizes come from this number.
    floatFrames += frames;
    return;
  }
  if (sf_writef_float(handle(sound), interleaved.data(), sf_count_t(frames)) != sf_count_t(frames))
    throw OutputError("cannot write " + file.name() + ": " + sf_strerror(handle(sound)));
}

void WavWriter::commit()
{
  if (format == SampleFormat::float32) {
    writeFloatHeader();
  } else {
    const int error = sf_close(handle(sound));
    // Cleared before the error check, so that the destructor does not close the handle a second
    // time when this throws.
    sound = nullptr;
    if (error != 0) throw OutputError("cannot write " + file.name() + ": " + sf_error_number(error));
  }
  // Last, when the header holds the final sizes or libsndfile has finished the file.
  file.commit();
}

} // namespace Render
} // namespace Zembrel
