// SPDX-License-Identifier: GPL-3.0-or-later
// The processor at the module boundary: buses, setup, parameter intake,
// notes, blocks that render nothing, bypass and the transport.

#include "parameter/scales.h"
#include "scriptedinput.h"
#include "statelayout.h"
#include "testhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace ZembrelTest {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(ProcessorBuses, OneStereoOutputAndOneEventInput)
{
  Processor processor;
  IComponent& c = processor.component();
  EXPECT_EQ(c.getBusCount(kAudio, kInput), 0);
  EXPECT_EQ(c.getBusCount(kEvent, kOutput), 0);
  ASSERT_EQ(c.getBusCount(kAudio, kOutput), 1);
  ASSERT_EQ(c.getBusCount(kEvent, kInput), 1);

  BusInfo audio {};
  ASSERT_EQ(c.getBusInfo(kAudio, kOutput, 0, audio), kResultOk);
  EXPECT_EQ(std::u16string(audio.name), u"StereoOutput");
  EXPECT_EQ(audio.channelCount, 2);
  EXPECT_EQ(audio.busType, kMain);
  EXPECT_EQ(audio.flags, static_cast<uint32>(BusInfo::kDefaultActive));

  BusInfo events {};
  ASSERT_EQ(c.getBusInfo(kEvent, kInput, 0, events), kResultOk);
  EXPECT_EQ(std::u16string(events.name), u"EventInput");
  EXPECT_EQ(events.channelCount, 1);
  EXPECT_EQ(events.busType, kMain);
  EXPECT_EQ(events.flags, static_cast<uint32>(BusInfo::kDefaultActive));

  EXPECT_EQ(processor.audio().getLatencySamples(), 0u);
}

