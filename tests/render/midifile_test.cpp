// SPDX-License-Identifier: GPL-3.0-or-later
#include "midibuilder.h"
#include "midifile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace Zembrel {
namespace Render {
namespace {

using namespace Testing;
using Kind = ScoreEvent::Kind;

// Parses a file that must need no warning.
Score parse(const Bytes& file)
{
  // The whole list is compared with an empty one, so a failure prints the unexpected warnings.
  // EXPECT rather than ASSERT is needed because GoogleTest's fatal assertions return without a
  // value and so do not compile in a function that returns a Score.
  std::vector<std::string> warnings;
  Score score = parseMidiFile(file, warnings);
  EXPECT_EQ(warnings, std::vector<std::string> {});
  return score;
}

// Wraps the events as the one track of a format 0 file. No end-of-track event is added here, so a
// test that wants one has to call endOfTrack() itself.
Score parseSingleTrack(const TrackEvents& events, uint16_t division = 480)
{
  return parse(midiFile(0, division, {events.bytes()}));
}

// The Standard MIDI File in an RMID file's RIFF wrapper, after a chunk of
// another kind (of odd length, so that a pad byte follows it).
Bytes riffMidi(const Bytes& standardFile)
{
  // RIFF stores its sizes with the least significant byte first, unlike the big-endian sizes
  // inside a MIDI file: 3 becomes 03 00 00 00.
  auto littleEndian = [](Bytes& to, uint32_t value) {
    for (int i = 0; i < 4; ++i) to.push_back(uint8_t(value >> (8 * i)));
  };
  Bytes body {'R', 'M', 'I', 'D', 'D', 'I', 'S', 'P'};
  // The size leaves out the pad byte: it says 3 while four bytes follow. A reader that does not
  // round up to an even length would look for the next chunk at the pad byte and miss "data".
  littleEndian(body, 3);
  append(body, {'a', 'b', 'c', 0});
  append(body, {'d', 'a', 't', 'a'});
  littleEndian(body, uint32_t(standardFile.size()));
  append(body, standardFile);
  Bytes file {'R', 'I', 'F', 'F'};
  // The RIFF size counts from "RMID" onwards, not the eight bytes before it. The body has 24 bytes
  // ahead of the MIDI data, so a 35-byte MIDI file gives a size of 59.
  littleEndian(file, uint32_t(body.size()));
  append(file, body);
  return file;
}

TEST(MidiFileEvents, NotesKeepTickPitchVelocityAndChannel)
{
  const Score score = parseSingleTrack(TrackEvents().noteOn(0, 3, 60, 100).noteOff(240, 3, 60).endOfTrack(120));

  // The count is asserted because the lines below index into the events; with fewer of them the
  // test has to stop here.
  ASSERT_EQ(score.events.size(), 2u);
  EXPECT_EQ(score.events[0].kind, Kind::noteOn);
  EXPECT_EQ(score.events[0].tick, 0u);
  EXPECT_EQ(score.events[0].channel, 3);
  EXPECT_EQ(score.events[0].data1, 60);
  EXPECT_EQ(score.events[0].data2, 100);
  EXPECT_EQ(score.events[1].kind, Kind::noteOff);
  EXPECT_EQ(score.events[1].tick, 240u);
  // The end comes from the end-of-track event and not from the last note: 240 ticks to the
  // note-off plus a delta of 120 make 360.
  EXPECT_EQ(score.endTick, 360u);
  EXPECT_TRUE(score.timeBase.metrical);
  EXPECT_EQ(score.timeBase.ticksPerQuarter, 480u);
}

TEST(MidiFileEvents, RunningStatusRepeatsTheLastStatus)
{
  // One note-on status, then three messages without one; the last one has
  // velocity 0 and therefore ends the first note.
  const Score score = parseSingleTrack(
      TrackEvents().raw(0, {0x91, 60, 90}).raw(10, {64, 80}).raw(10, {67, 70}).raw(10, {60, 0}).endOfTrack());

  ASSERT_EQ(score.events.size(), 4u);
  const uint8_t pitches[] = {60, 64, 67, 60};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(score.events[i].data1, pitches[i]) << i;
    EXPECT_EQ(score.events[i].channel, 1) << i;
    // Deltas of 0, 10, 10 and 10 add up to ticks 0, 10, 20 and 30. A message without a status byte
    // still has a delta of its own.
    EXPECT_EQ(score.events[i].tick, 10u * i) << i;
  }
  // Both messages run under the same status 0x91, so the kind has to come from the velocity: 70
  // stays a note-on, 0 turns into a note-off.
  EXPECT_EQ(score.events[2].kind, Kind::noteOn);
  EXPECT_EQ(score.events[3].kind, Kind::noteOff);
}

TEST(MidiFileEvents, ControllersBendAndPressureAreKeptOtherMessagesSkipped)
{
  // The four messages that are not kept have different length rules: one data byte, two data
  // bytes, and two forms with a length field. Skipping any of them by the wrong number of bytes
  // would misread everything after it, so the kept events also check the skipping.
  const Score score = parseSingleTrack(TrackEvents()
                                           .raw(0, {0xc0, 5})                              // program change: not kept
                                           .raw(0, {0xa0, 60, 10})                         // poly pressure: not kept
                                           .raw(0, {0xf0, 0x03, 1, 2, 0xf7})               // system exclusive
                                           .raw(0, {0xff, 0x03, 0x04, 'S', 'y', 'n', 'h'}) // track name
                                           .controlChange(5, 2, 7, 99)
                                           .raw(5, {0xe2, 0x00, 0x40}) // pitch bend centre
                                           .raw(5, {0xe2, 0x7f, 0x7f}) // pitch bend top
                                           .raw(5, {0xd2, 33})
                                           .endOfTrack());

  ASSERT_EQ(score.events.size(), 4u);
  EXPECT_EQ(score.events[0].kind, Kind::controlChange);
  EXPECT_EQ(score.events[0].data1, 7);
  EXPECT_EQ(score.events[0].data2, 99);
  // The skipped messages have delta 0, so the controller's own delta of 5 is the whole tick.
  EXPECT_EQ(score.events[0].tick, 5u);
  EXPECT_EQ(score.events[1].kind, Kind::pitchBend);
  // The 14-bit bend value comes with its low seven bits first: 0x00, 0x40 is 0x40 << 7 = 8192, and
  // 0x7f, 0x7f is 16383.
  EXPECT_EQ(score.events[1].bend, 8192);
  EXPECT_EQ(score.events[2].bend, 16383);
  EXPECT_EQ(score.events[3].kind, Kind::channelPressure);
  // Channel pressure has a single data byte, which goes into data1.
  EXPECT_EQ(score.events[3].data1, 33);
  EXPECT_EQ(score.events[3].channel, 2);
}

TEST(MidiFileEvents, VariableLengthDeltasOfEveryWidth)
{
  // A variable-length number holds seven bits per byte, so these are the smallest and largest
  // values of each width from one to four bytes: 0x7f still fits in one byte, 0x80 needs two, and
  // 0x0fffffff is the largest that four can hold.
  const uint32_t deltas[] = {0, 0x7f, 0x80, 0x3fff, 0x4000, 0x1fffff, 0x200000, 0x0fffffff};
  TrackEvents events;
  uint64_t expected = 0;
  for (uint32_t delta : deltas) events.noteOn(delta, 0, 60, 1);
  const Score score = parseSingleTrack(events.endOfTrack());

  ASSERT_EQ(score.events.size(), std::size(deltas));
  for (size_t i = 0; i < std::size(deltas); ++i) {
    // Event ticks are absolute, so the deltas have to be summed. An error in one width would shift
    // every later event too, and the first failing delta names the width at fault.
    expected += deltas[i];
    EXPECT_EQ(score.events[i].tick, expected) << "delta " << deltas[i];
  }
}

TEST(MidiFileTracks, FormatOneMergesTracksInTimeOrderAndKeepsTrackOrderAtEqualTicks)
{
  // Ticks after summing each track's deltas: tempos at 0 and 960, the first track's notes at 100
  // and 600, the second's at 100 and 300 with its end at 2300.
  const Bytes conductor = TrackEvents().tempo(0, 400000).tempo(960, 800000).endOfTrack().bytes();
  const Bytes first = TrackEvents().noteOn(100, 0, 60, 90).noteOff(500, 0, 60).endOfTrack().bytes();
  const Bytes second = TrackEvents().noteOn(100, 1, 72, 90).noteOn(200, 1, 74, 90).endOfTrack(2000).bytes();
  // An unknown chunk between tracks is to be skipped.
  Bytes file = header(1, 3, 96);
  append(file, track(conductor));
  // The header declares three tracks, and this chunk must not count as one of them, or the last
  // track would be left out.
  append(file, chunk("XFIH", {1, 2, 3}));
  append(file, track(first));
  append(file, track(second));

  const Score score = parse(file);

  ASSERT_EQ(score.events.size(), 4u);
  EXPECT_EQ(score.events[0].tick, 100u);
  EXPECT_EQ(score.events[0].data1, 60); // first track before second at tick 100
  EXPECT_EQ(score.events[1].tick, 100u);
  EXPECT_EQ(score.events[1].data1, 72);
  EXPECT_EQ(score.events[2].tick, 300u);
  EXPECT_EQ(score.events[3].tick, 600u);
  // Tempo changes go into the tempo map and not among the events, which is why three tracks with
  // six such messages gave four events above.
  ASSERT_EQ(score.tempoMap.size(), 2u);
  EXPECT_EQ(score.tempoMap[1].tick, 960u);
  EXPECT_EQ(score.tempoMap[1].microsecondsPerQuarter, 800000u);
  // The score lasts as long as its longest track: the second ends at 300 + 2000, while the other
  // two stop at 960 and 600.
  EXPECT_EQ(score.endTick, 2300u);
  EXPECT_EQ(score.timeBase.ticksPerQuarter, 96u);
}

TEST(MidiFileTracks, TrackWithoutEndOfTrackEndsWithItsChunk)
{
  // Without the end-of-track event the track ends at its last event, here tick 50, and parse()
  // also checks that this brings no warning.
  const Score score = parseSingleTrack(TrackEvents().noteOn(0, 0, 60, 90).noteOff(50, 0, 60));
  EXPECT_EQ(score.events.size(), 2u);
  EXPECT_EQ(score.endTick, 50u);
}

TEST(MidiFileTracks, TimeCodeDivisionCountsTicksPerSecond)
{
  // -25 frames per second, 40 ticks per frame.
  const uint16_t division = uint16_t((uint8_t(-25) << 8) | 40);
  const Score score = parseSingleTrack(TrackEvents().noteOn(0, 0, 60, 90).endOfTrack(), division);
  // The division is 0xe728. Its set top bit marks time code, the high byte is -25 in two's
  // complement and the low byte is 40, which gives 25 * 40 = 1000 ticks per second whatever the
  // tempo.
  EXPECT_FALSE(score.timeBase.metrical);
  EXPECT_DOUBLE_EQ(score.timeBase.ticksPerSecond, 1000.0);
}

// Faults of writers that players forgive: each file plays as its intact
// form would, with one warning that names the fault.
TEST(MidiFileTolerance, ForgivenFaultsPlayWithOneWarningEach)
{
  // These are 13 bytes: 4 for the note-on, 5 for the note-off, whose delta of 480 takes two bytes,
  // and 4 for the end of track. The warning about the long chunk below quotes that number.
  const Bytes notes = TrackEvents().noteOn(0, 0, 60, 90).noteOff(480, 0, 60).endOfTrack().bytes();
  // The second note starts at tick 240 and ends at 720, between and after the first track's 0 and
  // 480. Played together, the pitches alternate as 60, 64, 60, 64; one track after the other would
  // give 60, 60, 64, 64.
  const Bytes moreNotes = TrackEvents().noteOn(240, 1, 64, 80).noteOff(480, 1, 64).endOfTrack().bytes();
  const Bytes intact = midiFile(0, 480, {notes});
  Bytes chunkClaimsTooMuch = header(0, 1, 480);
  // The big-endian length 0, 0, 1, 0 is 256, far more than the 13 bytes appended next.
  append(chunkClaimsTooMuch, {'M', 'T', 'r', 'k', 0, 0, 1, 0});
  append(chunkClaimsTooMuch, notes);

  struct Case {
    const char* name;
    Bytes file;
    std::vector<uint8_t> pitches; // of the events in time order
    const char* warning;          // a part of the one warning
  };
  const Case cases[] = {
      {"RMID file", riffMidi(intact), {60, 60}, "an RMID file"},
      {"track chunk longer than the file",
       chunkClaimsTooMuch,
       {60, 60},
       "track 1's chunk claims 256 bytes but only 13 remain in the file; reading it to the end of the file"},
      {"format 0 with two tracks",
       midiFile(0, 480, {notes, moreNotes}),
       {60, 64, 60, 64},
       "format 0 has a single track, but this file declares 2; playing them all together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    const Score score = parseMidiFile(c.file, warnings);
    // Exactly one warning is wanted, and the lines below read warnings[0], so the test stops here
    // on any other number.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    std::vector<uint8_t> pitches;
    for (const ScoreEvent& event : score.events) pitches.push_back(event.data1);
    EXPECT_EQ(pitches, c.pitches);
  }
}

TEST(MidiFileTolerance, AnRmidFileIsReadAsTheFileItWraps)
{
  const Bytes conductor = TrackEvents().tempo(0, 400000).endOfTrack().bytes();
  const Bytes notes =
      TrackEvents().noteOn(10, 2, 60, 90).controlChange(20, 2, 7, 50).noteOff(30, 2, 60).endOfTrack().bytes();
  const Bytes standard = midiFile(1, 96, {conductor, notes});
  const Score plain = parse(standard);
  // parse() cannot be used for the wrapped file, because it accepts no warning and the RMID
  // wrapper brings one.
  std::vector<std::string> warnings;
  const Score wrapped = parseMidiFile(riffMidi(standard), warnings);

  ASSERT_EQ(wrapped.events.size(), plain.events.size());
  for (size_t i = 0; i < plain.events.size(); ++i) {
    EXPECT_EQ(wrapped.events[i].tick, plain.events[i].tick) << i;
    EXPECT_EQ(wrapped.events[i].kind, plain.events[i].kind) << i;
    EXPECT_EQ(wrapped.events[i].data1, plain.events[i].data1) << i;
  }
  ASSERT_EQ(wrapped.tempoMap.size(), 1u);
  EXPECT_EQ(wrapped.tempoMap[0].microsecondsPerQuarter, 400000u);
  EXPECT_EQ(wrapped.timeBase.ticksPerQuarter, 96u);
  EXPECT_EQ(wrapped.endTick, plain.endTick);
}

// One broken file and what its error has to say. The message is searched for as a substring, so it
// need not be the full text.
struct MalformedCase {
  const char* name;
  Bytes file;
  const char* message; // a part of the one-line error
};

// Byte positions in the messages count from 0 at the start of the file. The header takes 14 bytes
// and the track's chunk header 8, so the first delta is at byte 22 and, when it is one byte long,
// its event at byte 23.
std::vector<MalformedCase> malformedCases()
{
  const Bytes goodTrack = TrackEvents().noteOn(0, 0, 60, 90).endOfTrack().bytes();
  // Read to the end of the file, a chunk that claims too much still has to
  // end with a whole event.
  Bytes chunkClaimsTooMuch = header(0, 1, 480);
  // The chunk claims 100 bytes but has three: a delta, a note-on status and a pitch. The velocity
  // is missing, so the event at byte 23 cannot be completed.
  append(chunkClaimsTooMuch, {'M', 'T', 'r', 'k', 0, 0, 0, 100, 0x00, 0x90, 60});
  Bytes riffWithoutData = riffMidi(midiFile(0, 480, {goodTrack}));
  // Index 24 is the chunk's first letter: 12 bytes of RIFF header come first, then 12 of the DISP
  // chunk with its pad byte. Chunk names are case-sensitive, so the chunk is no longer found.
  riffWithoutData[24] = 'D'; // "data" becomes "Data"
  Bytes chunkHeaderCut = header(1, 2, 480);
  append(chunkHeaderCut, track(goodTrack));
  append(chunkHeaderCut, {'M', 'T', 'r'});
  // The whole note-on fills bytes 22 to 25, so the delta that is cut off starts at byte 26, the
  // position its message gives.
  Bytes deltaCut = TrackEvents().noteOn(0, 0, 60, 9).bytes();
  deltaCut.push_back(0x81); // a variable-length number that wants another byte
  // This file ends cleanly after its first track, while chunkHeaderCut ends three bytes into the
  // second one's chunk header. The two have different messages.
  Bytes secondTrackMissing = header(1, 2, 480);
  append(secondTrackMissing, track(goodTrack));

  return {
      {"empty file", {}, "not a MIDI file"},
      {"wrong magic", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xe0}, "not a MIDI file"},
      {"header too short", header(0, 1, 480, 4), "bad MIDI header: it is 4 bytes long"},
      {"header cut", Bytes {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "bad MIDI header: the file ends inside it"},
      {"format 2", midiFile(2, 480, {goodTrack}), "MIDI format 2"},
      {"format 7", midiFile(7, 480, {goodTrack}), "bad MIDI header: format 7 does not exist"},
      {"no tracks", header(1, 0, 480), "declares no tracks"},
      {"zero division", midiFile(0, 0, {goodTrack}), "0 ticks per quarter note"},
      {"bad time code rate", midiFile(0, uint16_t((uint8_t(-23) << 8) | 10), {goodTrack}), "not a time-code rate"},
      {"second track missing", secondTrackMissing, "declares 2 tracks but the file ends after 1"},
      {"chunk longer than the file, cut inside an event", chunkClaimsTooMuch,
       "track 1 is truncated: the event at byte 23 runs past the end of the track"},
      {"RMID file without its data chunk", riffWithoutData, "an RMID file without the 'data' chunk"},
      {"chunk header cut", chunkHeaderCut, "track 2 is truncated: the file ends inside its chunk header"},
      {"event cut by the chunk end", midiFile(0, 480, {TrackEvents().raw(0, {0x90, 60}).bytes()}),
       "track 1 is truncated: the event at byte 23"},
      {"delta cut by the chunk end", midiFile(0, 480, {deltaCut}), "track 1 is truncated: the event at byte 26"},
      {"meta data cut by the chunk end", midiFile(0, 480, {TrackEvents().raw(0, {0xff, 0x01, 0x10, 'a'}).bytes()}),
       "track 1 is truncated"},
      {"five-byte variable-length number",
       midiFile(0, 480, {TrackEvents().raw(0, {0x90, 60, 90, 0x81, 0x80, 0x80, 0x80, 0x00, 0x80, 60, 0}).bytes()}),
       "bad variable-length number in track 1 at byte 26"},
      {"tempo of length 2", midiFile(0, 480, {TrackEvents().raw(0, {0xff, 0x51, 0x02, 0x07, 0xa1}).bytes()}),
       "meta event 0x51 (tempo) has length 2; it must be 3"},
      {"end of track of length 1", midiFile(0, 480, {TrackEvents().raw(0, {0xff, 0x2f, 0x01, 0x00}).bytes()}),
       "meta event 0x2f (end of track) has length 1; it must be 0"},
      {"time signature of length 3",
       midiFile(0, 480, {TrackEvents().raw(0, {0xff, 0x58, 0x03, 4, 2, 24}).endOfTrack().bytes()}),
       "meta event 0x58 (time signature) has length 3; it must be 4"},
      {"sequence number of length 1", midiFile(0, 480, {TrackEvents().raw(0, {0xff, 0x00, 0x01, 7}).bytes()}),
       "has length 1; it must be 0 or 2"},
      {"tempo of zero", midiFile(0, 480, {TrackEvents().tempo(0, 0).endOfTrack().bytes()}), "tempo of 0 microseconds"},
      {"data byte without status", midiFile(0, 480, {TrackEvents().raw(0, {60, 90}).bytes()}),
       "track 1 at byte 23: data byte 0x3c without a status byte"},
      {"status where data belongs", midiFile(0, 480, {TrackEvents().raw(0, {0x90, 60, 0x80, 60, 0}).bytes()}),
       "status 0x90 is followed by 0x80 where a data byte belongs"},
      {"system common status", midiFile(0, 480, {TrackEvents().raw(0, {0xf2, 0, 0}).bytes()}),
       "status byte 0xf2 is not allowed"},
  };
}

TEST(MidiFileErrors, EachMalformedFileGetsItsOwnOneLineMessage)
{
  for (const MalformedCase& testCase : malformedCases()) {
    SCOPED_TRACE(testCase.name);
    try {
      // The warnings are not looked at, since a file may earn one before the error that stops it.
      std::vector<std::string> warnings;
      parseMidiFile(testCase.file, warnings);
      ADD_FAILURE() << "parsed without an error";
    } catch (const MidiFileError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(testCase.message), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

TEST(MidiFileErrors, ReadingNamesTheFileAndTheProblem)
{
  // The full message is compared here, because it has to carry both the path and the system's
  // reason.
  const std::string missing = "/nonexistent-directory/song.mid";
  std::vector<std::string> warnings;
  try {
    readMidiFile(missing, warnings);
    ADD_FAILURE() << "read a missing file";
  } catch (const MidiFileError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot read MIDI file " + missing + ": No such file or directory");
  }

  // mkstemp writes the chosen name over the six X's, so this has to be a writable array, and it
  // holds the real path afterwards.
  char path[] = "/tmp/zembrel-midi-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  // The header declares one track but none follows. The expected error is about the division, so
  // the header has to be judged before any track is looked for.
  const Bytes broken = header(0, 1, 0);
  ASSERT_EQ(write(descriptor, broken.data(), broken.size()), ssize_t(broken.size()));
  close(descriptor);
  try {
    readMidiFile(path, warnings);
    ADD_FAILURE() << "parsed a file with division 0";
  } catch (const MidiFileError& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string(path) + ": bad MIDI header: the time division is 0 ticks per quarter note");
  }
  std::remove(path);
}

TEST(MidiFileErrors, WarningsNameTheFile)
{
  char path[] = "/tmp/zembrel-midi-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  // This local variable hides the builder function track() for the rest of the test.
  const Bytes track = TrackEvents().noteOn(0, 0, 60, 90).endOfTrack().bytes();
  const Bytes file = midiFile(0, 480, {track, track});
  ASSERT_EQ(write(descriptor, file.data(), file.size()), ssize_t(file.size()));
  close(descriptor);
  std::vector<std::string> warnings;
  const Score score = readMidiFile(path, warnings);
  // The file is removed before the checks, so that a failed ASSERT cannot leave it behind.
  std::remove(path);
  EXPECT_EQ(score.events.size(), 2u);
  ASSERT_EQ(warnings.size(), 1u);
  // Searching backwards from position 0 can match just at the very start, so this checks that the
  // warning begins with the path.
  EXPECT_EQ(warnings[0].rfind(std::string(path) + ": format 0 has a single track", 0), 0u) << warnings[0];
}

TEST(MidiFileErrors, ReadingADirectoryIsRefused)
{
  std::vector<std::string> warnings;
  // On Linux a directory can be opened for reading and fails when it is read, so checking the open
  // alone would not be enough.
  EXPECT_THROW(readMidiFile("/tmp", warnings), MidiFileError);
}

} // namespace
} // namespace Render
} // namespace Zembrel
