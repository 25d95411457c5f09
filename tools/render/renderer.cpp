// SPDX-License-Identifier: GPL-3.0-or-later
#include "renderer.h"

#include "hosterror.h"
#include "plugininstance.h"
#include "tailgate.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Zembrel {
namespace Render {

namespace {} // namespace

// Drives one plug-in instance through an offline render. Construction takes the processor through
// setup, activation and buffer allocation; play then repeats one cycle per block: queue events,
// fill the transport context, process, replace non-finite samples, and push the audio to the gate,
// which decides when to end. Parameter changes collect in one shared queue that flush or the next
// block delivers and empties. If construction fails halfway, stop is called by hand, because a
// destructor doesn't run for an object whose constructor threw.
Renderer::Renderer(PluginInstance& instance, int rate, int block)
  : instance(instance)
  , sampleRate(rate)
  , blockSize(block)
{
  try {
    start(rate, block);
  } catch (...) {
    stop();
    throw;
  }
}

Renderer::~Renderer() { stop(); }

// VST 3 fixes this order: bus arrangement and setupProcessing belong to the inactive state, and
// setProcessing(true) comes only after setActive(true).
void Renderer::start(int rate, int block)
{
  IComponent& component = instance.component();
  IAudioProcessor& processor = instance.processor();

  if (component.getBusCount(kAudio, kOutput) < 1) throw HostError("the plug-in has no audio output");
  if (component.getBusCount(kEvent, kInput) < 1) throw HostError("the plug-in takes no note input");
  if (processor.canProcessSampleSize(kSample32) != kResultTrue)
    throw HostError("the plug-in cannot process 32-bit samples");

  // Ask for stereo as a DAW does; the plug-in may keep its own layout,
  // which is then what gets rendered.
  SpeakerArrangement stereo = SpeakerArr::kStereo;
  processor.setBusArrangements(nullptr, 0, &stereo, 1);

  ProcessSetup setup {};
  setup.processMode = kOffline;
  setup.symbolicSampleSize = kSample32;
  setup.maxSamplesPerBlock = blockSize;
  setup.sampleRate = sampleRate;
  if (processor.setupProcessing(setup) != kResultOk)
    throw HostError("the plug-in refused to process at " + std::to_string(rate) + " Hz in blocks of "
                    + std::to_string(block));

  component.activateBus(kAudio, kOutput, 0, true);
  component.activateBus(kEvent, kInput, 0, true);
  if (component.setActive(true) != kResultOk) throw HostError("the plug-in failed to activate");
  active = true;
  const tresult started = processor.setProcessing(true);
  // Processors with nothing to do here may answer kNotImplemented, so that isn't a failure.
  if (started != kResultOk && started != kNotImplemented) throw HostError("the plug-in failed to start processing");
  processing = true;

  data.prepare(component, blockSize, kSample32);
  // processBlock and play use output 0 and its first channel unchecked, relying on this test.
  if (data.numOutputs < 1 || data.outputs[0].numChannels < 1)
    throw HostError("the plug-in's audio output has no channels");

  changes = owned(new ParameterChanges(int32(instance.parameters().size()) + 1));
  outputChanges = owned(new ParameterChanges(int32(instance.parameters().size()) + 1));
  outputEvents = owned(new EventList(64));

  // data keeps plain pointers to these members, so they are wired once and emptied after each
  // process call rather than replaced.
  data.processMode = kOffline;
  data.inputEvents = &notes;
  data.outputEvents = outputEvents;
  data.inputParameterChanges = changes;
  data.outputParameterChanges = outputChanges;
  context.sampleRate = sampleRate;
}

void Renderer::stop()
{
  // Each flag is set only once its step has succeeded, so after a partial start just the completed
  // steps are undone. Clearing them makes a second call harmless.
  if (processing) instance.processor().setProcessing(false);
  processing = false;
  if (active) instance.component().setActive(false);
  active = false;
  data.unprepare();
}

void Renderer::changeParameter(ParamID id, double normalized, int32 sampleOffset)
{
  // VST 3 keeps controller and processor apart, so the host has to tell both; the queue below is
  // the processor's half.
  instance.controller().setParamNormalized(id, normalized);
  int32 queueIndex = 0;
  IParamValueQueue* queue = changes->addParameterData(id, queueIndex);
  int32 pointIndex = 0;
  if (queue) queue->addPoint(sampleOffset, normalized, pointIndex);
}

void Renderer::forwardControllerEdits()
{
  // Edits the controller made itself reach the processor in the next block,
  // as a host passes them on.
  for (const EditCollector::Edit& edit : instance.edits().take()) changeParameter(edit.id, edit.value);
}

void Renderer::flush()
{
  forwardControllerEdits();
  // With no samples, the processor only takes in parameter changes. processBlock sets the sample
  // count and context again afterwards.
  data.numSamples = 0;
  data.processContext = nullptr;
  notes.clear();
  instance.processor().process(data);
  changes->clearQueue();
  outputChanges->clearQueue();
  outputEvents->clear();
}

void Renderer::queueBlockEvents(const Performance& performance, size_t& next, int64_t blockStart, int32 frames)
{
  notes.start(performance, blockStart);
  forwardControllerEdits();
  const int64_t blockEnd = blockStart + frames;
  // Events must be sorted by sample. next carries over between blocks: with blockStart 512 and 512
  // frames, an event at 700 is taken at offset 188, while one at 1024 waits for the next block.
  for (; next < performance.events.size() && performance.events[next].sample < blockEnd; ++next) {
    const HostEvent& event = performance.events[next];
    const int32 offset = int32(std::max<int64_t>(0, event.sample - blockStart));
    if (event.kind != HostEvent::Kind::controller) {
      notes.add(next);
      continue;
    }
    // VST 3 has no controller event for input, so a MIDI controller arrives as a change of the
    // parameter mapped to it; an unmapped one is dropped.
    ParamID target = 0;
    if (instance.midiControllerTarget(event.channel, event.controller(), target))
      changeParameter(target, event.value(), offset);
  }
}

void Renderer::fillContext(const Timeline& timeline, int64_t blockStart, bool playing)
{
  // Tempo, signature and position are read at the block's first sample, so a tempo change inside a
  // block shows from the next one.
  const double seconds = double(blockStart) / sampleRate;
  const TimeSignature signature = timeline.timeSignatureAt(seconds);
  context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid
                  | ProcessContext::kContTimeValid | (playing ? uint32(ProcessContext::kPlaying) : 0u);
  context.projectTimeSamples = blockStart;
  // Unlike blockStart, which restarts at 0 with each play, this keeps counting over the renderer's
  // lifetime.
  context.continousTimeSamples = continuousTime;
  context.projectTimeMusic = timeline.quartersAt(seconds);
  context.tempo = timeline.tempoAt(seconds);
  context.timeSigNumerator = signature.numerator;
  context.timeSigDenominator = signature.denominator;
}

void Renderer::processBlock(int32 frames)
{
  AudioBusBuffers& output = data.outputs[0];
  // The processor may leave a block untouched (when bypassed, for one);
  // what it does not write must be silence, not the last block again.
  for (int32 channel = 0; channel < output.numChannels; ++channel)
    std::memset(output.channelBuffers32[channel], 0, sizeof(float) * size_t(frames));
  output.silenceFlags = 0;
  data.numSamples = frames;
  data.processContext = &context;
  instance.processor().process(data);
  // Left in place, these changes would be sent again with the next block.
  changes->clearQueue();
  outputChanges->clearQueue();
  outputEvents->clear();
  continuousTime += frames;
}

void Renderer::play(const Performance& performance, const Timeline& timeline, TailGate& gate, const Progress& progress,
                    const volatile std::sig_atomic_t& interruption)
{

  size_t next = 0;
  int64_t blockStart = 0;
  while (!gate.done()) {
    // Tested between blocks, so a block in progress is completed first.
    if (interruption) throw Interrupted();
    queueBlockEvents(performance, next, blockStart, blockSize);
    fillContext(timeline, blockStart, true);
    processBlock(blockSize);

    AudioBusBuffers& output = data.outputs[0];
    float* left = output.channelBuffers32[0];
    // A mono output feeds both sides from the same buffer; channels beyond the second are not
    // passed on.
    float* right = output.numChannels > 1 ? output.channelBuffers32[1] : left;
    for (float* channel : {left, right}) {
      for (int32 i = 0; i < blockSize; ++i) {
        // Replaced before the gate sees them, as a NaN or infinity would spoil level calculations.
        if (!std::isfinite(channel[i])) {
          channel[i] = 0.0f;
          ++nonFinite;
        }
      }
      // For mono, a second pass would only scan the same buffer again.
      if (left == right) break;
    }
    gate.push(left, right, size_t(blockSize));
    blockStart += blockSize;
    progress(double(blockStart) / sampleRate);
  }
}

} // namespace Render
} // namespace Zembrel
