// SPDX-License-Identifier: GPL-3.0-or-later
#include "scratchdirectory.h"
#include "tooltesting.h"
#include "options.h"
#include "wavwriter.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <vector>

namespace Zembrel {
namespace Render {
namespace {

using Testing::fileExists;
using Testing::ScratchDirectory;

// Writes short WAV files into scratch directories and reads them back, through libsndfile or byte
// by byte, to check samples, header, permissions and errors. A WavWriter opens its output when
// constructed, takes left and right samples in any number of write calls and puts the file in
// place at commit. Most tests keep the writer in an inner block, so that it is destroyed before
// the result is examined. When a file cannot be opened, the ReadBack has no samples, which the
// size and frame checks then notice.
struct ReadBack {
  SF_INFO info {};
  std::vector<float> interleaved;
};

ReadBack readWav(const std::string& path)
{
  ReadBack result;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &result.info);
  if (!file) return result;
  result.interleaved.resize(size_t(result.info.frames * result.info.channels));
  sf_readf_float(file, result.interleaved.data(), result.info.frames);
  sf_close(file);
  return result;
}

TEST(WavWriter, WritesStereoInEachFormat)
{
  struct Case {
    SampleFormat format;
    int subtype;
    float tolerance;
  };
  // The tolerance is one step of the integer format, 1/2^15 or 1/2^23 of full scale; floats have
  // to come back exactly.
  const Case cases[] = {{SampleFormat::pcm16, SF_FORMAT_PCM_16, 1.0f / 32768},
                        {SampleFormat::pcm24, SF_FORMAT_PCM_24, 1.0f / 8388608},
                        {SampleFormat::float32, SF_FORMAT_FLOAT, 0.0f}};
  const std::vector<float> left = {0.0f, 0.25f, -0.5f, 0.75f};
  const std::vector<float> right = {0.1f, -0.1f, 0.2f, -0.2f};
  for (const Case& c : cases) {
    SCOPED_TRACE(formatName(c.format));
    ScratchDirectory scratch;
    const std::string path = scratch.file("out.wav");
    {
      WavWriter writer(path, 48000, c.format);
      writer.write(left.data(), right.data(), 2);
      // The second call has to continue where the first stopped, giving four frames in all.
      writer.write(left.data() + 2, right.data() + 2, 2);
      writer.commit();
    }
    const ReadBack back = readWav(path);
    EXPECT_EQ(back.info.channels, 2);
    EXPECT_EQ(back.info.samplerate, 48000);
    EXPECT_EQ(back.info.format, SF_FORMAT_WAV | c.subtype);
    ASSERT_EQ(back.info.frames, 4);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(back.interleaved[2 * i], left[i], c.tolerance) << i;
      EXPECT_NEAR(back.interleaved[2 * i + 1], right[i], c.tolerance) << i;
    }
  }
}

TEST(WavWriter, IntegerFormatsClipInsteadOfWrappingAround)
{
  ScratchDirectory scratch;
  const std::string path = scratch.file("loud.wav");
  // Scaled to 16 bits, 1.5 would be 49152, which wraps around to -16384 and reads back as -0.5.
  // Clipping keeps the sign and stays near full scale.
  const std::vector<float> left = {1.5f, -3.0f};
  {
    WavWriter writer(path, 44100, SampleFormat::pcm16);
    writer.write(left.data(), left.data(), 2);
    writer.commit();
  }
  const ReadBack back = readWav(path);
  ASSERT_EQ(back.interleaved.size(), 4u);
  EXPECT_GT(back.interleaved[0], 0.999f);
  // Samples alternate left and right, so index 2 is the left sample of the second frame.
  EXPECT_LT(back.interleaved[2], -0.999f);
}

TEST(WavWriter, TheFileAppearsOnlyWhenCommitted)
{
  ScratchDirectory scratch;
  const std::string path = scratch.file("song.wav");
  const std::vector<float> samples(64, 0.5f);
  {
    WavWriter writer(path, 44100, SampleFormat::pcm24);
    writer.write(samples.data(), samples.data(), samples.size());
    EXPECT_FALSE(fileExists(path));
    // The samples go into a file that has no name yet.
    EXPECT_EQ(writer.temporaryPath(), "");
    EXPECT_TRUE(scratch.entries().empty());
  }
  // The writer is gone without a commit, and neither the file nor a leftover may remain.
  EXPECT_FALSE(fileExists(path));
  EXPECT_TRUE(scratch.entries().empty());
}

TEST(WavWriter, ReplacesAnOlderFileOnlyAtCommit)
{
  ScratchDirectory scratch;
  const std::string path = scratch.file("take.wav");
  const std::vector<float> samples(10, 0.25f);
  {
    WavWriter first(path, 44100, SampleFormat::float32);
    first.write(samples.data(), samples.data(), 10);
    first.commit();
  }
  {
    WavWriter second(path, 44100, SampleFormat::float32);
    second.write(samples.data(), samples.data(), 3);
    // The second writer has already taken three frames, so a count of 3 here would mean the old
    // file was overwritten early.
    EXPECT_EQ(readWav(path).info.frames, 10) << "the old file stays until commit";
  }
  EXPECT_EQ(readWav(path).info.frames, 10) << "an abandoned render leaves the old file alone";
}

TEST(WavWriter, FinishedFilesHaveOrdinaryPermissions)
{
  ScratchDirectory scratch;
  // The umask belongs to the whole process, so it is set before the writer exists and put back
  // afterwards. With 022 an ordinary new file gets 0666 without the write bits of group and
  // others: 0644.
  const mode_t previous = ::umask(022);
  const std::string path = scratch.file("shared.wav");
  {
    WavWriter writer(path, 44100, SampleFormat::pcm16);
    // Committing without any write still has to produce a file.
    writer.commit();
  }
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(WavWriter, UnwritablePlacesAreReportedByName)
{
  ScratchDirectory scratch;
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {scratch.file("missing/out.wav"),
       "cannot create a file in " + scratch.file("missing") + ": No such file or directory"},
      {scratch.path(), "cannot write " + scratch.path() + ": it is a directory"},
  };
  for (const Case& c : cases) {
    try {
      WavWriter writer(c.path, 44100, SampleFormat::pcm16);
      // Reached only when the constructor did not throw: the error has to come on opening, before
      // any samples are rendered.
      ADD_FAILURE() << "opened " << c.path;
    } catch (const OutputError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// Goes from the last byte to the first, since the last is the most significant: 00 77 01 00
// becomes 0x00017700, which is 96000. The cast to uint8_t keeps bytes above 127 from being
// sign-extended. A count above 4 would push the top bytes out of the result.
uint32_t littleEndian(const std::string& bytes, size_t at, int count)
{
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
  return value;
}

// Readers of float WAV files (sox among them) expect the fmt chunk with its
// extension size field and a fact chunk with the frame count.
TEST(WavWriter, FloatFilesHaveTheExtendedFormatChunkAndAFactChunk)
{
  ScratchDirectory scratch;
  const std::string path = scratch.file("float.wav");
  const std::vector<float> samples = {0.5f, -2.0f, 0.0f};
  {
    WavWriter writer(path, 96000, SampleFormat::float32);
    writer.write(samples.data(), samples.data(), 3);
    // Two calls of 3 and 2 frames: the sizes in the header must cover their sum, not just one
    // call.
    writer.write(samples.data(), samples.data(), 2);
    writer.commit();
  }
  const std::string bytes = Testing::fileContents(path);
  // The header takes 12 bytes for RIFF and WAVE, 8 + 18 for fmt, 8 + 4 for fact and 8 for the
  // start of data: 58. Five frames of two 4-byte floats add 40.
  ASSERT_EQ(bytes.size(), 58u + 5 * 8);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own 8 bytes: 98 - 8 = 90.
  EXPECT_EQ(littleEndian(bytes, 4, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(littleEndian(bytes, 16, 4), 18u);     // fmt chunk size
  EXPECT_EQ(littleEndian(bytes, 20, 2), 3u);      // IEEE float
  EXPECT_EQ(littleEndian(bytes, 22, 2), 2u);      // channels
  EXPECT_EQ(littleEndian(bytes, 24, 4), 96000u);  // frames per second
  EXPECT_EQ(littleEndian(bytes, 28, 4), 768000u); // bytes per second
  EXPECT_EQ(littleEndian(bytes, 32, 2), 8u);      // bytes per frame
  EXPECT_EQ(littleEndian(bytes, 34, 2), 32u);     // bits per sample
  EXPECT_EQ(littleEndian(bytes, 36, 2), 0u);      // no further format bytes
  EXPECT_EQ(bytes.substr(38, 4), "fact");
  EXPECT_EQ(littleEndian(bytes, 42, 4), 4u);
  EXPECT_EQ(littleEndian(bytes, 46, 4), 5u); // frames
  EXPECT_EQ(bytes.substr(50, 4), "data");
  EXPECT_EQ(littleEndian(bytes, 54, 4), 40u);

  // Unclipped, exactly the floats given.
  const ReadBack back = readWav(path);
  // Both channels got the same samples, so each value appears twice; the last four come from the
  // second call.
  const std::vector<float> expected = {0.5f, 0.5f, -2.0f, -2.0f, 0.0f, 0.0f, 0.5f, 0.5f, -2.0f, -2.0f};
  EXPECT_EQ(back.interleaved, expected);
}

} // namespace
} // namespace Render
} // namespace Zembrel