// The arrangement it has, no input and one stereo output, is accepted, as
// the SDK documents for the current arrangement; every other is refused,
// and the output stays stereo.
TEST(ProcessorBuses, OnlyTheStereoOutputItHasIsAccepted)
{
  SpeakerArrangement stereo = SpeakerArr::kStereo;
  SpeakerArrangement mono = SpeakerArr::kMono;
  SpeakerArrangement surround = SpeakerArr::k51;
  SpeakerArrangement stereoIn = SpeakerArr::kStereo;
  SpeakerArrangement twoStereo[] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
  struct Case {
    const char* name;
    SpeakerArrangement* inputs;
    int32 numIns;
    SpeakerArrangement* outputs;
    int32 numOuts;
    tresult result;
  };
  const Case cases[] = {
      {"the one it has", nullptr, 0, &stereo, 1, kResultTrue},
      {"with a stereo input", &stereoIn, 1, &stereo, 1, kResultFalse},
      {"a mono output", nullptr, 0, &mono, 1, kResultFalse},
      {"5.1", nullptr, 0, &surround, 1, kResultFalse},
      {"mono in and out", &mono, 1, &mono, 1, kResultFalse},
      {"two outputs", nullptr, 0, twoStereo, 2, kResultFalse},
      {"no output", nullptr, 0, nullptr, 0, kResultFalse},
      {"an output count without its array", nullptr, 1, nullptr, 1, kResultFalse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Processor processor;
    IAudioProcessor& audio = processor.audio();
    EXPECT_EQ(audio.setBusArrangements(c.inputs, c.numIns, c.outputs, c.numOuts), c.result);
    SpeakerArrangement now = 0;
    ASSERT_EQ(audio.getBusArrangement(kOutput, 0, now), kResultOk);
    EXPECT_EQ(now, SpeakerArr::kStereo);
  }
}

// The tail a host waits for after the last note-off: long enough that the
// output is silent afterwards (below -100 dBFS), at most half a second
// beyond the release time, and following a change of the release.
TEST(ProcessorTail, CoversTheReleaseSetNowAndNoMore)
{
  struct Case {
    double release; // normalized
    double rate;
  };
  const Case cases[] = {{0.0, 48000.0}, {0.3, 48000.0}, {0.5, 44100.0}, {0.7, 96000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("release " + std::to_string(c.release) + " at " + std::to_string(c.rate));
    Processor processor(c.rate, 512);
    Block first(512, c.rate);
    first.change(25, c.release).noteOn(1, 60, 1.0f);
    first.processWith(processor);
    const uint32 tail = processor.audio().getTailSamples();
    const double releaseSeconds = Ondrel::Scales::envelopeR.map(c.release);
    EXPECT_GE(tail, releaseSeconds * c.rate);
    EXPECT_LE(tail, (releaseSeconds + 0.5) * c.rate);

    Block off(512, c.rate);
    off.noteOff(1, 60);
    off.processWith(processor);
    // The note-off block's samples count towards the tail.
    for (uint32 rendered = 512; rendered < tail; rendered += 512) Block(512, c.rate).processWith(processor);
    for (int b = 0; b < 4; ++b) {
      Block after(512, c.rate);
      after.processWith(processor);
      EXPECT_TRUE(after.left.isSilent()) << "block " << b << " after the tail";
    }
  }
  Processor processor;
  Block longer(64);
  longer.change(25, 1.0);
  longer.processWith(processor);
  EXPECT_GE(processor.audio().getTailSamples(), 16.0 * 48000.0);
}

TEST(ProcessorSetup, OnlyThirtyTwoBitSamplesAndSensibleRates)
{
  struct Case {
    int32 sampleSize;
    double rate;
    bool accepted;
  };
  const Case cases[] = {
      {kSample32, 44100.0, true},  {kSample32, 96000.0, true}, {kSample32, 1234567.8, true},
      {kSample64, 48000.0, false}, {kSample32, 0.0, false},    {kSample32, -48000.0, false},
      {kSample32, nan, false},     {kSample32, inf, false},    {kSample32, 1e12, false},
  };
  Processor processor;
  ASSERT_EQ(processor.component().setActive(false), kResultOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sampleSize) + " bits at " + std::to_string(c.rate));
    ProcessSetup setup {kRealtime, c.sampleSize, 512, c.rate};
    EXPECT_EQ(processor.audio().setupProcessing(setup) == kResultOk, c.accepted);
  }
  EXPECT_EQ(processor.audio().canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(processor.audio().canProcessSampleSize(kSample64), kResultFalse);
  // A refused setup leaves a working processor behind.
  ASSERT_EQ(processor.component().setActive(true), kResultOk);
  Block block(256);
  block.noteOn(1, 60);
  block.processWith(processor);
  EXPECT_TRUE(block.left.anyNonZero());
}

// --- parameter intake -----------------------------------------------------

struct IntakeCase {
  ParamID id;
  ParamValue value;
  double stored;
};

// A state in which the field of every case holds something else than the
// case expects, so that a change that was not applied shows.
StateImage contrastingState(const IntakeCase& c)
{
  StateImage state = StateImage::defaults();
  const Encoding e = stateFields[fieldNumberOf(static_cast<int32_t>(c.id))].encoding;
  if (e == Encoding::normalized)
    state.set(c.id, c.stored == 0.42 ? 0.24 : 0.42);
  else if (e == Encoding::toggle)
    state.set(c.id, c.stored == 0 ? 1 : 0);
  else
    state.set(c.id, c.stored == 1 ? 2 : 1);
  return state;
}

TEST(ParameterIntake, HostValuesAreStoredByTheParametersForm)
{
  const IntakeCase cases[] = {
      // switches: on only above 0.5
      {0, 0.5, 0},
      {0, 0.51, 1},
      {0, 0.5000001, 1},
      {8, 1.0, 1},
      {31, 0.0, 0},
      // 12 PTR orders: min(v * 12, 11), truncated
      {6, 1.0, 11},
      {6, 0.99, 11},
      {6, 0.999, 11},
      {6, 0.5, 6},
      {6, 0.08, 0},
      {6, 0.09, 1},
      // 5 filter types and 4 sync types or shapers
      {32, 1.0, 4},
      {32, 0.8, 4},
      {32, 0.79, 3},
      {5, 0.74, 2},
      {5, 0.75, 3},
      {33, 1.0, 3},
      // every stored index converts back to itself
      {14, 7 * (1.0 / 11), 7},
      {13, 1.0 / 3, 1},
      {32, 0.25, 1},
      // continuous values stay normalized
      {27, 0.3, 0.3},
      {7, 0.0, 0.0},
      {49, 1.0, 1.0},
      // values outside [0, 1] (values that are not finite change nothing:
      // NonFinitePointsChangeNothing)
      {39, 1.5, 1.0},
      {16, -0.5, 0.0},
      {32, 1e300, 4},
      {32, -1e300, 0},
      {5, -0.25, 0},
      {7, 1e300, 1.0},
      {26, -1e300, 0.0},
      {6, 1e300, 11},
      {6, -1e300, 0},
      {0, 1e300, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + ", value " + std::to_string(c.value));
    Processor processor;
    ASSERT_EQ(processor.loadState(contrastingState(c).bytes), kResultOk);
    Block(32).change(c.id, c.value).processWith(processor);
    EXPECT_EQ(StateImage(processor.stateBytes()).get(static_cast<int32_t>(c.id)), c.stored);
  }
}

// A point that is not a finite number changes nothing, for every id: the
// sound goes on as it does without the point, and the state reads back as
// before. The value before lies away from where not-a-number and the
// infinities used to land (0 and 1), so a point that moved it shows.
TEST(ParameterIntake, NonFinitePointsChangeNothing)
{
  for (ParamID id = 0; id < 58; ++id) {
    for (double value : {nan, inf, -inf}) {
      SCOPED_TRACE("id " + std::to_string(id) + ", value " + std::to_string(value));
      const ParamValue before = value > 0 ? 0.4 : 0.6;
      Processor with;
      Processor without;
      for (Processor* p : {&with, &without}) {
        Block first(512);
        first.change(id, before).noteOn(1, 57).noteOn(2, 64);
        first.processWith(*p);
      }
      // The notes end after the point, so that the pedal's value is heard.
      Block pointed(512);
      pointed.change(id, value, 100).noteOff(1, 57, 200).noteOff(2, 64, 200);
      pointed.processWith(with);
      Block plain(512);
      plain.noteOff(1, 57, 200).noteOff(2, 64, 200);
      plain.processWith(without);
      EXPECT_EQ(pointed.left.samples(), plain.left.samples());
      EXPECT_EQ(with.stateBytes(), without.stateBytes());
      for (int b = 0; b < 3; ++b) {
        Block a(512);
        Block c(512);
        a.processWith(with);
        c.processWith(without);
        EXPECT_EQ(a.left.samples(), c.left.samples()) << "block " << b;
      }
    }
  }
}

// Non-finite points among finite ones: the queue's last finite point wins
// for a sound parameter, and a controller plays its finite points alone.
TEST(ParameterIntake, ANonFiniteLastPointLeavesTheFiniteOneBeforeIt)
{
  Processor processor;
  Block block(512);
  block.change(27, 0.7, 0).change(27, nan, 300);
  block.processWith(processor);
  EXPECT_EQ(StateImage(processor.stateBytes()).get(27), 0.7);

  Processor mixed;
  Processor finite;
  Block a(512);
  a.noteOn(1, 60).change(56, 0.8, 0).change(56, inf, 200).change(56, 0.3, 300).change(56, nan, 400);
  a.processWith(mixed);
  Block b(512);
  b.noteOn(1, 60).change(56, 0.8, 0).change(56, 0.3, 300);
  b.processWith(finite);
  EXPECT_EQ(a.left.samples(), b.left.samples());
}

TEST(ParameterIntake, TheLastPointOfAQueueWins)
{
  Processor processor;
  Block block(512);
  block.change(27, 0.1, 0).change(27, 0.9, 100).change(27, 0.3, 200);
  block.change(0, 0.9, 0).change(0, 0.2, 10);
  block.processWith(processor);
  const StateImage state(processor.stateBytes());
  EXPECT_EQ(state.get(27), 0.3);
  EXPECT_EQ(state.get(0), 0.0);
}

TEST(ParameterIntake, QueuesOfOneIdApplyInOrderAndBrokenQueuesAreSkipped)
{
  ScriptedQueue first(27, {0.1, 0.2});
  ScriptedQueue second(27, {0.6});
  ScriptedQueue failing(28, {0.9}, true);
  ScriptedQueue empty(29, {});
  ScriptedQueue after(30, {0.7});
  ScriptedChanges changes({&first, nullptr, &second, &failing, &empty, &after});

  Processor processor;
  Block block(64);
  ProcessData data = block.processData(processor);
  data.inputParameterChanges = &changes;
  ASSERT_EQ(processor.audio().process(data), kResultOk);
  const StateImage state(processor.stateBytes());
  EXPECT_EQ(state.get(27), 0.6);
  EXPECT_EQ(state.get(28), 0.5); // default: its point could not be read
  EXPECT_EQ(state.get(29), 0.0); // default: no points
  EXPECT_EQ(state.get(30), 0.7); // the queues after the broken ones still count
}

TEST(ParameterIntake, IdsBeyondTheParametersChangeNothing)
{
  Processor processor;
  const Bytes before = processor.stateBytes();
  Block block(64);
  block.change(54, 1.0).change(1000, 0.7).change(0xFFFFFFFF, 1.0).change(0x80000000, 1.0);
  block.processWith(processor);
  EXPECT_EQ(processor.stateBytes(), before);
}

TEST(ParameterIntake, ChangesAreTakenEvenWhenTheBlockRendersNothing)
{
  Processor processor;
  Block block(64);
  block.change(27, 0.25);
  ProcessData withoutContext = block.processData(processor);
  withoutContext.processContext = nullptr;
  ASSERT_EQ(processor.audio().process(withoutContext), kResultOk);

  Block noOutputs(64);
  noOutputs.change(28, 0.75);
  ProcessData withoutOutputs = noOutputs.processData(processor);
  withoutOutputs.numOutputs = 0;
  ASSERT_EQ(processor.audio().process(withoutOutputs), kResultOk);

  const StateImage state(processor.stateBytes());
  EXPECT_EQ(state.get(27), 0.25);
  EXPECT_EQ(state.get(28), 0.75);
}

// --- notes --------------------------------------------------------------

// The left channel of the blocks, each given by its length and its events.
struct ScriptedBlock {
  int32 length;
  std::vector<Event> events;
};

Event noteOnEvent(int32 id, int16 pitch, int32 offset, int16 channel = 0)
{
  Event e {};
  e.type = Event::kNoteOnEvent;
  e.sampleOffset = offset;
  e.noteOn.channel = channel;
  e.noteOn.noteId = id;
  e.noteOn.pitch = pitch;
  e.noteOn.velocity = 0.8f;
  return e;
}

Event noteOffEvent(int32 id, int16 pitch, int32 offset, int16 channel = 0)
{
  Event e {};
  e.type = Event::kNoteOffEvent;
  e.sampleOffset = offset;
  e.noteOff.channel = channel;
  e.noteOff.noteId = id;
  e.noteOff.pitch = pitch;
  return e;
}

std::vector<float> play(const std::vector<ScriptedBlock>& blocks, int trailingBlocks = 8)
{
  Processor processor;
  std::vector<float> out;
  auto render = [&](int32 length, const std::vector<Event>& events) {
    Block block(length);
    for (Event e : events) block.events.addEvent(e);
    block.processWith(processor);
    const auto s = block.left.samples();
    out.insert(out.end(), s.begin(), s.end());
  };
  for (const ScriptedBlock& b : blocks) render(b.length, b.events);
  for (int i = 0; i < trailingBlocks; ++i) render(512, {});
  return out;
}

TEST(Notes, PlayAtTheirSampleOffset)
{
  // A note-on at 300 and its note-off at 400 of a later block sound exactly
  // like the same notes at block starts that fall on those samples.
  const auto atOffsets = play({{512, {noteOnEvent(5, 64, 300)}}, {512, {}}, {512, {noteOffEvent(5, 64, 400)}}});
  const auto atBoundaries =
      play({{300, {}}, {212, {noteOnEvent(5, 64, 0)}}, {512, {}}, {400, {}}, {112, {noteOffEvent(5, 64, 0)}}});
  EXPECT_EQ(atOffsets, atBoundaries);
  EXPECT_TRUE(std::all_of(atOffsets.begin(), atOffsets.begin() + 300, [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::any_of(atOffsets.begin() + 300, atOffsets.begin() + 512, [](float v) { return v != 0.0f; }));
}

TEST(Notes, HostsWithoutNoteIdsPlayChordsAndReleaseEachPitch)
{
  // Id -1 for every note, as hosts send that have no ids: the chord plays
  // four voices, exactly like the same chord with ids of its own, and each
  // note-off ends only its own pitch (and channel).
  const int16 chord[] = {48, 55, 60, 64};
  auto chordWith = [&](bool withoutIds) {
    std::vector<Event> on, off;
    for (int i = 0; i < 4; ++i) on.push_back(noteOnEvent(withoutIds ? -1 : 10 + i, chord[i], 0));
    off.push_back(noteOffEvent(withoutIds ? -1 : 11, 55, 0));
    // The same pitch on another channel is another note.
    on.push_back(noteOnEvent(withoutIds ? -1 : 20, 60, 0, 3));
    off.push_back(noteOffEvent(withoutIds ? -1 : 20, 60, 0, 3));
    return play({{512, on}, {4096, {}}, {512, off}});
  };
  const auto withoutIds = chordWith(true);
  EXPECT_EQ(withoutIds, chordWith(false));

  // Hosts without ids re-strike a pitch on its own voice, as a repeated id does.
  const auto restruck =
      play({{512, {noteOnEvent(-1, 60, 0), noteOnEvent(-1, 64, 0)}}, {512, {noteOnEvent(-1, 60, 0)}}});
  const auto restruckWithIds =
      play({{512, {noteOnEvent(1, 60, 0), noteOnEvent(2, 64, 0)}}, {512, {noteOnEvent(1, 60, 0)}}});
  EXPECT_EQ(restruck, restruckWithIds);
}

TEST(Notes, AKeyStruckAgainWhileItSoundsEndsWithItsNoteOffs)
{
  // Key 50 frees the slot before key 60's: struck again, 60 sounds on two
  // voices, and its two note-offs end both. Without ids (-1) and with an
  // id the host reuses, as the fuzzing host that found 42 stuck notes did.
  for (int32 id : {-1, 7}) {
    SCOPED_TRACE(id);
    const auto out = play({{512, {noteOnEvent(id == -1 ? -1 : 6, 50, 0), noteOnEvent(id, 60, 0)}},
                           {512, {noteOffEvent(id == -1 ? -1 : 6, 50, 0)}},
                           {4096, {}},
                           {512, {noteOnEvent(id, 60, 0), noteOffEvent(id, 60, 200), noteOffEvent(id, 60, 300)}}},
                          6 * 44100 / 512);
    EXPECT_GT(*std::max_element(out.begin(), out.begin() + 512), 0.01f);
    const float last =
        *std::max_element(out.end() - 512, out.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(std::abs(last), 1e-5f) << "6 s later";
  }
}

TEST(Notes, OtherIdsAreComparedExactlyAsBefore)
{
  // Every note with the same id other than -1 lands on one voice: the chord
  // sounds like its last note alone.
  const auto sharedId = play({{512, {noteOnEvent(-7, 48, 0), noteOnEvent(-7, 55, 0), noteOnEvent(-7, 64, 0)}}});
  const auto lastAlone = play({{512, {noteOnEvent(-7, 64, 0)}}});
  EXPECT_EQ(sharedId, lastAlone);
  // Ids in the range that hosts without ids are given stay the host's own.
  const auto chosen = play({{512, {noteOnEvent(-2 - 60, 60, 0), noteOnEvent(-2 - 60, 64, 0)}}});
  EXPECT_EQ(chosen, play({{512, {noteOnEvent(3, 64, 0)}}}));
}

TEST(Notes, BothChannelsCarryTheSameMonoSignal)
{
  Processor processor;
  Block block(1024);
  block.noteOn(1, 57).noteOn(2, 64);
  block.processWith(processor);
  EXPECT_TRUE(block.left.anyNonZero());
  EXPECT_EQ(block.left.samples(), block.right.samples());
}

TEST(Notes, ANoteOffReleasesTheVoiceWithThatNoteId)
{
  // A short release, so the note fades to silence quickly once released.
  Processor released, held;
  for (Processor* p : {&released, &held}) Block(64).change(25, 0.0).processWith(*p);
  Block on1(512), on2(512);
  on1.noteOn(9, 60);
  on2.noteOn(9, 60);
  on1.processWith(released);
  on2.processWith(held);
  Block off(512), other(512);
  off.noteOff(9, 0); // the pitch plays no part
  other.noteOff(10, 60);
  off.processWith(released);
  other.processWith(held);
  for (int i = 0; i < 20; ++i) {
    Block a(512), b(512);
    a.processWith(released);
    b.processWith(held);
    if (i == 19) {
      EXPECT_TRUE(a.left.isSilent());
      EXPECT_TRUE(b.left.anyNonZero());
    }
  }
}

TEST(Notes, UnfetchableAndForeignEventsAreSkipped)
{
  Event on {};
  on.type = Event::kNoteOnEvent;
  on.noteOn = {0, 60, 0.0f, 0.9f, 0, 3};
  Event other {};
  other.type = Event::kPolyPressureEvent;
  other.polyPressure = {0, 60, 0.5f, 3};
  Event broken = on;
  broken.noteOn.noteId = 4;

  Processor processor;
  ScriptedEvents events({broken, other, on}, {0});
  Block block(512);
  ProcessData data = block.processData(processor);
  data.inputEvents = &events;
  ASSERT_EQ(processor.audio().process(data), kResultOk);
  EXPECT_TRUE(block.left.anyNonZero());
  EXPECT_TRUE(block.left.allFinite());
}

// --- blocks that render nothing --------------------------------------------

enum class Breakage { noContext, noEvents, monoOutput, threeChannels };

TEST(EarlyEnd, BlocksThatCannotRenderWriteSilenceAndTheNextBlockPlaysOn)
{
  for (auto breakage : {Breakage::noContext, Breakage::noEvents, Breakage::monoOutput, Breakage::threeChannels}) {
    SCOPED_TRACE(static_cast<int>(breakage));
    Processor processor;
    Block start(512);
    start.noteOn(1, 60);
    start.processWith(processor);
    ASSERT_TRUE(start.left.anyNonZero());

    Block broken(512);
    ProcessData data = broken.processData(processor);
    GuardedChannel third(512);
    float* three[] = {broken.left.data(), broken.right.data(), third.data()};
    AudioBusBuffers bus {};
    switch (breakage) {
      case Breakage::noContext: data.processContext = nullptr; break;
      case Breakage::noEvents: data.inputEvents = nullptr; break;
      case Breakage::monoOutput:
        bus.numChannels = 1;
        bus.channelBuffers32 = three;
        data.outputs = &bus;
        break;
      case Breakage::threeChannels:
        bus.numChannels = 3;
        bus.channelBuffers32 = three;
        data.outputs = &bus;
        break;
    }
    ASSERT_EQ(processor.audio().process(data), kResultOk);
    EXPECT_TRUE(broken.left.allEqual(0.0f));
    if (breakage != Breakage::monoOutput) {
      EXPECT_TRUE(broken.right.allEqual(0.0f));
    }
    if (breakage == Breakage::threeChannels) {
      EXPECT_TRUE(third.allEqual(0.0f));
    }
    EXPECT_TRUE(broken.left.guardsIntact() && broken.right.guardsIntact() && third.guardsIntact());

    Block next(512);
    next.processWith(processor);
    EXPECT_TRUE(next.left.anyNonZero());
  }
}

// The setup took 32-bit samples, so the buffers hold floats whatever the
// block claims: a block that claims 64-bit samples gets numSamples floats
// of silence. Buffers of doubles, as such a host may pass, lose no byte
// beyond those: half of them is silenced, the rest stays as it was.
TEST(EarlyEnd, ASixtyFourBitBlockOnA32BitSetupSilencesNoMoreThanItsFloats)
{
  Processor processor;
  Block block(256);
  block.noteOn(1, 60);
  ProcessData data = block.processData(processor);
  std::vector<double> left(256 + 8, 5.0), right(256 + 8, 5.0);
  double* channels[] = {left.data() + 4, right.data() + 4};
  AudioBusBuffers bus {};
  bus.numChannels = 2;
  bus.channelBuffers64 = channels;
  data.outputs = &bus;
  data.symbolicSampleSize = kSample64;
  ASSERT_EQ(processor.audio().process(data), kResultOk);
  for (size_t i = 0; i < left.size(); ++i) {
    const bool inside = i >= 4 && i < 4 + 128;
    EXPECT_EQ(left[i], inside ? 0.0 : 5.0) << i;
    EXPECT_EQ(right[i], inside ? 0.0 : 5.0) << i;
  }
}

// --- bypass ---------------------------------------------------------------

TEST(Bypass, WithoutAnInputBusTheOutputIsSilentAndTheVoicesWait)
{
  Processor processor;
  Block start(512);
  start.noteOn(1, 60);
  start.processWith(processor);
  ASSERT_TRUE(start.left.anyNonZero());

  Block bypassed(512);
  bypassed.change(0, 1.0);
  bypassed.processWith(processor);
  EXPECT_TRUE(bypassed.left.allEqual(0.0f));
  EXPECT_TRUE(bypassed.right.allEqual(0.0f));

  Block resumed(512);
  resumed.change(0, 0.0);
  resumed.processWith(processor);
  EXPECT_TRUE(resumed.left.anyNonZero());
}

TEST(Bypass, PassesAnInputBusTheHostHandsOverThrough)
{
  Processor processor;
  Block block(128);
  block.change(0, 1.0);
  ProcessData data = block.processData(processor);

  std::vector<float> inLeft(128), inRight(128);
  for (size_t i = 0; i < 128; ++i) {
    inLeft[i] = 0.001f * static_cast<float>(i);
    inRight[i] = -0.002f * static_cast<float>(i);
  }
  float* inputChannels[] = {inLeft.data(), inRight.data()};
  AudioBusBuffers input {};
  input.numChannels = 2;
  input.channelBuffers32 = inputChannels;
  data.inputs = &input;
  data.numInputs = 1;
  ASSERT_EQ(processor.audio().process(data), kResultOk);
  EXPECT_EQ(block.left.samples(), inLeft);
  EXPECT_EQ(block.right.samples(), inRight);

  // One input channel: the second output has nothing to pass on.
  Block mono(128);
  ProcessData monoData = mono.processData(processor);
  input.numChannels = 1;
  monoData.inputs = &input;
  monoData.numInputs = 1;
  ASSERT_EQ(processor.audio().process(monoData), kResultOk);
  EXPECT_EQ(mono.left.samples(), inLeft);
  EXPECT_TRUE(mono.right.allEqual(0.0f));

  // In-place: input and output are the same memory and stay as they are.
  Block inPlace(128);
  ProcessData inPlaceData = inPlace.processData(processor);
  float* same[] = {inPlace.left.data(), inPlace.right.data()};
  input.numChannels = 2;
  input.channelBuffers32 = same;
  inPlaceData.inputs = &input;
  inPlaceData.numInputs = 1;
  ASSERT_EQ(processor.audio().process(inPlaceData), kResultOk);
  EXPECT_TRUE(inPlace.left.allEqual(GuardedChannel::staleValue));
}

// --- transport --------------------------------------------------------------

// Left channel of one sustained note under strong, pure LFO modulation, with
// the transport playing or stopped per block.
std::vector<std::vector<float>> renderWithTransport(const std::vector<bool>& playing)
{
  Processor processor;
  std::vector<std::vector<float>> blocks;
  for (size_t i = 0; i < playing.size(); ++i) {
    Block block(2048);
    if (i == 0) {
      block.change(50, 0.8); // LFO to Freq1
      block.change(48, 0.9); // LFO Frequency
      block.change(49, 0.0); // no noise in the mix
      block.noteOn(1, 60);
    }
    block.playing(playing[i]);
    if (!playing[i]) block.context.state |= ProcessContext::kRecording | ProcessContext::kCycleActive;
    block.processWith(processor);
    blocks.push_back(block.left.samples());
  }
  return blocks;
}

// --- MIDI controllers ------------------------------------------------------

// Peak of the left channel of a few blocks.
float peakOf(Processor& processor, int blocks, std::vector<std::pair<ParamID, double>> changes = {})
{
  float peak = 0.0f;
  for (int b = 0; b < blocks; ++b) {
    Block block(512);
    if (b == 0)
      for (const auto& [id, value] : changes) block.change(id, value);
    block.processWith(processor);
    for (float v : block.left.samples()) peak = std::max(peak, std::abs(v));
  }
  return peak;
}

TEST(MidiControllers, ArriveAsParametersAndStayOutOfTheState)
{
  // Full sustain keeps the note's level steady.
  Processor processor;
  Block(512).change(24, 1.0).noteOn(1, 60).processWith(processor);
  const Bytes before = processor.stateBytes();
  ASSERT_EQ(before.size(), 378u);
  peakOf(processor, 8);
  const float full = peakOf(processor, 8);
  ASSERT_GT(full, 0.01f);

  // Volume 64 and expression 100 of 127, the bend at its centre, the pedal
  // down; their 40 ms glides end within the 40 blocks.
  peakOf(processor, 40, {{54, 64 / 127.0}, {55, 100 / 127.0}, {56, 8192 / 16383.0}, {57, 1.0}});
  const float quieter = peakOf(processor, 8);
  EXPECT_NEAR(20.0 * std::log10(quieter / full), -16.06, 0.3);
  EXPECT_EQ(processor.stateBytes(), before) << "controllers are not part of the sound's state";

  // A state load and a re-activation keep them.
  ASSERT_EQ(processor.loadState(defaultState()), kResultOk);
  ASSERT_EQ(processor.component().setActive(false), kResultOk);
  ASSERT_EQ(processor.component().setActive(true), kResultOk);
  Block(512).change(24, 1.0).noteOn(2, 60).processWith(processor);
  peakOf(processor, 8);
  const float afterReload = peakOf(processor, 8);
  EXPECT_NEAR(20.0 * std::log10(afterReload / full), -16.06, 0.3);
  peakOf(processor, 40, {{54, 0.0}});
  EXPECT_EQ(peakOf(processor, 8), 0.0f) << "volume 0 is silence";
}

TEST(MidiControllers, TheSustainPedalHoldsNotesUntilItGoesUp)
{
  Processor processor;
  Block(512).change(25, 0.0).change(57, 1.0).noteOn(1, 60).processWith(processor);
  Block(512).noteOff(1, 60).processWith(processor);
  EXPECT_GT(peakOf(processor, 40), 0.01f) << "held by the pedal";
  // CC 64 below half way: up. The note ends within its short release.
  Block(512).change(57, 63 / 127.0).processWith(processor);
  peakOf(processor, 8);
  EXPECT_LT(peakOf(processor, 4), 1e-5f) << "silent but for the DC blocker's last ripple";
}

// One action of a block at a sample offset: a controller point or a note.
struct Action {
  int32 offset;
  enum Kind { point, on, off } kind;
  int32 id;           // parameter id, or note id
  double value = 0.0; // normalized
  int16 pitch = 60;
};

// The output of a processor that plays a held chord (pedal down, note-offs
// given), then the actions in one block of `length`, then three blocks more.
// With `split` every action gets a block that starts at its offset instead.
std::vector<float> playActions(const std::vector<Action>& actions, int32 length, bool split)
{
  Processor processor;
  std::vector<float> out;
  auto keep = [&](Block& b) {
    b.processWith(processor);
    const auto s = b.left.samples();
    out.insert(out.end(), s.begin(), s.end());
  };
  Block start(512);
  start.change(57, 1.0).noteOn(1, 48).noteOn(2, 55).noteOn(3, 60);
  keep(start);
  Block held(512);
  held.noteOff(1, 48).noteOff(2, 55).noteOff(3, 60);
  keep(held);
  auto add = [](Block& b, const Action& a, int32 offset) {
    if (a.kind == Action::point) b.change(static_cast<ParamID>(a.id), a.value, offset);
    if (a.kind == Action::on) b.noteOn(a.id, a.pitch, 0.8f, offset);
    if (a.kind == Action::off) b.noteOff(a.id, a.pitch, offset);
  };
  if (!split) {
    Block block(length);
    for (const Action& a : actions) add(block, a, a.offset);
    keep(block);
  } else {
    int32 at = 0;
    size_t next = 0;
    while (at < length) {
      int32 end = length;
      for (const Action& a : actions)
        if (a.offset > at) end = std::min(end, a.offset);
      Block block(end - at);
      for (; next < actions.size() && actions[next].offset == at; ++next) add(block, actions[next], 0);
      keep(block);
      at = end;
    }
  }
  for (int i = 0; i < 3; ++i) {
    Block after(1024);
    keep(after);
  }
  return out;
}

TEST(MidiControllers, ActAtTheirSampleAsAtABlockStart)
{
  // Controller points at their offsets sound exactly like the same points
  // at the start of blocks that begin there. Before, the block's last point
  // acted at its start: a re-pedal inside a block was lost, a pedal-up came
  // early.
  const struct {
    const char* name;
    std::vector<Action> actions; // by offset; at one offset, points first
  } cases[] = {
      {"a re-pedal 10 ms apart",
       {{200, Action::point, 57, 0.0},
        {680, Action::point, 57, 1.0},
        {800, Action::on, 9, 0.0, 72},
        {900, Action::off, 9, 0.0, 72}}},
      {"a pedal-down at the sample of a note-off",
       {{100, Action::point, 57, 0.0},
        {120, Action::on, 9, 0.0, 72},
        {300, Action::point, 57, 1.0},
        {300, Action::off, 9, 0.0, 72}}},
      {"a bend at the sample of a note-on", {{300, Action::point, 56, 0.9}, {300, Action::on, 9, 0.0, 72}}},
      {"volume and expression moves",
       {{100, Action::point, 54, 0.5},
        {400, Action::point, 55, 0.7},
        {700, Action::point, 54, 0.9},
        {1000, Action::point, 55, 1.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto inOneBlock = playActions(c.actions, 1024, false);
    const auto split = playActions(c.actions, 1024, true);
    ASSERT_EQ(inOneBlock.size(), split.size());
    EXPECT_TRUE(inOneBlock == split);
  }
}

TEST(MidiControllers, ARePedalReleasesTheOldChordAtThePedalUp)
{
  // Up at 200, down again 10 ms later: the chord held before ends; the
  // note played after is held.
  const auto repedal = playActions({{200, Action::point, 57, 0.0},
                                    {680, Action::point, 57, 1.0},
                                    {800, Action::on, 9, 0.0, 72},
                                    {900, Action::off, 9, 0.0, 72}},
                                   1024, false);
  const auto newNoteOnly = [] {
    std::vector<float> out;
    Processor processor;
    Block(512).change(57, 1.0).processWith(processor);
    for (int b = 0; b < 2; ++b) {
      Block block(b == 0 ? 512 : 1024);
      if (b == 1) block.noteOn(9, 72, 0.8f, 800).noteOff(9, 72, 900);
      block.processWith(processor);
    }
    for (int i = 0; i < 3; ++i) {
      Block after(1024);
      after.processWith(processor);
      const auto s = after.left.samples();
      out.insert(out.end(), s.begin(), s.end());
    }
    return out;
  }();
  // The last block: the chord is gone, the held new note alone sounds on.
  const std::vector<float> last(repedal.end() - 1024, repedal.end());
  const std::vector<float> alone(newNoteOnly.end() - 1024, newNoteOnly.end());
  float peak = 0.0f, difference = 0.0f;
  for (size_t i = 0; i < last.size(); ++i) {
    peak = std::max(peak, std::abs(alone[i]));
    difference = std::max(difference, std::abs(last[i] - alone[i]));
  }
  // What is left of the chord is the DC blocker's settling, far below a
  // chord that sounds on (about 0.1 here).
  EXPECT_GT(peak, 0.01f) << "the new note is held by the pedal";
  EXPECT_LT(difference, 2e-3f) << "the old chord has ended";
}

// --- activation --------------------------------------------------------------

// Peak of the first 50 ms of a note that starts at a block start after
// `silence` seconds of processing without notes.
float notePeak(Processor& processor, int32 blockSize, double silence)
{
  const int64_t rate = 48000;
  const int64_t noteStart = static_cast<int64_t>(silence * rate) / blockSize * blockSize;
  float peak = 0.0f;
  for (int64_t start = 0; start < noteStart + rate / 20; start += blockSize) {
    Block block(blockSize);
    if (start == noteStart) block.noteOn(1, 60);
    block.processWith(processor);
    const auto s = block.left.samples();
    for (size_t i = 0; i < s.size(); ++i)
      if (start + static_cast<int64_t>(i) < noteStart + rate / 20) peak = std::max(peak, std::abs(s[i]));
  }
  return peak;
}

void reactivate(Processor& processor)
{
  ASSERT_EQ(processor.component().setActive(false), kResultOk);
  ASSERT_EQ(processor.component().setActive(true), kResultOk);
}

TEST(Activation, ANoteAtTheFirstSampleSoundsLikeTheSameNoteLater)
{
  // Right after activation every smoothed value starts on its parameter's
  // value: no burst from full gain, full FM or a cutoff sweep. (Each note
  // here starts on a fresh voice, so the voice's own sustain smoothing is
  // the same for both.)
  for (int32 blockSize : {32, 512, 4096}) {
    SCOPED_TRACE(blockSize);
    Processor atOnce, later;
    const float first = notePeak(atOnce, blockSize, 0.0);
    const float again = notePeak(later, blockSize, 1.0);
    ASSERT_GT(again, 0.05f);
    EXPECT_NEAR(20.0 * std::log10(first / again), 0.0, 0.1);

    // Each activation starts on the values of that moment.
    for (Processor* p : {&atOnce, &later}) {
      Block(blockSize).change(21, 0.3).processWith(*p);
      reactivate(*p);
    }
    const float reactivated = notePeak(atOnce, blockSize, 0.0);
    const float reactivatedLater = notePeak(later, blockSize, 1.0);
    ASSERT_GT(reactivatedLater, 0.005f);
    EXPECT_LT(reactivatedLater, again) << "Gain 0.3 is quieter than the default";
    EXPECT_NEAR(20.0 * std::log10(reactivated / reactivatedLater), 0.0, 0.1);
  }
}

TEST(Transport, StartingThePlaybackRestartsTheLfoOnce)
{
  const auto stopped = renderWithTransport({false, false, false, false});
  const auto playing = renderWithTransport({true, true, true, true});
  const auto startsLater = renderWithTransport({false, false, true, true});
  const auto stopsLater = renderWithTransport({false, false, true, false});
  const auto restarts = renderWithTransport({true, true, false, true});

  // Playing from the first block restarts a phase that was just set up, and
  // a transport that keeps playing does not restart it again.
  EXPECT_EQ(playing, stopped);
  // Starting later restarts it in that block, audibly.
  EXPECT_EQ(startsLater[1], stopped[1]);
  EXPECT_NE(startsLater[2], stopped[2]);
  // Stopping does not restart it.
  EXPECT_EQ(stopsLater, startsLater);
  // Stopping and starting again restarts it again.
  EXPECT_EQ(restarts[2], stopped[2]);
  EXPECT_NE(restarts[3], stopped[3]);
}

} // namespace
} // namespace ZembrelTest
