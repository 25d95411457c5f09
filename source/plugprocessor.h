// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/synthengine.h"
#include "parameterhandover.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/vst/vstaudioeffect.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// The audio component: declares the buses, turns the host's parameter
// changes and note events into engine calls block by block and keeps the
// parameter values as the instance's state.
//
// Threads: process() runs on the host's audio thread, everything else on its
// main thread. The two meet only in the parameter hand-over: setState puts a
// block into `pending`, process adopts it at the start of its next block and
// publishes its own block in `published` for getState; both directions are
// wait-free.
class PlugProcessor : public Vst::AudioEffect {
public:
  PlugProcessor();

  static FUnknown* createInstance(void* context);

  tresult PLUGIN_API initialize(FUnknown* context) override;
  tresult PLUGIN_API setActive(TBool state) override;
  tresult PLUGIN_API setState(IBStream* stream) override;
  tresult PLUGIN_API getState(IBStream* stream) override;

  tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs,
                                        int32 numOuts) override;
  tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override;
  uint32 PLUGIN_API getTailSamples() override;
  tresult PLUGIN_API process(Vst::ProcessData& data) override;

private:
  // Audio thread.
  void adoptPendingState();
  void takeParameterChanges(Vst::IParameterChanges* changes);
  void publishParameters();
  void followTransport(const Vst::ProcessContext& context);
  // rendering: the engine is in a block and plays each event at its offset.
  void playEvents(Vst::IEventList& events, bool rendering);
  // The controller points not yet played whose offset is at most
  // upToOffset, in the order of their offsets.
  void playControllerPoints(int32 upToOffset, bool rendering);
  void passThroughBypassed(Vst::ProcessData& data);

  // Main thread: the block getState would write now.
  const ParameterBlock& latestParameters();
  // Any thread: what getTailSamples says for the block's release.
  void updateTail(const ParameterBlock& block);

  // ProcessContext state flags of the last block that had a context; 0 at
  // construction and after deactivation, so the next playing block restarts
  // the LFO.
  uint64_t previousTransportState = 0;
  // Read by hosts from any thread.
  std::atomic<uint32> tailSamples {0};
  // Audio thread (and setupProcessing): the release the tail was worked out
  // for; -1 for none yet.
  double tailRelease = -1.0;
  SynthEngine engine;

  // Audio thread: this block's queues of the MIDI-played controllers and
  // how far each has been played.
  struct ControllerQueue {
    Vst::IParamValueQueue* queue;
    ParameterID id;
    int32 points;
    int32 next;
  };
  std::array<ControllerQueue, 8> controllerQueues {};
  size_t controllerQueueCount = 0;

  PendingParameterBlock pending;
  PublishedParameterBlock published;
  // Audio thread: the number of the newest state adopted into the engine.
  uint64_t adoptedStateNumber = 0;
  // Main thread: the number and content of the newest setState.
  uint64_t loadedStateNumber = 0;
  ParameterBlock loadedState;
};

} // namespace Synth
} // namespace Steinberg
