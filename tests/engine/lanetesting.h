// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives eight scalar Voices (the oracle) and one VoiceBank with the same
// events and the same per-sample inputs, and compares them sample by sample.

#include "dsp/denormalmode.h"
#include "dsp/lanes/voicebank.h"
#include "dsp/synthengine.h"
#include "dsp/voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Steinberg {
namespace Synth {
namespace LaneTesting {

inline uint32_t bitsOf(float x)
{
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The engine's own smoothers and LFO, advanced one sample at a time, give
// the inputs every voice reads.
class InputSource {
public:
  InputSource(double rate, const ParameterBlock& p)
  {
    engine.setup(rate);
    engine.parameters = p;
    engine.prepareBlock(120.0);
  }
  // Starts a new block: the smoothers replan toward the (changed) parameters.
  void block(const ParameterBlock& p)
  {
    engine.parameters = p;
    engine.prepareBlock(120.0);
  }
  const VoiceInputs& next()
  {
    engine.process(1, nullptr, nullptr);
    return engine.voiceInputs();
  }

private:
  SynthEngine engine;
};

struct Mismatch {
  bool any = false;
  std::string what;
};

class LaneHarness {
public:
  static constexpr size_t lanes = VoiceBank::lanes;
  static constexpr float rate = 48000.0f;
  static constexpr float ramp = rate * 0.04f;

  explicit LaneHarness(const ParameterBlock& patch)
    : parameters(patch)
    , bank(rate, ramp)
    , tail(rate, ramp)
    , source(rate, patch)
  {
    for (size_t i = 0; i < lanes; ++i) voices.emplace_back(rate, ramp);
  }

  static float noteFrequency(int pitch) { return 440.0f * std::pow(2.0f, (pitch - 69) * (1.0f / 12.0f)); }

  void noteOn(size_t lane, int32_t id, int pitch, float velocity, const ParameterBlock* patch = nullptr)
  {
    const ParameterBlock& p = patch ? *patch : parameters;
    const float note01 = pitch * (1.0f / 127.0f);
    voices[lane].noteOn(id, note01, noteFrequency(pitch), velocity, p, ramp);
    bank.noteOn(lane, id, note01, noteFrequency(pitch), velocity, p, ramp);
  }

  void release(size_t lane)
  {
    voices[lane].release();
    bank.release(lane);
  }

  // What the engine does at every block start.
  void startBlock()
  {
    source.block(parameters);
    for (size_t i = 0; i < lanes; ++i)
      if (voices[i].state != Voice::State::free) {
        voices[i].refreshGainEnvelope(parameters, ramp);
        bank.refreshGainEnvelope(i, parameters, ramp);
      }
  }

  // Renders samples in blocks of blockSize, comparing every sample bit for
  // bit, with the oscillators, state, gain and stage.
  void run(size_t samples, size_t blockSize = 512)
  {
    FlushDenormals mode;
    for (size_t n = 0; n < samples && !mismatch.any; ++n) {
      if (rendered % blockSize == 0) startBlock();
      VoiceInputs in = source.next();
      in.pitchBend = pitchBend;
      lastInputs = in;
      step(in);
      ++rendered;
    }
  }

  void step(const VoiceInputs& in)
  {
    float expected[lanes];
    for (size_t i = 0; i < lanes; ++i)
      expected[i] = voices[i].state != Voice::State::free ? voices[i].process(in) : -0.0f;
    float got[lanes];
    bank.process(in, got);
    for (size_t i = 0; i < lanes && !mismatch.any; ++i) {
      peak = std::max(peak, std::abs(expected[i]));
      if (bitsOf(expected[i]) != bitsOf(got[i]))
        fail(i, "sample", expected[i], got[i]);
      else if (bitsOf(voices[i].gain) != bitsOf(bank.gain(i)))
        fail(i, "gain", voices[i].gain, bank.gain(i));
      const auto& ls = bank.laneState();
      if (!mismatch.any
          && (bitsOf(voices[i].osc1.output) != bitsOf(ls.output[0][i])
              || bitsOf(voices[i].osc2.output) != bitsOf(ls.output[1][i])))
        fail(i, "oscillator", voices[i].osc1.output, ls.output[0][i]);
      if (!mismatch.any
          && (code(voices[i].state) != bank.state(i) || voices[i].noteId != bank.noteId(i)
              || code(voices[i].gainEnvelope.stage()) != bank.gainEnvelopeStage(i)))
        fail(i, "state", static_cast<float>(code(voices[i].state)), static_cast<float>(bank.state(i)));
    }
  }

  // Copies a lane's voice into the tail bank and renders its next samples
  // with the inputs frozen at this point, against a copy of the scalar voice.
  void renderTail(size_t lane, size_t samples)
  {
    FlushDenormals mode;
    Voice copy = voices[lane];
    bank.copyLane(lane, tail, 5);
    for (size_t n = 0; n < samples && !mismatch.any; ++n) {
      const float expected = copy.state != Voice::State::free ? copy.process(lastInputs) : -0.0f;
      float got[lanes];
      tail.processLanes(lastInputs, 1u << 5, got);
      if (bitsOf(expected) != bitsOf(got[5])) fail(lane, "tail", expected, got[5]);
      for (size_t i = 0; i < lanes; ++i)
        if (i != 5 && bitsOf(got[i]) != bitsOf(-0.0f)) fail(i, "tail silence", -0.0f, got[i]);
      if (code(copy.state) != tail.state(5)) fail(lane, "tail state", float(code(copy.state)), float(tail.state(5)));
    }
  }

  void fail(size_t lane, const char* what, float expected, float got)
  {
    mismatch.any = true;
    char text[200];
    std::snprintf(text, sizeof text, "%s differs at sample %zu, lane %zu: expected %.9g (0x%08x), got %.9g (0x%08x)",
                  what, rendered, lane, expected, bitsOf(expected), got, bitsOf(got));
    mismatch.what = text;
  }

  bool allFree() const
  {
    for (const auto& v : voices)
      if (v.state != Voice::State::free) return false;
    return true;
  }

  ParameterBlock parameters;
  std::vector<Voice> voices;
  VoiceBank bank;
  VoiceBank tail;
  InputSource source;
  VoiceInputs lastInputs;
  float pitchBend = 1.0f;
  size_t rendered = 0;
  float peak = 0.0f;
  Mismatch mismatch;
};

} // namespace LaneTesting
} // namespace Synth
} // namespace Steinberg
