// SPDX-License-Identifier: GPL-3.0-or-later
#include "testhost.h"

#include "pluginterfaces/base/funknownimpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ZembrelTest {

namespace {

// Loads the plug-in bundle once, picks its classes by category and drives them as a host would,
// for the tests to call. The module, its class list and the host object are function-local statics
// that Processor and Controller share. A Processor goes through setup, bus activation and
// activation in its constructor and back down in its destructor, so in between it is ready for
// process calls. State passes through a ByteStream in memory. A Block collects parameter changes
// and events, points the process data at its own members and finds the output in its guarded
// channels.
const VST3::Hosting::ClassInfo& classByCategory(const char* category)
{
  // Static because the returned reference points into this list; the first class of a matching
  // category wins.
  static const auto infos = zembrelFactory().classInfos();
  for (const auto& info : infos)
    if (info.category() == category) return info;
  throw std::runtime_error(std::string("the module has no class of category ") + category);
}

} // namespace

const VST3::Hosting::Module& zembrelModule()
{
  // Runs on the first call only. If it throws, the static stays uninitialized and the next call
  // tries to load again.
  static const VST3::Hosting::Module::Ptr module = [] {
    std::string error;
    auto loaded = VST3::Hosting::Module::create(ZEMBREL_VST3_BUNDLE, error);
    if (!loaded) throw std::runtime_error("cannot load " ZEMBREL_VST3_BUNDLE ": " + error);
    return loaded;
  }();
  return *module;
}

const VST3::Hosting::PluginFactory& zembrelFactory() { return zembrelModule().getFactory(); }

const VST3::Hosting::ClassInfo& processorClass() { return classByCategory(kVstAudioEffectClass); }

const VST3::Hosting::ClassInfo& controllerClass() { return classByCategory(kVstComponentControllerClass); }

HostApplication& hostApplication()
{
  static HostApplication* host = new HostApplication(); // lives as long as the module
  return *host;
}

// --- ByteStream ---------------------------------------------------------

