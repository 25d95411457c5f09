// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugprocessor.h"

#include "dsp/denormalmode.h"
#include "parameter/parameterconversion.h"
#include "parameter/parameterstate.h"
#include "parameter/scales.h"
#include "plugids.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace Steinberg {
namespace Synth {

using namespace Steinberg::Vst;

namespace {

// Sample rates the engine is set up for, Hz. Outside this range (or not a
// number) a setup is refused: the engine sizes its buffers from the rate.
// The upper bound leaves room for the validator's 1.2 MHz test rate.
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 1.0e7;

// After its note-off a voice rings for the release time set now (release
// and closing fade together; releasing voices follow a change of it). The
// margin on top covers the parameters' 40 ms ramps, the steal ring's 5 ms
// fade and the output's DC blocker (a 5 Hz high-pass, 32 ms time constant),
// whose decay takes 0.37 s to fall from full scale below -100 dBFS.
uint32 tailSamplesFor(double gainRelease, double sampleRate)
{
  constexpr double marginSeconds = 0.4;
  const double samples = std::ceil((Ondrel::Scales::envelopeR.map(gainRelease) + marginSeconds) * sampleRate);
  return samples < double(kInfiniteTail) ? static_cast<uint32>(samples) : kInfiniteTail - 1;
}

size_t bytesPerSample(int32 symbolicSampleSize)
{
  switch (symbolicSampleSize) {
    case kSample32: return sizeof(Sample32);
    case kSample64: return sizeof(Sample64);
    default: return 0;
  }
}

// Channel c of a bus, or null where the host passed no buffer. The 32- and
// 64-bit pointer arrays share their storage.
void* channelBuffer(const AudioBusBuffers& bus, int32 c)
{
  if (!bus.channelBuffers32 || c < 0 || c >= bus.numChannels) return nullptr;
  return bus.channelBuffers32[c];
}

// A block that renders nothing still must not leave the host's output
// buffers as they were: hosts would play whatever memory they held. The
// buffers hold samples of the size the setup accepted (32-bit: 64-bit
// setups are refused), whatever size the block claims, so a block that
// claims 64-bit samples gets numSamples floats silenced, never twice the
// bytes; and only the buses the plug-in has are touched.
void silenceOutputs(ProcessData& data, int32 setupSampleSize, int32 ownOutputBuses)
{
  const size_t sampleBytes = bytesPerSample(setupSampleSize);
  if (!data.outputs || data.numSamples <= 0 || sampleBytes == 0) return;
  const size_t bytes = static_cast<size_t>(data.numSamples) * sampleBytes;
  const int32 buses = std::min(data.numOutputs, ownOutputBuses);
  for (int32 b = 0; b < buses; ++b)
    for (int32 c = 0; c < data.outputs[b].numChannels; ++c)
      if (void* channel = channelBuffer(data.outputs[b], c)) std::memset(channel, 0, bytes);
}

// Continuous values are used by the engine as they stand, some without a
// scale to clamp them, so a stream from elsewhere must not bring in values
// that are not numbers or lie outside [0, 1]. Valid values stay bit for bit.
void boundContinuousValues(ParameterBlock& block)
{
  forEachField(block, [](int32_t, auto& field) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, double>) field = continuousFromNormalized(field);
  });
}

// The engine tells notes apart by id. Hosts that have no ids send -1 for
// every note; such a note gets an id of its own from its channel and pitch
// (-2 down to -2049), so chords still play and each note-off finds its note.
int32 engineNoteId(int32 noteId, int16 channel, int16 pitch)
{
  if (noteId != -1) return noteId;
  const int32 c = std::clamp<int32>(channel, 0, 15);
  const int32 p = std::clamp<int32>(pitch, 0, 127);
  return -2 - (c * 128 + p);
}

// The last point of a queue that holds a number: a point that is not a
// number, or infinite, changes nothing, so the value stays where the points
// before it (or earlier blocks) left it.
bool lastFinitePoint(IParamValueQueue& queue, int32 pointCount, ParamValue& value)
{
  for (int32 i = pointCount - 1; i >= 0; --i) {
    int32 sampleOffset = 0;
    ParamValue v = 0.0;
    if (queue.getPoint(i, sampleOffset, v) == kResultOk && std::isfinite(v)) {
      value = v;
      return true;
    }
  }
  return false;
}

} // namespace

PlugProcessor::PlugProcessor() { setControllerClass(controllerClassId); }

FUnknown* PlugProcessor::createInstance(void* /*context*/)
{
  auto* processor = new (std::nothrow) PlugProcessor();
  return processor ? static_cast<IAudioProcessor*>(processor) : nullptr;
}

