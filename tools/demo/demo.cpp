// Renders a few seconds of the default patch playing a chord, with the
// engine alone, into a WAV file: zembrel-demo [output.wav]

#include "dsp/synthengine.h"

#include <sndfile.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
  const char* path = argc > 1 ? argv[1] : "zembrel-demo.wav";
  constexpr int rate = 48000;
  constexpr size_t block = 512;

  Steinberg::Synth::SynthEngine engine;
  engine.setup(rate);

  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "zembrel-demo: cannot write %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }

  const int16_t chord[] = {48, 55, 60, 64, 67};
  std::vector<float> left(block), right(block), frames(block * 2);
  const size_t total = rate * 5;
  for (size_t done = 0; done < total; done += block) {
    engine.prepareBlock(120.0);
    if (done == block * 10) // after the smoothers have settled from their start at 1
      for (int i = 0; i < 5; ++i) engine.noteOn(i, chord[i], 0.0f, 0.8f);
    if (done / block == rate * 3 / block)
      for (int i = 0; i < 5; ++i) engine.noteOff(i, chord[i]);
    engine.process(block, left.data(), right.data());
    for (size_t i = 0; i < block; ++i) {
      frames[2 * i] = left[i];
      frames[2 * i + 1] = right[i];
    }
    sf_writef_float(file, frames.data(), block);
  }
  sf_close(file);
  std::printf("wrote %s\n", path);
  return 0;
}
