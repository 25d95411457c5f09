// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests: run zembrel-render on the built Zembrel.vst3 and look at
// the files it writes.

#include "midibuilder.h"
#include "scratchdirectory.h"
#include "tooltesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <sys/stat.h>

namespace Zembrel {
namespace Render {
namespace {

using namespace Testing;

// Path of the tool under test, fixed by the build. HelpNamesTheInstalledPlacesAndNoBuildFolder
// also derives the build folder from it, so its depth below that folder matters.
const std::string tool = ZEMBREL_RENDER_TOOL;

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before a test starts the tool on the file. An existing file of that name is replaced.
void writeBytes(const std::string& path, const Bytes& bytes)
{
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Counts line ends, not lines: text whose last line lacks its '\n' counts one less. A test that
// wants 1 therefore also insists that the single line is terminated.
size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// GoogleTest builds a new fixture for each test, so tests share no files. Outputs and inputs live
// in scratch and the runner gets logs as its folder. Keeping the two apart lets a test compare
// scratch.entries() with the exact list of files it expects.
class RenderTool : public ::testing::Test {
protected:
  ToolRun run(const std::vector<std::string>& arguments) { return runTool(tool, arguments, logs.path()); }

  // Renders and insists on success.
  Sound render(const std::string& name, std::vector<std::string> arguments)
  {
    // Callers must not pass -o or --format themselves. Float output keeps sample values unrounded
    // for the bit-for-bit comparisons, and can hold values beyond full scale, which the clipping
    // test relies on.
    arguments.insert(arguments.end(), {"-o", scratch.file(name), "--format", "float"});
    const ToolRun result = run(arguments);
    // These are EXPECTs because the ASSERT macros return from a void function, and this one
    // returns a Sound. After a failure the caller still gets whatever readSound made of the file.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // A warning on standard error fails the test even when the render succeeds. Tests that expect
    // warnings therefore call run() and not render().
    EXPECT_EQ(result.err, "");
    Sound sound = readSound(scratch.file(name));
    EXPECT_TRUE(sound.read) << name;
    return sound;
  }

  // Starts a long render, sends it signal once its file exists and checks
  // that it ends with 130 and leaves nothing behind.
  void interruptRender(const ScratchDirectory& place, int signal);
  // Starts a render of half an hour into place/long.wav and returns once it
  // writes samples; 0 if it never did.
  pid_t startLongRender(const ScratchDirectory& place, const std::string& errPath);

  ScratchDirectory scratch;
  ScratchDirectory logs;
};

TEST_F(RenderTool, TheDemoIsAnAudibleStereoFileOfTheRequestedFormat)
{
  struct Case {
    std::vector<std::string> options;
    int rate;
    int subtype;
  };
  // The case without options pins the defaults: 44100 Hz and 24-bit samples. The last one also
  // uses a block of 100 frames, which is not a power of two.
  const Case cases[] = {
      {{}, 44100, SF_FORMAT_PCM_24},
      {{"--format", "pcm16", "--rate", "48000"}, 48000, SF_FORMAT_PCM_16},
      {{"--format", "float", "--rate", "96000", "--block", "100"}, 96000, SF_FORMAT_FLOAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // Each case writes to the same name, so the later ones also replace an existing file, and the
    // folder listing must still hold a single entry.
    const std::string path = scratch.file("demo.wav");
    std::vector<std::string> arguments = {"-o", path, "--max-tail", "2"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ToolRun result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // One summary line naming the file and its levels.
    EXPECT_EQ(lineCount(result.out), 1u) << result.out;
    // rfind with position 0 can match nowhere but at the start, so this is a "starts with" test.
    // The same idiom is used throughout for prefixes.
    EXPECT_EQ(result.out.rfind(path + ": ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("peak"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("RMS"), std::string::npos) << result.out;

    const Sound sound = readSound(path);
    ASSERT_TRUE(sound.read);
    EXPECT_EQ(sound.info.channels, 2);
    EXPECT_EQ(sound.info.samplerate, c.rate);
    EXPECT_EQ(sound.info.format, SF_FORMAT_WAV | c.subtype);
    // Ten seconds of music, then a release tail of at most two seconds.
    EXPECT_GE(sound.info.frames, 10 * c.rate);
    // The upper limit follows from --max-tail 2. At 44100 Hz the length must lie between 441000
    // and 529200 frames.
    EXPECT_LE(sound.info.frames, 12 * c.rate);
    EXPECT_GT(rms(sound.left, 0, sound.left.size()), 1e-3);
    EXPECT_EQ(sound.left, sound.right);
    EXPECT_EQ(scratch.entries(), std::vector<std::string> {"demo.wav"}) << "no temporary file stays behind";
  }
}

TEST_F(RenderTool, QuietLeavesOnlyTheFile)
{
  const ToolRun result = run({"-o", scratch.file("demo.wav"), "--quiet", "--max-tail", "0"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // Without a tail the length is exact: 10 s at the default 44100 Hz is 441000 frames.
  EXPECT_EQ(readSound(scratch.file("demo.wav")).info.frames, 441000);
}

TEST_F(RenderTool, MidiNotesSoundWhereTheTempoMapPutsThem)
{
  // Format 1, 96 ticks per quarter: 120 bpm for two quarters (one second),
  // then 60 bpm. The notes track uses running status.
  const Bytes conductor = TrackEvents().tempo(0, 500000).tempo(192, 1000000).endOfTrack().bytes();
  // Only the first event carries the status byte 0x90; the others begin with the pitch and reuse
  // it. A velocity of 0 ends a note. The first argument is a delta, so the onsets stand at ticks
  // 48, 144, 240 and 336. Tick 240 is 48 ticks past the tempo change at 192, which gives 1 s +
  // 48/96 s = 1.5 s.
  const Bytes notes = TrackEvents()
                          .raw(48, {0x90, 57, 100}) // 0.25 s
                          .raw(24, {57, 0})
                          .raw(72, {64, 100}) // tick 144: 0.75 s
                          .raw(24, {64, 0})
                          .raw(72, {69, 100}) // tick 240: 1.5 s
                          .raw(24, {69, 0})
                          .raw(72, {76, 100}) // tick 336: 2.5 s
                          .raw(24, {76, 0})
                          .endOfTrack()
                          .bytes();
  writeBytes(scratch.file("notes.mid"), midiFile(1, 96, {conductor, notes}));

  // Notes sound at their own sample whatever the block size: each onset
  // lies within the 1 ms fade-in after the note's sample.
  const int block = 1024;
  // The large block makes a rounded onset visible. At 44100 Hz the first note belongs at sample
  // 11025, while the nearest block starts are 10240 and 11264. The accepted window is about 44
  // samples wide, so a note moved to either block start fails.
  const Sound sound = render("notes.wav", {scratch.file("notes.mid"), "--block", std::to_string(block)});
  const double expectedSeconds[] = {0.25, 0.75, 1.5, 2.5};
  const std::vector<size_t> found = onsets(sound.left, 1e-3f, sound.at(0.1));
  // Has to stop the test on a mismatch, because the loop below uses the index of each found onset
  // to read expectedSeconds.
  ASSERT_EQ(found.size(), std::size(expectedSeconds));
  for (size_t i = 0; i < found.size(); ++i) {
    const double expected = expectedSeconds[i] * sound.info.samplerate;
    EXPECT_GE(double(found[i]), expected) << "note " << i << " at sample " << found[i];
    EXPECT_LT(double(found[i]) - expected, sound.at(0.001)) << "note " << i << " at sample " << found[i];
  }
  // The last note ends at 2.75 s; the file ends with its release.
  EXPECT_GT(sound.seconds(), 2.75);
  EXPECT_LT(sound.seconds(), 3.75);
}

TEST_F(RenderTool, TheFirstNoteOfARenderSoundsLikeTheSameNoteLater)
{
  // The plug-in starts on the patch's own levels from its first sample, so
  // a note right at the start is as loud as the same note two seconds in.
  auto noteAt = [&](uint32_t ticks, const std::string& name) {
    // The file sets no tempo, so the MIDI default of 120 bpm applies: at 480 ticks per quarter the
    // note lasts half a second, wherever it starts. The delta of the note-off counts from the
    // note-on and does not depend on ticks.
    const Bytes track = TrackEvents().noteOn(ticks, 0, 60, 100).noteOff(480, 0, 60).endOfTrack().bytes();
    writeBytes(scratch.file(name + ".mid"), midiFile(0, 480, {track}));
    const Sound sound = render(name + ".wav", {scratch.file(name + ".mid")});
    const size_t start = sound.at(ticks / 960.0); // 120 bpm: 960 ticks a second
    float peak = 0.0f;
    // The end of the search is capped at the file's length, so a render that came out too short
    // gives a low peak and not a read past the samples.
    for (size_t i = start; i < std::min(sound.left.size(), start + sound.at(0.1)); ++i)
      peak = std::max(peak, std::fabs(sound.left[i]));
    // The RMS window covers the half second in which the note is held, the peak just its first
    // tenth. Together they catch a wrong level at the attack as well as one that settles later.
    return std::pair {peak, rms(sound.left, start, start + sound.at(0.5))};
  };
  const auto [firstPeak, firstRms] = noteAt(0, "first");
  const auto [laterPeak, laterRms] = noteAt(1920, "later");
  // Keeps the comparison meaningful: a silent later note would make the ratio below a division by
  // zero.
  ASSERT_GT(laterPeak, 0.01f);
  // 0.1 dB allows a difference of about 1.2 percent in amplitude, in either direction.
  EXPECT_NEAR(20.0 * std::log10(firstPeak / laterPeak), 0.0, 0.1);
  EXPECT_NEAR(20.0 * std::log10(firstRms / laterRms), 0.0, 0.1);
}

TEST_F(RenderTool, ControllersReachThePlugInThroughItsMidiMapping)
{
  // One held note; the controller goes from 40 to 5 after two seconds.
  // Volume (7) and expression (11) drive the gain; modulation (1) is not
  // mapped and changes nothing.
  struct Case {
    uint8_t controller;
    bool changesLevel;
  };
  for (const Case& c : {Case {7, true}, Case {11, true}, Case {1, false}}) {
    // The cast makes the trace print a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(int(c.controller));
    // The controller's first value precedes the note-on at the same tick, so the note starts at
    // that level. The change comes at tick 1920, which is 2 s, and the note-off another 1920 ticks
    // later, at 4 s. Both measuring windows thus lie inside the held note.
    const Bytes track = TrackEvents()
                            .controlChange(0, 0, c.controller, 40)
                            .noteOn(0, 0, 57, 100)
                            .controlChange(1920, 0, c.controller, 5)
                            .noteOff(1920, 0, 57)
                            .endOfTrack()
                            .bytes();
    writeBytes(scratch.file("cc.mid"), midiFile(0, 480, {track}));
    // Full sustain, so that the envelope alone keeps the level steady.
    const Sound sound = render("cc.wav", {scratch.file("cc.mid"), "--set-normalized", "24=1"});
    // The first window ends 0.1 s before the controller moves and the second starts 0.3 s after
    // it, which leaves time for the level to glide to its new value.
    const double before = rms(sound.left, sound.at(1.3), sound.at(1.9));
    const double after = rms(sound.left, sound.at(2.3), sound.at(2.9));
    ASSERT_GT(before, 1e-4);
    // The limit of one half is generous. A gain that simply followed the controller value would
    // fall to 5/40 = 0.125 of the old level, and a squared one to 1/64.
    if (c.changesLevel)
      EXPECT_LT(after, 0.5 * before);
    else
      EXPECT_NEAR(after / before, 1.0, 0.1);
  }
}

TEST_F(RenderTool, AnOrdinaryMidiFileWithVolumeAndExpressionPlaysBelowFullScale)
{
  // Most files start with CC 7 = 100 and CC 11 = 127: volume 100 of 127 is
  // (100 / 127)^2, 4.2 dB down, and full expression changes nothing.
  auto chordFile = [&](bool controllers, const std::string& name) {
    // Both files come from the same code and differ in nothing but the two controller events, so
    // the level difference measured below is theirs.
    TrackEvents events;
    if (controllers) events.controlChange(0, 0, 7, 100).controlChange(0, 0, 11, 127);
    events.noteOn(0, 0, 48, 100).noteOn(0, 0, 55, 100).noteOn(0, 0, 60, 100).noteOn(0, 0, 64, 100);
    // The first note-off carries the delta of 960 ticks, one second; the others follow with a
    // delta of 0, so the whole chord ends at once.
    events.noteOff(960, 0, 48).noteOff(0, 0, 55).noteOff(0, 0, 60).noteOff(0, 0, 64).endOfTrack();
    writeBytes(scratch.file(name + ".mid"), midiFile(0, 480, {events.bytes()}));
    return render(name + ".wav", {scratch.file(name + ".mid")});
  };
  const Sound plain = chordFile(false, "plain");
  const Sound withControllers = chordFile(true, "controllers");
  const double ratio =
      rms(withControllers.left, 0, withControllers.left.size()) / rms(plain.left, 0, plain.left.size());
  // 20 * log10((100 / 127)^2) is about -4.15 dB. A plug-in that took the volume as a plain factor
  // of 100/127 would give about -2.08 dB and fail.
  EXPECT_NEAR(20.0 * std::log10(ratio), -4.15, 0.2);
  float peak = 0.0f;
  for (float v : withControllers.left) peak = std::max(peak, std::fabs(v));
  // The lower bound keeps the clipping check below from passing on a nearly silent file.
  EXPECT_GT(peak, 0.05f);
  EXPECT_LT(peak, 1.0f) << "no clipping";
}

TEST_F(RenderTool, ControllersSoundTheSameAtEveryBufferSize)
{
  // A ±30-cent bend vibrato (a point every 5 ms), volume moves and quick
  // re-pedals (up, and down again 10 ms later) over a chord and a melody.
  // The controllers act at their sample and their glides are planned once,
  // so only the buffer size differs between the renders, and nothing of it
  // is heard. (The sound's own parameters keep their per-block smoothing;
  // none of them moves here.)
  struct Timed {
    // An absolute position. The events are collected with absolute ticks, since several
    // independent patterns overlap, and turned into the deltas of a MIDI track after sorting.
    uint32_t tick;
    std::vector<uint8_t> bytes;
  };
  std::vector<Timed> timed;
  constexpr uint32_t ticksPerSecond = 960;
  // Pushed before the chord so that the pedal is already down when the notes at the same tick
  // begin. The chord's note-offs at tick 200 then leave the notes sounding under the pedal.
  timed.push_back({0, {0xb0, 64, 127}});
  for (uint8_t pitch : {48, 55, 64}) {
    timed.push_back({0, {0x90, pitch, 90}});
    timed.push_back({200, {0x80, pitch, 64}});
  }
  for (uint32_t tick = 5; tick < 3 * ticksPerSecond; tick += 5) {
    // 30 cents of a 2-semitone range: 8192 +- 1229, at 6 Hz.
    const double phase = 2.0 * M_PI * 6.0 * tick / ticksPerSecond;
    const int bend = 8192 + int(std::lround(1229.0 * std::sin(phase)));
    // A bend is sent as two 7-bit halves, the low one first. The highest value, 8192 + 1229 =
    // 9421, becomes 77 and 73, since 73 * 128 + 77 = 9421.
    timed.push_back({tick, {0xe0, uint8_t(bend & 0x7f), uint8_t(bend >> 7)}});
    // The multiplication comes before the remainder, so the value stays within 70 to 126 and is a
    // valid data byte. Tick 240 gives 77; tick 2160 gives 70 + 63 % 57 = 76, a jump down from the
    // 126 of tick 1920.
    if (tick % 240 == 0) timed.push_back({tick, {0xb0, 7, uint8_t(70 + (tick / 240) * 7 % 57)}});
    if (tick % 720 == 0) {
      timed.push_back({tick, {0xb0, 64, 0}});
      // This event lies ahead of the loop's next ticks, so the list is not in time order until it
      // is sorted below.
      timed.push_back({tick + 10, {0xb0, 64, 127}});
    }
    if (tick % 480 == 0) {
      const uint8_t pitch = uint8_t(72 + tick / 480);
      // The offset of 12 ticks puts the melody note after the pedal is down again. At tick 1440
      // both patterns meet: pedal up at 1440, down at 1450, note at 1452. The pitches run from 73
      // to 77.
      timed.push_back({tick + 12, {0x90, pitch, 100}});
      timed.push_back({tick + 300, {0x80, pitch, 64}});
    }
  }
  timed.push_back({3 * ticksPerSecond, {0xb0, 64, 0}});
  // The sort has to be stable: events at one tick must keep the order in which they were pushed,
  // or the pedal could land after the chord at tick 0. It also has to come before the deltas are
  // taken, because e.tick - now is unsigned and would wrap around if a tick went backwards.
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& x, const Timed& y) { return x.tick < y.tick; });
  TrackEvents events;
  uint32_t now = 0;
  for (const Timed& e : timed) {
    // Reads three bytes from each event, so a message of another length, such as a two-byte
    // program change, cannot be added to the list without changing this line.
    events.raw(e.tick - now, {e.bytes[0], e.bytes[1], e.bytes[2]});
    now = e.tick;
  }
  writeBytes(scratch.file("controllers.mid"), midiFile(0, 480, {events.endOfTrack().bytes()}));

  std::vector<Sound> sounds;
  for (int block : {32, 512, 1024, 4096})
    sounds.push_back(render("block" + std::to_string(block) + ".wav",
                            {scratch.file("controllers.mid"), "--block", std::to_string(block)}));
  // The comparison is limited to the part that the renders share, because the point at which a
  // file ends may depend on the block size.
  size_t common = sounds[0].left.size();
  for (const Sound& s : sounds) common = std::min(common, s.left.size());
  // The last controller event is the pedal release at 3 s. Requiring more than 132300 common
  // samples ensures that the comparison reaches past it.
  ASSERT_GT(common, size_t(3 * 44100));
  for (size_t k = 1; k < sounds.size(); ++k) {
    SCOPED_TRACE(k);
    // The render with blocks of 32 frames is the reference for the three others. Equality is
    // exact, with no tolerance for rounding.
    const std::vector<float> a(sounds[0].left.begin(), sounds[0].left.begin() + long(common));
    const std::vector<float> b(sounds[k].left.begin(), sounds[k].left.begin() + long(common));
    EXPECT_TRUE(a == b);
  }
}

TEST_F(RenderTool, PitchBendAndTheSustainPedalComeFromTheMidiFile)
{
  // A sine without a filter, bent fully up at one second; the pedal goes
  // down before the note-off at 1.5 s and up at 3 s.
  const Bytes track = TrackEvents()
                          .controlChange(0, 0, 64, 127)
                          .noteOn(0, 0, 69, 100)
                          .raw(960, {0xe0, 0x7f, 0x7f}) // 16383: full up
                          .noteOff(480, 0, 69)
                          .controlChange(1440, 0, 64, 0)
                          .endOfTrack(960)
                          .bytes();
  writeBytes(scratch.file("bend.mid"), midiFile(0, 480, {track}));
  // Other tests here show what three of these ids are: 14 at 1 is Osc2PTROrder=Sin, 32 at 1 is the
  // filter type Bypass, and 24 at 1 is full sustain, which keeps the note's level up while it is
  // held.
  const Sound sound = render("bend.wav", {scratch.file("bend.mid"), "--set-normalized", "6=1", "--set-normalized",
                                          "14=1", "--set-normalized", "32=1", "--set-normalized", "24=1"});
  // Measures pitch by counting upward zero crossings and dividing the whole periods between the
  // first and the last by the time they take. Counting periods, one less than the crossings, makes
  // the result independent of where the window cuts the wave. It suits a plain sine, which crosses
  // upward once per period. Crossings are placed to the sample: over the 0.2 s window that is an
  // error of a fraction of a cent, well inside the tolerance of 5.
  auto frequency = [&](double from, double to) {
    const std::vector<float> part(sound.left.begin() + long(sound.at(from)), sound.left.begin() + long(sound.at(to)));
    const std::vector<size_t> rising = [&] {
      std::vector<size_t> found;
      for (size_t i = 1; i < part.size(); ++i)
        if (part[i - 1] < 0.0f && part[i] >= 0.0f) found.push_back(i);
      return found;
    }();
    // With fewer than two crossings there is no period to measure. The 0 returned becomes minus
    // infinity in the logarithm below, so a silent window fails the test.
    if (rising.size() < 2) return 0.0;
    return double(rising.size() - 1) * sound.info.samplerate / double(rising.back() - rising.front());
  };
  // Note 69 is A at 440 Hz, and 1200 * log2 of a frequency ratio is its distance in cents. Unbent
  // the distance is 0; a bend fully up must give two semitones, 200 cents.
  EXPECT_NEAR(1200.0 * std::log2(frequency(0.2, 0.9) / 440.0), 0.0, 5.0);
  EXPECT_NEAR(1200.0 * std::log2(frequency(1.2, 1.4) / 440.0), 200.0, 5.0);
  // Held by the pedal after the note-off, silent soon after the pedal is up.
  EXPECT_GT(rms(sound.left, sound.at(2.0), sound.at(2.9)), 0.01);
  // The pedal goes up at 3 s, so the release has 0.2 s to die away before the window opens.
  EXPECT_LT(rms(sound.left, sound.at(3.2), sound.at(3.4)), 1e-4);
}

TEST_F(RenderTool, ALowCutoffSoundsDarker)
{
  const Sound open = render("open.wav", {});
  const Sound dark = render("dark.wav", {"--set", "Cutoff=500"});
  const double openShare = energyShareAbove(open.left, open.info.samplerate, 2000.0);
  const double darkShare = energyShareAbove(dark.left, dark.info.samplerate, 2000.0);
  // The open render must have a noticeable share above 2 kHz in the first place; otherwise the
  // comparison below would say nothing about the filter.
  EXPECT_GT(openShare, 0.01);
  EXPECT_LT(darkShare, 0.25 * openShare);
}

TEST_F(RenderTool, ValuesTakeTheWordsAndUnitsThePlugInShows)
{
  // Each pair sets the same normalized values: by name or unit, and by number.
  const struct {
    // The two argument lists must lead to the same sound. In the first pair the lists differ in
    // order as well as in spelling, since they set FilterType by id 32 and Osc2PTROrder by id 14.
    std::vector<std::string> words, numbers;
  } cases[] = {
      {{"--set", "FilterType=bp", "--set", "Osc2PTROrder=Sin"},
       {"--set-normalized", "32=0.5", "--set-normalized", "14=1"}},
      {{"--set", "Cutoff=1.5 kHz"}, {"--set", "Cutoff=1500"}},
      {{"--set", "GainRelease=250ms"}, {"--set", "GainRelease=0.25"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[1]);
    std::vector<std::string> words = c.words, numbers = c.numbers;
    // Going through pointers changes both local copies. The tail is cut from both renders alike,
    // which shortens the files without touching what is compared.
    for (auto* arguments : {&words, &numbers}) arguments->insert(arguments->end(), {"--max-tail", "0"});
    EXPECT_EQ(render("words.wav", words).left, render("numbers.wav", numbers).left);
  }
}

TEST_F(RenderTool, ASavedPresetRendersTheSameSoundBitForBit)
{
  const std::string preset = scratch.file("bright.vstpreset");
  // One run renders the sound and saves the preset, so both come from the same settings. The
  // restoring run gets the preset alone, so any value missing from it would fall back to the
  // default there.
  const Sound original =
      render("original.wav", {"--set", "Cutoff=800", "--set", "Osc2Semi=7", "--set", "GainAttack=0.05",
                              "--set-normalized", "32=0.25", "--save-preset", preset});
  const Sound restored = render("restored.wav", {"--preset", preset});
  const Sound plain = render("plain.wav", {});

  // Two empty renders would compare equal, so the sound has to exist before the equality below
  // means anything.
  ASSERT_GT(original.left.size(), 0u);
  EXPECT_EQ(original.left, restored.left);
  EXPECT_EQ(original.right, restored.right);
  EXPECT_NE(original.left, plain.left) << "the settings must change the sound for this to show anything";
  // A VST 3 preset file begins with the four characters VST3.
  EXPECT_EQ(fileContents(preset).rfind("VST3", 0), 0u);
}

TEST_F(RenderTool, ASettingsFileSetsWhatTheSameSetOptionsSet)
{
  // The text covers what the reader must cope with: a comment line, a comment behind a value,
  // spaces around the equals sign, a value name in lower case, and the Unicode minus and infinity
  // signs.
  std::ofstream(scratch.file("sound.txt")) << "# A darker sound\n"
                                              "Cutoff        = 1.25 kHz   # the filter\n"
                                              "FilterType    = bp\n"
                                              "Osc2Gain      = \u2212\u221e dB\n";
  const std::string fromFile = scratch.file("file.vstpreset");
  const std::string fromOptions = scratch.file("options.vstpreset");
  // The file stands between two --set options, which makes the order of application visible.
  // Cutoff becomes 1.25 kHz from the file and then 500 from the last option, so a tool that read
  // files after all the options would save 1.25 kHz.
  const ToolRun file = run({"--set", "Resonance=0.8", "--set-file", scratch.file("sound.txt"), "--set", "Cutoff=500",
                            "--save-preset", fromFile, "--quiet"});
  ASSERT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.err, "");
  // The same settings in the same order, written as options. Comparing the saved presets checks
  // the values without rendering any sound.
  const ToolRun options =
      run({"--set", "Resonance=0.8", "--set", "Cutoff=1.25 kHz", "--set", "FilterType=BP", "--set",
           "Osc2Gain=\u2212\u221e dB", "--set", "Cutoff=500", "--save-preset", fromOptions, "--quiet"});
  ASSERT_EQ(options.exitCode, 0) << options.err;
  EXPECT_EQ(fileContents(fromFile), fileContents(fromOptions));
}

TEST_F(RenderTool, ASettingsFilesWarningsNameItsLines)
{
  std::ofstream(scratch.file("sound.txt")) << "Cutoff = 800\nResonance = 0.5\ncutoff = 90 kHz\n";
  const ToolRun result =
      run({"--set-file", scratch.file("sound.txt"), "--save-preset", scratch.file("p.vstpreset"), "--quiet"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string where = scratch.file("sound.txt");
  EXPECT_EQ(result.err, "zembrel-render: warning: " + where
                            + ":3: Cutoff=90 kHz is outside the parameter's range; using 20.0 kHz\n"
                              "zembrel-render: warning: "
                            + where + ":3: Cutoff is set again (also on line 1); the last value counts\n");
}

TEST_F(RenderTool, SavingAPresetAloneWritesNoSoundAndSaysWhereThePresetIs)
{
  const std::string preset = scratch.file("p.vstpreset");
  const ToolRun result = run({"--set", "Cutoff=800", "--save-preset", preset});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, preset + ": preset saved\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(scratch.entries(), std::vector<std::string> {"p.vstpreset"});

  // Saves over the preset that the first run left, this time with --quiet, which drops the report
  // line.
  EXPECT_EQ(run({"--save-preset", preset, "--quiet"}).out, "");
}

// A saved preset is filed under the category it is given, in the meta
// information's XML with its special characters escaped; a preset saved
// from a loaded one keeps the category, byte for byte.
TEST_F(RenderTool, ASavedPresetKeepsItsCategoryThroughALoadAndASave)
{
  const std::string first = scratch.file("first.vstpreset");
  const std::string second = scratch.file("second.vstpreset");
  const std::string plain = scratch.file("plain.vstpreset");
  ASSERT_EQ(run({"--set", "Cutoff=500", "--save-preset", first, "--category", "Drum&Perc|<Beats>", "--quiet"}).exitCode,
            0);
  // The ampersand and the angle brackets are escaped for XML, while the bar that separates the
  // category's levels stays as it is.
  EXPECT_NE(fileContents(first).find("value=\"Drum&amp;Perc|&lt;Beats&gt;\""), std::string::npos);
  // No --category is given here, so the category in the second file can only have come from the
  // loaded preset.
  ASSERT_EQ(run({"--preset", first, "--save-preset", second, "--quiet"}).exitCode, 0);
  EXPECT_EQ(fileContents(second), fileContents(first));
  ASSERT_EQ(run({"--set", "Cutoff=500", "--save-preset", plain, "--quiet"}).exitCode, 0);
  EXPECT_EQ(fileContents(plain).find("MetaInfo"), std::string::npos) << "no category, no meta information";
}

// --help lists the installed places in the order the tool searches them;
// a copy of the tool outside its build folder, as installed, names no
// folder of the build that made it, and the build's own says only that it
// comes first.
TEST_F(RenderTool, HelpNamesTheInstalledPlacesAndNoBuildFolder)
{
  const std::string installed = scratch.file("zembrel-render");
  std::filesystem::copy_file(tool, installed);
  const ToolRun copy = runTool(installed, {"--help"}, logs.path());
  ASSERT_EQ(copy.exitCode, 0) << copy.err;
  // Going up three times from the tool's path, past its file name and two folders, gives the build
  // folder: from /b/x/y/tool it reaches /b. If the tool is built at another depth, this has to
  // change with it, or the checks below look for the wrong path.
  const std::string build = std::filesystem::path(tool).parent_path().parent_path().parent_path().string();
  EXPECT_EQ(copy.out.find(build), std::string::npos) << copy.out;
  // Returns npos, the largest size_t, for text that is not there. A missing second place would
  // therefore satisfy the "less than" checks, which is why the loop first requires each place to
  // be present.
  const auto at = [&](const std::string& text) { return copy.out.find(text); };
  for (const char* place : {"~/.vst3/Zembrel.vst3", "/usr/lib/vst3/Zembrel.vst3", "/usr/local/lib/vst3/Zembrel.vst3",
                            "~/.vst3/presets/Tarvik/Zembrel", "/usr/share/vst3/presets/Tarvik/Zembrel",
                            "/usr/local/share/vst3/presets/Tarvik/Zembrel"})
    EXPECT_NE(at(place), std::string::npos) << place;
  EXPECT_LT(at("~/.vst3/Zembrel.vst3"), at("/usr/lib/vst3/Zembrel.vst3"));
  EXPECT_LT(at("/usr/lib/vst3/Zembrel.vst3"), at("/usr/local/lib/vst3/Zembrel.vst3"));
  // The copy lies outside the build folder and must not claim a bundle of this build, unlike the
  // original tool, which is checked next.
  EXPECT_EQ(at("this build"), std::string::npos);

  const ToolRun own = run({"--help"});
  EXPECT_EQ(own.out.find(build), std::string::npos) << own.out;
  EXPECT_NE(own.out.find("this build's bundle, then"), std::string::npos) << own.out;
}

TEST_F(RenderTool, SoxReadsAFloatFileWithoutAWarning)
{
  const std::string path = scratch.file("float.wav");
  const ToolRun result = run({"-o", path, "--format", "float", "--max-tail", "0", "--quiet"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // With -n there is no output file, and the stat effect writes its figures to standard error.
  // That is why both the warnings and the length are looked up in sox.err.
  const ToolRun sox = runTool(ZEMBREL_SOX, {path, "-n", "stat"}, logs.path());
  EXPECT_EQ(sox.exitCode, 0) << sox.err;
  EXPECT_EQ(sox.err.find("WARN"), std::string::npos) << sox.err;
  EXPECT_NE(sox.err.find("Length (seconds):     10.0"), std::string::npos) << sox.err;
}

TEST_F(RenderTool, ListsEveryParameterWithItsTexts)
{
  const ToolRun result = run({"--list-params"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "| ID | Title | Default | At 0 | At 1 | Normalized default |");
  // The second line is read and dropped: it is the rule between the table's head and its rows.
  // Everything after it is taken as a parameter row.
  std::getline(lines, line);
  std::set<int> ids;
  std::vector<std::string> rows;
  while (std::getline(lines, line)) {
    rows.push_back(line);
    // Skips the leading "| " and lets stoi stop at the first character that is no digit, so "| 27
    // | Cutoff" gives 27. A row without a number makes stoi throw, which fails the test.
    ids.insert(std::stoi(line.substr(2)));
  }
  // The four checks belong together: 58 rows with 58 different ids, the smallest 0 and the largest
  // 57, leave no room for a gap or a duplicate. A new parameter changes these numbers and also the
  // unknown id used in badInputs().
  EXPECT_EQ(rows.size(), 58u);
  EXPECT_EQ(ids.size(), 58u);
  EXPECT_EQ(*ids.begin(), 0);
  EXPECT_EQ(*ids.rbegin(), 57);
  EXPECT_EQ(rows.front(), "| 0 | Bypass | Off | Off | On | 0 |");
  EXPECT_NE(result.out.find("| 27 | Cutoff | 20.0 kHz | 20.0 Hz | 20.0 kHz | 1 |"), std::string::npos);
  EXPECT_NE(result.out.find("| 21 | Gain | \u221217.0 dB | \u2212\u221e dB | +12.0 dB | 0.5 |"), std::string::npos);
  EXPECT_NE(result.out.find("| 32 | FilterType | LP | LP | Bypass | 0 |"), std::string::npos);
  EXPECT_NE(result.out.find("| 27 | Cutoff | "), std::string::npos);
  EXPECT_NE(result.out.find("| 49 | ModNoise | "), std::string::npos);
  EXPECT_NE(result.out.find("| 54 | Volume | "), std::string::npos);
  EXPECT_NE(result.out.find("| 57 | Sustain | "), std::string::npos);
}

TEST_F(RenderTool, AnInterruptedRenderLeavesNoFile)
{
  // Ctrl-C, kill, and the terminal closing.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // Each signal gets a folder of its own, because interruptRender() expects to find nothing
    // there but the MIDI file it wrote.
    ScratchDirectory place;
    interruptRender(place, signal);
  }
}

// Whether process pid has a file in directory open with something in it:
// the render's output, which may have no name in the folder.
bool writesInto(pid_t pid, const std::string& directory)
{
  // On Linux this folder holds one symbolic link for each file the process has open. A file
  // without a name still appears here, with a target inside the folder in which it was created, so
  // the search works when a directory listing would show nothing.
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  // Passing an error code makes a folder that cannot be opened give an empty loop, not an
  // exception, for instance when the process has just gone.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    struct stat info {};
    // The MIDI input lies in the same directory and is open too, so it is left out by its
    // extension. The size is asked through the /proc link, which leads to the open file itself
    // even if it has no name. An empty file does not count, since the render has not begun to
    // write then.
    if (target.rfind(directory + "/", 0) == 0 && target.find(".mid") == std::string::npos
        && ::stat(entry.path().c_str(), &info) == 0 && info.st_size > 0)
      return true;
  }
  return false;
}

// A pid other than 0 is a running child that the caller has to end and collect with waitpid(). On
// failure the function has done that itself, or no process was started.
pid_t RenderTool::startLongRender(const ScratchDirectory& place, const std::string& errPath)
{
  // Half an hour of one held note: far longer than it takes to interrupt.
  writeBytes(place.file("long.mid"),
             midiFile(0, 480, {TrackEvents().noteOn(0, 0, 57, 100).noteOff(1800 * 960, 0, 57).endOfTrack().bytes()}));
  const std::string output = place.file("long.wav");
  // Keeps the strings alive for as long as argv points into them, so it must not be changed or
  // destroyed before the spawn. The first element is the program's own name, by convention.
  const std::vector<std::string> arguments = {tool, place.file("long.mid"), "-o", output, "--format", "pcm16"};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard error to a file, which can be read after the process has ended. The
  // tests keep that file out of place, whose listing they check.
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 0;
  // Up to 6000 looks, 10 ms apart, give the tool about a minute to begin. If it exits early it
  // stays a zombie until the waitpid() below, so the pid still belongs to it when the kill is
  // sent.
  for (int attempt = 0; attempt < 6000; ++attempt) {
    if (writesInto(pid, place.path())) return pid;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return 0;
}

// The steps depend on each other: the signal may be sent only after samples are on their way,
// otherwise there would be nothing to clean up, and the log and the folder are read after
// waitpid(), when the tool has finished its work.
void RenderTool::interruptRender(const ScratchDirectory& place, int signal)
{
  const std::string errPath = logs.file("stderr.log");
  const pid_t pid = startLongRender(place, errPath);
  ASSERT_NE(pid, 0) << "the render never began";
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The tool has to catch the signal and exit by itself. Dying from the signal would leave
  // WIFEXITED false, and there would be no exit status to check.
  ASSERT_TRUE(WIFEXITED(status));
  // The same status is expected for all three signals, although 130 is by shell convention 128 +
  // 2, the number for SIGINT.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(fileContents(errPath).find("interrupted; no file was written"), std::string::npos) << fileContents(errPath);
  EXPECT_EQ(place.entries(), std::vector<std::string> {"long.mid"});
}

// A render killed outright cleans nothing up itself: its samples went into
// a file without a name, which goes with the process.
TEST_F(RenderTool, AKilledRenderLeavesTheOldFileAsItWasAndNothingBesideIt)
{
  ScratchDirectory place;
  const std::string old = "the render before\n";
  // Stands at the very path that startLongRender() uses for its output, so the render begins with
  // a file to replace.
  std::ofstream(place.file("long.wav"), std::ios::binary) << old;
  const pid_t pid = startLongRender(place, logs.file("stderr.log"));
  ASSERT_NE(pid, 0) << "the render never began";
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // SIGKILL cannot be caught, so the tool gets no chance to tidy up. What the folder holds now is
  // what it held while the render was under way.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // The old contents must still be there in full, which means that the output path may not be
  // touched before the render is complete.
  EXPECT_EQ(fileContents(place.file("long.wav")), old);
  std::vector<std::string> entries = place.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string> {"long.mid", "long.wav"}));
}

// Each bad input: the files it needs, the arguments, what the one-line
// error must say and the exit code. Nothing may be written.
struct BadInput {
  const char* name;
  // Creates the files of the case in the folder it is given and returns the complete argument
  // list, the output option included.
  std::function<std::vector<std::string>(const ScratchDirectory&)> prepare;
  // Looked for anywhere in the error line, so it can leave out the parts that vary, such as the
  // scratch folder's path.
  std::string message;
  // In this table 2 stands for an option or setting that makes no sense and 1 for a file, folder
  // or plug-in that cannot be used. A bad line in a settings file therefore gives 2, a settings
  // file that cannot be read gives 1.
  int exitCode;
};

std::vector<std::string> withOutput(const ScratchDirectory& scratch, std::vector<std::string> arguments)
{
  // The output goes into the folder that holds the inputs, so a file left by a failed run shows up
  // when the test compares the listings.
  arguments.insert(arguments.end(), {"-o", scratch.file("out.wav")});
  return arguments;
}

std::vector<std::string> midiInput(const ScratchDirectory& scratch, const Bytes& bytes)
{
  writeBytes(scratch.file("song.mid"), bytes);
  return withOutput(scratch, {scratch.file("song.mid")});
}

std::vector<std::string> bundleInput(const ScratchDirectory& scratch, const std::string& name,
                                     const std::string& library)
{
  // Builds the folder layout of a VST 3 bundle on Linux, in which the library carries the bundle's
  // name: Broken.vst3/Contents/x86_64-linux/Broken.so. An empty library argument asks for 64
  // filler bytes in its place, which no loader accepts as a shared library.
  const std::string bundle = scratch.file(name + ".vst3");
  const std::string directory = bundle + "/Contents/x86_64-linux";
  std::filesystem::create_directories(directory);
  if (!library.empty())
    std::filesystem::copy_file(library, directory + "/" + name + ".so");
  else
    writeBytes(directory + "/" + name + ".so", Bytes(64, 0x42));
  return withOutput(scratch, {"--plugin", bundle});
}

// A real preset of the plug-in with its class id replaced.
std::vector<std::string> foreignPreset(const ScratchDirectory& scratch)
{
  const std::string path = scratch.file("foreign.vstpreset");
  // A preset from the tool itself is valid in all other respects, so the class id is the one thing
  // that can be refused. There is no fixture at hand in a free function, hence the scratch folder
  // also serves as the runner's folder.
  runTool(tool, {"--save-preset", path}, scratch.path());
  std::string bytes = fileContents(path);
  // In the preset header the class id follows the four characters VST3 and a four-byte version, as
  // 32 characters from offset 8. The replacement has the same length, so the offsets stored in the
  // file stay right. The size check covers a run that saved nothing, where there would be no bytes
  // to replace.
  if (bytes.size() > 40) bytes.replace(8, 32, "0123456789ABCDEF0123456789ABCDEF");
  std::ofstream(path, std::ios::binary) << bytes;
  return withOutput(scratch, {"--preset", path});
}

std::vector<std::string> settingsFileInput(const ScratchDirectory& scratch, const std::string& text)
{
  std::ofstream(scratch.file("sound.txt")) << text;
  return withOutput(scratch, {"--set-file", scratch.file("sound.txt")});
}

// The table is built once and its functions run later, one per case. Those that need truncated
// capture it by copy, because the local variable is gone by the time they are called.
std::vector<BadInput> badInputs()
{
  const Bytes goodTrack = TrackEvents().noteOn(0, 0, 60, 90).noteOff(480, 0, 60).endOfTrack().bytes();
  // Cut inside the note-off, not just before the end of the track: a track
  // that only lacks its end is played.
  Bytes truncated = midiFile(0, 480, {goodTrack});
  // Takes away the four bytes of the end-of-track event and the last two of the note-off. The
  // length in the track's header stays as it was and now promises more than the file holds.
  truncated.resize(truncated.size() - 6);
  return {
      {"missing MIDI file", [](const ScratchDirectory& s) { return withOutput(s, {s.file("none.mid")}); },
       "cannot read MIDI file", 1},
      {"MIDI file that is a directory", [](const ScratchDirectory& s) { return withOutput(s, {s.path()}); },
       "not a regular file", 1},
      {"bad header", [=](const ScratchDirectory& s) { return midiInput(s, header(0, 1, 0)); }, "bad MIDI header", 1},
      {"truncated track", [=](const ScratchDirectory& s) { return midiInput(s, truncated); }, "track 1 is truncated",
       1},
      {"bad variable-length number",
       [=](const ScratchDirectory& s) {
         // After a proper note-on comes a delta time whose first four bytes all have the
         // continuation bit set. A variable-length number in a MIDI file may have four bytes at
         // most, so the fifth makes it invalid.
         return midiInput(
             s, midiFile(0, 480, {TrackEvents().raw(0, {0x90, 60, 90, 0xff, 0xff, 0xff, 0xff, 0x7f}).bytes()}));
       },
       "bad variable-length number", 1},
      {"bad meta event length",
       [=](const ScratchDirectory& s) {
         // The event is consistent in itself, with a length of 2 and two data bytes. It is wrong
         // because a tempo takes three, so the tool has to know the length that belongs to the
         // type.
         return midiInput(
             s, midiFile(0, 480, {TrackEvents().raw(0, {0xff, 0x51, 0x02, 0x07, 0xa1}).endOfTrack().bytes()}));
       },
       "meta event 0x51 (tempo) has length 2; it must be 3", 1},
      {"unknown title",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--set", "Cutof=500"});
       },
       "unknown parameter title 'Cutof'; closest: Cutoff, CutoffAmount, Key to Cutoff", 2},
      {"unreadable value",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--set", "Cutoff=bright"});
       },
       "Cutoff: the plug-in cannot read 'bright' as a value", 2},
      {"a stepped value as a number",
       [](const ScratchDirectory& s) {
         // The list of parameters shows FilterType with words such as LP and Bypass, so a bare
         // number is refused, where Cutoff would take one.
         return withOutput(s, {"--set", "FilterType=2"});
       },
       "FilterType: the plug-in cannot read '2' as a value", 2},
      {"nan",
       [](const ScratchDirectory& s) {
         // Common number parsers accept "nan" and "inf", so these words need a refusal of their
         // own before they reach a parameter.
         return withOutput(s, {"--set", "Cutoff=nan"});
       },
       "Cutoff: 'nan' is not a number", 2},
      {"inf",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--set", "Resonance=inf"});
       },
       "Resonance: 'inf' is not a number", 2},
      {"decimal comma",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--set", "Resonance=0,5"});
       },
       "Resonance: '0,5' is not a number; decimals take a point: 0.5", 2},
      {"normalized nan",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--set-normalized", "28=nan"});
       },
       "--set-normalized wants a value from 0 to 1, not 'nan'", 2},
      {"unknown id",
       [](const ScratchDirectory& s) {
         // Ids run from 0 to 57, which makes 58 the first one that does not exist.
         return withOutput(s, {"--set-normalized", "58=0.5"});
       },
       "the plug-in has no parameter with id 58", 2},
      {"missing bundle",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--plugin", s.file("Nothing.vst3")});
       },
       "cannot load the plug-in", 1},
      {"bundle that does not load", [](const ScratchDirectory& s) { return bundleInput(s, "Broken", ""); },
       "cannot load the plug-in", 1},
      {"bundle without an instrument",
       [](const ScratchDirectory& s) { return bundleInput(s, "EffectOnly", ZEMBREL_EFFECT_ONLY_MODULE); },
       "has no instrument class", 1},
      {"preset for another plug-in", foreignPreset, "preset is for another plug-in", 1},
      {"file that is no preset",
       [](const ScratchDirectory& s) {
         writeBytes(s.file("junk.vstpreset"), Bytes(100, 0x20));
         return withOutput(s, {"--preset", s.file("junk.vstpreset")});
       },
       "is not a VST 3 preset file", 1},
      {"missing preset",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--preset", s.file("none.vstpreset")});
       },
       "cannot read preset", 1},
      {"unknown title in a settings file",
       [](const ScratchDirectory& s) { return settingsFileInput(s, "# dark\nResonance = 0.5\nCutof = 500\n"); },
       "sound.txt:3: unknown parameter title 'Cutof'; closest: Cutoff, CutoffAmount, Key to Cutoff", 2},
      {"unreadable value in a settings file",
       [](const ScratchDirectory& s) { return settingsFileInput(s, "FilterType = Band\n"); },
       "sound.txt:1: FilterType: the plug-in cannot read 'Band' as a value", 2},
      {"line of a settings file that sets nothing",
       [](const ScratchDirectory& s) { return settingsFileInput(s, "Cutoff: 500\n"); },
       "sound.txt:1: wants TITLE = VALUE, not 'Cutoff: 500'", 2},
      {"missing settings file",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--set-file", s.file("none.txt")});
       },
       "cannot read settings file", 1},
      {"settings file larger than 1 MiB",
       [](const ScratchDirectory& s) {
         std::vector<std::string> arguments = settingsFileInput(s, "Cutoff = 800\n");
         // Grows the file to 2 << 20 = 2097152 bytes, twice the limit of 1 MiB; the added part
         // reads as zeros. The first line is a valid setting, and the message must name the size,
         // not the contents.
         std::filesystem::resize_file(s.file("sound.txt"), 2 << 20);
         return arguments;
       },
       "sound.txt: it has 2097152 bytes, more than the 1 MiB a settings file may have", 1},
      {"very long unknown title in a settings file",
       [](const ScratchDirectory& s) { return settingsFileInput(s, std::string(20000, 'Q') + " = 1\n"); },
       "sound.txt:1: unknown parameter title '" + std::string(80, 'Q') + "\u2026'", 2},
      {"very long value in a settings file",
       [](const ScratchDirectory& s) { return settingsFileInput(s, "Cutoff = " + std::string(20000, 'z') + "\n"); },
       "sound.txt:1: Cutoff: the plug-in cannot read '" + std::string(80, 'z') + "\u2026' as a value", 2},
      {"a category without a preset to save",
       [](const ScratchDirectory& s) {
         return withOutput(s, {"--category", "Synth Pad|Analog"});
       },
       "--category names the category of a saved preset; give --save-preset FILE too", 2},
      {"output directory missing",
       [](const ScratchDirectory& s) {
         // Spells out its arguments, because withOutput() would name a file in a folder that
         // exists.
         return std::vector<std::string> {"-o", s.file("none/out.wav")};
       },
       "cannot create a file in", 1},
  };
}

TEST_F(RenderTool, EachBadInputGetsItsErrorAndLeavesNoOutput)
{
  for (const BadInput& bad : badInputs()) {
    SCOPED_TRACE(bad.name);
    ScratchDirectory place;
    // Must come before the listing is taken: the files it creates are inputs and belong to the
    // state that the run may not change.
    const std::vector<std::string> arguments = bad.prepare(place);
    std::vector<std::string> before = place.entries();
    const ToolRun result = run(arguments);
    EXPECT_EQ(result.exitCode, bad.exitCode) << result.err;
    // One line and no more, so a fault may not bring a second message or a warning with it.
    EXPECT_EQ(lineCount(result.err), 1u) << result.err;
    EXPECT_EQ(result.err.rfind("zembrel-render: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    std::vector<std::string> after = place.entries();
    // Both listings are sorted, so the comparison does not depend on the order in which the folder
    // returns its entries.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "the render left something behind";
  }
}

// Text from files and options reaches the terminal as visible escapes: what
// the tool prints is printable ASCII and line ends only, since none of these
// inputs holds a character that a terminal shows as it is.
TEST_F(RenderTool, EchoedFileAndOptionTextPutsNoControlCharacterOnTheTerminal)
{
  // Works with either signedness of char: a byte from 0x80 up is negative and fails the first
  // comparison, or is positive and fails the second. Tabs and carriage returns are refused as
  // well.
  const auto onlyPrintable = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); });
  };
  writeBytes(scratch.file("short.mid"),
             midiFile(0, 480, {TrackEvents().noteOn(0, 0, 60, 90).noteOff(240, 0, 60).endOfTrack().bytes()}));
  struct Case {
    const char* name;
    std::string settingsFile; // written to sound.txt when not empty
    std::vector<std::string> arguments;
    const char* shown; // in what the tool printed
  };
  const std::string sound = scratch.file("sound.txt");
  // Some literals are split in two, as a hexadecimal escape takes every hex digit that follows:
  // "\x07Cutoff" in one piece would read the C as part of the number. In the expected texts the
  // backslash is doubled, since the tool must print a visible backslash and not the character
  // itself.
  const Case cases[] = {
      {"a screen clear and a title in a settings file",
       "\x1b[2J\x1b]0;owned\x07"
       "Cutoff = 1\n",
       {"--set-file", sound, "-o", scratch.file("a.wav")},
       "\\x1b[2J\\x1b]0;owned\\x07Cutoff"},
      {"backspace, DEL and a carriage return in a value",
       "Cutoff = 5\b\b\x7f"
       "00\r0\n",
       {"--set-file", sound, "-o", scratch.file("b.wav")},
       "5\\x08\\x08\\x7f00\\x0d0"},
      {"broken bytes in a title", "\xff\xfe\xc0 = 1\n", {"--set-file", sound, "-o", scratch.file("c.wav")}, "???"},
      {"a bidirectional override in a title",
       "\u202eCutoff = 1\n",
       {"--set-file", sound, "-o", scratch.file("d.wav")},
       "\\u202eCutoff"},
      {"a C1 control in an option", "", {"--set", "Cut\u009boff=1", "-o", scratch.file("e.wav")}, "Cut\\u009boff"},
      {"a missing MIDI file's name",
       "",
       {scratch.file("no\x1b[8m.mid"), "-o", scratch.file("f.wav")},
       "no\\x1b[8m.mid"},
      {"the summary line's output name",
       "",
       {scratch.file("short.mid"), "-o", scratch.file("out\x1b[31m\u202e.wav")},
       "out\\x1b[31m\\u202e.wav"},
      {"a saved preset's name",
       "",
       {"--save-preset", scratch.file("p\x1b]0;x\x07.vstpreset")},
       "p\\x1b]0;x\\x07.vstpreset: preset saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.settingsFile.empty()) std::ofstream(sound, std::ios::binary) << c.settingsFile;
    const ToolRun result = run(c.arguments);
    // Both streams are checked together, because the text comes back in an error in some cases and
    // in the report line in others. The exit code is left open for the same reason: several of
    // these runs succeed.
    const std::string printed = result.out + result.err;
    EXPECT_TRUE(onlyPrintable(printed)) << printed;
    EXPECT_NE(printed.find(c.shown), std::string::npos) << printed;
  }
}

TEST_F(RenderTool, NoOutputMayReplaceAnInput)
{
  const std::string midi = scratch.file("song.mid");
  const std::string settings = scratch.file("sound.txt");
  const std::string otherSettings = scratch.file("other.txt");
  const std::string settingsAlias = scratch.file("alias.txt");
  const std::string preset = scratch.file("sound.vstpreset");
  writeBytes(midi, midiFile(0, 480, {TrackEvents().noteOn(0, 0, 60, 90).noteOff(480, 0, 60).endOfTrack().bytes()}));
  std::ofstream(settings) << "Cutoff = 800\n";
  std::ofstream(otherSettings) << "Resonance = 0.5\n";
  // Gives the settings file a second name for the same inode. Comparing path strings would not
  // notice that -o alias.txt hits an input, so the tool has to compare the files themselves.
  ASSERT_EQ(::link(settings.c_str(), settingsAlias.c_str()), 0);
  ASSERT_EQ(run({"--set", "Cutoff=500", "--save-preset", preset, "--quiet"}).exitCode, 0);
  std::vector<std::string> files = scratch.entries();
  std::sort(files.begin(), files.end());
  std::map<std::string, std::string> contents;
  // A snapshot of each file before the first case. The cases share these inputs, so damage done by
  // one would otherwise spoil the next.
  for (const std::string& name : files) contents[name] = fileContents(scratch.file(name));

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {"-o over the MIDI file", {midi, "-o", midi}, "-o " + midi + " would overwrite the MIDI file"},
      {"-o over the settings file",
       {"--set-file", settings, "-o", settings},
       "-o " + settings + " would overwrite a settings file"},
      {"-o over another name of the settings file",
       {"--set-file", settings, "-o", settingsAlias},
       "-o " + settingsAlias + " would overwrite a settings file"},
      {"-o over the second of two settings files",
       {"--set-file", otherSettings, "--set-file", settings, "-o", settings},
       "-o " + settings + " would overwrite a settings file"},
      {"-o over the preset",
       {"--preset", preset, "-o", preset},
       "-o " + preset + " would overwrite the preset being loaded"},
      {"--save-preset over the MIDI file",
       {midi, "--save-preset", midi},
       "--save-preset " + midi + " would overwrite the MIDI file"},
      {"--save-preset over the settings file",
       {"--set-file", settings, "--save-preset", settings},
       "--save-preset " + settings + " would overwrite a settings file"},
      {"--save-preset over the preset being loaded",
       {"--preset", preset, "--save-preset", preset},
       "--save-preset " + preset + " would overwrite the preset being loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    // The message is compared whole, so it must name the option at fault, the path as the user
    // gave it and the kind of input it would destroy.
    EXPECT_EQ(result.err, "zembrel-render: " + c.message + "\n");
    std::vector<std::string> after = scratch.entries();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, files);
    // The listing alone would not show a file that was emptied or rewritten under its old name.
    for (const auto& [name, bytes] : contents) EXPECT_EQ(fileContents(scratch.file(name)), bytes) << name;
  }
}