tresult PLUGIN_API PlugProcessor::initialize(FUnknown* context)
{
  const tresult result = AudioEffect::initialize(context);
  if (result != kResultOk) return result;

  addAudioOutput(STR16("StereoOutput"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
  addEventInput(STR16("EventInput"), 1, kMain, BusInfo::kDefaultActive);
  updateTail(engine.parameters);
  return kResultOk;
}

tresult PLUGIN_API PlugProcessor::setActive(TBool state)
{
  if (state) {
    try {
      engine.setup(processSetup.sampleRate);
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  } else {
    previousTransportState = 0;
  }
  return AudioEffect::setActive(state);
}

tresult PLUGIN_API PlugProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                     SpeakerArrangement* outputs, int32 numOuts)
{
  // The one arrangement there is, no input and a stereo output, is taken;
  // every other proposal is refused, and the output stays stereo.
  (void)inputs;
  if (numIns == 0 && numOuts == 1 && outputs && outputs[0] == SpeakerArr::kStereo) return kResultTrue;
  return kResultFalse;
}

tresult PLUGIN_API PlugProcessor::setupProcessing(ProcessSetup& setup)
{
  if (!(setup.sampleRate >= minSampleRate && setup.sampleRate <= maxSampleRate)) return kInvalidArgument;
  const tresult result = AudioEffect::setupProcessing(setup);
  if (result == kResultOk) {
    updateTail(latestParameters());
    // The rate changed, so the audio thread works the tail out again (the
    // host does not process during a setup).
    tailRelease = -1.0;
  }
  return result;
}

uint32 PLUGIN_API PlugProcessor::getTailSamples() { return tailSamples.load(std::memory_order_relaxed); }

void PlugProcessor::updateTail(const ParameterBlock& block)
{
  tailSamples.store(tailSamplesFor(block.gainRelease, processSetup.sampleRate), std::memory_order_relaxed);
}

const ParameterBlock& PlugProcessor::latestParameters()
{
  published.fetch();
  const StampedParameterBlock& latest = published.readSlot();
  // A state loaded after the audio thread's last block is the newer one.
  return latest.stateNumber < loadedStateNumber ? loadedState : latest.block;
}

tresult PLUGIN_API PlugProcessor::setState(IBStream* stream)
{
  if (!stream) return kResultFalse;

  // A short stream only replaces the fields it holds; the rest keep the
  // values the instance has now.
  ParameterBlock block = latestParameters();
  const bool complete = readState(block, stream);
  boundContinuousValues(block);

  loadedState = block;
  ++loadedStateNumber;
  updateTail(block);
  StampedParameterBlock& slot = pending.writeSlot();
  slot.block = block;
  slot.stateNumber = loadedStateNumber;
  pending.publish();

  return complete ? kResultOk : kResultFalse;
}

tresult PLUGIN_API PlugProcessor::getState(IBStream* stream)
{
  if (!stream) return kResultFalse;
  return writeState(latestParameters(), stream) ? kResultOk : kResultFalse;
}

void PlugProcessor::adoptPendingState()
{
  if (!pending.fetch()) return;
  // The MIDI-played controllers belong to the performance: they keep the
  // values the engine follows now.
  ParameterBlock adopted = pending.readSlot().block;
  adopted.volume = engine.parameters.volume;
  adopted.expression = engine.parameters.expression;
  adopted.pitchBend = engine.parameters.pitchBend;
  adopted.sustainPedal = engine.parameters.sustainPedal;
  engine.parameters = adopted;
  adoptedStateNumber = pending.readSlot().stateNumber;
}

void PlugProcessor::takeParameterChanges(IParameterChanges* changes)
{
  controllerQueueCount = 0;
  if (!changes) return;
  const int32 queueCount = changes->getParameterCount();
  for (int32 q = 0; q < queueCount; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const ParamID id = queue->getParameterId();
    if (id >= static_cast<ParamID>(parameterCount)) continue;
    const int32 pointCount = queue->getPointCount();
    if (pointCount <= 0) continue;
    // The MIDI-played controllers act at each point's sample, when the
    // block is rendered (queues beyond what is kept act by their last point
    // at the block's start).
    if (SynthEngine::isPlayedController(static_cast<int32_t>(id)) && controllerQueueCount < controllerQueues.size()) {
      controllerQueues[controllerQueueCount++] = {queue, static_cast<ParameterID>(id), pointCount, 0};
      continue;
    }
    // The sound parameters are block-wise: only the last point counts.
    ParamValue value = 0.0;
    if (lastFinitePoint(*queue, pointCount, value)) storeNormalized(engine.parameters, static_cast<int32_t>(id), value);
  }
}

void PlugProcessor::publishParameters()
{
  StampedParameterBlock& slot = published.writeSlot();
  slot.block = engine.parameters;
  // What a host reads back is the block's last point of each controller.
  for (size_t q = 0; q < controllerQueueCount; ++q) {
    const ControllerQueue& c = controllerQueues[q];
    ParamValue value = 0.0;
    if (lastFinitePoint(*c.queue, c.points, value)) storeNormalized(slot.block, c.id, value);
  }
  slot.stateNumber = adoptedStateNumber;
  published.publish();
}

void PlugProcessor::playControllerPoints(int32 upToOffset, bool rendering)
{
  // In order of their offsets across the queues (points of one queue come
  // in order); points at one offset in queue order.
  for (;;) {
    ControllerQueue* earliest = nullptr;
    int32 earliestOffset = 0;
    ParamValue earliestValue = 0.0;
    for (size_t q = 0; q < controllerQueueCount; ++q) {
      ControllerQueue& c = controllerQueues[q];
      int32 offset = 0;
      ParamValue value = 0.0;
      // A point that cannot be read, or holds no finite value, is skipped.
      while (c.next < c.points && (c.queue->getPoint(c.next, offset, value) != kResultOk || !std::isfinite(value)))
        ++c.next;
      if (c.next >= c.points || offset > upToOffset) continue;
      if (!earliest || offset < earliestOffset) {
        earliest = &c;
        earliestOffset = offset;
        earliestValue = value;
      }
    }
    if (!earliest) return;
    ++earliest->next;
    if (rendering) engine.renderTo(earliestOffset);
    engine.playController(earliest->id, earliestValue);
  }
}

void PlugProcessor::followTransport(const ProcessContext& context)
{
  const uint64_t state = context.state;
  const bool wasPlaying = previousTransportState & ProcessContext::kPlaying;
  const bool isPlaying = state & ProcessContext::kPlaying;
  if (!wasPlaying && isPlaying) engine.resetLfoPhase();
  previousTransportState = state;
}

void PlugProcessor::playEvents(IEventList& events, bool rendering)
{
  // Each note event acts at its sample offset: the engine renders up to it
  // first, and plays the controller points up to that offset before it, so
  // a note at the sample of a bend hears the bend. The count is asked again
  // after each event on purpose.
  for (int32 i = 0; i < events.getEventCount(); ++i) {
    Event event {};
    if (events.getEvent(i, event) != kResultOk) continue;
    const bool isNote = event.type == Event::kNoteOnEvent || event.type == Event::kNoteOffEvent;
    if (isNote) playControllerPoints(event.sampleOffset, rendering);
    switch (event.type) {
      case Event::kNoteOnEvent: {
        const NoteOnEvent& on = event.noteOn;
        if (rendering) engine.renderTo(event.sampleOffset);
        engine.noteOn(engineNoteId(on.noteId, on.channel, on.pitch), on.pitch, on.tuning, on.velocity);
        break;
      }
      case Event::kNoteOffEvent: {
        const NoteOffEvent& off = event.noteOff;
        if (rendering) engine.renderTo(event.sampleOffset);
        engine.noteOff(engineNoteId(off.noteId, off.channel, off.pitch), off.pitch);
        break;
      }
      default: break;
    }
  }
  playControllerPoints(std::numeric_limits<int32>::max(), rendering);
}

void PlugProcessor::passThroughBypassed(ProcessData& data)
{
  const size_t bytes = static_cast<size_t>(data.numSamples) * sizeof(Sample32);
  const AudioBusBuffers& output = data.outputs[0];
  const AudioBusBuffers* input = data.numInputs > 0 ? data.inputs : nullptr;
  for (int32 c = 0; c < output.numChannels; ++c) {
    void* destination = channelBuffer(output, c);
    if (!destination) continue;
    const void* source = input ? channelBuffer(*input, c) : nullptr;
    if (source == destination) continue;
    // Without an input channel to copy there is nothing to pass on: silence.
    if (source)
      std::memmove(destination, source, bytes);
    else
      std::memset(destination, 0, bytes);
  }
}

tresult PLUGIN_API PlugProcessor::process(ProcessData& data)
{
  // Subnormal numbers change no audible sample but can cost the voices half
  // their time; the host's own floating-point mode is back on return.
  const FlushDenormals denormals;
  adoptPendingState();
  takeParameterChanges(data.inputParameterChanges);
  publishParameters();
  // The tail follows the release; its scale is worked out only when the
  // release moved.
  if (engine.parameters.gainRelease != tailRelease) {
    tailRelease = engine.parameters.gainRelease;
    updateTail(engine.parameters);
  }

  if (!data.processContext) {
    // Nothing renders: the controllers take their values at once.
    playControllerPoints(std::numeric_limits<int32>::max(), false);
    silenceOutputs(data, processSetup.symbolicSampleSize, static_cast<int32>(audioOutputs.size()));
    return kResultOk;
  }
  followTransport(*data.processContext);
  engine.prepareBlock(data.processContext->tempo);

  if (data.numOutputs <= 0 || !data.outputs || data.numSamples <= 0 || data.outputs[0].numChannels != 2
      || data.symbolicSampleSize != processSetup.symbolicSampleSize || !data.inputEvents) {
    playControllerPoints(std::numeric_limits<int32>::max(), false);
    silenceOutputs(data, processSetup.symbolicSampleSize, static_cast<int32>(audioOutputs.size()));
    return kResultOk;
  }

  if (engine.parameters.bypass) {
    // The notes still reach the voices, which wait without sounding.
    playEvents(*data.inputEvents, false);
    passThroughBypassed(data);
    return kResultOk;
  }
  const AudioBusBuffers& output = data.outputs[0];
  engine.startBlock(static_cast<size_t>(data.numSamples), static_cast<float*>(channelBuffer(output, 0)),
                    static_cast<float*>(channelBuffer(output, 1)));
  playEvents(*data.inputEvents, true);
  engine.finishBlock();
  return kResultOk;
}

} // namespace Synth
} // namespace Steinberg
