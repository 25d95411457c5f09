// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// setState and getState on the UI thread while process runs on an audio
// thread, as hosts do when they load a preset during playback. Two states
// that differ in every field alternate; a half-written block would show as a
// state that is neither.

#include "statelayout.h"
#include "testhost.h"

#include <atomic>
#include <thread>

namespace ZembrelTest {

inline StateImage uniformState(double normalized, int32_t index, int16_t toggle)
{
  StateImage image;
  for (const auto& f : stateFields) {
    switch (f.encoding) {
      case Encoding::toggle: image.set(f.id, toggle); break;
      case Encoding::index: image.set(f.id, index); break;
      case Encoding::normalized: image.set(f.id, normalized); break;
    }
  }
  return image;
}

struct HandOverOutcome {
  int statesLoaded = 0;
  int blocksRendered = 0;
  // getState right after a setState did not give back exactly that state.
  int mismatches = 0;
  // After both threads stopped: the last state loaded is the state.
  bool settledOnLastState = false;
};

inline HandOverOutcome runStateHandOver(IComponent& component, IAudioProcessor& audio, int rounds)
{
  const Bytes states[] = {uniformState(0.25, 1, 0).bytes, uniformState(0.75, 2, 1).bytes};
  HandOverOutcome outcome;
  std::atomic<bool> stop {false};
  std::atomic<int> blocks {0};

  std::thread audioThread([&] {
    std::vector<float> left(128), right(128);
    float* channels[] = {left.data(), right.data()};
    AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = channels;
    EventList events(4);
    ProcessContext context {};
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    ProcessData data {};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = 128;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputEvents = &events;
    data.processContext = &context;
    for (int n = 0; !stop.load(std::memory_order_acquire); ++n) {
      events.clear();
      if (n % 64 == 0) {
        Event on {};
        on.type = Event::kNoteOnEvent;
        on.noteOn.noteId = n;
        on.noteOn.pitch = static_cast<int16>(40 + n % 40);
        on.noteOn.velocity = 0.7f;
        events.addEvent(on);
      }
      audio.process(data);
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  });

  for (int i = 0; i < rounds; ++i) {
    const Bytes& loaded = states[i % 2];
    ByteStream in(loaded);
    component.setState(&in);
    ++outcome.statesLoaded;
    // Vary the gap, so that the audio thread sometimes takes the state over
    // before getState and sometimes after.
    for (int spin = 0; spin < i % 5; ++spin) std::this_thread::yield();
    ByteStream out;
    component.getState(&out);
    if (out.bytes != loaded) ++outcome.mismatches;
  }

  stop.store(true, std::memory_order_release);
  audioThread.join();
  outcome.blocksRendered = blocks.load();

  ByteStream last;
  component.getState(&last);
  outcome.settledOnLastState = last.bytes == states[(rounds - 1) % 2];
  return outcome;
}

} // namespace ZembrelTest