TEST_F(RenderTool, ASettingsFileSavedWithAByteOrderMarkReadsAsOneWithout)
{
  // The reference preset is made once, from options. The two settings files, one for each style of
  // line end, must lead to the same bytes.
  const ToolRun options = run(
      {"--set", "Cutoff=500", "--set", "FilterType=BP", "--save-preset", scratch.file("options.vstpreset"), "--quiet"});
  ASSERT_EQ(options.exitCode, 0) << options.err;
  for (const char* lineEnd : {"\n", "\r\n"}) {
    // Names the line end in words, because the characters themselves would not be visible in a
    // failure message.
    SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
    // The byte order mark is a literal of its own, because the C of Cutoff is a hex digit and
    // would be drawn into the last escape. With CR LF the carriage return must be dropped too, or
    // the second value would read "BP\r".
    std::ofstream(scratch.file("sound.txt")) << "\xef\xbb\xbf"
                                             << "Cutoff = 500" << lineEnd << "FilterType = BP" << lineEnd;
    const ToolRun file =
        run({"--set-file", scratch.file("sound.txt"), "--save-preset", scratch.file("file.vstpreset"), "--quiet"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.err, "");
    EXPECT_EQ(fileContents(scratch.file("file.vstpreset")), fileContents(scratch.file("options.vstpreset")));
  }
}

TEST_F(RenderTool, RepeatedWarningsOfAKindAreSummedUpAfterTheFirstTen)
{
  // Each line is outside the range, and each after the first sets the
  // parameter again: 13 warnings of the one kind, 12 of the other.
  std::ofstream file(scratch.file("sound.txt"));
  for (int i = 0; i < 13; ++i) file << "Cutoff = 90 kHz\n";
  // The stream lives until the end of the test, so it is closed by hand to get its lines on disk
  // before the tool reads them.
  file.close();
  const ToolRun result =
      run({"--set-file", scratch.file("sound.txt"), "--save-preset", scratch.file("p.vstpreset"), "--quiet"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> lines;
  std::istringstream stream(result.err);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  // Ten warnings of each kind and one summary for each make 22 lines.
  ASSERT_EQ(lines.size(), 22u) << result.err;
  auto count = [&](const std::string& part) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  // The summary lines are worded differently ("values outside their", "parameters set again"), so
  // they do not match these texts and the counts cover the single warnings alone.
  EXPECT_EQ(count("is outside the parameter's range"), 10);
  EXPECT_EQ(count("is set again"), 10);
  // The summaries come after all the single warnings, and each tells how many were held back: 13 -
  // 10 = 3 and 12 - 10 = 2.
  EXPECT_EQ(lines[20],
            "zembrel-render: warning: 3 more values outside their parameter's range (only the first 10 are shown)");
  EXPECT_EQ(lines[21],
            "zembrel-render: warning: 2 more parameters set again in one settings file (only the first 10 are shown)");
}

// MIDI files as players read them: each plays, with one warning that names
// the file and what was forgiven.
TEST_F(RenderTool, ForgivenMidiFaultsRenderWithOneWarningEach)
{
  const Bytes notes = TrackEvents().noteOn(0, 0, 57, 100).noteOff(480, 0, 57).endOfTrack().bytes();
  const Bytes standard = midiFile(0, 480, {notes});
  // An RMID file is a standard MIDI file wrapped in a RIFF container. Bytes 4 to 7 hold the
  // container's size; they are zero here and filled in once the total is known.
  Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
  // RIFF stores its lengths with the low byte first, unlike the MIDI file inside it, which puts
  // the high byte first. A length of 300 is written as 2c 01 00 00.
  for (int i = 0; i < 4; ++i) riff.push_back(uint8_t(standard.size() >> (8 * i)));
  riff.insert(riff.end(), standard.begin(), standard.end());
  // The size field does not count itself or the "RIFF" before it, hence the 8 bytes less.
  for (int i = 0; i < 4; ++i) riff[4 + size_t(i)] = uint8_t((riff.size() - 8) >> (8 * i));
  Bytes overLong = header(0, 1, 480);
  // A track header written by hand, with a length of 0x1000 = 4096 bytes, high byte first. The few
  // bytes of the notes that follow are all the file has.
  append(overLong, {'M', 'T', 'r', 'k', 0, 0, 0x10, 0});
  append(overLong, notes);

  struct Case {
    const char* name;
    Bytes file;
    const char* warning;
  };
  const Case cases[] = {
      {"RMID file", riff, "an RMID file"},
      {"track chunk running past the end of the file", overLong, "track 1's chunk claims 4096 bytes"},
      {"format 0 with two tracks", midiFile(0, 480, {notes, notes}), "format 0 has a single track"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string midi = scratch.file("song.mid");
    writeBytes(midi, c.file);
    const ToolRun result = run({midi, "-o", scratch.file("song.wav"), "--max-tail", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lineCount(result.err), 1u) << result.err;
    EXPECT_EQ(result.err.rfind("zembrel-render: warning: " + midi + ": ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
    const Sound sound = readSound(scratch.file("song.wav"));
    ASSERT_TRUE(sound.read);
    // The note is held for 480 ticks, half a second, so the window covers just the part that must
    // sound.
    EXPECT_GT(rms(sound.left, 0, sound.at(0.5)), 1e-3) << "the note sounds";
  }
}

// Where a render and a saved preset go for each kind of output path, in a
// scratch folder of the test's own (FIFOs and pipes made here; no device
// node of the system is touched).
struct Delivery {
  ScratchDirectory place;
  // The future of std::async waits for its thread when it is destroyed. Being declared after
  // place, it is destroyed before it, so the reader has finished by the time the folder goes.
  // Something must have opened the FIFO for writing by then, which delivered() sees to.
  std::future<std::string> fifoReader;
  std::string fromPipe; // the tool's standard output, where it is a pipe
};

// The test calls the functions in a fixed order: prepare, then the tool, then delivered and check.
// A case with a refusal stops after the run, which is why it can leave delivered null.
struct OutputPathCase {
  const char* name;
  std::function<std::string(Delivery&)> prepare; // the path the tool gets
  bool outputIntoPipe;
  // The bytes that reached the user: a WAV file or a preset.
  std::function<std::string(Delivery&)> delivered;
  std::function<void(Delivery&)> check; // what else must hold
  const char* refusal;                  // nullptr: the run succeeds
};

// Uses lstat, so a symbolic link is described itself and not the file it leads to; the link case
// depends on that.
struct stat statusOf(const std::string& path)
{
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::vector<OutputPathCase> outputPathCases()
{
  // The inner function captures the name by copy, as it is called long after contentsOf has
  // returned.
  auto contentsOf = [](const std::string& name) {
    return [name](Delivery& d) { return fileContents(d.place.file(name)); };
  };
  auto nothingElse = [](Delivery&) {};
  return {
      {"new regular file", [](Delivery& d) { return d.place.file("new.out"); }, false, contentsOf("new.out"),
       [](Delivery& d) { EXPECT_EQ(statusOf(d.place.file("new.out")).st_mode & 07777, 0644u) << "umask 022"; },
       nullptr},
      {"existing file of mode 640",
       [](Delivery& d) {
         // The old file gets contents and an unusual mode, so the case shows that the bytes are
         // replaced completely while the permissions are kept.
         writeBytes(d.place.file("old.out"), Bytes(100, 1));
         ::chmod(d.place.file("old.out").c_str(), 0640);
         return d.place.file("old.out");
       },
       false, contentsOf("old.out"),
       [](Delivery& d) { EXPECT_EQ(statusOf(d.place.file("old.out")).st_mode & 07777, 0640u); }, nullptr},
      {"symbolic link",
       [](Delivery& d) {
         // The link is relative and resolves within the scratch folder. The result is read from
         // the target: a tool that replaced the link by a file would leave the old 100 bytes
         // there.
         writeBytes(d.place.file("target.out"), Bytes(100, 1));
         ::symlink("target.out", d.place.file("link.out").c_str());
         return d.place.file("link.out");
       },
       false, contentsOf("target.out"),
       [](Delivery& d) { EXPECT_TRUE(S_ISLNK(statusOf(d.place.file("link.out")).st_mode)) << "the link stays"; },
       nullptr},
      {"hard link",
       [](Delivery& d) {
         // The tool writes to the second name and the result is read through the first. Renaming a
         // new file into place would break the pair, leaving the old bytes under the first name
         // and giving the two different inodes.
         writeBytes(d.place.file("first.out"), Bytes(100, 1));
         ::link(d.place.file("first.out").c_str(), d.place.file("second.out").c_str());
         return d.place.file("second.out");
       },
       false, contentsOf("first.out"),
       [](Delivery& d) {
         EXPECT_EQ(statusOf(d.place.file("first.out")).st_ino, statusOf(d.place.file("second.out")).st_ino);
       },
       nullptr},
      {"FIFO read by a background reader",
       [](Delivery& d) {
         const std::string fifo = d.place.file("fifo");
         ::mkfifo(fifo.c_str(), 0600);
         // Opening a FIFO waits for the other end, so the reader needs a thread of its own. The
         // async policy starts it right away; a deferred call would not run before get(), after
         // the tool had already been started and waited for a reader.
         d.fifoReader = std::async(std::launch::async, [fifo] { return fileContents(fifo); });
         return fifo;
       },
       false,
       [](Delivery& d) {
         // Should the tool never open the FIFO, this lets the reader go.
         const int unblock = ::open(d.place.file("fifo").c_str(), O_WRONLY | O_NONBLOCK);
         // The non-blocking open succeeds only while someone has the FIFO open or is waiting to
         // read it. Closing it again at once gives that reader the end of the file, so the get()
         // below returns.
         if (unblock >= 0) ::close(unblock);
         return d.fifoReader.get();
       },
       [](Delivery& d) { EXPECT_TRUE(S_ISFIFO(statusOf(d.place.file("fifo")).st_mode)) << "the FIFO stays"; }, nullptr},
      {"- into a pipe", [](Delivery&) { return std::string("-"); }, true, [](Delivery& d) { return d.fromPipe; },
       nothingElse, nullptr},
      {"/dev/stdout into a pipe", [](Delivery&) { return std::string("/dev/stdout"); }, true,
       [](Delivery& d) { return d.fromPipe; }, nothingElse, nullptr},
      {"folder", [](Delivery& d) { return d.place.path(); }, false, nullptr, nothingElse, "it is a directory"},
      {"missing folder", [](Delivery& d) { return d.place.file("none/out"); }, false, nullptr, nothingElse,
       "cannot create a file in"},
  };
}

TEST_F(RenderTool, EachKindOfOutputPathGetsTheRenderAndThePreset)
{
  // The input lies in logs and not in the delivery folder, whose listing must show outputs alone.
  writeBytes(logs.file("note.mid"),
             midiFile(0, 480, {TrackEvents().noteOn(0, 0, 57, 100).noteOff(240, 0, 57).endOfTrack().bytes()}));
  // The child inherits this mask, and a new file's mode depends on it: 0666 without 022 is 0644,
  // the value the first case expects.
  const mode_t previous = ::umask(022);
  for (const OutputPathCase& c : outputPathCases()) {
    for (bool preset : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (preset ? ", --save-preset" : ", -o"));
      // A new folder for each run, so the render and the preset both meet the path in the state
      // that prepare() made.
      Delivery delivery;
      const std::string path = c.prepare(delivery);
      std::vector<std::string> before = delivery.place.entries();
      const std::vector<std::string> arguments =
          preset ? std::vector<std::string> {"--set", "Cutoff=800", "--save-preset", path}
                 : std::vector<std::string> {logs.file("note.mid"), "-o", path, "--max-tail", "0.5"};
      // Calls runTool directly because run() has no way to ask for standard output as a pipe.
      const ToolRun result = runTool(tool, arguments, logs.path(), c.outputIntoPipe);

      if (c.refusal) {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.refusal), std::string::npos) << result.err;
        std::vector<std::string> after = delivery.place.entries();
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        continue;
      }
      ASSERT_EQ(result.exitCode, 0) << result.err;
      // Has to be set before delivered() is called, which reads it in the two pipe cases.
      if (c.outputIntoPipe) delivery.fromPipe = result.out;
      const std::string bytes = c.delivered(delivery);
      // The report names the output and stays out of it.
      const std::string report = c.outputIntoPipe ? result.err : result.out;
      // A lone "-" is reported in words, while /dev/stdout is reported as the path it was given
      // as.
      const std::string shownName = path == "-" ? "standard output" : path;
      EXPECT_EQ(report.rfind(shownName + ": ", 0), 0u) << report;
      if (preset) {
        EXPECT_EQ(bytes.rfind("VST3", 0), 0u) << "a preset, and nothing else, arrived";
        EXPECT_EQ(report, shownName + ": preset saved\n");
      } else {
        // A plain WAV header takes 44 bytes, so there must be samples behind it. The check also
        // makes the byte accesses below valid.
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size counts what follows its own field, so adding 8 gives the file's length;
        // text mixed into the stream would break the equality. Three of the four size bytes are
        // enough, as at most 0.75 s of sound stays far below 16 MiB. The casts keep bytes from
        // 0x80 up from turning negative.
        EXPECT_EQ(size_t(uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16) + 8, bytes.size())
            << "one whole WAV file, and nothing else, arrived";
        // readSound takes a path, so the bytes that arrived are written to a file of their own,
        // outside the folder being checked.
        std::ofstream(logs.file("delivered.wav"), std::ios::binary) << bytes;
        const Sound sound = readSound(logs.file("delivered.wav"));
        EXPECT_TRUE(sound.read);
        EXPECT_GT(rms(sound.left, 0, sound.left.size()), 1e-3);
      }
      c.check(delivery);
      // Looks for names that begin with a dot, as a temporary file beside the output would have.
      for (const std::string& entry : delivery.place.entries())
        EXPECT_NE(entry[0], '.') << "a temporary file stayed behind: " << entry;
    }
  }
  ::umask(previous);
}

TEST_F(RenderTool, RenderAndPresetCannotBothGoToStandardOutput)
{
  // The two options spell the same destination differently, so comparing the words would not
  // reveal the clash. The run is refused before a single byte reaches the pipe.
  const ToolRun result = runTool(tool, {"-o", "-", "--save-preset", "/dev/stdout"}, logs.path(), true);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("-o and --save-preset name the same file"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

} // namespace
} // namespace Render
} // namespace Zembrel