tresult PLUGIN_API ByteStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  // seek allows positions past the end, so the difference can be negative and is clamped to 0. A
  // short read still returns kResultOk: with 10 bytes and position 8, a request for 4 copies 2,
  // and only numBytesRead tells.
  const int64 available = std::max<int64>(0, static_cast<int64>(bytes.size()) - position);
  const int32 count = static_cast<int32>(std::min<int64>(numBytes, available));
  if (count > 0) std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(count));
  position += count;
  if (numBytesRead) *numBytesRead = count;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  // The limit applies to the position, so seeking back makes room again. Comparing first keeps the
  // unsigned subtraction from wrapping. With a limit of 100 and position 96, writing 8 bytes
  // stores 4 and returns kResultFalse.
  const size_t room = writeLimit > static_cast<size_t>(position) ? writeLimit - position : 0;
  const size_t count = std::min(static_cast<size_t>(numBytes), room);
  // Only grows, so overwriting in the middle keeps the tail, and a gap left by seeking past the
  // end is filled with zeros.
  if (bytes.size() < position + count) bytes.resize(position + count);
  if (count > 0) std::memcpy(bytes.data() + position, buffer, count);
  position += static_cast<int64>(count);
  if (numBytesWritten) *numBytesWritten = static_cast<int32>(count);
  return count == static_cast<size_t>(numBytes) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API ByteStream::seek(int64 pos, int32 mode, int64* result)
{
  // Any mode other than current or end counts from the start. A negative target is refused before
  // position changes.
  int64 target = pos;
  if (mode == kIBSeekCur) target += position;
  if (mode == kIBSeekEnd) target += static_cast<int64>(bytes.size());
  if (target < 0) return kInvalidArgument;
  position = target;
  if (result) *result = position;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::tell(int64* pos)
{
  if (!pos) return kInvalidArgument;
  *pos = position;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::queryInterface(const TUID iid, void** obj)
{
  if (FUnknownPrivate::iidEqual(iid, IBStream::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    *obj = static_cast<IBStream*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// --- GuardedChannel -----------------------------------------------------

GuardedChannel::GuardedChannel(size_t length) : length(length), storage(length + 2 * guardLength, guardValue)
{
  // storage starts out as guard values throughout, and only the middle becomes stale. A length of
  // 64 gives 576 floats, with the samples at 256 to 319.
  std::fill_n(data(), length, staleValue);
}

std::vector<float> GuardedChannel::samples() const
{
  return {storage.begin() + guardLength, storage.begin() + guardLength + length};
}

bool GuardedChannel::guardsIntact() const
{
  // Exact comparison works because the guards are stored, never computed. A stray write of exactly
  // guardValue would go unnoticed.
  auto isGuard = [](float v) { return v == guardValue; };
  return std::all_of(storage.begin(), storage.begin() + guardLength, isGuard)
         && std::all_of(storage.end() - guardLength, storage.end(), isGuard);
}

bool GuardedChannel::allFinite() const
{
  const auto s = samples();
  return std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); });
}

bool GuardedChannel::allEqual(float value) const
{
  const auto s = samples();
  // A NaN equals nothing and so fails this check. An empty channel passes.
  return std::all_of(s.begin(), s.end(), [value](float v) { return v == value; });
}

bool GuardedChannel::anyNonZero() const
{
  const auto s = samples();
  return std::any_of(s.begin(), s.end(), [](float v) { return v != 0.0f; });
}

bool GuardedChannel::isSilent() const
{
  const auto s = samples();
  // NaN fails the comparison, so it does not count as silence.
  return std::all_of(s.begin(), s.end(), [](float v) { return std::abs(v) < 1e-5f; });
}

// --- Processor ----------------------------------------------------------

Processor::Processor(double sampleRate, int32 maxBlockSize)
{
  componentPtr = zembrelFactory().createInstance<IComponent>(processorClass().ID());
  if (!componentPtr) throw std::runtime_error("the factory did not create the processor");
  if (componentPtr->initialize(&hostApplication()) != kResultOk)
    throw std::runtime_error("the processor did not initialize");
  audioPtr = FUnknownPtr<IAudioProcessor>(componentPtr);
  if (!audioPtr) throw std::runtime_error("the processor has no IAudioProcessor");

  // The setup has to come before setActive, since VST 3 only allows it while the component is
  // inactive.
  ProcessSetup setup {kRealtime, kSample32, maxBlockSize, sampleRate};
  if (audioPtr->setupProcessing(setup) != kResultOk)
    throw std::runtime_error("the processor refused the process setup");
  componentPtr->activateBus(kAudio, kOutput, 0, true);
  componentPtr->activateBus(kEvent, kInput, 0, true);
  if (componentPtr->setActive(true) != kResultOk) throw std::runtime_error("the processor did not activate");
  audioPtr->setProcessing(true);
}

Processor::~Processor()
{
  // Undoes the constructor's steps in reverse: processing stops before deactivation, and terminate
  // comes last.
  audioPtr->setProcessing(false);
  componentPtr->setActive(false);
  componentPtr->terminate();
}

Bytes Processor::stateBytes()
{
  ByteStream stream;
  // A failure here marks the test as failed but does not stop it; whatever was written so far is
  // still returned.
  EXPECT_EQ(componentPtr->getState(&stream), kResultOk);
  return stream.bytes;
}

tresult Processor::loadState(const Bytes& bytes)
{
  // The stream works on its own copy and starts at position 0. The result goes back unchecked, so
  // a test can also expect a refusal.
  ByteStream stream(bytes);
  return componentPtr->setState(&stream);
}

// --- Controller ---------------------------------------------------------

Controller::Controller()
{
  controllerPtr = zembrelFactory().createInstance<IEditController>(controllerClass().ID());
  if (!controllerPtr) throw std::runtime_error("the factory did not create the controller");
  if (controllerPtr->initialize(&hostApplication()) != kResultOk)
    throw std::runtime_error("the controller did not initialize");
}

Controller::~Controller() { controllerPtr->terminate(); }

tresult Controller::loadComponentState(const Bytes& bytes)
{
  ByteStream stream(bytes);
  return controllerPtr->setComponentState(&stream);
}

std::vector<ParamValue> Controller::normalizedValues()
{
  std::vector<ParamValue> values;
  for (int32 i = 0; i < controllerPtr->getParameterCount(); ++i) {
    ParameterInfo info {};
    controllerPtr->getParameterInfo(i, info);
    // Values are looked up by id, which need not equal the index i.
    values.push_back(controllerPtr->getParamNormalized(info.id));
  }
  return values;
}

// --- Block --------------------------------------------------------------

Block::Block(int32 numSamples, double sampleRate)
  : left(static_cast<size_t>(std::max(numSamples, 0)))
  , right(static_cast<size_t>(std::max(numSamples, 0)))
  , changes(64)
  , events(1024)
{
  context.sampleRate = sampleRate;
  context.tempo = 120.0;
  context.state = ProcessContext::kTempoValid;
  // Keeps the count as given, even a negative one, while the channels are clamped to length 0.
  data.numSamples = numSamples;
}

Block& Block::change(ParamID id, ParamValue value, int32 sampleOffset)
{
  int32 index = 0;
  // index first receives the queue's index, then is reused for the point's index, and neither is
  // needed afterwards.
  if (IParamValueQueue* queue = changes.addParameterData(id, index)) queue->addPoint(sampleOffset, value, index);
  return *this;
}

Block& Block::noteOn(int32 noteId, int16 pitch, float velocity, int32 sampleOffset, float tuning)
{
  Event event {};
  event.type = Event::kNoteOnEvent;
  event.sampleOffset = sampleOffset;
  event.noteOn.noteId = noteId;
  event.noteOn.pitch = pitch;
  event.noteOn.velocity = velocity;
  event.noteOn.tuning = tuning;
  events.addEvent(event);
  return *this;
}

Block& Block::noteOff(int32 noteId, int16 pitch, int32 sampleOffset)
{
  Event event {};
  event.type = Event::kNoteOffEvent;
  event.sampleOffset = sampleOffset;
  event.noteOff.noteId = noteId;
  event.noteOff.pitch = pitch;
  events.addEvent(event);
  return *this;
}

Block& Block::playing(bool isPlaying)
{
  if (isPlaying)
    context.state |= ProcessContext::kPlaying;
  else
    context.state &= ~static_cast<uint32>(ProcessContext::kPlaying);
  return *this;
}

ProcessData Block::processData(Processor& processor)
{
  // Saved here and put back after prepare, so the block's own count holds whatever prepare does to
  // it.
  const int32 numSamples = data.numSamples;
  // A buffer size of 0 makes prepare allocate no sample memory, which leaves the channel pointers
  // free to be set to the guarded buffers.
  data.prepare(processor.component(), 0, kSample32);
  data.numSamples = numSamples;
  data.setChannelBuffer(kOutput, 0, 0, left.data());
  data.setChannelBuffer(kOutput, 0, 1, right.data());
  data.inputParameterChanges = &changes;
  data.inputEvents = &events;
  data.processContext = &context;
  // The copy is shallow: its pointers lead into this Block, which must outlive it.
  return data;
}

void Block::processWith(Processor& processor)
{
  ProcessData prepared = processData(processor);
  EXPECT_EQ(processor.audio().process(prepared), kResultOk);
}

std::vector<float> renderNote(Processor& processor, int blocks, int32 blockSize, int16 pitch)
{
  std::vector<float> out;
  for (int b = 0; b < blocks; ++b) {
    // A new Block each time keeps the note-on from being sent again. No note-off follows, so the
    // note is still held at the end.
    Block block(blockSize);
    if (b == 0) block.noteOn(1, pitch);
    block.processWith(processor);
    const auto s = block.left.samples();
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

Bytes defaultState()
{
  Processor fresh;
  return fresh.stateBytes();
}

} // namespace ZembrelTest
